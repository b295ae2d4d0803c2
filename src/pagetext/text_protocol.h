#pragma once

// The page-text operations as their callers and the worker children agree on them. They run in
// worker children of the executables that carry Poppler (the command line and the window), one
// job per range of pages, so that a 3,000-page file is read in several jobs, each well inside
// the time limit, and a caller can show progress between them.
//
// PAGE_TEXT_OPERATION, arguments in order:
//   path (text), sha256 (64 lower-case hexadecimal digits: the digest of the file as planned),
//   first, last (whole numbers, 1 <= first <= last <= the file's page count).
// Result: a list of page text records (core/page_text.h), one per page from first to last.
//
// FIND_TITLES_OPERATION, arguments in order:
//   path, sha256, titles (a list of at most MAX_BOOKMARKS texts of at most MAX_TITLE
//   characters), first, last.
// Result: a list of page findings records (core/title_finding.h), one per page from first to
// last; a find's "title" is an index in the list of titles given.
//
// Both read the file through the document gate, with its refusals and sentences, and give
// Poppler exactly the bytes the gate admitted. This header needs no Poppler.

namespace ostrevane::pagetext {

inline constexpr const char* PAGE_TEXT_OPERATION = "page_text";
inline constexpr const char* FIND_TITLES_OPERATION = "find_titles";

// Pages one job reads at most. A job reads and admits the whole file before it reads its pages,
// which costs as much as a hundred pages of text or more, so fewer, larger jobs cost less; at
// this many, the six jobs of the 3,000-page file of bench/README.md took 16 seconds each on
// average on a 2-core machine at load 13, far inside the time limit.
inline constexpr int PAGES_PER_JOB = 500;

// The most words one page-text result carries; more is refused rather than sent.
inline constexpr int MAX_RESULT_WORDS = 1000000;

inline constexpr const char* TEXT_UNREADABLE = "The text of this PDF cannot be read.";
inline constexpr const char* TEXT_TOO_LARGE = "These pages hold more text than one request can carry. Ask for fewer pages.";

}  // namespace ostrevane::pagetext
