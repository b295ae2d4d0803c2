// The parent's side of a worker child: receiving without waiting and with a time-out, the
// alive test, exit codes, terminate, kill, join, and children that never post or post garbage.

#include "worker/test_children.h"
#include "worker/worker.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <thread>

namespace ostrevane::worker {
namespace {

using core::Json;
using testing::test_child;
using testing::test_message;
using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

TEST(Channel, AChildKilledBeforePostingIsSeenEndedWithoutAMessage) {
    auto child = test_child({"sleep"});
    EXPECT_TRUE(child->alive());
    EXPECT_EQ(child->try_receive(), std::nullopt);
    EXPECT_EQ(child->exit_code(), std::nullopt);
    child->kill();
    EXPECT_TRUE(child->join(10s));
    EXPECT_FALSE(child->alive());
    EXPECT_EQ(child->try_receive(), std::nullopt);
    EXPECT_EQ(child->receive(1s), std::nullopt);
    EXPECT_EQ(child->exit_code(), std::nullopt);  // killed, not ended normally
}

TEST(Channel, TerminateEndsAChildThatIgnoresNothing) {
    auto child = test_child({"sleep"});
    EXPECT_FALSE(child->join(50ms));
    child->terminate();
    EXPECT_TRUE(child->join(10s));
    EXPECT_FALSE(child->alive());
}

TEST(Channel, TheParentNeverWaitsPastItsTimeOut) {
    auto child = test_child({"sleep"});
    auto begin = Clock::now();
    EXPECT_EQ(child->receive(300ms), std::nullopt);
    auto waited = Clock::now() - begin;
    EXPECT_GE(waited, 250ms);
    // Generous: the point is that a child that never answers cannot hold the parent.
    EXPECT_LT(waited, 5s);

    begin = Clock::now();
    EXPECT_FALSE(child->join(200ms));
    EXPECT_LT(Clock::now() - begin, 5s);

    begin = Clock::now();
    EXPECT_EQ(child->try_receive(), std::nullopt);
    EXPECT_LT(Clock::now() - begin, 2s);
    EXPECT_TRUE(stop_child(*child, 1s));
    EXPECT_FALSE(child->alive());
}

TEST(Channel, AMessageLargerThanThePipeArrivesWholeWhilePolling) {
    const std::size_t size = 2u << 20;  // far beyond any pipe buffer
    auto child = test_child({"big", std::to_string(size)});
    std::optional<Json> message;
    // Polled without waiting, as the desktop does: the child must not stall on a full pipe.
    const auto give_up = Clock::now() + 60s;
    while (!(message = child->try_receive()) && Clock::now() < give_up) std::this_thread::sleep_for(5ms);
    ASSERT_TRUE(message.has_value());
    ASSERT_TRUE((*message)["payload"].is_string());
    EXPECT_EQ((*message)["payload"].get_ref<const std::string&>(), std::string(size, 'x'));
    EXPECT_TRUE(child->join(10s));
    EXPECT_EQ(child->exit_code(), 0);
}

TEST(Channel, AMessageStaysAvailableOnceItHasArrived) {
    auto child = test_child({"post-exit", "0"});
    EXPECT_EQ(child->receive(30s), test_message());
    EXPECT_TRUE(child->join(10s));
    EXPECT_EQ(child->try_receive(), test_message());
    EXPECT_EQ(child->exit_code(), 0);
    child->close_channel();
    EXPECT_EQ(child->try_receive(), std::nullopt);
}

TEST(Channel, AMessageThenANonZeroExitShowsBoth) {
    auto child = test_child({"post-exit", "3"});
    EXPECT_EQ(child->receive(30s), test_message());
    EXPECT_TRUE(child->join(10s));
    EXPECT_EQ(child->exit_code(), 3);
}

TEST(Channel, AChildThatEndsRightAfterPostingHasItsMessageWaiting) {
    auto child = test_child({"post-exit", "0"});
    // Seen ended first, then asked: the message is there (the alive test drained the pipe).
    while (child->alive()) std::this_thread::sleep_for(5ms);
    EXPECT_EQ(child->try_receive(), test_message());
}

TEST(Channel, AMessagePostedByAChildThatKeepsRunningArrivesAtOnce) {
    auto child = test_child({"post-sleep"});
    EXPECT_EQ(child->receive(30s), test_message());
    EXPECT_TRUE(child->alive());
    EXPECT_EQ(child->exit_code(), std::nullopt);
    EXPECT_TRUE(stop_child(*child, 1s));
}

TEST(Channel, ArgumentsArriveExactlyAsTheyWereGiven) {
    // What a command line must quote on Windows, and text beyond ASCII.
    const std::vector<std::string> given = {"plain", "two words", "", "a \"quoted\" word", "back\\slash\\",
                                            "ends in two\\\\", "\\\"", "r\u00e9sum\u00e9 \u65e5\u672c.pdf"};
    std::vector<std::string> role{"arguments"};
    role.insert(role.end(), given.begin(), given.end());
    auto child = test_child(role);
    auto message = child->receive(30s);
    ASSERT_TRUE(message.has_value());
    EXPECT_EQ((*message)["payload"], Json(given));
    EXPECT_TRUE(child->join(10s));
}

TEST(Channel, ATruncatedOrGarbledFrameIsNeverTakenForAMessage) {
    for (const char* role : {"truncated", "garbled"}) {
        SCOPED_TRACE(role);
        auto child = test_child({role});
        EXPECT_EQ(child->receive(30s), std::nullopt);
        EXPECT_TRUE(child->join(10s));
        EXPECT_EQ(child->exit_code(), 0);
        EXPECT_EQ(child->try_receive(), std::nullopt);
    }
}

// glibc grows a heap in huge pages only when told so as the process starts, so the parent tells
// each child it starts, keeping its own environment and its own tunables, which come last.
TEST(Channel, AChildGetsTheParentsEnvironmentAndItsHeapTunable) {
#if defined(__GLIBC__)
    ::setenv("OSTREVANE_TEST_INHERITED", "kept", 1);
    ::unsetenv("GLIBC_TUNABLES");
    struct Case {
        const char* parent_tunables;  // nullptr: none
        const char* name;
        const char* expected;
    };
    const Case cases[] = {
        {nullptr, "GLIBC_TUNABLES", "glibc.malloc.hugetlb=1"},
        {"glibc.malloc.perturb=0", "GLIBC_TUNABLES", "glibc.malloc.hugetlb=1:glibc.malloc.perturb=0"},
        {nullptr, "OSTREVANE_TEST_INHERITED", "kept"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.expected);
        if (c.parent_tunables) ::setenv("GLIBC_TUNABLES", c.parent_tunables, 1);
        auto child = test_child({"env", c.name});
        EXPECT_EQ(child->receive(30s), (Json{{"ok", true}, {"payload", c.expected}}));
        EXPECT_TRUE(child->join(10s));
        ::unsetenv("GLIBC_TUNABLES");
    }
    ::unsetenv("OSTREVANE_TEST_INHERITED");
#else
    GTEST_SKIP() << "only glibc's heap is told anything";
#endif
}

TEST(Channel, AProgramThatCannotStartIsReportedWithItsReason) {
    WorkerProcess child("/nonexistent/ostrevane-no-such-program", {}, "{}");
    std::string error;
    EXPECT_FALSE(child.start(error));
    EXPECT_FALSE(error.empty());
    EXPECT_FALSE(child.alive());
    EXPECT_TRUE(stop_child(child, 1s));
    EXPECT_EQ(child.try_receive(), std::nullopt);
}

}  // namespace
}  // namespace ostrevane::worker
