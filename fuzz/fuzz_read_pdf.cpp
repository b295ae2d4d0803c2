// The document gate and bookmark extraction as the worker runs them: the input is the content
// of a PDF file on disk, and read_pdf reads that file by its path.

#include "core/extraction.h"
#include "core/limits.h"
#include "core/records_json.h"
#include "harness.h"
#include "support/temp_dir.h"

namespace {

using namespace ostrevane;

const testing::TempDir& folder() {
    static const testing::TempDir dir;
    return dir;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::filesystem::path path = folder().write("input.pdf", fuzz::text_of(data, size));
    auto info = fuzz::answer_or_refusal("read_pdf", [&] { return core::read_pdf(path); });
    if (!info) return 0;

    // What was read is what the window and the next operations take in again.
    const int pages = info->pages;
    fuzz::require(pages >= 1 && pages <= core::MAX_PAGES, "the page count of an admitted PDF is within bounds");
    core::Rows again = fuzz::never_refused("rows read from a PDF through the row gate", [&] {
        return core::_validate_rows(info->rows, pages, core::EmptyRows::allow);
    });
    fuzz::require(again == info->rows, "the row gate keeps rows read from a PDF as they are");
    const std::string message =
        fuzz::never_refused("the result as a worker message", [&] { return core::to_json(*info).dump(); });
    const core::SourceInfo received = fuzz::never_refused("the worker message read back", [&] {
        return core::source_info_from_json(core::Json::parse(message));
    });
    fuzz::require(received == *info, "the result comes through a worker message as it went in");
    return 0;
}
