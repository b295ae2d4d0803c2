#pragma once

// The one running file operation of the desktop application and its phases.

#include "core/values.h"
#include "gui/session.h"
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
    JobPhase phase = JobPhase::preparing;
    bool committed = false;
    bool cancel_requested = false;
};

}  // namespace ostrevane::gui
