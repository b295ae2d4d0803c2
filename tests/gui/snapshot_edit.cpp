// Pictures of editing in the window, for a person to look at: a title's editor open, the
// colour swatches beside "#RRGGBB", and the tree's context menu. Run by hand under a display
// server: gui_edit_snapshot OUTPUT_FOLDER
#include "gui/app.h"
#include "gui/bookmark_tree.h"
#include "gui/main_window.h"

#include <QApplication>
#include <QGuiApplication>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QScreen>
#include <QTest>

#include <cstdio>

namespace {

void settle() {
    for (int k = 0; k < 5; ++k) {
        QApplication::processEvents();
        QTest::qWait(50);
    }
}

// The whole screen, so that a popup menu is in the picture, cut to the window's frame and the
// menu when it is open.
void save_screen(ostrevane::gui::App& app, const QString& file) {
    settle();
    QRect frame = app.root->frameGeometry();
    if (app.edit_actions.menu->isVisible()) frame = frame.united(app.edit_actions.menu->frameGeometry());
    app.root->screen()->grabWindow(0, frame.x(), frame.y(), frame.width(), frame.height()).save(file);
    std::printf("%s\n", qPrintable(file));
}

}  // namespace

int main(int argc, char** argv) {
    QApplication application(argc, argv);
    const QString folder = argc > 1 ? QString(argv[1]) : QString(".");
    auto* root = new ostrevane::gui::MainWindow();
    ostrevane::gui::App app(root);
    app.rows.load({{1, "Executive summary", 2, "#000000", true, false},
                   {2, "Scope of the review", 3, "#1F4E79", false, false},
                   {3, "Sources and method", 4, "#1F4E79", false, true},
                   {1, "Findings", 5, "#7F0000", true, true},
                   {2, "Budget", 6, "#2E7D32", false, false},
                   {2, "Staffing", 7, "#2E7D32", false, false},
                   {1, "Appendix", 9, "#6A1B9A", false, false}});
    app.rows_origin.set("Source PDF: annual-report.pdf");
    app.source_label.set("annual-report.pdf - 12 pages, 7 bookmarks");
    // What the line under the tree says once a source PDF is open.
    app.mapping.set("Source bookmarks loaded. Export CSV to edit, or choose a revised target PDF.");
    app.target.set("/home/me/Documents/annual-report-revised.pdf");
    root->move(0, 0);
    // These rows come from no PDF the panel could show: the tree gets the whole width.
    app.pages_button->click();
    root->show();
    root->activateWindow();
    settle();
    app.table->setFocus();

    // A title being edited: F2, then typing.
    app.table->set_current_row(4);
    QTest::keyClick(app.table, Qt::Key_F2);
    settle();
    if (auto* editor = qobject_cast<QLineEdit*>(QApplication::focusWidget())) {
        QTest::keyClicks(editor, "Budget and funding");
    }
    save_screen(app, folder + "/editing-title.png");
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    settle();

    // The colours, each a swatch beside its "#RRGGBB", and the titles drawn in them.
    app.table->set_current_row(3);
    save_screen(app, folder + "/editing-colors.png");

    // The context menu on a row.
    app.table->set_current_row(5);
    const QRect row = app.table->visualRect(app.rows.index_at(5));
    emit app.table->customContextMenuRequested(row.center() + QPoint(40, 0));
    save_screen(app, folder + "/editing-menu.png");
    app.edit_actions.menu->close();
    return 0;
}
