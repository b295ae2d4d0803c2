// The one message of a worker: its two shapes, refused names, failures and their texts, in the
// worker's own function and through a real child of this program.

#include "core/errors.h"
#include "core/files.h"
#include "platform/platform.h"
#include "worker/worker.h"
#include "worker/worker_process.h"

#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <new>
#include <stdexcept>

namespace ostrevane::worker {
namespace {

using core::Json;
using namespace std::chrono_literals;

// The answer to a name that is neither one of the core operations nor an extra one.
constexpr const char* UNSUPPORTED = "Unsupported file operation.";

// Runs the operation in a child and returns its message after a clean exit with code 0.
Json through_child(const std::string& operation, const Json& args, const std::optional<std::string>& job_id = {}) {
    auto child = make_worker(operation, args, job_id);
    std::string error;
    // EXPECT rather than ASSERT, since ASSERT returns without a value and this function has to
    // return one.
    EXPECT_TRUE(child->start(error)) << error;
    // Receive comes before join. A child with a message larger than the pipe's buffer waits in its
    // write until the parent reads, so joining first would run into the timeout.
    auto message = child->receive(30s);
    EXPECT_TRUE(child->join(30s));
    EXPECT_EQ(child->exit_code(), 0);
    child->close_channel();
    // A null value is returned, so the caller's comparison fails in the ordinary way instead of
    // reading an empty optional.
    if (!message) {
        ADD_FAILURE() << "no message from the worker child";
        return Json();
    }
    return *message;
}

// A worker child of this program handed `request` as it stands.
WorkerProcess raw_child(const std::string& request) {
    // The child is this same test program, started with the arguments that make it act as a
    // worker. The request is not checked here, which lets a test send broken text.
    return WorkerProcess(platform::executable_path(), worker_arguments(), request);
}

// The job identifier appears only if one was given; a message without it has two keys, not an
// empty or null third one.
Json failure(const std::string& text, const std::optional<std::string>& job_id = {}) {
    Json message = Json::object();
    if (job_id) message["job_id"] = *job_id;
    message["ok"] = false;
    message["payload"] = text;
    return message;
}

// The names differ from real ones by case, a trailing space, a hyphen or a line break, so any
// trimming or case folding in the lookup would show.
TEST(Worker, RefusesEveryNameButTheFiveExactlyAsWritten) {
    testing::TempDir dir;
    const auto probe = (dir / "never-created.csv").string();
    for (const char* name : {"export_csv", "", "READ_PDF", "Load_csv", "read_pdf ", "build-plan", "export_csv_stage\n"}) {
        SCOPED_TRACE(std::string("name '") + name + "'");
        // Arguments that would make a real operation write a file: a refused name writes nothing.
        Json args = Json::array({Json::array(), probe});
        EXPECT_EQ(worker(name, args, "job-1"), failure(UNSUPPORTED, "job-1"));
        EXPECT_EQ(worker(name, args), failure(UNSUPPORTED));
    }
    // The same refusal once more through a real child, before the check that no file appeared.
    EXPECT_EQ(through_child("export_csv", Json::array({Json::array(), probe}), "job-2"), failure(UNSUPPORTED, "job-2"));
    EXPECT_FALSE(std::filesystem::exists(probe));
}

TEST(Worker, TheSameCallGivesATripleWithAJobIdentifierAndAPairWithout) {
    const std::string job_id = "0123456789abcdef0123456789abcdef";
    Json with = through_child("export_csv", Json::array(), job_id);
    ASSERT_TRUE(with.is_object());
    ASSERT_EQ(with.size(), 3u);
    // Walks the keys in turn, because comparing whole objects would not say in which order they
    // are written.
    auto it = with.begin();
    EXPECT_EQ(it.key(), "job_id");
    EXPECT_EQ(it.value(), job_id);
    EXPECT_EQ((++it).key(), "ok");
    EXPECT_EQ((++it).key(), "payload");

    Json without = through_child("export_csv", Json::array());
    ASSERT_EQ(without.size(), 2u);
    EXPECT_EQ(without.begin().key(), "ok");
    EXPECT_EQ(without, failure(UNSUPPORTED));
}

TEST(Worker, CopiesAJobIdentifierUnchanged) {
    // Quotes, a line break and letters beyond ASCII all have to survive being written as JSON and
    // read back, on the way in and on the way out.
    const std::string job_id = "job \u00e9\u4e2d \"quoted\"\n";
    EXPECT_EQ(through_child("no-such-operation", Json::array(), job_id), failure(UNSUPPORTED, job_id));
}

// through_child() checks the exit code. It must be 0 even for a failed operation, since a parent's
// run takes another code as an abnormal exit and drops the sentence.
TEST(Worker, AFailingOperationTravelsAsItsSentenceAndTheChildExitsZero) {
    testing::TempDir dir;
    const Json args = Json::array({(dir / "missing.pdf").string()});
    EXPECT_EQ(through_child("read_pdf", args, "j"), failure(core::NOT_A_FILE, "j"));
    EXPECT_EQ(through_child("load_csv", Json::array({(dir / "missing.csv").string()})), failure(core::NOT_A_FILE));
}

TEST(Worker, AnArgumentListThatDoesNotFitGivesATextNotACrash) {
    struct Case {
        const char* operation;
        Json args;
        const char* text;
    };
    // build_plan takes two or three arguments because its offset may be left out. The wording
    // follows the numbers: "1 argument" but "2 arguments", "1 was" but "0 were". A string or an
    // object is refused for its kind before anything is counted.
    const Case cases[] = {
        {"read_pdf", Json::array(), "read_pdf takes 1 argument but 0 were given."},
        {"load_csv", Json::array({"a.csv", "b.csv"}), "load_csv takes 1 argument but 2 were given."},
        {"apply_plan", Json::array({Json::object()}), "apply_plan takes 2 arguments but 1 was given."},
        {"build_plan", Json::array({"t.pdf"}), "build_plan takes 2 to 3 arguments but 1 was given."},
        {"build_plan", Json::array({"t.pdf", Json::array(), 0, 1}), "build_plan takes 2 to 3 arguments but 4 were given."},
        {"export_csv_stage", Json("rows"), "export_csv_stage needs its arguments as a list, not a string."},
        {"read_pdf", Json::object(), "read_pdf needs its arguments as a list, not an object."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.operation) + " " + c.args.dump());
        EXPECT_EQ(worker(c.operation, c.args), failure(c.text));
    }
    EXPECT_EQ(through_child("read_pdf", Json::array()), failure("read_pdf takes 1 argument but 0 were given."));
}

// The job identifier is returned wherever the request could be read as an object that holds one,
// even if the operation or the arguments are missing. Otherwise the message goes without it.
TEST(Worker, ARequestThatIsNoRequestStillGetsItsOneMessage) {
    constexpr const char* UNREADABLE = "The worker request is not readable.";
    // JSON, but nested far deeper than any request is.
    const std::string deep_request = "{\"job_id\": \"j\", \"operation\": \"read_pdf\", \"args\": [" +
                                     std::string(60000, '[') + std::string(60000, ']') + "]}";
    struct Case {
        const char* request;
        Json message;
    };
    // The deeply nested request names job j, yet its answer has no identifier, as nothing is taken
    // from a text that was refused as a whole. That case borrows the characters of deep_request,
    // which must outlive this table.
    const Case cases[] = {
        {"", failure(UNREADABLE)},
        {"{\"operation\": \"read_pdf\", \"args\": [", failure(UNREADABLE)},
        {"[\"read_pdf\", []]", failure(UNREADABLE)},
        {"{\"args\": [], \"job_id\": \"j\"}", failure(UNREADABLE, "j")},
        {"{\"operation\": 7, \"args\": []}", failure(UNREADABLE)},
        {"{\"operation\": \"read_pdf\", \"job_id\": \"j\"}", failure(UNREADABLE, "j")},
        {deep_request.c_str(), failure(UNREADABLE)},
    };
    for (const Case& c : cases) {
        // Cut to 80 characters, as the nested request is more than 120,000 long.
        SCOPED_TRACE(std::string("request '") + std::string(c.request).substr(0, 80) + "'");
        WorkerProcess child = raw_child(c.request);
        std::string error;
        ASSERT_TRUE(child.start(error)) << error;
        // No message within 30 seconds gives an empty optional, which is unequal to any message
        // and fails the case.
        EXPECT_EQ(child.receive(30s), c.message);
        EXPECT_TRUE(child.join(30s));
        EXPECT_EQ(child.exit_code(), 0);
    }
}

TEST(Worker, AChildIsStartedOnce) {
    WorkerProcess child = raw_child("{\"operation\": \"none\", \"args\": []}");
    std::string error;
    ASSERT_TRUE(child.start(error)) << error;
    // The second start is refused with its own sentence and leaves the first child alone: its
    // message still arrives below.
    EXPECT_FALSE(child.start(error));
    EXPECT_EQ(error, "The worker was already started.");
    EXPECT_EQ(child.receive(30s), failure(UNSUPPORTED));
    EXPECT_TRUE(child.join(30s));
}

// An empty what() would leave the user with a blank sentence, so the type's name takes its place.
// This also covers thrown values that are no std::exception, such as the int 7.
TEST(Worker, AFailureWithoutTextIsNamedByItsType) {
    EXPECT_EQ(outcome_message([]() -> Json { throw std::runtime_error(""); }, std::nullopt),
              failure("std::runtime_error"));
    EXPECT_EQ(outcome_message([]() -> Json { throw std::logic_error(""); }, "j"), failure("std::logic_error", "j"));
    EXPECT_EQ(outcome_message([]() -> Json { throw 7; }, std::nullopt), failure("int"));
    struct Odd {};
    Json odd = outcome_message([]() -> Json { throw Odd{}; }, std::nullopt);
    ASSERT_TRUE(odd["payload"].is_string());
    // How a local type's name is spelled depends on the compiler, so the test just looks for Odd
    // somewhere in it.
    EXPECT_NE(odd["payload"].get<std::string>().find("Odd"), std::string::npos) << odd.dump();
}

// An allocation that fails is told as memory running out, also where a guard has put its own
// sentence over it: the guard's sentence would blame the file.
TEST(Worker, MemoryRunningOutIsToldAsSuch) {
    const std::string OUT_OF_MEMORY =
        "There was not enough memory to finish this operation. Close other programs or try a smaller file.";
    EXPECT_EQ(outcome_message([]() -> Json { throw std::bad_alloc(); }, "j"), failure(OUT_OF_MEMORY, "j"));
    // guarded() normally puts its own sentence over a failure. std::bad_alloc has to pass through
    // it for outcome_message() to recognise it.
    EXPECT_EQ(outcome_message(
                  []() -> Json {
                      return core::guarded("Cannot safely parse this PDF.", []() -> Json { throw std::bad_alloc(); });
                  },
                  std::nullopt),
              failure(OUT_OF_MEMORY));
    // Any other failure keeps its own text.
    EXPECT_EQ(outcome_message([]() -> Json { throw core::PatchError("A sentence."); }, std::nullopt), failure("A sentence."));
}

TEST(Worker, ASuccessCarriesTheResultExactlyAsReturned) {
    const Json result = {{"output_path", "/x/.ostrevane-1.csv"}, {"bytes", 12}, {"ratio", 2.0}, {"flag", true}};
    Json message = outcome_message([&] { return result; }, "j");
    // Json counts 2.0 and 2 as equal, so this comparison alone would miss a real number turned
    // into a whole one. Hence the checks of the kinds below.
    EXPECT_EQ(message, (Json{{"job_id", "j"}, {"ok", true}, {"payload", result}}));
    // The kinds survive: 2.0 stays a real number, true stays a truth value.
    EXPECT_TRUE(message["payload"]["ratio"].is_number_float());
    EXPECT_TRUE(message["payload"]["flag"].is_boolean());
}

// An executable may offer operations of its own; the five core names stay the core's, and any
// other name is still refused.
TEST(Worker, AnExtraOperationRunsOnlyUnderItsOwnName) {
    int calls = 0;
    // The read_pdf entry is there to be passed over: if it ran, the payload would be "taken" and
    // the count would rise.
    const ExtraOperations extra{
        {"count_args", [&calls](const Json& args) -> Json { ++calls; return args.size(); }},
        {"read_pdf", [&calls](const Json&) -> Json { ++calls; return "taken"; }},
        {"fails", [](const Json&) -> Json { throw std::invalid_argument("refused by its own rule"); }},
    };
    EXPECT_EQ(worker("count_args", Json::array({1, 2, 3}), std::nullopt, extra), Json({{"ok", true}, {"payload", 3}}));
    EXPECT_EQ(worker("fails", Json::array(), std::string("j"), extra), failure("refused by its own rule", "j"));
    EXPECT_EQ(worker("read_pdf", Json::array({"/nowhere/x.pdf"}), std::nullopt, extra),
              failure("The selected input is not an existing file."));
    EXPECT_EQ(worker("Count_args", Json::array(), std::nullopt, extra), failure(UNSUPPORTED));
    // The extras belong to a single call: without them the same name is refused.
    EXPECT_EQ(worker("count_args", Json::array()), failure(UNSUPPORTED));
    // One call to count_args is all that counted. The fails entry does not count itself, and the
    // extra read_pdf was not run.
    EXPECT_EQ(calls, 1);
}

// A result that cannot be written as JSON still gets its one message, a refusal in our words.
TEST(Worker, AResultThatIsNotTextIsRefusedInItsOwnMessage) {
    // This is none of the core names, so the child must offer it as an extra operation; otherwise
    // the answer would be UNSUPPORTED. The operation itself succeeds, and the failure comes when
    // its result is written out as JSON.
    EXPECT_EQ(through_child("result_not_text", Json::array(), std::string("j")),
              failure("The worker's result holds text that is not valid UTF-8 and cannot be passed on.", "j"));
}

// Real operations: a CSV written through a stage and loaded back, both in children, with a
// result far larger than a pipe's buffer.
TEST(Worker, TenThousandRowsGoOutAndComeBackWhole) {
    testing::TempDir dir;
    Json rows = Json::array();
    for (int i = 0; i < 10000; ++i) {
        // Pages run from 1 to 50 and start over: i = 49 gives 50, i = 50 gives 1. Both styles are
        // set at i = 0 and neither at i = 1, so all four combinations occur. At more than 100
        // bytes a row, the list comes to over a million bytes.
        rows.push_back({{"depth", 1}, {"title", "Section " + std::to_string(i) + " \u2014 " + std::string(40, 'w')},
                        {"page", 1 + i % 50}, {"color", "#1A2B3C"}, {"bold", i % 2 == 0}, {"italic", i % 3 == 0}});
    }
    // The name has the shape that stage_path() gives a stage file.
    const auto stage = dir / ".ostrevane-00000000000000000000000000000000.csv";
    // The rows travel in the request as well, so the way into the child is also tested with far
    // more than a pipe holds.
    Json staged = through_child("export_csv_stage", Json::array({rows, stage.string()}));
    ASSERT_EQ(staged["ok"], true) << staged.dump();
    EXPECT_EQ(staged["payload"]["row_count"], 10000);
    Json loaded = through_child("load_csv", Json::array({stage.string()}));
    // Cut short, as the whole list would bury the reason for the failure.
    ASSERT_EQ(loaded["ok"], true) << loaded.dump().substr(0, 300);
    EXPECT_EQ(loaded["payload"], rows);
}

}  // namespace
}  // namespace ostrevane::worker
