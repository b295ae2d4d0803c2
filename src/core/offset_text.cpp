/*
 * Turns typed text into a signed 64-bit number. parse_offset decodes the UTF-8 into code points,
 * trims white space from both ends, takes at most one sign, then gathers digits of any listed
 * script into an unsigned magnitude held under a limit. The sign is applied only at the end, and
 * each refusal throws the same PatchError.
 */
#include "core/offset_text.h"

#include "core/errors.h"
#include "core/pdf_text.h"

#include <algorithm>
#include <array>
#include <limits>

namespace ostrevane::core {
namespace {

// The zero of every run of ten decimal digits (Unicode category Nd, 14.0); each run counts
// zero to nine in order.
constexpr std::array<char32_t, 66> DIGIT_ZEROS = {
    0x30,    0x660,   0x6F0,   0x7C0,   0x966,   0x9E6,   0xA66,   0xAE6,   0xB66,   0xBE6,   0xC66,
    0xCE6,   0xD66,   0xDE6,   0xE50,   0xED0,   0xF20,   0x1040,  0x1090,  0x17E0,  0x1810,  0x1946,
    0x19D0,  0x1A80,  0x1A90,  0x1B50,  0x1BB0,  0x1C40,  0x1C50,  0xA620,  0xA8D0,  0xA900,  0xA9D0,
    0xA9F0,  0xAA50,  0xABF0,  0xFF10,  0x104A0, 0x10D30, 0x11066, 0x110F0, 0x11136, 0x111D0, 0x112F0,
    0x11450, 0x114D0, 0x11650, 0x116C0, 0x11730, 0x118E0, 0x11950, 0x11C50, 0x11D50, 0x11DA0, 0x16A60,
    0x16AC0, 0x16B50, 0x1D7CE, 0x1D7D8, 0x1D7E2, 0x1D7EC, 0x1D7F6, 0x1E140, 0x1E2F0, 0x1E950, 0x1FBF0,
};

// The value of a decimal digit of any script, or -1.
int digit_value(char32_t c) {
    // The table must stay in ascending order for this search. The run that can hold c starts at
    // the last zero not above it: 0x665 lands on 0x660 and gives 5, while 0x3A lands on 0x30, is
    // 10 away and gives -1.
    auto after = std::upper_bound(DIGIT_ZEROS.begin(), DIGIT_ZEROS.end(), c);
    if (after == DIGIT_ZEROS.begin()) return -1;
    const char32_t offset = c - *(after - 1);
    return offset < 10 ? static_cast<int>(offset) : -1;
}

bool is_space(char32_t c) {
    return c == 0x20 || (c >= 0x09 && c <= 0x0D) || c == 0x85 || c == 0xA0 || c == 0x1680 || (c >= 0x2000 && c <= 0x200A) ||
           c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F || c == 0x3000;
}

}  // namespace

std::int64_t parse_offset(std::string_view text) {
    const auto decoded = core::utf8_code_points(text, /*allow_surrogates=*/false);
    if (!decoded) throw core::PatchError(OFFSET_NOT_WHOLE);
    const std::u32string& points = *decoded;
    std::size_t begin = 0;
    std::size_t end = points.size();
    while (begin < end && is_space(points[begin])) ++begin;
    while (end > begin && is_space(points[end - 1])) --end;

    bool negative = false;
    if (begin < end && (points[begin] == U'+' || points[begin] == U'-')) {
        negative = points[begin] == U'-';
        ++begin;
    }
    // Catches empty text, white space alone and a sign with nothing after it.
    if (begin == end) throw core::PatchError(OFFSET_NOT_WHOLE);

    // The magnitude may reach 2^63 only for a negative number.
    const std::uint64_t limit = static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max()) + (negative ? 1 : 0);
    std::uint64_t magnitude = 0;
    bool after_digit = false;
    for (std::size_t i = begin; i < end; ++i) {
        const char32_t c = points[i];
        if (c == U'_') {
            // One underscore, between two digits.
            if (!after_digit || i + 1 == end) throw core::PatchError(OFFSET_NOT_WHOLE);
            // Clearing this refuses a second underscore in a row: "1_000" reads as 1000, "1__0"
            // fails.
            after_digit = false;
            continue;
        }
        const int digit = digit_value(c);
        if (digit < 0) throw core::PatchError(OFFSET_NOT_WHOLE);
        // Tested before multiplying, so the magnitude cannot pass the limit. With
        // 922337203685477580 gathered and no minus sign, a 7 still fits, but an 8 lowers the
        // quotient to 922337203685477579 and is refused.
        if (magnitude > (limit - static_cast<std::uint64_t>(digit)) / 10) throw core::PatchError(OFFSET_NOT_WHOLE);
        magnitude = magnitude * 10 + static_cast<std::uint64_t>(digit);
        after_digit = true;
    }
    if (!negative) return static_cast<std::int64_t>(magnitude);
    // 2^63 has no positive int64 form that could be negated, so the minimum is returned directly.
    if (magnitude == limit) return std::numeric_limits<std::int64_t>::min();
    return -static_cast<std::int64_t>(magnitude);
}

}  // namespace ostrevane::core
