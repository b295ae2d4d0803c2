#include "worker/stage_name.h"

#include "platform/platform.h"

#include <array>
#include <cstdint>
#include <random>
#include <string>

namespace ostrevane::worker {
namespace {

// The 32 hexadecimal digits of a new random (version 4) UUID, from the system's source of
// random numbers.
std::string random_uuid_digits() {
    std::random_device source;
    std::array<std::uint8_t, 16> bytes{};
    for (std::size_t i = 0; i < bytes.size(); i += 4) {
        const std::uint32_t word = source();
        for (std::size_t k = 0; k < 4; ++k) bytes[i + k] = static_cast<std::uint8_t>(word >> (8 * k));
    }
    bytes[6] = static_cast<std::uint8_t>((bytes[6] & 0x0F) | 0x40);  // version 4
    bytes[8] = static_cast<std::uint8_t>((bytes[8] & 0x3F) | 0x80);  // the RFC 4122 variant
    static constexpr char digits[] = "0123456789abcdef";
    std::string text;
    for (std::uint8_t b : bytes) {
        text += digits[b >> 4];
        text += digits[b & 0x0F];
    }
    return text;
}

}  // namespace

std::filesystem::path stage_path(const std::filesystem::path& destination, std::string_view extension) {
    std::string name = STAGE_PREFIX + random_uuid_digits() + std::string(extension);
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

}  // namespace ostrevane::worker
