// Opening PDFs: reading a source PDF's bookmarks in a job, and choosing the target.
#include "gui/app.h"

#include "gui/main_window.h"

#include "core/errors.h"

#include <QFileInfo>

#include <tuple>

namespace ostrevane::gui {
namespace {

constexpr const char* SOURCE_TITLE = "PDF containing the bookmarks";
constexpr const char* TARGET_TITLE = "Target PDF (original stays unchanged)";
constexpr const char* SOURCE_LOADED = "Source bookmarks loaded. Export CSV to edit, or choose a revised target PDF.";
constexpr const char* LOADED = "Loaded locally.";
constexpr const char* NO_BOOKMARKS = "This PDF has no bookmarks. Import a CSV to add them.";

}  // namespace

void App::open_source() {
    if (!ready()) return;
    const QString chosen = dialogs_->open_file(root, SOURCE_TITLE, PDF_FILTER, folders_.folder(FileRole::source));
    if (chosen.isEmpty()) return;
    open_source_path(chosen);
}

void App::open_source_path(const QString& chosen) {
    if (!ready()) return;
    folders_.chose(FileRole::source, chosen);
    run("read_pdf", Json::array({chosen.toStdString()}), [this, chosen](const Json& data) { loaded(data, chosen); });
}

void App::loaded(const Json& data, const QString& chosen) {
    // The record is converted once, here, before anything changes: a malformed one fails the
    // job and leaves the window as it was.
    auto [read, pages, path, digest] = core::guarded(UNREADABLE_RESULT, [&data] {
        return std::tuple(core::_validate_rows(data.at("rows"), std::nullopt, core::EmptyRows::allow),
                          data.at("pages").get<int>(), data.at("path").get<std::string>(),
                          data.at("sha256").get<std::string>());
    });
    const QString name = QFileInfo(chosen).fileName();

    source_path = QString::fromStdString(path);
    rows.load(std::move(read));
    rows_source = PageFile{source_path.value(), std::move(digest)};
    rows_origin.set("Source PDF: " + name);
    source_label.set(name + " - " + QString::number(pages) + " pages, " + QString::number(rows.list().size()) + " bookmarks");
    target.set(chosen);
    offset.set(QStringLiteral("0"));
    invalidate();
    display(rows.list());
    mapping.set(SOURCE_LOADED);
    status.set(rows.list().empty() ? NO_BOOKMARKS : LOADED);
}

void App::open_target() {
    if (!ready()) return;
    const QString chosen = dialogs_->open_file(root, TARGET_TITLE, PDF_FILTER, folders_.folder(FileRole::target));
    if (chosen.isEmpty()) return;
    folders_.chose(FileRole::target, chosen);
    target.set(chosen);
}

}  // namespace ostrevane::gui
