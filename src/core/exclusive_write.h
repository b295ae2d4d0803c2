#pragma once

#include <filesystem>
#include <string_view>

namespace ostrevane::core {

// Creates a new file at `path` (never opening anything that exists there), writes `data`,
// flushes it to the storage device and proves it by reading it back. On any failure the file
// it created is removed, but only while the path still names that very file.
void _exclusive_write(const std::filesystem::path& path, std::string_view data);

}  // namespace ostrevane::core
