#pragma once

// Names of the application's stage files: ".ostrevane-" + 32 lower-case hexadecimal digits of a
// new random UUID + the output's extension, in the folder of the final path, so that the stage
// can later be hard-linked to it on the same volume.

#include <filesystem>
#include <string_view>

namespace ostrevane::worker {

inline constexpr const char* STAGE_PREFIX = ".ostrevane-";

// `extension` is ".pdf" or ".csv". The folder is that of `destination` made absolute.
std::filesystem::path stage_path(const std::filesystem::path& destination, std::string_view extension);

}  // namespace ostrevane::worker
