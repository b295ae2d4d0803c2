/*
 * Ties bookmark rows to one exact target file, changing nothing on disk. build_plan checks the
 * offset and rows first, then reads the target once, and takes digest, page count, outline size
 * and versions from those same bytes.
 */
#include "core/plan.h"

#include "core/digest.h"
#include "core/errors.h"
#include "core/files.h"
#include "core/gate.h"
#include "core/limits.h"
#include "core/outline.h"
#include "core/rows.h"
#include "core/versions.h"

#include <algorithm>
#include <cstdint>

namespace ostrevane::core {
namespace {

constexpr const char* OUTLINE_UNREADABLE = "The target's existing bookmark structure cannot be read safely.";

}  // namespace

// The range is tested on the 64-bit value, before the cast to int could cut it down.
int checked_offset(std::int64_t offset) {
    if (offset < -MAX_PAGES || offset > MAX_PAGES) throw PatchError(BAD_OFFSET);
    return static_cast<int>(offset);
}

PdfVersion output_version(const VersionPair& versions) {
    // Header 1.3 without a catalog version gives 1.4; header 1.3 with catalog 1.7 gives 1.7.
    PdfVersion v = std::max(versions.header, PdfVersion{1, 4});
    if (versions.catalog) v = std::max(v, *versions.catalog);
    return v;
}

Plan build_plan(const std::filesystem::path& target_path, const Rows& rows, std::int64_t offset) {
    const int shift = checked_offset(offset);
    Rows validated = _validate_rows(rows);
    std::filesystem::path target = _path(target_path);
    Bytes data = _bytes(target);
    // The digest is of exactly the bytes that are admitted below; taking it first lets the
    // gate own the bytes without a copy.
    std::string digest = sha256_hex(data);
    std::unique_ptr<Document> document = _reader(std::move(data));

    // The first validation has no page count to test against, so the shifted rows pass the gate
    // again: page 5 with offset 3 becomes 8, which a six-page target cannot hold.
    Rows shifted = validated;
    for (BookmarkRow& row : shifted) row.page += shift;
    shifted = _validate_rows(std::move(shifted), document->page_count());

    std::size_t existing = guarded(OUTLINE_UNREADABLE, [&] { return _outline_nodes(*document).size(); });

    VersionPair versions = _pdf_versions(*document);

    Plan plan;
    plan.version = PLAN_VERSION;
    // target is moved from here on; it must not be read below.
    plan.target_path = std::move(target);
    plan.target_sha256 = std::move(digest);
    plan.pages = document->page_count();
    plan.rows = std::move(shifted);
    plan.offset = shift;
    plan.existing_bookmarks = static_cast<int>(existing);
    plan.input_pdf_version = versions.header;
    plan.output_pdf_version = output_version(versions);
    return plan;
}

}  // namespace ostrevane::core
