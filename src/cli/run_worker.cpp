#include "cli/run_worker.h"

#include "worker/worker.h"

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

    auto message = child.receive(limit);
    if (!message) {
        // A child that ended just as the wait ran out may still have posted: look once more.
        const bool ended = !child.alive();
        message = child.try_receive();
        if (!message) stop_and_refuse(child, ended ? worker::ENDED_WITHOUT_MESSAGE : OVER_TIME);
    }

    // The outcome counts only after a clean exit.
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
    if (!child.join(std::max(left, std::chrono::milliseconds(0)))) stop_and_refuse(child, OVER_TIME);
    if (child.exit_code() != 0) stop_and_refuse(child, EXITED_ABNORMALLY);
    child.close_channel();

    core::Json& payload = (*message)["payload"];
    if ((*message)["ok"].get<bool>()) return std::move(payload);
    throw core::PatchError(payload.is_string() ? payload.get<std::string>() : payload.dump());
}

}  // namespace ostrevane::cli
