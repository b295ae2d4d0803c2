/*
 * Plays the child's part and starts such children for the channel tests. test_child launches this
 * same executable with the flag and a role; in the new process run_if_test_child sees the flag,
 * acts out the role and returns the exit code. Without the flag it returns nothing, and main goes
 * on to the tests.
 */
#include "worker/test_children.h"

#include "platform/platform.h"
#include "worker/framing.h"

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <stdexcept>
#include <thread>

namespace ostrevane::testing {
namespace {

void post(const std::string& bytes) {
    std::fwrite(bytes.data(), 1, bytes.size(), stdout);
    // A child that sleeps after posting would otherwise keep the bytes in its buffer until it
    // ends.
    std::fflush(stdout);
}

void sleep_a_minute() { std::this_thread::sleep_for(std::chrono::seconds(60)); }

}  // namespace

core::Json test_message() { return core::Json{{"ok", true}, {"payload", {{"rows", 3}, {"title", "Kapitel \u00e9"}}}}; }

std::optional<int> run_if_test_child(int argc, char** argv) {
    if (argc < 3 || std::strcmp(argv[1], TEST_CHILD_FLAG) != 0) return std::nullopt;
    // A frame is bytes, counted and hashed, exactly as a worker posts it: no line-break translation.
    platform::binary_standard_streams();
    const std::string role = argv[2];
    if (role == "sleep") {
        sleep_a_minute();
        return 0;
    }
    if (role == "big" && argc >= 4) {
        core::Json message{{"ok", true}, {"payload", std::string(std::stoul(argv[3]), 'x')}};
        post(worker::encode_frame(message));
        return 0;
    }
    if (role == "truncated") {
        std::string frame = worker::encode_frame(test_message());
        // The header still announces the full length, so the receiver is left waiting for three
        // more bytes.
        post(frame.substr(0, frame.size() - 3));
        return 0;
    }
    if (role == "garbled") {
        std::string frame = worker::encode_frame(test_message());
        // One flipped bit leaves the length right, so only the digest can give the change away.
        frame[frame.size() - 5] ^= 0x01;
        post(frame);
        return 0;
    }
    if (role == "post-exit" && argc >= 4) {
        post(worker::encode_frame(test_message()));
        return std::stoi(argv[3]);
    }
    if (role == "arguments") {
        const std::vector<std::string> all = platform::arguments(argc, argv);
        core::Json received = core::Json::array();
        // Skips program, flag and role at the front and the channel argument at the back: of six
        // arguments, only those at 3 and 4 are returned.
        for (std::size_t i = 3; i + 1 < all.size(); ++i) received.push_back(all[i]);
        post(worker::encode_frame(core::Json{{"ok", true}, {"payload", received}}));
        return 0;
    }
    if (role == "env" && argc >= 4) {
        const char* value = std::getenv(argv[3]);
        // An unset variable gives null, one set to nothing an empty text.
        post(worker::encode_frame(core::Json{{"ok", true}, {"payload", value ? core::Json(value) : core::Json()}}));
        return 0;
    }
    if (role == "fault") {
        platform::watch_interrupts();
        // Not null, for the undefined-behaviour sanitizer would end the child itself on a null
        // reference, and read from a volatile so that the compiler cannot see the bad address
        // either: the fault must be the system's.
        volatile std::uintptr_t address = 16;
        return *reinterpret_cast<volatile int*>(address);
    }
    if (role == "post-sleep") {
        post(worker::encode_frame(test_message()));
        sleep_a_minute();
        return 0;
    }
    // An unknown role, or one without its argument, ends here and does not fall through to running
    // the tests.
    return 99;
}

std::unique_ptr<worker::WorkerProcess> test_child(const std::vector<std::string>& role) {
    std::vector<std::string> arguments{TEST_CHILD_FLAG};
    arguments.insert(arguments.end(), role.begin(), role.end());
    auto child = std::make_unique<worker::WorkerProcess>(platform::executable_path(), arguments, std::string());
    std::string error;
    // Callers get a child that has started, or an exception with the reason.
    if (!child->start(error)) throw std::runtime_error("test child did not start: " + error);
    return child;
}

}  // namespace ostrevane::testing
