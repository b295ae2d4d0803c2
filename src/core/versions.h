#pragma once

// The two version declarations of a PDF: the header's first line and the catalog's /Version.

#include "core/objects.h"

#include <compare>
#include <optional>
#include <string>
#include <string_view>

class QPDF;

namespace ostrevane::core {

struct Document;

inline constexpr const char* BAD_VERSION = "The PDF has an invalid or unsupported version declaration.";
inline constexpr const char* CATALOG_VERSION_NOT_NAME = "The PDF catalog version must be a supported PDF version name.";

// One of 1.0 to 1.7 or 2.0; ordered by major, then minor.
struct PdfVersion {
    int major = 1;
    int minor = 4;
    friend auto operator<=>(const PdfVersion&, const PdfVersion&) = default;
};

struct VersionPair {
    PdfVersion header;
    std::optional<PdfVersion> catalog;  // absent when the catalog declares none
};

enum class VersionForm { header, catalog };

// The version "x.y" stands for, if it is one of those above.
std::optional<PdfVersion> version_of(std::string_view text);

// Header form: `text` is the header line, "%PDF-x.y". Catalog form: the name's text, "/x.y".
PdfVersion _parse_version(std::string_view text, VersionForm form = VersionForm::header);
// Catalog form over the resolved /Version value: it must be a name.
PdfVersion _parse_version(const Value& value, VersionForm form);

VersionPair _pdf_versions(const Document& document);

std::string _version_text(PdfVersion version);

// The six white-space bytes of PDF syntax.
inline constexpr std::string_view PDF_WHITE_SPACE{"\0\t\n\f\r ", 6};

// The header text of a file's own bytes: everything before the first PDF white-space byte
// (NUL, tab, line feed, form feed, carriage return, space).
std::string header_line(std::string_view data);

}  // namespace ostrevane::core
