// Pictures of editing in the window, for a person to look at: a title's editor open, the
// colour swatches beside "#RRGGBB", and the tree's context menu. Run by hand under a display
// server: gui_edit_snapshot OUTPUT_FOLDER
#include "gui/snapshot_desktop.h"

#include <QLineEdit>
#include <QMenu>

using ostrevane::snapshots::save_screen;
using ostrevane::snapshots::settle;

int main(int argc, char** argv) {
    QApplication application(argc, argv);
    const QString folder = argc > 1 ? QString(argv[1]) : QString(".");
    auto* root = new ostrevane::gui::MainWindow();
    ostrevane::gui::App app(root);
    // The rows, and the line under the tree as it reads once a source PDF is open.
    ostrevane::snapshots::show_sample(app, ostrevane::snapshots::annual_report(), "Source PDF: annual-report.pdf",
                                      "Source bookmarks loaded. Export CSV to edit, or choose a revised target PDF.");
    app.source_label.set("annual-report.pdf - 12 pages, 8 bookmarks");

    // A title being edited: F2, then typing.
    app.table->set_current_row(4);
    QTest::keyClick(app.table, Qt::Key_F2);
    settle();
    if (auto* editor = qobject_cast<QLineEdit*>(QApplication::focusWidget())) {
        QTest::keyClicks(editor, "Budget and funding");
    }
    save_screen(app, folder + "/editing-title.png", app.edit_actions.menu);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    settle();

    // The colours, each a swatch beside its "#RRGGBB", and the titles drawn in them.
    app.table->set_current_row(3);
    save_screen(app, folder + "/editing-colors.png", app.edit_actions.menu);

    // The context menu on a row.
    app.table->set_current_row(5);
    const QRect row = app.table->visualRect(app.rows.index_at(5));
    emit app.table->customContextMenuRequested(row.center() + QPoint(40, 0));
    save_screen(app, folder + "/editing-menu.png", app.edit_actions.menu);
    app.edit_actions.menu->close();
    return 0;
}
