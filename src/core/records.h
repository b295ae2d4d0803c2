#pragma once

// The records the document operations return besides rows: what a source PDF holds, the plan
// that binds rows to a target, and the description of a staged output. They are plain values;
// their JSON form, for a worker's request and message and for the command line's output, is
// in records_json.h and nowhere else.

#include "core/rows.h"
#include "core/versions.h"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

namespace ostrevane::core {

// What read_pdf returns.
struct SourceInfo {
    std::filesystem::path path;  // as _path resolved it
    std::string sha256;          // of exactly the bytes that were parsed
    int pages = 0;               // the document's physical page count
    Rows rows;                   // every bookmark in outline order; empty when there are none

    friend bool operator==(const SourceInfo&, const SourceInfo&) = default;
};

// The only plan version there is; apply_plan refuses any other.
inline constexpr int PLAN_VERSION = 1;

// What build_plan returns and apply_plan carries out. The window keeps it unchanged from the
// preview to the save.
struct Plan {
    int version = PLAN_VERSION;
    std::filesystem::path target_path;  // as _path resolved it
    std::string target_sha256;          // of the target's bytes as they were planned
    int pages = 0;                      // the target's physical page count
    Rows rows;                          // validated against `pages`, the offset already added
    int offset = 0;                     // what was added to every page
    int existing_bookmarks = 0;         // items of the target's current outline
    PdfVersion input_pdf_version;       // the target's header
    PdfVersion output_pdf_version;      // what the output's header will declare

    friend bool operator==(const Plan&, const Plan&) = default;
};

// A staged output's page count and header version; only a PDF has them.
struct StagedPdf {
    int pages = 0;
    PdfVersion pdf_version;

    friend bool operator==(const StagedPdf&, const StagedPdf&) = default;
};

// The three files an operation stages: a new PDF, a bookmark CSV, rows as JSON.
enum class StagedKind { pdf, csv, json };

// What a staged output holds, as the operation that wrote and verified it describes it.
// Publication checks the file against `output_path`, `bytes` and `sha256`.
struct StageResult {
    std::filesystem::path output_path;  // the stage file as _path resolved it
    std::string sha256;                 // of the bytes written
    std::uint64_t bytes = 0;
    int row_count = 0;
    StagedKind kind = StagedKind::csv;
    std::optional<StagedPdf> pdf;       // present exactly when `kind` is pdf

    friend bool operator==(const StageResult&, const StageResult&) = default;
};

}  // namespace ostrevane::core
