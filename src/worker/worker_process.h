#pragma once

// The parts of the worker protocol below the public API in worker.h: the Child that runs a real
// process (through the platform's ChildProcess) and the step that turns an outcome into the one
// message. Tests use them to stage children that misbehave (never answer, answer garbage,
// answer a very large message).

#include "platform/platform.h"
#include "worker/framing.h"
#include "worker/worker.h"

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace ostrevane::worker {

// Runs `operation` and makes the message: ok true with its result, or ok false with the
// failure's text (the failure's type name when that text is empty). Catches every failure:
// the outcome travels in the message alone.
Json outcome_message(const std::function<Json()>& operation, const std::optional<std::string>& job_id);

// The arguments that start this executable as a worker child of this process (the channel that
// the platform adds for the request comes after them).
std::vector<std::string> worker_arguments();

// A child process whose channel (platform::ChildProcess::Input::channel) receives `request` and
// whose standard output carries one frame. Its standard error goes to the parent's, unread.
class WorkerProcess final : public Child {
public:
    WorkerProcess(std::filesystem::path program, std::vector<std::string> arguments, std::string request);
    ~WorkerProcess() override;  // kills a child that still runs and reaps it

    bool start(std::string& error) override;
    // The first complete message is kept: every later call returns it again.
    std::optional<Json> try_receive() override;
    std::optional<Json> receive(std::chrono::milliseconds timeout) override;
    // Reads what the pipe holds first, so that a child seen ended has its message waiting.
    bool alive() override;
    std::optional<int> exit_code() override;
    void terminate() override;
    void kill() override;
    bool join(std::chrono::milliseconds timeout) override;
    void close_channel() override;

private:
    void drain();
    bool running() { return process_ && process_->running(); }

    std::filesystem::path program_;
    std::vector<std::string> arguments_;
    std::string request_;
    std::unique_ptr<platform::ChildProcess> process_;
    FrameDecoder decoder_;
    bool started_ = false;
    bool closed_ = false;
    bool output_open_ = true;
};

}  // namespace ostrevane::worker
