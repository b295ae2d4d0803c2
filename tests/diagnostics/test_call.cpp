// The worker call protocol and the rejection check, with children that misbehave on cue.
#include "diagnostics/self_check.h"

#include "support/fake_child.h"

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace {

using namespace ostrevane::diagnostics;
using ostrevane::testing::ChildScript;
using ostrevane::testing::FakeChild;
using ostrevane::core::Json;
using std::chrono::milliseconds;

// One staged child for every call a caller makes, and the hand clock the runs and the child's
// waits go by.
struct Staged {
    // Shared between the test and the fake child, so the test can still read the call counts and
    // the channel's state once call() has returned or thrown.
    std::shared_ptr<ChildScript> script = std::make_shared<ChildScript>();
    // In seconds. The test bodies do not move it themselves, so a change means that a wait was
    // made.
    double now = 1000.0;
    Caller caller;

    // The script and both callbacks point back into this object, which therefore has to stay where
    // it was built. The operation and its arguments are ignored: the script alone decides how the
    // child behaves.
    Staged() {
        script->clock = &now;
        caller.make_child = [this](const std::string&, const Json&) { return std::make_unique<FakeChild>(script); };
        caller.clock = [this] { return now; };
    }
    // A copy would carry callbacks and a clock pointer that still refer to the first object.
    // Deleting the copy constructor also keeps an implicit move from being made.
    Staged(const Staged&) = delete;
};

Json ok(Json payload) { return Json{{"ok", true}, {"payload", std::move(payload)}}; }
// The refusal text travels under the same "payload" key as a result; only "ok" tells the two
// apart.
Json refused(const std::string& text) { return Json{{"ok", false}, {"payload", text}}; }

// Returns the text of the CheckFailure that the call must raise. A WorkerTimeout is not caught
// here and fails the calling test, so each use also proves the kind of failure.
std::string failure_text(const Caller& caller, const char* operation = "read_pdf") {
    try {
        call(caller, operation, Json::array({"x.pdf"}));
    } catch (const CheckFailure& failure) {
        return failure.what();
    }
    ADD_FAILURE() << "expected a check failure";
    return {};
}

TEST(SelfCheckCall, ResultOfACleanChild) {
    Staged staged;
    staged.script->message = ok(Json{{"pages", 5}});
    staged.script->end(0);
    // The caller gets the payload alone, without the "ok" wrapper around it.
    EXPECT_EQ(call(staged.caller, "read_pdf", Json::array({"x.pdf"})), (Json{{"pages", 5}}));
    EXPECT_EQ(staged.script->terminate_calls + staged.script->kill_calls, 0);
    EXPECT_TRUE(staged.script->channel_closed);
}

TEST(SelfCheckCall, RefusalCarriesTheWorkersText) {
    Staged staged;
    staged.script->message = refused("PDF signature fields are unsupported.");
    staged.script->end(0);
    EXPECT_EQ(failure_text(staged.caller), "PDF signature fields are unsupported.");
    EXPECT_TRUE(staged.script->channel_closed);
}

TEST(SelfCheckCall, AChildOverItsWaitTimesOutWithAnEmptyTextAndIsStopped) {
    for (bool with_result : {false, true}) {
        SCOPED_TRACE(with_result ? "a result, and the child never ends" : "silent");
        Staged staged;
        // On the hand clock, which starts at 1000.0, this wait runs out at 1005.0.
        staged.caller.message_wait = milliseconds(5'000);
        // A result alone is not enough: the child is still running, so the call has to end in the
        // same time-out as with a silent child.
        if (with_result) staged.script->message = ok(Json::array());
        try {
            call(staged.caller, "read_pdf", Json::array({"x.pdf"}));
            ADD_FAILURE() << "expected a time-out";
        } catch (const CheckFailure&) {
            ADD_FAILURE() << "a time-out is not a check failure";
        } catch (const WorkerTimeout& timeout) {
            EXPECT_STREQ(timeout.what(), "");
        }
        // Stopped as soon as the wait of 5 seconds had passed, not before and not a minute on.
        EXPECT_GT(staged.now, 1005.0);
        EXPECT_LT(staged.now, 1006.0);
        EXPECT_EQ(staged.script->terminate_calls, 1);
        EXPECT_EQ(staged.script->kill_calls, 0);
        EXPECT_FALSE(staged.script->alive);
        EXPECT_TRUE(staged.script->channel_closed);
    }
}

// A message counts only when the child also exits with code 0. Otherwise both a result and a
// refusal give way to EARLY_RESULT, and the worker's own text is not shown.
TEST(SelfCheckCall, AMessageWithoutACleanExit) {
    struct Case {
        const char* name;
        Json message;
        std::optional<int> exit_code;  // nothing: the child crashed
    };
    const Case cases[] = {
        {"a result, then exit code 3", ok(Json::array()), 3},
        {"a result, then a crash", ok(Json::array()), std::nullopt},
        {"a refusal, then exit code 3", refused("Unsupported file operation."), 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Staged staged;
        staged.script->message = c.message;
        staged.script->alive = false;
        // An empty value stands for a crash, which must be treated like a non-zero code and not
        // like a clean end.
        staged.script->exit_code = c.exit_code;
        EXPECT_EQ(failure_text(staged.caller), EARLY_RESULT);
        EXPECT_TRUE(staged.script->channel_closed);
    }
}

TEST(SelfCheckCall, AChildThatEndsWithoutAMessageIsNoTimeOut) {
    Staged staged;
    staged.script->end(0);
    EXPECT_EQ(failure_text(staged.caller), ostrevane::worker::ENDED_WITHOUT_MESSAGE);
    // The clock has not moved: the child's end is noticed at once, without using up the message
    // wait.
    EXPECT_EQ(staged.now, 1000.0);
}

// Terminate is tried once, then kill once. Since the kill works, the caller still sees the
// time-out and the channel is closed.
TEST(SelfCheckCall, KilledWhenTerminateIsIgnored) {
    Staged staged;
    staged.script->stops_on_terminate = false;
    EXPECT_THROW(call(staged.caller, "read_pdf", Json::array({"x.pdf"})), WorkerTimeout);
    EXPECT_EQ(staged.script->terminate_calls, 1);
    EXPECT_EQ(staged.script->kill_calls, 1);
    EXPECT_TRUE(staged.script->channel_closed);
}

// When neither terminate nor kill ends the child, that fact outranks the refusal or the time-out
// that led there. It arrives as a CheckFailure, and the channel stays open because the child may
// still be using it.
TEST(SelfCheckCall, UnconfirmedEndReplacesEveryOtherFailureAndLeavesTheChannelOpen) {
    for (bool with_message : {false, true}) {
        SCOPED_TRACE(with_message ? "after a refusal" : "after a time-out");
        Staged staged;
        staged.script->stops_on_terminate = false;
        staged.script->stops_on_kill = false;
        if (with_message) staged.script->message = refused("Unsupported file operation.");
        EXPECT_EQ(failure_text(staged.caller), TERMINATION_UNCONFIRMED);
        EXPECT_FALSE(staged.script->channel_closed);
    }
}

TEST(SelfCheckCall, ChildThatCannotStart) {
    Staged staged;
    staged.script->start_ok = false;
    staged.script->alive = false;
    staged.script->start_error = "cannot start";
    try {
        call(staged.caller, "read_pdf", Json::array({"x.pdf"}));
        ADD_FAILURE() << "expected a failure";
    } catch (const CheckFailure&) {
        ADD_FAILURE() << "a child that never ran refused nothing";
    } catch (const std::runtime_error& failure) {
        EXPECT_EQ(std::string(failure.what()), std::string(ostrevane::worker::START_FAILED) + "cannot start");
    }
}

TEST(SelfCheckRejected, RefusalForTheExpectedReasonIgnoringCase) {
    Staged staged;
    staged.script->message = refused("Bookmark row 1: page is outside the physical PDF page range.");
    staged.script->end(0);
    // The expected reason need only be a part of the refusal in any letter case: "PAGE IS OUTSIDE"
    // is found in the middle of the sentence. The entry keeps the worker's full text.
    const Json entry = rejected(staged.caller, "load_csv", Json::array({"bad.csv"}), "PAGE IS OUTSIDE");
    // Comparing the dumped text fixes the order of the keys as well as their values.
    EXPECT_EQ(entry.dump(), R"({"operation":"load_csv","result":"PASS",)"
                            R"("error":"Bookmark row 1: page is outside the physical PDF page range."})");
}

// A rejection check passes only on a refusal for the stated reason. Another reason and a call that
// succeeds each raise a CheckFailure with its own wording.
TEST(SelfCheckRejected, WrongReasonMissingRefusalAndTimeOut) {
    {
        Staged staged;
        staged.script->message = refused("The selected input is not an existing file.");
        staged.script->end(0);
        try {
            rejected(staged.caller, "read_pdf", Json::array({"x.pdf"}), "signature");
            ADD_FAILURE();
        } catch (const CheckFailure& failure) {
            EXPECT_STREQ(failure.what(), "Unexpected rejection reason: The selected input is not an existing file.");
        }
    }
    {
        Staged staged;
        staged.script->message = ok(Json::object());
        staged.script->end(0);
        try {
            rejected(staged.caller, "build_plan", Json::array({"x.pdf"}), "10,000");
            ADD_FAILURE();
        } catch (const CheckFailure& failure) {
            EXPECT_STREQ(failure.what(), "Expected rejection was missing: build_plan");
        }
    }
    {
        Staged staged;
        // A time-out passes through unchanged, so a child that hangs is not counted as a
        // rejection.
        EXPECT_THROW(rejected(staged.caller, "read_pdf", Json::array({"x.pdf"}), "signature"), WorkerTimeout);
    }
}

// The switch must come first, spelled exactly, with one argument after it. Every other list yields
// no directory, even when the switch is somewhere in it.
TEST(SelfCheckCommandLine, OnlyTheSwitchAndOneDirectoryRunTheCheck) {
    struct Case {
        const char* name;
        std::vector<std::string> arguments;
        std::optional<std::string> dir;
    };
    const Case cases[] = {
        {"no arguments", {}, std::nullopt},
        {"switch alone", {"--self-check-dir"}, std::nullopt},
        {"switch and directory", {"--self-check-dir", "out"}, "out"},
        {"a third argument", {"--self-check-dir", "out", "more"}, std::nullopt},
        {"directory first", {"out", "--self-check-dir"}, std::nullopt},
        {"other letter case", {"--Self-Check-Dir", "out"}, std::nullopt},
        {"another switch", {"--self-check", "out"}, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(self_check_dir(c.arguments), c.dir);
    }
}

}  // namespace
