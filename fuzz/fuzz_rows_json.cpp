// A rows file as the command line takes it: the JSON reader, then the row gate. The reader is
// also held to nlohmann/json, which it promises to agree with on text without NUL bytes (where
// nlohmann/json stops reading): same value, same kinds, same key order.

#include "core/json_text.h"
#include "core/rows.h"
#include "harness.h"

#include <algorithm>
#include <variant>

namespace {

using namespace ostrevane;

int depth(const core::Json& value) {
    int deepest = 0;
    if (value.is_structured()) {
        for (const auto& item : value) deepest = std::max(deepest, depth(item));
        return deepest + 1;
    }
    return 0;
}

void compare_with_nlohmann(std::string_view text, const std::variant<core::Json, core::JsonFault>& ours) {
    if (text.find('\0') != std::string_view::npos) return;
    core::Json theirs = core::Json::parse(text.begin(), text.end(), nullptr, false);
    if (theirs.is_discarded()) return;
    if (depth(theirs) > core::MAX_JSON_DEPTH) {
        auto* fault = std::get_if<core::JsonFault>(&ours);
        fuzz::require(fault && *fault == core::JsonFault::too_deep, "JSON nested too deep is refused as such");
        return;
    }
    const auto* value = std::get_if<core::Json>(&ours);
    fuzz::require(value != nullptr, "JSON that nlohmann/json reads is read");
    fuzz::require(value->dump() == theirs.dump(), "JSON reads as nlohmann/json reads it");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text = fuzz::text_of(data, size);
    auto parsed = fuzz::answer_or_refusal("parse_json", [&] { return core::parse_json(text); });
    if (!parsed) return 0;
    compare_with_nlohmann(text, *parsed);
    auto* json = std::get_if<core::Json>(&*parsed);
    if (!json) return 0;

    auto rows = fuzz::answer_or_refusal("_validate_rows", [&] { return core::_validate_rows(*json); });
    if (!rows) return 0;
    core::Json records = core::row_records(*rows);
    fuzz::never_refused("admitted rows as a worker request", [&] { return records.dump(); });
    core::Rows again = fuzz::never_refused("the gate's own records through the gate", [&] {
        return core::_validate_rows(records);
    });
    fuzz::require(again == *rows, "the row gate keeps its own records as they are");
    return 0;
}
