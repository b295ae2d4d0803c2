/*
 * Builds the requests that name a rows file by its path, and the handlers that answer them. The
 * two sides share an operation name and an argument order, so a change to one must be made in the
 * other. A handler reads the file through json_rows, passes the value through the row gate and
 * hands the rows to the core operation, whose result goes back as JSON.
 */
#include "cli/json_rows.h"

#include "core/errors.h"
#include "core/files.h"
#include "core/json_text.h"
#include "core/operations.h"
#include "core/records_json.h"

#include <variant>

namespace ostrevane::cli {
namespace {

// {target path, rows file path, offset}: build_plan with the file's rows.
constexpr const char* PLAN_WITH_ROWS_FILE = "build_plan_with_rows_file";
// {rows file path, stage path}: export_csv_stage with the file's rows.
constexpr const char* EXPORT_ROWS_FILE = "export_csv_stage_of_rows_file";

}  // namespace

worker::Request plan_with_rows_file_request(const std::filesystem::path& target, const std::filesystem::path& rows_file,
                                            std::int64_t offset) {
    return {PLAN_WITH_ROWS_FILE, core::Json::array({core::path_json(target), core::path_json(rows_file), offset})};
}

worker::Request export_rows_file_request(const std::filesystem::path& rows_file, const std::filesystem::path& stage) {
    return {EXPORT_ROWS_FILE, core::Json::array({core::path_json(rows_file), core::path_json(stage)})};
}

core::Json json_rows(const std::filesystem::path& path) {
    using namespace ostrevane::core;
    Bytes bytes = _bytes(_path(path));
    auto parsed = parse_json(bytes.view(), RepeatedKeys::null_record);
    if (auto* fault = std::get_if<JsonFault>(&parsed)) {
        throw PatchError(*fault == JsonFault::too_deep ? ROWS_TOO_DEEP : ROWS_NOT_JSON);
    }
    return std::move(std::get<Json>(parsed));
}

worker::ExtraOperations rows_file_operations() {
    using core::Json;
    return {
        {PLAN_WITH_ROWS_FILE,
         [](const Json& args) {
             // Checked first, since indexing a const JSON array past its end is undefined.
             worker::fit_arguments(PLAN_WITH_ROWS_FILE, args, 3, 3);
             const Json rows = json_rows(core::path_argument(args[1]));
             // The offset is read between parsing the file and judging its rows: text that is no
             // JSON is refused before a bad offset, but a bad offset before a bad row.
             const std::int64_t offset = core::offset_from_json(args[2]);
             const core::Rows valid = core::_validate_rows(rows);
             return core::to_json(core::build_plan(core::path_argument(args[0]), valid, offset));
         }},
        {EXPORT_ROWS_FILE,
         [](const Json& args) {
             worker::fit_arguments(EXPORT_ROWS_FILE, args, 2, 2);
             // The rows are read and judged before the export is called, so a refused rows file
             // never gets as far as the stage.
             const core::Rows rows = core::_validate_rows(json_rows(core::path_argument(args[0])));
             return core::to_json(core::export_csv_stage(rows, core::path_argument(args[1])));
         }},
    };
}

}  // namespace ostrevane::cli
