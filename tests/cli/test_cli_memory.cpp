// ostrevane-cli short of memory: the command line and its workers run under a limit of their
// address space (prlimit), which makes allocations fail wherever they happen. Whatever runs out,
// the answer is one sentence that says so, never library words or the runtime's abort text,
// and nothing is left behind. Linux only; not under AddressSanitizer, whose shadow memory no
// such limit can hold.

#if defined(__linux__) && !defined(__SANITIZE_ADDRESS__)

#include "cli/cli_run.h"

#include "support/pdf_builder.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace ostrevane::cli {
namespace {

namespace fs = std::filesystem;
using testing::TempDir;

constexpr const char* OUT_OF_MEMORY = "There was not enough memory to finish this operation. Close other programs or try a smaller file.";
constexpr long long MB = 1'000'000;

CliRun cli_within(long long bytes, const std::vector<std::string>& args) {
    std::vector<std::string> limited{"--as=" + std::to_string(bytes), OSTREVANE_CLI};
    limited.insert(limited.end(), args.begin(), args.end());
    return run_program("/usr/bin/prlimit", limited);
}

// Address space in which the command line, and a worker of it, surely start: a little more
// than the least (found in steps of 2 MB) in which it can answer at all. Below that the system
// cannot load the program and its libraries or run their own set-up, which happens before any
// code of ours and gives no answer of ours.
long long enough_to_start() {
    for (long long bytes = 10 * MB; bytes < 200 * MB; bytes += 2 * MB) {
        if (cli_within(bytes, {"--help"}).exit_code == 0) return bytes + 4 * MB;
    }
    ADD_FAILURE() << "the command line does not start in 200 MB";
    return 200 * MB;
}

TEST(CliMemory, ASaveShortOfMemorySaysSoWhereverItRunsOut) {
    TempDir dir;
    // Eight megabytes of page content: reading, checking and writing it takes memory at every step.
    const fs::path target = dir.write("target.pdf", testing::large_pdf(8'000'000));
    const fs::path rows = dir.write("rows.json", R"([{"depth": 1, "title": "Intro", "page": 1, "color": "#000000",
        "bold": false, "italic": false}])");
    const long long least = enough_to_start();
    int short_of_memory = 0, saved = 0;
    std::vector<long long> limits;
    for (long long more = 0; more <= 60 * MB; more += 3 * MB) limits.push_back(least + more);
    for (long long more : {100 * MB, 200 * MB}) limits.push_back(least + more);
    for (long long limit : limits) {
        SCOPED_TRACE(limit);
        const fs::path out = dir / ("out-" + std::to_string(limit) + ".pdf");
        CliRun run = cli_within(limit, {"save", target.string(), rows.string(), out.string()});
        if (run.exit_code == 0) {
            ++saved;
            EXPECT_TRUE(fs::exists(out));
        } else {
            ++short_of_memory;
            EXPECT_EQ(run.exit_code, 1);
            EXPECT_EQ(run.err, std::string(OUT_OF_MEMORY) + "\n");
            EXPECT_FALSE(fs::exists(out));
        }
        EXPECT_FALSE(has_stage_file(dir.path()));
    }
    // The limits reach from too little to enough.
    EXPECT_GT(short_of_memory, 0);
    EXPECT_GT(saved, 0);
}

// A rows file is read like every other file, in a worker: a huge one runs the worker out of
// memory, not the command line.
TEST(CliMemory, AHugeRowsFileRunsAWorkerOutOfMemoryNotTheCommandLine) {
    TempDir dir;
    const fs::path target = dir.write("target.pdf", testing::simple_pdf(2).build());
    const fs::path rows = dir.write("rows.json", empty_records(2'000'000));
    const long long least = enough_to_start();
    const std::vector<std::string> commands[] = {
        {"plan", target.string(), rows.string()},
        {"export-csv", rows.string(), (dir / "o.csv").string()},
    };
    for (const auto& args : commands) {
        SCOPED_TRACE(args[0]);
        CliRun run = cli_within(least + 40 * MB, args);
        EXPECT_EQ(run.exit_code, 1);
        EXPECT_EQ(run.err, std::string(OUT_OF_MEMORY) + "\n");
        EXPECT_EQ(run.out, "");
    }
    EXPECT_FALSE(fs::exists(dir / "o.csv"));
    EXPECT_FALSE(has_stage_file(dir.path()));
}

}  // namespace
}  // namespace ostrevane::cli

#endif
