#pragma once

// How every input file enters the program: _path makes an absolute, link-resolved path of
// whatever the caller offers, and _bytes reads the whole file within MAX_BYTES.

#include "core/bytes.h"

#include <filesystem>
#include <functional>
#include <string>
#include <string_view>

namespace ostrevane::core {

inline constexpr const char* BAD_PATH = "Choose a valid local file path.";
// Paths travel to workers and back as JSON text, which cannot carry a name that is not UTF-8.
inline constexpr const char* NAME_NOT_TEXT =
    "A file or folder name in this path is not valid UTF-8 text. Rename it, or choose another file.";
inline constexpr const char* NOT_A_FILE = "The selected input is not an existing file.";
inline constexpr const char* TOO_LARGE = "Files must be at most 100 MiB.";
inline constexpr const char* EMPTY_FILE = "The input file is empty.";
inline constexpr const char* CANNOT_READ = "Cannot read the selected file; check its path and permissions.";
inline constexpr const char* FILE_CHANGED = "The file changed since it was read. Open or preview it again.";

// A path from UTF-8 text, and the UTF-8 text of a path. The program's text is UTF-8 on every
// system, while the standard library's plain narrow form of a path is the system's code page on
// Windows, so text and paths meet only here. On POSIX both keep the bytes as they are.
std::filesystem::path path_from_utf8(std::string_view text);
std::string utf8_from_path(const std::filesystem::path& path);

// Absolute path, leading "~" expanded, symbolic links resolved; the path need not exist.
// A path that resolves to a name that is not UTF-8 is refused (NAME_NOT_TEXT).
std::filesystem::path _path(std::string_view text);
std::filesystem::path _path(const std::filesystem::path& path);

// The path a user means by `text` as it stands: a leading "~" is the home folder, and nothing
// else is resolved (no link followed, the last name kept as given), as a new file's name must
// be. Fails with BAD_PATH as _path does.
std::filesystem::path _user_path(std::string_view text);

// Whether anything stands at the path: a file, a folder, a symbolic link, dangling or not. A
// path whose status cannot be read counts as free; creating a file there fails on its own.
bool entry_exists(const std::filesystem::path& path) noexcept;

// The whole content of a regular file of 1 to MAX_BYTES bytes.
Bytes _bytes(const std::filesystem::path& path);

// The whole content, as _bytes reads it, of a file that must still be the one whose SHA-256 the
// caller holds (`sha256`, 64 lower-case hexadecimal digits): FILE_CHANGED when it is not. The
// bytes returned are the bytes hashed, so a file replaced meanwhile cannot slip in. Throws
// std::invalid_argument, before reading, when `sha256` is no such digest.
Bytes _bytes_as_hashed(const std::filesystem::path& path, std::string_view sha256);

// The same content with the same refusals, handed to `take` piece by piece, in order, instead of
// being held whole: for a check that only looks at each byte once, a file of 100 MiB then costs
// no fresh memory. `take` may have seen pieces when a refusal comes (the file was over the limit
// or failed to read), so what it made of them counts for nothing then.
void _read_pieces(const std::filesystem::path& path, const std::function<void(std::string_view)>& take);

}  // namespace ostrevane::core
