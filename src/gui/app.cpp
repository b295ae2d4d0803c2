#include "gui/app.h"

#include "gui/look.h"
#include "gui/main_window.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <QTreeWidget>

#include <chrono>
#include <map>

namespace ostrevane::gui {
namespace {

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
    if (!clock_) clock_ = monotonic_seconds;

    _build_window();

    // Every write invalidates the plan, the program's own writes and repeated values included.
    connect(&target, &TextVariable::written, this, [this] { invalidate(); });
    connect(&offset, &TextVariable::written, this, [this] { invalidate(); });
    root->on_close_request([this] { close(); });
}

App::~App() {
    if (job) {
        _unschedule();
        _stop_worker(job);
    }
    if (root) delete root.data();
}

bool App::window_destroyed() const { return !root || root->destroying(); }

void App::display(const core::Rows& shown) {
    table->setUpdatesEnabled(false);
    table->clear();
    // The item inserted last at each depth; validated rows make it the outline parent.
    std::map<int, QTreeWidgetItem*> last;
    for (const auto& row : shown) {
        const auto parent = last.find(row.depth - 1);
        auto* item = parent == last.end() ? new QTreeWidgetItem(table) : new QTreeWidgetItem(parent->second);
        item->setText(0, QString::fromStdString(row.title));
        item->setText(1, QString::number(row.page));
        item->setText(2, QString::fromStdString(row.color));
        item->setText(3, style_text(row.bold, row.italic));
        for (int column = 1; column <= 3; ++column) item->setTextAlignment(column, Qt::AlignCenter);
        item->setExpanded(true);
        last[row.depth] = item;
    }
    table->setUpdatesEnabled(true);
}

void App::_invalidate() {
    plan.reset();
    confirm.set(false);
    save_button->setEnabled(false);
}

void App::_restore_controls() {
    target_entry->setEnabled(true);
    offset_entry->setEnabled(true);
    cancel_button->setEnabled(false);
    save_button->setEnabled(plan.has_value());
}

}  // namespace ostrevane::gui
