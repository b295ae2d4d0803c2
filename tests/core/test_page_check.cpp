// The page check over whole small documents: statuses, found pages, and proposals that follow
// pages inserted and removed without ever settling on a page the title is not found on.
#include "core/page_check.h"

#include "core/page_fixture.h"

#include <gtest/gtest.h>

#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace ostrevane::core {
namespace {

using testing::LineSpec;
using Page = std::vector<LineSpec>;  // empty: a page without text

const Page BODY = {
    {"Running text of the chapter goes on here for a full line of words,"},
    {"and then some more of it so that the body text has its own size"},
    {"which is smaller than the size of every heading in this document."},
};

Page chapter(const std::string& heading) {
    Page page = {{heading, 18, true}};
    page.insert(page.end(), BODY.begin(), BODY.end());
    return page;
}

Page body() { return BODY; }

std::vector<RowCheck> checked(const std::vector<PageText>& document, const std::vector<CheckRow>& rows) {
    const TitleSet titles(distinct_titles(rows).titles);
    std::vector<PageFindings> pages;
    for (const PageText& page : document) pages.push_back(find_titles(page, titles));
    return check_rows(rows, pages);
}

std::vector<RowCheck> checked(const std::vector<Page>& document, const std::vector<CheckRow>& rows) {
    std::vector<PageText> texts;
    for (std::size_t p = 0; p < document.size(); ++p) texts.push_back(testing::text_page(static_cast<int>(p + 1), document[p]));
    return checked(texts, rows);
}

struct Expected {
    CheckStatus status;
    std::vector<int> found;
    std::optional<int> proposed;
};

void expect_checks(const std::vector<RowCheck>& checks, const std::vector<Expected>& expected) {
    ASSERT_EQ(checks.size(), expected.size());
    for (std::size_t r = 0; r < checks.size(); ++r) {
        SCOPED_TRACE("row " + std::to_string(r + 1) + " " + checks[r].title);
        EXPECT_EQ(checks[r].row, static_cast<int>(r + 1));
        EXPECT_EQ(status_name(checks[r].status), std::string(status_name(expected[r].status)));
        EXPECT_EQ(checks[r].found_pages, expected[r].found);
        EXPECT_EQ(checks[r].proposed_page, expected[r].proposed);
    }
}

// Title page, contents, four chapters.
std::vector<Page> book() {
    return {
        {{"A Small Book", 24, true}},
        {{"Contents", 18, true},
         {"1 Introduction 3"},
         {"2 Methods 4"},
         {"3 Results 5"},
         {"4 Discussion 6"}},
        chapter("1 Introduction"),
        chapter("2 Methods"),
        chapter("3 Results"),
        chapter("4 Discussion"),
    };
}

const std::vector<CheckRow> BOOK_ROWS = {{"1 Introduction", 3}, {"2 Methods", 4}, {"3 Results", 5}, {"4 Discussion", 6}};

TEST(PageCheck, AnUnchangedDocumentIsOnItsPagesAndItsContentsPageCountsForNothing) {
    expect_checks(checked(book(), BOOK_ROWS), {{CheckStatus::on_page, {3}, 3},
                                               {CheckStatus::on_page, {4}, 4},
                                               {CheckStatus::on_page, {5}, 5},
                                               {CheckStatus::on_page, {6}, 6}});
}

TEST(PageCheck, APageOfSectionHeadingsInOutlineOrderIsNoContentsPage) {
    // Four section headings on one page, set a little larger than the body text and in bold,
    // each on a line of its own: they make a quarter of the page's lines, as a contents page's
    // entries would.
    const Page results = {{"2 Results", 18, true},     BODY[0], {"Dissolved oxygen", 11.5, true}, BODY[1],
                          {"Seasonal pattern", 11.5, true}, BODY[2], {"Turbidity", 11.5, true},    BODY[0],
                          {"Salinity", 11.5, true},    BODY[1]};
    const std::vector<Page> document = {chapter("1 Introduction"), results, chapter("3 Discussion")};
    const std::vector<CheckRow> rows = {{"1 Introduction", 1}, {"2 Results", 2}, {"Dissolved oxygen", 2}, {"Seasonal pattern", 2},
                                        {"Turbidity", 2},      {"Salinity", 2},  {"3 Discussion", 3}};
    expect_checks(checked(document, rows), {{CheckStatus::on_page, {1}, 1},
                                            {CheckStatus::on_page, {2}, 2},
                                            {CheckStatus::on_page, {2}, 2},
                                            {CheckStatus::on_page, {2}, 2},
                                            {CheckStatus::on_page, {2}, 2},
                                            {CheckStatus::on_page, {2}, 2},
                                            {CheckStatus::on_page, {3}, 3}});
}

TEST(PageCheck, PagesInsertedAndRemovedAreFollowedRowByRow) {
    std::vector<Page> revised = book();
    // Two new pages after the methods, and the contents page gone.
    revised.insert(revised.begin() + 4, {body(), body()});
    revised.erase(revised.begin() + 1);
    expect_checks(checked(revised, BOOK_ROWS), {{CheckStatus::elsewhere, {2}, 2},
                                                {CheckStatus::elsewhere, {3}, 3},
                                                {CheckStatus::elsewhere, {6}, 6},
                                                {CheckStatus::elsewhere, {7}, 7}});
}

TEST(PageCheck, ARunningHeaderIsNoHeading) {
    std::vector<Page> document = book();
    for (int p : {4, 5}) document[static_cast<std::size_t>(p)].insert(document[static_cast<std::size_t>(p)].begin(), {"2 Methods"});
    document.push_back(body());
    document.back().insert(document.back().begin(), {"2 Methods"});
    const std::vector<RowCheck> checks = checked(document, {{"2 Methods", 5}});
    expect_checks(checks, {{CheckStatus::elsewhere, {4}, 4}});
    ASSERT_TRUE(checks[0].proposed_marks);
    EXPECT_EQ(checks[0].proposed_marks->page, 4);
    EXPECT_EQ(checks[0].proposed_marks->boxes.size(), 1u);
    EXPECT_FALSE(checks[0].page_marks);
}

TEST(PageCheck, ATitleAloneAtThePlaceOfTheRunningHeadersIsARunningHeader) {
    auto headed = [](const std::string& header) {
        Page page = body();
        page.insert(page.begin(), {header});
        return page;
    };
    // Every chapter runs over three pages with its title as running header; the heading page of
    // the third chapter and the page after it were removed, so its header stands alone.
    const std::vector<Page> revised = {
        chapter("1 Alpha"), headed("1 Alpha"), headed("1 Alpha"), chapter("2 Beta"),  headed("2 Beta"),
        headed("2 Beta"),   headed("3 Gamma"), chapter("4 Delta"), headed("4 Delta"), headed("4 Delta"),
        chapter("5 Epsilon"), headed("5 Epsilon"), headed("5 Epsilon"),
    };
    const std::vector<CheckRow> rows = {{"1 Alpha", 1}, {"2 Beta", 4}, {"3 Gamma", 7}, {"4 Delta", 10}, {"5 Epsilon", 13}};
    expect_checks(checked(revised, rows), {{CheckStatus::on_page, {1}, 1},
                                           {CheckStatus::on_page, {4}, 4},
                                           {CheckStatus::not_found, {}, std::nullopt},
                                           {CheckStatus::elsewhere, {8}, 8},
                                           {CheckStatus::elsewhere, {11}, 11}});
}

TEST(PageCheck, ARepeatedTitleIsPlacedBetweenItsNeighbours) {
    const std::vector<Page> revised = {
        chapter("1 Alpha"), chapter("Exercises"), body(),  // a page inserted here
        chapter("2 Beta"),  chapter("Exercises"), chapter("3 Gamma"), chapter("Exercises"),
    };
    const std::vector<CheckRow> rows = {{"1 Alpha", 1}, {"Exercises", 2}, {"2 Beta", 3}, {"Exercises", 4},
                                        {"3 Gamma", 5}, {"Exercises", 6}};
    expect_checks(checked(revised, rows), {{CheckStatus::on_page, {1}, 1},
                                           {CheckStatus::on_page, {2, 5, 7}, 2},
                                           {CheckStatus::elsewhere, {4}, 4},
                                           {CheckStatus::elsewhere, {2, 5, 7}, 5},
                                           {CheckStatus::elsewhere, {6}, 6},
                                           {CheckStatus::elsewhere, {2, 5, 7}, 7}});
}

TEST(PageCheck, RowsWithoutAConfidentPageKeepTheirPageAndAreFlagged) {
    const std::vector<Page> document = {
        chapter("1 Alpha"), chapter("2 Beta"), {}, chapter("3 Gamma"), chapter("Notes"), chapter("Notes"),
        chapter("4 Delta"), chapter("2 Beta"),
    };
    const std::vector<CheckRow> rows = {
        {"1 Alpha", 1},      // on its page
        {"Missing", 2},      // found nowhere
        {"2 Beta", 3},       // its page has no text; found on 2, which breaks the shift around it, and on 8
        {"3 Gamma", 4},      // on its page
        {"Notes", 4},        // two pages between its neighbours, neither keeps their shift
        {"4 Delta", 7},      // on its page
    };
    expect_checks(checked(document, rows), {{CheckStatus::on_page, {1}, 1},
                                            {CheckStatus::not_found, {}, std::nullopt},
                                            {CheckStatus::no_text, {2, 8}, std::nullopt},
                                            {CheckStatus::on_page, {4}, 4},
                                            {CheckStatus::elsewhere, {5, 6}, std::nullopt},
                                            {CheckStatus::on_page, {7}, 7}});
}

TEST(PageCheck, AFindThatKeepsTheShiftOfNeitherNeighbourIsNoProposal) {
    // Three pages inserted after the first chapter, and the page of the notes row removed: the
    // only "Notes" between the rows around it is the heading of the second chapter's own notes.
    const std::vector<Page> revised = {
        chapter("1 Alpha"), body(), body(), body(), chapter("2 Beta"), chapter("Notes"), body(), chapter("3 Gamma"),
        chapter("Notes"),
    };
    const std::vector<CheckRow> rows = {{"1 Alpha", 1}, {"2 Beta", 2}, {"Notes", 5}, {"3 Gamma", 6}};
    expect_checks(checked(revised, rows), {{CheckStatus::on_page, {1}, 1},
                                           {CheckStatus::elsewhere, {5}, 5},
                                           {CheckStatus::elsewhere, {6, 9}, std::nullopt},
                                           {CheckStatus::elsewhere, {8}, 8}});
}

TEST(PageCheck, ATitleFoundOnOnePageThatKeepsTheShiftOfNeitherNeighbourIsNoProposal) {
    // Three pages removed after the first chapter, the encodings row's page among them; what is
    // left of "Encodings" is a bold heading of body size, of a section two pages further on.
    Page section = {{"Encodings", 10, true}};
    section.insert(section.end(), BODY.begin(), BODY.end());
    const std::vector<Page> revised = {chapter("1 Alpha"), section, chapter("2 Beta"), chapter("3 Gamma"), body(), body(), body()};
    const std::vector<CheckRow> rows = {{"1 Alpha", 1}, {"Encodings", 3}, {"2 Beta", 6}, {"3 Gamma", 7}};
    expect_checks(checked(revised, rows), {{CheckStatus::on_page, {1}, 1},
                                           {CheckStatus::elsewhere, {2}, std::nullopt},
                                           {CheckStatus::elsewhere, {3}, 3},
                                           {CheckStatus::elsewhere, {4}, 4}});
}

// The second chapter's first page names its two sections in body type; the next page begins them.
Page overview() { return {{"2 Beta", 18, true}, BODY[0], {"Actions"}, {"Syntax"}, BODY[1]}; }
Page sections() { return {{"Actions", 12, true}, BODY[0], BODY[1], {"Syntax", 12, true}, BODY[2]}; }
const std::vector<CheckRow> OVERVIEW_ROWS = {{"Preface", 1}, {"1 Alpha", 2}, {"2 Beta", 3}, {"Actions", 4},
                                             {"Syntax", 4},  {"3 Gamma", 5}, {"4 Delta", 6}};

TEST(PageCheck, ATitleNamedOnItsPageButSetAsAHeadingOnTheNextFollowsItsNeighbours) {
    // The second chapter names its two sections before they begin on the next page; one page was
    // inserted after the first chapter, so the planned page of the sections is the overview.
    const std::vector<Page> revised = {chapter("Preface"), chapter("1 Alpha"), body(),          overview(),
                                       sections(),         chapter("3 Gamma"), chapter("4 Delta")};
    expect_checks(checked(revised, OVERVIEW_ROWS), {{CheckStatus::on_page, {1}, 1},
                                           {CheckStatus::on_page, {2}, 2},
                                           {CheckStatus::elsewhere, {4}, 4},
                                           {CheckStatus::on_page, {4, 5}, 5},
                                           {CheckStatus::on_page, {4, 5}, 5},
                                           {CheckStatus::elsewhere, {6}, 6},
                                           {CheckStatus::elsewhere, {7}, 7}});
}

TEST(PageCheck, ATitleNamedInBodyTypeOnItsPageButSetAsAHeadingElsewhereFollowsItsNeighbours) {
    // As above, with one page inserted before the overview and two between it and the sections.
    const std::vector<Page> revised = {chapter("Preface"), chapter("1 Alpha"), body(), overview(), body(), body(),
                                       sections(),         chapter("3 Gamma"), chapter("4 Delta")};
    expect_checks(checked(revised, OVERVIEW_ROWS), {{CheckStatus::on_page, {1}, 1},
                                           {CheckStatus::on_page, {2}, 2},
                                           {CheckStatus::elsewhere, {4}, 4},
                                           {CheckStatus::on_page, {4, 7}, 7},
                                           {CheckStatus::on_page, {4, 7}, 7},
                                           {CheckStatus::elsewhere, {8}, 8},
                                           {CheckStatus::elsewhere, {9}, 9}});
}

TEST(PageCheck, ATitleTooShortToProveOnItsOwnNeedsTheShiftOfItsNeighbours) {
    const std::vector<Page> document = {chapter("1 Alpha"), chapter("B"), chapter("C"), chapter("2 Beta")};
    expect_checks(checked(document, {{"1 Alpha", 1}, {"B", 2}, {"C", 2}, {"2 Beta", 4}}),
                  {{CheckStatus::on_page, {1}, 1},
                   {CheckStatus::on_page, {2}, 2},
                   {CheckStatus::elsewhere, {3}, std::nullopt},
                   {CheckStatus::on_page, {4}, 4}});
}

TEST(PageCheck, ATitleTooShortToProveOnItsOwnIsProposedOnlyWhereItsNeighboursAgree) {
    // The page of "B" was removed and two pages inserted after the first chapter, the first of
    // them with a line that is nothing but a "B".
    const std::vector<Page> revised = {chapter("1 Alpha"), {BODY[0], {"B"}, BODY[1]}, body(), chapter("2 Beta"), body()};
    expect_checks(checked(revised, {{"1 Alpha", 1}, {"B", 2}, {"2 Beta", 3}}),
                  {{CheckStatus::on_page, {1}, 1}, {CheckStatus::on_page, {2}, std::nullopt}, {CheckStatus::elsewhere, {4}, 4}});
}

TEST(PageCheck, ATitleTooShortToProveOnItsOwnIsFoundOnlyOnALineOfItsOwn) {
    // The page of "L" was removed and a newsletter page put in its place, whose title's first
    // letter is set larger than the rest of it, as a logo's is.
    std::vector<PageText> revised;
    for (const Page& page : {chapter("1 Alpha"), Page{{"L ATEX News", 24}, BODY[0], BODY[1]}, chapter("2 Beta")}) {
        revised.push_back(testing::text_page(static_cast<int>(revised.size() + 1), page));
    }
    for (std::size_t w = 1; w < revised[1].lines[0].words.size(); ++w) revised[1].lines[0].words[w].size = 18;
    expect_checks(checked(revised, {{"1 Alpha", 1}, {"L", 2}, {"2 Beta", 3}}),
                  {{CheckStatus::on_page, {1}, 1}, {CheckStatus::not_found, {}, std::nullopt}, {CheckStatus::on_page, {3}, 3}});
}

TEST(PageCheck, AnAnchorOutOfPageOrderIsNotTrusted) {
    const std::vector<Page> document = {
        chapter("1 Alpha"), chapter("3 Gamma"), chapter("4 Delta"), body(), chapter("2 Beta"),
    };
    const std::vector<CheckRow> rows = {{"1 Alpha", 1}, {"2 Beta", 2}, {"3 Gamma", 2}, {"4 Delta", 3}};
    expect_checks(checked(document, rows), {{CheckStatus::on_page, {1}, 1},
                                            {CheckStatus::elsewhere, {5}, std::nullopt},
                                            {CheckStatus::on_page, {2}, 2},
                                            {CheckStatus::on_page, {3}, 3}});
}

TEST(PageCheck, AFindOnThePlannedPageThatBreaksTheShiftAroundItIsACoincidence) {
    // Two pages inserted at the front; the first chapter has an overview of its own, on the
    // page where the overview row used to be.
    Page alpha = chapter("1 Alpha");
    alpha.push_back({"Overview", 18, true});
    const std::vector<Page> revised = {body(), body(), alpha, chapter("2 Beta"), chapter("Overview"), chapter("3 Gamma"),
                                       chapter("4 Delta")};
    const std::vector<CheckRow> rows = {{"1 Alpha", 1}, {"2 Beta", 2}, {"Overview", 3}, {"3 Gamma", 4}, {"4 Delta", 5}};
    expect_checks(checked(revised, rows), {{CheckStatus::elsewhere, {3}, 3},
                                           {CheckStatus::elsewhere, {4}, 4},
                                           {CheckStatus::on_page, {3, 5}, 5},
                                           {CheckStatus::elsewhere, {6}, 6},
                                           {CheckStatus::elsewhere, {7}, 7}});
}

TEST(PageCheck, TwoRowsMovedAloneBetweenAnchorsThatAgreeAreACoincidence) {
    // Titles that read alike once folded ("in C", "in C++") three pages apart, and the first three
    // pages removed: the planned page of the C rows is now the page of the C++ ones.
    const Page c = {{"Drawing in C", 12, true}, BODY[0], {"Hello in C", 12, true}, BODY[1]};
    const Page cpp = {{"Drawing in C++", 12, true}, BODY[0], {"Hello in C++", 12, true}, BODY[1]};
    const std::vector<Page> revised = {chapter("1 Beta"), chapter("2 Gamma"), c,      body(), body(), cpp,
                                       chapter("3 Delta"), chapter("4 Epsilon"), body(), body(), body()};
    const std::vector<CheckRow> rows = {{"1 Beta", 4},          {"2 Gamma", 5},      {"Drawing in C", 6},
                                        {"Hello in C", 6},      {"Drawing in C++", 9}, {"Hello in C++", 9},
                                        {"3 Delta", 10},        {"4 Epsilon", 11}};
    expect_checks(checked(revised, rows), {{CheckStatus::elsewhere, {1}, 1},
                                           {CheckStatus::elsewhere, {2}, 2},
                                           {CheckStatus::on_page, {3, 6}, 3},
                                           {CheckStatus::on_page, {3, 6}, 3},
                                           {CheckStatus::elsewhere, {3, 6}, 6},
                                           {CheckStatus::elsewhere, {3, 6}, 6},
                                           {CheckStatus::elsewhere, {7}, 7},
                                           {CheckStatus::elsewhere, {8}, 8}});
}

TEST(PageCheck, TheMarksAreTheTitlesWordsOnThePlannedPage) {
    const std::vector<RowCheck> checks = checked(book(), {{"2 Methods", 4}});
    ASSERT_TRUE(checks[0].page_marks);
    EXPECT_EQ(checks[0].page_marks->page, 4);
    EXPECT_EQ(checks[0].page_marks->width, 612);
    EXPECT_EQ(checks[0].page_marks->height, 792);
    // "2" is numbering; the title's one word is marked.
    ASSERT_EQ(checks[0].page_marks->boxes.size(), 1u);
    EXPECT_EQ(checks[0].page_marks->boxes[0].y0, 72);
    EXPECT_FALSE(checks[0].proposed_marks);
}

TEST(PageCheck, TheRecordOfARow) {
    std::vector<Page> revised = book();
    revised.insert(revised.begin() + 2, body());
    const std::vector<RowCheck> checks = checked(revised, {{"1 Introduction", 3}, {"Missing", 2}});
    EXPECT_EQ(check_record(checks[0]).dump(),
              R"({"row":1,"title":"1 Introduction","page":3,"status":"elsewhere","found_pages":[4],"proposed_page":4})");
    EXPECT_EQ(check_record(checks[1]).dump(),
              R"({"row":2,"title":"Missing","page":2,"status":"not_found","found_pages":[],"proposed_page":null})");
}

TEST(PageCheck, DistinctTitlesAreSearchedOnce) {
    const TitleList list = distinct_titles({{"A", 1}, {"B", 2}, {"A", 3}});
    EXPECT_EQ(list.titles, (std::vector<std::string>{"A", "B"}));
    EXPECT_EQ(list.of_row, (std::vector<int>{0, 1, 0}));
}

TEST(PageCheck, FindingsThatDoNotFitAreRefused) {
    const TitleSet titles({"A"});
    const PageFindings first = find_titles(testing::text_page(1, {{"A", 18}}), titles);
    PageFindings skipped = find_titles(testing::text_page(3, {{"A", 18}}), titles);
    EXPECT_THROW(check_rows({{"A", 1}}, {first, skipped}), std::invalid_argument);
    EXPECT_THROW(check_rows({{"A", 3}}, {first}), std::invalid_argument);
    PageFindings stranger = first;
    stranger.finds[0].title = 1;
    EXPECT_THROW(check_rows({{"A", 1}}, {stranger}), std::invalid_argument);
}

}  // namespace
}  // namespace ostrevane::core
