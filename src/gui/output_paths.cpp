#include "gui/output_paths.h"

#include "core/files.h"
#include "publication/stage_name.h"

namespace ostrevane::gui {

// Through UTF-8, which every text has (a lone surrogate becomes a replacement character), so
// that no text the user typed makes the conversion fail.
std::filesystem::path file_path(const QString& text) { return core::path_from_utf8(text.toStdString()); }

QString path_text(const std::filesystem::path& path) { return QString::fromStdU16String(path.u16string()); }

bool anything_at(const QString& path) { return core::entry_exists(file_path(path)); }

QString new_stage_path(const QString& chosen, std::string_view extension) {
    return path_text(publication::stage_path(file_path(chosen), extension));
}

}  // namespace ostrevane::gui
