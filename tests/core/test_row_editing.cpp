/*
 * Checks the editing of a bookmark list, where an operation such as indent or move_up only
 * describes a change and something else carries it out. An operation returns an optional RowEdit:
 * a stretch of rows to remove and the rows to put in its place, or nothing when the request has no
 * meaning. The edit is then judged by the row gate on the whole resulting list, through
 * acceptable, or through apply, which also carries it out. The free function apply changes a list
 * and returns the reverse edit, while EditedRows keeps the rows together with undo and redo. The
 * tests compute the expected list on their own with spliced and compare.
 */
#include "core/row_editing.h"
#include "support/expect.h"
#include "support/outlines.h"

#include <functional>
#include <string>
#include <vector>

using namespace ostrevane::core;
using ostrevane::testing::outline;
using ostrevane::testing::shape;

namespace {

// `depth` levels of one chain, A1 to A<depth>, then a sibling of the deepest.
Rows chain(int depth) {
    Rows rows;
    for (int d = 1; d <= depth; ++d) rows.push_back({d, "A" + std::to_string(d), 1, "#000000", false, false});
    // Gives depth + 1 rows. chain(32) has A32 at index 31 and Z at index 32, both at the deepest
    // level allowed, so indenting Z or adding a child to A32 asks for depth 33.
    rows.push_back({depth, "Z", 1, "#000000", false, false});
    return rows;
}

Rows flat(std::size_t count) { return Rows(count, BookmarkRow{1, "Row", 1, "#000000", false, false}); }

// The list an edit gives, made without any judgement.
Rows spliced(const Rows& rows, const RowEdit& edit) {
    // Keeps the rows before at, puts in the inserted ones and goes on after the removed stretch.
    // With A, B, C, at = 1, removed = 1 and X, Y inserted, the result is A, X, Y, C. The edit must
    // lie within the list, so at + removed may not exceed its size.
    Rows out(rows.begin(), rows.begin() + static_cast<std::ptrdiff_t>(edit.at));
    out.insert(out.end(), edit.inserted.begin(), edit.inserted.end());
    out.insert(out.end(), rows.begin() + static_cast<std::ptrdiff_t>(edit.at + edit.removed), rows.end());
    return out;
}

// What the row gate says of a whole list: empty when it passes.
std::string gate_verdict(const Rows& rows) {
    // Only a PatchError counts as a refusal. Another exception passes through and fails the test
    // instead of being taken for a verdict.
    try {
        _validate_rows(rows);
        return {};
    } catch (const PatchError& refusal) {
        return refusal.what();
    }
}

const std::string COUNT = "Provide 1 to 10,000 bookmarks; an empty replacement is refused.";
// n is the row number as the user sees it, one more than the index: a fault at index 32 is
// reported for row 33.
std::string depth_at(int n) {
    return "Bookmark row " + std::to_string(n) + ": depth must start at 1 and increase by at most one, up to 32.";
}

using Operation = std::function<std::optional<RowEdit>(const Rows&)>;

// One edit and its outcome. A case fills in either expected or refusal, and the test branches on
// whether refusal is empty, so a refused case never has its outline compared.
struct Case {
    const char* name;
    Rows rows;
    Operation operation;
    std::vector<std::string> expected;  // the outline after the edit; empty when refused
    std::string refusal;                // the gate's sentence; empty when applied
};

}  // namespace

// Operations do not judge their result: even an edit that the gate will refuse has to be returned
// as an edit. Each case goes through the gate directly, through acceptable and through EditedRows,
// and the three must agree. An accepted edit is then undone and redone.
TEST(RowEditing, EachEditIsAppliedWholeOrRefusedWithTheGatesSentence) {
    // Each leading dash is one level below depth 1. move_subtree takes the row, the place in the
    // old list to put it in front of, and its new depth. In the case that strands a row, A1a goes
    // in front of B1x at depth 1, so B1x at depth 3 follows a row at depth 1 and row 6 is refused.
    // Outdenting A2 leaves A3 where it is at depth 2, which makes it a child of A2.
    const std::vector<Case> cases = {
        {"indent at the top", outline({"A", "B"}), [](const Rows& r) { return indent(r, 0); }, {}, depth_at(1)},
        {"indent the first child", outline({"A", "-A1", "-A2"}), [](const Rows& r) { return indent(r, 1); }, {},
         depth_at(2)},
        {"indent under the previous sibling, with descendants", outline({"A", "B", "-B1", "C"}),
         [](const Rows& r) { return indent(r, 1); }, {"A", "-B", "--B1", "C"}, {}},
        {"indent after the previous sibling's descendants", outline({"A", "-A1", "--A1a", "B"}),
         [](const Rows& r) { return indent(r, 3); }, {"A", "-A1", "--A1a", "-B"}, {}},
        {"indent past depth 32", chain(32), [](const Rows& r) { return indent(r, 32); }, {}, depth_at(33)},
        {"outdent below depth 1", outline({"A", "B"}), [](const Rows& r) { return outdent(r, 1); }, {}, depth_at(2)},
        {"outdent keeps the order and adopts later siblings", outline({"A", "-A1", "-A2", "-A3"}),
         [](const Rows& r) { return outdent(r, 2); }, {"A", "-A1", "A2", "-A3"}, {}},
        {"outdent a row with descendants", outline({"A", "-A1", "--A1a", "B"}),
         [](const Rows& r) { return outdent(r, 1); }, {"A", "A1", "-A1a", "B"}, {}},
        {"move a subtree up over its sibling", outline({"A", "-A1", "B", "-B1", "--B1a", "C"}),
         [](const Rows& r) { return move_up(r, 2); }, {"B", "-B1", "--B1a", "A", "-A1", "C"}, {}},
        {"move a subtree down over its sibling", outline({"A", "-A1", "B", "C"}),
         [](const Rows& r) { return move_down(r, 0); }, {"B", "A", "-A1", "C"}, {}},
        {"move a subtree into another parent", outline({"A", "-A1", "B", "-B1", "C"}),
         [](const Rows& r) { return move_subtree(r, 2, 1, 2); }, {"A", "-B", "--B1", "-A1", "C"}, {}},
        {"move a subtree to the end", outline({"A", "-A1", "B", "C"}),
         [](const Rows& r) { return move_subtree(r, 0, 4, 1); }, {"B", "C", "A", "-A1"}, {}},
        {"move a subtree where its depth breaks the gate", outline({"A", "B", "-B1"}),
         [](const Rows& r) { return move_subtree(r, 1, 0, 2); }, {}, depth_at(1)},
        {"a move that strands the row after it", outline({"A", "-A1", "--A1a", "B", "-B1", "--B1x"}),
         [](const Rows& r) { return move_subtree(r, 2, 5, 1); }, {}, depth_at(6)},
        {"delete a parent with its descendants", outline({"A", "-A1", "--A1a", "B"}),
         [](const Rows& r) { return remove_subtree(r, 1); }, {"A", "B"}, {}},
        {"delete the first parent", outline({"A", "-A1", "B"}), [](const Rows& r) { return remove_subtree(r, 0); },
         {"B"}, {}},
        {"delete every row", outline({"A", "-A1"}), [](const Rows& r) { return remove_subtree(r, 0); }, {}, COUNT},
        {"insert after a parent and its descendants", outline({"A", "-A1", "B"}),
         [](const Rows& r) { return insert_after(r, 0); }, {"A", "-A1", "Bookmark", "B"}, {}},
        {"add a last child", outline({"A", "-A1", "B"}), [](const Rows& r) { return add_child(r, 0); },
         {"A", "-A1", "-Bookmark", "B"}, {}},
        {"add a child at depth 32", chain(32), [](const Rows& r) { return add_child(r, 31); }, {}, depth_at(33)},
        {"insert the 10,001st row", flat(10000), [](const Rows& r) { return insert_after(r, 0); }, {}, COUNT},
        {"add the 10,001st row as a child", flat(10000), [](const Rows& r) { return add_child(r, 9999); }, {}, COUNT},
        {"a new list replaces every row", outline({"A", "-A1", "B"}), [](const Rows& r) { return new_list(r); },
         {"Bookmark"}, {}},
        {"a new list from no rows", Rows{}, [](const Rows& r) { return new_list(r); }, {"Bookmark"}, {}},
        {"a blank title", outline({"A", "B"}),
         [](const Rows& r) {
             BookmarkRow v = r[1];
             // The string is not empty but holds only white space. Blankness is what the gate
             // refuses here, not the tab as such, since a tab between words is accepted.
             v.title = " \t";
             return replace_row(r, 1, v);
         },
         {},
         "Bookmark row 2: title must be non-empty text of at most 4,096 characters without control codes."},
        {"page 0", outline({"A", "B"}),
         [](const Rows& r) {
             BookmarkRow v = r[1];
             // Pages count from 1, so 0 is refused even though the gate is given no page count
             // here.
             v.page = 0;
             return replace_row(r, 1, v);
         },
         {}, "Bookmark row 2: page is outside the physical PDF page range."},
        {"a colour without its #", outline({"A"}),
         [](const Rows& r) {
             BookmarkRow v = r[0];
             v.color = "1F4E79";
             return replace_row(r, 0, v);
         },
         {}, "Bookmark row 1: color must use #RRGGBB, for example #000000."},
        {"a new title", outline({"A", "-A1"}),
         [](const Rows& r) {
             BookmarkRow v = r[1];
             v.title = "Scope";
             return replace_row(r, 1, v);
         },
         {"A", "-Scope"}, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto edit = c.operation(c.rows);
        // Needed before the edit is dereferenced, and it sets refused edits apart from requests
        // without meaning, which return nothing.
        ASSERT_TRUE(edit);
        // The verdict is the gate's on the whole list the edit gives.
        EXPECT_EQ(gate_verdict(spliced(c.rows, *edit)), c.refusal);
        EXPECT_EQ(acceptable(c.rows, edit), c.refusal.empty());

        EditedRows edited(c.rows);
        if (!c.refusal.empty()) {
            EXPECT_PATCH_ERROR(edited.apply(*edit), c.refusal);
            // A refused edit leaves no trace, neither in the rows nor in the history, so an undo
            // cannot later step onto it.
            EXPECT_EQ(edited.rows(), c.rows);
            EXPECT_FALSE(edited.can_undo());
            continue;
        }
        edited.apply(*edit);
        EXPECT_EQ(shape(edited.rows()), c.expected);
        // Compared with what _validate_rows returns and not with the spliced list itself, because
        // the gate gives back normalised rows.
        EXPECT_EQ(edited.rows(), _validate_rows(spliced(c.rows, *edit)));
        ASSERT_TRUE(edited.can_undo());
        edited.undo();
        EXPECT_EQ(edited.rows(), c.rows);
        // One edit is one step of history, however many rows it touched: a single undo brings back
        // the given rows and uses the history up.
        EXPECT_FALSE(edited.can_undo());
        ASSERT_TRUE(edited.can_redo());
        edited.redo();
        EXPECT_EQ(shape(edited.rows()), c.expected);
        EXPECT_FALSE(edited.can_redo());
    }
}

TEST(RowEditing, EditsWithoutMeaningAreNotOffered) {
    // The indexes are A 0, A1 1, A2 2 and B 3. A2 is the last child of A, so moving it down is not
    // offered, although B follows. The subtree of A fills 0 to 2: place 2 lies inside it, and
    // place 3 at depth 1 is where it already ends. Index 4 is one past the end.
    const Rows rows = outline({"A", "-A1", "-A2", "B"});
    struct Case {
        const char* name;
        std::optional<RowEdit> edit;
    };
    const std::vector<Case> cases = {
        {"move the first child up", move_up(rows, 1)},
        {"move the first row up", move_up(rows, 0)},
        {"move the last child down", move_down(rows, 2)},
        {"move the last row down", move_down(rows, 3)},
        {"move a subtree into itself", move_subtree(rows, 0, 2, 2)},
        {"move a subtree onto its own place", move_subtree(rows, 0, 3, 1)},
        {"edit a row past the end", replace_row(rows, 4, rows[0])},
        {"indent a row past the end", indent(rows, 4)},
        {"delete a row past the end", remove_subtree(rows, 4)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_FALSE(c.edit);
        // acceptable takes the optional itself, so a caller can pass on what an operation returned
        // without looking inside; no edit counts as not acceptable.
        EXPECT_FALSE(acceptable(rows, c.edit));
    }
}

TEST(RowEditing, InsertedRowsAreNormalisedAndNewRowsTakeTheirNeighboursPage) {
    Rows rows = outline({"A", "B"});
    BookmarkRow value = rows[0];
    value.color = "#1f4e79";
    // The free function apply changes rows in place, so each later step in this test works on the
    // result of the one before.
    apply(rows, *replace_row(rows, 0, value));
    EXPECT_EQ(rows[0].color, "#1F4E79");
    apply(rows, *insert_after(rows, 1));
    // The new row stands after B and takes over its page, 2, but not more than that: title, colour
    // and style are the defaults.
    EXPECT_EQ(rows[2], (BookmarkRow{1, "Bookmark", 2, "#000000", false, false}));
    EXPECT_EQ(new_list(rows).inserted, (Rows{{1, "Bookmark", 1, "#000000", false, false}}));
}

TEST(RowEditing, TheReverseEditSaysWhereEachReplacedRowWent) {
    Rows rows = outline({"A", "-A1", "B", "-B1", "C"});
    // B and B1 go in front of A and A1: old rows 0..3 of the stretch become 2, 3, 0, 1.
    const RowEdit reverse = apply(rows, *move_up(rows, 2));
    // The reverse edit covers the whole stretch that was replaced, here both subtrees with two
    // rows each. C lies outside it and is not mentioned.
    EXPECT_EQ(reverse.at, 0u);
    EXPECT_EQ(reverse.removed, 4u);
    EXPECT_EQ(reverse.origins, (std::vector<std::size_t>{2, 3, 0, 1}));
    // A deleted row goes nowhere; an inserted one comes from nowhere.
    const RowEdit deleted = apply(rows, *remove_subtree(rows, 4));
    // Row 4 is C. The reverse edit puts C back, but no row in the changed list corresponds to it,
    // hence NEW_ROW.
    EXPECT_EQ(deleted.origins, (std::vector<std::size_t>{NEW_ROW}));
    const RowEdit inserted = apply(rows, *insert_after(rows, 0));
    // Undoing an insertion removes one row and puts none back, so there is nothing to give an
    // origin for.
    EXPECT_TRUE(inserted.origins.empty());
    EXPECT_EQ(inserted.removed, 1u);
}

TEST(RowEditing, HistoryGoesBackToTheRowsAsGivenAndANewEditEndsRedo) {
    const Rows loaded = outline({"A", "B", "C"});
    EditedRows edited(loaded);
    // Every edit is made from the current edited.rows(), because its indexes hold only for that
    // list. The steps give A, -B, C, then C, A, -B, and after the deletion just C.
    edited.apply(*indent(edited.rows(), 1));
    edited.apply(*move_down(edited.rows(), 0));
    EXPECT_EQ(shape(edited.rows()), (std::vector<std::string>{"C", "A", "-B"}));
    edited.apply(*remove_subtree(edited.rows(), 1));
    EXPECT_EQ(shape(edited.rows()), (std::vector<std::string>{"C"}));
    while (edited.can_undo()) edited.undo();
    EXPECT_EQ(edited.rows(), loaded);
    // Two of the three undone edits are redone, which leaves the deletion as the one still
    // waiting.
    edited.redo();
    edited.redo();
    EXPECT_EQ(shape(edited.rows()), (std::vector<std::string>{"C", "A", "-B"}));
    EXPECT_TRUE(edited.can_redo());
    // A new edit drops the waiting deletion. It was made for a list without the inserted row, so
    // its indexes would no longer fit.
    edited.apply(*insert_after(edited.rows(), 0));
    EXPECT_FALSE(edited.can_redo());
    EXPECT_EQ(shape(edited.rows()), (std::vector<std::string>{"C", "Bookmark", "A", "-B"}));
    while (edited.can_undo()) edited.undo();
    EXPECT_EQ(edited.rows(), loaded);
    while (edited.can_redo()) edited.redo();
    EXPECT_EQ(shape(edited.rows()), (std::vector<std::string>{"C", "Bookmark", "A", "-B"}));
}

namespace {

TEST(RowEditing, SeveralChosenRowsChangeAsOneEdit) {
    // The indexes are A 0, B 1, C 2, D 3, E 4, F 5 and G 6; the chosen lists below refer to these.
    const Rows rows = outline({"A", "-B", "-C", "--D", "-E", "F", "-G"});
    using Many = std::function<std::optional<RowEdit>(const Rows&, const std::vector<std::size_t>&)>;
    // Wraps change_rows so that it has the same signature as indent_rows, outdent_rows and
    // remove_rows and can stand in the same table.
    const Many bold = [](const Rows& r, const std::vector<std::size_t>& chosen) {
        return change_rows(r, chosen, [](BookmarkRow& row) { row.bold = true; });
    };
    struct Case {
        const char* name;
        Many make;
        std::vector<std::size_t> chosen;
        std::vector<std::string> expected;  // empty: no edit
    };
    // A chosen row inside a chosen subtree moves once, with its parent: with C and D chosen, D
    // goes from depth 3 to 4 and not to 5. Rows that cannot take part are passed over, so with A
    // and F chosen only F is indented. When no chosen row can change, as with A and G, there is no
    // edit at all.
    const std::vector<Case> cases = {
        {"siblings indented stay siblings", indent_rows, {2, 4}, {"A", "-B", "--C", "---D", "--E", "F", "-G"}},
        {"siblings outdented stay siblings", outdent_rows, {1, 2}, {"A", "B", "C", "-D", "-E", "F", "-G"}},
        {"a chosen child goes with its chosen parent", indent_rows, {2, 3}, {"A", "-B", "--C", "---D", "-E", "F", "-G"}},
        {"where an indent is not offered the others still go", indent_rows, {0, 5},
         {"A", "-B", "-C", "--D", "-E", "-F", "--G"}},
        {"no chosen row can be indented", indent_rows, {0, 6}, {}},
        {"subtrees deleted together", remove_rows, {2, 5}, {"A", "-B", "-E"}},
        {"a chosen child inside a deleted parent", remove_rows, {2, 3, 6}, {"A", "-B", "-E", "F"}},
        {"bold on every chosen row", bold, {1, 5}, {"A", "-B", "-C", "--D", "-E", "F", "-G"}},
        {"nothing to outdent", outdent_rows, {0, 5}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::optional<RowEdit> edit = c.make(rows, c.chosen);
        if (c.expected.empty()) {
            EXPECT_FALSE(edit.has_value());
            continue;
        }
        ASSERT_TRUE(edit.has_value());
        const Rows after = spliced(rows, *edit);
        EXPECT_EQ(shape(after), c.expected);
        EXPECT_EQ(gate_verdict(after), "");
        // Each inserted row has an entry that tells which row it continues, so the two lists have
        // to be equally long.
        ASSERT_EQ(edit->origins.size(), edit->inserted.size());
    }
    // The bold case changed exactly the chosen rows, each continuing itself.
    const std::optional<RowEdit> styled = bold(rows, {1, 5});
    ASSERT_TRUE(styled);
    // The edit is one stretch from the first chosen row to the last, 1 to 5, so five rows are
    // replaced, including 2, 3 and 4, which were not chosen.
    EXPECT_EQ(styled->at, 1u);
    EXPECT_EQ(styled->removed, 5u);
    // Origins count from the start of the stretch and not from the start of the list: row 1 has
    // origin 0 and row 5 has origin 4.
    EXPECT_EQ(styled->origins, (std::vector<std::size_t>{0, 1, 2, 3, 4}));
    const Rows after = spliced(rows, *styled);
    // Looks at each row, so that a style spilling over to the rows between the chosen ones would
    // be noticed.
    for (std::size_t p = 0; p < after.size(); ++p) EXPECT_EQ(after[p].bold, p == 1 || p == 5) << p;
}

}  // namespace
