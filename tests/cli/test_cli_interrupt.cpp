// ostrevane-cli disturbed in the middle of its work: a real signal while a worker holds its
// stage file or reads a rows file, or the output folder moved away while the stage exists.
// Linux only: the test finds the worker through /proc and freezes it there, so that the
// disturbance always lands while the worker runs, however fast the machine.

#ifdef __linux__

#include "cli/cli_run.h"
#include "cli/run_worker.h"
#include "core/values.h"
#include "platform/platform.h"
#include "worker/test_children.h"

#include "support/pdf_builder.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/types.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace ostrevane::cli {
namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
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

const char* const ONE_ROW = R"([{"depth": 1, "title": "Intro", "page": 1, "color": "#000000", "bold": false,
    "italic": false}])";

// The command line with `args`, started through a shell that tells its process id and then
// becomes the command line under the same id.
class RunningCli {
public:
    explicit RunningCli(const std::vector<std::string>& args) : give_up_(Clock::now() + std::chrono::minutes(2)) {
        std::vector<std::string> shell{"-c", "echo $$; exec \"$0\" \"$@\"", OSTREVANE_CLI};
        shell.insert(shell.end(), args.begin(), args.end());
        process_ = platform::ChildProcess::start("/bin/sh", shell, std::string(), &errors_);
        while (output_.find('\n') == std::string::npos && process_->read_output(output_) && Clock::now() < give_up_) {
            process_->wait_output(std::chrono::milliseconds(100));
        }
        pid_ = static_cast<pid_t>(std::stol(output_));
    }

    pid_t pid() const { return pid_; }

    // Freezes each worker in turn until one is frozen while `ready()` holds; that worker, or
    // nothing when the command ended first.
    std::optional<pid_t> freeze_worker_when(const std::function<bool()>& ready) {
        while (process_->running() && Clock::now() < give_up_) {
            if (auto child = live_child_of(pid_)) {
                if (::kill(*child, SIGSTOP) != 0) continue;
                if (ready()) return child;
                ::kill(*child, SIGCONT);
            }
            process_->wait(std::chrono::milliseconds(2));
        }
        return std::nullopt;
    }

    // Waits for the end; its exit code and what it said on standard error.
    std::pair<std::optional<int>, std::string> finish() {
        while (process_->read_output(output_) && Clock::now() < give_up_) process_->wait_output(std::chrono::seconds(1));
        EXPECT_TRUE(process_->wait(std::chrono::duration_cast<std::chrono::milliseconds>(give_up_ - Clock::now())));
        return {process_->exit_code(), read_file(errors_)};
    }

private:
    Clock::time_point give_up_;
    TempDir scratch_;
    fs::path errors_ = scratch_ / "stderr.txt";
    std::unique_ptr<platform::ChildProcess> process_;
    std::string output_;
    pid_t pid_ = 0;
};

// Every signal that ends a program unless it is caught: each one stops the worker and removes
// the stage, as Ctrl-C does.
TEST(CliInterrupt, ASignalDuringASaveStopsTheWorkerAndRemovesTheStage) {
    TempDir dir;
    // Twenty megabytes of page content, so that writing and checking the stage takes a while.
    const std::string original = testing::large_pdf(20'000'000);
    const fs::path target = dir.write("target.pdf", original);
    const fs::path rows = dir.write("rows.json", ONE_ROW);
    const fs::path out = dir / "out.pdf";

    for (int signal : {SIGTERM, SIGINT, SIGHUP, SIGQUIT, SIGUSR1, SIGUSR2, SIGALRM, SIGPIPE, SIGVTALRM, SIGXCPU, SIGXFSZ,
                       SIGPROF, SIGSYS, SIGSEGV, SIGRTMIN}) {
        SCOPED_TRACE(signal);
        RunningCli cli({"save", target.string(), rows.string(), out.string()});
        const auto worker = cli.freeze_worker_when([&] { return has_stage_file(dir.path()); });
        ASSERT_TRUE(worker) << "the save ended before its stage was seen";

        ASSERT_EQ(::kill(cli.pid(), signal), 0);
        const auto [exit_code, errors] = cli.finish();
        EXPECT_EQ(exit_code, 1);
        EXPECT_EQ(errors, std::string(INTERRUPTED) + "\n");
        EXPECT_FALSE(has_stage_file(dir.path()));
        EXPECT_FALSE(fs::exists(out));
        EXPECT_NE(::kill(*worker, 0), 0) << "the worker still runs";
    }
    EXPECT_EQ(read_file(target), original);
}

// Watching for signals changes nothing for a fault of the program's own: it still ends the
// program, at once, as a crash.
TEST(CliInterrupt, AFaultOfTheProgramsOwnStillEndsIt) {
    auto child = testing::test_child({"fault"});
    EXPECT_TRUE(child->join(std::chrono::seconds(30)));
    EXPECT_FALSE(child->alive());
    EXPECT_EQ(child->exit_code(), std::nullopt);
}

// Ctrl-C while a worker reads a large rows file ends the command as it ends any other work.
TEST(CliInterrupt, ASignalWhileARowsFileIsReadStopsItsWorker) {
    TempDir dir;
    const fs::path target = dir.write("target.pdf", testing::simple_pdf(2).build());
    // Ten million records (about 30 MB) keep the worker reading long enough to be caught at it
    // on a loaded machine; one million were read and refused before the test saw the worker.
    const fs::path rows = dir.write("rows.json", empty_records(10'000'000));
    RunningCli cli({"plan", target.string(), rows.string()});
    const auto worker = cli.freeze_worker_when([] { return true; });
    ASSERT_TRUE(worker);
    ASSERT_EQ(::kill(cli.pid(), SIGINT), 0);
    const auto [exit_code, errors] = cli.finish();
    EXPECT_EQ(exit_code, 1);
    EXPECT_EQ(errors, std::string(INTERRUPTED) + "\n");
    EXPECT_NE(::kill(*worker, 0), 0) << "the worker still runs";
}

// The output folder moved away, or moved away and another put in its place, while the worker
// holds its stage: the stage is removed where it went, and the user is told what happened to
// the folder instead of a sentence about the input.
TEST(CliInterrupt, AnOutputFolderMovedDuringASaveIsToldAndLeftClean) {
    TempDir dir;
    const fs::path target = dir.write("target.pdf", testing::large_pdf(20'000'000));
    const fs::path rows = dir.write("rows.json", ONE_ROW);
    const std::string FOLDER_MOVED = "The output folder was moved or replaced while the file was being written. No file was published.";
    for (bool replaced : {false, true}) {
        SCOPED_TRACE(replaced ? "moved and replaced" : "moved");
        const fs::path folder = dir / "out";
        const fs::path moved = dir / "moved";
        fs::create_directory(folder);
        RunningCli cli({"save", target.string(), rows.string(), (folder / "new.pdf").string()});
        const auto worker = cli.freeze_worker_when([&] { return has_stage_file(folder); });
        ASSERT_TRUE(worker) << "the save ended before its stage was seen";
        fs::rename(folder, moved);
        if (replaced) fs::create_directory(folder);
        ASSERT_EQ(::kill(*worker, SIGCONT), 0);

        const auto [exit_code, errors] = cli.finish();
        EXPECT_EQ(exit_code, 1);
        EXPECT_EQ(errors, FOLDER_MOVED + "\n");
        EXPECT_TRUE(fs::is_empty(moved));
        if (replaced) {
            EXPECT_TRUE(fs::is_empty(folder));
        }
        fs::remove_all(folder);
        fs::remove_all(moved);
    }
}

}  // namespace
}  // namespace ostrevane::cli

#endif
