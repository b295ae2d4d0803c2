#include "worker/worker.h"

#include "core/errors.h"
#include "core/json_text.h"
#include "platform/platform.h"
#include "worker/framing.h"
#include "worker/requests.h"
#include "worker/worker_process.h"

#include <atomic>
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <new>
#include <optional>
#include <stdexcept>
#include <string_view>
#include <system_error>
#include <typeinfo>
#include <variant>

#if defined(__GNUG__)
#include <cxxabi.h>
#include <cstdlib>
#endif

namespace ostrevane::worker {
namespace {

constexpr const char* UNSUPPORTED = "Unsupported file operation.";
constexpr const char* UNREADABLE_REQUEST = "The worker request is not readable.";
constexpr const char* RESULT_NOT_TEXT = "The worker's result holds text that is not valid UTF-8 and cannot be passed on.";

std::string readable_type_name(const char* mangled) {
    if (mangled == nullptr || *mangled == '\0') return "unknown failure";
#if defined(__GNUG__)
    int status = 0;
    char* plain = abi::__cxa_demangle(mangled, nullptr, nullptr, &status);
    if (status == 0 && plain != nullptr) {
        std::string name(plain);
        std::free(plain);
        return name;
    }
    std::free(plain);
#endif
    return mangled;
}

// The name of the failure being handled, for a failure that carries no text.
std::string current_failure_type() {
#if defined(__GNUG__)
    if (const std::type_info* type = abi::__cxa_current_exception_type()) return readable_type_name(type->name());
#endif
    return "unknown failure";
}

// Set in a worker child once an allocation has failed there (its new handler notes each one): a
// library may catch such a failure and go on with damaged work (QPDF's writer does, and the
// check after it then refuses the file), so whatever the operation ends with is told as memory
// running out.
std::atomic<bool> allocation_failed{false};

void note_failed_allocation() {
    allocation_failed.store(true, std::memory_order_relaxed);
    throw std::bad_alloc();
}

// The frame a worker child posts when the runtime ends it for want of memory (an allocation that
// failed where no failure may pass, as in a destructor), made while memory was still at hand.
std::string last_words;

[[noreturn]] void end_for_want_of_memory() {
    if (allocation_failed.load(std::memory_order_relaxed) || out_of_memory(std::current_exception())) {
        std::fwrite(last_words.data(), 1, last_words.size(), stdout);
        std::fflush(stdout);
        std::_Exit(0);
    }
    std::abort();
}

std::string plural(std::size_t n, const char* one, const char* many) {
    return std::to_string(n) + " " + (n == 1 ? one : many);
}

}  // namespace

bool out_of_memory(const std::exception_ptr& failure) noexcept {
    std::exception_ptr current = failure;
    // A few steps are enough: a guard replaces one failure, and its sentence is not replaced again.
    for (int step = 0; current && step < 8; ++step) {
        try {
            std::rethrow_exception(current);
        } catch (const std::bad_alloc&) {
            return true;
        } catch (const core::PatchError& refusal) {
            current = refusal.cause();
        } catch (...) {
            return false;
        }
    }
    return false;
}

void fit_arguments(const std::string& operation, const Json& args, std::size_t least, std::size_t most) {
    if (!args.is_array()) {
        const std::string type = args.type_name();
        throw std::invalid_argument(operation + " needs its arguments as a list, not " + (type == "object" ? "an " : "a ") +
                                    type + ".");
    }
    if (args.size() >= least && args.size() <= most) return;
    std::string wanted = least == most ? plural(least, "argument", "arguments")
                                       : std::to_string(least) + " to " + plural(most, "argument", "arguments");
    std::string given = args.size() == 1 ? "1 was given" : std::to_string(args.size()) + " were given";
    throw std::invalid_argument(operation + " takes " + wanted + " but " + given + ".");
}

namespace {

Json dispatch(const std::string& operation, const Json& args, const ExtraOperations& extra) {
    if (std::optional<Json> result = run_core_operation(operation, args)) return std::move(*result);
    if (const auto offered = extra.find(operation); offered != extra.end() && offered->second) {
        return offered->second(args);
    }
    throw core::PatchError(UNSUPPORTED);
}

Json shaped(const std::optional<std::string>& job_id, bool ok, Json payload) {
    Json message = Json::object();
    if (job_id) message["job_id"] = *job_id;
    message["ok"] = ok;
    message["payload"] = std::move(payload);
    return message;
}

// The largest request a parent sends is a plan of 10,000 rows whose titles are 4,096 characters
// of four bytes each: about 165 MiB.
constexpr std::size_t MAX_REQUEST_BYTES = std::size_t{256} << 20;

// The request as the parent wrote it on the channel; nothing when it is longer than any request
// can be, or the channel fails.
std::optional<std::string> read_request(platform::InputFile& channel) {
    std::string data;
    char chunk[65536];
    try {
        while (const std::size_t n = channel.read(chunk, sizeof chunk)) {
            if (data.size() + n > MAX_REQUEST_BYTES) return std::nullopt;
            data.append(chunk, n);
        }
    } catch (const std::system_error&) {
        return std::nullopt;  // told as a request that is not readable
    }
    return data;
}

// A process id as the parent wrote it.
std::optional<std::int64_t> process_id(std::string_view text) {
    std::int64_t id = 0;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), id);
    if (ec != std::errc() || end != text.data() + text.size() || id <= 0) return std::nullopt;
    return id;
}

}  // namespace

Json outcome_message(const std::function<Json()>& operation, const std::optional<std::string>& job_id) {
    std::string text;
    try {
        return shaped(job_id, true, operation());
    } catch (const std::exception& failure) {
        if (allocation_failed.load(std::memory_order_relaxed) || out_of_memory(std::current_exception())) {
            text = OUT_OF_MEMORY;
        } else {
            text = failure.what();
            if (text.empty()) text = readable_type_name(typeid(failure).name());
        }
    } catch (...) {
        // Anything thrown, even a value that is no exception, is named by its type.
        text = current_failure_type();
    }
    return shaped(job_id, false, text);
}

Json worker(const std::string& operation, const Json& args, const std::optional<std::string>& job_id,
            const ExtraOperations& extra) {
    return outcome_message([&] { return dispatch(operation, args, extra); }, job_id);
}

std::optional<int> run_if_worker_child(int argc, char** argv, const ExtraOperations& extra) {
    if (argc < 2 || std::strcmp(argv[1], WORKER_FLAG) != 0) return std::nullopt;
    // The frame is bytes, counted and hashed, and the refusal below ends its line as every
    // sentence of the program does: no line-break translation either way.
    platform::binary_standard_streams();
    // A worker child has its parent's process id and the channel its parent made for the
    // request. A program started by hand has no such channel, whatever its arguments say: it
    // reads nothing and runs nothing.
    const std::optional<std::int64_t> parent = argc == 4 ? process_id(argv[2]) : std::nullopt;
    std::optional<platform::InputFile> channel = parent ? platform::InputFile::from_parent(argv[3]) : std::nullopt;
    if (!channel) {
        std::fputs(NOT_STARTED_AS_WORKER, stderr);
        std::fputc('\n', stderr);
        return 2;
    }
    platform::prepare_worker_heap();
    platform::end_with_parent(*parent);

    // From here on memory running out is told as such, however it shows (see allocation_failed
    // and last_words); until the request names its job, the message has no job identifier.
    std::set_new_handler(note_failed_allocation);
    last_words = encode_frame(shaped(std::nullopt, false, OUT_OF_MEMORY));
    std::set_terminate(end_for_want_of_memory);

    std::optional<std::string> job_id;
    Json message;
    try {
        const std::optional<std::string> text = read_request(*channel);
        auto parsed = text ? core::parse_json(*text) : std::variant<Json, core::JsonFault>(core::JsonFault::not_json);
        Json request = std::holds_alternative<Json>(parsed) ? std::move(std::get<Json>(parsed)) : Json();
        if (request.is_object() && request.contains("job_id") && request["job_id"].is_string()) {
            job_id = request["job_id"].get<std::string>();
            last_words = encode_frame(shaped(job_id, false, OUT_OF_MEMORY));
        }
        if (request.is_object() && request.contains("operation") && request["operation"].is_string() &&
            request.contains("args")) {
            message = worker(request["operation"].get<std::string>(), request["args"], job_id, extra);
        } else {
            message = outcome_message([]() -> Json { throw std::invalid_argument(UNREADABLE_REQUEST); }, job_id);
        }
    } catch (const std::bad_alloc&) {
        // Reading the request or making its message ran out: the operation's own failures never
        // leave worker().
        message = shaped(job_id, false, OUT_OF_MEMORY);
    }

    std::string frame;
    try {
        frame = encode_frame(message);
    } catch (const std::bad_alloc&) {
        frame = last_words;
    } catch (const std::exception&) {
        // A result that cannot be written as JSON still gets its one message: the failure, in
        // our words (the only value JSON refuses is text that is not UTF-8).
        frame = encode_frame(outcome_message([]() -> Json { throw core::PatchError(RESULT_NOT_TEXT); }, job_id));
    }
    // A parent that has gone away cannot be told; the child ends all the same, with exit code 0.
    std::fwrite(frame.data(), 1, frame.size(), stdout);
    std::fflush(stdout);
    // The message is out and nothing else leaves this process: it ends here rather than
    // handing back to main, whose return would free the request, the message and every
    // library's state block by block only for the system to drop the whole address space
    // anyway.
    std::_Exit(0);
}

}  // namespace ostrevane::worker
