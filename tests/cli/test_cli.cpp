// ostrevane-cli end to end: every command on files made here, the refusal path with its exit
// code and its exact sentence, and wrong usage.

#include "core/digest.h"
#include "core/files.h"
#include "platform/platform.h"
#include "publication/publication.h"
#include "core/offset_text.h"
#include "worker/worker.h"

#include "cli/cli_run.h"
#include "support/pdf_builder.h"
#include "support/rich_pdf.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace ostrevane::cli {
namespace {

namespace fs = std::filesystem;
using core::Json;
using testing::read_file;
using testing::TempDir;

// Three bookmarks: "Intro" (page 1), "Part A" (page 2, red, bold) with the child "Detail" (page 3, italic).
std::string bookmarked_pdf() {
    // The pages take object numbers 3 to 6, in page order, so 7 is the first free number for the
    // outline root and the catalogue entry passed here must name that same number. The
    // destinations below rely on this layout: object 3 is page 1, 4 is page 2 and 5 is page 3. A
    // change to the page count moves the free numbers, and then each reference from 7 to 10 has to
    // move with it.
    auto b = testing::simple_pdf(4, "/Outlines 7 0 R");
    // In an outline root, Count is the number of entries visible at all levels, not just the top
    // one: Intro, Part A and the child Detail make 3, while First and Last name only the two
    // top-level entries.
    b.set(7, "<< /Type /Outlines /First 8 0 R /Last 9 0 R /Count 3 >>");
    b.set(8, "<< /Title (Intro) /Parent 7 0 R /Next 9 0 R /Dest [3 0 R /Fit] >>");
    // The colour and style entries are what the expected rows are checked against: C [1 0 0] is
    // full red and must read back as #FF0000, and in F the bit of value 2 means bold, the bit of
    // value 1 italic. Count 1 shows the item open with its one child.
    b.set(9, "<< /Title (Part A) /Parent 7 0 R /Prev 8 0 R /First 10 0 R /Last 10 0 R /Count 1 "
             "/Dest [4 0 R /Fit] /C [1 0 0] /F 2 >>");
    // This item hangs from object 9 alone and has no siblings, so its depth of 2 comes purely from
    // the nesting. It has no C entry, which reads back as black, #000000.
    b.set(10, "<< /Title (Detail) /Parent 9 0 R /Dest [5 0 R /Fit] /F 1 >>");
    return b.build();
}

// The same three bookmarks as rows, in reading order with pages counted from 1. They serve both as
// the expected result of reading bookmarked_pdf() and as the content of the rows files that other
// tests pass in, so a change to that PDF must be repeated here, and the offsets and page counts in
// those tests checked again.
const Json BOOKMARKS = Json::array({row(1, "Intro", 1), row(1, "Part A", 2, "#FF0000", true), row(2, "Detail", 3, "#000000", false, true)});

// No stage file of ours may stay behind in `folder`.
void expect_no_stage_files(const fs::path& folder) {
    // Looks at the direct entries only, so a test that uses subfolders must check those
    // separately. The check inside does not stop at the first hit: each file left behind is
    // reported with its path.
    for (const auto& entry : fs::directory_iterator(folder)) {
        EXPECT_FALSE(entry.path().filename().string().starts_with(".ostrevane-")) << entry.path();
    }
}

// Checks the answer of a command that made a file against the file itself. A failed ASSERT in here
// returns from this helper only, so the calling test still runs on after it.
void expect_published(const Json& result, const fs::path& out, const char* kind) {
    ASSERT_TRUE(result.is_object());
    EXPECT_EQ(result["kind"], kind);
    // The published name, not the temporary one the worker wrote, which is gone by now.
    ASSERT_TRUE(result["output_path"].is_string()) << result.dump();
    // Compared as paths, not as text, and against the absolute form: a command given a relative
    // name must still answer with the full path. The test that saves to the bare name "-h" depends
    // on this.
    EXPECT_EQ(core::path_from_utf8(result["output_path"].get<std::string>()), fs::absolute(out));
    // Size and digest are taken afresh from the file on disk, so an answer that described other
    // bytes than the published ones would fail here.
    EXPECT_EQ(result["bytes"], fs::file_size(out));
    EXPECT_EQ(result["sha256"], core::sha256_hex(read_file(out)));
    expect_no_stage_files(out.parent_path());
}

// The whole object is compared at once, so a missing key fails and so does an extra one. The path
// must come back exactly as it was given.
TEST(Cli, ReadPrintsTheSourceInfo) {
    TempDir dir;
    const auto source = dir.write("source.pdf", bookmarked_pdf());
    CliRun run = cli({"read", source.string()});
    ASSERT_EQ(run.exit_code, 0) << run.err;
    EXPECT_EQ(run.err, "");
    Json info = out_json(run);
    EXPECT_EQ(info, (Json{{"path", source.string()},
                          {"sha256", core::sha256_hex(read_file(source))},
                          {"pages", 4},
                          {"rows", BOOKMARKS}}));
}

// Sends the same three rows through each source the command accepts: JSON, a PDF's bookmarks, and
// a CSV made by the command itself. Each step feeds the next, which is why the exit codes are
// asserted: a later step would have no file to read.
TEST(Cli, ExportsRowsFromEachKindOfSourceAndLoadsThemBack) {
    TempDir dir;
    const auto pdf = dir.write("source.pdf", bookmarked_pdf());
    const auto json = dir.write("rows.json", BOOKMARKS.dump());
    CliRun from_json = cli({"export-csv", json.string(), (dir / "from-json.csv").string()});
    ASSERT_EQ(from_json.exit_code, 0) << from_json.err;
    expect_published(out_json(from_json), dir / "from-json.csv", "CSV");
    EXPECT_EQ(out_json(from_json)["row_count"], 3);

    CliRun from_pdf = cli({"export-csv", pdf.string(), (dir / "from-pdf.csv").string()});
    ASSERT_EQ(from_pdf.exit_code, 0) << from_pdf.err;
    expect_published(out_json(from_pdf), dir / "from-pdf.csv", "CSV");

    CliRun from_csv = cli({"export-csv", (dir / "from-pdf.csv").string(), (dir / "from-csv.csv").string()});
    ASSERT_EQ(from_csv.exit_code, 0) << from_csv.err;
    // Comparing bytes rather than parsed rows shows two things: the CSV written does not depend on
    // where the rows came from, and exporting an exported file changes nothing.
    EXPECT_EQ(read_file(dir / "from-csv.csv"), read_file(dir / "from-json.csv"));
    EXPECT_EQ(read_file(dir / "from-pdf.csv"), read_file(dir / "from-json.csv"));

    CliRun loaded = cli({"load-csv", (dir / "from-csv.csv").string()});
    ASSERT_EQ(loaded.exit_code, 0) << loaded.err;
    // Closes the circle: depth, colour and both style flags must survive the CSV with their JSON
    // types, since numbers and booleans that came back as text would not compare equal.
    EXPECT_EQ(out_json(loaded), BOOKMARKS);
}

// The offset text gathers several allowed oddities in one value: blanks on both sides, a plus
// sign, a leading zero, an underscore between digits and a digit outside ASCII. Read together they
// give 02, that is 2.
TEST(Cli, PlansWithTheOffsetReadAsTheDesktopReadsIt) {
    TempDir dir;
    // Five pages are just enough: the last row is on page 3, and 3 + 2 = 5 is still inside the
    // target. With one page fewer the plan would be refused instead.
    const auto target = dir.write("target.pdf", testing::simple_pdf(5).build());
    const auto rows = dir.write("rows.json", BOOKMARKS.dump());
    CliRun run = cli({"plan", target.string(), rows.string(), "--offset", " +0_\u0662 "});  // ARABIC-INDIC TWO
    ASSERT_EQ(run.exit_code, 0) << run.err;
    Json plan = out_json(run);
    EXPECT_EQ(plan["offset"], 2);
    EXPECT_EQ(plan["pages"], 5);
    EXPECT_EQ(plan["existing_bookmarks"], 0);
    ASSERT_EQ(plan["rows"].size(), 3u);
    EXPECT_EQ(plan["rows"][0]["page"], 3);
    EXPECT_EQ(plan["rows"][2]["page"], 5);
}

TEST(Cli, SavesANewPdfWhoseBookmarksAreTheRows) {
    TempDir dir;
    const auto target = dir.write("target.pdf", testing::simple_pdf(5).build());
    // Kept from before the run, to show at the end of the save that the target itself was left
    // byte for byte as it was.
    const std::string target_bytes = read_file(target);
    const auto rows = dir.write("rows.json", BOOKMARKS.dump());
    const auto out = dir / "out.pdf";
    // Here the offset is joined to its option with "=", while the plan test passes it as a
    // separate argument; both spellings have to work.
    CliRun run = cli({"save", target.string(), rows.string(), out.string(), "--offset=1"});
    ASSERT_EQ(run.exit_code, 0) << run.err;
    Json result = out_json(run);
    expect_published(result, out, "PDF");
    EXPECT_EQ(result["row_count"], 3);
    EXPECT_EQ(result["pages"], 5);
    EXPECT_EQ(read_file(target), target_bytes);

    CliRun back = cli({"read", out.string()});
    ASSERT_EQ(back.exit_code, 0) << back.err;
    // The expected rows are shifted by hand, pages 1, 2, 3 becoming 2, 3, 4, and everything else
    // is left alone, so reading the new file back also proves that titles, depths, colours and
    // styles were written.
    Json shifted = BOOKMARKS;
    for (auto& r : shifted) r["page"] = r["page"].get<int>() + 1;
    EXPECT_EQ(out_json(back)["rows"], shifted);
}

// Runs a table of refusals in one folder. Each must end with exit code 1, one sentence on standard
// error and nothing on standard output. The cases share the output names never.pdf and never.csv,
// and their absence is checked once, after the loop.
TEST(Cli, ARefusalExitsOneWithTheSentenceAlone) {
    TempDir dir;
    const auto rows = dir.write("rows.json", BOOKMARKS.dump());
    const auto taken = dir.write("taken.csv", "mine");
    // Two pages on purpose: the third row points at page 3, which makes this target the one that
    // refuses BOOKMARKS when no offset is given. Cases that need the rows to pass use the
    // five-page file instead, as the one with the overlong output name does.
    const auto target = dir.write("target.pdf", testing::simple_pdf(2).build());
    const auto five_pages = dir.write("five.pdf", testing::simple_pdf(5).build());
    // 60,000 levels: far deeper than any stack takes in recursion.
    const auto deep = dir.write("deep.json", std::string(60000, '[') + std::string(60000, ']'));
    const std::string ROWS_TOO_DEEP = "The rows file nests lists or records more than 64 levels deep.";
    // Valid JSON whose title is no valid Unicode: the row gate's to refuse.
    const auto surrogate = dir.write("surrogate.json", R"([{"depth": 1, "title": "A\ud800", "page": 1, "color": "#000000",
        "bold": false, "italic": false}])");
    // The raw string keeps the escape as written, so the file holds a backslash, a "u" and four
    // digits, and it is the program's JSON reader that meets the half of a surrogate pair.
    const std::string LONE_SURROGATE = "Bookmark row 1: title contains invalid Unicode.";
    auto listed_twice = testing::simple_pdf(2);
    // Count is 3 to agree with the three entries in Kids, so the page tree is consistent in its
    // numbers and the second mention of object 3 is the only thing left to refuse.
    listed_twice.set(2, "<< /Type /Pages /Kids [3 0 R 4 0 R 3 0 R] /Count 3 >>");
    const auto repeated_page = dir.write("repeated-page.pdf", listed_twice.build());
    const std::string REPEATED_PAGE = "The PDF contains repeated physical page references.";
    const auto empty_rows = dir.write("empty.json", "[]");
    // Used where the rows list is empty as well, so two faults are present at once and the
    // sentence shows which check comes first.
    const std::string BAD_OFFSET = "Page offset must be a whole number between -3000 and 3000.";
    // A field given twice in a row, even with a valid value last: which value was meant is not
    // for us to guess.
    const auto repeated_field = dir.write("repeated.json", R"([
        {"depth": 1, "title": "A", "page": 1, "color": "#000000", "bold": false, "italic": false},
        {"depth": 1, "title": "B", "page": "one", "color": "#000000", "bold": false, "italic": false, "page": 2}])");
    // The number is the row's place in the list counted from 1. The sentence is about the set of
    // fields, not about the page value, although "one" would be a wrong page as well.
    const std::string REPEATED_FIELD = "Bookmark row 2: use exactly depth, title, page, color, bold and italic.";
    // A fault in an earlier row is named first; a repeated field before a fault in a later row.
    const auto earlier_fault = dir.write("earlier.json", R"([
        {"depth": 2, "title": "A", "page": 1, "color": "#000000", "bold": false, "italic": false},
        {"depth": 1, "depth": 1, "title": "B", "page": 1, "color": "#000000", "bold": false, "italic": false}])");
    // Row 2 gives its title twice with the same value, which must still count as a repeat, and row
    // 3 has a colour that is not allowed. The expected sentence names row 2, the earlier of the
    // two.
    const auto later_fault = dir.write("later.json", R"([
        {"depth": 1, "title": "A", "page": 1, "color": "#000000", "bold": false, "italic": false},
        {"depth": 1, "title": "B", "title": "B", "page": 1, "color": "#000000", "bold": false, "italic": false},
        {"depth": 1, "title": "C", "page": 1, "color": "red", "bold": false, "italic": false}])");
    struct Case {
        const char* name;
        std::vector<std::string> args;
        std::string sentence;
    };
    // Several entries hold two faults to pin the order of checks: the offset is judged before the
    // rows, the rows before the target file is looked at, and an earlier row before a later one.
    // The two offset sentences differ by kind: 99999999999999999999 does not fit in 64 bits and
    // counts as not whole, while 5000 is read and then found out of range.
    const Case cases[] = {
        {"existing output", {"export-csv", rows.string(), taken.string()},
         "This file already exists. Choose a new filename; Ostrevane never overwrites a file."},
        {"offset not a whole number", {"plan", target.string(), rows.string(), "--offset", "2.5"}, core::OFFSET_NOT_WHOLE},
        {"offset beyond 64 bits", {"plan", target.string(), rows.string(), "--offset", "99999999999999999999"},
         core::OFFSET_NOT_WHOLE},
        {"rows file not JSON", {"plan", target.string(), dir.write("bad.json", "[{").string()},
         "The rows file is not valid JSON."},
        {"missing source", {"read", (dir / "missing.pdf").string()}, core::NOT_A_FILE},
        {"offset out of range", {"plan", target.string(), rows.string(), "--offset", "5000"},
         "Page offset must be a whole number between -3000 and 3000."},
        {"rows judged by the row gate", {"plan", target.string(), dir.write("kinds.json", R"([{"depth": 1, "title": "A",
          "page": "1", "color": "#000000", "bold": false, "italic": false}])").string()},
         "Bookmark row 1: page is outside the physical PDF page range."},
        {"page beyond the target", {"save", target.string(), rows.string(), (dir / "never.pdf").string()},
         "Bookmark row 3: page is outside the physical PDF page range."},
        {"rows nested deeply to plan", {"plan", target.string(), deep.string()}, ROWS_TOO_DEEP},
        {"rows nested deeply to save", {"save", target.string(), deep.string(), (dir / "never.pdf").string()},
         ROWS_TOO_DEEP},
        {"rows nested deeply to export", {"export-csv", deep.string(), (dir / "never.csv").string()}, ROWS_TOO_DEEP},
        {"output name too long", {"save", five_pages.string(), rows.string(), (dir / (std::string(300, 'n') + ".pdf")).string()},
         "The file name is too long for this folder. Choose a shorter name."},
        {"a lone surrogate in a title to plan", {"plan", target.string(), surrogate.string()}, LONE_SURROGATE},
        {"a lone surrogate in a title to export", {"export-csv", surrogate.string(), (dir / "never.csv").string()},
         LONE_SURROGATE},
        {"a page listed twice to read", {"read", repeated_page.string()}, REPEATED_PAGE},
        {"a page listed twice to plan", {"plan", repeated_page.string(), rows.string()}, REPEATED_PAGE},
        {"the offset before the rows to plan", {"plan", target.string(), empty_rows.string(), "--offset", "-5000"},
         BAD_OFFSET},
        {"the offset before the rows to save",
         {"save", target.string(), empty_rows.string(), (dir / "never.pdf").string(), "--offset=-5000"}, BAD_OFFSET},
        {"the rows before the target", {"plan", (dir / "missing.pdf").string(), empty_rows.string()},
         "Provide 1 to 10,000 bookmarks; an empty replacement is refused."},
        {"a repeated field to plan", {"plan", target.string(), repeated_field.string()}, REPEATED_FIELD},
        {"a repeated field to export", {"export-csv", repeated_field.string(), (dir / "never.csv").string()},
         REPEATED_FIELD},
        {"a fault in a row before a repeated field", {"plan", target.string(), earlier_fault.string()},
         "Bookmark row 1: depth must start at 1 and increase by at most one, up to 32."},
        {"a repeated field before a fault in a later row", {"plan", target.string(), later_fault.string()},
         REPEATED_FIELD},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CliRun run = cli(c.args);
        EXPECT_EQ(run.exit_code, 1);
        // Compared in full, not searched: the sentence and one line end, with no program name
        // before it and no usage after it.
        EXPECT_EQ(run.err, c.sentence + "\n");
        EXPECT_EQ(run.out, "");
    }
    // The existing output must keep its content, since a refusal that came after the file had been
    // emptied would still print the right sentence.
    EXPECT_EQ(read_file(taken), "mine");
    EXPECT_FALSE(fs::exists(dir / "never.pdf"));
    EXPECT_FALSE(fs::exists(dir / "never.csv"));
    expect_no_stage_files(dir.path());
}

#ifndef _WIN32
// Paths travel to workers as JSON text: a name that is not UTF-8 is refused with a sentence
// that says so, whether it is given, reached through a link or is the working folder's. (A
// Windows name is UTF-16 and always reaches us as text.)
TEST(Cli, ANameThatIsNotTextIsRefusedInOurWords) {
    TempDir dir;
    const auto rows = dir.write("rows.json", BOOKMARKS.dump());
    const auto target = dir.write("target.pdf", testing::simple_pdf(5).build());
    // The dot matters to the compiler: a hex escape takes in as many hex digits as follow it, and
    // the dot ends this one after E9. That byte alone, followed by a dot, is not valid UTF-8.
    const auto latin = dir.write("caf\xE9.pdf", testing::simple_pdf(1).build());
    // The link's own name is plain text; only the file it leads to has the other kind of name. The
    // refusal must therefore look at the resolved path as well as the given one.
    fs::create_symlink(latin, dir / "link.pdf");
    fs::create_directory(dir / "d\xFF");
    struct Case {
        const char* name;
        fs::path folder;
        std::vector<std::string> args;
    };
    // Each case has exactly one name that is not text, so the refusal can only be about that one.
    // In the last case both arguments are fine and the bad bytes come from the folder that the
    // relative output name is resolved in.
    const Case cases[] = {
        {"source name", dir.path(), {"read", latin.string()}},
        {"target name", dir.path(), {"plan", latin.string(), rows.string()}},
        {"output name of a CSV", dir.path(), {"export-csv", rows.string(), "o\xFF.csv"}},
        {"output name of a PDF", dir.path(), {"save", target.string(), rows.string(), "o\xFF.pdf"}},
        {"a link to such a name", dir.path(), {"read", "link.pdf"}},
        {"the working folder's name", dir / "d\xFF", {"export-csv", rows.string(), "out.csv"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CliRun run = cli_in(c.folder, c.args);
        EXPECT_EQ(run.exit_code, 1);
        EXPECT_EQ(run.err, std::string(core::NAME_NOT_TEXT) + "\n");
        EXPECT_EQ(run.out, "");
    }
    EXPECT_FALSE(fs::exists(dir / "o\xFF.csv"));
    EXPECT_FALSE(fs::exists(dir / "o\xFF.pdf"));
    // The stage check below does not look into subfolders, so this folder is checked on its own;
    // being empty rules out both an output and a stage file.
    EXPECT_TRUE(fs::is_empty(dir / "d\xFF"));
    expect_no_stage_files(dir.path());
}
#endif

TEST(Cli, AnEmptyOutputNameIsAnInvalidPath) {
    TempDir dir;
    const auto rows = dir.write("rows.json", BOOKMARKS.dump());
    const auto target = dir.write("target.pdf", testing::simple_pdf(5).build());
    // The empty string is still an argument of its own, so the count is right and the command is
    // well formed. That is why the expected exit code is 1, a refusal, and not 2, wrong usage.
    const std::vector<std::string> cases[] = {
        {"export-csv", core::utf8_from_path(rows), ""},
        {"save", core::utf8_from_path(target), core::utf8_from_path(rows), ""},
    };
    for (const auto& args : cases) {
        SCOPED_TRACE(args[0]);
        CliRun run = cli(args);
        EXPECT_EQ(run.exit_code, 1);
        EXPECT_EQ(run.err, std::string(core::BAD_PATH) + "\n");
        EXPECT_EQ(run.out, "");
    }
    expect_no_stage_files(dir.path());
}

TEST(Cli, AStageThatIsNotPublishedIsRemoved) {
    TempDir dir;
    // Valid JSON with all six fields, so it gets as far as the judging of rows; there it fails
    // because the first row must have depth 1.
    const auto rows = dir.write("rows.json", R"([{"depth": 2, "title": "A", "page": 1, "color": "#000000",
        "bold": false, "italic": false}])");
    CliRun run = cli({"export-csv", rows.string(), (dir / "out.csv").string()});
    EXPECT_EQ(run.exit_code, 1);
    EXPECT_EQ(run.err, "Bookmark row 1: depth must start at 1 and increase by at most one, up to 32.\n");
    EXPECT_FALSE(fs::exists(dir / "out.csv"));
    expect_no_stage_files(dir.path());
}

// A stage that the worker never created needs no cleanup: the refusal is the one sentence,
// with no report about removing what was never there.
TEST(Cli, AStageThatWasNeverCreatedIsNotReportedAsLeftBehind) {
    TempDir dir;
    const auto rows = dir.write("rows.json", BOOKMARKS.dump());
    const auto target = dir.write("target.pdf", testing::simple_pdf(5).build());
    // An ordinary file stands where the output's folder should be, so nothing can be created
    // beneath it, neither the output nor a stage file.
    const auto file = dir.write("a-file", "not a folder");
    const std::vector<std::string> cases[] = {
        {"export-csv", rows.string(), (file / "out.csv").string()},
        {"save", target.string(), rows.string(), (file / "out.pdf").string()},
    };
    for (const auto& args : cases) {
        SCOPED_TRACE(args[0]);
        CliRun run = cli(args);
        EXPECT_EQ(run.exit_code, 1);
        // The exact comparison carries this test: a second line about a file that could not be
        // removed would make it fail.
        EXPECT_EQ(run.err, "Cannot create the output file. Check the folder and available disk space.\n");
    }
    EXPECT_EQ(read_file(file), "not a folder");
}

#ifndef _WIN32
// Nor is one in a folder whose name cannot be resolved at all: too long, or a loop of links.
TEST(Cli, AStageInAFolderThatCannotBeNamedIsNotReportedAsLeftBehind) {
    TempDir dir;
    const auto rows = dir.write("rows.json", BOOKMARKS.dump());
    const auto target = dir.write("target.pdf", testing::simple_pdf(5).build());
    // A link that points to itself never resolves. The folder name of 300 characters below fails
    // for another reason: it is longer than the 255 bytes that common file systems allow for one
    // name.
    fs::create_symlink("loop", dir / "loop");
    const fs::path too_long = dir / std::string(300, 'd');
    const std::vector<std::string> cases[] = {
        {"export-csv", rows.string(), (dir / "loop" / "out.csv").string()},
        {"save", target.string(), rows.string(), (dir / "loop" / "out.pdf").string()},
        {"export-csv", rows.string(), (too_long / "out.csv").string()},
        {"save", target.string(), rows.string(), (too_long / "out.pdf").string()},
    };
    for (const auto& args : cases) {
        // Traced by the output path and not by the command, because each command appears twice and
        // only the path tells the loop from the long name.
        SCOPED_TRACE(args.back());
        CliRun run = cli(args);
        EXPECT_EQ(run.exit_code, 1);
        EXPECT_EQ(run.err, "Choose a valid local file path.\n");
        EXPECT_EQ(run.out, "");
    }
    expect_no_stage_files(dir.path());
}

// What the command prints is its answer: a write to standard output that fails (a full device,
// a closed output) is a refusal, never a silent success.
TEST(Cli, AnAnswerThatCannotBeWrittenIsARefusal) {
    TempDir dir;
    const auto source = dir.write("source.pdf", bookmarked_pdf());
    const auto rows = dir.write("rows.json", BOOKMARKS.dump());
    const auto target = dir.write("target.pdf", testing::simple_pdf(5).build());
    const std::string NOT_WRITTEN = "The answer could not be written to standard output.";
    // Commands that create a file need their own sentence: by the time the answer fails to print
    // the file is already in place, and a plain failure would suggest that nothing was saved.
    const std::string SAVED_NOT_TOLD = "The new file was saved, but the answer could not be written to standard output.";
    // Made by a normal run first, because the load-csv case needs a proper CSV to read; its output
    // then fails for no other reason than the device.
    CliRun csv = cli({"export-csv", rows.string(), (dir / "rows.csv").string()});
    ASSERT_EQ(csv.exit_code, 0) << csv.err;
    struct Case {
        const char* name;
        const char* redirection;
        std::vector<std::string> args;
        std::string sentence;
    };
    const Case cases[] = {
        {"read into a full device", ">/dev/full", {"read", source.string()}, NOT_WRITTEN},
        {"load-csv into a full device", ">/dev/full", {"load-csv", (dir / "rows.csv").string()}, NOT_WRITTEN},
        {"plan into a full device", ">/dev/full", {"plan", target.string(), rows.string()}, NOT_WRITTEN},
        {"read with a closed output", ">&-", {"read", source.string()}, NOT_WRITTEN},
        {"plan with a closed output", ">&-", {"plan", target.string(), rows.string()}, NOT_WRITTEN},
        {"save into a full device", ">/dev/full", {"save", target.string(), rows.string(), (dir / "saved.pdf").string()},
         SAVED_NOT_TOLD},
        {"export with a closed output", ">&-", {"export-csv", rows.string(), (dir / "exported.csv").string()},
         SAVED_NOT_TOLD},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The redirection is applied by the shell as it turns into the program, and it touches
        // standard output alone. Standard error still goes to the file that run_program reads, so
        // the sentence can be checked. Writing to /dev/full fails as on a full disk, and ">&-"
        // starts the program with the descriptor closed.
        CliRun run = cli_through_shell(std::string("exec \"$@\" ") + c.redirection, "sh", c.args);
        EXPECT_EQ(run.exit_code, 1);
        EXPECT_EQ(run.err, c.sentence + "\n");
    }
    // The saves themselves were done, and published as they should be.
    EXPECT_TRUE(fs::exists(dir / "saved.pdf"));
    EXPECT_TRUE(fs::exists(dir / "exported.csv"));
    expect_no_stage_files(dir.path());
}

// "~" means the home folder in every path of a command, the output's included.
TEST(Cli, EveryPathOfACommandExpandsTheHomeFolder) {
    TempDir home;
    TempDir work;
    home.write("target.pdf", testing::simple_pdf(5).build());
    home.write("rows.json", BOOKMARKS.dump());
    // HOME is pointed at a temporary folder, so the real home is not touched. The arguments reach
    // the program through "$@", and a shell does not expand "~" in the result of an expansion, so
    // the program itself has to do it.
    const std::string script = "cd \"$0\" && HOME=" + testing::shell_quote(home.path().string()) +
                               " && export HOME && exec \"$@\"";
    const std::vector<std::string> commands[] = {
        {"save", "~/target.pdf", "~/rows.json", "~/out.pdf"},
        {"export-csv", "~/rows.json", "~/out.csv"},
    };
    for (const auto& args : commands) {
        SCOPED_TRACE(args[0]);
        CliRun run = cli_through_shell(script, work.path().string(), args);
        ASSERT_EQ(run.exit_code, 0) << run.err;
        const bool pdf = args[0] == "save";
        expect_published(out_json(run), home / (pdf ? "out.pdf" : "out.csv"), pdf ? "PDF" : "CSV");
    }
    // The command runs in this folder, so a "~" taken literally would be a relative name here.
    EXPECT_FALSE(fs::exists(work / "~"));
}

// Help is asked for in the command's place only; "-h" where a path stands is that path.
TEST(Cli, HelpOnlyInPlaceOfACommand) {
    TempDir dir;
    dir.write("target.pdf", testing::simple_pdf(5).build());
    dir.write("rows.json", BOOKMARKS.dump());
    // This must run before the save below, which creates a file called "-h" in the same folder;
    // after that, reading "-h" would find a file and fail in another way.
    CliRun read = cli_in(dir.path(), {"read", "-h"});
    EXPECT_EQ(read.exit_code, 1);
    EXPECT_EQ(read.err, "The selected input is not an existing file.\n");
    EXPECT_EQ(read.out, "");

    CliRun saved = cli_in(dir.path(), {"save", "target.pdf", "rows.json", "-h"});
    ASSERT_EQ(saved.exit_code, 0) << saved.err;
    expect_published(out_json(saved), dir / "-h", "PDF");

    for (const char* help : {"-h", "--help"}) {
        SCOPED_TRACE(help);
        CliRun run = cli({help});
        EXPECT_EQ(run.exit_code, 0);
        EXPECT_TRUE(run.out.starts_with("usage: ostrevane-cli")) << run.out;
        EXPECT_EQ(run.err, "");
    }
}
#endif

// A worker child runs only when a parent started it as one: by hand, whatever its arguments,
// the entry refuses before it reads anything, and no file is written.
TEST(Cli, TheWorkersEntryRefusesToRunByHand) {
    TempDir dir;
    const fs::path csv = dir / "by-hand.csv";
    // A complete request for an export, given on standard input and not on a channel. If the entry
    // were to read and run it, by-hand.csv could appear, which is what makes the check for its
    // absence meaningful.
    Json request = {{"operation", "export_csv_stage"}, {"args", Json::array({BOOKMARKS, core::utf8_from_path(csv)})}};
    // The true parent of the child, since run_program starts it directly. The id is thus right in
    // the cases that give one, and they are refused for want of a channel: the first two have too
    // few arguments to name any, the other three name something that is not one.
    const std::string parent = std::to_string(platform::current_process_id());
    const std::vector<std::string> cases[] = {
        {worker::WORKER_FLAG},
        {worker::WORKER_FLAG, parent},
        {worker::WORKER_FLAG, parent, "7"},
        {worker::WORKER_FLAG, parent, "2"},
        {worker::WORKER_FLAG, parent, "no channel"},
    };
    for (const auto& args : cases) {
        SCOPED_TRACE(args.size());
        CliRun run = run_program(OSTREVANE_CLI, args, request.dump());
        EXPECT_EQ(run.exit_code, 2);
        EXPECT_EQ(run.err, "This entry is for Ostrevane's own file workers and runs only when Ostrevane starts it.\n");
        EXPECT_EQ(run.out, "");
        EXPECT_FALSE(fs::exists(csv));
    }
    expect_no_stage_files(dir.path());
}

TEST(Cli, WrongUsageExitsTwoWithTheUsage) {
    // The files named here need not exist: the shape of the command line is judged before a file
    // is opened, so the exit code is 2 and not the 1 of a missing file. A rows file ending in .txt
    // is wrong usage too, and help counts only when it stands alone.
    const std::vector<std::vector<std::string>> cases = {
        {},
        {"frobnicate"},
        {"read"},
        {"read", "a.pdf", "b.pdf"},
        {"read", "a.pdf", "--offset", "1"},
        {"plan", "t.pdf", "rows.json", "--offset"},
        {"plan", "t.pdf", "rows.json", "--offset", "1", "--offset", "2"},
        {"plan", "t.pdf", "rows.txt"},
        {"export-csv", "rows.txt", "out.csv"},
        {"save", "t.pdf", "rows.csv"},
        {"load-csv", "--verbose", "x.csv"},
        {"plan", "t.pdf", "rows.json", "--help"},
        {"--help", "read", "a.pdf"},
        {"-h", "save"},
    };
    for (const auto& args : cases) {
        // The whole command line is the trace, as several cases begin with the same command; for
        // the empty case the trace is empty.
        std::string joined;
        for (const auto& a : args) joined += a + " ";
        SCOPED_TRACE(joined);
        CliRun run = cli(args);
        EXPECT_EQ(run.exit_code, 2);
        // Unlike a refusal, which is the sentence alone, wrong usage begins with the program's
        // name and has the usage somewhere after it.
        EXPECT_TRUE(run.err.starts_with("ostrevane-cli: ")) << run.err;
        EXPECT_NE(run.err.find("usage: ostrevane-cli"), std::string::npos);
        EXPECT_EQ(run.out, "");
    }
    // Help that was asked for is an answer: the same usage text goes to standard output with exit
    // code 0, and standard error stays empty.
    CliRun help = cli({"--help"});
    EXPECT_EQ(help.exit_code, 0);
    EXPECT_TRUE(help.out.starts_with("usage: ostrevane-cli")) << help.out;
    EXPECT_EQ(help.err, "");
}

}  // namespace
}  // namespace ostrevane::cli
