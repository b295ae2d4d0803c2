// ostrevane-cli check and propose end to end, on the committed samples and on files made here:
// the report's records, the exit codes, the written rows and their publication, refusals.

#include "core/gate.h"
#include "core/page_check.h"

#include "cli/cli_run.h"
#include "support/pdf_builder.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

namespace ostrevane::cli {
namespace {

using testing::read_file;
using testing::TempDir;

// The samples are found through a source root fixed at compile time, so the tests do not depend on
// the directory they run from. They are used only as inputs; what a test writes goes into its own
// TempDir.
const fs::path SAMPLES = fs::path(OSTREVANE_SOURCE_ROOT) / "output";
const std::string REVISED = (SAMPLES / "pdf" / "revised-report.pdf").string();
const std::string EDITED = (SAMPLES / "sample-edited-bookmarks.csv").string();

// Builds one expected report entry. `proposed` is a Json rather than an int so that a row without
// a match can carry null; an empty `found` becomes an empty array, not null.
Json record(int row, const std::string& title, int page, const char* status, std::vector<int> found, Json proposed) {
    return Json{{"row", row},          {"title", title},           {"page", page},
                {"status", status},    {"found_pages", found},     {"proposed_page", proposed}};
}

// The edited sample rows against the revised sample: its pages are one later than the source's,
// and the third row's title was edited away from its heading.
Json edited_at(int offset) {
    // A title planned at page + offset really stands at page + 1, so the difference is 1 - offset.
    // For "Methods" (page 2), offset 1 plans page 3 and finds it there, while offset 0 plans page
    // 2, finds the title on 3 and proposes 3.
    const int shift = 1 - offset;  // how far each title stands after its planned page
    auto on = [&](int row, const char* title, int page) {
        const int planned = page + offset;
        return shift == 0 ? record(row, title, planned, "on_page", {planned}, planned)
                          : record(row, title, planned, "elsewhere", {planned + shift}, planned + shift);
    };
    // Row 3 bypasses `on` because no offset can make its title match: it keeps its planned page,
    // finds nothing and proposes null.
    return Json::array({on(1, "Summary", 1), on(2, "Methods", 2),
                        record(3, "Sampling sites and dates", 2 + offset, "not_found", {}, nullptr), on(4, "Results", 3),
                        on(5, "Dissolved oxygen", 3), on(6, "Turbidity, 2024\u20132025", 3), on(7, "Recommendations", 4)});
}

TEST(CliCheck, ARecordPerRowInRowOrder) {
    for (int offset : {1, 0}) {
        SCOPED_TRACE("offset " + std::to_string(offset));
        const CliRun run = cli({"check", REVISED, EDITED, "--offset", std::to_string(offset)});
        // Even with offset 1, where the other six rows are on their pages, row 3 is not found, and
        // one such row is enough for exit code 3.
        EXPECT_EQ(run.exit_code, 3) << run.err;
        EXPECT_EQ(run.err, "");
        EXPECT_EQ(out_json(run), edited_at(offset));
    }
    // Keys in their order, as printed.
    const CliRun run = cli({"check", REVISED, EDITED, "--offset", "1"});
    // This looks at the raw text because key order and indentation are part of what is tested, and
    // parsing drops the layout.
    EXPECT_NE(run.out.find("{\n    \"row\": 1,\n    \"title\": \"Summary\",\n    \"page\": 2,\n    \"status\": \"on_page\",\n"
                           "    \"found_pages\": [\n      2\n    ],\n    \"proposed_page\": 2\n  }"),
              std::string::npos)
        << run.out;
}

TEST(CliCheck, EveryRowOnItsPageExitsZero) {
    TempDir dir;
    // Without --offset the pages are physical ones, each a page later than in the edited sample,
    // and the third title is the one that matches the heading.
    const Json rows = Json::array({row(1, "Summary", 2), row(1, "Methods", 3), row(2, "Sampling sites", 3), row(1, "Results", 4)});
    const fs::path rows_path = dir.write("rows.json", rows.dump());
    const CliRun run = cli({"check", REVISED, rows_path.string()});
    EXPECT_EQ(run.exit_code, 0) << run.err;
    for (const Json& checked : out_json(run)) EXPECT_EQ(checked["status"], "on_page");
}

TEST(CliCheck, APageWithoutTextIsAStatus) {
    TempDir dir;
    const fs::path target = dir.write("blank.pdf", testing::simple_pdf(2).build());
    const fs::path rows_path = dir.write("rows.json", Json::array({row(1, "Anything", 2)}).dump());
    const CliRun run = cli({"check", target.string(), rows_path.string()});
    EXPECT_EQ(run.exit_code, 3) << run.err;
    EXPECT_EQ(out_json(run), Json::array({record(1, "Anything", 2, "no_text", {}, nullptr)}));
}

TEST(CliCheck, ProposeWritesTheRowsWithTheFoundPages) {
    TempDir dir;
    for (const char* name : {"proposed.csv", "proposed.json"}) {
        SCOPED_TRACE(name);
        const fs::path out = dir / name;
        // The output's extension selects its format. With no offset given, the report must equal
        // edited_at(0), and exit code 3 still comes with a written file.
        const CliRun run = cli({"propose", REVISED, EDITED, out.string()});
        EXPECT_EQ(run.exit_code, 3) << run.err;
        EXPECT_EQ(out_json(run), edited_at(0));
        // Read back as rows: every found page applied, the row not found left as it was.
        const CliRun loaded = fs::path(name).extension() == ".csv" ? cli({"load-csv", out.string()})
                                                                   : CliRun{0, read_file(out), ""};
        const Json rows = out_json(loaded);
        ASSERT_EQ(rows.size(), 7u);
        // The planned pages 1, 2, 2, 3, 3, 3, 4 each move one later, except the third, which stays
        // 2 because nothing was found for it.
        const std::vector<int> pages = {2, 3, 2, 4, 4, 4, 5};
        for (std::size_t r = 0; r < rows.size(); ++r) EXPECT_EQ(rows[r]["page"], pages[r]) << r;
        // Comparing a whole row shows that replacing the page leaves its colour and bold setting
        // in place.
        EXPECT_EQ(rows[0], row(1, "Summary", 2, "#1F4E79", true, false));
    }
    // Nothing but the two outputs: every stage file was published and removed.
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(dir.path())) names.push_back(entry.path().filename().string());
    // Directory iteration has no fixed order, so the names are sorted before comparing.
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"proposed.csv", "proposed.json"}));

    // An existing output is never replaced.
    const std::string before = read_file(dir / "proposed.json");
    // The arguments match the earlier JSON run, which ended with 3; only the file's presence makes
    // this one end with 1.
    const CliRun again = cli({"propose", REVISED, EDITED, (dir / "proposed.json").string()});
    EXPECT_EQ(again.exit_code, 1);
    EXPECT_EQ(again.err, "This file already exists. Choose a new filename; Ostrevane never overwrites a file.\n");
    EXPECT_EQ(read_file(dir / "proposed.json"), before);
}

TEST(CliCheck, RefusalsAndWrongUsage) {
    TempDir dir;
    const fs::path damaged = dir.write("damaged.pdf", "%PDF-1.7\nnot a PDF\n");
    const CliRun refused = cli({"check", damaged.string(), EDITED});
    EXPECT_EQ(refused.exit_code, 1);
    EXPECT_EQ(refused.err, std::string(core::UNSAFE_PDF) + "\n");
    EXPECT_EQ(refused.out, "");

    // Row 7 is planned at 4 + 2 = 6, past the last page, while row 6 at 3 + 2 = 5 still fits, so
    // the message names row 7.
    const CliRun outside = cli({"check", REVISED, EDITED, "--offset", "2"});
    EXPECT_EQ(outside.exit_code, 1);
    EXPECT_EQ(outside.err, "Bookmark row 7: page is outside the physical PDF page range.\n");

    // Missing arguments and unaccepted extensions count as wrong usage, exit code 2, unlike the
    // refusals above, which end with 1. The first list spells out its type so that the others can
    // be plain braces.
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"check", REVISED}, {"check", REVISED, "rows.txt"}, {"propose", REVISED, EDITED},
          {"propose", REVISED, EDITED, (dir / "out.pdf").string()}}) {
        const CliRun run = cli(args);
        EXPECT_EQ(run.exit_code, 2) << args.back();
        EXPECT_NE(run.err.find("usage:"), std::string::npos);
    }
    EXPECT_FALSE(fs::exists(dir / "out.pdf"));
}

}  // namespace
}  // namespace ostrevane::cli
