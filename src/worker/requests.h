#pragma once

// The core operations across the process boundary: a parent makes a request (the operation's
// name and its arguments as a JSON list, in the order the worker reads them back) from typed
// values, and the worker turns the list back into those values, runs the operation and gives
// its result's JSON. Records convert through core/records_json.h; both directions of every
// argument list are here.

#include "core/records.h"
#include "core/values.h"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

namespace ostrevane::worker {

using core::Json;

struct Request {
    std::string operation;
    Json args;
};

// The CSV file's rows.
Request load_csv_request(const std::filesystem::path& csv);
// The source PDF's SourceInfo.
Request read_pdf_request(const std::filesystem::path& pdf);
// The Plan of `rows` shifted by `offset` on `target`; the worker refuses an offset beyond the
// page bound.
Request build_plan_request(const std::filesystem::path& target, const core::Rows& rows, std::int64_t offset);
// The plan carried out into the new file `stage`; its StageResult.
Request apply_plan_request(const core::Plan& plan, const std::filesystem::path& stage);
// The rows written to the new file `stage` as a bookmark CSV, or as JSON rows; its StageResult.
Request export_csv_stage_request(const core::Rows& rows, const std::filesystem::path& stage);
Request export_json_stage_request(const core::Rows& rows, const std::filesystem::path& stage);

// In the worker: the result of `operation` on `args` when it names one of the six core
// operations, nothing for any other name. Throws std::invalid_argument for an argument list
// that does not fit the operation, and the refusal of an argument that does not convert.
std::optional<Json> run_core_operation(const std::string& operation, const Json& args);

}  // namespace ostrevane::worker
