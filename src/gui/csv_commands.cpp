// Importing an edited bookmark CSV in a job.
#include "gui/app.h"

#include "core/errors.h"
#include "gui/main_window.h"

#include <QFileInfo>

namespace ostrevane::gui {
namespace {

const FileFilter CSV_FILTER{QStringLiteral("CSV"), QStringLiteral("*.csv")};
constexpr const char* IMPORT_TITLE = "Ostrevane CSV";
constexpr const char* UNREADABLE_ROWS = "The file worker returned an unreadable result. Nothing was changed.";
constexpr const char* IMPORTED = "CSV imported. Page values refer to physical PDF pages.";

}  // namespace

void App::import_rows() {
    if (!ready()) return;
    const QString chosen = dialogs_->open_file(root, IMPORT_TITLE, CSV_FILTER);
    if (chosen.isEmpty()) return;
    // The plan is dropped as soon as a file is chosen, whatever the import's outcome.
    invalidate();
    run("load_csv", Json::array({chosen.toStdString()}), [this, chosen](const Json& received) {
        loaded(core::guarded(UNREADABLE_ROWS, [&received] { return core::_validate_rows(received); }), chosen);
    });
}

void App::loaded(const core::Rows& received, const QString& chosen) {
    rows = received;
    rows_origin.set("CSV: " + QFileInfo(chosen).fileName());
    invalidate();
    display(rows);
    mapping.set("Loaded " + QString::number(rows.size()) + " rows. Choose a target PDF and preview before saving.");
    status.set(IMPORTED);
}

}  // namespace ostrevane::gui
