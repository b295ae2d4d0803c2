#include "worker/run.h"

#include "worker/framing.h"

#include <algorithm>
#include <exception>
#include <utility>

namespace ostrevane::worker {

double steady_seconds() {
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

WorkerRun::WorkerRun(std::shared_ptr<Child> child, std::chrono::milliseconds limit, std::optional<std::string> job_id,
                     Seconds clock)
    : child_(std::move(child)), limit_(limit), job_id_(std::move(job_id)), clock_(std::move(clock)) {}

WorkerRun::~WorkerRun() {
    if (child_) stop_child(*child_, STOP_WAIT);
}

std::optional<Outcome> WorkerRun::start() {
    started_ = clock_();
    std::string error;
    if (child_->start(error)) return std::nullopt;
    const std::string sentence = START_FAILED + error;
    return failed(Outcome::Kind::refusal, Outcome::Cause::not_started, sentence.c_str());
}

std::optional<Json> WorkerRun::own(std::optional<Json> message) const {
    // The channel passes nothing else, but a Child is any implementation: a value of another
    // shape is no message, as garbage on the channel is none.
    if (!message || !is_message(*message)) return std::nullopt;
    if (!job_id_) return message;
    const auto id = message->find("job_id");
    if (id == message->end() || *id != *job_id_) return std::nullopt;
    return message;
}

void WorkerRun::take_message() {
    if (!message_) message_ = own(child_->try_receive());
}

std::optional<Outcome> WorkerRun::poll() {
    if (outcome_) return outcome_;
    // The limit is tested before the message is fetched: a result that comes late counts for
    // nothing.
    if (clock_() - started_ > std::chrono::duration<double>(limit_).count()) {
        return failed(Outcome::Kind::over_time, Outcome::Cause::stopped, OVER_TIME);
    }
    take_message();
    if (!message_) {
        if (child_->alive()) return std::nullopt;
        take_message();  // posted and ended between the fetch and the alive test
        if (!message_) return failed(Outcome::Kind::refusal, Outcome::Cause::no_message, ENDED_WITHOUT_MESSAGE);
    }
    // The outcome counts only after a clean exit.
    child_->join(std::chrono::milliseconds(0));
    if (child_->alive()) return std::nullopt;
    if (child_->exit_code() != 0) return failed(Outcome::Kind::refusal, Outcome::Cause::unclean_exit, EXITED_ABNORMALLY);
    Json& payload = (*message_)["payload"];
    if ((*message_)["ok"] == true) return settle(Outcome{Outcome::Kind::result, Outcome::Cause::operation, std::move(payload), {}});
    return settle(Outcome{Outcome::Kind::refusal, Outcome::Cause::operation, {},
                           payload.is_string() ? payload.get<std::string>() : payload.dump()});
}

Outcome WorkerRun::wait(std::chrono::milliseconds slice, const std::function<bool()>& stop, const char* stop_sentence) {
    for (;;) {
        if (!outcome_ && stop && stop()) return failed(Outcome::Kind::refusal, Outcome::Cause::stopped, stop_sentence);
        if (std::optional<Outcome> outcome = poll()) return *outcome;
        const double left = std::chrono::duration<double>(limit_).count() - (clock_() - started_);
        // At least a millisecond: at the limit itself the run is not over yet, and the clock
        // has to move before it is.
        const auto pause = std::clamp(std::chrono::milliseconds(static_cast<std::int64_t>(left * 1000.0)),
                                      std::chrono::milliseconds(1), std::max(slice, std::chrono::milliseconds(1)));
        if (!message_) {
            message_ = own(child_->receive(pause));
        } else {
            child_->join(pause);
        }
    }
}

bool WorkerRun::cancel() {
    if (!stop_child(*child_, STOP_WAIT)) return false;
    if (!outcome_ || outcome_->kind == Outcome::Kind::stop_unconfirmed) settle(Outcome{Outcome::Kind::refusal, Outcome::Cause::stopped, {}, {}});
    return true;
}

Outcome WorkerRun::failed(Outcome::Kind kind, Outcome::Cause cause, const char* sentence) {
    if (!stop_child(*child_, STOP_WAIT)) {
        outcome_ = Outcome{Outcome::Kind::stop_unconfirmed, Outcome::Cause::stopped, {}, {}};
        return *outcome_;
    }
    return settle(Outcome{kind, cause, {}, sentence});
}

Outcome WorkerRun::settle(Outcome outcome) {
    try {
        child_->close_channel();
    } catch (const std::exception&) {
        // The child has ended; a channel that will not close holds nothing still needed.
    }
    outcome_ = std::move(outcome);
    return *outcome_;
}

}  // namespace ostrevane::worker
