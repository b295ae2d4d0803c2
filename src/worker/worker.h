#pragma once

// The child-process protocol that the desktop's jobs, the self-check and the command line
// share. A program starts a copy of its own executable with WORKER_FLAG as its first argument,
// its own process id and a channel of the child's own (platform::ChildProcess::Input::channel);
// the child recognises that before anything else runs, reads {operation, args, job_id} as JSON
// on that channel, runs `worker`, writes exactly one framed message on its standard output, and
// exits 0. Started by hand, without such a channel, it refuses to run.
//
// No Qt: child processes come from the platform module.

#include "core/values.h"

#include <chrono>
#include <exception>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>

namespace ostrevane::worker {

using core::Json;

// The private first argument that marks a worker child; no user would type it.
inline constexpr const char* WORKER_FLAG = "--ostrevane-internal-worker-child";
// What a program started by hand with WORKER_FLAG says before it ends with exit code 2.
inline constexpr const char* NOT_STARTED_AS_WORKER =
    "This entry is for Ostrevane's own file workers and runs only when Ostrevane starts it.";

// The limit every file operation runs under, and how long a stop waits after terminate and
// again after kill.
inline constexpr std::chrono::seconds TIME_LIMIT{60};
inline constexpr std::chrono::milliseconds STOP_WAIT{1000};

// What the parent says when a worker fails it, in the window and on the command line alike.
inline constexpr const char* START_FAILED = "Could not start file processing: ";
inline constexpr const char* OVER_TIME =
    "This worker exceeded the 60-second processing limit. No final file was published. Try a smaller supported file.";
inline constexpr const char* ENDED_WITHOUT_MESSAGE = "The file worker stopped unexpectedly. No final file was published.";
inline constexpr const char* EXITED_ABNORMALLY = "The worker exited abnormally. No final file was published.";
// What a worker says when memory ran out, whatever failed for want of it (library words, a
// guard's sentence about the file, a check that caught the damage); the command line says the
// same when it runs out itself.
inline constexpr const char* OUT_OF_MEMORY =
    "There was not enough memory to finish this operation. Close other programs or try a smaller file.";

// Whether `failure`, or a failure it replaced (the cause a PatchError carries, and so on), is an
// allocation that failed.
bool out_of_memory(const std::exception_ptr& failure) noexcept;

// An operation that one executable offers beside the six of the core (the page render and the
// page text, which need libraries not every executable carries). It takes the argument list
// and fails the way a core operation does; the core names cannot be taken by one.
using Operation = std::function<Json(const Json& args)>;
using ExtraOperations = std::map<std::string, Operation, std::less<>>;

// Runs one operation and returns the one message: {"job_id", "ok", "payload"} when a job
// identifier is given, otherwise {"ok", "payload"}. Never throws for a failed operation.
Json worker(const std::string& operation, const Json& args, const std::optional<std::string>& job_id = std::nullopt,
            const ExtraOperations& extra = {});

// Program entry hook: when argv[1] is WORKER_FLAG, runs the child's whole life and ends the
// process with exit code 0 once its one message is written and flushed, without returning; a
// process that no parent started as its worker (it has no channel from one) runs nothing and
// gets exit code 2 back, NOT_STARTED_AS_WORKER said. Otherwise returns nothing and the program
// goes on. `extra` are the operations this
// executable offers beyond the core's. A child that runs out of memory posts OUT_OF_MEMORY,
// also when a library hid the failed allocation or the runtime would end the process for it.
std::optional<int> run_if_worker_child(int argc, char** argv, const ExtraOperations& extra = {});

// Throws std::invalid_argument unless `args` is a list of `least` to `most` values; its text
// names `operation` and the counts. For operations that take positional arguments.
void fit_arguments(const std::string& operation, const Json& args, std::size_t least, std::size_t most);

// The parent's handle on one worker child and its message channel.
// Implementations: WorkerProcess below; tests may supply their own for misbehaviour that a
// real child cannot produce on cue.
class Child {
public:
    virtual ~Child() = default;
    // Starts the child and hands it its request. False with `error` set when it cannot start.
    virtual bool start(std::string& error) = 0;
    // The message, if it has arrived completely; never waits (drains what the pipe holds).
    virtual std::optional<Json> try_receive() = 0;
    // Waits at most `timeout` for the message.
    virtual std::optional<Json> receive(std::chrono::milliseconds timeout) = 0;
    virtual bool alive() = 0;
    // Exit code once the child has ended normally; nothing while it runs or after a crash.
    virtual std::optional<int> exit_code() = 0;
    // Throw std::runtime_error when the operating system refuses.
    virtual void terminate() = 0;
    virtual void kill() = 0;
    // Waits at most `timeout` for the child to end; true when it has ended.
    virtual bool join(std::chrono::milliseconds timeout) = 0;
    // Closes the channel and stops reading data still buffered in it.
    virtual void close_channel() = 0;
};

// A worker child of this very executable, running `operation` on `args`.
std::unique_ptr<Child> make_worker(const std::string& operation, const Json& args,
                                   const std::optional<std::string>& job_id = std::nullopt);

// Ends a child: when it is alive, terminate and wait at most `wait`; when it is still alive,
// kill and wait at most `wait` again. True when the child is confirmed ended (also when it had
// ended already or never started); false when it still runs or the system refused.
bool stop_child(Child& child, std::chrono::milliseconds wait);

}  // namespace ostrevane::worker
