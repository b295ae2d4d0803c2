#pragma once

// The three sample files that ship with the program and that the distribution self-check
// drives the whole chain with: a source report with bookmarks, its revised edition with one
// extra front page, and an edited bookmark CSV for that edition.
//
// Built directly with QPDF, without the program's own document operations, so that the samples
// are an independent yardstick for them. Every function is deterministic: the same library
// version gives the same bytes on every run (no dates, a content-derived file identifier,
// uncompressed streams), which is what lets a test compare the committed files with a fresh
// generation byte for byte.

#include <string>

namespace ostrevane::tools {

inline constexpr const char* SOURCE_PDF_NAME = "source-report.pdf";
inline constexpr const char* TARGET_PDF_NAME = "revised-report.pdf";
inline constexpr const char* EDITED_CSV_NAME = "sample-edited-bookmarks.csv";

// A four-page report, header %PDF-1.4, with nine nested bookmarks that carry colours and
// styles and point at their pages through /Dest [page /Fit] or a local GoTo action.
std::string source_report_pdf();

// The revised edition: an unnumbered revision notice in front of the same four pages, so five
// physical pages whose printed labels run i, 1, 2, 3, 4. Header %PDF-1.7, two bookmarks of its
// own (which a replacement removes).
std::string revised_report_pdf();

// The source's bookmarks as a user edited them in a spreadsheet: seven rows, four of them
// top-level, pages 1 to 4 in the source's numbering. UTF-8 with byte-order mark, CR LF.
std::string edited_bookmarks_csv();

}  // namespace ostrevane::tools
