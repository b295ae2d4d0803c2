#include "core/rows_json.h"

#include "core/digest.h"
#include "core/errors.h"
#include "core/exclusive_write.h"
#include "core/files.h"
#include "core/json_text.h"
#include "core/rows.h"

#include <string>
#include <variant>

namespace ostrevane::core {

StageResult export_json_stage(const Rows& rows, const std::filesystem::path& path) {
    const Rows snapshot = _validate_rows(rows);
    const std::filesystem::path output = _path(path);
    _exclusive_write(output, row_records(snapshot).dump(2) + "\n");
    // The stage is only worth publishing if it reads back as the very rows it was made from.
    const Bytes data = _bytes(output);
    const auto parsed = parse_json(data.view());
    if (!std::holds_alternative<Json>(parsed) ||
        guarded(JSON_ROUND_TRIP, [&] { return _validate_rows(std::get<Json>(parsed)); }) != snapshot) {
        throw PatchError(JSON_ROUND_TRIP);
    }
    return StageResult{output, sha256_hex(data), data.size(), static_cast<int>(snapshot.size()),
                       StagedKind::json, std::nullopt};
}

}  // namespace ostrevane::core
