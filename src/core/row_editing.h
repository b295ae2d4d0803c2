#pragma once

// Edits of a bookmark row list, each one whole step: it names the stretch of rows it replaces,
// is judged by the row gate before anything changes, and is applied whole or not at all.
//
// An edit applies to a list that has passed the gate, so only the rows it puts in and the row
// after them can break a rule; those are what the gate is asked about, numbered as they stand
// in the new list. The verdict is therefore the one the gate gives on the whole new list.

#include "core/rows.h"

#include <cstddef>
#include <functional>
#include <limits>
#include <optional>
#include <vector>

namespace ostrevane::core {

// Title and colour of a row the window adds; its page is that of the row it is added beside.
inline constexpr const char* NEW_ROW_TITLE = "Bookmark";
inline constexpr const char* NEW_ROW_COLOR = "#000000";
// The origin of an inserted row that continues no replaced row.
inline constexpr std::size_t NEW_ROW = std::numeric_limits<std::size_t>::max();

struct RowEdit {
    std::size_t at = 0;       // the first replaced row
    std::size_t removed = 0;  // how many rows are replaced
    Rows inserted;            // the rows put in their place
    // For each inserted row, the replaced row (counted from `at`) that it continues, or
    // NEW_ROW. A moved or re-indented row stays the same bookmark, so that a view can keep its
    // selection and expansion on it.
    std::vector<std::size_t> origins;
};

// One past the last descendant of the row at `row`: the first later row that is no deeper.
std::size_t subtree_end(const Rows& rows, std::size_t row);

// The edits. Each gives nothing when it means nothing at `row` (no such row, no sibling to
// trade places with, a move that changes nothing). What it gives may still break a rule of the
// gate (indenting the first row, outdenting a top-level row, a 10,001st row): `judge` tells.

// The row replaced by `value`.
std::optional<RowEdit> replace_row(const Rows& rows, std::size_t row, BookmarkRow value);
// A new sibling after the row and its descendants.
std::optional<RowEdit> insert_after(const Rows& rows, std::size_t row);
// A new last child of the row.
std::optional<RowEdit> add_child(const Rows& rows, std::size_t row);
// The row with its descendants, gone.
std::optional<RowEdit> remove_subtree(const Rows& rows, std::size_t row);
// The row with its descendants one level deeper or shallower, in place. The rows after them
// keep their depths, so an outdented row adopts its later siblings as children: the order of
// the list, which is the reading order of the document, never changes.
std::optional<RowEdit> indent(const Rows& rows, std::size_t row);
std::optional<RowEdit> outdent(const Rows& rows, std::size_t row);
// The row with its descendants trading places with its previous or next sibling and theirs.
std::optional<RowEdit> move_up(const Rows& rows, std::size_t row);
std::optional<RowEdit> move_down(const Rows& rows, std::size_t row);
// The row with its descendants taken out and put back before the row now at `to` (at the end
// when `to` is the list's size), the row at `depth` and its descendants shifted with it.
// Nothing when `to` lies inside them.
std::optional<RowEdit> move_subtree(const Rows& rows, std::size_t row, std::size_t to, int depth);
// Every row replaced by one new row on page 1.
RowEdit new_list(const Rows& rows);

// Edits of several rows as one step, for rows chosen together; `chosen` holds positions in
// ascending order. A chosen row inside the subtree of another chosen row goes with that one.
// Each gives nothing when no row would change.
// The chosen rows, each changed by `change`.
std::optional<RowEdit> change_rows(const Rows& rows, const std::vector<std::size_t>& chosen,
                                   const std::function<void(BookmarkRow&)>& change);
// The chosen rows with their descendants indented (or outdented) one level, each where that is
// offered; indents go top down and outdents bottom up, so that chosen siblings stay siblings.
std::optional<RowEdit> indent_rows(const Rows& rows, const std::vector<std::size_t>& chosen);
std::optional<RowEdit> outdent_rows(const Rows& rows, const std::vector<std::size_t>& chosen);
// The chosen rows with their descendants, gone.
std::optional<RowEdit> remove_rows(const Rows& rows, const std::vector<std::size_t>& chosen);

// Throws the row gate's PatchError when the list `edit` gives would not pass it. The rows it
// inserts are normalised as the gate returns them (colours in upper case). An empty result is
// refused unless `empty` allows it, as only a return to rows read from a PDF without bookmarks
// may.
void judge(const Rows& rows, RowEdit& edit, EmptyRows empty = EmptyRows::refuse);
// Whether there is an edit and the gate passes the list it gives.
bool acceptable(const Rows& rows, std::optional<RowEdit> edit);

// Judges `edit` and applies it; returns the edit that reverses it, whose origins say where
// each replaced row went. On a throw `rows` is unchanged.
RowEdit apply(Rows& rows, RowEdit edit, EmptyRows empty = EmptyRows::refuse);

// A row list with its history: every change is a judged edit, and undo and redo walk the
// history back to the list as given and forward again.
class EditedRows {
public:
    EditedRows() = default;
    // A list that has passed the gate; empty only when read from a PDF without bookmarks.
    explicit EditedRows(Rows rows) : rows_(std::move(rows)) {}

    const Rows& rows() const { return rows_; }
    // Applies the edit and forgets what could be redone. Throws as `judge` does. Returns the
    // edit that reverses it, as `apply` does.
    const RowEdit& apply(RowEdit edit);
    bool can_undo() const { return !undo_.empty(); }
    bool can_redo() const { return !redo_.empty(); }
    // Only when can_undo() or can_redo(); each returns the edit that reverses its step. Undo
    // may return to an empty list, when that is how the rows were given.
    const RowEdit& undo();
    const RowEdit& redo();

private:
    Rows rows_;
    std::vector<RowEdit> undo_;
    std::vector<RowEdit> redo_;
};

}  // namespace ostrevane::core
