/*
 * Turns the raw bytes of a PDF string into UTF-8 text, or into nothing when they do not spell
 * text. decode_pdf_text picks the encoding from the leading mark; the UTF-16 and PDFDocEncoding
 * paths build their result one code point at a time through append_utf8, while marked UTF-8 is
 * checked and copied unchanged. utf8_code_points goes the other way, from UTF-8 back to code
 * points.
 */
#include "core/pdf_text.h"

#include "core/utf8.h"

#include <array>
#include <cstdint>

namespace ostrevane::core {
namespace {

// PDFDocEncoding bytes 0x18-0x1F and 0x80-0xA0, where it differs from Latin-1. Zero marks a
// byte the encoding leaves undefined.
constexpr std::array<char32_t, 8> low_table = {0x02D8, 0x02C7, 0x02C6, 0x02D9, 0x02DD, 0x02DB, 0x02DA, 0x02DC};
// Indexed by the byte minus 0x80, so position matters: 0x80 gives U+2022, 0x9F hits the zero and
// 0xA0 gives U+20AC.
constexpr std::array<char32_t, 33> high_table = {
    0x2022, 0x2020, 0x2021, 0x2026, 0x2014, 0x2013, 0x0192, 0x2044, 0x2039, 0x203A, 0x2212,
    0x2030, 0x201E, 0x201C, 0x201D, 0x2018, 0x2019, 0x201A, 0x2122, 0xFB01, 0xFB02, 0x0141,
    0x0152, 0x0160, 0x0178, 0x017D, 0x0131, 0x0142, 0x0153, 0x0161, 0x017E, 0x0000, 0x20AC};

std::optional<char32_t> pdfdoc_code_point(unsigned char b) {
    if (b >= 0x18 && b <= 0x1F) return low_table[b - 0x18];
    if (b >= 0x80 && b <= 0xA0) {
        char32_t c = high_table[b - 0x80];
        if (c == 0) return std::nullopt;
        return c;
    }
    // Neither table covers these two, so they need a test of their own. Each byte left over equals
    // its code point: 0xE9 gives U+00E9.
    if (b == 0x7F || b == 0xAD) return std::nullopt;
    return static_cast<char32_t>(b);
}

std::optional<std::string> decode_utf16be(std::string_view raw) {
    if (raw.size() % 2 != 0) return std::nullopt;
    std::string out;
    // A two-byte unit yields at most three UTF-8 bytes and a surrogate pair turns four bytes into
    // four, so this is an upper bound.
    out.reserve(raw.size() * 3 / 2);
    auto unit = [&](std::size_t i) {
        return static_cast<char32_t>((static_cast<unsigned char>(raw[i]) << 8) | static_cast<unsigned char>(raw[i + 1]));
    };
    for (std::size_t i = 0; i < raw.size(); i += 2) {
        char32_t u = unit(i);
        // The size is even, so i + 2 < size also covers byte i + 3, which unit() reads.
        if (u >= 0xD800 && u <= 0xDBFF && i + 2 < raw.size()) {
            char32_t low = unit(i + 2);
            if (low >= 0xDC00 && low <= 0xDFFF) {
                // D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 = U+1F600.
                append_utf8(out, 0x10000 + ((u - 0xD800) << 10) + (low - 0xDC00));
                i += 2;
                continue;
            }
        }
        append_utf8(out, u);  // a lone surrogate stays visible as itself
    }
    return out;
}

}  // namespace

void append_utf8(std::string& out, char32_t c) {
    if (c < 0x80) {
        out.push_back(static_cast<char>(c));
    } else if (c < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (c >> 6)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else if (c < 0x10000) {
        // U+20AC splits into 2, 02 and 2C, giving E2 82 AC.
        out.push_back(static_cast<char>(0xE0 | (c >> 12)));
        out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xF0 | (c >> 18)));
        out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    }
}

std::optional<std::u32string> utf8_code_points(std::string_view s, bool allow_surrogates) {
    std::u32string out;
    out.reserve(s.size());
    if (!for_each_utf8_code_point(s, allow_surrogates, [&](char32_t c) { out.push_back(c); })) return std::nullopt;
    return out;
}

std::optional<std::string> decode_pdf_text(std::string_view raw) {
    // Both marks are tested before the fallback because their bytes are also valid PDFDocEncoding
    // characters. A mark with nothing after it gives empty text, not a byte string.
    if (raw.size() >= 2 && static_cast<unsigned char>(raw[0]) == 0xFE && static_cast<unsigned char>(raw[1]) == 0xFF) {
        return decode_utf16be(raw.substr(2));
    }
    if (raw.size() >= 3 && static_cast<unsigned char>(raw[0]) == 0xEF && static_cast<unsigned char>(raw[1]) == 0xBB &&
        static_cast<unsigned char>(raw[2]) == 0xBF) {
        std::string_view rest = raw.substr(3);
        if (!is_strict_utf8(rest)) return std::nullopt;
        return std::string(rest);
    }
    std::string out;
    out.reserve(raw.size() + raw.size() / 4);
    for (char ch : raw) {
        auto c = pdfdoc_code_point(static_cast<unsigned char>(ch));
        // One undefined byte rejects the whole string; the text gathered so far is dropped.
        if (!c) return std::nullopt;
        append_utf8(out, *c);
    }
    return out;
}

}  // namespace ostrevane::core
