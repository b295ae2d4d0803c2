// Where titles stand on a page: in order at the start of a line, across line ends and hyphens,
// with what the page check needs to tell a heading from a listing; and the records' JSON.
#include "core/title_finding.h"

#include "core/page_fixture.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

namespace ostrevane::core {
namespace {

using testing::LineSpec;
using testing::text_page;

// Holds "methods and results" in the middle of a line, where a title must not be found.
const std::vector<LineSpec> BODY = {
    {"Some running text that talks about methods and results at length,"},
    {"and goes on for a while about nothing in particular today."},
};

// Adds four lines of running text, enough for the body size to stay that of the text and not of
// the heading. They also repeat the words of several titles in mid-line, so a case that expects
// one find checks that these are passed over.
std::vector<LineSpec> with_body(std::vector<LineSpec> lines) {
    lines.insert(lines.end(), BODY.begin(), BODY.end());
    lines.insert(lines.end(), BODY.begin(), BODY.end());
    return lines;
}

TEST(TitleFinding, WhereATitleStandsOnThePage) {
    struct Case {
        const char* name;
        std::vector<LineSpec> lines;
        std::string title;
        bool found;
        bool line_end = false;
        bool set_apart = false;
        bool number = false;
        std::size_t boxes = 0;
        int line = 0;
    };
    const std::vector<Case> cases = {
        {"a heading on its own line", with_body({{"Methods and Results", 14, true}}), "Methods and Results", true, true, true, false, 3},
        {"the heading's numbering is passed over", with_body({{"2.3 Methods", 14}}), "2.3 Methods", true, true, true, true, 1},
        {"other numbering is no match of the number", with_body({{"4.1 Methods", 14}}), "2.3 Methods", true, true, true, false, 1},
        {"a chapter's number on the line before", with_body({{"Chapter 4", 20}, {"Results", 20}}), "4 Results", true, true, true, true, 1, 1},
        {"in the middle of running text", BODY, "methods and results", false},
        {"a line of a table of contents", with_body({{"2.3 Methods . . . . . . 12"}}), "2.3 Methods", true, false, false, true, 1},
        {"the beginning of a longer heading", with_body({{"Methods of Old", 14, true}}), "Methods", true, false, false, false, 1},
        {"across a line end", with_body({{"A Title That Runs", 14, true}, {"Over Two Lines", 14, true}}),
         "A Title That Runs Over Two Lines", true, true, true, true, 6},
        {"a word split by a hyphen at a line end", with_body({{"Meth-", 14}, {"ods of Work", 14}}), "Methods of Work", true, true, true, false, 4},
        {"a hyphen does not join across blocks", with_body({{"Meth-", 14, false, 0}, {"ods of Work", 14, false, 1}}),
         "Methods of Work", false},
        {"words in another order", with_body({{"Results and Methods", 14}}), "Methods and Results", false},
        {"only the beginning of the title", with_body({{"Methods and", 14}}), "Methods and Results", false},
        {"folded spellings", with_body({{"\uFB01NAL RE\u0301SUME\u0301", 14}}), "Final r\u00E9sum\u00E9", true, true, true, false, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The title under test comes second, so its finds must carry index 1; a find under the
        // wrong index is filtered out below and fails the count.
        const TitleSet titles({"unrelated", c.title});
        const PageFindings findings = find_titles(text_page(3, c.lines), titles);
        std::vector<TitleFind> finds;
        for (const TitleFind& find : findings.finds) {
            if (find.title == 1) finds.push_back(find);
        }
        ASSERT_EQ(finds.size(), c.found ? 1u : 0u);
        // The remaining fields of such a case are just defaults, and there is no find to compare
        // them with.
        if (!c.found) continue;
        EXPECT_EQ(finds[0].line_end, c.line_end);
        EXPECT_EQ(finds[0].set_apart, c.set_apart);
        EXPECT_EQ(finds[0].number, c.number);
        EXPECT_EQ(finds[0].boxes.size(), c.boxes);
        EXPECT_EQ(finds[0].line, c.line);
    }
}

TEST(TitleFinding, TheFindCarriesHowItLooks) {
    const PageText page = text_page(7, with_body({{"Overview", 18, true}}));
    const PageFindings findings = find_titles(page, TitleSet({"Overview"}));
    EXPECT_EQ(findings.page, 7);
    EXPECT_EQ(findings.width, 612);
    EXPECT_EQ(findings.height, 792);
    // The heading and the four body lines.
    EXPECT_EQ(findings.lines, 5);
    EXPECT_EQ(findings.body_size, 10);
    ASSERT_EQ(findings.finds.size(), 1u);
    EXPECT_EQ(findings.finds[0].size, 18);
    EXPECT_TRUE(findings.finds[0].bold);
    EXPECT_EQ(findings.finds[0].top, 72);
    // Boxes are those of the page's own words, neither merged nor rounded.
    EXPECT_EQ(findings.finds[0].boxes[0], page.lines[0].words[0].box);
}

TEST(TitleFinding, ARunInHeadingIsSetApartByItsWeight) {
    PageText page = text_page(1, with_body({{"Methods. We did things", 10, false}}));
    // A LineSpec gives the whole line one weight, so the first word is made bold by hand. Its size
    // is that of the text around it, which leaves weight as the only thing that sets it apart.
    page.lines[0].words[0].bold = true;
    const PageFindings findings = find_titles(page, TitleSet({"Methods"}));
    ASSERT_EQ(findings.finds.size(), 1u);
    EXPECT_FALSE(findings.finds[0].line_end);
    EXPECT_TRUE(findings.finds[0].set_apart);
    EXPECT_TRUE(findings.finds[0].bold);
}

TEST(TitleFinding, WordsTheTextDeviceSplitAreOne) {
    // The TeX logo as its letters come out: "L", a raised smaller "A" and "TEX", boxes touching.
    PageText page = text_page(1, with_body({{"Using"}}));
    PageLine& line = page.lines[0];
    // "L" starts 3 after "Using", a real gap, while the next pieces overlap: "A" starts at x + 4
    // before "L" ends at x + 6, and "TEX" at x + 8.5 before "A" ends at x + 9. They must be read
    // together as "latex", although size and height differ.
    const double x = line.words[0].box.x1 + 3;
    line.words.push_back(PageWord{"L", TextBox{x, 72, x + 6, 82}, 10, false});
    line.words.push_back(PageWord{"A", TextBox{x + 4, 71, x + 9, 78}, 7, false});
    line.words.push_back(PageWord{"TEX", TextBox{x + 8.5, 72, x + 25, 84}, 10, false});
    const PageFindings findings = find_titles(page, TitleSet({"Using LaTeX"}));
    ASSERT_EQ(findings.finds.size(), 1u);
    // One box for "Using" and one for each of the three pieces.
    EXPECT_EQ(findings.finds[0].boxes.size(), 4u);
}

TEST(TitleFinding, FindsAreBounded) {
    // Each line alone would be a find, three more than are kept; the surplus is dropped without an
    // error.
    std::vector<LineSpec> lines(MAX_FINDS_PER_TITLE + 3, LineSpec{"Exercises", 14, true});
    const PageFindings findings = find_titles(text_page(1, lines), TitleSet({"Exercises"}));
    EXPECT_EQ(findings.finds.size(), static_cast<std::size_t>(MAX_FINDS_PER_TITLE));
}

TEST(TitleFinding, RecordsCrossAsJsonAndBack) {
    const PageText page = text_page(12, with_body({{"2.3 Methods", 14, true}, {"Meth-", 10, false, 1}}));
    const PageFindings findings = find_titles(page, TitleSet({"2.3 Methods"}));
    const Json record = findings_record(findings);
    // Fixes the order of the keys and the form of the numbers: page and lines are integers, while
    // sizes are reals and keep their ".0".
    EXPECT_EQ(record.dump().substr(0, 75), R"({"page":12,"width":612.0,"height":792.0,"lines":6,"body_size":10.0,"finds":)");
    // Going through dump and parse tests the record as text, where a real must still be read back
    // as a real.
    EXPECT_EQ(findings_from(Json::parse(record.dump())), findings);

    const Json text = page_text_record(page);
    // At size 14 each character is 7 wide in this fixture: "2.3" runs from 72 to 93, and
    // "Methods", seven characters, from 97.2 to 146.2.
    EXPECT_EQ(text["lines"][0].dump(),
              R"({"block":0,"words":[{"text":"2.3","box":[72.0,72.0,93.0,86.0],"size":14.0,"bold":true},)"
              R"({"text":"Methods","box":[97.2,72.0,146.2,86.0],"size":14.0,"bold":true}]})");
    EXPECT_EQ(page_text_from(Json::parse(text.dump())), page);
}

TEST(TitleFinding, RecordsOfTheWrongShapeAreRefused) {
    const Json good = findings_record(find_titles(text_page(2, with_body({{"Methods", 14}})), TitleSet({"Methods"})));
    struct Case {
        const char* name;
        Json record;
    };
    std::vector<Case> cases;
    // Each case changes a fresh copy of the good record in one place, so the refusal can only come
    // from that change. A page of 2.0 or "2" is refused as well: types are not converted.
    auto changed = [&](const char* name, auto change) {
        Json record = good;
        change(record);
        cases.push_back({name, record});
    };
    changed("page 0", [](Json& r) { r["page"] = 0; });
    changed("page past the limit", [](Json& r) { r["page"] = 3001; });
    changed("page as text", [](Json& r) { r["page"] = "2"; });
    changed("page as a real", [](Json& r) { r["page"] = 2.0; });
    changed("a missing key", [](Json& r) { r.erase("lines"); });
    changed("an extra key", [](Json& r) { r["more"] = 1; });
    changed("a title index below zero", [](Json& r) { r["finds"][0]["title"] = -1; });
    changed("bold as a number", [](Json& r) { r["finds"][0]["bold"] = 1; });
    changed("a box of three numbers", [](Json& r) { r["finds"][0]["boxes"][0] = Json::array({1, 2, 3}); });
    changed("finds not a list", [](Json& r) { r["finds"] = Json::object(); });
    cases.push_back({"not a record", Json::array()});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_THROW(findings_from(c.record), std::invalid_argument);
    }
    Json text = page_text_record(text_page(1, BODY));
    // A line must have at least one word, so an empty list is refused even though its type is
    // right.
    text["lines"][0]["words"] = Json::array();
    EXPECT_THROW(page_text_from(text), std::invalid_argument);
}

}  // namespace
}  // namespace ostrevane::core
