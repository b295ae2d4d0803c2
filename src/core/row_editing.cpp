/*
 * Turns operations on a depth-coded list of rows into RowEdit values, then checks and applies
 * them. The builder functions read the rows and return an edit without touching the list; moves
 * and single-row indents share move_subtree, while group changes work on a copy and reduce the
 * difference to one edit. Judging happens in apply, which mutates the list only afterwards and
 * hands back the inverse edit. EditedRows keeps those inverses on two stacks, so undo and redo are
 * the same apply call run on a stored edit.
 */
#include "core/row_editing.h"

#include "core/errors.h"

#include <algorithm>
#include <iterator>
#include <stdexcept>
#include <utility>

namespace ostrevane::core {
namespace {

BookmarkRow new_row(int depth, int page) { return {depth, NEW_ROW_TITLE, page, NEW_ROW_COLOR, false, false}; }

RowEdit inserting(std::size_t at, BookmarkRow row) { return {at, 0, {std::move(row)}, {NEW_ROW}}; }

// The start of the row's previous sibling, if it has one.
std::optional<std::size_t> previous_sibling(const Rows& rows, std::size_t row) {
    // Walking backwards, deeper rows are descendants of an earlier sibling and are skipped, while
    // a shallower row is the parent and ends the search. With depths 1, 2, 3, 2, row 3 skips row 2
    // and finds row 1.
    const int depth = rows[row].depth;
    for (std::size_t k = row; k-- > 0;) {
        if (rows[k].depth == depth) return k;
        if (rows[k].depth < depth) break;
    }
    return std::nullopt;
}

}  // namespace

std::size_t subtree_end(const Rows& rows, std::size_t row) {
    // Requires a valid `row`. For depths 1, 2, 3, 2, 1 the result is 4 for row 0 and 3 for row 1;
    // a row without descendants gives row + 1.
    std::size_t end = row + 1;
    while (end < rows.size() && rows[end].depth > rows[row].depth) ++end;
    return end;
}

std::optional<RowEdit> replace_row(const Rows& rows, std::size_t row, BookmarkRow value) {
    if (row >= rows.size()) return std::nullopt;
    return RowEdit{row, 1, {std::move(value)}, {0}};
}

std::optional<RowEdit> insert_after(const Rows& rows, std::size_t row) {
    if (row >= rows.size()) return std::nullopt;
    return inserting(subtree_end(rows, row), new_row(rows[row].depth, rows[row].page));
}

std::optional<RowEdit> add_child(const Rows& rows, std::size_t row) {
    if (row >= rows.size()) return std::nullopt;
    // Same position as insert_after, since a row placed behind the whole subtree is a sibling or a
    // last child depending on its depth alone.
    return inserting(subtree_end(rows, row), new_row(rows[row].depth + 1, rows[row].page));
}

std::optional<RowEdit> remove_subtree(const Rows& rows, std::size_t row) {
    if (row >= rows.size()) return std::nullopt;
    return RowEdit{row, subtree_end(rows, row) - row, {}, {}};
}

std::optional<RowEdit> indent(const Rows& rows, std::size_t row) {
    if (row >= rows.size()) return std::nullopt;
    // With `to` equal to `row` nothing changes position, so only the depth shift remains.
    return move_subtree(rows, row, row, rows[row].depth + 1);
}

std::optional<RowEdit> outdent(const Rows& rows, std::size_t row) {
    if (row >= rows.size()) return std::nullopt;
    return move_subtree(rows, row, row, rows[row].depth - 1);
}

std::optional<RowEdit> move_up(const Rows& rows, std::size_t row) {
    if (row >= rows.size()) return std::nullopt;
    const auto sibling = previous_sibling(rows, row);
    if (!sibling) return std::nullopt;
    return move_subtree(rows, row, *sibling, rows[row].depth);
}

std::optional<RowEdit> move_down(const Rows& rows, std::size_t row) {
    if (row >= rows.size()) return std::nullopt;
    // The row that ends the subtree is no deeper than this one, so equal depth makes it the next
    // sibling and a smaller depth means there is none.
    const std::size_t sibling = subtree_end(rows, row);
    if (sibling >= rows.size() || rows[sibling].depth != rows[row].depth) return std::nullopt;
    return move_subtree(rows, row, subtree_end(rows, sibling), rows[row].depth);
}

std::optional<RowEdit> move_subtree(const Rows& rows, std::size_t row, std::size_t to, int depth) {
    if (row >= rows.size() || to > rows.size()) return std::nullopt;
    const std::size_t end = subtree_end(rows, row);
    const int shift = depth - rows[row].depth;
    // `to` equal to `row` or `end` both leave the order as it is, so such a move counts only if
    // the depth changes.
    if ((to > row && to < end) || ((to == row || to == end) && shift == 0)) return std::nullopt;

    // Both helpers fill `origins` relative to edit.at, so `offset` is the distance from edit.at to
    // the first row being copied.
    const auto moved = [&](RowEdit& edit, std::size_t offset) {
        for (std::size_t k = row; k < end; ++k) {
            BookmarkRow r = rows[k];
            r.depth += shift;
            edit.inserted.push_back(std::move(r));
            edit.origins.push_back(offset + (k - row));
        }
    };
    const auto passed = [&](RowEdit& edit, std::size_t first, std::size_t last, std::size_t offset) {
        for (std::size_t k = first; k < last; ++k) {
            edit.inserted.push_back(rows[k]);
            edit.origins.push_back(offset + (k - first));
        }
    };
    RowEdit edit;
    // The edit spans the moved rows and the rows they pass, so one replacement covers the move.
    // For three childless siblings, moving row 2 to 0 gives at 0, removed 3 and origins {2, 0, 1}.
    if (to <= row) {
        // [to, row) slides down behind the moved rows.
        edit.at = to;
        edit.removed = end - to;
        moved(edit, row - to);
        passed(edit, to, row, 0);
    } else {
        // [end, to) slides up in front of them.
        edit.at = row;
        edit.removed = to - row;
        passed(edit, end, to, end - row);
        moved(edit, 0);
    }
    return edit;
}

// The replaced stretch is the whole list, so this also works on an empty one, where `removed` is
// 0.
RowEdit new_list(const Rows& rows) { return {0, rows.size(), {new_row(1, 1)}, {NEW_ROW}}; }

namespace {

// One edit from `rows` to `after`, the same rows with other values: the stretch between the
// first and the last row that differ, each row continuing itself.
std::optional<RowEdit> values_edit(const Rows& rows, const Rows& after) {
    std::size_t first = 0;
    while (first < rows.size() && rows[first] == after[first]) ++first;
    if (first == rows.size()) return std::nullopt;
    // Cannot run below first + 1, because the row at `first` is known to differ. Both lists must
    // have the same size.
    std::size_t end = rows.size();
    while (end > first && rows[end - 1] == after[end - 1]) --end;
    RowEdit edit;
    edit.at = first;
    edit.removed = end - first;
    edit.inserted.assign(after.begin() + static_cast<std::ptrdiff_t>(first), after.begin() + static_cast<std::ptrdiff_t>(end));
    for (std::size_t k = 0; k < edit.removed; ++k) edit.origins.push_back(k);
    return edit;
}

// The chosen rows that no other chosen row holds in its subtree, in ascending order.
std::vector<std::size_t> chosen_roots(const Rows& rows, const std::vector<std::size_t>& chosen) {
    std::vector<std::size_t> roots;
    std::size_t covered = 0;  // one past the last row held by a root so far
    for (std::size_t p : chosen) {
        // Relies on ascending input. A repeated position is skipped too, as `covered` already lies
        // past it.
        if (p >= rows.size() || (!roots.empty() && p < covered)) continue;
        roots.push_back(p);
        covered = subtree_end(rows, p);
    }
    return roots;
}

// Each root shifted by `step` on a copy, in the order given, where the step is offered then.
template <class Roots>
std::optional<RowEdit> shifted(const Rows& rows, const Roots& roots, std::optional<RowEdit> (*step)(const Rows&, std::size_t)) {
    // Steps change depths but not positions, so roots found on the original rows stay valid
    // throughout. A step the gate refuses is left out and the others still run.
    Rows after = rows;
    for (std::size_t p : roots) {
        std::optional<RowEdit> one = step(after, p);
        if (acceptable(after, one)) apply(after, std::move(*one));
    }
    return values_edit(rows, after);
}

}  // namespace

std::optional<RowEdit> change_rows(const Rows& rows, const std::vector<std::size_t>& chosen,
                                   const std::function<void(BookmarkRow&)>& change) {
    Rows after = rows;
    for (std::size_t p : chosen) {
        if (p < after.size()) change(after[p]);
    }
    return values_edit(rows, after);
}

std::optional<RowEdit> indent_rows(const Rows& rows, const std::vector<std::size_t>& chosen) {
    // Order matters here: with depths 1, 2, 2, 2 and the last two rows chosen, indenting row 2
    // first gives 1, 2, 3, 2 and then 1, 2, 3, 3. Starting with row 3 would make it a child of row
    // 2, and it would be shifted twice.
    return shifted(rows, chosen_roots(rows, chosen), indent);
}

std::optional<RowEdit> outdent_rows(const Rows& rows, const std::vector<std::size_t>& chosen) {
    const std::vector<std::size_t> roots = chosen_roots(rows, chosen);
    return shifted(rows, std::vector<std::size_t>(roots.rbegin(), roots.rend()), outdent);
}

std::optional<RowEdit> remove_rows(const Rows& rows, const std::vector<std::size_t>& chosen) {
    const std::vector<std::size_t> roots = chosen_roots(rows, chosen);
    if (roots.empty()) return std::nullopt;
    RowEdit edit;
    edit.at = roots.front();
    // One edit runs from the first root to the end of the last root's subtree, and surviving rows
    // between are put back with their origins. Removing rows 0 and 2 of three siblings gives
    // removed 3, inserted row 1 and origins {1}.
    const std::size_t end = subtree_end(rows, roots.back());
    edit.removed = end - edit.at;
    std::size_t next_root = 0;
    for (std::size_t p = edit.at; p < end;) {
        if (next_root < roots.size() && roots[next_root] == p) {
            p = subtree_end(rows, p);
            ++next_root;
            continue;
        }
        edit.inserted.push_back(rows[p]);
        edit.origins.push_back(p - edit.at);
        ++p;
    }
    return edit;
}

void judge(const Rows& rows, RowEdit& edit, EmptyRows empty) {
    // Testing `at` first keeps the subtraction from wrapping around. This exception is not a
    // PatchError, so acceptable lets it through.
    if (edit.at > rows.size() || edit.removed > rows.size() - edit.at || edit.origins.size() != edit.inserted.size()) {
        throw std::invalid_argument("row edit outside its list");
    }
    _validate_count(rows.size() - edit.removed + edit.inserted.size(), empty);
    // A previous depth of 0 at the start of the list forces the first row to depth 1.
    int previous = edit.at == 0 ? 0 : rows[edit.at - 1].depth;
    std::size_t n = edit.at;
    for (BookmarkRow& row : edit.inserted) {
        _validate_row(row, ++n, previous);
        previous = row.depth;
    }
    const std::size_t after = edit.at + edit.removed;
    if (after < rows.size()) {
        // Unchanged itself, but it now follows another row.
        BookmarkRow next = rows[after];
        // Checked on a copy because the gate rewrites the colour. Rows further on still follow the
        // same predecessor, so one row is enough: a depth 3 row left behind a depth 1 row is
        // refused here.
        _validate_row(next, n + 1, previous);
    }
}

// Takes the edit by value, since judge normalises the inserted rows and the caller's edit should
// stay as it was.
bool acceptable(const Rows& rows, std::optional<RowEdit> edit) {
    if (!edit) return false;
    try {
        judge(rows, *edit);
        return true;
    } catch (const PatchError&) {
        return false;
    }
}

RowEdit apply(Rows& rows, RowEdit edit, EmptyRows empty) {
    judge(rows, edit, empty);
    // Built before edit.inserted is moved from. Inverting origins {2, 0, 1} gives {1, 2, 0}; a
    // replaced row that nothing continues keeps NEW_ROW. Each origin other than NEW_ROW must be
    // below edit.removed, as it is used as an index.
    RowEdit reverse{edit.at, edit.inserted.size(), {}, std::vector<std::size_t>(edit.removed, NEW_ROW)};
    for (std::size_t k = 0; k < edit.origins.size(); ++k) {
        if (edit.origins[k] != NEW_ROW) reverse.origins[edit.origins[k]] = k;
    }
    const auto first = rows.begin() + static_cast<std::ptrdiff_t>(edit.at);
    const auto removed = static_cast<std::ptrdiff_t>(edit.removed);
    reverse.inserted.assign(std::make_move_iterator(first), std::make_move_iterator(first + removed));
    const auto common = static_cast<std::ptrdiff_t>(std::min(edit.removed, edit.inserted.size()));
    // The old rows have already been moved into `reverse`, so their slots can be overwritten. Only
    // the difference in length is erased or inserted: 3 removed and 1 inserted means one
    // assignment and two erasures.
    std::move(edit.inserted.begin(), edit.inserted.begin() + common, first);
    if (removed > common) {
        rows.erase(first + common, first + removed);
    } else {
        rows.insert(first + common, std::make_move_iterator(edit.inserted.begin() + common),
                    std::make_move_iterator(edit.inserted.end()));
    }
    return reverse;
}

const RowEdit& EditedRows::apply(RowEdit edit) {
    // Runs before the history is touched, so a refused edit leaves both stacks intact. The
    // returned reference points into undo_ and lasts only until that stack changes.
    RowEdit reverse = core::apply(rows_, std::move(edit));
    redo_.clear();
    undo_.push_back(std::move(reverse));
    return undo_.back();
}

const RowEdit& EditedRows::undo() {
    // A copy goes in, so that the step stays in the history should the gate refuse it.
    RowEdit reverse = core::apply(rows_, undo_.back(), EmptyRows::allow);
    undo_.pop_back();
    redo_.push_back(std::move(reverse));
    return redo_.back();
}

const RowEdit& EditedRows::redo() {
    // Needs no EmptyRows::allow, because the step being repeated first passed through apply, which
    // refuses an empty result. The edit is copied in, so it is still on the stack if this throws.
    RowEdit reverse = core::apply(rows_, redo_.back());
    redo_.pop_back();
    undo_.push_back(std::move(reverse));
    return undo_.back();
}

}  // namespace ostrevane::core
