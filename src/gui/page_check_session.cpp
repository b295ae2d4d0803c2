/*
 * Turns the findings of a title check into what the window shows and applies: notes per row,
 * summary lines, one combined row edit and pixel boxes around words. The free functions keep no
 * state and take the checks in row order; usable() alone decides whether a row moves, so the
 * notes, the counts and the edit agree. PageCheckSession holds the check itself: start(), then
 * next_job() and take() in turn while running(), until the last findings fill result(). The kept
 * flags are stored apart and survive both start() and drop().
 */
#include "gui/page_check_session.h"

#include "core/limits.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <utility>

namespace ostrevane::gui {
namespace {

// Found pages named in a tooltip; a title found on more says how many more.
constexpr std::size_t PAGES_NAMED = 5;
// Pixels a mark reaches beyond its word on every side, so that the word stays readable inside.
constexpr int MARK_MARGIN = 2;

constexpr const char* ON_PAGE_TIP = "Found on its page, page %1.";
constexpr const char* MOVED_TIP = "Found on page %2 instead of page %1.";
constexpr const char* MOVED_FROM_NO_TEXT_TIP = "Page %1 has no text; the title was found on page %2 instead.";
constexpr const char* ANCHOR_DROPPED_TIP = "Found on page %1, but the rows around it point to page %2 instead.";
constexpr const char* ELSEWHERE_TIP = "Not on page %1. Found on %2, but none of them with confidence.";
constexpr const char* ON_PAGE_UNCONFIRMED_TIP = "Found on page %1, but the rows around it do not confirm it.";
constexpr const char* NOT_FOUND_TIP = "Not found on any page of the target.";
constexpr const char* NO_TEXT_TIP = "Page %1 has no text (a scanned page?); the title cannot be checked there.";
constexpr const char* KEEPS_PAGE = " The row keeps its page; check it yourself.";

constexpr const char* USED_MOVED_TIP = "Moved to page %1 of the target, where its title was found.";
constexpr const char* USED_KEPT_TIP = "Kept its page: no confident page was found for this title. Check it yourself.";
constexpr const char* USED_NO_TEXT_TIP = "Kept its page: page %1 of the target has no text to check the title against.";

std::string number(long long value) { return std::to_string(value); }

// `pattern` with %1 and %2 replaced.
std::string filled(const char* pattern, const std::string& first, const std::string& second = {}) {
    std::string text = pattern;
    for (const auto& [mark, value] : {std::pair{std::string("%1"), first}, std::pair{std::string("%2"), second}}) {
        // The search resumes behind the inserted value, so a value that contained the mark itself
        // could not make this loop forever.
        for (auto at = text.find(mark); at != std::string::npos; at = text.find(mark, at + value.size())) {
            text.replace(at, mark.size(), value);
        }
    }
    return text;
}

// "page 3", "pages 3 and 8", "pages 3, 8 and 12", "pages 3, 8, 12, 20, 31 and 4 more".
std::string pages_named(const std::vector<int>& pages) {
    if (pages.size() == 1) return "page " + number(pages.front());
    const std::size_t named = std::min(pages.size(), PAGES_NAMED);
    std::string text = "pages ";
    for (std::size_t k = 0; k < named; ++k) {
        // "and" joins the last page only when all are named. With 5 pages the fifth gets it; with
        // 6 the fifth gets a comma and the text ends in "and 1 more".
        if (k > 0) text += (k + 1 == named && named == pages.size()) ? " and " : ", ";
        text += number(pages[k]);
    }
    if (named < pages.size()) text += " and " + number(static_cast<long long>(pages.size() - named)) + " more";
    return text;
}

// Counted things: "1 page without text", "2 pages without text".
std::string counted(std::size_t count, const char* one, const char* many) {
    return number(static_cast<long long>(count)) + " " + (count == 1 ? one : many);
}

}  // namespace

// No proposal means the row keeps its page, and a proposal equal to the planned page merely
// confirms it; neither changes the row.
bool usable(const core::RowCheck& check) { return check.proposed_page && *check.proposed_page != check.page; }

std::size_t usable_count(const std::vector<core::RowCheck>& checks) {
    return static_cast<std::size_t>(std::count_if(checks.begin(), checks.end(), usable));
}

std::vector<CheckNote> check_notes(const std::vector<core::RowCheck>& checks) {
    using core::CheckStatus;
    std::vector<CheckNote> notes;
    notes.reserve(checks.size());
    for (const core::RowCheck& check : checks) {
        const std::string page = number(check.page);
        // Tested before the status, because a proposal for another page decides the note. A title
        // found on its page 12 whose neighbours point to 14 is noted as moved, although its status
        // is on_page.
        if (usable(check)) {
            const std::string proposed = number(*check.proposed_page);
            const char* pattern = check.status == CheckStatus::no_text   ? MOVED_FROM_NO_TEXT_TIP
                                  : check.status == CheckStatus::on_page ? ANCHOR_DROPPED_TIP
                                                                         : MOVED_TIP;
            notes.push_back({NoteKind::moved, filled(pattern, page, proposed)});
            continue;
        }
        switch (check.status) {
        case CheckStatus::on_page:
            // Usable rows have left the loop body by now, so a proposal here equals the row's own
            // page and confirms it.
            if (check.proposed_page) {
                notes.push_back({NoteKind::found, filled(ON_PAGE_TIP, page)});
            } else {
                notes.push_back({NoteKind::flagged, filled(ON_PAGE_UNCONFIRMED_TIP, page) + KEEPS_PAGE});
            }
            break;
        case CheckStatus::elsewhere:
            notes.push_back({NoteKind::flagged, filled(ELSEWHERE_TIP, page, pages_named(check.found_pages)) + KEEPS_PAGE});
            break;
        case CheckStatus::not_found:
            notes.push_back({NoteKind::flagged, std::string(NOT_FOUND_TIP) + KEEPS_PAGE});
            break;
        case CheckStatus::no_text:
            notes.push_back({NoteKind::no_text, filled(NO_TEXT_TIP, page) + KEEPS_PAGE});
            break;
        }
    }
    return notes;
}

std::string check_summary(const std::vector<core::RowCheck>& checks) {
    std::size_t counts[4] = {};
    // The status's numeric value is the index, so every value of the enumeration has to stay below
    // the array's size.
    for (const core::RowCheck& check : checks) ++counts[static_cast<int>(check.status)];
    using core::CheckStatus;
    std::string text = number(static_cast<long long>(counts[static_cast<int>(CheckStatus::on_page)])) + " of " +
                       (checks.size() == 1 ? std::string("1 title found on its page")
                                           : number(static_cast<long long>(checks.size())) + " titles found on their pages");
    // The declaration doubles as the test, so a zero count adds nothing. Ten checks with 7 on
    // their page, 2 elsewhere and 1 not found give "7 of 10 titles found on their pages; 2
    // elsewhere; 1 not found".
    if (const std::size_t n = counts[static_cast<int>(CheckStatus::elsewhere)]) text += "; " + number(static_cast<long long>(n)) + " elsewhere";
    if (const std::size_t n = counts[static_cast<int>(CheckStatus::not_found)]) text += "; " + number(static_cast<long long>(n)) + " not found";
    if (const std::size_t n = counts[static_cast<int>(CheckStatus::no_text)]) {
        text += "; " + counted(n, "page without text", "pages without text");
    }
    return text;
}

std::string checking_text(const pagetext::TextJob& job, int pages) {
    return "Checking the titles on pages " + number(job.first) + "-" + number(job.last) + " of " + number(pages) +
           "... Cancel is available.";
}

std::optional<core::RowEdit> found_pages_edit(const core::Rows& rows, const std::vector<core::RowCheck>& checks,
                                              std::int64_t offset) {
    // Rows and checks are paired by index alone, so the caller has to pass the very rows that were
    // checked, in the same order.
    if (rows.size() != checks.size()) throw std::invalid_argument("The checks are not of these rows.");
    std::optional<std::size_t> first;
    std::size_t last = 0;
    for (std::size_t r = 0; r < checks.size(); ++r) {
        if (!usable(checks[r])) continue;
        if (!first) first = r;
        last = r;
    }
    if (!first) return std::nullopt;
    core::RowEdit edit;
    edit.at = *first;
    // One edit spans everything from the first to the last usable row. With usable rows 2 and 5,
    // it starts at 2 and removes 4 rows; rows 3 and 4 are put back unchanged, and the origins are
    // 0 to 3, counted from the start of the span.
    edit.removed = last + 1 - *first;
    for (std::size_t r = *first; r <= last; ++r) {
        core::BookmarkRow row = rows[r];
        // With an offset of 10, a proposed target page 47 becomes row page 37. The clamp works on
        // 64 bits, before the value is narrowed to int.
        if (usable(checks[r])) {
            // Bounded by the plan: a page of the target less an offset within the page limit.
            row.page = static_cast<int>(std::clamp<std::int64_t>(*checks[r].proposed_page - offset, -core::MAX_PAGES,
                                                                 2 * core::MAX_PAGES));
        }
        edit.inserted.push_back(std::move(row));
        edit.origins.push_back(r - *first);
    }
    return edit;
}

// Works from the checks as they were made: check.page is still the planned page, so a row counts
// as moved by its proposal, not by where it points after the edit.
std::vector<CheckNote> used_notes(const std::vector<core::RowCheck>& checks) {
    std::vector<CheckNote> notes;
    notes.reserve(checks.size());
    for (const core::RowCheck& check : checks) {
        if (usable(check)) {
            notes.push_back({NoteKind::moved, filled(USED_MOVED_TIP, number(*check.proposed_page))});
        } else if (check.proposed_page) {
            notes.push_back({NoteKind::found, filled(ON_PAGE_TIP, number(check.page))});
        } else if (check.status == core::CheckStatus::no_text) {
            notes.push_back({NoteKind::no_text, filled(USED_NO_TEXT_TIP, number(check.page))});
        } else {
            notes.push_back({NoteKind::flagged, USED_KEPT_TIP});
        }
    }
    return notes;
}

std::string used_summary(const std::vector<core::RowCheck>& checks) {
    const std::size_t moved = usable_count(checks);
    // Counts rows without any proposal. Of 10 checks with 3 usable and 2 lacking a proposal, the
    // other 5 were confirmed on their page and appear in neither number.
    const auto kept = static_cast<std::size_t>(std::count_if(
        checks.begin(), checks.end(), [](const core::RowCheck& check) { return !check.proposed_page; }));
    std::string text = "Used the found pages of " + counted(moved, "row", "rows") + ".";
    if (kept > 0) {
        text += " " + counted(kept, "row keeps its page without a confident one and is flagged.",
                              "rows keep their pages without a confident one and are flagged.");
    }
    return text;
}

std::vector<PixelBox> mark_boxes(const core::PageMarks& marks, int width, int height) {
    std::vector<PixelBox> boxes;
    // A page or picture without area gets no boxes, which also keeps the divisions below from
    // dividing by zero.
    if (marks.width <= 0 || marks.height <= 0 || width <= 0 || height <= 0) return boxes;
    const double sx = width / marks.width;
    const double sy = height / marks.height;
    for (const core::TextBox& box : marks.boxes) {
        // Edges are rounded outwards before the margin is added, so a mark never cuts into its
        // word. At scale 2, a word from 100.2 to 150.3 covers 200.4 to 300.6, is widened to 200
        // and 301, and is marked from 198 to 303.
        const int left = std::clamp(static_cast<int>(std::floor(box.x0 * sx)) - MARK_MARGIN, 0, width);
        const int top = std::clamp(static_cast<int>(std::floor(box.y0 * sy)) - MARK_MARGIN, 0, height);
        const int right = std::clamp(static_cast<int>(std::ceil(box.x1 * sx)) + MARK_MARGIN, 0, width);
        const int bottom = std::clamp(static_cast<int>(std::ceil(box.y1 * sy)) + MARK_MARGIN, 0, height);
        // A word wholly outside the picture has both edges clamped to the same border and is left
        // out.
        if (right > left && bottom > top) boxes.push_back({left, top, right - left, bottom - top});
    }
    return boxes;
}

// Clears the old check before of_plan() runs, so a plan that makes it throw leaves no check
// behind. The offset and page count are stored only after it has succeeded.
void PageCheckSession::start(const core::Plan& plan) {
    check_.reset();
    result_.reset();
    pagetext::TitleCheck check = pagetext::TitleCheck::of_plan(plan);
    offset_ = plan.offset;
    pages_ = plan.pages;
    check_ = std::move(check);
}

void PageCheckSession::drop() {
    check_.reset();
    result_.reset();
}

// taken() is both the number of jobs done and the index of the next one, so calling this again
// before take() gives the same job. The reference must not be held beyond start() or drop().
const pagetext::TextJob& PageCheckSession::next_job() const {
    if (!running()) throw std::logic_error("No check is running.");
    return check_->jobs()[check_->taken()];
}

// The result is built once, when the last job's findings arrive. If the check throws on a payload,
// the lines after it do not run and the job stays the next one.
void PageCheckSession::take(const core::Json& payload) {
    if (!running()) throw std::logic_error("No check is running.");
    check_->take(check_->taken(), payload);
    if (check_->complete()) result_ = check_->result();
}

// Compares the rows by content on every call. The pointer leads into kept_, so it must not be used
// after the next keep().
const PageCheckSession::Kept* PageCheckSession::kept_for(const core::Rows& rows) const {
    return kept_ && kept_->rows == rows ? &*kept_ : nullptr;
}

}  // namespace ostrevane::gui
