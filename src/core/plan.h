#pragma once

#include "core/records.h"
#include "core/versions.h"

#include <cstdint>
#include <filesystem>

namespace ostrevane::core {

inline constexpr const char* BAD_OFFSET = "Page offset must be a whole number between -3000 and 3000.";

// The offset as a page number can take it: from -MAX_PAGES to MAX_PAGES, or BAD_OFFSET.
int checked_offset(std::int64_t offset);

// Binds rows and a page offset to the exact bytes of a target PDF.
Plan build_plan(const std::filesystem::path& target_path, const Rows& rows, std::int64_t offset = 0);

// The version an output declares: the greatest of the header, the catalog's /Version and 1.4
// (outline colours and styles need 1.4).
PdfVersion output_version(const VersionPair& versions);

}  // namespace ostrevane::core
