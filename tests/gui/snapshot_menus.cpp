// Pictures of the window's desktop habits, for a person to look at: the Edit menu of the menu
// bar with every command and its keys, Find over the titles, and the question asked before rows
// with unsaved edits would be replaced. Run by hand under a display server:
// gui_menus_snapshot OUTPUT_FOLDER
#include "gui/app.h"
#include "gui/bookmark_tree.h"
#include "gui/main_window.h"

#include <QApplication>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QTest>
#include <QTimer>

#include <cstdio>

namespace {

void settle() {
    for (int k = 0; k < 5; ++k) {
        QApplication::processEvents();
        QTest::qWait(50);
    }
}

// The whole screen cut to the window's frame and `also` (an open menu or box), so that popups
// are in the picture.
void save_screen(ostrevane::gui::App& app, const QString& file, const QWidget* also = nullptr) {
    settle();
    QRect frame = app.root->frameGeometry();
    if (also) frame = frame.united(also->frameGeometry());
    app.root->screen()->grabWindow(0, frame.x(), frame.y(), frame.width(), frame.height()).save(file);
    std::printf("%s\n", qPrintable(file));
}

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
    app.rows.load({{1, "Executive summary", 2, "#000000", true, false},
                   {2, "Scope of the review", 3, "#1F4E79", false, false},
                   {3, "Sources and method", 4, "#1F4E79", false, true},
                   {1, "Findings", 5, "#7F0000", true, true},
                   {2, "Budget", 6, "#2E7D32", false, false},
                   {2, "Budget lines by office", 7, "#2E7D32", false, false},
                   {2, "Staffing", 8, "#2E7D32", false, false},
                   {1, "Appendix", 9, "#6A1B9A", false, false}});
    app.rows_origin.set("CSV: annual-report.csv");
    app.mapping.set("Loaded 8 rows. Choose a target PDF and preview before saving.");
    app.target.set("/home/me/Documents/annual-report-revised.pdf");
    root->move(0, 0);
    app.pages_button->click();
    root->show();
    root->activateWindow();
    settle();
    app.table->setFocus();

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
