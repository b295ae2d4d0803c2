#include "cli/json_rows.h"

#include "core/errors.h"
#include "core/files.h"
#include "core/json_text.h"
#include "core/operations.h"

#include <variant>

namespace ostrevane::cli {

core::Json json_rows(const core::Json& path) {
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
             worker::fit_arguments(PLAN_WITH_ROWS_FILE, args, 3, 3);
             return core::build_plan(args[0], json_rows(args[1]), args[2]);
         }},
        {EXPORT_ROWS_FILE,
         [](const Json& args) {
             worker::fit_arguments(EXPORT_ROWS_FILE, args, 2, 2);
             return core::export_csv_stage(json_rows(args[0]), args[1]);
         }},
    };
}

}  // namespace ostrevane::cli
