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

// Only a JSON integer counts: true, 2.0 and "2" are refused even where their value is whole.
int offset_of(const Json& offset) {
    const std::optional<std::int64_t> whole = whole_number(offset);
    if (!whole) throw PatchError(BAD_OFFSET);
    return checked_offset(*whole);
}

}  // namespace

int checked_offset(std::int64_t offset) {
    if (offset < -MAX_PAGES || offset > MAX_PAGES) throw PatchError(BAD_OFFSET);
    return static_cast<int>(offset);
}

PdfVersion output_version(const VersionPair& versions) {
    PdfVersion v = std::max(versions.header, PdfVersion{1, 4});
    if (versions.catalog) v = std::max(v, *versions.catalog);
    return v;
}

Json build_plan(const Json& target_path, const Json& rows, const Json& offset) {
    int shift = offset_of(offset);
    Rows validated = _validate_rows(rows);
    std::filesystem::path target = _path(target_path);
    Bytes data = _bytes(target);
    // The digest is of exactly the bytes that are admitted below; taking it first lets the
    // gate own the bytes without a copy.
    std::string digest = sha256_hex(data);
    std::unique_ptr<Document> document = _reader(std::move(data));

    Rows shifted = validated;
    for (BookmarkRow& row : shifted) row.page += shift;
    shifted = _validate_rows(std::move(shifted), document->page_count());

    std::size_t existing = guarded(OUTLINE_UNREADABLE, [&] { return _outline_nodes(*document).size(); });

    VersionPair versions = _pdf_versions(*document);

    Json plan;
    plan["version"] = 1;
    plan["target_path"] = utf8_from_path(target);
    plan["target_sha256"] = digest;
    plan["pages"] = document->page_count();
    plan["rows"] = row_records(shifted);
    plan["offset"] = shift;
    plan["existing_bookmarks"] = existing;
    plan["input_pdf_version"] = _version_text(versions.header);
    plan["output_pdf_version"] = _version_text(output_version(versions));
    return plan;
}

}  // namespace ostrevane::core
