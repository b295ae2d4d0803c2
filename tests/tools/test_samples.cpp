// The committed sample files: equal to a fresh generation, strictly parseable, admitted by the
// gate, and holding what the self-check's chain relies on (page counts, a strictly linked
// outline, a seven-row CSV of four top-level rows on pages 1 to 4).
#include "core/gate.h"
#include "core/pdf_text.h"
#include "sample_files.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>
#include <qpdf/QPDF.hh>
#include <qpdf/QPDFObjectHandle.hh>

#include <cmath>
#include <filesystem>
#include <map>
#include <regex>
#include <set>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
namespace tools = ostrevane::tools;
using ostrevane::testing::read_file;
using Handle = QPDFObjectHandle;

const fs::path ROOT = OSTREVANE_SOURCE_ROOT;
const fs::path SOURCE = ROOT / "output" / "pdf" / tools::SOURCE_PDF_NAME;
const fs::path TARGET = ROOT / "output" / "pdf" / tools::TARGET_PDF_NAME;
const fs::path CSV = ROOT / "output" / tools::EDITED_CSV_NAME;

TEST(Samples, CommittedFilesEqualAFreshGeneration) {
    struct Case {
        fs::path committed;
        std::string fresh;
    };
    const Case cases[] = {{SOURCE, tools::source_report_pdf()},
                          {TARGET, tools::revised_report_pdf()},
                          {CSV, tools::edited_bookmarks_csv()}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.committed.string());
        ASSERT_TRUE(fs::is_regular_file(c.committed)) << "run the update_samples target";
        // A plain EXPECT_EQ would print kilobytes of PDF; the size and the first difference say enough.
        const std::string committed = read_file(c.committed);
        // Counts the equal leading bytes. When one text is the start of the other, this ends at
        // the shorter size: "abc" against "abcd" gives 3.
        std::size_t first = 0;
        while (first < committed.size() && first < c.fresh.size() && committed[first] == c.fresh[first]) ++first;
        EXPECT_TRUE(committed == c.fresh) << "sizes " << committed.size() << " and " << c.fresh.size()
                                          << ", first difference at byte " << first
                                          << "; run the update_samples target and review the change";
    }
}

// ---- PDFs ----------------------------------------------------------------------------------

struct Parsed {
    std::string data;   // QPDF reads lazily from this buffer: it must outlive `pdf`
    QPDF pdf;
};

// QPDF in its strictest reading: no recovery, every object resolved, no warning at all.
void parse_strictly(Parsed& parsed, const fs::path& path) {
    parsed.data = read_file(path);
    // These settings must come before processMemoryFile, which already reads the cross-reference
    // data. With recovery left on, QPDF would try to rebuild a damaged table instead of throwing.
    parsed.pdf.setAttemptRecovery(false);
    // This only keeps warnings off the error stream; QPDF still collects them, so the count below
    // stays meaningful.
    parsed.pdf.setSuppressWarnings(true);
    parsed.pdf.processMemoryFile(path.string().c_str(), parsed.data.data(), parsed.data.size());
    // Objects are otherwise resolved on first use. Resolving them all here brings out their
    // warnings before the count is taken.
    parsed.pdf.getAllObjects();
    EXPECT_EQ(parsed.pdf.numWarnings(), 0u);
    EXPECT_FALSE(parsed.pdf.isEncrypted());
}

TEST(Samples, PdfsParseStrictlyAndPassTheGate) {
    struct Case {
        fs::path path;
        const char* header;
        int pages;
    };
    const Case cases[] = {{SOURCE, "%PDF-1.4", 4}, {TARGET, "%PDF-1.7", 5}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path.string());
        Parsed parsed;
        ASSERT_NO_THROW(parse_strictly(parsed, c.path));
        // The first line must be the header and nothing more: a carriage return before the line
        // feed would fail the comparison.
        EXPECT_EQ(parsed.data.substr(0, parsed.data.find('\n')), c.header);
        auto document = ostrevane::core::_reader(parsed.data);
        EXPECT_EQ(document->header_text, c.header);
        EXPECT_EQ(document->page_count(), c.pages);
    }
}

// One bookmark in the form the tests compare. Depth and page count from 1, and page 0 means that
// no page was found. The flags are the PDF style bits, 1 for italic and 2 for bold, so 3 is both.
struct Row {
    int depth;
    std::string title;
    int page;
    std::string color;
    int flags;
    bool operator==(const Row&) const = default;
};

// GoogleTest prints rows through this operator when a comparison fails.
std::ostream& operator<<(std::ostream& out, const Row& r) {
    return out << r.depth << " '" << r.title << "' p" << r.page << " " << r.color << " F" << r.flags;
}

// An independent strict reading of an outline, with every test that the program's own reading
// applies to links, titles, colours, styles and destinations. Gives the bookmarks as rows.
class OutlineReader {
public:
    // Numbers the pages from 1 in document order, keyed by object identity, because a destination
    // names its page by reference and not by number.
    explicit OutlineReader(QPDF& pdf) {
        int number = 0;
        for (Handle page : pdf.getAllPages()) pages_[page.getObjGen()] = ++number;
    }

    // Serves one call per reader: seen_ and rows_ are never cleared, so a second walk would stop
    // at its first item as repeated.
    std::vector<Row> read(QPDF& pdf) {
        Handle outlines = pdf.getRoot().getKey("/Outlines");
        EXPECT_TRUE(outlines.isIndirect() && outlines.isDictionary());
        Handle count = outlines.getKey("/Count");
        EXPECT_TRUE(count.isInteger() && count.getIntValue() >= 0 && count.getIntValue() <= 10000);
        // The outline root counts as seen too, so an item chain that leads back to it is caught.
        seen_.insert(outlines.getObjGen());
        visit(outlines, 1);
        return rows_;
    }

private:
    // Walks one sibling chain and goes into each item's children before its next sibling, so rows_
    // ends up in reading order. A failed ASSERT leaves only the current level; the callers above
    // go on with their own chains.
    void visit(Handle container, int depth) {
        ASSERT_LE(depth, 32);
        Handle first = container.getKey("/First");
        Handle last = container.getKey("/Last");
        ASSERT_TRUE(first.isIndirect() && last.isIndirect());
        // Stays uninitialised until one item has been handled, which is how the loop knows the
        // first item, the one that must have no /Prev.
        Handle previous;
        for (Handle item = first; !item.isNull(); item = item.getKey("/Next")) {
            SCOPED_TRACE("bookmark " + std::to_string(rows_.size() + 1));
            ASSERT_TRUE(item.isIndirect() && item.isDictionary());
            // The set spans all levels. A /Next or /First that points back to an earlier item ends
            // this walk here instead of looping forever.
            ASSERT_TRUE(seen_.insert(item.getObjGen()).second) << "repeated bookmark";
            EXPECT_EQ(item.getKey("/Parent").getObjGen(), container.getObjGen());
            if (previous.isInitialized()) {
                EXPECT_EQ(item.getKey("/Prev").getObjGen(), previous.getObjGen());
            } else {
                EXPECT_FALSE(item.hasKey("/Prev"));
            }
            rows_.push_back(row(item, depth));
            const bool has_children = item.hasKey("/First");
            Handle count = item.getKey("/Count");
            if (item.hasKey("/Count")) {
                // The sign is ignored because a closed item carries a negative count.
                EXPECT_TRUE(count.isInteger() && std::abs(count.getIntValue()) <= 10000);
            }
            if (has_children) {
                visit(item, depth + 1);
            } else {
                EXPECT_FALSE(item.hasKey("/Last"));
                // A leaf may leave /Count out or give 0. The value is read only when the key is
                // there.
                EXPECT_TRUE(!item.hasKey("/Count") || count.getIntValue() == 0);
            }
            previous = item;
        }
        // /First may be a reference that resolves to null. The loop then never runs, and previous
        // has no object to compare with /Last.
        ASSERT_TRUE(previous.isInitialized());
        EXPECT_EQ(previous.getObjGen(), last.getObjGen());
    }

    // Turns one item into a Row. The checks are EXPECTs because an ASSERT cannot return from a
    // function that gives a value, so each risky read has its own guard and a bad item still
    // yields a row.
    Row row(Handle item, int depth) {
        Row r{depth, "", 0, "#000000", 0};
        EXPECT_FALSE(item.hasKey("/AA"));
        // On two booleans, "not equal" means exactly one is true: both keys fail, and so does
        // neither.
        EXPECT_NE(item.hasKey("/A"), item.hasKey("/Dest")) << "exactly one destination";
        Handle dest = item.getKey("/Dest");
        if (item.hasKey("/A")) {
            Handle action = item.getKey("/A");
            EXPECT_TRUE(action.isDictionary());
            EXPECT_TRUE(action.getKey("/S").isNameAndEquals("/GoTo"));
            EXPECT_FALSE(action.hasKey("/Next"));
            dest = action.getKey("/D");
        }
        // The accepted form is [page /Fit], whether it comes from /Dest or from the /D of a /GoTo
        // action.
        EXPECT_TRUE(dest.isArray() && dest.getArrayNItems() == 2);
        if (dest.isArray() && dest.getArrayNItems() == 2) {
            Handle page = dest.getArrayItem(0);
            EXPECT_TRUE(page.isIndirect() && pages_.count(page.getObjGen()));
            if (page.isIndirect() && pages_.count(page.getObjGen())) r.page = pages_.at(page.getObjGen());
            EXPECT_TRUE(dest.getArrayItem(1).isNameAndEquals("/Fit"));
        }
        Handle title = item.getKey("/Title");
        EXPECT_TRUE(title.isString());
        if (title.isString()) {
            auto text = ostrevane::core::decode_pdf_text(title.getStringValue());
            EXPECT_TRUE(text.has_value()) << "title is not a text string";
            // An undecodable title becomes empty, so the row also differs from the expected one.
            r.title = text.value_or("");
        }
        if (item.hasKey("/C")) {
            Handle c = item.getKey("/C");
            EXPECT_TRUE(c.isArray() && c.getArrayNItems() == 3);
            // Each component from 0 to 1 is scaled to 255, rounded and written as two hex digits.
            // For "#1F4E79" the first is about 0.1216, which gives 31 and so 1F. An item without
            // /C keeps the default black.
            r.color = "#";
            for (int i = 0; c.isArray() && i < c.getArrayNItems(); ++i) {
                Handle component = c.getArrayItem(i);
                EXPECT_TRUE(component.isNumber());
                const double v = component.isNumber() ? component.getNumericValue() : -1;
                EXPECT_TRUE(v >= 0 && v <= 1) << v;
                char hex[3];
                // The mask keeps the value to two digits, which with the closing null just fill
                // the buffer. A component that is not a number counts as -1, gives -255 and prints
                // as 01.
                std::snprintf(hex, sizeof hex, "%02X", static_cast<int>(std::nearbyint(v * 255)) & 0xFF);
                r.color += hex;
            }
        }
        if (item.hasKey("/F")) {
            Handle f = item.getKey("/F");
            EXPECT_TRUE(f.isInteger() && f.getIntValue() >= 0 && f.getIntValue() <= 3);
            // -1 matches no expected row, so flags of the wrong type show in the comparison too.
            r.flags = f.isInteger() ? static_cast<int>(f.getIntValue()) : -1;
        }
        return r;
    }

    std::map<QPDFObjGen, int> pages_;
    std::set<QPDFObjGen> seen_;
    std::vector<Row> rows_;
};

TEST(Samples, OutlinesAreStrictlyLinkedAndPointAtTheirPages) {
    struct Case {
        fs::path path;
        std::vector<Row> rows;
    };
    // Rows stand in walk order, parents before children. "Seasonal pattern" at depth 3 belongs to
    // "Dissolved oxygen" just above it, and the following depth 2 returns to the children of
    // "Results".
    const Case cases[] = {
        {SOURCE,
         {{1, "Summary", 1, "#1F4E79", 2},
          {1, "Methods", 2, "#000000", 0},
          {2, "Sampling sites", 2, "#000000", 1},
          {2, "Laboratory analysis", 2, "#000000", 0},
          {1, "Results", 3, "#C00000", 3},
          {2, "Dissolved oxygen", 3, "#375623", 0},
          {3, "Seasonal pattern", 3, "#000000", 1},
          {2, "Turbidity, 2024\u20132025", 3, "#000000", 0},
          {1, "Recommendations", 4, "#7030A0", 2}}},
        {TARGET, {{1, "Revision notice", 1, "#000000", 0}, {1, "Report", 2, "#000000", 0}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path.string());
        Parsed parsed;
        ASSERT_NO_THROW(parse_strictly(parsed, c.path));
        OutlineReader reader(parsed.pdf);
        EXPECT_EQ(reader.read(parsed.pdf), c.rows);
    }
}

// ---- CSV -----------------------------------------------------------------------------------

// The records of a file whose cells hold no line breaks; quoted cells as the format writes them.
std::vector<std::vector<std::string>> records(const std::string& text) {
    std::vector<std::vector<std::string>> out;
    std::size_t at = 0;
    while (at < text.size()) {
        const std::size_t end = text.find("\r\n", at);
        EXPECT_NE(end, std::string::npos) << "every record ends with CR LF";
        if (end == std::string::npos) break;
        const std::string line = text.substr(at, end - at);
        // The line ends at the first CR LF, so this finds a lone CR or LF left inside it.
        EXPECT_EQ(line.find_first_of("\r\n"), std::string::npos);
        // A record starts with one empty cell and every comma outside quotes adds another: "a,"
        // gives two cells, the second empty.
        std::vector<std::string> cells(1);
        bool quoted = false;
        for (std::size_t i = 0; i < line.size(); ++i) {
            const char ch = line[i];
            if (quoted) {
                // Inside quotes, a doubled quote stands for one, and the extra step skips its
                // second half: "a""b" in the file reads as a"b.
                if (ch == '"' && i + 1 < line.size() && line[i + 1] == '"') {
                    cells.back() += '"';
                    ++i;
                } else if (ch == '"') {
                    quoted = false;
                } else {
                    cells.back() += ch;
                }
            } else if (ch == '"' && cells.back().empty()) {
                // Quotes open only while the cell is still empty; later in an unquoted cell the
                // mark is ordinary text.
                quoted = true;
            } else if (ch == ',') {
                cells.emplace_back();
            } else {
                cells.back() += ch;
            }
        }
        EXPECT_FALSE(quoted);
        out.push_back(cells);
        at = end + 2;
    }
    return out;
}

TEST(Samples, EditedCsvHasSevenRowsOnTheSourcePages) {
    const std::string data = read_file(CSV);
    // The file must begin with the UTF-8 byte order mark. Stopping here also keeps substr(3) below
    // from throwing on a file shorter than that.
    ASSERT_EQ(data.substr(0, 3), "\xEF\xBB\xBF");
    const auto all = records(data.substr(3));
    // The header and seven rows.
    ASSERT_EQ(all.size(), 8u);
    EXPECT_EQ(all[0], (std::vector<std::string>{"depth", "title", "page", "color", "bold", "italic"}));
    // regex_match needs the whole cell to fit, so "0", "01" and "1 " are no whole numbers. The two
    // number cells are tested before std::stoi sees them.
    const std::regex whole_number("[1-9][0-9]*"), color("#[0-9A-F]{6}"), truth("true|false");
    int top_level = 0, previous_depth = 0;
    for (std::size_t n = 1; n < all.size(); ++n) {
        SCOPED_TRACE("record " + std::to_string(n + 1));
        const auto& cells = all[n];
        ASSERT_EQ(cells.size(), 6u);
        ASSERT_TRUE(std::regex_match(cells[0], whole_number));
        ASSERT_TRUE(std::regex_match(cells[2], whole_number));
        const int depth = std::stoi(cells[0]), page = std::stoi(cells[2]);
        // A row may go at most one level deeper than the row before it, but may come back up by
        // any number: 1, 2, 3, 1 passes and 1, 3 fails. Starting from 0 forces the first row to
        // depth 1.
        EXPECT_LE(depth, previous_depth + 1);
        previous_depth = depth;
        top_level += depth == 1;
        // The self-check plans these rows with offset 1 onto the five-page revised edition.
        EXPECT_LE(page, 4);
        // Both characters read below must exist. A title carries exactly one leading apostrophe,
        // as in 'Turbidity, 2024–2025.
        ASSERT_GE(cells[1].size(), 2u);
        EXPECT_EQ(cells[1][0], '\'');
        EXPECT_NE(cells[1][1], '\'');
        EXPECT_TRUE(std::regex_match(cells[3], color));
        EXPECT_TRUE(std::regex_match(cells[4], truth));
        EXPECT_TRUE(std::regex_match(cells[5], truth));
    }
    EXPECT_EQ(top_level, 4);
    // Only a title that needs quotes is quoted, and the sample shows one.
    EXPECT_NE(data.find(",\"'Turbidity, 2024\u20132025\","), std::string::npos);
}

}  // namespace
