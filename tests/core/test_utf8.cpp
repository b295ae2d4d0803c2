#include "core/utf8.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

using ostrevane::core::is_strict_utf8;
using ostrevane::core::detail::strict_utf8_scalar;

namespace {

// Both forms must agree, and the fast one reads sixteen bytes a step: each sequence is tried
// at several distances from the start and from the end, so that it straddles every boundary.
void expect_agreement(const std::string& sequence) {
    for (std::size_t before : {0, 1, 13, 14, 15, 16, 31}) {
        for (std::size_t after : {0, 1, 2, 17}) {
            std::string s = std::string(before, 'a') + sequence + std::string(after, 'b');
            bool scalar = strict_utf8_scalar(s);
            if (is_strict_utf8(s) != scalar) {
                ADD_FAILURE() << "disagreement on " << ::testing::PrintToString(s) << " (" << before << " before, "
                              << after << " after; the scalar form says " << scalar << ")";
                return;
            }
        }
    }
}

}  // namespace

TEST(StrictUtf8, KnownCases) {
    struct Case {
        std::string bytes;
        bool strict;
    };
    const std::vector<Case> cases = {
        {"", true},
        {"plain ASCII", true},
        {"\xC3\xA9", true},
        {"\xE2\x82\xAC", true},
        {"\xF0\x9F\x93\x96", true},
        {"\xEF\xBF\xBF", true},             // U+FFFF
        {"\xF4\x8F\xBF\xBF", true},         // U+10FFFF
        {"\xED\x9F\xBF", true},             // U+D7FF, just below the surrogates
        {"\xED\xA0\x80", false},            // U+D800
        {"\xED\xBF\xBF", false},            // U+DFFF
        {"\xF4\x90\x80\x80", false},        // above U+10FFFF
        {"\xF5\x80\x80\x80", false},
        {"\xC0\x80", false},                // overlong NUL
        {"\xC1\xBF", false},
        {"\xE0\x9F\xBF", false},            // overlong three-byte
        {"\xF0\x8F\xBF\xBF", false},        // overlong four-byte
        {"\xE2\x82", false},                // cut short at the end
        {"\xE2\x82x", false},               // cut short by ASCII
        {"\x80", false},                    // a lone continuation
        {"\xC3\xA9\xA9", false},            // one continuation too many
        {"\xF0\x9F\x93\x96\x96", false},
        {"\xFF", false},
        {"\xFE\xFF", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.bytes));
        EXPECT_EQ(strict_utf8_scalar(c.bytes), c.strict);
        EXPECT_EQ(is_strict_utf8(c.bytes), c.strict);
        expect_agreement(c.bytes);
    }
}

// Every pair of bytes, and every run of up to four bytes over the values where the rules
// change, in every position relative to a block boundary.
TEST(StrictUtf8, AgreesWithTheScalarFormOnEveryShortSequence) {
    for (int a = 0; a < 256; ++a) {
        for (int b = 0; b < 256; ++b) {
            const char pair[] = {static_cast<char>(a), static_cast<char>(b)};
            std::string s(pair, 2);
            for (std::size_t before : {0, 14, 15}) {
                std::string t = std::string(before, 'a') + s;
                ASSERT_EQ(is_strict_utf8(t), strict_utf8_scalar(t)) << ::testing::PrintToString(t);
            }
        }
    }
    const std::vector<unsigned char> edges = {0x00, 0x41, 0x7F, 0x80, 0x8F, 0x90, 0x9F, 0xA0, 0xBF, 0xC0, 0xC1, 0xC2,
                                              0xDF, 0xE0, 0xE1, 0xEC, 0xED, 0xEE, 0xEF, 0xF0, 0xF1, 0xF3, 0xF4, 0xF5, 0xFF};
    std::string s(4, '\0');
    for (unsigned char a : edges) {
        for (unsigned char b : edges) {
            for (unsigned char c : edges) {
                for (unsigned char d : edges) {
                    s[0] = static_cast<char>(a), s[1] = static_cast<char>(b), s[2] = static_cast<char>(c),
                    s[3] = static_cast<char>(d);
                    for (std::size_t before : {0, 13}) {
                        std::string t = std::string(before, 'a') + s;
                        ASSERT_EQ(is_strict_utf8(t), strict_utf8_scalar(t)) << ::testing::PrintToString(t);
                        ASSERT_EQ(is_strict_utf8(t.substr(0, before + 3)), strict_utf8_scalar(t.substr(0, before + 3)))
                            << ::testing::PrintToString(t.substr(0, before + 3));
                    }
                }
            }
        }
    }
}

// Long texts of valid sequences of every width, with one byte changed at random or not at all.
TEST(StrictUtf8, AgreesWithTheScalarFormOnRandomTexts) {
    const std::vector<std::string> pieces = {"a", " ", "\xC3\xA9", "\xCE\x95", "\xE6\x97\xA5", "\xED\x9F\xBF",
                                             "\xEF\xBF\xBF", "\xF0\x9F\x93\x96", "\xF4\x8F\xBF\xBF"};
    std::mt19937 random(20261215);
    for (int round = 0; round < 3000; ++round) {
        std::string s;
        const int length = static_cast<int>(random() % 120);
        for (int i = 0; i < length; ++i) s += pieces[random() % pieces.size()];
        if (round % 3 != 0 && !s.empty()) s[random() % s.size()] = static_cast<char>(random() % 256);
        ASSERT_EQ(is_strict_utf8(s), strict_utf8_scalar(s)) << ::testing::PrintToString(s);
        if (round % 3 == 0) {
            ASSERT_TRUE(is_strict_utf8(s));
        }
    }
}
