// Saves a picture of the page panel for a person to look at: the committed samples opened
// (source and revised target), previewed at offset 1, with one row selected so that its source
// page and its planned target page stand side by side; and, when asked, a picture of the large
// view of that target page, opened by a click on it, one step zoomed in. Run by hand under a
// display server:
//   gui_pages_snapshot OUTPUT.png [ROW [LARGE_VIEW.png]]
// (for the scale-factor picture, with QT_SCALE_FACTOR=2 on a 1600 x 1000 screen).
#include "gui/answering_dialogs.h"
#include "gui/app.h"
#include "gui/bookmark_tree.h"
#include "gui/large_page_dialog.h"
#include "gui/main_window.h"
#include "gui/page_panel.h"
#include "gui/pump.h"
#include "render/poppler_render.h"
#include "worker/worker.h"

#include <QApplication>
#include <QCheckBox>
#include <QPushButton>
#include <QScreen>
#include <QTest>

#include <cstdio>
#include <filesystem>

using ostrevane::testing::AnsweringDialogs;

int main(int argc, char** argv) {
    if (const auto code = ostrevane::worker::run_if_worker_child(argc, argv, ostrevane::render::operations())) {
        return *code;
    }
    QApplication application(argc, argv);
    const QString output = argc > 1 ? QString(argv[1]) : QString("page-panel.png");
    const int row = argc > 2 ? std::atoi(argv[2]) : 2;
    const std::filesystem::path samples = std::filesystem::path(OSTREVANE_SOURCE_ROOT) / "output" / "pdf";

    auto dialogs = std::make_unique<AnsweringDialogs>();
    dialogs->answers = {QString::fromStdString((samples / "source-report.pdf").string()),
                        QString::fromStdString((samples / "revised-report.pdf").string())};
    ostrevane::gui::Services services;
    services.dialogs = std::move(dialogs);
    auto* root = new ostrevane::gui::MainWindow();
    ostrevane::gui::App app(root, std::move(services));
    root->show();
    auto done = [&] { return !app.job; };

    app.open_source_button->click();
    if (!ostrevane::testing::pump_until(done, 30000)) return 1;
    app.open_target_button->click();
    app.offset.set("1");
    app.preview_button->click();
    if (!ostrevane::testing::pump_until(done, 30000) || !app.plan) return 1;
    app.check->click();
    app.table->setFocus();
    app.select_row(row);
    ostrevane::gui::PagePanel& panel = *app.page_panel;
    if (!ostrevane::testing::pump_until(
            [&] { return panel.source_view->has_image() && panel.target_view->has_image(); }, 30000)) {
        return 1;
    }
    QApplication::processEvents();
    root->grab().save(output);
    std::printf("%s: window %dx%d on a screen of %dx%d available, scale %.1f | %s | %s\n", qPrintable(output),
                root->width(), root->height(), root->screen()->availableGeometry().width(),
                root->screen()->availableGeometry().height(), root->devicePixelRatioF(),
                qPrintable(panel.source_view->caption()), qPrintable(panel.target_view->caption()));
    if (argc <= 3) return 0;

    const QString large_output(argv[3]);
    QTest::mouseClick(panel.target_view, Qt::LeftButton);
    ostrevane::gui::LargePageDialog* large = app.large_page();
    if (!large) return 1;
    large->zoom_in();
    const ostrevane::gui::PixelSize wanted = large->wanted_box();
    // The render for the zoom itself, not the fitted one shown scaled meanwhile.
    const auto zoomed = [&] {
        return large->has_image() && large->image_size() == large->shown_size() * large->devicePixelRatioF();
    };
    if (!ostrevane::testing::pump_until(zoomed, 30000)) return 1;
    QApplication::processEvents();
    large->grab().save(large_output);
    std::printf("%s: view %dx%d, zoom %d%%, render %dx%d for a box of %dx%d | %s\n", qPrintable(large_output),
                large->width(), large->height(), large->zoom(), large->image_size().width(),
                large->image_size().height(), wanted.width, wanted.height, qPrintable(large->caption()));
    return 0;
}
