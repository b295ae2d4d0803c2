#include "gui/main_window.h"

#include <QCloseEvent>

namespace ostrevane::gui {

MainWindow::MainWindow() = default;

void MainWindow::destroy_window() {
    destroying_ = true;
    // Inside closeEvent Qt ignores a second close(); the pending event is then accepted below.
    close();
    deleteLater();
}

void MainWindow::closeEvent(QCloseEvent* event) {
    if (!destroying_ && close_request_) close_request_();
    if (destroying_) {
        event->accept();
    } else {
        event->ignore();
    }
}

}  // namespace ostrevane::gui
