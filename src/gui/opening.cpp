// Opening PDFs: reading a source PDF's bookmarks in a job, and choosing the target.
#include "gui/app.h"

#include "gui/main_window.h"

#include "core/records_json.h"
#include "gui/output_paths.h"

#include <QFileInfo>

namespace ostrevane::gui {
namespace {

constexpr const char* SOURCE_TITLE = "PDF containing the bookmarks";
constexpr const char* TARGET_TITLE = "Target PDF (original stays unchanged)";
constexpr const char* SOURCE_LOADED = "Source bookmarks loaded. Export CSV to edit, or choose a revised target PDF.";
constexpr const char* LOADED = "Loaded locally.";
constexpr const char* NO_BOOKMARKS = "This PDF has no bookmarks. Import a CSV or press Ctrl+N to add them.";

}  // namespace

// Asks about replacing the rows before showing the file dialog, so a user who declines never has
// to pick a file.
void App::open_source() {
    if (!ready() || !_may_replace_rows({Replacing::open_source, {}})) return;
    const QString chosen = dialogs_->open_file(root, SOURCE_TITLE, PDF_FILTER, folders_.folder(FileRole::source));
    if (chosen.isEmpty()) return;
    _read_source(chosen);
}

void App::open_source_path(const QString& chosen) {
    if (!ready() || !_may_replace_rows({Replacing::open_source, chosen.toStdString()})) return;
    _read_source(chosen);
}

void App::_read_source(const QString& chosen) {
    // Asked again because events still run while a dialog is open, so the answer may have changed
    // since the caller's test.
    if (!ready()) return;
    folders_.chose(FileRole::source, chosen);
    // The record is converted before anything changes: a malformed one fails the job and leaves
    // the window as it was.
    run(worker::read_pdf_request(file_path(chosen)),
        [this, chosen](const Json& data) { loaded(core::source_info_from_json(data), chosen); });
}

void App::loaded(const core::SourceInfo& data, const QString& chosen) {
    const QString name = QFileInfo(chosen).fileName();

    // Set first, because rows_source below is built from its value.
    source_path = path_text(data.path);
    rows.load(data.rows);
    session_.kept(rows.list());
    rows_source = PageFile{source_path.value(), data.sha256, data.pages};
    rows_loaded_from("Source PDF: " + name);
    // Reads, for example, "book.pdf - 120 pages, 34 bookmarks"; the second number counts the rows
    // just loaded.
    source_label.set(name + " - " + QString::number(data.pages) + " pages, " + QString::number(rows.list().size()) +
                     " bookmarks");
    // In the other case the target and the offset stay as they are. Here the source becomes its
    // own target, so its pages need no shift and the offset returns to 0; session_ is then told
    // which path was proposed.
    if (session_.target_follows_source(target.get().toStdString())) {
        target.set(chosen);
        offset.set(QStringLiteral("0"));
        session_.proposed_target(chosen.toStdString());
    }
    invalidate();
    display(rows.list());
    mapping.set(SOURCE_LOADED);
    status.set(rows.list().empty() ? NO_BOOKMARKS : LOADED);
}

// Starts no job itself and leaves the rows alone, so there is no question about replacing them. A
// cancelled dialog gives an empty path and changes nothing.
void App::open_target() {
    if (!ready()) return;
    const QString chosen = dialogs_->open_file(root, TARGET_TITLE, PDF_FILTER, folders_.folder(FileRole::target));
    if (chosen.isEmpty()) return;
    folders_.chose(FileRole::target, chosen);
    target.set(chosen);
}

}  // namespace ostrevane::gui
