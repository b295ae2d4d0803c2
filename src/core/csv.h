#pragma once

// The bookmark CSV file: UTF-8 with byte-order mark, six fixed columns, the title escape.

#include "core/rows.h"
#include "core/values.h"

namespace ostrevane::core {

// Writes the rows as a new CSV file; never replaces one.
void export_csv(const Json& rows, const Json& path);
// Writes the rows to a stage file, proves it by loading it back, returns the StageResult
// {output_path, sha256, bytes, row_count, kind "CSV"}.
Json export_csv_stage(const Json& rows, const Json& path);
// Reads a bookmark CSV file strictly; returns the validated rows as plain records.
Json load_csv(const Json& path);

}  // namespace ostrevane::core
