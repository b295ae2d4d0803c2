// Saves pictures of the page check for a person to look at, with real workers on the committed
// samples. Run by hand under a display server: gui_check_snapshot OUTPUT_FOLDER
//   check-in-window.png  the source's rows (one title edited away from its heading) previewed
//                        on the revised target at offset 0 and checked: every other title found
//                        one page later, the edited one flagged, its tooltip open;
//   check-marks.png      the same previewed at offset 1 and checked: the selected row's
//                        title marked on its target page in the page panel (a larger window,
//                        the panel wider).
#include "app/child_operations.h"
#include "gui/answering_dialogs.h"
#include "gui/app.h"
#include "gui/bookmark_tree.h"
#include "gui/main_window.h"
#include "gui/page_panel.h"
#include "gui/pump.h"

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QSplitter>
#include <QToolTip>

#include <cstdio>
#include <filesystem>

namespace {

using ostrevane::testing::AnsweringDialogs;

bool idle(ostrevane::gui::App& app) {
    return ostrevane::testing::pump_until([&] { return !app.job; }, 60000);
}

// The window as the screen shows it, tooltips included.
void picture(ostrevane::gui::App& app, const QString& path) {
    QApplication::processEvents();
    const QRect frame = app.root->frameGeometry();
    app.root->screen()->grabWindow(0, frame.x(), frame.y(), frame.width(), frame.height()).save(path);
    std::printf("%s: %s | %s\n", qPrintable(path), qPrintable(app.check_summary_label->text()),
                qPrintable(app.status.get()));
}

}  // namespace

int main(int argc, char** argv) {
    if (const auto code = ostrevane::worker::run_if_worker_child(argc, argv, ostrevane::app::child_operations())) {
        return *code;
    }
    QApplication application(argc, argv);
    const QString folder = argc > 1 ? QString(argv[1]) : QString(".");
    const std::filesystem::path samples = std::filesystem::path(OSTREVANE_SOURCE_ROOT) / "output" / "pdf";

    auto dialogs = std::make_unique<AnsweringDialogs>();
    dialogs->answers = {QString::fromStdString((samples / "source-report.pdf").string()),
                        QString::fromStdString((samples / "revised-report.pdf").string())};
    ostrevane::gui::Services services;
    services.dialogs = std::move(dialogs);
    auto* root = new ostrevane::gui::MainWindow();
    ostrevane::gui::App app(root, std::move(services));
    root->move(0, 0);
    root->show();

    app.open_source_button->click();
    if (!idle(app)) return 1;
    // One title edited away from the heading it names, as a user might in the tree.
    const std::size_t edited = 2;
    ostrevane::core::BookmarkRow row = app.rows.list()[edited];
    row.title = "Field sites";
    app.rows.apply(ostrevane::core::replace_row(app.rows.list(), edited, row));
    app.open_target_button->click();
    app.offset.set("0");
    app.preview_button->click();
    if (!idle(app) || !app.plan) return 1;
    app.check_button->click();
    if (!idle(app) || !app.page_check().result()) return 1;
    app.select_row(static_cast<int>(edited));
    ostrevane::gui::PagePanel& panel = *app.page_panel;
    auto pages_shown = [&] { return panel.source_view->has_image() && panel.target_view->has_image(); };
    if (!ostrevane::testing::pump_until(pages_shown, 30000)) return 1;
    const QModelIndex index = app.rows.index_at(edited);
    const QRect cell = app.table->visualRect(index);
    QToolTip::showText(app.table->viewport()->mapToGlobal(cell.center()), index.data(Qt::ToolTipRole).toString(),
                       app.table->viewport());
    picture(app, folder + "/check-in-window.png");
    QToolTip::hideText();

    app.offset.set("1");
    app.preview_button->click();
    if (!idle(app) || !app.plan) return 1;
    app.check_button->click();
    if (!idle(app) || !app.page_check().result()) return 1;
    // Larger, with the panel wider, so that the marked words can be read.
    root->resize(1240, 860);
    app.tree_and_pages->setSizes({560, 640});
    QApplication::processEvents();
    app.select_row(4);
    auto marked_page = [&] { return pages_shown() && panel.target_view->caption().startsWith("Target page 4"); };
    if (!ostrevane::testing::pump_until(marked_page, 30000)) return 1;
    picture(app, folder + "/check-marks.png");
    return 0;
}
