#pragma once

#include "core/values.h"

namespace ostrevane::core {

// Binds rows and a page offset to the exact bytes of a target PDF; returns the Plan record
// {version, target_path, target_sha256, pages, rows, offset, existing_bookmarks,
//  input_pdf_version, output_pdf_version}.
Json build_plan(const Json& target_path, const Json& rows, const Json& offset = Json(0));

}  // namespace ostrevane::core
