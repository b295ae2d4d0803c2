#pragma once

// The JSON form of the records: how each crosses a process boundary (a worker's request and
// its one message) and how the command line prints it. One conversion each way per record, and
// this is the only place that makes them; key order is part of each record. A list of rows
// converts in rows.h: row_records one way, the row gate over JSON the other.
//
// Reading a record is where kinds are tested: a whole number is a JSON integer and nothing
// else (true is never a number, 2.0 never a whole number), text is a JSON string and a truth
// value a JSON boolean. A record that fails is refused with the sentence the operation that
// takes it gives for that fault, and its rows with the row gate's.

#include "core/records.h"
#include "core/values.h"

#include <cstdint>
#include <filesystem>

namespace ostrevane::core {

// A result that a worker should not have given: no record of its kind.
inline constexpr const char* UNREADABLE_RESULT = "The file worker returned an unreadable result. Nothing was changed.";
// A StageResult that does not describe the stage file: what publication says of each fault.
inline constexpr const char* OTHER_STAGE = "The worker returned a different staging path. No file was published.";
inline constexpr const char* SIZE_CHANGED = "Prepared file size changed. No file was published.";
inline constexpr const char* DIGEST_CHANGED = "Prepared file verification failed. No file was published.";

// A path crosses as its UTF-8 text. Anything but text is refused with `refusal`.
Json path_json(const std::filesystem::path& path);
std::filesystem::path path_from_json(const Json& value, const char* refusal);

// A path argument of a request: BAD_PATH for anything but text.
std::filesystem::path path_argument(const Json& value);

// The page offset a plan is asked for: a whole number from -MAX_PAGES to MAX_PAGES, or
// build_plan's refusal of it.
std::int64_t offset_from_json(const Json& value);

// {path, sha256, pages, rows}
Json to_json(const SourceInfo& info);
SourceInfo source_info_from_json(const Json& value);

// {version, target_path, target_sha256, pages, rows, offset, existing_bookmarks,
//  input_pdf_version, output_pdf_version}
Json to_json(const Plan& plan);
Plan plan_from_json(const Json& value);

// {output_path, sha256, bytes, row_count, [pages, pdf_version,] kind}, kind "PDF", "CSV" or
// "JSON"
Json to_json(const StageResult& result);
StageResult stage_result_from_json(const Json& value);

}  // namespace ostrevane::core
