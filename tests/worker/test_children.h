#pragma once

// Children that misbehave on cue, played by the test program itself, started as a worker child
// is (the channel for the request comes after their arguments):
//   TEST_CHILD_FLAG sleep             never posts; sleeps for a minute
//   TEST_CHILD_FLAG big N             posts one message whose payload is a text of N bytes
//   TEST_CHILD_FLAG truncated         posts a frame that lacks its last bytes, exits 0
//   TEST_CHILD_FLAG garbled           posts a frame with one body byte changed, exits 0
//   TEST_CHILD_FLAG post-exit CODE    posts a good message, then exits with CODE
//   TEST_CHILD_FLAG post-sleep        posts a good message, then sleeps for a minute
//   TEST_CHILD_FLAG arguments A...    posts a message whose payload is the list A... as it arrived
//                                     (the channel after them left out)
//   TEST_CHILD_FLAG env NAME          posts the value of its environment variable NAME (null
//                                     when it has none)
//   TEST_CHILD_FLAG fault             watches for interruptions as the command line does, then
//                                     reads a bad address: a fault of its own, which ends it

#include "worker/worker_process.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace ostrevane::testing {

inline constexpr const char* TEST_CHILD_FLAG = "--ostrevane-test-child";

std::optional<int> run_if_test_child(int argc, char** argv);

// A started child of this program playing `role`.
std::unique_ptr<worker::WorkerProcess> test_child(const std::vector<std::string>& role);

// The good message the test children post.
core::Json test_message();

}  // namespace ostrevane::testing
