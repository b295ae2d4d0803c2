#pragma once

// Rows files in JSON, read as every other file is read: in a worker child, under the time limit,
// stopped by an interruption like any other work. The command line's executable offers two
// operations of its own for them beside the core's: the core operation that takes rows, given
// the rows file's path instead. The rows meet the row gate where the core operation would meet
// them, so that its own order of checks holds: a plan judges its offset before its rows, and
// both before the target.

#include "core/values.h"
#include "worker/requests.h"
#include "worker/worker.h"

#include <cstdint>
#include <filesystem>

namespace ostrevane::cli {

inline constexpr const char* ROWS_NOT_JSON = "The rows file is not valid JSON.";
inline constexpr const char* ROWS_TOO_DEEP = "The rows file nests lists or records more than 64 levels deep.";

// The Plan of the rows file's rows shifted by `offset` on `target`.
worker::Request plan_with_rows_file_request(const std::filesystem::path& target, const std::filesystem::path& rows_file,
                                            std::int64_t offset);
// The rows file's rows written to the new bookmark CSV `stage`; its StageResult.
worker::Request export_rows_file_request(const std::filesystem::path& rows_file, const std::filesystem::path& stage);

// The value a JSON rows file holds, as the file spells it: the row gate judges it where the
// core operation runs it. A record in which a field is given twice reads as null, so that the
// gate refuses that row by its number rather than either value being taken.
core::Json json_rows(const std::filesystem::path& path);

// The two operations, for the worker entry of the command line's executable.
worker::ExtraOperations rows_file_operations();

}  // namespace ostrevane::cli
