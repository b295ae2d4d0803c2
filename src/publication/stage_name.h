#pragma once

// Names of the application's stage files: ".ostrevane-" + 32 lower-case hexadecimal digits of a
// new random UUID + the output's extension, in the folder of the final path, so that the stage
// can later be hard-linked to it on the same volume.

#include <filesystem>
#include <string_view>
#include <system_error>

namespace ostrevane::publication {

inline constexpr const char* STAGE_PREFIX = ".ostrevane-";

// Something is already at the name the user chose: said before any stage name is drawn.
inline constexpr const char* NAME_TAKEN = "This file already exists. Choose a new filename; Ostrevane never overwrites a file.";

// `extension` is ".pdf", ".csv" or ".json". The folder is that of `destination` made absolute.
std::filesystem::path stage_path(const std::filesystem::path& destination, std::string_view extension);

// Removes a stage file: the system's error, empty on success. A stage that does not exist needs
// no removal, whatever the system answers when asked to remove it (a folder without write
// permission, a parent that is a file, a folder whose name is too long or a loop of symbolic
// links): that is a success too, so that a stage the worker never created is never reported as
// left behind.
std::error_code remove_stage(const std::filesystem::path& stage) noexcept;

}  // namespace ostrevane::publication
