// The core operations across the process boundary: what a parent's request holds, and how the
// worker refuses an argument that does not convert, with the sentence the operation gives.

#include "core/files.h"
#include "core/records_json.h"
#include "worker/requests.h"
#include "worker/worker.h"

#include "support/temp_dir.h"

#include <gtest/gtest.h>

namespace ostrevane::worker {
namespace {

using core::Json;

// The expected sentence wherever a path argument is missing, null or a number, whichever operation
// was asked.
constexpr const char* BAD_PATH = "Choose a valid local file path.";
constexpr const char* OFFSET = "Page offset must be a whole number between -3000 and 3000.";

// The colour and the styles are fixed, so a test varies just depth, title and page.
core::BookmarkRow row(int depth, const std::string& title, int page) {
    return {depth, title, page, "#1F4E79", true, false};
}

// A plan that plan_from_json accepts, written as the request writes it back. The hash is 64
// letters long, the length of a SHA-256 in hex digits.
Json a_plan() {
    return Json{{"version", 1},
                {"target_path", "/tmp/target.pdf"},
                {"target_sha256", std::string(64, 'a')},
                {"pages", 3},
                {"rows", core::row_records({row(1, "Intro", 2)})},
                {"offset", 1},
                {"existing_bookmarks", 0},
                {"input_pdf_version", "1.7"},
                {"output_pdf_version", "1.7"}};
}

// The message has two keys, as worker() is called here without a job identifier.
Json refused(const std::string& sentence) { return Json{{"ok", false}, {"payload", sentence}}; }

// The worker reads its arguments by position, so the order inside args is part of what both sides
// agree on.
TEST(Requests, EachHoldsItsArgumentsInTheOrderTheWorkerReadsThem) {
    const std::filesystem::path csv = core::path_from_utf8("/tmp/caf\u00e9.csv");
    const core::Rows rows{row(1, "Intro", 1)};
    const Json records = core::row_records(rows);

    const Request load = load_csv_request(csv);
    EXPECT_EQ(load.operation, "load_csv");
    EXPECT_EQ(load.args, Json::array({"/tmp/caf\u00e9.csv"}));

    const Request read = read_pdf_request(csv);
    EXPECT_EQ(read.operation, "read_pdf");
    EXPECT_EQ(read.args, Json::array({"/tmp/caf\u00e9.csv"}));

    const Request export_stage = export_csv_stage_request(rows, csv);
    EXPECT_EQ(export_stage.operation, "export_csv_stage");
    EXPECT_EQ(export_stage.args, Json::array({records, "/tmp/caf\u00e9.csv"}));

    // An offset of -5000 lies outside the bound named in OFFSET, yet the request carries it
    // unchanged. Judging it is left to the operation.
    const Request plan = build_plan_request("/tmp/target.pdf", rows, -5000);
    EXPECT_EQ(plan.operation, "build_plan");
    // The texts are compared here because Json counts -5000 and -5000.0 as equal, while dump()
    // prints them differently.
    EXPECT_EQ(plan.args.dump(), Json::array({"/tmp/target.pdf", records, -5000}).dump());

    const core::Plan planned = core::plan_from_json(a_plan());
    const Request apply = apply_plan_request(planned, "/tmp/.ostrevane-1.pdf");
    EXPECT_EQ(apply.operation, "apply_plan");
    EXPECT_EQ(apply.args.dump(), Json::array({a_plan(), "/tmp/.ostrevane-1.pdf"}).dump());
}

// Differs from a_plan() by one key, so a refusal can come from nothing but the absent target.
Json without_target() {
    Json plan = a_plan();
    plan.erase("target_path");
    return plan;
}

// Calls worker() in this process; no child is needed to see how an argument is judged.
TEST(Requests, AnArgumentThatDoesNotConvertIsRefusedWithItsOperationsSentence) {
    struct Case {
        const char* name;
        const char* operation;
        Json args;
        std::string sentence;
    };
    // Where several arguments are bad, the sentence shows which one was judged first. Kinds are
    // strict: true is not taken for 1, nor 2.0 for 2. The case of the target that is a number
    // leaves the offset out and gives good rows, so that the target is all there is to refuse.
    const Case cases[] = {
        {"a CSV path that is a number", "load_csv", Json::array({3}), BAD_PATH},
        {"a PDF path that is a number", "read_pdf", Json::array({5}), BAD_PATH},
        {"an offset that is a truth value", "build_plan", Json::array({"/tmp/t.pdf", Json::array(), true}), OFFSET},
        {"an offset of 2.0", "build_plan", Json::array({"/tmp/t.pdf", Json::array(), 2.0}), OFFSET},
        // The offset is judged first, then the rows, then the target, as build_plan judges them.
        {"an offset beyond the bound before bad rows", "build_plan", Json::array({5, Json::object(), 5000}), OFFSET},
        {"rows that are a record", "build_plan", Json::array({5, Json::object(), 0}),
         "Bookmarks must be supplied as a list of rows."},
        {"a target that is a number", "build_plan", Json::array({5, core::row_records({row(1, "A", 1)})}), BAD_PATH},
        {"a plan that is a list", "apply_plan", Json::array({Json::array({1}), "/tmp/out.pdf"}),
         "Invalid or unsupported plan. Preview the replacement again."},
        {"a plan without a target", "apply_plan", Json::array({without_target(), "/tmp/out.pdf"}), BAD_PATH},
        {"an output path that is a number", "apply_plan", Json::array({a_plan(), 5}), BAD_PATH},
        {"a stage path that is absent", "export_csv_stage", Json::array({core::row_records({row(1, "A", 1)}), nullptr}),
         BAD_PATH},
        {"rows that are a record", "export_csv_stage", Json::array({Json::object(), "/tmp/x.csv"}),
         "Bookmarks must be supplied as a list of rows."},
        // The rows are judged before the path, as the operation itself does.
        {"a bad row and a bad path", "export_csv_stage", Json::array({Json::array({Json{{"depth", 1}}}), 5}),
         "Bookmark row 1: use exactly depth, title, page, color, bold and italic."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The whole message is compared, so a stray key would fail the case as surely as a wrong
        // sentence.
        EXPECT_EQ(worker(c.operation, c.args), refused(c.sentence));
    }
}

// What a request carries comes back as it went: the worker's result of a CSV written and read.
TEST(Requests, RowsGoOutAndComeBackAsThemselves) {
    testing::TempDir dir;
    // The comma in the second title must be quoted in the CSV, and the dash in the first tests the
    // encoding.
    const core::Rows rows{row(1, "Intro \u2014 one", 1), row(2, "Part, two", 2)};
    const std::filesystem::path stage = dir / ".ostrevane-0.csv";
    const Request write = export_csv_stage_request(rows, stage);
    const Json written = worker(write.operation, write.args);
    // Stops here on a refusal, whose payload is a sentence that could not be read as a stage
    // result.
    ASSERT_EQ(written["ok"], true) << written.dump();
    const core::StageResult result = core::stage_result_from_json(written["payload"]);
    EXPECT_EQ(result.output_path, stage);
    EXPECT_EQ(result.row_count, 2);

    const Request read = load_csv_request(stage);
    const Json loaded = worker(read.operation, read.args);
    ASSERT_EQ(loaded["ok"], true) << loaded.dump();
    // The payload is plain JSON; validating it gives typed rows that can be compared with the ones
    // sent.
    EXPECT_EQ(core::_validate_rows(loaded["payload"]), rows);
}

}  // namespace
}  // namespace ostrevane::worker
