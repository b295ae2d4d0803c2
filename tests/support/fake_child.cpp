/*
 * Plays a worker child by reading and changing the script it shares with the test. Waiting never
 * blocks: receive() and join() move the test's clock, if there is one, through wait_in_vain(), and
 * alive() decides whether the time counts. A message that alive() posts is picked up by a later
 * fetch.
 */
#include "support/fake_child.h"

#include <stdexcept>

namespace ostrevane::testing {

bool FakeChild::start(std::string& error) {
    if (!script_->start_ok) {
        error = script_->start_error;
        return false;
    }
    script_->started = true;
    return true;
}

std::optional<Json> FakeChild::try_receive() {
    ++script_->fetches;
    std::optional<Json> message = std::move(script_->message);
    // Moving from an optional leaves it engaged, so without the reset the next fetch would return
    // a message again.
    script_->message.reset();
    return message;
}

std::optional<Json> FakeChild::receive(std::chrono::milliseconds timeout) {
    std::optional<Json> message = try_receive();
    if (!message) wait_in_vain(timeout);
    return message;
}

bool FakeChild::join(std::chrono::milliseconds timeout) {
    wait_in_vain(timeout);
    return !alive();
}

void FakeChild::wait_in_vain(std::chrono::milliseconds timeout) {
    if (script_->clock && alive()) *script_->clock += std::chrono::duration<double>(timeout).count();
}

bool FakeChild::alive() {
    if (!script_->started) return script_->start_ok ? false : script_->alive;
    if (script_->alive) return true;
    if (script_->post_when_seen_ended) {
        script_->post_when_seen_ended = false;
        script_->post(true, Json("late"));
    }
    return false;
}

void FakeChild::terminate() {
    // Counted before the throw, so a refused signal still shows as an attempt.
    ++script_->terminate_calls;
    if (script_->refuses_signals) throw std::runtime_error("Operation not permitted");
    if (script_->stops_on_terminate) script_->alive = false;
}

void FakeChild::kill() {
    ++script_->kill_calls;
    if (script_->refuses_signals) throw std::runtime_error("Operation not permitted");
    if (script_->stops_on_kill) script_->alive = false;
}

}  // namespace ostrevane::testing
