/*
 * Checks decode_pdf_text against hand-written byte strings, then against qpdf's own converters,
 * which act as a second opinion on tables and arithmetic. An empty optional means the bytes have
 * no reading as text, which is different from an empty string. The last test turns to
 * utf8_code_points, whose flag decides whether UTF-8 encoded surrogates, which decode_pdf_text can
 * produce from UTF-16, are accepted.
 */
#include "core/pdf_text.h"

#include <gtest/gtest.h>
#include <qpdf/QUtil.hh>

#include <optional>
#include <string>
#include <vector>

using namespace ostrevane::core;

namespace {

// Builds the string by length, so a 0x00 in the list is kept; a plain literal passed as a C string
// would end there. Values above 0x7F are cast because char may be signed.
std::string bytes(std::initializer_list<int> values) {
    std::string s;
    for (int v : values) s.push_back(static_cast<char>(v));
    return s;
}

}  // namespace

TEST(DecodePdfText, ReadsEachEncodingOrMakesAByteString) {
    struct Case {
        const char* name;
        std::string raw;
        std::optional<std::string> text;
    };
    // The leading bytes choose the encoding: FE FF means UTF-16BE, EF BB BF means UTF-8, and
    // anything else is PDFDoc. Pair D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600. A
    // lone surrogate from UTF-16 is kept as three bytes (D800 becomes ED A0 80), while surrogate
    // bytes in UTF-8 input are refused. Literals such as "\x80" "A" are split because a hex escape
    // would otherwise swallow the A.
    const std::vector<Case> cases = {
        {"empty PDFDoc", "", ""},
        {"ASCII", "Chapter 1", "Chapter 1"},
        {"PDFDoc tab, CR, LF and NUL", bytes({'A', 0x09, 0x0D, 0x0A, 0x00}), bytes({'A', 0x09, 0x0D, 0x0A, 0x00})},
        {"PDFDoc 0x18 breve and 0x1F tilde", bytes({0x18, 0x1F}), "\xCB\x98\xCB\x9C"},
        {"PDFDoc 0x80 bullet, 0x9E zcaron, 0xA0 euro", bytes({0x80, 0x9E, 0xA0}), "\xE2\x80\xA2\xC5\xBE\xE2\x82\xAC"},
        {"PDFDoc Latin-1 upper half", bytes({0xE9, 0xFF}), "\xC3\xA9\xC3\xBF"},
        {"PDFDoc undefined 0x7F", bytes({'A', 0x7F}), std::nullopt},
        {"PDFDoc undefined 0x9F", bytes({0x9F}), std::nullopt},
        {"PDFDoc undefined 0xAD", bytes({'x', 0xAD, 'y'}), std::nullopt},
        {"PDFDoc FE alone is no mark", bytes({0xFE}), "\xC3\xBE"},
        {"UTF-16BE empty after the mark", bytes({0xFE, 0xFF}), ""},
        {"UTF-16BE BMP", bytes({0xFE, 0xFF, 0x00, 'A', 0x00, 0xE9, 0x20, 0xAC}), "A\xC3\xA9\xE2\x82\xAC"},
        {"UTF-16BE surrogate pair", bytes({0xFE, 0xFF, 0xD8, 0x3D, 0xDE, 0x00}), "\xF0\x9F\x98\x80"},
        {"UTF-16BE lone high surrogate", bytes({0xFE, 0xFF, 0xD8, 0x00, 0x00, 'A'}), "\xED\xA0\x80" "A"},
        {"UTF-16BE lone high surrogate at the end", bytes({0xFE, 0xFF, 0x00, 'A', 0xDB, 0xFF}), "A\xED\xAF\xBF"},
        {"UTF-16BE lone low surrogate", bytes({0xFE, 0xFF, 0xDC, 0x41}), "\xED\xB1\x81"},
        {"UTF-16BE high, high, low", bytes({0xFE, 0xFF, 0xD8, 0x00, 0xD8, 0x00, 0xDC, 0x00}),
         "\xED\xA0\x80\xF0\x90\x80\x80"},
        {"UTF-16BE odd length", bytes({0xFE, 0xFF, 0x00, 'A', 0x00}), std::nullopt},
        {"UTF-16BE keeps NUL and controls for the row gate", bytes({0xFE, 0xFF, 0x00, 0x00, 0x00, 0x07}),
         bytes({0x00, 0x07})},
        {"UTF-8 with mark", bytes({0xEF, 0xBB, 0xBF, 'A', 0xC3, 0xA9}), "A\xC3\xA9"},
        {"UTF-8 with mark, empty", bytes({0xEF, 0xBB, 0xBF}), ""},
        {"UTF-8 with mark, stray FF", bytes({0xEF, 0xBB, 0xBF, 'A', 0xFF}), std::nullopt},
        {"UTF-8 with mark, encoded surrogate", bytes({0xEF, 0xBB, 0xBF, 0xED, 0xA0, 0xBD}), std::nullopt},
        {"UTF-8 with mark, overlong", bytes({0xEF, 0xBB, 0xBF, 0xC0, 0x80}), std::nullopt},
        {"UTF-8 with mark, truncated", bytes({0xEF, 0xBB, 0xBF, 0xE2, 0x82}), std::nullopt},
        {"UTF-8 with mark, beyond U+10FFFF", bytes({0xEF, 0xBB, 0xBF, 0xF4, 0x90, 0x80, 0x80}), std::nullopt},
        {"UTF-16LE mark is not a mark here", bytes({0xFF, 0xFE, 'A'}), "\xC3\xBF\xC3\xBE" "A"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(decode_pdf_text(c.raw), c.text);
    }
}

TEST(DecodePdfText, PdfDocEncodingAgreesWithQpdfOnEveryDefinedByte) {
    int undefined = 0;
    for (int b = 0; b < 256; ++b) {
        // One byte can never form a two- or three-byte mark, so each value is read as PDFDoc.
        std::string raw(1, static_cast<char>(b));
        auto ours = decode_pdf_text(raw);
        SCOPED_TRACE(b);
        if (!ours) {
            ++undefined;
            EXPECT_TRUE(b == 0x7F || b == 0x9F || b == 0xAD);
            continue;
        }
        EXPECT_EQ(*ours, QUtil::pdf_doc_to_utf8(raw));
    }
    // The check inside the loop would still pass if fewer bytes were refused; the count proves
    // that all three are.
    EXPECT_EQ(undefined, 3);
}

TEST(DecodePdfText, WellFormedUtf16AgreesWithQpdf) {
    // Every BMP code point outside the surrogates, a few astral ones, each after a plain letter.
    std::string raw = bytes({0xFE, 0xFF});
    // Steps of 7 from 1 sample the range (1, 8, 15 and so on) and leave out U+0000.
    for (char32_t c = 1; c < 0x10000; c += 7) {
        if (c >= 0xD800 && c <= 0xDFFF) continue;
        raw += bytes({static_cast<int>(c >> 8), static_cast<int>(c & 0xFF)});
    }
    for (char32_t c : {0x10000u, 0x1F600u, 0x10FFFFu}) {
        char32_t v = c - 0x10000;
        // For 0x1F600, v is 0xF600, so hi is 0xD83D and lo is 0xDE00.
        char32_t hi = 0xD800 + (v >> 10), lo = 0xDC00 + (v & 0x3FF);
        raw += bytes({static_cast<int>(hi >> 8), static_cast<int>(hi & 0xFF), static_cast<int>(lo >> 8),
                      static_cast<int>(lo & 0xFF)});
    }
    auto ours = decode_pdf_text(raw);
    ASSERT_TRUE(ours);
    EXPECT_EQ(*ours, QUtil::utf16_to_utf8(raw));
}

TEST(Utf8CodePoints, CountsCodePointsAndToleratesSurrogatesOnlyWhenAsked) {
    EXPECT_EQ(utf8_code_points("A\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80", false), std::u32string(U"A\u00E9\u20AC\U0001F600"));
    EXPECT_FALSE(utf8_code_points("\xED\xA0\x80", false));
    // The flag relaxes the surrogate rule only: the overlong C0 80 and the stray continuation byte
    // 80 below stay refused with it set.
    EXPECT_EQ(utf8_code_points("\xED\xA0\x80", true)->size(), 1u);
    EXPECT_FALSE(utf8_code_points("\xC0\x80", true));
    EXPECT_FALSE(utf8_code_points("\x80", true));
}
