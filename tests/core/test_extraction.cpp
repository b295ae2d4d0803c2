/*
 * Checks how the outline of a PDF becomes a list of bookmark rows, and how read_pdf wraps those
 * rows with the path, hash and page count of the file. The _extract_rows tests build a document in
 * memory from an OutlineFixture, change one item or the catalog and compare the rows or the
 * sentence of the refusal. The read_pdf tests write the fixture's bytes to a temporary folder
 * first. An item with several faults must report the first one in the fixed order of checks, so
 * the order is tested along with the messages.
 */
#include "core/digest.h"
#include "core/extraction.h"
#include "core/records_json.h"
#include "core/outline_fixture.h"
#include "support/expect.h"
#include "support/temp_dir.h"

#include <functional>
#include <string>
#include <vector>

using namespace ostrevane::core;
using namespace ostrevane::testing;

namespace {

// The document ends with this function, so the returned rows must not depend on it.
Rows extract(OutlineFixture& fx) {
    auto doc = fx.document();
    return _extract_rows(*doc);
}

const char* const ROW1_TITLE =
    "Bookmark row 1: title must be non-empty text of at most 4,096 characters without control codes.";

}  // namespace

TEST(ExtractRows, TurnsEveryKindOfItemIntoARow) {
    OutlineFixture fx = every_kind_of_item();
    Rows rows = extract(fx);
    // The columns are depth, title, page, colour, bold and italic. Titles are written as UTF-8
    // escapes, so the comparison does not depend on the encoding of the source.
    const Rows expected = {
        {1, "\xC3\x89t\xC3\xA9", 1, "#4CB21A", true, true},
        {2, "B2", 2, "#FF0000", true, false},
        {2, "B3", 3, "#000000", false, true},
        {1, "B4", 2, "#80E6FF", false, false},
        {1, "Caf\xC3\xA9 \xE2\x80\xA2", 3, "#000000", false, false},
    };
    EXPECT_EQ(rows, expected);
}

TEST(ExtractRows, NoOutlineMeansNoRowsWithoutLookingFurther) {
    OutlineFixture fx(2, {});
    fx.catalog["/Names"] = "5";             // broken, but never looked at
    fx.catalog["/Dests"] = "null";
    EXPECT_TRUE(extract(fx).empty());

    // The first call covers an outline without items, this one a catalog without the key. The
    // broken /Names and /Dests are still in place for both.
    fx.catalog.erase("/Outlines");
    EXPECT_TRUE(extract(fx).empty());
}

// A component is multiplied by 255 and a tie goes to the even number: 0.3 gives 76.5 and becomes
// 76 (4C), 0.7 gives 178.5 and becomes 178 (B2), 0.1 gives 25.5 and becomes 26 (1A). Rounding
// halves up would turn the first two into 4D and B3.
TEST(ExtractRows, ColorsRoundHalfToEven) {
    struct Case {
        const char* c;
        const char* color;
    };
    const std::vector<Case> cases = {
        {"[0.3 0.7 0.1]", "#4CB21A"}, {"[1 0 0]", "#FF0000"},          {"[0.5 0.5 0.5]", "#808080"},
        {"[0.9 1.0 0.0]", "#E6FF00"}, {"[.5 1. -0.0]", "#80FF00"},      {"[0.50 0.002 0.998]", "#8001FE"},
        {"[0 1 0]", "#00FF00"},       {"[0.1 0.2 0.4]", "#1A3366"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.c);
        OutlineFixture fx(1, {1});
        fx.items[0]["/C"] = c.c;
        EXPECT_EQ(extract(fx).at(0).color, c.color);
    }
}

// Bit 1 is italic and bit 2 is bold, so 3 sets both. Values outside 0 to 3 are refused in the next
// test.
TEST(ExtractRows, StyleFlags) {
    struct Case {
        const char* f;
        bool bold;
        bool italic;
    };
    for (const Case& c : {Case{"0", false, false}, Case{"1", false, true}, Case{"2", true, false}, Case{"3", true, true}}) {
        SCOPED_TRACE(c.f);
        OutlineFixture fx(1, {1});
        fx.items[0]["/F"] = c.f;
        Rows rows = extract(fx);
        EXPECT_EQ(rows.at(0).bold, c.bold);
        EXPECT_EQ(rows.at(0).italic, c.italic);
    }
}

// /AA is checked first, then that exactly one of /A and /Dest is there. Colour and style come
// before the destination is resolved. Keys count by presence, so a null /Dest still clashes with
// /A. The name tree and the page list are checked as a whole once there is a bookmark, even for
// entries that no bookmark uses.
TEST(ExtractRows, RefusesTheFirstProblemOfAnItem) {
    struct Case {
        const char* name;
        std::function<void(OutlineFixture&)> change;
        std::string sentence;
    };
    // Removes the item's /Dest as well, because an item with both keys would be refused before its
    // action is looked at. The text is captured by copy, since the returned function outlives the
    // parameter.
    auto action = [](const std::string& a) { return [a](OutlineFixture& fx) { fx.items[0].erase("/Dest"), fx.items[0]["/A"] = a; }; };
    // Changes a single key and leaves the rest of the item valid, including its /Dest; for "/A"
    // that leftover /Dest is the very fault under test.
    auto set = [](const char* key, const std::string& value) {
        return [key, value](OutlineFixture& fx) { fx.items[0][key] = value; };
    };
    const std::string only_goto =
        "Only local GoTo bookmarks are supported; links, JavaScript and remote actions are refused.";
    const std::vector<Case> cases = {
        {"/AA before anything else",
         [](OutlineFixture& fx) {
             // The item now has an extra action, no title, a URI action and also a leftover /Dest.
             // The refusal must name the /AA entry.
             fx.items[0]["/AA"] = "<< >>";
             fx.items[0].erase("/Title");
             fx.items[0]["/A"] = "<< /S /URI >>";
         },
         "Additional bookmark actions are unsupported."},
        {"both /A and /Dest", set("/A", "<< /S /GoTo /D [3 0 R /Fit] >>"),
         "Every bookmark needs exactly one local page destination."},
        {"/A and a null /Dest", [](OutlineFixture& fx) { fx.items[0]["/Dest"] = "null", fx.items[0]["/A"] = "5"; },
         "Every bookmark needs exactly one local page destination."},
        {"neither /A nor /Dest", [](OutlineFixture& fx) { fx.items[0].erase("/Dest"); },
         "Every bookmark needs exactly one local page destination."},
        {"a null /Dest alone counts as present", set("/Dest", "null"), "A bookmark has no supported page destination."},
        {"/A not a dictionary", action("5"), "Invalid bookmark action dictionary."},
        {"/A null", action("null"), "Invalid bookmark action dictionary."},
        {"URI action", action("<< /S /URI /URI (https://example.org) >>"), only_goto},
        {"JavaScript action", action("<< /S /JavaScript /JS (app.alert(1)) >>"), only_goto},
        {"remote go-to", action("<< /S /GoToR /F (other.pdf) /D [0 /Fit] >>"), only_goto},
        {"go-to with /Next", action("<< /S /GoTo /D [3 0 R /Fit] /Next << /S /GoTo /D [3 0 R /Fit] >> >>"), only_goto},
        {"go-to with a null /Next", action("<< /S /GoTo /D [3 0 R /Fit] /Next null >>"), only_goto},
        {"action without /S", action("<< /D [3 0 R /Fit] >>"), only_goto},
        {"/S (GoTo) as a string", action("<< /S (GoTo) /D [3 0 R /Fit] >>"), only_goto},
        {"go-to without /D", action("<< /S /GoTo >>"), "A bookmark GoTo action is missing its destination."},
        {"go-to with a null /D", action("<< /S /GoTo /D null >>"), "A bookmark has no supported page destination."},
        {"no title", [](OutlineFixture& fx) { fx.items[0].erase("/Title"); },
         "A bookmark has an unreadable or missing text title."},
        {"title a name", set("/Title", "/Intro"), "A bookmark has an unreadable or missing text title."},
        {"title a number", set("/Title", "5"), "A bookmark has an unreadable or missing text title."},
        {"title null", set("/Title", "null"), "A bookmark has an unreadable or missing text title."},
        {"title a byte string", set("/Title", "<41AD42>"), "A bookmark has an unreadable or missing text title."},
        {"title of odd-length UTF-16", set("/Title", "<FEFF004100>"),
         "A bookmark has an unreadable or missing text title."},
        {"title of ill-formed UTF-8", set("/Title", "<EFBBBF41FF>"), "A bookmark has an unreadable or missing text title."},
        {"empty title", set("/Title", "()"), ROW1_TITLE},
        {"title of spaces", set("/Title", "(   )"), ROW1_TITLE},
        {"title with a control code", set("/Title", "(A\\007)"), ROW1_TITLE},
        {"title with a lone surrogate", set("/Title", "<FEFF0041D800>"), "Bookmark row 1: title contains invalid Unicode."},
        {"/C with two components", set("/C", "[1 0]"), "A bookmark color must have three RGB components."},
        {"/C with four components", set("/C", "[1 0 0 0]"), "A bookmark color must have three RGB components."},
        {"/C not an array", set("/C", "0"), "Invalid bookmark color array."},
        {"/C null", set("/C", "null"), "Invalid bookmark color array."},
        {"/C above 1", set("/C", "[1.2 0 0]"), "Bookmark color components must be between 0 and 1."},
        {"/C below 0", set("/C", "[0 -0.1 0]"), "Bookmark color components must be between 0 and 1."},
        {"/C integer 2", set("/C", "[0 0 2]"), "Bookmark color components must be between 0 and 1."},
        {"/C too large to be finite", set("/C", "[1" + std::string(400, '0') + ".0 0 0]"),
         "Bookmark color components must be between 0 and 1."},
        {"/C with a boolean", set("/C", "[true 0 0]"), "Invalid bookmark color component."},
        {"/C with null", set("/C", "[0 null 0]"), "Invalid bookmark color component."},
        {"/C with a name", set("/C", "[0 0 /Red]"), "Invalid bookmark color component."},
        {"/F 4", set("/F", "4"), "Unsupported bookmark style flags."},
        {"/F -1", set("/F", "-1"), "Unsupported bookmark style flags."},
        {"/F 1.0", set("/F", "1.0"), "Unsupported bookmark style flags."},
        {"/F true", set("/F", "true"), "Unsupported bookmark style flags."},
        {"/F null", set("/F", "null"), "Unsupported bookmark style flags."},
        {"bad colour and bad destination report the colour",
         [](OutlineFixture& fx) { fx.items[0]["/C"] = "[2 0 0]", fx.items[0]["/Dest"] = "[3 /Fit]"; },
         "Bookmark color components must be between 0 and 1."},
        {"bad style and bad destination report the style",
         [](OutlineFixture& fx) { fx.items[0]["/F"] = "8", fx.items[0]["/Dest"] = "/Missing"; },
         "Unsupported bookmark style flags."},
        {"a destination in another document", set("/Dest", "[0 /Fit]"),
         "A bookmark does not resolve to a physical page in this PDF."},
        {"a missing named destination", set("/Dest", "(Missing)"),
         "A bookmark has a missing or cyclic named destination."},
        {"a broken name tree no bookmark uses", [](OutlineFixture& fx) { fx.catalog["/Names"] = "<< /Dests 5 >>"; },
         "Invalid destination name tree dictionary."},
        {"a repeated page no bookmark uses",
         [](OutlineFixture& fx) { fx.raw[2] = "<< /Type /Pages /Kids [3 0 R 4 0 R 4 0 R] /Count 3 >>"; },
         "The PDF contains repeated physical page references."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Two pages and one top-level bookmark, which is accepted as it stands. Its pages are
        // objects 3 and 4, as the references in the cases assume.
        OutlineFixture fx(2, {1});
        c.change(fx);
        EXPECT_PATCH_ERROR(extract(fx), c.sentence);
    }
}

TEST(ExtractRows, RowMessagesCountInOutlineOrder) {
    OutlineFixture fx(1, {1, 2, 2, 1});
    // The doubled backslash leaves a PDF escape for a tab, which is a control code. Index 2 is the
    // third item, a second child at depth 2, and is reported as row 3: rows are counted through
    // the whole outline and not among siblings.
    fx.items[2]["/Title"] = "(\\t)";
    EXPECT_PATCH_ERROR(extract(fx),
                       "Bookmark row 3: title must be non-empty text of at most 4,096 characters without control codes.");
}

TEST(ExtractRows, ReadsTenThousandBookmarksWhole) {
    std::vector<int> depths;
    // Depths run 1, 2, 3, 4 and back to 1, so the outline both nests and climbs three levels at
    // once.
    for (int i = 0; i < 10000; ++i) depths.push_back(1 + i % 4);
    OutlineFixture fx(3, depths);
    for (std::size_t i = 0; i < fx.items.size(); ++i) {
        // Pages repeat every three items and depths every four, so a lost or swapped row soon
        // disagrees with its neighbours' pattern.
        fx.items[i]["/Dest"] = "[" + fx.page(1 + static_cast<int>(i % 3)) + " /Fit]";
    }
    Rows rows = extract(fx);
    // The size must match before depths[i] is indexed by row, and the ASSERT forms below stop at
    // the first bad row instead of printing thousands.
    ASSERT_EQ(rows.size(), 10000u);
    for (std::size_t i = 0; i < rows.size(); ++i) {
        ASSERT_EQ(rows[i].depth, depths[i]);
        ASSERT_EQ(rows[i].page, 1 + static_cast<int>(i % 3));
    }
}

TEST(ReadPdf, ReturnsTheSourceInfo) {
    TempDir dir;
    OutlineFixture fx(2, {1, 2});
    // Only the second bookmark is changed. The first keeps the fixture's defaults, which are title
    // B1, page 1 and black, as the JSON below expects.
    fx.items[1]["/Dest"] = "[" + fx.page(2) + " /Fit]";
    fx.items[1]["/C"] = "[0.3 0.7 0.1]";
    // The bytes are kept so that the expected hash is taken from exactly what is written to disk.
    const std::string bytes = fx.build();
    auto path = dir.write("source.pdf", bytes);

    const SourceInfo info = read_pdf(path);
    // The record holds the resolved path, which may differ from the one passed in, for example
    // when the temporary folder is reached through a link.
    EXPECT_EQ(info.path, std::filesystem::weakly_canonical(path));
    EXPECT_EQ(info.sha256, sha256_hex(bytes));
    EXPECT_EQ(info.pages, 2);
    // As a worker sends it.
    const Json record = to_json(info);
    std::vector<std::string> keys;
    for (auto& [key, value] : record.items()) keys.push_back(key);
    // Vectors compare in order, so the sequence of the keys is checked and not just their
    // presence.
    EXPECT_EQ(keys, (std::vector<std::string>{"path", "sha256", "pages", "rows"}));
    EXPECT_EQ(record["path"], std::filesystem::weakly_canonical(path).string());
    Json rows = Json::parse(R"([
        {"depth": 1, "title": "B1", "page": 1, "color": "#000000", "bold": false, "italic": false},
        {"depth": 2, "title": "B2", "page": 2, "color": "#4CB21A", "bold": false, "italic": false}])");
    EXPECT_EQ(record["rows"], rows);

    // The same unchanged file read again gives an equal record.
    EXPECT_EQ(read_pdf(path), info);
}

TEST(ReadPdf, FillsTheRecordWhenThereAreNoBookmarks) {
    TempDir dir;
    OutlineFixture fx(3, {});
    fx.catalog.erase("/Outlines");
    // This tree would be refused if it were read, but without an outline it is not. The hash and
    // the page count must be filled in all the same.
    fx.catalog["/Names"] = "<< /Dests << /Kids 7 >> >>";
    const std::string bytes = fx.build();
    const SourceInfo info = read_pdf(dir.write("plain.pdf", bytes));
    EXPECT_EQ(info.sha256, sha256_hex(bytes));
    EXPECT_EQ(info.pages, 3);
    EXPECT_TRUE(info.rows.empty());
}

// Covers three stages in turn: finding the file, parsing it and extracting its rows. Each sentence
// must reach the caller as it was raised, without an added prefix.
TEST(ReadPdf, RefusalsPassThroughUnchanged) {
    TempDir dir;
    EXPECT_PATCH_ERROR(read_pdf(dir / "missing.pdf"), "The selected input is not an existing file.");
    EXPECT_PATCH_ERROR(read_pdf(dir.write("junk.pdf", "not a pdf")),
                       "Cannot safely parse this PDF. Repair it in a trusted PDF editor first.");
    OutlineFixture fx(1, {1});
    // The file parses, so the refusal comes from the row extraction behind read_pdf.
    fx.items[0]["/AA"] = "<< >>";
    EXPECT_PATCH_ERROR(read_pdf(dir.write("aa.pdf", fx.build())),
                       "Additional bookmark actions are unsupported.");
}
