#include "gui/output_paths.h"

#include "worker/stage_name.h"

#include <system_error>

namespace ostrevane::gui {

std::filesystem::path file_path(const QString& text) { return std::filesystem::path(text.toStdU16String()); }

QString path_text(const std::filesystem::path& path) { return QString::fromStdU16String(path.u16string()); }

bool anything_at(const QString& path) {
    std::error_code failure;
    const auto kind = std::filesystem::symlink_status(file_path(path), failure).type();
    return kind != std::filesystem::file_type::not_found && kind != std::filesystem::file_type::none;
}

QString new_stage_path(const QString& chosen, std::string_view extension) {
    return path_text(worker::stage_path(file_path(chosen), extension));
}

}  // namespace ostrevane::gui
