// The command line's runner: an operation's result, its refusal, and each way a worker can fail
// it, played by children of this program.

#include "cli/run_worker.h"
#include "core/files.h"

#include "platform/platform.h"
#include "worker/test_children.h"
#include "worker/worker_process.h"

#include "support/expect.h"
#include "support/pdf_builder.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

namespace ostrevane::cli {
namespace {

using core::Json;
using namespace std::chrono_literals;

// The fixture PDF has two pages, so the answer must say 2. The missing file shows the other path:
// the refusal made inside the worker comes out of run_worker as a PatchError with the operation's
// own sentence, not as one of the runner's failure sentences.
TEST(RunWorker, GivesTheResultOrTheOperationsOwnSentence) {
    testing::TempDir dir;
    auto pdf = dir.write("a.pdf", testing::simple_pdf(2).build());
    EXPECT_EQ(run_worker("read_pdf", Json::array({pdf.string()}))["pages"], 2);
    EXPECT_PATCH_ERROR(run_worker("read_pdf", Json::array({(dir / "missing.pdf").string()})), core::NOT_A_FILE);
}

// The byte 0xFF occurs nowhere in valid UTF-8, so the path cannot be put into a JSON request. The
// refusal is START_FAILED followed by the reason, which the test compares in full.
TEST(RunWorker, ARequestThatCannotBeWrittenIsRefusedInOurWords) {
    EXPECT_PATCH_ERROR(run_worker("read_pdf", Json::array({std::string("a\xFF.pdf")})),
                       std::string(START_FAILED) + "the request holds text that is not valid UTF-8.");
}

TEST(RunWorker, AWorkerOverItsLimitIsStoppedAndRefused) {
    testing::TempDir dir;
    auto pdf = dir.write("a.pdf", testing::simple_pdf(2).build());
    // No child starts, reads and answers within a millisecond.
    EXPECT_PATCH_ERROR(run_worker("read_pdf", Json::array({pdf.string()}), 1ms), OVER_TIME);
}

TEST(RunWorker, EachWayAWorkerFailsGivesItsSentence) {
    struct Case {
        const char* name;
        std::filesystem::path program;
        std::vector<std::string> role;
        std::chrono::milliseconds limit;
        std::string sentence;
    };
    // The children are this same test program, started again with TEST_CHILD_FLAG and the name of
    // a role to play.
    const std::filesystem::path self = platform::executable_path();
    // The two sleeping roles are meant to run into their limits, so these are short and add
    // directly to the test's running time. The post-sleep child gets 2 s so that it can start and
    // post before its time is over. The longer limits are only ceilings for children that end by
    // themselves.
    const Case cases[] = {
        {"a program that cannot start", "/nonexistent/ostrevane-worker", {}, 10s, START_FAILED},
        {"a child that never posts", self, {"sleep"}, 500ms, OVER_TIME},
        {"a child that posts and never ends", self, {"post-sleep"}, 2s, OVER_TIME},
        {"a child that ends with half a message", self, {"truncated"}, 30s, worker::ENDED_WITHOUT_MESSAGE},
        {"a child whose message was changed", self, {"garbled"}, 30s, worker::ENDED_WITHOUT_MESSAGE},
        {"a child that posts and exits with 3", self, {"post-exit", "3"}, 30s, EXITED_ABNORMALLY},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::string> arguments;
        // The program that does not exist has no role, so it gets no arguments at all.
        if (!c.role.empty()) {
            arguments.push_back(testing::TEST_CHILD_FLAG);
            arguments.insert(arguments.end(), c.role.begin(), c.role.end());
        }
        // The test keeps its own share of the child so that it can still ask about it after
        // run_child has thrown.
        auto child = std::make_shared<worker::WorkerProcess>(c.program, arguments, std::string());
        try {
            run_child(child, c.limit);
            ADD_FAILURE() << "no refusal";
        } catch (const core::PatchError& refusal) {
            const std::string text = refusal.what();
            // The start failure goes on with the system's own words.
            if (c.sentence == START_FAILED) {
                // The size check makes a bare START_FAILED, with no reason after it, fail the
                // test.
                EXPECT_TRUE(text.starts_with(c.sentence) && text.size() > c.sentence.size()) << text;
            } else {
                EXPECT_EQ(text, c.sentence);
            }
        }
        // Whatever the refusal, no child may outlive it; in the sleeping cases this holds only if
        // run_child stopped the child itself.
        EXPECT_FALSE(child->alive());
    }
}

}  // namespace
}  // namespace ostrevane::cli
