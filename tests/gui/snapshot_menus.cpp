// Pictures of the window's desktop habits, for a person to look at: the Edit menu of the menu
// bar with every command and its keys, Find over the titles, and the question asked before rows
// with unsaved edits would be replaced. Run by hand under a display server:
// gui_menus_snapshot OUTPUT_FOLDER
#include "gui/snapshot_desktop.h"

#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QTimer>

namespace {

using ostrevane::snapshots::save_screen;
using ostrevane::snapshots::settle;

void key(Qt::Key k, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    QTest::keyClick(QApplication::focusWidget(), k, modifiers);
    settle();
}

}  // namespace

int main(int argc, char** argv) {
    QApplication application(argc, argv);
    const QString folder = argc > 1 ? QString(argv[1]) : QString(".");
    auto* root = new ostrevane::gui::MainWindow();
    ostrevane::gui::App app(root);
    ostrevane::snapshots::show_sample(app, ostrevane::snapshots::annual_report(), "CSV: annual-report.csv",
                                      "Loaded 8 rows. Choose a target PDF and preview before saving.");

    // An edit that is in no file yet.
    app.table->set_current_row(6);
    key(Qt::Key_F2);
    QTest::keyClicks(QApplication::focusWidget(), "Staffing and offices");
    key(Qt::Key_Return);

    // The Edit menu, opened by the mouse.
    QMenuBar* bar = root->findChild<QMenuBar*>();
    QAction* edit = bar->actions()[1];
    QTest::mouseClick(bar, Qt::LeftButton, Qt::NoModifier, bar->actionGeometry(edit).center());
    save_screen(app, folder + "/menu-bar.png", edit->menu());
    edit->menu()->close();
    settle();

    // Find over the titles.
    app.table->setFocus();
    key(Qt::Key_F, Qt::ControlModifier);
    QTest::keyClicks(QApplication::focusWidget(), "budget");
    key(Qt::Key_Return);
    save_screen(app, folder + "/find.png");
    key(Qt::Key_Escape);

    // Ctrl+O with the edit unsaved: the question, pictured, then cancelled.
    QTimer::singleShot(400, [&app, &folder] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box) return;
        save_screen(app, folder + "/unsaved-question.png", box);
        box->reject();
    });
    key(Qt::Key_O, Qt::ControlModifier);
    return 0;
}
