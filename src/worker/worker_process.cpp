#include "worker/worker_process.h"

#include <algorithm>
#include <system_error>

namespace ostrevane::worker {
namespace {

using Clock = std::chrono::steady_clock;

// One drain reads for at most this long, so that a poll returns promptly even while a child
// streams a very large message; the rest is read by the next poll.
constexpr auto DRAIN_SLICE = std::chrono::milliseconds(100);
constexpr auto STREAM_WAIT = std::chrono::milliseconds(5);

// Why a request could not be written down: the one value JSON refuses is text that is not UTF-8.
constexpr const char* REQUEST_NOT_TEXT = "the request holds text that is not valid UTF-8.";

// A child that cannot be started because its request could not be written down.
class UnstartableChild final : public Child {
public:
    explicit UnstartableChild(std::string reason) : reason_(std::move(reason)) {}
    bool start(std::string& error) override {
        error = reason_;
        return false;
    }
    std::optional<Json> try_receive() override { return std::nullopt; }
    std::optional<Json> receive(std::chrono::milliseconds) override { return std::nullopt; }
    bool alive() override { return false; }
    std::optional<int> exit_code() override { return std::nullopt; }
    void terminate() override {}
    void kill() override {}
    bool join(std::chrono::milliseconds) override { return true; }
    void close_channel() override {}

private:
    std::string reason_;
};

}  // namespace

WorkerProcess::WorkerProcess(std::filesystem::path program, std::vector<std::string> arguments, std::string request)
    : program_(std::move(program)), arguments_(std::move(arguments)), request_(std::move(request)) {}

// The platform's child kills and reaps a child that still runs.
WorkerProcess::~WorkerProcess() = default;

bool WorkerProcess::start(std::string& error) {
    if (started_) {
        error = "The worker was already started.";
        return false;
    }
    started_ = true;
    try {
        process_ = platform::ChildProcess::start(program_, arguments_, std::move(request_), nullptr,
                                                 platform::ChildProcess::Input::channel);
    } catch (const std::system_error& failure) {
        error = failure.code().message();
        return false;
    }
    request_.clear();
    drain();
    return true;
}

void WorkerProcess::drain() {
    if (!process_ || closed_ || !output_open_) return;
    const auto until = Clock::now() + DRAIN_SLICE;
    std::string data;
    for (;;) {
        data.clear();
        output_open_ = process_->read_output(data);
        decoder_.feed(data);
        if (!output_open_ || decoder_.state() != FrameDecoder::State::incomplete || Clock::now() >= until) break;
        // Nothing more right now.
        if (data.empty()) break;
        // Data is flowing: the child refills the pipe as fast as it is emptied, so a short wait
        // for the next piece keeps a large message moving instead of leaving it to the next poll.
        process_->wait_output(STREAM_WAIT);
    }
}

std::optional<Json> WorkerProcess::try_receive() {
    if (!process_ || closed_) return std::nullopt;
    drain();
    if (decoder_.state() == FrameDecoder::State::complete) return decoder_.message();
    return std::nullopt;
}

std::optional<Json> WorkerProcess::receive(std::chrono::milliseconds timeout) {
    const auto deadline = Clock::now() + timeout;
    for (;;) {
        if (auto message = try_receive()) return message;
        if (!process_ || closed_) return std::nullopt;
        // It may have written its last bytes just before it ended.
        if (!running()) return try_receive();
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
        if (left <= std::chrono::milliseconds::zero()) return std::nullopt;
        // Returns early when data arrives or the child ends; once its output has closed, only
        // the end of the child is left to wait for.
        if (output_open_) {
            process_->wait_output(left);
        } else {
            process_->wait(left);
        }
    }
}

bool WorkerProcess::alive() {
    if (!process_) return false;
    drain();
    if (running()) return true;
    // Whatever it wrote before it ended is read now, so that its message is waiting.
    drain();
    return false;
}

std::optional<int> WorkerProcess::exit_code() {
    if (!process_) return std::nullopt;
    return process_->exit_code();
}

void WorkerProcess::terminate() {
    if (running()) process_->terminate();
}

void WorkerProcess::kill() {
    if (running()) process_->kill();
}

bool WorkerProcess::join(std::chrono::milliseconds timeout) {
    if (!process_) return true;
    return process_->wait(timeout);
}

void WorkerProcess::close_channel() {
    if (closed_) return;
    closed_ = true;
    // The child can write no more; what it still had to say is of no use now.
    if (process_) process_->close_output();
}

std::unique_ptr<Child> make_worker(const std::string& operation, const Json& args,
                                   const std::optional<std::string>& job_id) {
    Json request = Json::object();
    request["operation"] = operation;
    request["args"] = args;
    if (job_id) request["job_id"] = *job_id;
    std::string text;
    try {
        text = request.dump();
    } catch (const std::exception&) {
        return std::make_unique<UnstartableChild>(REQUEST_NOT_TEXT);
    }
    return std::make_unique<WorkerProcess>(platform::executable_path(), worker_arguments(), std::move(text));
}

std::vector<std::string> worker_arguments() { return {WORKER_FLAG, std::to_string(platform::current_process_id())}; }

}  // namespace ostrevane::worker

namespace ostrevane::worker {

bool stop_child(Child& child, std::chrono::milliseconds wait) {
    try {
        if (!child.alive()) return true;
        child.terminate();
        if (child.join(wait)) return true;
        child.kill();
        return child.join(wait);
    } catch (const std::exception&) {
        return false;
    }
}

}  // namespace ostrevane::worker
