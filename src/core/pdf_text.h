#pragma once

// The program's own reading of PDF strings, over their raw bytes. QPDF's text decoding hides
// lone surrogates and maps undefined bytes to U+FFFD, which would let a damaged title pass as
// another text; here a string is text only when its bytes say so exactly.

#include <optional>
#include <string>
#include <string_view>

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

}  // namespace ostrevane::core
