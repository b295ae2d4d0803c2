#pragma once

#include "platform/platform.h"

#include <filesystem>
#include <string>
#include <string_view>

namespace ostrevane::core {

// SHA-256 of the bytes as 64 lower-case hexadecimal digits.
std::string sha256_hex(std::string_view data);

// SHA-256 of a whole file, read in chunks so that it is never held in memory whole. Throws
// std::system_error naming the path when the file cannot be opened or read.
std::string file_sha256(const std::filesystem::path& path);

// Incremental SHA-256 for data read in chunks.
class Sha256 {
public:
    void update(std::string_view data) { digest_.update(data); }
    std::string hex();  // finishes the digest; call once

private:
    platform::Sha256 digest_;
};

}  // namespace ostrevane::core
