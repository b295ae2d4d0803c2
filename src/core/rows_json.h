#pragma once

// Rows written as a JSON file: the list of row records, as a rows file is read.

#include "core/records.h"

#include <filesystem>

namespace ostrevane::core {

inline constexpr const char* JSON_ROUND_TRIP = "JSON round-trip verification failed. No final file was published.";

// Writes the rows to a stage file as a JSON list of row records (two spaces of indent, a line
// feed at the end), proves it by reading it back as rows, and describes it.
StageResult export_json_stage(const Rows& rows, const std::filesystem::path& path);

}  // namespace ostrevane::core
