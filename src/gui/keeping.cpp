// Keeping the user's work: before the rows are replaced (another source, an imported CSV, a
// new list) or the window closes, rows with edits that are in no file are offered to be saved
// as a CSV first. A command put off for that save runs once the CSV has been published, and is
// given up when the save does not happen.
#include "gui/app.h"

#include "gui/main_window.h"

#include <QTimer>

namespace ostrevane::gui {

bool App::_may_replace_rows(Deferred then) {
    if (!session_.unsaved(rows.list())) return true;
    switch (dialogs_->unsaved_rows(root, OWNER_TITLE, UNSAVED_ROWS)) {
    case UnsavedAnswer::discard:
        return true;
    case UnsavedAnswer::cancel:
        return false;
    case UnsavedAnswer::save_csv:
        break;
    }
    if (!ready()) return false;
    session_.defer(std::move(then));
    export_rows();
    // No export job: the dialog was cancelled or the name refused, and the command with it.
    if (!job) session_.drop_deferred();
    return false;
}

void App::_after_job(bool committed) {
    if (!committed) {
        session_.drop_deferred();
        return;
    }
    std::optional<Deferred> then = session_.take_deferred();
    if (!then) return;
    // After the job is released and its notice closed, from the event loop, as if the user
    // gave the command again now that the rows are kept.
    QTimer::singleShot(0, this, [this, then = *then] {
        const QString path = QString::fromStdString(then.path);
        switch (then.command) {
        case Replacing::open_source:
            path.isEmpty() ? open_source() : open_source_path(path);
            break;
        case Replacing::import_csv:
            path.isEmpty() ? import_rows() : import_path(path);
            break;
        case Replacing::new_list:
            new_list();
            break;
        case Replacing::close:
            close();
            break;
        }
    });
}

}  // namespace ostrevane::gui
