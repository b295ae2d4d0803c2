#pragma once

// The page check as the window holds it, without Qt: the check of the current plan while its
// jobs run one after the other (pagetext::TitleCheck), its outcome as a note per row and a
// summary line, the one edit that uses the found pages, and the flags left on the rows once it
// is used. The window draws these; nothing here touches a file or changes a row by itself.
//
// A check belongs to the plan it checked: dropping the plan drops it. What "Use the found
// pages" leaves (a flag on each row that kept its page without a confident one) belongs to the
// rows it was made for, and is shown exactly while the rows are those rows: an undo hides it,
// a redo shows it again.

#include "core/page_check.h"
#include "core/row_editing.h"
#include "core/rows.h"
#include "core/values.h"
#include "pagetext/title_check.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace ostrevane::gui {

// How a row's note looks: its title on its page; found on another page, which the check
// proposes (or, once used, where the row now points); flagged, keeping its page without a
// confident one; its page has no text to check.
enum class NoteKind { found, moved, flagged, no_text };

struct CheckNote {
    NoteKind kind = NoteKind::found;
    std::string tip;  // one sentence or two, for the row's tooltip

    friend bool operator==(const CheckNote&, const CheckNote&) = default;
};

// Whether a row's proposal is a page other than its planned one: what "Use the found pages"
// applies.
bool usable(const core::RowCheck& check);
std::size_t usable_count(const std::vector<core::RowCheck>& checks);

// A note per checked row, in order.
std::vector<CheckNote> check_notes(const std::vector<core::RowCheck>& checks);
// "212 of 215 titles found on their pages; 2 elsewhere; 1 page without text": the counts of
// the statuses, each after the first only when it is not zero.
std::string check_summary(const std::vector<core::RowCheck>& checks);
// "Checking the titles on pages 501-1000 of 3000 ...": the job about to run.
std::string checking_text(const pagetext::TextJob& job, int pages);

// The rows with every usable proposal applied, as one edit of the rows that change; nothing
// when no row would change. `rows` are the rows that were previewed (the plan's rows less the
// plan's `offset`), in the order of `checks`; a proposed page P becomes the row's page
// P - offset. The row gate still judges the edit (a page that falls below 1 is refused).
std::optional<core::RowEdit> found_pages_edit(const core::Rows& rows, const std::vector<core::RowCheck>& checks,
                                              std::int64_t offset);
// The notes and the summary the rows keep once the found pages were used.
std::vector<CheckNote> used_notes(const std::vector<core::RowCheck>& checks);
std::string used_summary(const std::vector<core::RowCheck>& checks);

// A rectangle in whole pixels.
struct PixelBox {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;

    friend bool operator==(const PixelBox&, const PixelBox&) = default;
};

// Where the words of `marks` stand on a picture of the whole page `width` x `height` pixels
// (the page fitted, its proportions kept), one box per word, a little larger than the word
// and kept inside the picture.
std::vector<PixelBox> mark_boxes(const core::PageMarks& marks, int width, int height);

class PageCheckSession {
public:
    // Begins the check of `plan`. Throws std::invalid_argument for a plan it cannot check, and
    // then holds no check.
    void start(const core::Plan& plan);
    // The plan is gone, and its check with it (running or done); the kept flags stay.
    void drop();

    bool running() const { return check_.has_value() && !check_->complete(); }
    // While running: the job to run next, its index, and how many jobs there are.
    const pagetext::TextJob& next_job() const;
    std::size_t taken() const { return check_ ? check_->taken() : 0; }
    std::size_t total() const { return check_ ? check_->jobs().size() : 0; }
    int pages() const { return pages_; }
    // Takes the payload of next_job(). Throws std::invalid_argument for one that is not its
    // findings, and nothing changes.
    void take(const core::Json& payload);

    // The checked rows once every job's findings are in; null before.
    const std::vector<core::RowCheck>* result() const { return result_ ? &*result_ : nullptr; }
    // The plan's offset, as the check was started with it.
    std::int64_t offset() const { return offset_; }

    // After the found pages were used: the rows as they now are, with their notes and summary.
    struct Kept {
        core::Rows rows;
        std::vector<CheckNote> notes;
        std::string summary;
    };
    void keep(Kept kept) { kept_ = std::move(kept); }
    // The kept flags when `rows` are the rows they were made for; null otherwise.
    const Kept* kept_for(const core::Rows& rows) const;

private:
    std::optional<pagetext::TitleCheck> check_;
    std::optional<std::vector<core::RowCheck>> result_;
    std::int64_t offset_ = 0;
    int pages_ = 0;
    std::optional<Kept> kept_;
};

}  // namespace ostrevane::gui
