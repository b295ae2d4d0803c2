#pragma once

// The document gate: every PDF passes _reader before anything else looks at it.

#include "core/document.h"

#include <memory>
#include <string>
#include <vector>

namespace ostrevane::core {

inline constexpr const char* UNSAFE_PDF = "Cannot safely parse this PDF. Repair it in a trusted PDF editor first.";
inline constexpr const char* ENCRYPTED_PDF = "Encrypted PDFs are unsupported, even with an empty password.";
inline constexpr const char* PAGE_COUNT = "PDFs must contain 1 to 3,000 physical pages.";

// Parses the bytes strictly (any QPDF warning refuses the file), then refuses encryption,
// bad version declarations, a page count outside 1..MAX_PAGES, a page listed twice in the page
// tree and sensitive documents.
std::unique_ptr<Document> _reader(Bytes data);
// The same over a copy of `data` (small documents, tests).
std::unique_ptr<Document> _reader(std::string_view data);

// Portfolios, permission/certification signatures, XFA and every signature field.
void _reject_sensitive(Document& document);

// The leaves of the page tree in order, by an iterative walk that refuses cycles and shared
// nodes; stops after `limit` leaves. Throws a plain failure (not a refusal) on malformed trees.
std::vector<QPDFObjectHandle> page_leaves(QPDF& document, std::size_t limit);

}  // namespace ostrevane::core
