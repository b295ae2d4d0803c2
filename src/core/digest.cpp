/*
 * Computes SHA-256 digests as hexadecimal text; the string and file functions both feed the one
 * incremental class, whose hex() must come last.
 */
#include "core/digest.h"

#include "core/files.h"
#include "platform/platform.h"

#include <system_error>
#include <vector>

namespace ostrevane::core {

std::string Sha256::hex() {
    static constexpr char digits[] = "0123456789abcdef";
    std::string out;
    out.reserve(64);
    for (unsigned char b : digest_.finish()) {
        // High four bits first, so the byte 0x0a gives "0a" and 32 bytes give 64 digits.
        out.push_back(digits[b >> 4]);
        out.push_back(digits[b & 0x0f]);
    }
    return out;
}

std::string sha256_hex(std::string_view data) {
    Sha256 hash;
    hash.update(data);
    return hash.hex();
}

std::string file_sha256(const std::filesystem::path& path) {
    try {
        platform::InputFile file = platform::InputFile::open(path);
        Sha256 digest;
        std::vector<char> chunk(std::size_t{1} << 16);
        while (std::size_t n = file.read(chunk.data(), chunk.size())) digest.update(std::string_view(chunk.data(), n));
        file.close();
        return digest.hex();
    } catch (const std::system_error& failure) {
        // The error code is kept, so callers can still test it.
        throw std::system_error(failure.code(), utf8_from_path(path));
    }
}

}  // namespace ostrevane::core
