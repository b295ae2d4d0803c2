// Exporting the rows as a new bookmark CSV and importing an edited one, each in a job.
#include "gui/app.h"

#include "core/errors.h"
#include "core/records_json.h"
#include "gui/main_window.h"
#include "gui/output_paths.h"
#include "publication/stage_name.h"

#include <QFileInfo>

namespace ostrevane::gui {
namespace {

constexpr const char* EXPORT_TITLE = "Save a NEW CSV";
constexpr const char* CSV_SUFFIX = "csv";
constexpr const char* NO_ROWS = "Open a bookmarked PDF or import a CSV first.";
constexpr const char* IMPORT_TITLE = "Ostrevane CSV";
constexpr const char* IMPORTED = "CSV imported. Page values refer to physical PDF pages.";

}  // namespace

void App::export_rows() {
    if (!ready()) return;
    if (rows.list().empty()) {
        error(NO_ROWS);
        return;
    }
    const QString chosen = dialogs_->save_file(root, EXPORT_TITLE, CSV_FILTER, CSV_SUFFIX,
                                               folders_.folder(FileRole::csv_export), QString());
    if (chosen.isEmpty()) return;
    folders_.chose(FileRole::csv_export, chosen);
    if (anything_at(chosen)) {
        error(publication::NAME_TAKEN);
        return;
    }
    const QString stage = new_stage_path(chosen, ".csv");
    staging = stage;
    // The rows as loaded or edited, never the plan's shifted rows; the plan and its confirmation stay.
    const bool started =
        run(worker::export_csv_stage_request(rows.list(), file_path(stage)), [this, stage, chosen](const Json& result) {
            _publish(stage, chosen, QStringLiteral("CSV"), core::stage_result_from_json(result));
        });
    // A job that never came to exist leaves no stage name behind.
    if (!started && !job) cleanup_stage();
}

void App::import_rows() {
    if (!ready() || !_may_replace_rows({Replacing::import_csv, {}})) return;
    const QString chosen = dialogs_->open_file(root, IMPORT_TITLE, CSV_FILTER, folders_.folder(FileRole::csv_import));
    if (chosen.isEmpty()) return;
    _read_csv(chosen);
}

void App::import_path(const QString& chosen) {
    if (!ready() || !_may_replace_rows({Replacing::import_csv, chosen.toStdString()})) return;
    _read_csv(chosen);
}

void App::_read_csv(const QString& chosen) {
    if (!ready()) return;
    folders_.chose(FileRole::csv_import, chosen);
    // The plan is dropped as soon as a file is chosen, whatever the import's outcome.
    invalidate();
    run(worker::load_csv_request(file_path(chosen)),
        [this, chosen](const Json& received) { loaded(core::_validate_rows(received), chosen); });
}

void App::loaded(const core::Rows& received, const QString& chosen) {
    rows.load(received);
    session_.kept(rows.list());
    rows_source.reset();
    rows_loaded_from("CSV: " + QFileInfo(chosen).fileName());
    invalidate();
    display(rows.list());
    mapping.set("Loaded " + QString::number(rows.list().size()) + " rows. Choose a target PDF and preview before saving.");
    status.set(IMPORTED);
}

}  // namespace ostrevane::gui
