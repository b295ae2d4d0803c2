#pragma once

// Rows files in JSON, read as every other file is read: in a worker child, under the time limit,
// stopped by an interruption like any other work. The command line's executable offers two
// operations of its own for them beside the core's five: the core operation that takes rows,
// given the rows file's path instead. The rows go to the core operation just as the file spells
// them, so that its own order of checks holds: a plan judges its offset before its rows, and
// both before the target.

#include "core/values.h"
#include "worker/worker.h"

namespace ostrevane::cli {

inline constexpr const char* ROWS_NOT_JSON = "The rows file is not valid JSON.";
inline constexpr const char* ROWS_TOO_DEEP = "The rows file nests lists or records more than 64 levels deep.";

// {target path, rows file path, offset}: build_plan with the file's rows.
inline constexpr const char* PLAN_WITH_ROWS_FILE = "build_plan_with_rows_file";
// {rows file path, stage path}: export_csv_stage with the file's rows.
inline constexpr const char* EXPORT_ROWS_FILE = "export_csv_stage_of_rows_file";

// The value a JSON rows file holds, as the file spells it: the row gate judges it where the
// core operation runs it. A record in which a field is given twice reads as null, so that the
// gate refuses that row by its number rather than either value being taken.
core::Json json_rows(const core::Json& path);

// The two operations, for the worker entry of the command line's executable.
worker::ExtraOperations rows_file_operations();

}  // namespace ostrevane::cli
