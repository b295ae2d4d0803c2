/*
 * Builds the controller around a window it owns, puts rows on show, and drops the plan when
 * something it rests on changes. Writes to the target or offset variable lead through their
 * signals to _invalidate, which discards the plan and puts the plain rows back through display.
 * The constructor fills in absent services before it builds the window and connects the variables.
 * Dropped files go by extension and drop position to the CSV, source or target path.
 */
#include "gui/app.h"

#include "gui/bookmark_tree.h"
#include "gui/main_window.h"
#include "render/page_render.h"

#include <QCheckBox>
#include <QGuiApplication>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalBlocker>
#include <QTimer>

#include <algorithm>
#include <chrono>

namespace ostrevane::gui {
namespace {

constexpr const char* DROP_ONE = "Drop one file at a time: a PDF or a bookmark CSV. Nothing was opened.";
constexpr const char* DROP_KIND = "Only a PDF or a bookmark CSV (.pdf, .csv) can be dropped here. Nothing was opened.";

// Steady time, so a change to the system's wall clock cannot stretch or shorten a measured wait.
double monotonic_seconds() {
    using namespace std::chrono;
    return duration<double>(steady_clock::now().time_since_epoch()).count();
}

}  // namespace

App::App(MainWindow* window, Services services)
    : root(window),
      dialogs_(std::move(services.dialogs)),
      make_child_(std::move(services.make_child)),
      clock_(std::move(services.clock)),
      remove_stage_name_(std::move(services.remove_stage_name)) {
    if (!dialogs_) dialogs_ = std::make_unique<QtDialogs>();
    if (!make_child_) {
        make_child_ = [](const std::string& operation, const Json& args, const std::string& job_id) {
            return worker::make_worker(operation, args, job_id);
        };
    }
    // Must be settled before the renders are created below, since they receive a copy of it.
    if (!clock_) clock_ = monotonic_seconds;
    RenderChildFactory make_render_child = std::move(services.make_render_child);
    if (!make_render_child) {
        make_render_child = [](const Json& args) { return worker::make_worker(render::RENDER_OPERATION, args); };
    }
    renders_ = std::make_unique<PageRenders>(
        std::move(make_render_child), clock_,
        [this](Lane lane, const PageRequest& request, const std::optional<QImage>& image, const QString& sentence) {
            _page_shown(lane, request, image, sentence);
        });

    _build_window();

    // Every write invalidates the plan, the program's own writes and repeated values included.
    connect(&target, &TextVariable::written, this, [this] { invalidate(); });
    connect(&offset, &TextVariable::written, this, [this] { invalidate(); });
    connect(&mapping, &TextVariable::written, this, [this] { mapping_says_ = MappingSays::other; });
    connect(&status, &TextVariable::written, this, [this] { status_says_ready_ = false; });
    root->on_close_request([this] { close(); });
}

App::~App() {
    // The renders hold a callback into this object, so they go first, while the other members
    // still exist.
    renders_.reset();
    // The override cursor belongs to the whole application and would outlast this object.
    if (busy_) QGuiApplication::restoreOverrideCursor();
    if (job) {
        _unschedule();
        _stop_worker(job);
    }
    // The pointer is null when the window has already been deleted, which prevents a second
    // deletion.
    if (root) delete root.data();
}

bool App::window_destroyed() const { return !root || root->destroying(); }

void App::display(const core::Rows& shown) {
    // The selection stays on the same row when the new list still has it (a preview, or the
    // rows again once a plan is dropped), so the page panel keeps its place.
    const std::optional<int> kept = current_row();
    {
        // Keeps the table's own signals quiet while rows are swapped; the three calls after this
        // block do the updates once, on the final selection.
        const QSignalBlocker quiet(table);
        rows.display(shown);
        if (kept && !current_row() && *kept < static_cast<int>(shown.size())) select_row(*kept);
    }
    _update_edit_actions();
    _show_check();
    show_pages();
}

void App::_invalidate() {
    const bool had_plan = plan.has_value();
    plan.reset();
    _drop_check();
    confirm.set(false);
    save_button->setEnabled(false);
    // Runs after the plan is reset, so the redisplay already finds no plan.
    if (had_plan) {
        // The tree showed the plan's shifted pages: it goes back to the rows themselves.
        display(rows.list());
        mapping.set(PREVIEW_AGAIN);
        // Only a status that announced the ready preview is replaced; another message, such as an
        // error, stays readable.
        if (status_says_ready_) status.set(PREVIEW_AGAIN);
    }
}

void App::_restore_controls() {
    _set_busy(false);
    target_entry->setEnabled(true);
    offset_entry->setEnabled(true);
    cancel_button->setEnabled(false);
    save_button->setEnabled(plan.has_value());
    _update_edit_actions();
    _check_job_ended();
}

void App::_set_busy(bool busy) {
    // Override cursors stack, so a repeated call with the same state would leave pushes and
    // restores unbalanced.
    if (busy == busy_) return;
    busy_ = busy;
    busy_bar->setVisible(busy);
    if (busy) {
        QGuiApplication::setOverrideCursor(Qt::BusyCursor);
    } else {
        QGuiApplication::restoreOverrideCursor();
    }
}

void App::drop_files(const QStringList& paths, QWidget* under) {
    if (paths.size() != 1) {
        status.set(DROP_ONE);
        return;
    }
    const QString& path = paths.front();
    // Walks up from the widget under the drop, so a child of the wanted widget counts too; a null
    // `under` matches nothing and a PDF then opens as the source.
    auto within = [under](const QWidget* widget) {
        for (const QWidget* w = under; w; w = w->parentWidget()) {
            if (w == widget) return true;
        }
        return false;
    };
    if (path.endsWith(QStringLiteral(".csv"), Qt::CaseInsensitive)) {
        import_path(path);
    } else if (path.endsWith(QStringLiteral(".pdf"), Qt::CaseInsensitive)) {
        if (within(target_entry) || within(open_target_button)) {
            if (!ready()) return;
            folders_.chose(FileRole::target, path);
            // This write also drops any current plan, through the connection made in the
            // constructor.
            target.set(path);
        } else {
            open_source_path(path);
        }
    } else {
        status.set(DROP_KIND);
    }
}

}  // namespace ostrevane::gui
