/*
 * Builds plans from PDFs written to a temporary directory and checks either the finished plan or
 * the exact sentence of the refusal. A plan combines the shifted rows with facts read from the
 * target: its digest, page count, existing outline size and versions. Several faults can be
 * present at once, so the tests also fix which one is reported: the offset comes first, then the
 * rows as given, then the target, then the shifted pages.
 */
#include "core/digest.h"
#include "core/files.h"
#include "core/plan.h"
#include "core/records_json.h"
#include "support/expect.h"
#include "support/pdf_builder.h"
#include "support/rich_pdf.h"
#include "support/temp_dir.h"

#include <limits>

using namespace ostrevane::core;
using namespace ostrevane::testing;

namespace {

constexpr const char* OFFSET_SENTENCE = "Page offset must be a whole number between -3000 and 3000.";

// Takes the values as given, so a test can also build rows that must be refused, such as depth 5
// with an empty title on page 0.
BookmarkRow row(int depth, const std::string& title, int page, const std::string& color = "#000000", bool bold = false,
                bool italic = false) {
    return BookmarkRow{depth, title, page, color, bold, italic};
}

// Makes a flat list at depth 1. Titles count from 1, like the row numbers in the error sentences.
Rows rows_on_pages(std::initializer_list<int> pages) {
    Rows rows;
    int i = 0;
    for (int page : pages) rows.push_back(row(1, "Row " + std::to_string(++i), page));
    return rows;
}

}  // namespace

TEST(BuildPlan, ShiftsRowsAndDescribesTheTarget) {
    TempDir dir;
    const std::string bytes = rich_pdf();  // 5 pages, an outline of 4 items, header 1.7
    auto target = dir.write("target.pdf", bytes);
    Rows rows{row(1, "Intro", 1, "#ff8000", true, false), row(2, "Part", 2), row(2, "Tab\there", 3),
              row(1, "End", 4, "#1f4e79", false, true)};

    const Plan plan = build_plan(target, rows, 1);

    // Offset 1 moves every page up by one, and the last row lands on page 5, the last page there
    // is. Colours come back in upper case, while the tab inside a title is kept.
    Json expected_rows = row_records(Rows{row(1, "Intro", 2, "#FF8000", true, false), row(2, "Part", 3),
                                          row(2, "Tab\there", 4), row(1, "End", 5, "#1F4E79", false, true)});
    Json expected = {{"version", 1},
                     {"target_path", target.string()},
                     {"target_sha256", sha256_hex(bytes)},
                     {"pages", 5},
                     {"rows", expected_rows},
                     {"offset", 1},
                     {"existing_bookmarks", 4},
                     {"input_pdf_version", "1.7"},
                     {"output_pdf_version", "1.7"}};
    // As a worker sends it; the dump compares the key order too.
    EXPECT_EQ(to_json(plan).dump(), expected.dump());
    // Planning only reads: the target must hold the same bytes afterwards.
    EXPECT_EQ(read_file(target), bytes);
}

TEST(BuildPlan, OffsetMustBeAWholeNumberInRange) {
    TempDir dir;
    auto target = dir.write("target.pdf", simple_pdf(5).build());
    struct Case {
        const char* name;
        std::int64_t offset;
        std::string sentence;  // empty: a plan is made
    };
    // The single row is on page 1 of 5. Offset -3000 gives page -2999 and 3000 gives page 3001, so
    // both bounds pass the offset test and fail on the page instead; the sentence tells the two
    // apart. The 64-bit extremes guard against narrowing: the low 32 bits of 2^62 and of the least
    // number are all zero, so a cut value would look like a valid offset 0.
    const Case cases[] = {
        {"zero", 0, ""},
        {"minus one", -1, "Bookmark row 1: page is outside the physical PDF page range."},
        {"lowest bound passes the offset test", -3000, "Bookmark row 1: page is outside the physical PDF page range."},
        {"highest bound passes the offset test", 3000, "Bookmark row 1: page is outside the physical PDF page range."},
        {"below the bound", -3001, OFFSET_SENTENCE},
        {"above the bound", 3001, OFFSET_SENTENCE},
        {"a huge number", std::int64_t{1} << 62, OFFSET_SENTENCE},
        {"the least number", std::numeric_limits<std::int64_t>::min(), OFFSET_SENTENCE},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.sentence.empty()) {
            EXPECT_EQ(build_plan(target, rows_on_pages({1}), c.offset).offset, c.offset);
        } else {
            EXPECT_PATCH_ERROR(build_plan(target, rows_on_pages({1}), c.offset), c.sentence);
        }
    }
}

TEST(BuildPlan, RefusesInTheOrderOfItsSteps) {
    TempDir dir;
    auto target = dir.write("target.pdf", simple_pdf(5).build());
    const std::string missing = (dir / "missing.pdf").string();
    // One row more than the limit of 10,000.
    const Rows too_many(10001, row(1, "x", 1));
    struct Case {
        const char* name;
        std::string path;
        Rows rows;
        std::int64_t offset;
        std::string sentence;
    };
    // Where a case has several faults, the expected sentence belongs to the earliest step. Page
    // 3001 with a missing target must fail on the row, so the page limit of 3000 applies before
    // the file is looked at. Page 0 with offset 1 would land on the valid page 1, so only a check
    // before shifting can refuse it. With offset 2, pages 1, 2, 4, 3 become 3, 4, 6, 5, and only
    // row 3 leaves the five pages.
    const Case cases[] = {
        {"the offset before bad rows and a missing target", missing, Rows{row(5, "", 0)}, 3001, OFFSET_SENTENCE},
        {"rows before the target: page 3001", missing, rows_on_pages({3001}), 0,
         "Bookmark row 1: page is outside the physical PDF page range."},
        {"page 0 refused before shifting", target.string(), rows_on_pages({0}), 1,
         "Bookmark row 1: page is outside the physical PDF page range."},
        {"page 3001 refused before shifting", target.string(), rows_on_pages({3001}), -1,
         "Bookmark row 1: page is outside the physical PDF page range."},
        {"an empty list", target.string(), Rows(), 0,
         "Provide 1 to 10,000 bookmarks; an empty replacement is refused."},
        {"10,001 rows", target.string(), too_many, 0,
         "Provide 1 to 10,000 bookmarks; an empty replacement is refused."},
        {"a missing target", missing, rows_on_pages({1}), 0, "The selected input is not an existing file."},
        {"offset 2 moves page 4 past page 5", target.string(), rows_on_pages({1, 2, 4, 3}), 2,
         "Bookmark row 3: page is outside the physical PDF page range."},
        {"offset -1 moves page 1 before page 1", target.string(), rows_on_pages({2, 1}), -1,
         "Bookmark row 2: page is outside the physical PDF page range."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_PATCH_ERROR(build_plan(path_from_utf8(c.path), c.rows, c.offset), c.sentence);
    }
}

TEST(BuildPlan, CountsTheExistingOutlineOnlyWhenItsWalkPasses) {
    TempDir dir;
    RichPdf without;
    without.outline = false;
    auto plain = dir.write("plain.pdf", rich_pdf(without));
    // A target without an outline is valid and counts as 0.
    EXPECT_EQ(build_plan(plain, rows_on_pages({1})).existing_bookmarks, 0);

    // The last item's /Next leads back to the first.
    PdfBuilder cyclic = simple_pdf(2, "/Outlines 5 0 R");
    // Object 5 is the outline root, with 6 and 7 as its items. The count of 2 agrees with them, so
    // the fault lies in the links: following /Next goes 6, 7, then 6 again. Such an outline
    // refuses the whole plan, even though its old bookmarks are to be replaced.
    cyclic.set(5, "<< /Type /Outlines /First 6 0 R /Last 7 0 R /Count 2 >>");
    cyclic.set(6, "<< /Title (A) /Parent 5 0 R /Next 7 0 R /Dest [3 0 R /Fit] >>");
    cyclic.set(7, "<< /Title (B) /Parent 5 0 R /Prev 6 0 R /Next 6 0 R /Dest [4 0 R /Fit] >>");
    auto broken = dir.write("cyclic.pdf", cyclic.build());
    EXPECT_PATCH_ERROR(build_plan(broken, rows_on_pages({1})), "Repeated or cyclic bookmark links.");
}

TEST(BuildPlan, DigestIsOfTheBytes) {
    TempDir dir;
    const std::string bytes = rich_pdf();
    auto a = dir.write("a.pdf", bytes);
    auto b = dir.write("b.pdf", bytes);
    std::string changed = bytes;
    auto at = changed.find("(raw bytes)");
    // Must stop the test here: with npos, at + 1 wraps to 0 and the edit would hit the first byte
    // of the header.
    ASSERT_NE(at, std::string::npos);
    changed[at + 1] = 'R';  // the same length, so the file stays well-formed
    auto c = dir.write("c.pdf", changed);
    Rows rows = rows_on_pages({1});
    // Files a and b differ only in name, so equal digests show that the path plays no part.
    EXPECT_EQ(build_plan(a, rows).target_sha256, build_plan(b, rows).target_sha256);
    EXPECT_NE(build_plan(a, rows).target_sha256, build_plan(c, rows).target_sha256);
}

TEST(BuildPlan, OutputVersionIsTheGreatestOfHeaderCatalogAndOnePointFour) {
    TempDir dir;
    struct Case {
        std::string header;
        std::string catalog;
        const char* input;
        const char* output;
    };
    // The input version is the header's alone, while the output version is the greatest of the
    // three. Header 1.4 with catalog 1.7 reports 1.4 in and 1.7 out; header 1.7 with catalog 1.4
    // stays at 1.7, so the catalog never lowers it. A bare 1.3 is raised to 1.4.
    const Case cases[] = {
        {"%PDF-1.3", "", "1.3", "1.4"},          {"%PDF-1.4", "", "1.4", "1.4"},
        {"%PDF-1.7", "", "1.7", "1.7"},          {"%PDF-2.0", "", "2.0", "2.0"},
        {"%PDF-1.4", "/Version /1.7", "1.4", "1.7"}, {"%PDF-1.7", "/Version /1.4", "1.7", "1.7"},
        {"%PDF-1.3", "/Version /1.5", "1.3", "1.5"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.header + " " + c.catalog);
        auto target = dir.write("v.pdf", simple_pdf(1, c.catalog, c.header).build());
        const Json plan = to_json(build_plan(target, rows_on_pages({1})));
        EXPECT_EQ(plan["input_pdf_version"], c.input);
        EXPECT_EQ(plan["output_pdf_version"], c.output);
    }
}
