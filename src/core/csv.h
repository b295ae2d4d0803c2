#pragma once

// The bookmark CSV file: UTF-8 with byte-order mark, six fixed columns, the title escape.
//
// Writing: the header "depth,title,page,color,bold,italic", then one record per row, each
// ending with CR LF; every title carries one extra leading apostrophe so that no spreadsheet
// takes it for a formula; a cell is quoted exactly when it holds a comma, a double quote, CR or
// LF. Reading is strict: one dialect, one encoding, six columns, no guessing.

#include "core/bytes.h"
#include "core/records.h"
#include "core/rows.h"

#include <filesystem>
#include <functional>
#include <string>
#include <string_view>

namespace ostrevane::core {

inline constexpr const char* INVALID_CSV = "Invalid CSV. Save as UTF-8 comma-delimited CSV using the supplied columns.";
inline constexpr const char* CSV_NUL = "CSV must be UTF-8 text without NUL bytes.";
inline constexpr const char* CSV_COLUMNS = "CSV columns must be exactly: depth,title,page,color,bold,italic";
inline constexpr const char* CSV_TOO_MANY = "CSV may contain at most 10,000 bookmarks.";
inline constexpr const char* CSV_ROUND_TRIP = "CSV round-trip verification failed. No final CSV was published.";

// The longest cell content a reader accepts, in characters (code points).
inline constexpr std::size_t CSV_MAX_CELL = 131072;

// The complete bytes of the CSV file for already validated rows: byte-order mark, header,
// records, CR LF after each.
Bytes csv_bytes(const Rows& rows);

// The validated rows of the bytes of a CSV file, or the first refusal: decoding, parsing and
// conversion of every record come before the row gate. What is not UTF-8 or not this CSV
// dialect is refused with INVALID_CSV.
Rows rows_from_csv(std::string_view data);

// Writes the rows as a new CSV file; never replaces one.
void export_csv(const Rows& rows, const std::filesystem::path& path);
// Writes the rows to a stage file, proves it by loading it back, and describes it.
StageResult export_csv_stage(const Rows& rows, const std::filesystem::path& path);

// A point inside export_csv_stage where a test can change the stage file, to show that the
// read-back check refuses. export_csv_stage itself runs with none.
struct CsvStageHooks {
    std::function<void(const std::filesystem::path&)> after_write;
};
StageResult _export_csv_stage(const Rows& rows, const std::filesystem::path& path, const CsvStageHooks& hooks);

// Reads a bookmark CSV file strictly; returns the validated rows.
Rows load_csv(const std::filesystem::path& path);

}  // namespace ostrevane::core
