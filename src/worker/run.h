#pragma once

// One run of one worker child, from its start to its one outcome, for every front end: the
// command line waits for it, the window polls it from its timer, the self-check and the page
// renders do one or the other. No Qt.
//
// The protocol it keeps: a message counts only once the child that posted it has exited with
// code 0, and only a value of the shape a worker posts (is_message) is a message; a child that
// ends without a message, or exits otherwise, is refused with its sentence; a run over its
// limit is stopped and told as such, and a child whose end cannot be confirmed after a failure
// is told as such in place of anything else, since its files must then be left alone. Every
// outcome but a result leaves the child stopped.
//
//   WorkerRun run(make_worker(operation, args), TIME_LIMIT);
//   if (auto failed = run.start()) ...;        // could not start
//   while (!(outcome = run.poll())) ...;        // from a timer; or outcome = run.wait(...)

#include "core/values.h"
#include "worker/worker.h"

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace ostrevane::worker {

// How a run ended.
struct Outcome {
    enum class Kind {
        result,            // the operation's result, from a child that exited cleanly
        refusal,           // `sentence`: the operation's own, or the way its child failed
        over_time,         // the limit passed; the child was stopped
        stop_unconfirmed,  // a failure after which the child may still run
    };
    // Who ended the run: callers word a child's failure in their own way, never by comparing
    // sentences.
    enum class Cause {
        operation,     // the operation itself, with its result or refusal
        not_started,   // the child could not be started
        no_message,    // the child ended without a message of this run
        unclean_exit,  // the message came, but the child did not then exit cleanly
        stopped,       // the limit, the caller's stop or cancel; or a stop that failed
    };
    Kind kind = Kind::refusal;
    Cause cause = Cause::operation;
    Json result;           // the payload of a result
    std::string sentence;  // of a refusal

    bool ok() const { return kind == Kind::result; }
};

// Seconds on a steady clock; tests move it by hand.
using Seconds = std::function<double()>;
double steady_seconds();

class WorkerRun {
public:
    // Takes a child that is made but not started. `job_id`, when given, is the identifier its
    // message must carry; a message for another job is not this run's and is never taken.
    WorkerRun(std::shared_ptr<Child> child, std::chrono::milliseconds limit,
              std::optional<std::string> job_id = std::nullopt, Seconds clock = steady_seconds);
    // Stops a child that still runs, and waits for its end no longer than a stop does.
    ~WorkerRun();
    WorkerRun(const WorkerRun&) = delete;
    WorkerRun& operator=(const WorkerRun&) = delete;

    // Starts the child, and the limit counts from here. The outcome when it cannot start: the
    // refusal START_FAILED with the system's words, or stop_unconfirmed.
    std::optional<Outcome> start();

    // Never waits: nothing while the child still works, its outcome once it is settled (and
    // the same outcome again on every later call).
    std::optional<Outcome> poll();

    // Waits for the outcome, looking again every `slice` at most; when `stop` answers true the
    // child is stopped and the outcome is the refusal `stop_sentence` (or stop_unconfirmed).
    Outcome wait(std::chrono::milliseconds slice, const std::function<bool()>& stop = {},
                 const char* stop_sentence = "");

    // Stops the child: true once its end is confirmed (also when it had ended already). Its
    // channel is closed then; a run cancelled settles on nothing further.
    bool cancel();

    // Whether the child's message is in (it may still have to exit), and whether the child runs.
    bool answered() const { return message_.has_value(); }
    bool alive() { return child_->alive(); }

private:
    std::optional<Json> own(std::optional<Json> message) const;
    Outcome settle(Outcome outcome);
    Outcome failed(Outcome::Kind kind, Outcome::Cause cause, const char* sentence);
    void take_message();

    std::shared_ptr<Child> child_;
    std::chrono::milliseconds limit_;
    std::optional<std::string> job_id_;
    Seconds clock_;
    double started_ = 0;
    std::optional<Json> message_;
    std::optional<Outcome> outcome_;
};

}  // namespace ostrevane::worker
