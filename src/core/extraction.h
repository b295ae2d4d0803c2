#pragma once

// Turning an admitted document's outline into bookmark rows, and reading a source PDF.

#include "core/document.h"
#include "core/records.h"
#include "core/rows.h"

#include <filesystem>

namespace ostrevane::core {

// Every bookmark as a validated row (possibly none), or the first problem found.
Rows _extract_rows(Document& document);

// Every bookmark of the PDF at `path`, with the file's identity.
SourceInfo read_pdf(const std::filesystem::path& path);

}  // namespace ostrevane::core
