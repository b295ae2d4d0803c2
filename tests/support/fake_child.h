#pragma once

// A worker child that misbehaves on cue, for the window's tests and the worker run's alike: the
// test keeps its script and changes it while the run goes on. No process, no Qt.

#include "worker/worker.h"

#include <chrono>
#include <memory>
#include <optional>
#include <string>

namespace ostrevane::testing {

using core::Json;

// What one fake child does, and what was done to it.
struct ChildScript {
    // Set by the factory.
    std::string operation;
    Json args;
    std::string job_id;

    bool start_ok = true;
    std::string start_error = "no process";
    bool started = false;
    bool alive = true;                   // before start this is ignored
    std::optional<int> exit_code;        // once ended normally
    std::optional<Json> message;         // posted, not yet fetched
    bool post_when_seen_ended = false;   // the message lands between the fetch and the alive test
    bool stops_on_terminate = true;
    bool stops_on_kill = true;
    bool refuses_signals = false;        // terminate and kill throw
    int terminate_calls = 0;
    int kill_calls = 0;
    int fetches = 0;
    bool channel_closed = false;
    // The hand-moved clock of the test, when it has one: a wait on a child that stays alive
    // and silent lasts its whole timeout on it, as it would on a real child.
    double* clock = nullptr;

    // The message a worker posts for this job: {job_id, ok, payload}.
    void post(bool ok, const Json& payload) { message = Json{{"job_id", job_id}, {"ok", ok}, {"payload", payload}}; }
    void end(int code) {
        alive = false;
        exit_code = code;
    }
};

class FakeChild : public worker::Child {
public:
    explicit FakeChild(std::shared_ptr<ChildScript> script) : script_(std::move(script)) {}
    bool start(std::string& error) override;
    std::optional<Json> try_receive() override;
    std::optional<Json> receive(std::chrono::milliseconds timeout) override;
    bool alive() override;
    std::optional<int> exit_code() override { return alive() ? std::nullopt : script_->exit_code; }
    void terminate() override;
    void kill() override;
    bool join(std::chrono::milliseconds timeout) override;
    void close_channel() override { script_->channel_closed = true; }

private:
    void wait_in_vain(std::chrono::milliseconds timeout);

    std::shared_ptr<ChildScript> script_;
};

}  // namespace ostrevane::testing
