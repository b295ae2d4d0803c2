/*
 * Checks how bookmark rows are written to CSV and read back: the exact bytes of an export, the
 * variations a loaded file may have, the sentence for each refusal, and the stage file that an
 * export verifies before it counts. Most tests are tables of cases that write bytes into a
 * temporary folder, load them and compare rows or a sentence. The refusal table also fixes the
 * order of the checks: encoding, NUL bytes and CSV syntax are judged over the whole file first,
 * then the header, then the number of records and their cells, and last the rules for rows, such
 * as the steps of depth.
 */
#include "core/csv.h"
#include "core/records_json.h"
#include "core/digest.h"
#include "core/files.h"
#include "support/expect.h"
#include "support/temp_dir.h"

#include <functional>
#include <string>
#include <vector>

using namespace ostrevane::core;
using namespace std::string_literals;
using ostrevane::testing::read_file;
using ostrevane::testing::TempDir;
namespace fs = std::filesystem;

namespace {

const std::string BOM_BYTES = "\xEF\xBB\xBF";
const std::string HEADER = "depth,title,page,color,bold,italic\r\n";
// The apostrophe belongs to the file format and not to the title: this record loads as the title
// Intro.
const std::string GOOD = "1,'Intro,1,#000000,false,false\r\n";

// The defaults match the cells of GOOD, so a case names only what differs from black, upright,
// normal text.
BookmarkRow row(int depth, const std::string& title, int page, const std::string& color = "#000000", bool bold = false,
                bool italic = false) {
    return BookmarkRow{depth, title, page, color, bold, italic};
}

// The records of `n` bookmarks, all fine.
std::string bookmarks(int n) {
    std::string s;
    for (int i = 0; i < n; ++i) s += GOOD;
    return s;
}

// Widens each character to two bytes by adding a NUL, before it for big-endian and after it for
// little-endian. This is right for ASCII only.
std::string utf16(const std::string& ascii, bool big_endian, bool bom) {
    std::string out;
    if (bom) out += big_endian ? "\xFE\xFF" : "\xFF\xFE";
    for (char c : ascii) {
        if (big_endian) out += '\0';
        out += c;
        if (!big_endian) out += '\0';
    }
    return out;
}

std::string repeat(const std::string& unit, std::size_t n) {
    std::string s;
    s.reserve(unit.size() * n);
    for (std::size_t i = 0; i < n; ++i) s += unit;
    return s;
}

}  // namespace

// The export puts an apostrophe before each title, not only before formula-like ones such as
// =Totals. For a title with a comma it goes inside the quotes, as part of the cell.
TEST(Csv, ExampleRowsGiveExactlyTheseBytesAndComeBack) {
    TempDir dir;
    Rows rows = Rows({row(1, "Introduction", 3), row(2, "Results, 2024", 14, "#1F4E79", true, false),
                             row(2, "=Totals", 15, "#C00000", false, true)});
    export_csv(rows, (dir / "example.csv"));
    EXPECT_EQ(read_file(dir / "example.csv"),
              "\xEF\xBB\xBF"
              "depth,title,page,color,bold,italic\r\n"
              "1,'Introduction,3,#000000,false,false\r\n"
              "2,\"'Results, 2024\",14,#1F4E79,true,false\r\n"
              "2,'=Totals,15,#C00000,false,true\r\n");
    EXPECT_EQ(load_csv((dir / "example.csv")), rows);
}

// The titles hold what the format itself uses: apostrophes, commas, quotes and line ends, along
// with formula signs and text outside ASCII. A title that starts with an apostrophe needs a second
// one in the file, because loading takes one away. Tab, CR and LF are allowed inside titles and
// must come back unchanged, so CR LF may not be turned into LF.
TEST(Csv, AwkwardTitlesSurviveTheRoundTrip) {
    const std::string titles[] = {
        "'Quoted",       "''Two apostrophes", "=Totals",  "+1 dB",         "-5 dB",           "@home",
        "a,b,,c",        "say \"hi\"",        "\"",       "tab\tinside",   "\tleading tab",   "cr\rinside",
        "lf\ninside",    "crlf\r\nend\r\n",   " spaced ", "\",\r\n\"",     "Ελληνικά, 日本語", "\xF0\x9F\x93\x96 emoji",
        std::string(4096, ','),
    };
    for (const auto& title : titles) {
        SCOPED_TRACE(Json(title).dump());
        TempDir dir;
        // The second row shows the title after other text; the longest one stays at 4,096 commas.
        Rows rows = Rows({row(1, title, 1), row(2, ("x" + title).substr(0, 4096), 2, "#abcdef", true, true)});
        export_csv(rows, (dir / "t.csv"));
        // Colours come back in upper case, so the expected row is changed before the comparison.
        rows[1].color = "#ABCDEF";
        EXPECT_EQ(load_csv((dir / "t.csv")), rows);
    }
}

TEST(Csv, LoadsWhatAHandMadeFileMayHold) {
    struct Case {
        const char* name;
        std::string bytes;
        Rows rows;
    };
    // What is tolerated: a missing byte-order mark, LF or CR line ends, no line end after the last
    // record, quoted header cells, leading zeros, and true or false in any case. The apostrophe
    // may be left out when the title does not look like a formula. A quote opens a quoted cell
    // only as the cell's first character; later in the cell, even after a single space, it is
    // content. The first case cuts the last two bytes of HEADER to replace its CR LF with LF.
    const std::vector<Case> cases = {
        {"no byte-order mark, LF line ends", HEADER.substr(0, HEADER.size() - 2) + "\n1,'A,1,#000000,false,false\n",
         Rows({row(1, "A", 1)})},
        {"CR line ends, last record without line end", "depth,title,page,color,bold,italic\r1,'A,1,#000000,false,false",
         Rows({row(1, "A", 1)})},
        {"quoted header cells",
         BOM_BYTES + "\"depth\",\"title\",\"page\",\"color\",\"bold\",\"italic\"\r\n" + GOOD,
         Rows({row(1, "Intro", 1)})},
        {"leading zeros", BOM_BYTES + HEADER + "01,'A,007,#000000,false,false\r\n", Rows({row(1, "A", 7)})},
        {"bold and italic in any case", BOM_BYTES + HEADER + "1,'A,1,#000000,TRUE,True\r\n",
         Rows({row(1, "A", 1, "#000000", true, true)})},
        {"title without apostrophe", BOM_BYTES + HEADER + "1,Intro,1,#000000,false,false\r\n",
         Rows({row(1, "Intro", 1)})},
        {"escaped formula and doubled apostrophe", BOM_BYTES + HEADER + "1,'=Totals,1,#000000,false,false\r\n" +
                                                       "1,''Quote,2,#000000,false,false\r\n",
         Rows({row(1, "=Totals", 1), row(1, "'Quote", 2)})},
        {"lower-case colour", BOM_BYTES + HEADER + "1,'A,1,#1f4e79,false,false\r\n",
         Rows({row(1, "A", 1, "#1F4E79")})},
        {"quotes inside a bare cell and after a space are content",
         BOM_BYTES + HEADER + "1,'a\"b,1,#000000,false,false\r\n1, \"x\",2,#000000,false,false\r\n",
         Rows({row(1, "a\"b", 1), row(1, " \"x\"", 2)})},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        EXPECT_EQ(load_csv((dir.write("in.csv", c.bytes))), c.rows);
    }
}

// Ten thousand is the limit itself and must still load; the refusal table below has the case of
// one record more.
TEST(Csv, LoadsTenThousandBookmarks) {
    TempDir dir;
    auto rows = load_csv((dir.write("in.csv", BOM_BYTES + HEADER + bookmarks(10000))));
    EXPECT_EQ(rows.size(), 10000u);
}

// Many inputs break several rules at once, and the expected sentence shows which check comes
// first. An unclosed quote after a bad header, a bad record or too many bookmarks still gives the
// syntax sentence, so the loader may not stop at the earlier fault.
TEST(Csv, RefusesWithTheFirstFailingSentence) {
    // UTF-16 with a byte-order mark ends here because its first bytes, FF FE or FE FF, are not
    // valid UTF-8.
    const char* INVALID = "Invalid CSV. Save as UTF-8 comma-delimited CSV using the supplied columns.";
    // UTF-16 of ASCII text without a mark is valid UTF-8 full of NULs, so it gets this sentence.
    // The cases that hold a NUL use string literals with the s suffix, since a plain literal would
    // be cut off at the NUL when it is turned into a string.
    const char* NUL = "CSV must be UTF-8 text without NUL bytes.";
    // The header must match exactly, including case and spaces. Only one byte-order mark is taken
    // off, so a second one becomes part of the first cell and fails here, and a file holding
    // nothing but the mark has a wrong header rather than being empty.
    const char* COLUMNS = "CSV columns must be exactly: depth,title,page,color,bold,italic";
    // A correct start for the cases about records. The header counts as record 1, so a fault in
    // the cells of the first bookmark is reported for CSV record 2, while a fault found by the
    // later row checks names the same bookmark as row 1.
    const std::string B = BOM_BYTES + HEADER;
    // Stands for any depth cell that is not plain ASCII digits, and also for 000000001: its value
    // would be 1, but nine digits are too many, although shorter leading zeros are accepted. A
    // depth of 0 passes this check and is refused by the row rules instead.
    const std::string depth = "CSV record 2: depth must be a positive whole number.";
    const std::string bold = "CSV record 2: bold must be true or false.";
    const std::string formula = "CSV record 2: formula-like titles need one leading apostrophe.";
    struct Case {
        const char* name;
        std::string bytes;
        std::string sentence;
    };
    // The cell limit counts characters, not bytes: the apostrophe and 131,072 two-byte letters
    // make 131,073 characters, one too many. With one letter fewer the cell is read, and the title
    // rule of 4,096 characters refuses it. Record numbers count records, not lines: after the
    // header, the depth jump is record 2, the 37 good bookmarks are records 3 to 39 and the bad
    // cell is in record 40. It is reported before the jump because the cells of the whole file are
    // checked before the steps of depth.
    const std::vector<Case> cases = {
        {"empty file", "", "The input file is empty."},
        {"byte-order mark only", BOM_BYTES, COLUMNS},
        {"header only", B, "Provide 1 to 10,000 bookmarks; an empty replacement is refused."},
        {"header in other case", "Depth,Title,Page,Color,Bold,Italic\r\n" + GOOD, COLUMNS},
        {"spaces after the commas", "depth, title, page, color, bold, italic\r\n" + GOOD, COLUMNS},
        {"semicolons", "depth;title;page;color;bold;italic\r\n1;'A;1;#000000;false;false\r\n", COLUMNS},
        {"seventh column", "depth,title,page,color,bold,italic,note\r\n" + GOOD, COLUMNS},
        {"two byte-order marks", BOM_BYTES + B + GOOD, COLUMNS},
        {"UTF-16LE with byte-order mark", utf16(HEADER + GOOD, false, true), INVALID},
        {"UTF-16BE with byte-order mark", utf16(HEADER + GOOD, true, true), INVALID},
        {"UTF-16 without byte-order mark", utf16(HEADER + GOOD, false, false), NUL},
        {"single-byte code page", HEADER + "1,'Caf\xE9,1,#000000,false,false\r\n", INVALID},
        {"overlong UTF-8", B + "1,'\xC0\xAF,1,#000000,false,false\r\n", INVALID},
        {"encoded surrogate", B + "1,'\xED\xA0\x80,1,#000000,false,false\r\n", INVALID},
        {"truncated UTF-8 at the end", B + GOOD + "\xE2\x82", INVALID},
        {"text after a closing quote", B + "1,\"'A\"B,1,#000000,false,false\r\n", INVALID},
        {"space after a closing quote", B + "1,\"'A\" ,1,#000000,false,false\r\n", INVALID},
        {"quoted cell left open", B + "1,\"'A,1,#000000,false,false\r\n", INVALID},
        {"cell of 131,073 characters", B + "1,'" + repeat("\xC3\xA9", 131072) + ",1,#000000,false,false\r\n", INVALID},
        {"cell of 131,072 characters read, title refused",
         B + "1,'" + repeat("\xC3\xA9", 131071) + ",1,#000000,false,false\r\n",
         "Bookmark row 1: title must be non-empty text of at most 4,096 characters without control codes."},
        {"syntax fault after the bookmark limit", B + bookmarks(10003) + "\"open", INVALID},
        {"syntax fault after a bad record", B + "x\r\n" + GOOD + GOOD + "1,\"'A\"B,1,#000000,false,false\r\n", INVALID},
        {"syntax fault after a bad header", "depth\r\n" + GOOD + GOOD + "\"open", INVALID},
        {"NUL in the header", "depth\0,title"s + ",page,color,bold,italic\r\n" + GOOD, NUL},
        {"NUL in a quoted title", B + "1,\"'A\0B\",1,#000000,false,false\r\n"s, NUL},
        {"NUL at the end", B + GOOD + "\0"s, NUL},
        {"10,001 bookmarks", B + bookmarks(10000) + "anything\r\n", "CSV may contain at most 10,000 bookmarks."},
        {"blank line", B + GOOD + "\r\n" + GOOD, "CSV record 3: expected exactly six cells."},
        {"extra line end at the end", B + GOOD + "\r\n", "CSV record 3: expected exactly six cells."},
        {"five cells", B + "1,'A,1,#000000,false\r\n", "CSV record 2: expected exactly six cells."},
        {"seven cells", B + "1,'A,1,#000000,false,false,\r\n", "CSV record 2: expected exactly six cells."},
        {"depth +1", B + "+1,'A,1,#000000,false,false\r\n", depth},
        {"depth 1.0", B + "1.0,'A,1,#000000,false,false\r\n", depth},
        {"depth with a space", B + " 1,'A,1,#000000,false,false\r\n", depth},
        {"depth empty", B + ",'A,1,#000000,false,false\r\n", depth},
        {"depth of nine digits", B + "000000001,'A,1,#000000,false,false\r\n", depth},
        {"depth non-ASCII digit", B + "\xD9\xA1,'A,1,#000000,false,false\r\n", depth},
        {"depth 0", B + "0,'A,1,#000000,false,false\r\n",
         "Bookmark row 1: depth must start at 1 and increase by at most one, up to 32."},
        {"page x", B + "1,'A,x,#000000,false,false\r\n", "CSV record 2: page must be a positive whole number."},
        {"page 3001", B + "1,'Too far,3001,#000000,false,false\r\n",
         "Bookmark row 1: page is outside the physical PDF page range."},
        {"bold yes", B + "1,'A,1,#000000,yes,false\r\n", bold},
        {"bold 1", B + "1,'A,1,#000000,1,false\r\n", bold},
        {"bold empty", B + "1,'A,1,#000000,,false\r\n", bold},
        {"italic no", B + "1,'A,1,#000000,false,no\r\n", "CSV record 2: italic must be true or false."},
        {"formula =Totals", B + "1,=Totals,1,#000000,false,false\r\n", formula},
        {"formula after a space", B + "1, -5 dB,1,#000000,false,false\r\n", formula},
        {"formula @", B + "1,@SUM,1,#000000,false,false\r\n", formula},
        {"formula +", B + "1,\"+1, 2\",1,#000000,false,false\r\n", formula},
        {"title beginning with a tab", B + "1,\tIntro,1,#000000,false,false\r\n", formula},
        {"title beginning with a line break", B + "1,\"\nIntro\",1,#000000,false,false\r\n", formula},
        {"lone apostrophe", B + "1,',1,#000000,false,false\r\n",
         "Bookmark row 1: title must be non-empty text of at most 4,096 characters without control codes."},
        {"colour without #", B + "1,'A,1,1F4E79,false,false\r\n",
         "Bookmark row 1: color must use #RRGGBB, for example #000000."},
        {"bad cell in record 40 before a depth jump in record 2",
         B + "2,'Jump,1,#000000,false,false\r\n" + bookmarks(37) + "1,'A,1,#000000,maybe,false\r\n",
         "CSV record 40: bold must be true or false."},
        {"a quoted line break does not start a record",
         B + "1,\"'Two\r\nlines\",1,#000000,false,false\r\n1,'A,1,#000000,maybe,false\r\n",
         "CSV record 3: bold must be true or false."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        auto path = dir.write("in.csv", c.bytes);
        EXPECT_PATCH_ERROR(load_csv((path)), c.sentence);
        // A refused load must leave the user's file byte for byte as it was.
        EXPECT_EQ(read_file(path), c.bytes);
    }
}

// A missing path and a folder get the same sentence, since neither is an existing file.
TEST(Csv, LoadRefusesPathsThatAreNotFiles) {
    TempDir dir;
    EXPECT_PATCH_ERROR(load_csv((dir / "missing.csv")), "The selected input is not an existing file.");
    EXPECT_PATCH_ERROR(load_csv((dir.path())), "The selected input is not an existing file.");
}

// The direct export and the stage export must both keep these rules, so each kind of refusal is
// tried through them.
TEST(Csv, ExportNeverReplacesAFileAndWritesNothingForBadRows) {
    TempDir dir;
    auto existing = dir.write("taken.csv", "mine");
    Rows rows = Rows({row(1, "A", 1)});
    EXPECT_PATCH_ERROR(export_csv(rows, (existing)),
                       "The output already exists. Choose a new filename; overwriting is refused.");
    // The sentence alone does not prove that the file was left alone, so its content is read again
    // after each attempt.
    EXPECT_EQ(read_file(existing), "mine");
    EXPECT_PATCH_ERROR(export_csv_stage(rows, (existing)),
                       "The output already exists. Choose a new filename; overwriting is refused.");
    EXPECT_EQ(read_file(existing), "mine");

    EXPECT_PATCH_ERROR(export_csv(Rows(), (dir / "none.csv")),
                       "Provide 1 to 10,000 bookmarks; an empty replacement is refused.");
    // A first row at depth 2 breaks the rule that depth starts at 1. The rows are judged before
    // the output is created, so none.csv must not exist after either call.
    EXPECT_PATCH_ERROR(export_csv_stage(Rows({row(2, "A", 1)}), (dir / "none.csv")),
                       "Bookmark row 1: depth must start at 1 and increase by at most one, up to 32.");
    EXPECT_FALSE(fs::exists(dir / "none.csv"));
}

// The after_write hook runs between the writing of the stage and the reading back, so each case
// can swap the file for an edited one and see whether the verification notices.
TEST(Csv, AStageThatDoesNotReadBackAsItsRowsIsRefused) {
    TempDir dir;
    const Rows rows = Rows({row(1, "Alpha", 1), row(2, "Beta", 2)});
    struct Case {
        const char* name;
        std::function<std::string(std::string)> edit;
        const char* sentence;
    };
    // Beta becomes Zeta, and the added Gamma record is well formed, so both files load without
    // complaint and only the comparison with the rows can refuse them. The byte 0xFF already fails
    // while loading, so that case gives the loader's own sentence.
    const Case cases[] = {
        {"a title changed", [](std::string s) { s[s.find("Beta")] = 'Z'; return s; },
         "CSV round-trip verification failed. No final CSV was published."},
        {"a row more", [](std::string s) { return s + "1,'Gamma,3,#000000,false,false\r\n"; },
         "CSV round-trip verification failed. No final CSV was published."},
        {"bytes that are no UTF-8", [](std::string s) { s[s.find("Beta")] = '\xff'; return s; }, INVALID_CSV},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CsvStageHooks hooks;
        hooks.after_write = [&](const fs::path& stage) {
            std::string edited = c.edit(read_file(stage));
            fs::remove(stage);
            dir.write(stage.filename().string(), edited);
        };
        // The folder is shared by the cases, and a stage is refused if its name is taken, so the
        // counter gives each case a new name.
        EXPECT_PATCH_ERROR(_export_csv_stage(rows, (dir / (".ostrevane-" + std::to_string(++n) + ".csv")), hooks),
                           c.sentence);
    }
}

TEST(Csv, StageResultDescribesTheFileOnDisk) {
    TempDir dir;
    Rows rows = Rows({row(1, "A, b", 1, "#00ff00"), row(2, "=B", 2), row(1, "C", 3, "#000000", true)});
    const StageResult result = export_csv_stage(rows, (dir / ".ostrevane-0123.csv"));
    std::string data = read_file(dir / ".ostrevane-0123.csv");
    // As a worker sends it.
    const Json record = to_json(result);
    // Comparing the list of keys checks their order too, and shows that the record of a CSV has no
    // extra key for PDF details.
    std::vector<std::string> keys;
    for (const auto& item : record.items()) keys.push_back(item.key());
    EXPECT_EQ(keys, (std::vector<std::string>{"output_path", "sha256", "bytes", "row_count", "kind"}));
    EXPECT_EQ(record["output_path"], (dir / ".ostrevane-0123.csv").string());
    EXPECT_EQ(result.output_path, dir / ".ostrevane-0123.csv");
    // The digest and the size describe the file as it lies on disk, including its byte-order mark,
    // quotes and apostrophes.
    EXPECT_EQ(result.sha256, sha256_hex(data));
    EXPECT_TRUE(record["bytes"].is_number_integer());
    EXPECT_EQ(result.bytes, data.size());
    EXPECT_EQ(result.row_count, 3);
    EXPECT_EQ(result.kind, StagedKind::csv);
    EXPECT_FALSE(result.pdf);
    // The row was given with a lower-case colour and comes back in upper case.
    rows[0].color = "#00FF00";
    EXPECT_EQ(load_csv((dir / ".ostrevane-0123.csv")), rows);
}

// Rows that pass the gate can still make a CSV above the size any file may have (titles of
// characters that take three bytes in UTF-8). The export says so in its own words, before it
// writes anything, rather than blaming the file it would have read back.
TEST(Csv, AnExportAbove100MiBIsRefusedBeforeAnythingIsWritten) {
    TempDir dir;
    std::string title;
    for (int i = 0; i < 4096; ++i) title += "\xe4\xb8\x80";  // U+4E00
    // Both the title length and the number of rows are exactly at their limits, so the row checks
    // pass. Each title takes 4,096 x 3 = 12,288 bytes, and 10,000 of them take 122,880,000 bytes,
    // more than the 104,857,600 bytes of 100 MiB even before the other cells are counted.
    const Rows rows(10000, row(1, title, 1));
    const char* TOO_LARGE = "The resulting CSV exceeds 100 MiB; no output was created.";
    EXPECT_PATCH_ERROR(export_csv(rows, dir / "big.csv"), TOO_LARGE);
    EXPECT_PATCH_ERROR(export_csv_stage(rows, dir / "stage.csv"), TOO_LARGE);
    // An empty folder shows that neither call left an output, a stage or part of one.
    EXPECT_TRUE(fs::is_empty(dir.path()));
}
