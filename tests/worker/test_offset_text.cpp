#include "worker/offset_text.h"
#include "worker/stage_name.h"

#include "support/expect.h"

#include <QString>

#include <gtest/gtest.h>

#include <regex>

namespace ostrevane::worker {
namespace {

TEST(OffsetText, ReadsWholeNumbersAsTheUserTypesThem) {
    struct Case {
        const char16_t* text;
        std::int64_t value;
    };
    const Case cases[] = {
        {u"0", 0},
        {u"2", 2},
        {u"  -2  ", -2},
        {u"+3", 3},
        {u"007", 7},
        {u"-0", 0},
        {u"1_000", 1000},
        {u"5000", 5000},                          // the range is the plan's business
        {u"\t\n 12 \r\u00a0\u2003\u3000", 12},    // any Unicode white space around it
        {u"\u0663", 3},                           // ARABIC-INDIC DIGIT THREE
        {u"-\u096a\u0968", -42},                  // DEVANAGARI FOUR, TWO
        {u"\uff11_\uff12", 12},                   // FULLWIDTH ONE, TWO
        {u"\U0001D7D1", 3},                       // MATHEMATICAL BOLD DIGIT THREE, beyond 16 bits
        {u"9223372036854775807", INT64_MAX},
        {u"-9223372036854775808", INT64_MIN},
    };
    for (const Case& c : cases) {
        const QString text = QString::fromUtf16(c.text);
        SCOPED_TRACE(text.toStdString());
        EXPECT_EQ(parse_offset(text), c.value);
    }
}

TEST(OffsetText, RefusesEverythingElseWithItsSentence) {
    const char16_t* cases[] = {
        u"",         u"   ",       u"+",          u"-",      u"2.5",   u"1e3",     u"two",   u"0x10",
        u"1__0",     u"_1",        u"1_",         u"+-1",    u"--1",   u"- 1",     u"1 2",   u"\u22122",  // MINUS SIGN
        u"\u00b2",   u"\u2163",    u"\u0661.5",   u"1,000",  u"+_1",   u"\x1c" u"1",
        u"9223372036854775808",    u"-9223372036854775809", u"99999999999999999999999",
    };
    for (const char16_t* c : cases) {
        const QString text = QString::fromUtf16(c);
        SCOPED_TRACE(text.toStdString());
        EXPECT_PATCH_ERROR(parse_offset(text), OFFSET_NOT_WHOLE);
    }
}

TEST(StageName, IsANewHiddenNameBesideTheDestination) {
    const auto first = stage_path("/data/out/report-bookmarked.pdf", ".pdf");
    const auto second = stage_path("/data/out/report-bookmarked.pdf", ".pdf");
    EXPECT_EQ(first.parent_path(), "/data/out");
    EXPECT_TRUE(std::regex_match(first.filename().string(), std::regex(R"(\.ostrevane-[0-9a-f]{32}\.pdf)")))
        << first;
    EXPECT_NE(first, second);
    EXPECT_TRUE(std::regex_match(stage_path("rows.csv", ".csv").filename().string(),
                                 std::regex(R"(\.ostrevane-[0-9a-f]{32}\.csv)")));
    EXPECT_EQ(stage_path("rows.csv", ".csv").parent_path(), std::filesystem::current_path());
}

}  // namespace
}  // namespace ostrevane::worker
