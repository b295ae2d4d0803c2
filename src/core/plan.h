#pragma once

#include "core/values.h"
#include "core/versions.h"

#include <cstdint>

namespace ostrevane::core {

inline constexpr const char* BAD_OFFSET = "Page offset must be a whole number between -3000 and 3000.";

// The offset as a page number can take it: from -MAX_PAGES to MAX_PAGES, or BAD_OFFSET.
int checked_offset(std::int64_t offset);

// Binds rows and a page offset to the exact bytes of a target PDF; returns the Plan record
// {version, target_path, target_sha256, pages, rows, offset, existing_bookmarks,
//  input_pdf_version, output_pdf_version}.
Json build_plan(const Json& target_path, const Json& rows, const Json& offset = Json(0));

// The version an output declares: the greatest of the header, the catalog's /Version and 1.4
// (outline colours and styles need 1.4).
PdfVersion output_version(const VersionPair& versions);

}  // namespace ostrevane::core
