#include "cli/run_worker.h"

#include "platform/platform.h"
#include "worker/run.h"

namespace ostrevane::cli {

core::Json run_worker(const std::string& operation, const core::Json& args, std::chrono::milliseconds limit) {
    return run_child(worker::make_worker(operation, args), limit);
}

core::Json run_child(std::shared_ptr<worker::Child> child, std::chrono::milliseconds limit) {
    using Kind = worker::Outcome::Kind;
    worker::WorkerRun run(std::move(child), limit);
    std::optional<worker::Outcome> outcome = run.start();
    // An interrupted wait stops the child whatever else has happened to it, since the same
    // interruption may have ended the child too.
    if (!outcome) outcome = run.wait(INTERRUPT_POLL, platform::interrupted, INTERRUPTED);
    if (outcome->kind == Kind::stop_unconfirmed) throw WorkerStillRunning();
    if (outcome->kind == Kind::result) return std::move(outcome->result);
    if (outcome->kind == Kind::over_time) outcome->sentence = OVER_TIME;
    // A child that failed while an interruption came may have failed of it: told as interrupted.
    // The operation's own refusal, and a child that never started, are told as they are.
    using Cause = worker::Outcome::Cause;
    const bool child_failed = outcome->kind == Kind::over_time || outcome->cause == Cause::no_message ||
                              outcome->cause == Cause::unclean_exit;
    throw core::PatchError(child_failed && platform::interrupted() ? INTERRUPTED : outcome->sentence);
}

}  // namespace ostrevane::cli
