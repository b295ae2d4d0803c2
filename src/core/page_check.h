#pragma once

// The check of planned rows against the text of their target, and the pages it proposes.
//
// A row's title counts as found on a page where it stands as a heading would: a find of its
// words (title_finding.h) that fills its line, is bold, is set larger than the page's body
// text, or carries the title's own numbering; and that is neither a running header (the same
// title at the same place on a nearby page, or alone at the place where the running headers of
// other titles stand) nor a line of a page that lists many of the titles (a table of contents,
// an index). The status of a row says what its planned page shows:
//   on_page    the title is found on its planned page;
//   elsewhere  not there, but on other pages (found_pages);
//   not_found  nowhere;
//   no_text    its planned page has no text at all (a scan, a picture).
//
// Proposals follow that an outline runs in page order. The rows whose page is proved on its own
// (found on their planned page, unless it looks more like a heading on the page before or after,
// or stands there in body type and larger elsewhere; or found on exactly one page) are anchors; of
// them, the largest set that runs in page order is kept, less any whose shift (found page less
// planned page) differs from the shift the anchors around it agree on, and less any found on one
// page other than its planned one, in a heading no larger than the body text, whose shift neither
// anchor next to it shares, and less two moved alike, and alone, between anchors that agree on
// another shift. Every other row may only lie between the kept anchors before and after it, and
// gets a page only when exactly one of the pages it is found on there keeps the shift of one of
// those anchors. Pages inserted or removed anywhere are followed so, row by row, without one
// offset for all. A row without such a page gets no proposal: it keeps its page and is flagged. A
// proposal is always a page on which the title is found. A title too short to tell its heading
// from other lines that begin alike ("B", "Go") counts as found only on a line of its own, is
// never an anchor, and is proposed only where the anchors around it agree on a shift and its page
// keeps it.

#include "core/page_text.h"
#include "core/rows.h"
#include "core/title_finding.h"
#include "core/values.h"

#include <optional>
#include <string>
#include <vector>

namespace ostrevane::core {

enum class CheckStatus { on_page, elsewhere, not_found, no_text };

// "on_page", "elsewhere", "not_found", "no_text".
const char* status_name(CheckStatus status);

// A row to check: its title and its planned page in the target (the offset already added).
struct CheckRow {
    std::string title;
    int page = 1;
};

// The titles to search for rows: each distinct title once, in the order first met, and the
// index of each row's title among them. Findings for check_rows come from searching these.
struct TitleList {
    std::vector<std::string> titles;
    std::vector<int> of_row;
};
TitleList distinct_titles(const std::vector<CheckRow>& rows);

// Where a title's words stand on one page, for marking them over a picture of the page.
struct PageMarks {
    int page = 1;
    double width = 0;   // the page as shown, in points (page_text.h)
    double height = 0;
    std::vector<TextBox> boxes;

    friend bool operator==(const PageMarks&, const PageMarks&) = default;
};

struct RowCheck {
    int row = 1;  // from 1, in the order given
    std::string title;
    int page = 1;  // planned
    CheckStatus status = CheckStatus::not_found;
    std::vector<int> found_pages;      // ascending
    std::optional<int> proposed_page;  // none: no confident proposal; the row keeps its page
    std::optional<PageMarks> page_marks;      // the title on the planned page, when found there
    std::optional<PageMarks> proposed_marks;  // the title on the proposed page, when that differs
};

// Checks `rows` against the findings of every page of the target, page 1 first, made by
// searching distinct_titles(rows).titles. Throws std::invalid_argument when the findings do
// not cover pages 1..N in order, name a title that was not searched, or a row's page lies
// outside 1..N.
std::vector<RowCheck> check_rows(const std::vector<CheckRow>& rows, const std::vector<PageFindings>& pages);

// The rows with every proposed page applied, the other rows unchanged. `rows` are the rows that
// were checked, in the same order as `checks`.
Rows with_proposals(Rows rows, const std::vector<RowCheck>& checks);

// The record the command line prints for a row, keys in this order: "row", "title", "page",
// "status", "found_pages", "proposed_page" (a whole number or null).
Json check_record(const RowCheck& check);

}  // namespace ostrevane::core
