/*
 * Pins down which bookmark rows _validate_rows accepts, how it normalises them, and the exact
 * sentence it gives on refusal. The table tests build rows with the small helpers below, pass them
 * as a Json list or as typed Rows with an optional page count, and compare the error or the
 * returned rows. Expected sentences are put together from the shared constants and a row number,
 * so one comparison settles which check fired, on which row, and ahead of which others. Accepted
 * rows are also turned back into records and validated again, since output must be valid input.
 */
#include "core/pdf_text.h"
#include "core/rows.h"
#include "support/expect.h"

#include <string>
#include <vector>

using namespace ostrevane::core;

namespace {

// The defaults make a valid row, so a case spells out just the field it is about. All fields but
// depth are taken as Json, which lets a case put a number or null where text or a boolean belongs.
Json row(int depth = 1, Json title = "Intro", Json page = 1, Json color = "#000000", Json bold = false,
         Json italic = false) {
    Json r = Json::object();
    r["depth"] = depth;
    r["title"] = std::move(title);
    r["page"] = std::move(page);
    r["color"] = std::move(color);
    r["bold"] = std::move(bold);
    r["italic"] = std::move(italic);
    return r;
}

// Sets a depth of the wrong type: row(true) or row(1.0) would be converted to the int 1 and pass.
// The row is taken by value, so the caller's copy stays as it was.
Json with(Json r, const char* field, Json value) {
    r[field] = std::move(value);
    return r;
}

// Pushing onto an explicit array keeps a single row as a list of one, whatever its own shape.
Json list(std::initializer_list<Json> rows) {
    Json l = Json::array();
    for (const auto& r : rows) l.push_back(r);
    return l;
}

Json many(std::size_t n, const Json& r) { return Json(std::vector<Json>(n, r)); }

// n counts copies, not bytes: repeat("\xC3\xA9", 4097) is 8,194 bytes but 4,097 code points.
std::string repeat(const std::string& s, int n) {
    std::string out;
    for (int i = 0; i < n; ++i) out += s;
    return out;
}

// These must match the validator's wording to the letter; the row number is put in front by at().
const std::string FIELDS = "use exactly depth, title, page, color, bold and italic.";
const std::string DEPTH = "depth must start at 1 and increase by at most one, up to 32.";
const std::string PAGE = "page is outside the physical PDF page range.";
const std::string TITLE = "title must be non-empty text of at most 4,096 characters without control codes.";
const std::string UNICODE = "title contains invalid Unicode.";
const std::string COLOR = "color must use #RRGGBB, for example #000000.";
const std::string STYLE = "bold and italic must be true or false.";

// Rows are numbered from 1: a fault in the second element of a list is expected as "Bookmark row
// 2: ...".
std::string at(int n, const std::string& message) { return "Bookmark row " + std::to_string(n) + ": " + message; }

// A lone high surrogate in the generalized UTF-8 form the PDF decoder gives.
const std::string LONE_SURROGATE = "\xED\xA0\x80";

}  // namespace

TEST(ValidateRows, RefusesWhatIsNotAListOfTheRightSize) {
    struct Case {
        const char* name;
        Json rows;
        EmptyRows empty;
        std::string sentence;
    };
    const std::string count = "Provide 1 to 10,000 bookmarks; an empty replacement is refused.";
    // The shape is judged first, then the size, then the rows. In the last case every element is
    // the number 5, which alone would give the FIELDS sentence for row 1; the size sentence is
    // expected instead. EmptyRows::allow lifts the lower limit, not the upper one.
    const std::vector<Case> cases = {
        {"a single record", row(), EmptyRows::refuse, "Bookmarks must be supplied as a list of rows."},
        {"text", Json("rows"), EmptyRows::allow, "Bookmarks must be supplied as a list of rows."},
        {"null", Json(), EmptyRows::allow, "Bookmarks must be supplied as a list of rows."},
        {"empty list", Json::array(), EmptyRows::refuse, count},
        {"10,001 rows, every one faulty, even when empty is allowed", many(10001, Json(5)), EmptyRows::allow, count},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_PATCH_ERROR(_validate_rows(c.rows, std::nullopt, c.empty), c.sentence);
    }
    EXPECT_TRUE(_validate_rows(Json::array(), std::nullopt, EmptyRows::allow).empty());
    // The upper limit is inclusive, and identical rows are no fault.
    EXPECT_EQ(_validate_rows(many(10000, row())).size(), 10000u);
}

TEST(ValidateRows, RefusesTheFirstFaultyRowWithItsNumber) {
    struct Case {
        const char* name;
        Json rows;
        std::optional<int> pages;
        std::string sentence;
    };
    Json extra = row();
    extra["note"] = "x";
    Json missing = row();
    missing.erase("italic");
    // Still six fields, so the names have to be compared; counting them would not catch this one.
    Json misspelt = row();
    misspelt.erase("color");
    misspelt["colour"] = "#000000";
    // Where a row has two faults, the expected sentence fixes the order of checks: depth before
    // page, and the title's length and control codes before its Unicode. The surrogate followed by
    // 4,096 letters is at least 4,097 code points, hence TITLE and not UNICODE. Page 3,001 is
    // refused without a page count, so a fixed ceiling holds there, while a five-page document
    // already refuses page 6. The title with NUL needs its explicit length, as the string would
    // otherwise end at the NUL.
    const std::vector<Case> cases = {
        {"not a record", list({row(), Json::array({1, "A", 1, "#000000", false, false})}), {}, at(2, FIELDS)},
        {"extra field", list({extra}), {}, at(1, FIELDS)},
        {"missing italic", list({missing}), {}, at(1, FIELDS)},
        {"misspelt field", list({misspelt}), {}, at(1, FIELDS)},
        {"first depth 2", list({row(2)}), {}, at(1, DEPTH)},
        {"depth 1 then 3", list({row(1), row(3)}), {}, at(2, DEPTH)},
        {"depth 0", list({row(0)}), {}, at(1, DEPTH)},
        {"depth 33", list({with(row(), "depth", 33)}), {}, at(1, DEPTH)},
        {"depth true", list({with(row(), "depth", true)}), {}, at(1, DEPTH)},
        {"depth 1.0", list({with(row(), "depth", 1.0)}), {}, at(1, DEPTH)},
        {"depth \"1\"", list({with(row(), "depth", "1")}), {}, at(1, DEPTH)},
        {"bad depth and bad page report the depth", list({row(2, "A", 0)}), {}, at(1, DEPTH)},
        {"page 0", list({row(1, "A", 0)}), {}, at(1, PAGE)},
        {"page 3,001", list({row(1, "A", 3001)}), {}, at(1, PAGE)},
        {"page above the document", list({row(1, "A", 6)}), 5, at(1, PAGE)},
        {"page true", list({row(1, "A", true)}), {}, at(1, PAGE)},
        {"page 2.0", list({row(1, "A", 2.0)}), {}, at(1, PAGE)},
        {"page \"2\"", list({row(1, "A", "2")}), {}, at(1, PAGE)},
        {"page huge unsigned", list({row(1, "A", Json(std::uint64_t{18446744073709551615ULL}))}), {}, at(1, PAGE)},
        {"title not text", list({row(1, 5)}), {}, at(1, TITLE)},
        {"title empty", list({row(1, "")}), {}, at(1, TITLE)},
        {"title of spaces, tabs and no-break spaces", list({row(1, " \t\xC2\xA0 ")}), {}, at(1, TITLE)},
        {"title of ideographic space and U+205F", list({row(1, "\xE3\x80\x80\xE2\x81\x9F")}), {}, at(1, TITLE)},
        {"title with U+0007", list({row(1, "A\x07")}), {}, at(1, TITLE)},
        {"title with U+007F", list({row(1, "A\x7F")}), {}, at(1, TITLE)},
        {"title with NUL", list({row(1, std::string("A\0B", 3))}), {}, at(1, TITLE)},
        {"title of 4,097 code points", list({row(1, repeat("\xC3\xA9", 4097))}), {}, at(1, TITLE)},
        {"lone surrogate", list({row(), row(1, "A" + LONE_SURROGATE)}), {}, at(2, UNICODE)},
        {"lone surrogate in a title too long", list({row(1, LONE_SURROGATE + repeat("x", 4096))}), {}, at(1, TITLE)},
        {"bytes that are not UTF-8", list({row(1, "A\xFF")}), {}, at(1, UNICODE)},
        {"bytes that are not UTF-8 with a control", list({row(1, "\x01\xFF")}), {}, at(1, TITLE)},
        {"colour without #", list({row(1, "A", 1, "1F4E79")}), {}, at(1, COLOR)},
        {"colour of five digits", list({row(1, "A", 1, "#1F4E7")}), {}, at(1, COLOR)},
        {"colour followed by a space", list({row(1, "A", 1, "#1F4E79 ")}), {}, at(1, COLOR)},
        {"colour #GGGGGG", list({row(1, "A", 1, "#GGGGGG")}), {}, at(1, COLOR)},
        {"colour not text", list({row(1, "A", 1, 0)}), {}, at(1, COLOR)},
        {"bold \"true\"", list({row(1, "A", 1, "#000000", "true")}), {}, at(1, STYLE)},
        {"italic 1", list({row(1, "A", 1, "#000000", false, 1)}), {}, at(1, STYLE)},
        {"italic null", list({row(1, "A", 1, "#000000", false, Json())}), {}, at(1, STYLE)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_PATCH_ERROR(_validate_rows(c.rows, c.pages), c.sentence);
    }
}

TEST(ValidateRows, AcceptsTheEdgesAndNormalises) {
    struct Case {
        const char* name;
        Json row;
        std::optional<int> pages;
    };
    // The near side of each limit. Tab, carriage return and line feed are allowed inside a title,
    // and so are U+0085 and U+009F, unlike U+0007 or U+007F. The 4,096 emoji take 16,384 bytes, so
    // the limit must count code points.
    const std::vector<Case> cases = {
        {"page 3,000 without a page count", row(1, "A", 3000), {}},
        {"page equal to the page count", row(1, "A", 5), 5},
        {"title with tab and line breaks inside", row(1, "A\tB\r\nC"), {}},
        {"title with U+0085 and a C1 control", row(1, "A\xC2\x85\xC2\x9F"), {}},
        {"title of zero-width spaces", row(1, "\xE2\x80\x8B\xE2\x80\x8B"), {}},
        {"title with surrounding spaces kept", row(1, "  A  "), {}},
        {"title of 4,096 code points, 4-byte each", row(1, repeat("\xF0\x9F\x98\x80", 4096)), {}},
        {"colour in lower case", row(1, "A", 1, "#1f4e79"), {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Rows out = _validate_rows(list({c.row}), c.pages);
        ASSERT_EQ(out.size(), 1u);
        // The title must come back byte for byte, surrounding spaces included. Colour is left out
        // of this loop because the lower-case one comes back changed.
        EXPECT_EQ(out[0].title, c.row["title"].get<std::string>());
        EXPECT_EQ(out[0].page, c.row["page"].get<int>());
    }
    EXPECT_EQ(_validate_rows(list({row(1, "A", 1, "#1f4e79")}))[0].color, "#1F4E79");
}

TEST(ValidateRows, DepthsMayFallByAnyAmount) {
    // Only a rise is limited to one step; the fall from 3 to 1 skips a level and is fine.
    Rows out = _validate_rows(list({row(1), row(2), row(3), row(1), row(2)}));
    std::vector<int> depths;
    for (const auto& r : out) depths.push_back(r.depth);
    EXPECT_EQ(depths, (std::vector<int>{1, 2, 3, 1, 2}));

    // Depth 32 can be reached only by way of the 31 depths before it, so the list needs 32 rows.
    Json deep = Json::array();
    for (int d = 1; d <= 32; ++d) deep.push_back(row(d));
    EXPECT_EQ(_validate_rows(deep).back().depth, 32);
}

TEST(ValidateRows, ReturnsFreshRecordsInFieldOrderAndIsIdempotent) {
    // Fields in another order pass and come back in the CSV_FIELDS order.
    Json shuffled = Json::object();
    shuffled["italic"] = true;
    shuffled["color"] = "#abcdef";
    shuffled["title"] = "Chapter";
    shuffled["bold"] = false;
    shuffled["page"] = 7;
    shuffled["depth"] = 1;
    const Json input = list({shuffled, row(2, "Section", 8, "#00FF00", true, false)});
    // Kept to compare after the call: the upper-case colour belongs in the returned rows, not in
    // the caller's list.
    const Json before = input;

    Rows out = _validate_rows(input, 10);
    EXPECT_EQ(input, before);
    ASSERT_EQ(out.size(), 2u);
    EXPECT_EQ(out[0], (BookmarkRow{1, "Chapter", 7, "#ABCDEF", false, true}));

    Json records = row_records(out);
    std::vector<std::string> keys;
    // The first record is the one that came in shuffled, so its keys show that the order is set on
    // output and not carried over.
    for (auto& [key, value] : records[0].items()) keys.push_back(key);
    EXPECT_EQ(keys, std::vector<std::string>(CSV_FIELDS.begin(), CSV_FIELDS.end()));
    // Validating the result again, as Json and as typed rows, must change nothing: #ABCDEF is
    // already in its normal form.
    EXPECT_EQ(_validate_rows(records, 10), out);
    EXPECT_EQ(_validate_rows(out, 10), out);
}

TEST(ValidateRows, TypedRowsPassTheSameTests) {
    struct Case {
        const char* name;
        Rows rows;
        std::optional<int> pages;
        std::string sentence;
    };
    // The types rule out missing fields and non-boolean styles, so just depth, page, title and
    // colour can be wrong here.
    const std::vector<Case> cases = {
        {"first depth 2", {{2, "A", 1, "#000000"}}, {}, at(1, DEPTH)},
        {"page beyond the document", {{1, "A", 1, "#000000"}, {2, "B", 4, "#000000"}}, 3, at(2, PAGE)},
        {"blank title", {{1, "\xE2\x80\x80", 1, "#000000"}}, {}, at(1, TITLE)},
        {"lone low surrogate", {{1, "\xED\xBF\xBF", 1, "#000000"}}, {}, at(1, UNICODE)},
        {"bad colour", {{1, "A", 1, "#12345"}}, {}, at(1, COLOR)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_PATCH_ERROR(_validate_rows(c.rows, c.pages), c.sentence);
    }
    EXPECT_TRUE(_validate_rows(Rows{}, 3, EmptyRows::allow).empty());
    EXPECT_PATCH_ERROR(_validate_rows(Rows{}), "Provide 1 to 10,000 bookmarks; an empty replacement is refused.");
}

TEST(ValidateRows, BlankMeansOnlyTheTwentyNineSpaces) {
    std::vector<char32_t> spaces = {0x09, 0x0A, 0x0B, 0x0C, 0x0D, 0x1C, 0x1D, 0x1E, 0x1F, 0x20,
                                    0x85, 0xA0, 0x1680, 0x2028, 0x2029, 0x202F, 0x205F, 0x3000};
    // Adds the 11 code points up to U+200A to the 18 listed above, which makes 29. U+200B is left
    // out on purpose: it is zero-width but not white space, and is accepted below.
    for (char32_t c = 0x2000; c <= 0x200A; ++c) spaces.push_back(c);
    ASSERT_EQ(spaces.size(), 29u);
    for (char32_t c : spaces) {
        std::string title;
        append_utf8(title, c);
        append_utf8(title, c);
        SCOPED_TRACE(static_cast<unsigned>(c));
        EXPECT_PATCH_ERROR(_validate_rows(list({row(1, title)})), at(1, TITLE));
    }
    // Invisible, but not white space: such a title is not blank.
    for (char32_t c : {0x200B, 0x180E, 0x2060, 0xFEFF}) {
        std::string title;
        append_utf8(title, c);
        SCOPED_TRACE(static_cast<unsigned>(c));
        EXPECT_EQ(_validate_rows(list({row(1, title)}))[0].title, title);
    }
}

// Titles in strict UTF-8 are judged eight bytes a step, others code point by code point: the
// quick walk must count, find controls and find blanks exactly, across its eight-byte steps.
TEST(ValidateRows, TitlesAcrossScriptsLengthsAndControls) {
    // Fifteen code points of one to four bytes, so 273 copies make 4,095: one more "x" reaches the
    // limit of 4,096 and two pass it. The odd mix of widths also shifts characters against the
    // eight-byte steps.
    const std::string mixed = "R\xC3\xA9sum\xC3\xA9 \xCE\x95\xCE\xBB \xE6\x97\xA5\xE6\x9C\xAC \xF0\x9F\x93\x96 ";
    struct Case {
        std::string title;
        bool valid;
    };
    // The literal with \x01 is written in two parts because a hex escape takes in every hex digit
    // that follows, and "9abcdef" would become part of it. The limit is tried with one-, three-
    // and four-byte characters, so a count of bytes would fail: 4,096 three-byte characters are
    // 12,288 bytes and still valid.
    const std::vector<Case> cases = {
        {"Intro", true},
        {" leading space", true},
        {"trailing blanks \xE3\x80\x80 ", true},
        {"\ttab first", true},
        {"line\nbreak and\rreturn", true},
        {"    ", false},
        {"\xC2\xA0\xC2\xA0x", true},
        {"\xE3\x80\x80\xE2\x80\xA8\xE2\x80\xA9\xE2\x81\x9F", false},
        {"\xE2\x80\x8B", true},  // zero-width space: invisible but not white space
        {std::string("nul\0inside", 10), false},
        {"1234567\x01" "9abcdef", false},  // a control in the second eight-byte step
        {"12345678\x7F", false},          // DEL in the tail
        {"\xCE\x95\xCE\xBB\x1B\xCE\x95\xCE\xBB", false},
        {repeat("a", 4096), true},
        {repeat("a", 4097), false},
        {repeat("\xE6\x97\xA5", 4096), true},
        {repeat("\xE6\x97\xA5", 4097), false},
        {repeat("\xF0\x9F\x93\x96", 4096), true},
        {repeat("\xF0\x9F\x93\x96", 4097), false},
        {repeat(mixed, 273) + "x", true},  // 4,096 code points of every width
        {repeat(mixed, 273) + "xx", false},
    };
    for (const auto& c : cases) {
        // Cut by bytes to keep the trace short; it may split a character, which matters only to
        // the label.
        SCOPED_TRACE(c.title.substr(0, 40));
        if (c.valid) {
            EXPECT_EQ(_validate_rows(Rows{{1, c.title, 1, "#000000"}}).front().title, c.title);
        } else {
            EXPECT_PATCH_ERROR(_validate_rows(Rows{{1, c.title, 1, "#000000"}}), at(1, TITLE));
        }
    }
}
