/*
 * Scripted dialogs, input helpers and a harness that let a test drive a real App without a user
 * and, unless it asks for real workers, without worker processes. A dialog call records what it
 * was asked, may run a hook set by the test, and takes its reply from the front of a queue or
 * falls back to a default. The harness gives App child factories whose ChildScript objects are
 * shared between the fake child and the test, so the test decides what a child posts and when it
 * ends. App is then polled to take that in.
 */
#include "gui/fakes.h"
#include "gui/pump.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <stdexcept>

#include <gtest/gtest.h>

namespace ostrevane::testing {

QString FakeDialogs::answer() {
    if (answers.empty()) return {};
    QString path = answers.front();
    answers.pop_front();
    return path;
}

QString FakeDialogs::open_file(QWidget*, const QString& title, const gui::FileFilter& filter, const QString& folder) {
    asked.push_back({"open", title, filter.text(), {}, {}, folder});
    // The hook runs after the request is recorded and before the answer is taken, so it can
    // inspect the request and still queue the path this very call returns.
    if (while_open) while_open();
    return answer();
}

QString FakeDialogs::save_file(QWidget*, const QString& title, const gui::FileFilter& filter, const QString& suffix,
                               const QString& folder, const QString& initial) {
    asked.push_back({"save", title, filter.text(), suffix, initial, folder});
    if (while_open) while_open();
    return answer();
}

// Marks a job box as open only while the hook runs, which is the one span in which end_job_boxes()
// takes effect. The ended flag is cleared on entry and kept afterwards, because question() reads
// it once the box is gone.
void FakeDialogs::ask_about_job() {
    job_box_open_ = true;
    job_box_ended_ = false;
    if (while_asked) while_asked();
    job_box_open_ = false;
}

bool FakeDialogs::question(QWidget*, const QString& title, const QString& text) {
    questions.push_back(title + ": " + text);
    ask_about_job();
    // A reply is used up even when the job's end closes the box: with replies {true, false} and
    // the first question closed that way, both questions return false and the queue is empty.
    bool reply = true;
    if (!replies.empty()) {
        reply = replies.front();
        replies.pop_front();
    }
    // A question closed by its window's close button answers "no", as a real one does.
    return reply && !job_box_ended_;
}

void FakeDialogs::job_notice(QWidget*, const QString& title, const QString& text) {
    boxes.push_back({"information", title, text});
    ask_about_job();
}

void FakeDialogs::end_job_boxes() {
    if (!job_box_open_) return;
    job_box_ended_ = true;
    ++ended_job_boxes;
}

gui::UnsavedAnswer FakeDialogs::unsaved_rows(QWidget*, const QString& title, const QString& text) {
    unsaved_asked.push_back(title + ": " + text);
    if (unsaved_replies.empty()) return gui::UnsavedAnswer::discard;
    const gui::UnsavedAnswer reply = unsaved_replies.front();
    unsaved_replies.pop_front();
    return reply;
}

QString FakeDialogs::color(QWidget*, const QString& title, const QString& initial) {
    colors_asked.emplace_back(title, initial);
    if (colors.empty()) return {};
    QString chosen = colors.front();
    colors.pop_front();
    return chosen;
}

QModelIndex tree_index(const gui::App& app, std::initializer_list<int> path, int column) {
    const QAbstractItemModel* model = app.table->model();
    QModelIndex index;
    // Starts at the invisible root and makes each found index the parent of the next row. Children
    // are looked up under column 0, so the wanted column is applied only at the end. Each row must
    // exist, since an invalid index would make the next row count from the top level again.
    for (int row : path) index = model->index(row, 0, index);
    return index.siblingAtColumn(column);
}

QString tree_text(const gui::App& app, std::initializer_list<int> path, int column) {
    return tree_index(app, path, column).data().toString();
}

void focus_tree(gui::App& app) {
    app.root->show();
    app.root->activateWindow();
    // A failed ASSERT leaves only this function; the calling test goes on unless it checks for the
    // failure.
    ASSERT_TRUE(QTest::qWaitForWindowActive(app.root));
    app.table->setFocus();
    ASSERT_EQ(QApplication::focusWidget(), app.table);
}

void press(Qt::Key key, Qt::KeyboardModifiers modifiers) {
    QWidget* focus = QApplication::focusWidget();
    ASSERT_NE(focus, nullptr);
    QTest::keyClick(focus, key, modifiers);
    // What a key sets off may come as a posted event (an editor commits on Enter that way).
    QCoreApplication::processEvents();
}

void type(const QString& text) {
    // One key at a time to wherever the focus is then: the first key may open an editor.
    for (const QChar c : text) {
        QWidget* focus = QApplication::focusWidget();
        ASSERT_NE(focus, nullptr);
        QTest::keyClicks(focus, QString(c));
        QCoreApplication::processEvents();
    }
}

AppHarness::AppHarness(Children kind, publication::RemoveName remove_stage_name) {
    gui::Services services;
    services.remove_stage_name = std::move(remove_stage_name);
    auto fake = std::make_unique<FakeDialogs>();
    // The plain pointer is taken before ownership moves into the services, so tests can still
    // script the dialogs.
    dialogs = fake.get();
    services.dialogs = std::move(fake);
    // Real workers get neither the child factories nor the test clock, so `children`,
    // `render_children` and `now` play no part in this mode.
    if (kind == Children::real_workers) {
        app = std::make_unique<gui::App>(new gui::MainWindow(), std::move(services));
        return;
    }
    services.make_child = [this](const std::string& operation, const Json& args, const std::string& job_id) {
        std::shared_ptr<ChildScript> script;
        if (queued_.empty()) {
            script = std::make_shared<ChildScript>();
        } else {
            script = queued_.front();
            queued_.pop_front();
        }
        script->operation = operation;
        script->args = args;
        script->job_id = job_id;
        // The same script is held here and by the fake child, so a test can steer a child that is
        // already running.
        children.push_back(script);
        return std::make_unique<FakeChild>(script);
    };
    services.clock = [this] { return now; };
    services.make_render_child = [this](const Json& args) {
        auto script = std::make_shared<ChildScript>();
        script->operation = "render_page";
        script->args = args;
        render_children.push_back(script);
        return std::make_unique<FakeChild>(script);
    };
    app = std::make_unique<gui::App>(new gui::MainWindow(), std::move(services));
}

AppHarness::~AppHarness() = default;

// Each call queues one more script, and jobs take them in call order. The returned object is the
// one that later appears in `children`, so it can be set up before the job starts.
std::shared_ptr<ChildScript> AppHarness::next_child() {
    queued_.push_back(std::make_shared<ChildScript>());
    return queued_.back();
}

bool AppHarness::start_job(const std::string& operation) {
    return app->run(operation, Json::array({"argument"}), [this](const Json& payload) { completed.push_back(payload); });
}

// Needs a running job with a scripted child, as it drives the newest entry of `children`. The
// message is posted before the end, and both before the poll, so that one poll finds the complete
// answer.
void finish_job(AppHarness& h, bool ok, const Json& payload) {
    ASSERT_TRUE(h.app->job);
    h.children.back()->post(ok, payload);
    h.children.back()->end(0);
    h.app->poll();
    ASSERT_FALSE(h.app->job);
}

// The qualified name reaches the free function; a bare pump_until would find this member and call
// itself forever.
bool AppHarness::pump_until(const std::function<bool()>& done, int ms) { return testing::pump_until(done, ms); }

}  // namespace ostrevane::testing
