#pragma once

// The program's own reading of PDF strings, over their raw bytes. QPDF's text decoding hides
// lone surrogates and maps undefined bytes to U+FFFD, which would let a damaged title pass as
// another text; here a string is text only when its bytes say so exactly.

#include <optional>
#include <string>
#include <string_view>
#include <type_traits>

namespace ostrevane::core {

// The text of a PDF string, as UTF-8, or nothing for a byte string.
// - FE FF: UTF-16BE. A lone surrogate is kept as its own code point, in the generalized UTF-8
//   form (three bytes ED A0..BF xx), so that the row gate can refuse it; an odd byte count
//   makes a byte string.
// - EF BB BF: strict UTF-8 after the mark; anything ill-formed makes a byte string.
// - otherwise PDFDocEncoding; a byte it leaves undefined (7F, 9F, AD) makes a byte string.
std::optional<std::string> decode_pdf_text(std::string_view raw);

// Appends the UTF-8 (generalized for surrogates) encoding of one code point.
void append_utf8(std::string& out, char32_t code_point);

// Code points of well-formed or generalized UTF-8 text (as the decoder and JSON give it).
// Returns nothing when the bytes are not UTF-8 at all.
std::optional<std::u32string> utf8_code_points(std::string_view text, bool allow_surrogates);

// The same walk without building a string: calls visit(code_point) for each code point in
// order and returns false, having stopped early, when the bytes are not UTF-8 at all. A visitor
// that returns bool ends the walk by returning false; the walk then returns true. Row checks run
// it over every title, so it allocates nothing.
template <class Visit>
bool for_each_utf8_code_point(std::string_view s, bool allow_surrogates, Visit&& visit) {
    auto go_on = [&visit](char32_t c) {
        if constexpr (std::is_same_v<std::invoke_result_t<Visit&, char32_t>, bool>) {
            return visit(c);
        } else {
            visit(c);
            return true;
        }
    };
    std::size_t i = 0;
    while (i < s.size()) {
        auto b0 = static_cast<unsigned char>(s[i]);
        if (b0 < 0x80) {
            if (!go_on(static_cast<char32_t>(b0))) return true;
            ++i;
            continue;
        }
        std::size_t len;
        char32_t c;
        char32_t min;
        if ((b0 & 0xE0) == 0xC0) {
            len = 2, c = b0 & 0x1F, min = 0x80;
        } else if ((b0 & 0xF0) == 0xE0) {
            len = 3, c = b0 & 0x0F, min = 0x800;
        } else if ((b0 & 0xF8) == 0xF0) {
            len = 4, c = b0 & 0x07, min = 0x10000;
        } else {
            return false;
        }
        if (i + len > s.size()) return false;
        for (std::size_t k = 1; k < len; ++k) {
            auto b = static_cast<unsigned char>(s[i + k]);
            if ((b & 0xC0) != 0x80) return false;
            c = (c << 6) | (b & 0x3F);
        }
        if (c < min || c > 0x10FFFF) return false;
        if (c >= 0xD800 && c <= 0xDFFF && !allow_surrogates) return false;
        if (!go_on(c)) return true;
        i += len;
    }
    return true;
}

}  // namespace ostrevane::core
