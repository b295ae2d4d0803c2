// The bookmark CSV reader on the bytes of a file, which is all load_csv adds to it: whatever it
// admits must pass the row gate again and come back unchanged through the writer and the reader.

#include "core/csv.h"
#include "harness.h"

using namespace ostrevane;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    auto rows = fuzz::answer_or_refusal("rows_from_csv", [&] { return core::rows_from_csv(fuzz::text_of(data, size)); });
    if (!rows) return 0;

    core::Rows again = fuzz::never_refused("rows read from a CSV through the row gate",
                                           [&] { return core::_validate_rows(*rows, std::nullopt, core::EmptyRows::allow); });
    fuzz::require(again == *rows, "the row gate keeps rows read from a CSV as they are");
    core::Bytes written = fuzz::never_refused("csv_bytes", [&] { return core::csv_bytes(*rows); });
    core::Rows reread = fuzz::never_refused("the written CSV read back", [&] { return core::rows_from_csv(written); });
    fuzz::require(reread == *rows, "rows read from a CSV survive writing and reading back");
    fuzz::never_refused("the rows as a worker message", [&] { return core::row_records(*rows).dump(); });
    return 0;
}
