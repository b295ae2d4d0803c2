// One worker run from its start to its outcome, played by a fake child on a hand-moved clock:
// each way a run can end, and what is left of the child afterwards.

#include "worker/run.h"

#include "support/fake_child.h"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace ostrevane::worker {
namespace {

using testing::ChildScript;
using testing::FakeChild;
using Kind = Outcome::Kind;
using Cause = Outcome::Cause;
using Step = std::function<void(ChildScript&, double& now)>;

// The limit is inclusive: a run that started at 1000.0 is still working at 1060.0 and over time at
// 1060.5.
constexpr std::chrono::seconds LIMIT{60};
constexpr const char* JOB = "job-1";

// A run of a fake child on a hand-moved clock, not started yet.
struct FakeRun {
    // Shared with the FakeChild, so a test can steer the child and count its calls while the run
    // holds it. It is declared before run, whose initialiser uses it.
    std::shared_ptr<ChildScript> script = std::make_shared<ChildScript>();
    // Seconds on the clock that the run reads. Nothing moves it but the test.
    double now = 1000.0;
    WorkerRun run;

    // The clock function captures this, so a FakeRun must stay where it was made. The script gets
    // the same job identifier as the run; otherwise its posted messages would count as another
    // job's.
    FakeRun() : run(std::make_shared<FakeChild>(script), LIMIT, JOB, [this] { return now; }) { script->job_id = JOB; }
};

// Drives each case through the same path: prepare, start, one poll that finds the child working,
// one poll that settles the run. A case that already settles in start() skips both polls.
TEST(WorkerRun, EachWayARunEnds) {
    // A step left as {} is an empty function and is skipped.
    struct Case {
        const char* name;
        Step before;   // before the start
        Step working;  // then a poll that must find the child still working
        Step ends;     // then the poll that settles the run
        Kind kind;
        Cause cause;
        std::string sentence;
        Json result;
        bool stopped;  // the run had to stop the child
    };
    // Captures by value, as the step runs long after this call has returned.
    const auto post = [](bool ok, Json payload) {
        return [ok, payload](ChildScript& s, double&) { s.post(ok, payload); };
    };
    // Sets the message as it stands, without adding a job identifier or ok, so that malformed
    // messages can be tried.
    const auto put = [](Json message) { return [message](ChildScript& s, double&) { s.message = message; }; };
    // No exit code stands for a crash; the run treats it like a code other than 0.
    const auto end = [](std::optional<int> code) {
        return [code](ChildScript& s, double&) {
            s.alive = false;
            s.exit_code = code;
        };
    };
    const auto later = [](double seconds) { return [seconds](ChildScript&, double& now) { now += seconds; }; };
    // The order counts: the clock passes the limit first, and the late message is posted after
    // that.
    const auto both = [](Step first, Step second) {
        return [first, second](ChildScript& s, double& now) {
            first(s, now);
            second(s, now);
        };
    };
    // Neither terminate nor kill ends this child, so the run can't confirm that it stopped.
    const Step immortal = [](ChildScript& s, double&) { s.stops_on_terminate = s.stops_on_kill = false; };
    // There is no process here, so alive is cleared too and the run has nothing to stop. The last
    // case leaves alive set, and a failed start then has to try stopping the child.
    const Step unstartable = [](ChildScript& s, double&) {
        s.start_ok = false;
        s.alive = false;
    };
    const std::string unsupported = "PDF signature fields are unsupported.";

    // A posted result counts only with exit code 0; after code 3 or a crash it is withheld. A
    // child that may still run outranks what it said: the refusal that had already arrived is
    // replaced by stop_unconfirmed with no sentence.
    const Case cases[] = {
        {"a result after a clean exit", {}, post(true, {{"pages", 5}}), end(0), Kind::result, Cause::operation, "", {{"pages", 5}},
         false},
        {"the operation's refusal", {}, post(false, unsupported), end(0), Kind::refusal, Cause::operation, unsupported, {}, false},
        {"a refusal whose payload is not text", {}, post(false, {{"code", 7}}), end(0), Kind::refusal, Cause::operation,
         R"({"code":7})", {}, false},
        {"over time, a late message ignored", {}, later(60.0), both(later(0.5), post(true, "late")),
         Kind::over_time, Cause::stopped, OVER_TIME, {}, true},
        {"ended without a message", {}, {}, end(0), Kind::refusal, Cause::no_message, ENDED_WITHOUT_MESSAGE, {}, false},
        {"exit code 3 after a message", {}, post(true, 1), end(3), Kind::refusal, Cause::unclean_exit, EXITED_ABNORMALLY, {}, false},
        {"a crash after a message", {}, post(true, 1), end(std::nullopt), Kind::refusal, Cause::unclean_exit, EXITED_ABNORMALLY, {},
         false},
        {"a message posted between the fetch and the alive test", {}, {},
         both([](ChildScript& s, double&) { s.post_when_seen_ended = true; }, end(0)), Kind::result, Cause::operation, "", "late",
         false},
        {"a message for another job", [](ChildScript& s, double&) { s.job_id = "job-2"; }, post(true, 1), end(0),
         Kind::refusal, Cause::no_message, ENDED_WITHOUT_MESSAGE, {}, false},
        {"a message that is a list", {}, put(Json::array({true, 1})), end(0), Kind::refusal, Cause::no_message, ENDED_WITHOUT_MESSAGE,
         {}, false},
        {"a message without ok", {}, put({{"job_id", JOB}, {"payload", 1}}), end(0), Kind::refusal, Cause::no_message,
         ENDED_WITHOUT_MESSAGE, {}, false},
        {"a message whose ok is text", {}, put({{"job_id", JOB}, {"ok", "true"}, {"payload", 1}}), end(0),
         Kind::refusal, Cause::no_message, ENDED_WITHOUT_MESSAGE, {}, false},
        {"a message without payload", {}, put({{"job_id", JOB}, {"ok", true}}), end(0), Kind::refusal, Cause::no_message,
         ENDED_WITHOUT_MESSAGE, {}, false},
        {"a refusal, over time, and the child will not die", immortal, post(false, unsupported), later(61.0),
         Kind::stop_unconfirmed, Cause::stopped, "", {}, true},
        {"over time, and the system refuses every signal", [](ChildScript& s, double&) { s.refuses_signals = true; },
         {}, later(61.0), Kind::stop_unconfirmed, Cause::stopped, "", {}, true},
        {"a child that cannot start", unstartable, {}, {}, Kind::refusal, Cause::not_started, std::string(START_FAILED) + "no process",
         {}, false},
        {"a child that cannot start and will not die",
         both(immortal, [](ChildScript& s, double&) { s.start_ok = false; }), {}, {}, Kind::stop_unconfirmed, Cause::stopped, "", {},
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FakeRun fake;
        ChildScript& s = *fake.script;
        if (c.before) c.before(s, fake.now);
        // Gives an outcome at once if the child could not start, and nothing while the child is
        // under way.
        std::optional<Outcome> outcome = fake.run.start();
        if (!outcome) {
            if (c.working) c.working(s, fake.now);
            // Holds even where a message has been posted: the message alone does not settle the
            // run, the child must also have ended.
            EXPECT_FALSE(fake.run.poll());
            if (c.ends) c.ends(s, fake.now);
            outcome = fake.run.poll();
        }
        ASSERT_TRUE(outcome);
        EXPECT_EQ(outcome->kind, c.kind);
        EXPECT_EQ(outcome->cause, c.cause);
        EXPECT_EQ(outcome->sentence, c.sentence);
        EXPECT_EQ(outcome->result, c.result);
        EXPECT_EQ(s.terminate_calls > 0, c.stopped);
        // Every outcome leaves the child ended and its channel closed, but the one that says the
        // child may still run.
        EXPECT_EQ(s.alive, c.kind == Kind::stop_unconfirmed);
        EXPECT_EQ(s.channel_closed, c.kind != Kind::stop_unconfirmed);

        // Asked again, the run gives the same outcome without touching the child.
        const ChildScript seen = s;
        // A message, an ended child and code 0 would make a good result in a run still open. The
        // outcome must stay as it was, with no further fetch or signal.
        s.post(true, "after the end");
        s.alive = false;
        s.exit_code = 0;
        const std::optional<Outcome> again = fake.run.poll();
        ASSERT_TRUE(again);
        EXPECT_EQ(again->kind, outcome->kind);
        EXPECT_EQ(again->cause, outcome->cause);
        EXPECT_EQ(again->sentence, outcome->sentence);
        EXPECT_EQ(again->result, outcome->result);
        EXPECT_EQ(s.fetches, seen.fetches);
        EXPECT_EQ(s.terminate_calls + s.kill_calls, seen.terminate_calls + seen.kill_calls);
    }
}

TEST(WorkerRun, CancelStopsTheChildAndTheRunSettlesOnNothingFurther) {
    FakeRun fake;
    ChildScript& s = *fake.script;
    ASSERT_FALSE(fake.run.start());
    // The result is there before the cancel, so the test shows that cancelling discards it.
    s.post(true, 1);
    EXPECT_FALSE(fake.run.poll());
    EXPECT_TRUE(fake.run.cancel());
    EXPECT_EQ(s.terminate_calls, 1);
    EXPECT_TRUE(s.channel_closed);
    // A clean end after the cancel must not turn the earlier message into a result.
    s.end(0);
    const std::optional<Outcome> outcome = fake.run.poll();
    ASSERT_TRUE(outcome);
    EXPECT_EQ(outcome->kind, Kind::refusal);
    EXPECT_EQ(outcome->cause, Cause::stopped);
    // Empty, unlike the over-time outcome, which brings its own sentence.
    EXPECT_EQ(outcome->sentence, "");
}

// The run goes on to kill when terminate has no effect. With both in vain cancel() returns false,
// and the channel stays open because the child may still be running.
TEST(WorkerRun, ACancelThatCannotStopTheChildSaysSo) {
    FakeRun fake;
    ChildScript& s = *fake.script;
    s.stops_on_terminate = s.stops_on_kill = false;
    ASSERT_FALSE(fake.run.start());
    EXPECT_FALSE(fake.run.cancel());
    EXPECT_EQ(s.kill_calls, 1);
    EXPECT_FALSE(s.channel_closed);
}

}  // namespace
}  // namespace ostrevane::worker
