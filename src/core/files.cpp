#include "core/files.h"

#include "core/digest.h"
#include "core/errors.h"
#include "core/limits.h"
#include "core/utf8.h"
#include "platform/platform.h"

#include <algorithm>
#include <functional>
#include <span>
#include <system_error>
#include <vector>

namespace ostrevane::core {
namespace fs = std::filesystem;

namespace {

// "~" alone, or followed by a separator ("/", and on Windows "\\" too).
bool names_home(std::string_view text) {
    if (!text.starts_with('~')) return false;
    return text.size() == 1 || text[1] == '/' || (fs::path::preferred_separator == '\\' && text[1] == '\\');
}

fs::path expand_home(const std::string& text) {
    if (text.find('\0') != std::string::npos) throw std::invalid_argument("NUL in path");
    if (names_home(text)) {
        auto home = platform::home_directory();
        if (!home) throw std::runtime_error("home directory unknown");
        return text.size() == 1 ? *home : *home / path_from_utf8(std::string_view(text).substr(2));
    }
    return path_from_utf8(text);
}

fs::path resolve(const std::string& text) {
    fs::path resolved = guarded(BAD_PATH, [&] {
        fs::path p = expand_home(text);
        if (p.empty()) return fs::current_path();
        return fs::weakly_canonical(fs::absolute(p));
    });
    // The name given may be text while the one it resolves to (a link's target, the working
    // folder) is not; such a path could not be reported, nor handed to a worker.
    if (!is_strict_utf8(guarded(NAME_NOT_TEXT, [&] { return utf8_from_path(resolved); }))) throw PatchError(NAME_NOT_TEXT);
    return resolved;
}

}  // namespace

fs::path path_from_utf8(std::string_view text) {
    return fs::path(std::u8string_view(reinterpret_cast<const char8_t*>(text.data()), text.size()));
}

std::string utf8_from_path(const fs::path& path) {
    const std::u8string text = path.u8string();
    return std::string(text.begin(), text.end());
}

fs::path _path(std::string_view text) { return resolve(std::string(text)); }

fs::path _user_path(std::string_view text) {
    return guarded(BAD_PATH, [&] { return expand_home(std::string(text)); });
}

fs::path _path(const fs::path& path) {
    return resolve(guarded(BAD_PATH, [&] { return utf8_from_path(path); }));
}

bool entry_exists(const fs::path& path) noexcept {
    std::error_code ec;
    return fs::exists(fs::symlink_status(path, ec));
}

namespace {

// Reads `path` as _bytes does, with its refusals: a regular file of 1 to MAX_BYTES bytes, read
// to its end but at most one byte beyond the limit, so that a file that grew is noticed, not
// swallowed. `room(have, stated)` gives the memory the next bytes go into, `stated` being the
// size the file system gave; `took(piece)` sees each piece as it is read. Returns the size read.
std::size_t read_within_limit(const fs::path& path, const std::function<std::span<char>(std::size_t, std::size_t)>& room,
                              const std::function<void(std::string_view)>& took) {
    std::error_code ec;
    if (!fs::is_regular_file(fs::status(path, ec))) throw PatchError(NOT_A_FILE);
    auto size = fs::file_size(path, ec);
    if (ec) throw PatchError(CANNOT_READ, std::make_exception_ptr(std::system_error(ec)));
    if (size > static_cast<std::uintmax_t>(MAX_BYTES)) throw PatchError(TOO_LARGE);

    std::size_t have = 0;
    try {
        platform::InputFile file = platform::InputFile::open(path);
        for (;;) {
            std::span<char> into = room(have, static_cast<std::size_t>(size));
            if (into.empty()) break;
            std::size_t n = file.read(into.data(), into.size());
            if (n == 0) break;
            have += n;
            took(std::string_view(into.data(), n));
        }
        file.close();
    } catch (const std::system_error&) {
        throw PatchError(CANNOT_READ, std::current_exception());
    }
    if (have > static_cast<std::size_t>(MAX_BYTES)) throw PatchError(TOO_LARGE);
    if (have == 0) throw PatchError(EMPTY_FILE);
    return have;
}

constexpr std::size_t READ_CAP = static_cast<std::size_t>(MAX_BYTES) + 1;

}  // namespace

Bytes _bytes(const fs::path& path) {
    Bytes data;
    auto room = [&](std::size_t have, std::size_t stated) -> std::span<char> {
        if (have == 0) {
            // One byte more than the size, so that the end of the file is seen in the same pass.
            data.reserve(std::min(stated + 1, READ_CAP));
        } else if (have == data.capacity()) {
            if (have >= READ_CAP) return {};
            data.set_size(have);  // so that growing keeps what was read
            data.reserve(std::min(READ_CAP, have * 2 + 4096));
        }
        return {data.data() + have, data.capacity() - have};
    };
    data.set_size(read_within_limit(path, room, [](std::string_view) {}));
    return data;
}

void _read_pieces(const fs::path& path, const std::function<void(std::string_view)>& take) {
    // Enough to keep the system calls few; small enough to be the same memory every time.
    std::vector<char> buffer(std::size_t{1} << 20);
    auto room = [&](std::size_t have, std::size_t) -> std::span<char> {
        return {buffer.data(), std::min(buffer.size(), READ_CAP - have)};
    };
    read_within_limit(path, room, take);
}

Bytes _bytes_as_hashed(const fs::path& path, std::string_view digest) {
    if (digest.size() != 64 || digest.find_first_not_of("0123456789abcdef") != std::string::npos) {
        throw std::invalid_argument("The digest must be 64 lower-case hexadecimal digits.");
    }
    Bytes data = _bytes(path);
    if (sha256_hex(data) != digest) throw PatchError(FILE_CHANGED);
    return data;
}

}  // namespace ostrevane::core
