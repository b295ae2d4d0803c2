#pragma once

// Turning an admitted document's outline into bookmark rows, and reading a source PDF.

#include "core/document.h"
#include "core/rows.h"
#include "core/values.h"

namespace ostrevane::core {

// Every bookmark as a validated row (possibly none), or the first problem found.
Rows _extract_rows(Document& document);

// SourceInfo {path, sha256, pages, rows} of the PDF at `path` (text).
Json read_pdf(const Json& path);

}  // namespace ostrevane::core
