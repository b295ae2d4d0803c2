/*
 * Hands dropped local files and close requests to handlers set by the window's owner, and stays
 * open until destroy_window() has raised the flag that closeEvent reads.
 */
#include "gui/main_window.h"

#include <QCloseEvent>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QMimeData>
#include <QUrl>

namespace ostrevane::gui {

namespace {

QStringList local_files(const QMimeData* data) {
    QStringList paths;
    if (!data || !data->hasUrls()) return paths;
    for (const QUrl& url : data->urls()) {
        if (url.isLocalFile()) paths.push_back(url.toLocalFile());
    }
    return paths;
}

}  // namespace

MainWindow::MainWindow() { setAcceptDrops(true); }

void MainWindow::dragEnterEvent(QDragEnterEvent* event) {
    if (!local_files(event->mimeData()).isEmpty()) event->acceptProposedAction();
}

void MainWindow::dropEvent(QDropEvent* event) {
    const QStringList paths = local_files(event->mimeData());
    if (paths.isEmpty()) return;
    event->acceptProposedAction();
    // childAt() gives null where no child widget lies under the pointer, so the handler has to
    // expect that.
    if (drop_) drop_(paths, childAt(event->position().toPoint()));
}

void MainWindow::destroy_window() {
    // Raised before close(), because closeEvent reads it to tell this call from a close request;
    // in the other order the handler would be asked once more.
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
