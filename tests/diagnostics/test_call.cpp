// The worker call protocol and the rejection check, with children that misbehave on cue.
#include "diagnostics/self_check.h"

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

namespace {

using namespace ostrevane::diagnostics;
using ostrevane::core::Json;
using std::chrono::milliseconds;

// What one staged child does and what was done to it.
struct Script {
    std::optional<Json> message;   // what receive() hands over
    bool ends = true;              // ends on its own once the message is out
    int exit_code = 0;
    bool stops_on_terminate = true;
    bool stops_on_kill = true;
    bool start_ok = true;

    bool running = false;
    std::vector<milliseconds> receive_waits;
    std::vector<milliseconds> join_waits;
    int terminates = 0;
    int kills = 0;
    bool channel_closed = false;
};

class StagedChild : public ostrevane::worker::Child {
public:
    explicit StagedChild(Script& script) : s_(script) {}
    bool start(std::string& error) override {
        if (!s_.start_ok) error = "cannot start";
        s_.running = s_.start_ok;
        return s_.start_ok;
    }
    std::optional<Json> try_receive() override { return s_.message; }
    std::optional<Json> receive(milliseconds wait) override {
        s_.receive_waits.push_back(wait);
        if (s_.message && s_.ends) s_.running = false;
        return s_.message;
    }
    bool alive() override { return s_.running; }
    std::optional<int> exit_code() override {
        if (s_.running) return std::nullopt;
        return s_.exit_code;
    }
    void terminate() override {
        ++s_.terminates;
        if (s_.stops_on_terminate) s_.running = false;
    }
    void kill() override {
        ++s_.kills;
        if (s_.stops_on_kill) s_.running = false;
    }
    bool join(milliseconds wait) override {
        s_.join_waits.push_back(wait);
        return !s_.running;
    }
    void close_channel() override { s_.channel_closed = true; }

private:
    Script& s_;
};

Caller staged(Script& script) {
    Caller caller;
    caller.make_child = [&script](const std::string&, const Json&) { return std::make_unique<StagedChild>(script); };
    return caller;
}

Json ok(Json payload) { return Json{{"ok", true}, {"payload", std::move(payload)}}; }
Json refused(const std::string& text) { return Json{{"ok", false}, {"payload", text}}; }

std::string failure_text(const Caller& caller, const char* operation = "read_pdf") {
    try {
        call(caller, operation, Json::array({"x.pdf"}));
    } catch (const CheckFailure& failure) {
        return failure.what();
    }
    ADD_FAILURE() << "expected a check failure";
    return {};
}

TEST(SelfCheckCall, ResultOfACleanChildWithTheWaitsOfTheProtocol) {
    Script script;
    script.message = ok(Json{{"pages", 5}});
    const Json result = call(staged(script), "read_pdf", Json::array({"x.pdf"}));
    EXPECT_EQ(result, (Json{{"pages", 5}}));
    ASSERT_EQ(script.receive_waits.size(), 1u);
    EXPECT_EQ(script.receive_waits[0], milliseconds(60'000));
    for (milliseconds wait : script.join_waits) EXPECT_EQ(wait, milliseconds(2'000));
    EXPECT_EQ(script.terminates + script.kills, 0);
    EXPECT_TRUE(script.channel_closed);
}

TEST(SelfCheckCall, RefusalCarriesTheWorkersText) {
    Script script;
    script.message = refused("PDF signature fields are unsupported.");
    EXPECT_EQ(failure_text(staged(script)), "PDF signature fields are unsupported.");
    EXPECT_TRUE(script.channel_closed);
}

TEST(SelfCheckCall, SilentChildTimesOutWithAnEmptyTextAndIsStopped) {
    Script script;  // no message, runs until stopped
    try {
        call(staged(script), "read_pdf", Json::array({"x.pdf"}));
        ADD_FAILURE() << "expected a time-out";
    } catch (const CheckFailure&) {
        ADD_FAILURE() << "a time-out is not a check failure";
    } catch (const WorkerTimeout& timeout) {
        EXPECT_STREQ(timeout.what(), "");
    }
    EXPECT_EQ(script.terminates, 1);
    EXPECT_EQ(script.kills, 0);
    EXPECT_FALSE(script.running);
    EXPECT_TRUE(script.channel_closed);
}

TEST(SelfCheckCall, ResultWithoutACleanExit) {
    struct Case {
        const char* name;
        bool ends;
        int exit_code;
    };
    for (const Case& c : {Case{"still running", false, 0}, Case{"exit code 3", true, 3}}) {
        SCOPED_TRACE(c.name);
        Script script;
        script.message = ok(Json::array());
        script.ends = c.ends;
        script.exit_code = c.exit_code;
        EXPECT_EQ(failure_text(staged(script)), EARLY_RESULT);
        EXPECT_FALSE(script.running);
        EXPECT_TRUE(script.channel_closed);
    }
}

TEST(SelfCheckCall, KilledWhenTerminateIsIgnored) {
    Script script;
    script.stops_on_terminate = false;
    EXPECT_THROW(call(staged(script), "read_pdf", Json::array({"x.pdf"})), WorkerTimeout);
    EXPECT_EQ(script.terminates, 1);
    EXPECT_EQ(script.kills, 1);
    EXPECT_TRUE(script.channel_closed);
}

TEST(SelfCheckCall, UnconfirmedEndReplacesEveryOtherFailureAndLeavesTheChannelOpen) {
    for (bool with_message : {false, true}) {
        SCOPED_TRACE(with_message ? "after a refusal" : "after a time-out");
        Script script;
        script.stops_on_terminate = false;
        script.stops_on_kill = false;
        script.ends = false;
        if (with_message) script.message = refused("Unsupported file operation.");
        EXPECT_EQ(failure_text(staged(script)), TERMINATION_UNCONFIRMED);
        EXPECT_FALSE(script.channel_closed);
    }
}

TEST(SelfCheckCall, ChildThatCannotStart) {
    Script script;
    script.start_ok = false;
    try {
        call(staged(script), "read_pdf", Json::array({"x.pdf"}));
        ADD_FAILURE() << "expected a failure";
    } catch (const CheckFailure&) {
        ADD_FAILURE() << "a child that never ran refused nothing";
    } catch (const std::runtime_error& failure) {
        EXPECT_STREQ(failure.what(), "cannot start");
    }
}

TEST(SelfCheckRejected, RefusalForTheExpectedReasonIgnoringCase) {
    Script script;
    script.message = refused("Bookmark row 1: page is outside the physical PDF page range.");
    const Json entry = rejected(staged(script), "load_csv", Json::array({"bad.csv"}), "PAGE IS OUTSIDE");
    EXPECT_EQ(entry.dump(), R"({"operation":"load_csv","result":"PASS",)"
                            R"("error":"Bookmark row 1: page is outside the physical PDF page range."})");
}

TEST(SelfCheckRejected, WrongReasonMissingRefusalAndTimeOut) {
    {
        Script script;
        script.message = refused("The selected input is not an existing file.");
        try {
            rejected(staged(script), "read_pdf", Json::array({"x.pdf"}), "signature");
            ADD_FAILURE();
        } catch (const CheckFailure& failure) {
            EXPECT_STREQ(failure.what(), "Unexpected rejection reason: The selected input is not an existing file.");
        }
    }
    {
        Script script;
        script.message = ok(Json::object());
        try {
            rejected(staged(script), "build_plan", Json::array({"x.pdf"}), "10,000");
            ADD_FAILURE();
        } catch (const CheckFailure& failure) {
            EXPECT_STREQ(failure.what(), "Expected rejection was missing: build_plan");
        }
    }
    {
        Script script;
        EXPECT_THROW(rejected(staged(script), "read_pdf", Json::array({"x.pdf"}), "signature"), WorkerTimeout);
    }
}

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
