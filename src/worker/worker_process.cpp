#include "worker/worker_process.h"

#include "platform/platform.h"

#include <QCoreApplication>
#include <QFile>

#include <algorithm>
#include <climits>

namespace ostrevane::worker {
namespace {

using Clock = std::chrono::steady_clock;

// One drain reads for at most this long, so that a poll returns promptly even while a child
// streams a very large message; the rest is read by the next poll.
constexpr auto DRAIN_SLICE = std::chrono::milliseconds(100);
constexpr int STREAM_WAIT_MS = 5;

int to_msecs(Clock::duration d) {
    auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(d).count();
    return static_cast<int>(std::clamp<long long>(ms, 0, INT_MAX));
}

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

WorkerProcess::WorkerProcess(QString program, QStringList arguments, QByteArray request)
    : program_(std::move(program)), arguments_(std::move(arguments)), request_(std::move(request)) {}

WorkerProcess::~WorkerProcess() {
    if (running()) {
        process_.kill();
        process_.waitForFinished(5000);
    }
}

bool WorkerProcess::start(std::string& error) {
    if (started_) {
        error = "The worker was already started.";
        return false;
    }
    started_ = true;
    process_.setProgram(program_);
    process_.setArguments(arguments_);
    // The child's diagnostics, if any, go where the parent's go; nobody waits on them.
    process_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process_.start(QIODevice::ReadWrite);
    if (!process_.waitForStarted(30000)) {
        error = process_.errorString().toStdString();
        if (running()) {
            process_.kill();
            process_.waitForFinished(5000);
        }
        return false;
    }
    // Qt writes the request as the pipe takes it, from the event loop or from the waits below,
    // and closes the child's input once all of it is written.
    process_.write(request_);
    process_.closeWriteChannel();
    request_.clear();
    drain();
    return true;
}

void WorkerProcess::drain() {
    if (!started_ || closed_) return;
    const auto until = Clock::now() + DRAIN_SLICE;
    int wait_ms = 0;  // nothing is waited for unless the child is in the middle of writing
    for (;;) {
        QByteArray data = process_.readAllStandardOutput();
        if (!data.isEmpty()) decoder_.feed(std::string_view(data.constData(), static_cast<std::size_t>(data.size())));
        if (!running() || decoder_.state() != FrameDecoder::State::incomplete || Clock::now() >= until) break;
        if (!process_.waitForReadyRead(wait_ms)) {
            // Nothing more right now; notice an ended child without waiting.
            process_.waitForFinished(0);
            QByteArray rest = process_.readAllStandardOutput();
            if (!rest.isEmpty()) decoder_.feed(std::string_view(rest.constData(), static_cast<std::size_t>(rest.size())));
            break;
        }
        // Data is flowing: the child refills the pipe as fast as it is emptied, so a short wait
        // for the next piece keeps a large message moving instead of leaving it to the next poll.
        wait_ms = STREAM_WAIT_MS;
    }
}

std::optional<Json> WorkerProcess::try_receive() {
    if (!started_ || closed_) return std::nullopt;
    drain();
    if (decoder_.state() == FrameDecoder::State::complete) return decoder_.message();
    return std::nullopt;
}

std::optional<Json> WorkerProcess::receive(std::chrono::milliseconds timeout) {
    const auto deadline = Clock::now() + timeout;
    for (;;) {
        if (auto message = try_receive()) return message;
        if (!started_ || closed_ || !running()) return std::nullopt;
        auto left = deadline - Clock::now();
        if (left <= Clock::duration::zero()) return std::nullopt;
        // Returns early when data arrives, when the child ends, or when its output has closed;
        // in the last case only the end of the child is left to wait for.
        if (!process_.waitForReadyRead(std::max(1, to_msecs(left))) && running()) {
            process_.waitForFinished(to_msecs(deadline - Clock::now()));
        }
    }
}

bool WorkerProcess::alive() {
    if (!started_) return false;
    drain();
    if (running()) process_.waitForFinished(0);
    return running();
}

std::optional<int> WorkerProcess::exit_code() {
    if (!started_) return std::nullopt;
    if (running()) process_.waitForFinished(0);
    if (running() || process_.exitStatus() != QProcess::NormalExit || process_.error() == QProcess::FailedToStart) {
        return std::nullopt;
    }
    return process_.exitCode();
}

void WorkerProcess::terminate() {
    if (running()) process_.terminate();
}

void WorkerProcess::kill() {
    if (running()) process_.kill();
}

bool WorkerProcess::join(std::chrono::milliseconds timeout) {
    if (!started_) return true;
    if (running()) process_.waitForFinished(to_msecs(timeout));
    return !running();
}

void WorkerProcess::close_channel() {
    if (closed_) return;
    closed_ = true;
    // Qt goes on emptying the pipe and discards what it reads, so the child never blocks.
    process_.closeReadChannel(QProcess::StandardOutput);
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
    } catch (const std::exception& failure) {
        return std::make_unique<UnstartableChild>(failure.what());
    }
    QStringList arguments{QString::fromLatin1(WORKER_FLAG), QString::number(QCoreApplication::applicationPid())};
    return std::make_unique<WorkerProcess>(QFile::decodeName(platform::executable_path().c_str()), arguments,
                                           QByteArray(text.data(), static_cast<qsizetype>(text.size())));
}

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
