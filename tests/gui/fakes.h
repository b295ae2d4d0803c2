#pragma once

// Test doubles for the window's outside world: dialogs that answer from a script, children
// that misbehave on cue, and a clock the test moves by hand.

#include "gui/app.h"
#include "gui/bookmark_tree.h"
#include "gui/dialogs.h"
#include "gui/main_window.h"
#include "support/fake_child.h"

#include <QString>

#include <deque>
#include <functional>
#include <initializer_list>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace ostrevane::testing {

using core::Json;

struct Asked {
    QString kind;  // "open" or "save"
    QString title;
    QString filter;
    QString default_suffix;
    QString initial_name;
    QString folder;
};

struct Box {
    QString kind;  // "error", "information" or "warning"
    QString title;
    QString text;
};

class FakeDialogs : public gui::Dialogs {
public:
    std::deque<QString> answers;  // paths the file dialogs give, in order; empty = cancelled
    std::vector<Asked> asked;
    std::vector<Box> boxes;
    std::deque<QString> colors;  // what the colour dialog gives, in order; none left = cancelled
    std::vector<std::pair<QString, QString>> colors_asked;  // (title, initial colour) of each
    // Runs while a file dialog is open, as a user or a timer could act meanwhile.
    std::function<void()> while_open;

    // Answers of the yes-or-no questions, in order; yes once they run out.
    std::deque<bool> replies;
    std::vector<QString> questions;
    // Runs while an information box is open, so a test can look at the window behind it.
    std::function<void()> while_informing;
    // Runs while a question or notice about a job is open, as a job's poll could meanwhile.
    std::function<void()> while_asked;
    // How many times the open question or notice about a job was closed because its job ended.
    int ended_job_boxes = 0;

    // Answers of the unsaved-rows question, in order; "Discard" once they run out.
    std::deque<gui::UnsavedAnswer> unsaved_replies;
    std::vector<QString> unsaved_asked;

    QString open_file(QWidget*, const QString& title, const gui::FileFilter& filter, const QString& folder) override;
    QString save_file(QWidget*, const QString& title, const gui::FileFilter& filter, const QString& suffix,
                      const QString& folder, const QString& initial) override;
    bool question(QWidget*, const QString& title, const QString& text) override;
    void job_notice(QWidget*, const QString& title, const QString& text) override;
    void end_job_boxes() override;
    gui::UnsavedAnswer unsaved_rows(QWidget*, const QString& title, const QString& text) override;
    QString color(QWidget*, const QString& title, const QString& initial) override;
    void error(QWidget*, const QString& title, const QString& text) override { boxes.push_back({"error", title, text}); }
    void information(QWidget*, const QString& title, const QString& text) override {
        boxes.push_back({"information", title, text});
        if (while_informing) while_informing();
    }
    void warning(QWidget*, const QString& title, const QString& text) override {
        boxes.push_back({"warning", title, text});
    }

private:
    QString answer();
    // Whether a question or notice about a job is open, and whether it was closed meanwhile.
    bool job_box_open_ = false;
    bool job_box_ended_ = false;
    void ask_about_job();
};

// An App on a fresh main window with scripted dialogs, children and clock.
class AppHarness {
public:
    enum class Children { scripted, real_workers };
    // `remove_stage_name` replaces the removal of a published stage's name when given.
    explicit AppHarness(Children children = Children::scripted, publication::RemoveName remove_stage_name = {});
    ~AppHarness();

    // The script the next started job gets; a default (well-behaved, silent) one otherwise.
    std::shared_ptr<ChildScript> next_child();
    // Scripts of every child made so far, in order.
    std::vector<std::shared_ptr<ChildScript>> children;
    // Scripts of every page render child made so far, in order (scripted children only; with
    // real workers renders are real too). They stay silent until the test posts for them.
    std::vector<std::shared_ptr<ChildScript>> render_children;
    FakeDialogs* dialogs = nullptr;
    double now = 1000.0;
    std::unique_ptr<gui::App> app;

    // Starts a job with a completion step that records its payloads.
    bool start_job(const std::string& operation = "read_pdf");
    std::vector<Json> completed;

    // Runs the event loop until `done` holds or `ms` pass; false on time-out.
    static bool pump_until(const std::function<bool()>& done, int ms = 5000);

private:
    std::deque<std::shared_ptr<ChildScript>> queued_;
};

// Lets the current job's child post and end cleanly, then polls; the job is then released.
void finish_job(AppHarness& h, bool ok, const Json& payload);

// The tree's index at a path of rows from the top level ({0, 1}: the second child of the first
// top-level row), and its text in a column.
QModelIndex tree_index(const gui::App& app, std::initializer_list<int> path, int column = 0);
QString tree_text(const gui::App& app, std::initializer_list<int> path, int column);

// Shows the window, makes it the active one and gives the tree the keyboard focus, as a click
// on it would; then keys reach whatever has the focus, shortcuts included.
void focus_tree(gui::App& app);
void press(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier);
void type(const QString& text);

}  // namespace ostrevane::testing
