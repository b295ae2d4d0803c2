#pragma once

// What the pictures of the window's desktop habits share: the window set up with sample rows
// as a user would have it, the wait for it to draw, and a picture of the screen around it.

#include "gui/app.h"
#include "gui/bookmark_tree.h"
#include "gui/main_window.h"

#include <QApplication>
#include <QPushButton>
#include <QScreen>
#include <QTest>

#include <cstdio>

namespace ostrevane::snapshots {

inline void settle() {
    for (int k = 0; k < 5; ++k) {
        QApplication::processEvents();
        QTest::qWait(50);
    }
}

// The whole screen cut to the window's frame and `also` (an open menu or box), so that popups
// are in the picture.
inline void save_screen(gui::App& app, const QString& file, const QWidget* also = nullptr) {
    settle();
    QRect frame = app.root->frameGeometry();
    if (also && also->isVisible()) frame = frame.united(also->frameGeometry());
    app.root->screen()->grabWindow(0, frame.x(), frame.y(), frame.width(), frame.height()).save(file);
    std::printf("%s\n", qPrintable(file));
}

// The sample outline of the pictures: three levels, every colour and style.
inline core::Rows annual_report() {
    return {{1, "Executive summary", 2, "#000000", true, false},
            {2, "Scope of the review", 3, "#1F4E79", false, false},
            {3, "Sources and method", 4, "#1F4E79", false, true},
            {1, "Findings", 5, "#7F0000", true, true},
            {2, "Budget", 6, "#2E7D32", false, false},
            {2, "Budget lines by office", 7, "#2E7D32", false, false},
            {2, "Staffing", 8, "#2E7D32", false, false},
            {1, "Appendix", 9, "#6A1B9A", false, false}};
}

// Shows the window at the screen's corner with `rows` loaded from `origin`, the page panel
// hidden (these rows come from no file the panel could show), and the tree focused.
inline void show_sample(gui::App& app, const core::Rows& rows, const QString& origin, const QString& mapping) {
    app.rows.load(rows);
    app.rows_loaded_from(origin);
    app.mapping.set(mapping);
    app.target.set("/home/me/Documents/annual-report-revised.pdf");
    app.root->move(0, 0);
    app.pages_button->click();
    app.root->show();
    app.root->activateWindow();
    settle();
    app.table->setFocus();
}

}  // namespace ostrevane::snapshots
