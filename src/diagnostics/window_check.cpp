#include "diagnostics/window_check.h"

#include "diagnostics/self_check.h"
#include "gui/app.h"
#include "gui/bookmark_tree.h"
#include "gui/main_window.h"
#include "version/version.h"

#include <QApplication>
#include <QCheckBox>
#include <QCoreApplication>
#include <QPoint>
#include <QPushButton>

#include <utility>

namespace ostrevane::diagnostics {

core::Json window_check(const std::string& target, const core::Rows& rows, const core::Rows& shown) {
    require(qobject_cast<QApplication*>(QCoreApplication::instance()) != nullptr, GUI_NOT_STARTED);
    // The App owns the window and deletes it when it goes out of scope, so the window is gone
    // however this function is left.
    gui::App app(new gui::MainWindow());
    gui::MainWindow* window = app.root.data();

    app.target.set(QString::fromStdString(target));
    app.rows.load(rows);
    app.display(shown);
    window->resize(WINDOW_WIDTH, WINDOW_HEIGHT);
    window->show();
    QCoreApplication::processEvents();

    require(app.table->model()->rowCount() == 4, GUI_ROOTS_DIFFER);
    const QString title = window->windowTitle();
    require(title.contains(QString::fromUtf8(VERSION)) && title.contains(QString::fromUtf8(BUILD_ID)),
            GUI_IDENTITY_DIFFERS);

    // Both edges in screen coordinates of the client area, so the frame plays no part.
    const int window_bottom = window->mapToGlobal(QPoint(0, 0)).y() + window->height();
    core::Json controls = core::Json::object();
    const std::pair<const char*, QWidget*> named[] = {
        {"confirm", app.check}, {"save", app.save_button}, {"cancel", app.cancel_button}};
    for (const auto& [name, control] : named) {
        const bool inside = control != nullptr && control->isVisible() &&
                            control->mapToGlobal(QPoint(0, 0)).y() + control->height() <= window_bottom;
        require(inside, std::string(name) + CONTROL_NOT_LAID_OUT);
        controls[name] = true;
    }

    core::Json entry = core::Json::object();
    entry["geometry"] = WINDOW_GEOMETRY;
    entry["pixels_per_inch"] = static_cast<double>(window->logicalDpiY());
    entry["controls"] = std::move(controls);
    entry["manual_clicks"] = false;
    return entry;
}

}  // namespace ostrevane::diagnostics
