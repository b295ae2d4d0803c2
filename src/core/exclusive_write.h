#pragma once

#include <filesystem>
#include <functional>
#include <string_view>

namespace ostrevane::core {

inline constexpr const char* OUTPUT_EXISTS = "The output already exists. Choose a new filename; overwriting is refused.";
inline constexpr const char* CANNOT_CREATE = "Cannot create the output file. Check the folder and available disk space.";
inline constexpr const char* OUTPUT_MISMATCH = "Output verification failed after writing.";

// Creates a new file at `path` (never opening anything that exists there), writes `data`,
// flushes it to the storage device and proves it by reading it back. On any failure the file
// it created is removed, but only while the path still names that very file.
void _exclusive_write(const std::filesystem::path& path, std::string_view data);

namespace detail {
// _exclusive_write with `before_read_back` run after the file is closed and before it is read
// back: the moment another party could move the created file away or put another in its place.
// Only tests pass a function; the program always goes through _exclusive_write.
void exclusive_write_observed(const std::filesystem::path& path, std::string_view data,
                              const std::function<void()>& before_read_back);
}  // namespace detail

}  // namespace ostrevane::core
