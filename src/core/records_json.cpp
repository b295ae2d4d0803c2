/*
 * Converts the records to JSON and back. Writing copies fields straight across; reading fetches
 * each field with member and passes it through a small typed reader that carries the refusal
 * sentence to use. A missing key arrives as null and is therefore refused like a value of the
 * wrong kind. Fields are read in a fixed order, and the first fault decides which sentence the
 * user sees.
 */
#include "core/records_json.h"

#include "core/errors.h"
#include "core/files.h"
#include "core/limits.h"
#include "core/plan.h"
#include "core/record_fields.h"
#include "core/replace.h"
#include "core/rows_json.h"

#include <limits>
#include <string>

namespace ostrevane::core {
namespace {

using fields::member;

// The record readers, each fault told with the sentence of the operation that takes the record.

int whole_in(const Json& value, std::int64_t least, std::int64_t most, const char* refusal) {
    // The "value" label ends up only in the inner exception; guarded replaces that text with
    // `refusal`, so the label need not name the field.
    return guarded(refusal, [&] { return fields::whole(value, "value", least, most); });
}

// For numbers that are judged elsewhere: only the kind and the fit into an int are tested.
int any_int(const Json& value, const char* refusal) {
    return whole_in(value, std::numeric_limits<int>::min(), std::numeric_limits<int>::max(), refusal);
}

std::string text(const Json& value, const char* refusal) {
    return guarded(refusal, [&] { return fields::text(value, "value"); });
}

const char* kind_text(StagedKind kind) {
    switch (kind) {
    case StagedKind::pdf: return "PDF";
    case StagedKind::csv: return "CSV";
    case StagedKind::json: return "JSON";
    }
    // Reached only by a value outside the enumerators, which the switch does not stop.
    return "CSV";
}

PdfVersion version_from_json(const Json& value, const char* refusal) {
    // Two faults share one sentence: a value that is not text, and text that version_of does not
    // recognise.
    const std::optional<PdfVersion> version = version_of(text(value, refusal));
    if (!version) throw PatchError(refusal);
    return *version;
}

}  // namespace

Json path_json(const std::filesystem::path& path) { return utf8_from_path(path); }

std::filesystem::path path_from_json(const Json& value, const char* refusal) {
    const std::string utf8 = text(value, refusal);
    // Text that no path can hold (possible on Windows only) is refused like any other.
    return guarded(refusal, [&] { return path_from_utf8(utf8); });
}

std::filesystem::path path_argument(const Json& value) { return path_from_json(value, BAD_PATH); }

std::int64_t offset_from_json(const Json& value) {
    // An integer beyond the signed range arrives as the largest signed one, so checked_offset
    // refuses it with the same BAD_OFFSET as a value of the wrong kind.
    const std::optional<std::int64_t> offset = fields::whole_number(value);
    if (!offset) throw PatchError(BAD_OFFSET);
    return checked_offset(*offset);
}

Json to_json(const SourceInfo& info) {
    Json record = Json::object();
    record["path"] = path_json(info.path);
    record["sha256"] = info.sha256;
    record["pages"] = info.pages;
    record["rows"] = row_records(info.rows);
    return record;
}

SourceInfo source_info_from_json(const Json& value) {
    if (!value.is_object()) throw PatchError(UNREADABLE_RESULT);
    SourceInfo info;
    info.path = path_from_json(member(value, "path"), UNREADABLE_RESULT);
    info.sha256 = text(member(value, "sha256"), UNREADABLE_RESULT);
    // Read before the rows, because this count is the page bound they are validated against.
    info.pages = whole_in(member(value, "pages"), 1, MAX_PAGES, UNREADABLE_RESULT);
    // A source without bookmarks is a valid result, so an empty list has to be let through here.
    info.rows = _validate_rows(member(value, "rows"), info.pages, EmptyRows::allow);
    return info;
}

Json to_json(const Plan& plan) {
    Json record = Json::object();
    record["version"] = plan.version;
    record["target_path"] = path_json(plan.target_path);
    record["target_sha256"] = plan.target_sha256;
    record["pages"] = plan.pages;
    record["rows"] = row_records(plan.rows);
    record["offset"] = plan.offset;
    record["existing_bookmarks"] = plan.existing_bookmarks;
    record["input_pdf_version"] = _version_text(plan.input_pdf_version);
    record["output_pdf_version"] = _version_text(plan.output_pdf_version);
    return record;
}

// Each fault keeps the sentence apply_plan gives for it; its rows pass the row gate without a
// page bound, as apply_plan bounds them by the target it reads.
Plan plan_from_json(const Json& value) {
    if (!value.is_object()) throw PatchError(BAD_PLAN);
    Plan plan;
    // Both bounds are PLAN_VERSION, so the range test doubles as an equality test.
    plan.version = whole_in(member(value, "version"), PLAN_VERSION, PLAN_VERSION, BAD_PLAN);
    plan.target_path = path_from_json(member(value, "target_path"), BAD_PATH);
    // Only the kind is tested here. A digest of the wrong length or letters passes, and then fails
    // to equal the target's digest in _apply_plan, which gives this same sentence.
    plan.target_sha256 = text(member(value, "target_sha256"), CHANGED_AFTER_PREVIEW);
    // No page count of a target is outside this range, so none matches a number beyond it.
    plan.pages = any_int(member(value, "pages"), PAGE_COUNT_MISMATCH);
    plan.rows = _validate_rows(member(value, "rows"));
    plan.offset = whole_in(member(value, "offset"), -MAX_PAGES, MAX_PAGES, BAD_PLAN);
    plan.existing_bookmarks = whole_in(member(value, "existing_bookmarks"), 0, MAX_BOOKMARKS, BAD_PLAN);
    plan.input_pdf_version = version_from_json(member(value, "input_pdf_version"), BAD_PLAN);
    plan.output_pdf_version = version_from_json(member(value, "output_pdf_version"), BAD_PLAN);
    return plan;
}

Json to_json(const StageResult& result) {
    Json record = Json::object();
    record["output_path"] = path_json(result.output_path);
    record["sha256"] = result.sha256;
    record["bytes"] = result.bytes;
    record["row_count"] = result.row_count;
    // The two PDF keys are written only when the details are present, and before `kind`. The
    // reader relies on their absence for the other kinds.
    if (result.pdf) {
        record["pages"] = result.pdf->pages;
        record["pdf_version"] = _version_text(result.pdf->pdf_version);
    }
    record["kind"] = kind_text(result.kind);
    return record;
}

// The three facts publication checks keep its sentences, in the order it checks them.
StageResult stage_result_from_json(const Json& value) {
    if (!value.is_object()) throw PatchError(OTHER_STAGE);
    StageResult result;
    result.output_path = path_from_json(member(value, "output_path"), OTHER_STAGE);
    const std::optional<std::int64_t> bytes = fields::whole_number(member(value, "bytes"));
    // whole_number caps oversized values at the largest signed integer, so negative numbers are
    // the only ones left to refuse before the cast to unsigned.
    if (!bytes || *bytes < 0) throw PatchError(SIZE_CHANGED);
    result.bytes = static_cast<std::uint64_t>(*bytes);
    result.sha256 = text(member(value, "sha256"), DIGEST_CHANGED);
    result.row_count = whole_in(member(value, "row_count"), 0, MAX_BOOKMARKS, UNREADABLE_RESULT);
    const std::string kind = text(member(value, "kind"), UNREADABLE_RESULT);
    // Presence counts, not content: a CSV record with "pages": null is refused just like one with
    // "pages": 3. Other unknown keys are ignored.
    const bool pdf_details = value.contains("pages") || value.contains("pdf_version");
    if (kind == kind_text(StagedKind::pdf)) {
        result.kind = StagedKind::pdf;
        // Braced initialisers are evaluated left to right, so `pages` is tested before
        // `pdf_version`. Both are required, which keeps `pdf` filled exactly when the kind is PDF.
        result.pdf = StagedPdf{whole_in(member(value, "pages"), 1, MAX_PAGES, UNREADABLE_RESULT),
                               version_from_json(member(value, "pdf_version"), UNREADABLE_RESULT)};
    } else if (kind == kind_text(StagedKind::csv) && !pdf_details) {
        result.kind = StagedKind::csv;
    } else if (kind == kind_text(StagedKind::json) && !pdf_details) {
        result.kind = StagedKind::json;
    } else {
        // Catches an unknown kind as well as CSV or JSON carrying PDF details. The comparison is
        // exact, so "pdf" in lower case ends here too.
        throw PatchError(UNREADABLE_RESULT);
    }
    return result;
}

}  // namespace ostrevane::core
