#pragma once

// Running one core operation in a worker child under the time limit, as the desktop does:
// the outcome is the operation's result, or a core::PatchError with the sentence to show.

#include "core/errors.h"
#include "core/values.h"
#include "worker/worker.h"

#include <chrono>
#include <memory>
#include <string>

namespace ostrevane::cli {

using worker::EXITED_ABNORMALLY;
using worker::OVER_TIME;
using worker::START_FAILED;
using worker::TIME_LIMIT;

// Ctrl-C, a request to terminate, a closed terminal or any other signal that would end the
// command (once platform::watch_interrupts() has been called): the worker is stopped and the
// command ends with this sentence.
inline constexpr const char* INTERRUPTED = "The command was interrupted. No file was written.";
// How long a wait for the worker runs before it looks for an interruption again.
inline constexpr std::chrono::milliseconds INTERRUPT_POLL{100};

inline constexpr const char* STOP_UNCONFIRMED = "Worker termination could not be confirmed";

// A refusal after which the child may still run: its stage file must be left alone.
class WorkerStillRunning : public core::PatchError {
public:
    WorkerStillRunning() : core::PatchError(STOP_UNCONFIRMED) {}
};

// Runs `operation` with `args` in a worker child of this executable and returns its result.
core::Json run_worker(const std::string& operation, const core::Json& args,
                      std::chrono::milliseconds limit = TIME_LIMIT);

// The same for a child that is made but not yet started: starts it, waits at most `limit` for
// its message and its clean exit, and stops it otherwise. Tests hand it children that misbehave.
core::Json run_child(std::shared_ptr<worker::Child> child, std::chrono::milliseconds limit);

}  // namespace ostrevane::cli
