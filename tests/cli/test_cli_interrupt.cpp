// ostrevane-cli interrupted in the middle of a save: a real signal while the worker holds its
// stage file. Linux only: the test finds the worker through /proc and freezes it there, so that
// the signal always lands while the stage exists, however fast the machine.

#ifdef __linux__

#include "cli/cli_run.h"
#include "cli/run_worker.h"
#include "core/values.h"
#include "platform/platform.h"

#include "support/pdf_builder.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/types.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

namespace ostrevane::cli {
namespace {

namespace fs = std::filesystem;
using core::Json;
using testing::read_file;
using testing::TempDir;

// A live (not yet reaped) child of `parent`, found by the parent id in /proc/<pid>/stat.
std::optional<pid_t> live_child_of(pid_t parent) {
    for (const auto& entry : fs::directory_iterator("/proc")) {
        const std::string name = entry.path().filename().string();
        if (name.find_first_not_of("0123456789") != std::string::npos) continue;
        std::ifstream stat(entry.path() / "stat");
        std::string line;
        if (!std::getline(stat, line)) continue;
        // "pid (command) state ppid ...": the command may hold spaces and parentheses.
        const auto close = line.rfind(')');
        if (close == std::string::npos) continue;
        char state = 0;
        long ppid = 0;
        if (std::sscanf(line.c_str() + close + 1, " %c %ld", &state, &ppid) != 2) continue;
        if (ppid == parent && state != 'Z') return static_cast<pid_t>(std::stol(name));
    }
    return std::nullopt;
}

TEST(CliInterrupt, ASignalDuringASaveStopsTheWorkerAndRemovesTheStage) {
    using Clock = std::chrono::steady_clock;
    TempDir dir;
    // Twenty megabytes of page content, so that writing and checking the stage takes a while.
    const std::string original = testing::large_pdf(20'000'000);
    const fs::path target = dir.write("target.pdf", original);
    const fs::path rows = dir.write("rows.json", R"([{"depth": 1, "title": "Intro", "page": 1, "color": "#000000",
        "bold": false, "italic": false}])");
    const fs::path out = dir / "out.pdf";

    for (int signal : {SIGTERM, SIGINT, SIGHUP}) {
        SCOPED_TRACE(signal);
        TempDir scratch;
        const fs::path errors = scratch / "stderr.txt";
        // The shell tells its process id, then becomes the command line under the same id.
        auto cli = platform::ChildProcess::start(
            "/bin/sh", {"-c", "echo $$; exec \"$0\" \"$@\"", OSTREVANE_CLI, "save", target.string(), rows.string(), out.string()},
            std::string(), &errors);
        const auto give_up = Clock::now() + std::chrono::minutes(2);
        std::string output;
        while (output.find('\n') == std::string::npos && cli->read_output(output) && Clock::now() < give_up) {
            cli->wait_output(std::chrono::milliseconds(100));
        }
        const pid_t cli_pid = static_cast<pid_t>(std::stol(output));

        // Freeze each worker in turn until one is frozen with its stage on disk.
        bool frozen_with_stage = false;
        pid_t worker = 0;
        while (!frozen_with_stage && cli->running() && Clock::now() < give_up) {
            if (auto child = live_child_of(cli_pid)) {
                worker = *child;
                ASSERT_EQ(::kill(worker, SIGSTOP), 0);
                frozen_with_stage = has_stage_file(dir.path());
                if (!frozen_with_stage) ::kill(worker, SIGCONT);
            }
            if (!frozen_with_stage) cli->wait(std::chrono::milliseconds(2));
        }
        ASSERT_TRUE(frozen_with_stage) << "the save ended before its stage was seen";

        ASSERT_EQ(::kill(cli_pid, signal), 0);
        while (cli->read_output(output) && Clock::now() < give_up) cli->wait_output(std::chrono::seconds(1));
        ASSERT_TRUE(cli->wait(std::chrono::duration_cast<std::chrono::milliseconds>(give_up - Clock::now())));
        EXPECT_EQ(cli->exit_code(), 1);
        EXPECT_EQ(read_file(errors), std::string(INTERRUPTED) + "\n");
        EXPECT_FALSE(has_stage_file(dir.path()));
        EXPECT_FALSE(fs::exists(out));
        EXPECT_NE(::kill(worker, 0), 0) << "the worker still runs";
    }
    EXPECT_EQ(read_file(target), original);
}

}  // namespace
}  // namespace ostrevane::cli

#endif
