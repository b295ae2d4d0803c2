#include "publication/stage_name.h"

#include "platform/platform.h"
#include "platform/uuid.h"

#include <string>

namespace ostrevane::publication {

std::filesystem::path stage_path(const std::filesystem::path& destination, std::string_view extension) {
    std::string name = STAGE_PREFIX + platform::random_uuid_hex() + std::string(extension);
    return std::filesystem::absolute(destination).parent_path() / name;
}

std::error_code remove_stage(const std::filesystem::path& stage) noexcept {
    const std::error_code failure = platform::remove_file(stage);
    if (!failure) return {};
    // A path the system cannot follow to its folder (a name too long, a loop of symbolic links)
    // names no file at all.
    if (failure == std::errc::filename_too_long || failure == std::errc::too_many_symbolic_link_levels) return {};
    std::error_code unknown;
    if (std::filesystem::symlink_status(stage, unknown).type() == std::filesystem::file_type::not_found) return {};
    return failure;
}

}  // namespace ostrevane::publication
