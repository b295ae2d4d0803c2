/*
 * Carries the core operations across the process boundary as a name and a JSON argument list. The
 * request functions build the list from typed values; run_core_operation matches the name, checks
 * the number of arguments, converts them back and returns the operation's result as JSON. Both
 * sides depend on the same positions, so a change to one list must be made in its builder and its
 * branch together.
 */
#include "worker/requests.h"

#include "core/files.h"
#include "core/operations.h"
#include "core/records_json.h"
#include "worker/worker.h"

namespace ostrevane::worker {
namespace {

// Builders and branches share these names, so a renamed operation still matches itself within this
// code.
constexpr const char* LOAD_CSV = "load_csv";
constexpr const char* READ_PDF = "read_pdf";
constexpr const char* APPLY_PLAN = "apply_plan";
constexpr const char* BUILD_PLAN = "build_plan";
constexpr const char* EXPORT_CSV_STAGE = "export_csv_stage";
constexpr const char* EXPORT_JSON_STAGE = "export_json_stage";

using core::path_argument;

}  // namespace

Request load_csv_request(const std::filesystem::path& csv) { return {LOAD_CSV, Json::array({core::path_json(csv)})}; }

Request read_pdf_request(const std::filesystem::path& pdf) { return {READ_PDF, Json::array({core::path_json(pdf)})}; }

// The offset is always sent, even when it is 0, and is not checked here.
Request build_plan_request(const std::filesystem::path& target, const core::Rows& rows, std::int64_t offset) {
    return {BUILD_PLAN, Json::array({core::path_json(target), core::row_records(rows), offset})};
}

Request apply_plan_request(const core::Plan& plan, const std::filesystem::path& stage) {
    return {APPLY_PLAN, Json::array({core::to_json(plan), core::path_json(stage)})};
}

Request export_csv_stage_request(const core::Rows& rows, const std::filesystem::path& stage) {
    return {EXPORT_CSV_STAGE, Json::array({core::row_records(rows), core::path_json(stage)})};
}

Request export_json_stage_request(const core::Rows& rows, const std::filesystem::path& stage) {
    return {EXPORT_JSON_STAGE, Json::array({core::row_records(rows), core::path_json(stage)})};
}

// Each argument converts in the order the operation itself would judge it, so a request with
// several faults is refused for the one the operation names first.
std::optional<Json> run_core_operation(const std::string& operation, const Json& args) {
    // The count is checked before args is indexed, because reading past the end of a const JSON
    // array is undefined behaviour.
    if (operation == LOAD_CSV) {
        fit_arguments(operation, args, 1, 1);
        return core::row_records(core::load_csv(path_argument(args[0])));
    }
    if (operation == READ_PDF) {
        fit_arguments(operation, args, 1, 1);
        return core::to_json(core::read_pdf(path_argument(args[0])));
    }
    if (operation == APPLY_PLAN) {
        fit_arguments(operation, args, 2, 2);
        // Converted in its own statement because C++ does not fix the order in which call
        // arguments are evaluated; a bad plan is thus refused before a bad stage path.
        const core::Plan plan = core::plan_from_json(args[0]);
        return core::to_json(core::apply_plan(plan, path_argument(args[1])));
    }
    if (operation == BUILD_PLAN) {
        // The offset may be left out, as the core operation's own default allows.
        fit_arguments(operation, args, 2, 3);
        // Offset, rows, then target path: with a bad offset and bad rows, the offset's refusal is
        // the one thrown. A list of two arguments means offset 0.
        const std::int64_t offset = args.size() == 3 ? core::offset_from_json(args[2]) : 0;
        const core::Rows rows = core::_validate_rows(args[1]);
        return core::to_json(core::build_plan(path_argument(args[0]), rows, offset));
    }
    if (operation == EXPORT_CSV_STAGE) {
        fit_arguments(operation, args, 2, 2);
        core::Rows rows = core::_validate_rows(args[0]);
        return core::to_json(core::export_csv_stage(rows, path_argument(args[1])));
    }
    if (operation == EXPORT_JSON_STAGE) {
        fit_arguments(operation, args, 2, 2);
        core::Rows rows = core::_validate_rows(args[0]);
        return core::to_json(core::export_json_stage(rows, path_argument(args[1])));
    }
    // A name not matched above, such as render_page, gives nothing instead of throwing, so the
    // caller can tell it from an operation that failed.
    return std::nullopt;
}

}  // namespace ostrevane::worker
