#include "worker/offset_text.h"
#include "worker/stage_name.h"

#include "support/expect.h"

#include <gtest/gtest.h>

#include <regex>

namespace ostrevane::worker {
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

TEST(StageName, IsANewHiddenNameBesideTheDestination) {
    // Made absolute as this system makes it (on Windows it gains the drive).
    const auto folder = std::filesystem::absolute("/data/out");
    const auto first = stage_path(folder / "report-bookmarked.pdf", ".pdf");
    const auto second = stage_path(folder / "report-bookmarked.pdf", ".pdf");
    EXPECT_EQ(first.parent_path(), folder);
    EXPECT_TRUE(std::regex_match(first.filename().string(), std::regex(R"(\.ostrevane-[0-9a-f]{32}\.pdf)")))
        << first;
    EXPECT_NE(first, second);
    EXPECT_TRUE(std::regex_match(stage_path("rows.csv", ".csv").filename().string(),
                                 std::regex(R"(\.ostrevane-[0-9a-f]{32}\.csv)")));
    EXPECT_EQ(stage_path("rows.csv", ".csv").parent_path(), std::filesystem::current_path());
}

}  // namespace
}  // namespace ostrevane::worker
