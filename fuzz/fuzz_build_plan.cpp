// build_plan against one fixed target, the revised sample report, with rows and offset from
// the input: JSON holding either the rows alone or [rows, offset], the arguments a worker
// request carries after the target path.

#include "core/json_text.h"
#include "core/limits.h"
#include "core/files.h"
#include "core/plan.h"
#include "core/records_json.h"
#include "core/rows.h"
#include "harness.h"
#include "sample_files.h"
#include "support/temp_dir.h"

#include <variant>

namespace {

using namespace ostrevane;

struct Target {
    testing::TempDir dir;
    std::filesystem::path path = dir.write(tools::TARGET_PDF_NAME, tools::revised_report_pdf());
};

const Target& target() {
    static const Target fixed;
    return fixed;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    auto parsed = core::parse_json(fuzz::text_of(data, size));
    const auto* arguments = std::get_if<core::Json>(&parsed);
    if (!arguments) return 0;
    const bool with_offset = arguments->is_array() && arguments->size() == 2 && (*arguments)[0].is_array();

    // The arguments convert as a worker converts them: the offset first, then the rows.
    auto plan = fuzz::answer_or_refusal("build_plan", [&] {
        const std::int64_t offset = with_offset ? core::offset_from_json((*arguments)[1]) : 0;
        const core::Rows rows = core::_validate_rows(with_offset ? (*arguments)[0] : *arguments);
        return core::build_plan(target().path, rows, offset);
    });
    if (!plan) return 0;

    const int pages = plan->pages;
    fuzz::require(pages >= 1 && pages <= core::MAX_PAGES, "the plan's page count is within bounds");
    core::Rows again = fuzz::never_refused("the plan's rows through the row gate", [&] {
        return core::_validate_rows(plan->rows, pages);
    });
    fuzz::require(again == plan->rows, "the row gate keeps a plan's rows as they are");
    const std::string message =
        fuzz::never_refused("the plan as a worker message", [&] { return core::to_json(*plan).dump(); });
    const core::Plan received =
        fuzz::never_refused("the worker message read back", [&] { return core::plan_from_json(core::Json::parse(message)); });
    fuzz::require(received == *plan, "the plan comes through a worker message as it went in");
    return 0;
}
