#pragma once

// The one running file operation of the desktop application and its phases.

#include "core/values.h"
#include "worker/run.h"

#include <QString>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>

namespace ostrevane::gui {

using core::Json;

// Milliseconds between two polls of a running job.
inline constexpr int POLL_INTERVAL_MS = 80;

inline constexpr const char* PREPARING = "PREPARING";
inline constexpr const char* STOP_UNCONFIRMED = "STOP_UNCONFIRMED";
inline constexpr const char* READY_TO_COMMIT = "READY_TO_COMMIT";
inline constexpr const char* COMMITTING = "COMMITTING";
inline constexpr const char* COMMITTED = "COMMITTED";
inline constexpr const char* COMMITTED_WITH_WARNING = "COMMITTED_WITH_WARNING";
inline constexpr const char* CANCELLED = "CANCELLED";

// A command's completion step: receives the payload of a successful job. It may throw; job
// control reports the failure.
using Completion = std::function<void(const Json& payload)>;

// Mutable record of one job. The child handle is also the job's own message channel: every
// job gets a new one, and closing it closes the channel.
struct Job {
    std::string id;                          // 32 lower-case hexadecimal digits
    std::string operation;                   // worker operation name
    std::unique_ptr<worker::WorkerRun> run;  // the child, its channel and its time limit
    Completion done;
    std::optional<QString> stage;            // the stage file this job writes, if any
    std::string phase = PREPARING;
    bool committed = false;
    bool cancel_requested = false;
};

}  // namespace ostrevane::gui
