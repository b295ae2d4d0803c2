#pragma once

// Running one core operation in a worker child under the time limit, as the desktop does:
// the outcome is the operation's result, or a core::PatchError with the sentence to show.

#include "core/errors.h"
#include "core/values.h"

#include <chrono>
#include <string>

namespace ostrevane::cli {

inline constexpr std::chrono::seconds TIME_LIMIT{60};

inline constexpr const char* START_FAILED = "Could not start file processing: ";
inline constexpr const char* OVER_TIME =
    "This worker exceeded the 60-second processing limit. No final file was published. Try a smaller supported file.";
inline constexpr const char* STOPPED_UNEXPECTEDLY = "The file worker stopped unexpectedly. No final file was published.";
inline constexpr const char* EXITED_ABNORMALLY = "The worker exited abnormally. No final file was published.";
inline constexpr const char* STOP_UNCONFIRMED = "Worker termination could not be confirmed";

// A refusal after which the child may still run: its stage file must be left alone.
class WorkerStillRunning : public core::PatchError {
public:
    WorkerStillRunning() : core::PatchError(STOP_UNCONFIRMED) {}
};

// Runs `operation` with `args` in a worker child of this executable and returns its result.
core::Json run_worker(const std::string& operation, const core::Json& args,
                      std::chrono::milliseconds limit = TIME_LIMIT);

}  // namespace ostrevane::cli
