#pragma once

// The controller of the one main window: builds the window, holds the application's state
// and runs the commands behind its buttons. Everything here runs on the event-loop thread;
// file work runs only in worker children, one job at a time (job_control.cpp).
//
// The methods live in one file per command group:
//   app.cpp          construction, display, invalidate, _restore_controls
//   window.cpp       the widgets and their layout, built in named steps
//   job_control.cpp  ready, run, poll, cancel, close and the stage files
//   opening.cpp      open_source, loaded, open_target
//   preview.cpp      preview, planned
//   saving.cpp       save and _publish, the publication of every stage file
//   csv_commands.cpp export_rows, import_rows and its loaded

#include "core/rows.h"
#include "core/values.h"
#include "gui/dialogs.h"
#include "gui/job.h"
#include "gui/variables.h"
#include "publication/publication.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>

#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;

class QTreeWidget;
class QWidget;

namespace ostrevane::gui {

class MainWindow;

// Starts nothing yet: returns a prepared child for (operation, args, job id).
using ChildFactory =
    std::function<std::unique_ptr<worker::Child>(const std::string& operation, const Json& args, const std::string& job_id)>;
// Seconds on a monotonic clock.
using Clock = std::function<double()>;

// What the application needs from the outside world; empty members get the real ones.
struct Services {
    std::unique_ptr<Dialogs> dialogs;
    ChildFactory make_child;
    Clock clock;
    // How a published stage file's own name is removed; empty = the platform's removal.
    publication::RemoveName remove_stage_name;
};

inline constexpr const char* INITIAL_ROWS_ORIGIN = "No rows loaded";
inline constexpr const char* INITIAL_SOURCE_LABEL = "No bookmark source loaded";
inline constexpr const char* INITIAL_MAPPING =
    "Load a PDF or CSV to begin. Pages are counted from 1, including cover pages.";
inline constexpr const char* INITIAL_STATUS = "Ready. No files leave this computer.";
inline constexpr const char* OWNER_TITLE = "Ostrevane";
// What a worker's result that is not the expected shape gives; a correct worker never does.
inline constexpr const char* UNREADABLE_RESULT = "The file worker returned an unreadable result. Nothing was changed.";

class App : public QObject {
public:
    // Builds the whole window on `root` and takes ownership of it; starts no event loop.
    explicit App(MainWindow* root, Services services = {});
    ~App() override;
    App(const App&) = delete;
    App& operator=(const App&) = delete;

    // ---- state, in the order it is created ----
    QPointer<MainWindow> root;
    core::Rows rows;
    std::optional<Json> plan;
    std::optional<QString> source_path;
    std::shared_ptr<Job> job;
    std::optional<QString> staging;
    std::set<QString> residual_stages;
    std::optional<publication::Publication> last_publication;
    QPointer<QTimer> _poll_after;
    TextVariable rows_origin{INITIAL_ROWS_ORIGIN};

    // ---- variables and controls other commands read or change ----
    TextVariable source_label{INITIAL_SOURCE_LABEL};
    TextVariable target{QString()};
    TextVariable offset{QStringLiteral("0")};
    QLineEdit* target_entry = nullptr;
    QLineEdit* offset_entry = nullptr;
    QTreeWidget* table = nullptr;
    TextVariable mapping{INITIAL_MAPPING};
    TruthVariable confirm{false};
    QCheckBox* check = nullptr;
    QPushButton* save_button = nullptr;
    QPushButton* cancel_button = nullptr;
    TextVariable status{INITIAL_STATUS};

    // The rest of the window, for layout and tests.
    QPushButton* open_source_button = nullptr;
    QPushButton* open_target_button = nullptr;
    QPushButton* export_button = nullptr;
    QPushButton* import_button = nullptr;
    QPushButton* preview_button = nullptr;
    QLineEdit* source_field = nullptr;
    QLineEdit* rows_origin_field = nullptr;
    QLineEdit* status_field = nullptr;
    QLabel* title_label = nullptr;
    QLabel* caption_label = nullptr;
    QLabel* mapping_label = nullptr;
    QLabel* note_label = nullptr;
    QWidget* footer = nullptr;

    // ---- window (app.cpp) ----
    void display(const core::Rows& shown);
    template <class... Ignored>
    void invalidate(const Ignored&...) { _invalidate(); }
    void _restore_controls();

    // ---- job control (job_control.cpp) ----
    bool ready();
    bool run(const std::string& operation, const Json& args, Completion done);
    void _schedule(const std::shared_ptr<Job>& scheduled);
    void _unschedule();
    void poll(const std::optional<std::string>& job_id = std::nullopt);
    void _finish(const std::shared_ptr<Job>& finished);
    bool _stop_worker(const std::shared_ptr<Job>& stopped);
    void _failed(const std::shared_ptr<Job>& failed, QString message);
    QString _cleanup_note() const;
    void error(QString text);
    bool cleanup_stage(std::optional<QString> stage = std::nullopt);
    bool cancel();
    void close();

    // ---- opening PDFs (opening.cpp) ----
    void open_source();
    void loaded(const Json& data, const QString& chosen);
    void open_target();

    // ---- preview (preview.cpp) ----
    void preview();
    void planned(const Json& received);

    // ---- saving (saving.cpp) ----
    void save();
    // `kind` is "PDF" or "CSV". Throws core::PatchError when it must not publish.
    void _publish(const QString& stage, const QString& path, const QString& kind, const Json& result);

    // ---- CSV (csv_commands.cpp) ----
    void export_rows();
    void import_rows();
    void loaded(const core::Rows& received, const QString& chosen);

    // Whether close() has destroyed the window.
    bool window_destroyed() const;
    Dialogs& dialogs() { return *dialogs_; }

private:
    void _invalidate();
    // window.cpp: the named construction steps.
    void _build_window();
    void _build_theme();
    QWidget* _build_header(QWidget* parent);
    QWidget* _build_files(QWidget* parent);
    QWidget* _build_toolbar(QWidget* parent);
    QWidget* _build_tree(QWidget* parent);
    QWidget* _build_footer(QWidget* parent);
    void _connect_commands();

    std::unique_ptr<Dialogs> dialogs_;
    ChildFactory make_child_;
    Clock clock_;
    publication::RemoveName remove_stage_name_;
};

}  // namespace ostrevane::gui
