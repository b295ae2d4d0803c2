#pragma once

// Running ostrevane-cli from the tests as a user would: its exit code, what it printed and
// what it said on standard error.

#include "core/values.h"
#include "platform/platform.h"

#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

namespace ostrevane::cli {

namespace fs = std::filesystem;
using core::Json;

struct CliRun {
    int exit_code = -1;  // -1 when it did not end by itself (a signal, a crash)
    std::string out;
    std::string err;
};

// `program` with `args`, given `input` on its standard input; waits at most two minutes.
inline CliRun run_program(const fs::path& program, const std::vector<std::string>& args,
                          std::string input = std::string()) {
    using Clock = std::chrono::steady_clock;
    testing::TempDir scratch;
    const fs::path errors = scratch / "stderr.txt";
    auto process = platform::ChildProcess::start(program, args, std::move(input), &errors);
    CliRun run;
    const auto give_up = Clock::now() + std::chrono::minutes(2);
    while (process->read_output(run.out) && Clock::now() < give_up) process->wait_output(std::chrono::seconds(1));
    EXPECT_TRUE(process->wait(std::chrono::duration_cast<std::chrono::milliseconds>(give_up - Clock::now())));
    run.exit_code = process->exit_code().value_or(-1);
    run.err = testing::read_file(errors);
    return run;
}

inline CliRun cli(const std::vector<std::string>& args) { return run_program(OSTREVANE_CLI, args); }

// A JSON list of `count` empty records: a rows file that is quick to write and slow to read.
std::string empty_records(int count);

#ifndef _WIN32
// A run through a shell that becomes the command line at the end of `script` (which ends in
// `exec "$@"`, redirections allowed); "$0" is `zero`.
inline CliRun cli_through_shell(const std::string& script, const std::string& zero, const std::vector<std::string>& args) {
    std::vector<std::string> shell_args{"-c", script, zero, OSTREVANE_CLI};
    shell_args.insert(shell_args.end(), args.begin(), args.end());
    return run_program("/bin/sh", shell_args);
}

// The same run from `folder`, whose name need not be text: a shell enters it and then becomes
// the command line.
inline CliRun cli_in(const fs::path& folder, const std::vector<std::string>& args) {
    return cli_through_shell("cd \"$0\" && exec \"$@\"", folder.string(), args);
}
#endif

// Whether `folder` holds a stage file of ours (".ostrevane-" + digits + extension).
inline bool has_stage_file(const fs::path& folder) {
    for (const auto& entry : fs::directory_iterator(folder)) {
        if (entry.path().filename().string().starts_with(".ostrevane-")) return true;
    }
    return false;
}

// A JSON list of `count` empty records: a rows file that is quick to write and slow to read.
inline std::string empty_records(int count) {
    std::string text = "[";
    text.reserve(static_cast<std::size_t>(count) * 3 + 2);
    for (int i = 0; i < count; ++i) text += i == 0 ? "{}" : ",{}";
    return text + "]";
}

inline Json out_json(const CliRun& run) {
    Json value = Json::parse(run.out, nullptr, false);
    EXPECT_FALSE(value.is_discarded()) << run.out << run.err;
    return value;
}

inline Json row(int depth, const std::string& title, int page, const std::string& color = "#000000", bool bold = false,
         bool italic = false) {
    return Json{{"depth", depth}, {"title", title}, {"page", page}, {"color", color}, {"bold", bold}, {"italic", italic}};
}

}  // namespace ostrevane::cli
