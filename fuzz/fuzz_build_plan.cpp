// build_plan against one fixed target, the revised sample report, with rows and offset from
// the input: JSON holding either the rows alone or [rows, offset], the arguments a worker
// request carries after the target path.

#include "core/json_text.h"
#include "core/limits.h"
#include "core/plan.h"
#include "core/rows.h"
#include "harness.h"
#include "sample_files.h"
#include "support/temp_dir.h"

#include <variant>

namespace {

using namespace ostrevane;

struct Target {
    testing::TempDir dir;
    core::Json path = dir.write(tools::TARGET_PDF_NAME, tools::revised_report_pdf()).string();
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

    auto plan = fuzz::answer_or_refusal("build_plan", [&] {
        return with_offset ? core::build_plan(target().path, (*arguments)[0], (*arguments)[1])
                           : core::build_plan(target().path, *arguments);
    });
    if (!plan) return 0;

    const int pages = plan->at("pages").get<int>();
    fuzz::require(pages >= 1 && pages <= core::MAX_PAGES, "the plan's page count is within bounds");
    const core::Json& rows = plan->at("rows");
    core::Rows again = fuzz::never_refused("the plan's rows through the row gate", [&] {
        return core::_validate_rows(rows, pages);
    });
    fuzz::require(core::row_records(again) == rows, "the row gate keeps a plan's rows as they are");
    fuzz::never_refused("the plan as a worker message", [&] { return plan->dump(); });
    return 0;
}
