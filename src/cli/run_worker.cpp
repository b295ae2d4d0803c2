#include "cli/run_worker.h"

#include "platform/platform.h"
#include "worker/worker.h"

#include <algorithm>

namespace ostrevane::cli {
namespace {

using Clock = std::chrono::steady_clock;

[[noreturn]] void stop_and_refuse(worker::Child& child, const char* sentence) {
    if (!worker::stop_child(child, worker::STOP_WAIT)) throw WorkerStillRunning();
    child.close_channel();
    throw core::PatchError(sentence);
}

}  // namespace

core::Json run_worker(const std::string& operation, const core::Json& args, std::chrono::milliseconds limit) {
    return run_child(*worker::make_worker(operation, args), limit);
}

core::Json run_child(worker::Child& child, std::chrono::milliseconds limit) {
    const auto deadline = Clock::now() + limit;
    std::string error;
    if (!child.start(error)) {
        if (!worker::stop_child(child, worker::STOP_WAIT)) throw WorkerStillRunning();
        throw core::PatchError(START_FAILED + error);
    }

    // Waits in short slices, so that an interruption is seen promptly, and never past the
    // deadline. An interrupted wait stops the child whatever else has happened to it, since the
    // same interruption may have ended the child too.
    auto left = [&] {
        const auto rest = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
        return std::clamp(rest, std::chrono::milliseconds(0), INTERRUPT_POLL);
    };
    auto refuse = [&](const char* sentence) {
        stop_and_refuse(child, platform::interrupted() ? INTERRUPTED : sentence);
    };

    std::optional<core::Json> message;
    for (;;) {
        if (platform::interrupted()) refuse(INTERRUPTED);
        message = child.receive(left());
        if (message) break;
        const bool ended = !child.alive();
        if (!ended && Clock::now() < deadline) continue;
        // A child that ended just as the wait ran out may still have posted: look once more.
        message = child.try_receive();
        if (!message) refuse(ended ? worker::ENDED_WITHOUT_MESSAGE : OVER_TIME);
        break;
    }

    // The outcome counts only after a clean exit.
    while (!child.join(left())) {
        if (platform::interrupted()) refuse(INTERRUPTED);
        if (Clock::now() >= deadline) refuse(OVER_TIME);
    }
    if (child.exit_code() != 0) refuse(EXITED_ABNORMALLY);
    child.close_channel();

    core::Json& payload = (*message)["payload"];
    if ((*message)["ok"].get<bool>()) return std::move(payload);
    throw core::PatchError(payload.is_string() ? payload.get<std::string>() : payload.dump());
}

}  // namespace ostrevane::cli
