#include "core/offset_text.h"

#include "support/expect.h"

#include <gtest/gtest.h>

namespace ostrevane::core {
namespace {

TEST(OffsetText, ReadsWholeNumbersAsTheUserTypesThem) {
    struct Case {
        const char* text;  // UTF-8
        std::int64_t value;
    };
    const Case cases[] = {
        {"0", 0},
        {"2", 2},
        {"  -2  ", -2},
        {"+3", 3},
        {"007", 7},
        {"-0", 0},
        {"1_000", 1000},
        {"5000", 5000},                          // the range is the plan's business
        {"\t\n 12 \r\u00a0\u2003\u3000", 12},    // any Unicode white space around it
        {"\u0663", 3},                           // ARABIC-INDIC DIGIT THREE
        {"-\u096a\u0968", -42},                  // DEVANAGARI FOUR, TWO
        {"\uff11_\uff12", 12},                   // FULLWIDTH ONE, TWO
        {"\U0001D7D1", 3},                       // MATHEMATICAL BOLD DIGIT THREE, beyond 16 bits
        {"9223372036854775807", INT64_MAX},
        {"-9223372036854775808", INT64_MIN},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(parse_offset(c.text), c.value);
    }
}

TEST(OffsetText, RefusesEverythingElseWithItsSentence) {
    const char* cases[] = {
        "",         "   ",       "+",          "-",      "2.5",   "1e3",     "two",   "0x10",
        "1__0",     "_1",        "1_",         "+-1",    "--1",   "- 1",     "1 2",   "\u22122",  // MINUS SIGN
        "\u00b2",   "\u2163",    "\u0661.5",   "1,000",  "+_1",   "\x1c" "1",
        "\xff" "1", "1\xc3",     // not UTF-8
        "9223372036854775808",    "-9223372036854775809", "99999999999999999999999",
    };
    for (const char* c : cases) {
        SCOPED_TRACE(c);
        EXPECT_PATCH_ERROR(parse_offset(c), OFFSET_NOT_WHOLE);
    }
}

}  // namespace
}  // namespace ostrevane::core
