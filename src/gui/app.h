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
//   pages.cpp        the page panel: which pages the selected row shows, and their renders
//   large_view.cpp   the large page view of one page: steps, zoom and "Use this page"
//   editing.cpp      editing the rows in the tree: cells, structure, colour, undo and redo
//   checking.cpp     the page check of a plan and "Use the found pages"
//   menus.cpp        the menu bar: every command of the window with its keys
//   keeping.cpp      the question before rows with unsaved edits are replaced or the window closes

#include "core/records_json.h"
#include "core/rows.h"
#include "core/values.h"
#include "gui/dialogs.h"
#include "gui/find_bar.h"
#include "gui/folders.h"
#include "gui/job.h"
#include "gui/page_check_session.h"
#include "gui/page_renders.h"
#include "gui/rows_model.h"
#include "gui/session.h"
#include "gui/variables.h"
#include "publication/publication.h"
#include "worker/requests.h"

#include <QKeySequence>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <variant>
#include <vector>

class QAction;
class QCheckBox;
class QLabel;
class QLineEdit;
class QMenu;
class QMenuBar;
class QProgressBar;
class QPushButton;
class QSplitter;
class QWidget;

namespace ostrevane::gui {

class BookmarkTree;
class FindBar;
class LargePageDialog;
class MainWindow;
class PagePanel;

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
    // Starts nothing yet: a page render child for the render's arguments; empty = a worker
    // child of this executable.
    RenderChildFactory make_render_child;
};

// A file the page panel may render: its path, the digest of the bytes that were read and its
// page count (0 when not known).
struct PageFile {
    QString path;
    std::string sha256;
    int pages = 0;
};

// A page of the source or the target as the panel or the large view shows it; a target page
// carries the offset of the plan that placed it.
struct ShownPage {
    Lane side = Lane::source;
    PageFile file;
    int page = 1;
    std::optional<std::int64_t> offset;
};
// The page's caption: "Source page 2", "Target page 3 (offset +1)"; with its file's page
// count when asked and known: "Target page 3 of 5 (offset +1)".
QString page_caption(const ShownPage& shown, bool with_count);

inline constexpr const char* INITIAL_ROWS_ORIGIN = "No rows loaded";
inline constexpr const char* INITIAL_SOURCE_LABEL = "No bookmark source loaded";
inline constexpr const char* INITIAL_MAPPING =
    "Load a PDF or CSV to begin. Pages are counted from 1, including cover pages.";
inline constexpr const char* INITIAL_STATUS = "Ready. No files leave this computer.";
inline constexpr const char* OWNER_TITLE = "Ostrevane";
inline constexpr const char* PREVIEW_READY = "Preview ready. Confirm the mapping to save.";
// Once a plan is dropped nothing may claim a ready preview any more.
inline constexpr const char* PREVIEW_AGAIN = "The mapping changed. Preview again before saving.";
inline constexpr const char* SAVING_CLOSE_QUESTION = "A file is being saved. Stop it and close?";
inline constexpr const char* UNSAVED_ROWS =
    "The bookmark rows hold edits that are in no file yet. Save them as a CSV first?";
inline constexpr const char* HIDE_PAGES = "Hide pages";
inline constexpr const char* SHOW_PAGES = "Show pages";
// What a worker's result that is not the expected shape gives; a correct worker never does.
using core::UNREADABLE_RESULT;

// The editing commands of the tree, in its context menu and on their keys.
struct EditActions {
    QAction* edit_title = nullptr;
    QAction* edit_page = nullptr;
    QAction* color = nullptr;
    QAction* bold = nullptr;
    QAction* italic = nullptr;
    QAction* insert = nullptr;
    QAction* add_child = nullptr;
    QAction* remove = nullptr;
    QAction* move_up = nullptr;
    QAction* move_down = nullptr;
    QAction* indent = nullptr;
    QAction* outdent = nullptr;
    QAction* undo = nullptr;
    QAction* redo = nullptr;
    QAction* new_list = nullptr;
    QMenu* menu = nullptr;
};

// The commands behind the buttons, on their keys and in the menu bar.
struct ButtonActions {
    QAction* open_source = nullptr;
    QAction* open_target = nullptr;
    QAction* export_csv = nullptr;
    QAction* import_csv = nullptr;
    QAction* preview = nullptr;
    QAction* save = nullptr;
    QAction* cancel = nullptr;
    QAction* check_pages = nullptr;
    QAction* use_found = nullptr;
};

class App;

// A command that a button offers with its keys: the menu's text, the keys, the button's
// tooltip (which names the keys, or `keys_text` when it says more) and what it runs. A command
// that follows its button is enabled only while the button is.
struct CommandKey {
    QPushButton* button;
    const char* text;
    QKeySequence keys;
    const char* tip;
    const char* keys_text;
    void (App::*command)();
    bool follows_button;
};

class App : public QObject {
public:
    // Builds the whole window on `root` and takes ownership of it; starts no event loop.
    explicit App(MainWindow* root, Services services = {});
    ~App() override;
    App(const App&) = delete;
    App& operator=(const App&) = delete;

    // ---- state, in the order it is created ----
    QPointer<MainWindow> root;
    // The current rows with their history of edits; the tree is a view of them.
    RowsModel rows;
    std::optional<core::Plan> plan;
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
    BookmarkTree* table = nullptr;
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
    QSplitter* tree_and_pages = nullptr;
    PagePanel* page_panel = nullptr;
    QPushButton* pages_button = nullptr;
    QProgressBar* busy_bar = nullptr;
    // The source PDF the current rows came from; absent for rows from a CSV.
    std::optional<PageFile> rows_source;

    // ---- window (app.cpp) ----
    void display(const core::Rows& shown);
    template <class... Ignored>
    void invalidate(const Ignored&...) { _invalidate(); }
    void _restore_controls();

    // ---- job control (job_control.cpp) ----
    bool ready();
    bool run(const std::string& operation, const Json& args, Completion done);
    bool run(const worker::Request& request, Completion done) { return run(request.operation, request.args, std::move(done)); }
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
    // The command without its dialog: for a chosen or dropped file.
    void open_source_path(const QString& chosen);
    void loaded(const core::SourceInfo& data, const QString& chosen);
    void open_target();
    // The rows on show were loaded from `origin` ("Source PDF: a.pdf", "CSV: rows.csv"): the
    // line that names their origin says so until they are edited.
    void rows_loaded_from(const QString& origin);

    // ---- preview (preview.cpp) ----
    void preview();
    void planned(const core::Plan& received);

    // ---- saving (saving.cpp) ----
    void save();
    // `kind` is "PDF" or "CSV". Throws core::PatchError when it must not publish.
    void _publish(const QString& stage, const QString& path, const QString& kind, const core::StageResult& result);

    // ---- CSV (csv_commands.cpp) ----
    void export_rows();
    void import_rows();
    // The command without its dialog: for a chosen or dropped file.
    void import_path(const QString& chosen);
    void loaded(const core::Rows& received, const QString& chosen);

    // ---- page panel (pages.cpp) ----
    // Shows the pages of the tree's current row, rendering what is not cached.
    void show_pages();
    // The current row of the tree, counted from 0 in depth-first order.
    std::optional<int> current_row() const;
    // Selects and shows row `index` (from 0) in the tree.
    void select_row(int index);
    // When `text` begins "Bookmark row N: " and the tree has row N, selects it; true then.
    bool select_named_row(const QString& text);
    PageRenders& renders() { return *renders_; }

    // ---- the large page view (large_view.cpp) ----
    // Opens the page that `side` of the panel shows for the current row, large and
    // window-modal; nothing when that side shows no page.
    void open_large_page(Lane side);
    // "Use this page": the current row takes the page the large view shows, as one edit, and
    // the view closes. Nothing when it is not offered.
    void use_shown_page();
    // The open large view, or null.
    LargePageDialog* large_page() const;

    // Files dropped on the window, through the same commands as their buttons: a .csv is
    // imported, a PDF dropped on the target field or its button becomes the target, any other
    // PDF is opened as the source. One file at a time; anything else is ignored.
    void drop_files(const QStringList& paths, QWidget* under);
    // ---- editing the rows (editing.cpp) ----
    // Each acts on the tree's current row and does nothing when it is not offered; an edit the
    // row gate refuses leaves the rows as they were and puts its sentence in the status line.
    EditActions edit_actions;
    void new_list();
    void insert_row();
    void add_child_row();
    void delete_row();
    void move_row_up();
    void move_row_down();
    void indent_row();
    void outdent_row();
    void toggle_bold();
    void toggle_italic();
    void choose_color();
    void undo();
    void redo();

    // ---- the page check (checking.cpp) ----
    // Checks every planned row's title against the target's text, one job per range of pages;
    // only reports. "Use the found pages" applies every confident page the check found as one
    // edit of the rows, which drops the plan as every edit does.
    void check_pages();
    void use_found_pages();
    const PageCheckSession& page_check() const { return page_check_; }
    QPushButton* check_button = nullptr;
    QPushButton* use_found_button = nullptr;
    QLabel* check_summary_label = nullptr;
    QAction* use_found_action = nullptr;

    // Whether close() has destroyed the window.
    bool window_destroyed() const;
    Dialogs& dialogs() { return *dialogs_; }
    const Session& session() const { return session_; }

private:
    void _invalidate();
    // keeping.cpp: true when the rows may be replaced now; otherwise the user cancelled, or
    // chose to save them as a CSV first and `then` waits for that save.
    bool _may_replace_rows(Deferred then);
    // After a job is released: runs or gives up the command that waited for it.
    void _after_job(bool committed);
    void _read_source(const QString& chosen);
    void _read_csv(const QString& chosen);
    // window.cpp: the named construction steps.
    void _build_window();
    void _build_theme();
    QWidget* _build_header(QWidget* parent);
    QWidget* _build_files(QWidget* parent);
    QWidget* _build_toolbar(QWidget* parent);
    QWidget* _build_tree(QWidget* parent);
    QWidget* _build_footer(QWidget* parent);
    void _connect_commands();
    void _build_shortcuts();
    // The window's action for a button's command, its keys working anywhere in the window.
    QAction* _command_action(const CommandKey& key);
    // menus.cpp: the menu bar, the one list of every command with its keys.
    QMenuBar* _build_menu_bar();
    void _about();
    FindBar* _build_find(QWidget* parent);
    // Selects the next or previous row whose title holds the find bar's text; the current row
    // itself counts unless `again`.
    void _find(Direction direction, bool again);
    void _cancel_command() { cancel(); }
    // The busy indicator and cursor while a job runs.
    void _set_busy(bool busy);
    // The page `side` of the panel shows for the current row, or the sentence in its place.
    std::variant<ShownPage, const char*> _side_page(Lane side) const;
    void _want_page(Lane lane, const PageRequest& request);
    void _page_shown(Lane lane, const PageRequest& request, const std::optional<QImage>& image, const QString& sentence);
    // large_view.cpp
    void _want_large_page();
    void _step_large_page(int step);
    void _show_large_page(const PageRequest& request, const std::optional<QImage>& image, const QString& sentence);
    // The row and the page "Use this page" gives it, while the large view's page still belongs
    // to the rows' source or to the plan on show.
    std::optional<std::pair<std::size_t, int>> _shown_page_use() const;
    void _offer_shown_page();
    // checking.cpp
    QWidget* _build_check_bar(QWidget* parent);
    void _build_check_commands();
    void _check_next();
    void _checked(const Json& payload);
    // After every job: a check whose job ended without going on has stopped.
    void _check_job_ended();
    void _drop_check();
    // The notes in the tree, the summary and the check's commands, as the check now stands.
    void _show_check();
    // The target page's picture with the current row's title marked on it, when checked there.
    QImage _marked(const PageRequest& request, const QImage& image) const;
    // editing.cpp
    void _build_edit_actions();
    void _edit_current(std::optional<core::RowEdit> (*make)(const core::Rows&, std::size_t), bool open_title);
    void _restyle_current(bool core::BookmarkRow::*style);
    // The rows the tree's commands act on: the selected rows, or the current row alone.
    std::vector<std::size_t> _chosen_rows() const;
    // With several rows chosen, `many` as one edit; otherwise `one` on the current row.
    void _edit_chosen(std::optional<core::RowEdit> (*many)(const core::Rows&, const std::vector<std::size_t>&),
                      std::optional<core::RowEdit> (*one)(const core::Rows&, std::size_t));
    void _rows_edited(int first_new, int at);
    // The line naming where the rows came from: as loaded, edited since, or made here.
    QString _origin_line() const;
    void _typed(const std::optional<QString>& sentence);
    void _update_edit_actions();

    std::unique_ptr<Dialogs> dialogs_;
    Session session_;
    ButtonActions button_actions_;
    FindBar* find_bar_ = nullptr;
    ChildFactory make_child_;
    Clock clock_;
    publication::RemoveName remove_stage_name_;
    RecentFolders folders_;
    std::unique_ptr<PageRenders> renders_;
    // The request whose outcome each side of the panel shows (source, target).
    std::array<std::optional<PageRequest>, 2> on_show_;
    QPointer<LargePageDialog> large_page_;
    // The page the large view shows.
    std::optional<ShownPage> large_shown_;
    QTimer* pages_after_resize_ = nullptr;
    bool busy_ = false;
    // What the mapping and the status lines say where a later step depends on it, kept beside
    // their texts instead of read back from them: any other write to a line forgets it.
    enum class MappingSays { initial, made_here, other };
    MappingSays mapping_says_ = MappingSays::initial;
    bool status_says_ready_ = false;
    // The status line a sentence shown while typing replaced: its text, and whether it said
    // that the preview is ready.
    struct StatusLine {
        QString text;
        bool says_ready = false;
    };
    std::optional<StatusLine> status_before_typing_;
    PageCheckSession page_check_;
    // A check's next job is on its way (between one job's end and the next one's start).
    bool check_continues_ = false;
    // The last check stopped before its end (cancelled or failed).
    bool check_stopped_ = false;
};

}  // namespace ostrevane::gui
