// Editing the rows in the window, with scripted children: cells through the real delegate,
// the structure commands on their keys, colours and styles, undo and redo, dragging, and what
// an edit does to the plan and to the commands that write files.
#include "gui/fakes.h"
#include "core/records_json.h"
#include "gui/rows_model.h"
#include "support/outlines.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QFont>
#include <QHeaderView>
#include <QImage>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

namespace ostrevane::testing {
namespace {

using core::Json;
using gui::App;

constexpr const char* EDITED = "Edited in the window. Preview the mapping before saving.";
constexpr const char* AS_LOADED = "Source PDF: report.pdf";
// What rows_origin says after an edit: the loaded origin wrapped once in brackets.
constexpr const char* FROM_REPORT = "Edited in window (from Source PDF: report.pdf)";
// Sentences count rows from 1, so "row 2" is index 1, the Scope row that the tests edit.
constexpr const char* TITLE_SENTENCE =
    "Bookmark row 2: title must be non-empty text of at most 4,096 characters without control codes.";
constexpr const char* PAGE_SENTENCE = "Bookmark row 2: page is outside the physical PDF page range.";

const std::vector<std::string> REPORT = {"Summary", "-Scope", "-Method", "Findings", "-Budget", "Appendix"};

// Six rows, each leading dash one level deeper: Summary 0, Scope 1, Method 2, Findings 3, Budget
// 4, Appendix 5. Tests use these indexes throughout, and rely on page 1 for Summary and page 2 for
// Scope. The styles on rows 1 to 3 let a comparison with report() notice lost colours, italics or
// bold as well as lost structure.
core::Rows report() {
    core::Rows rows = outline({"Summary", "-Scope", "-Method", "Findings", "-Budget", "Appendix"});
    rows[1].color = "#1F4E79";
    rows[2].italic = true;
    rows[3].bold = true;
    return rows;
}

// The rows of report.pdf in a shown window, the keyboard in the tree on `row`.
void open_report(App& app, int row) {
    app.rows.load(report());
    app.rows_loaded_from(AS_LOADED);
    focus_tree(app);
    // Comes last because loading rows leaves no current row.
    app.table->set_current_row(row);
}

// Finds the cell editor by the keyboard focus and gives null when the focus is on anything but a
// line edit, such as the tree. The offset and target fields would match too, so it tells the truth
// only while the keyboard is in the tree.
QLineEdit* open_editor() { return qobject_cast<QLineEdit*>(QApplication::focusWidget()); }

// Makes the cell of the current row in `column` current, as arrow keys would.
void to_column(App& app, int column) {
    // Needs a current row: without one, -1 would turn into a huge index in the cast.
    app.table->setCurrentIndex(app.rows.index_at(static_cast<std::size_t>(app.table->current_row()), column));
}

// Makes two edits, title then page, and walks the history back and forward again. The path {0, 0}
// is the first child of the first top-level row, which is index 1 in the list.
TEST(EditInPlace, TitleAndPageThroughTheDelegateThenUndoAndRedo) {
    AppHarness h;
    App& app = *h.app;
    open_report(app, 1);

    press(Qt::Key_F2);
    QLineEdit* editor = open_editor();
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(editor->text(), "Scope");
    type("Scope of the review");
    press(Qt::Key_Return);
    EXPECT_EQ(app.rows.list()[1].title, "Scope of the review");
    EXPECT_EQ(tree_text(app, {0, 0}, 0), "Scope of the review");
    EXPECT_EQ(app.rows_origin.get(), FROM_REPORT);
    EXPECT_EQ(app.status.get(), EDITED);
    // The keyboard must return to the tree after Enter, or the next typing would not reach a cell.
    EXPECT_EQ(QApplication::focusWidget(), app.table);

    // Typing on a selected cell starts its editor with what was typed.
    to_column(app, gui::PAGE_COLUMN);
    type("12");
    ASSERT_NE(open_editor(), nullptr);
    EXPECT_EQ(open_editor()->text(), "12");
    press(Qt::Key_Return);
    EXPECT_EQ(app.rows.list()[1].page, 12);
    EXPECT_EQ(tree_text(app, {0, 0}, 1), "12");
    // Origins do not nest however many edits follow.
    EXPECT_EQ(app.rows_origin.get(), FROM_REPORT);

    // The first undo takes back only the page, 12 to 2. The title edit still stands, so the origin
    // still says edited; it returns to the loaded text only when the second undo reaches the
    // loaded rows.
    press(Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(app.rows.list()[1].page, 2);
    EXPECT_EQ(app.rows_origin.get(), FROM_REPORT);
    press(Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(app.rows.list(), report());
    EXPECT_EQ(app.rows_origin.get(), AS_LOADED);
    EXPECT_FALSE(app.edit_actions.undo->isEnabled());
    // Redo answers to two keys, Ctrl+Y here and Ctrl+Shift+Z below, and each takes one step.
    press(Qt::Key_Y, Qt::ControlModifier);
    EXPECT_EQ(app.rows.list()[1].title, "Scope of the review");
    EXPECT_EQ(app.rows_origin.get(), FROM_REPORT);
    press(Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(app.rows.list()[1].page, 12);
    EXPECT_FALSE(app.edit_actions.redo->isEnabled());

    // Escape closes an editor and keeps the value.
    press(Qt::Key_F2);
    type("Thrown away");
    press(Qt::Key_Escape);
    EXPECT_EQ(app.rows.list()[1].page, 12);
    EXPECT_EQ(app.rows.list()[1].title, "Scope of the review");
}

// Takes each refused value through three ways out: Escape while typing, Enter or Tab followed by
// Escape, and a correction in the open editor. Only the last may change the rows or add an undo
// step.
TEST(EditInPlace, AValueTheGateRefusesIsNotStoredAndItsSentenceIsShown) {
    struct Case {
        const char* name;
        int column;
        QString typed;
        const char* sentence;
    };
    const std::vector<Case> cases = {
        {"a blank title", gui::TITLE_COLUMN, "   ", TITLE_SENTENCE},
        {"page 0", gui::PAGE_COLUMN, "0", PAGE_SENTENCE},
        {"page 3001", gui::PAGE_COLUMN, "3001", PAGE_SENTENCE},
        {"a page in words", gui::PAGE_COLUMN, "two", "Bookmark row 2: page must be a whole number, for example 12."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        AppHarness h;
        App& app = *h.app;
        open_report(app, 1);
        // A known status text, so that the check after Escape can tell a restored line from a
        // cleared one.
        app.status.set("Loaded locally.");
        to_column(app, c.column);

        // While typing, the status line tells; Escape takes the sentence away with the editor.
        press(Qt::Key_F2);
        ASSERT_NE(open_editor(), nullptr);
        open_editor()->clear();
        type(c.typed);
        EXPECT_EQ(app.status.get(), c.sentence);
        press(Qt::Key_Escape);
        EXPECT_EQ(app.status.get(), "Loaded locally.");

        // Enter and Tab keep the editor open with what was typed and the sentence; nothing is
        // stored, and Escape then gives the typing up.
        press(Qt::Key_F2);
        open_editor()->clear();
        type(c.typed);
        for (Qt::Key key : {Qt::Key_Return, Qt::Key_Tab}) {
            press(key);
            // The editor is looked up again after each key, because a key that wrongly closed it
            // would leave an old pointer dangling.
            ASSERT_NE(open_editor(), nullptr);
            EXPECT_EQ(open_editor()->text(), c.typed);
            EXPECT_EQ(app.status.get(), c.sentence);
        }
        EXPECT_EQ(app.rows.list(), report());
        press(Qt::Key_Escape);
        EXPECT_EQ(open_editor(), nullptr);
        EXPECT_EQ(tree_text(app, {0, 0}, c.column), c.column == gui::TITLE_COLUMN ? "Scope" : "2");
        // A refused value leaves no trace in the history, so undo can't step through edits that
        // did not happen.
        EXPECT_FALSE(app.rows.can_undo());
        EXPECT_EQ(app.rows_origin.get(), AS_LOADED);

        // Mended in the same editor, the value goes in.
        press(Qt::Key_F2);
        open_editor()->clear();
        type(c.typed);
        press(Qt::Key_Return);
        // The refused text is still in the editor and has to go first; otherwise 3 typed after 0
        // could give 03.
        open_editor()->clear();
        type(c.column == gui::TITLE_COLUMN ? "Scope, mended" : "3");
        press(Qt::Key_Return);
        EXPECT_EQ(tree_text(app, {0, 0}, c.column), c.column == gui::TITLE_COLUMN ? "Scope, mended" : "3");
        EXPECT_TRUE(app.rows.can_undo());
        EXPECT_TRUE(app.status.get().startsWith("Edited in the window.")) << app.status.get().toStdString();
    }
}

// A plan describes the rows as they were when it was made. Any edit must therefore take away the
// plan, the confirmation and the Save button together, or a save could write bookmarks that no
// longer match the window.
TEST(EditInPlace, AnEditAfterAPreviewDropsThePlanAndShowsTheRowsAgain) {
    AppHarness h;
    App& app = *h.app;
    open_report(app, 0);
    app.target.set("/tmp/revised.pdf");
    app.offset.set("1");
    app.preview();
    ASSERT_EQ(h.children.size(), 1u);
    // The child's answer is built by hand: an offset of 1 moves every page up by one, so Summary
    // goes from page 1 to page 2. The tree shows the 2 while the row itself keeps its 1.
    core::Plan planned;
    planned.target_path = "/tmp/target.pdf";
    planned.rows = app.rows.list();
    for (auto& row : planned.rows) row.page += 1;
    planned.pages = 9;
    planned.offset = 1;
    planned.input_pdf_version = planned.output_pdf_version = core::PdfVersion{1, 7};
    finish_job(h, true, core::to_json(planned));
    ASSERT_TRUE(app.plan);
    // Save needs the confirmation as well as the plan, so the box is ticked before the button is
    // checked.
    app.check->click();
    ASSERT_TRUE(app.save_button->isEnabled());
    EXPECT_EQ(tree_text(app, {0}, 1), "2");
    // The page column says its pages are the target's, and each page cell names the row's own.
    const auto heading = [&app] { return app.table->header()->model()->headerData(gui::PAGE_COLUMN, Qt::Horizontal); };
    EXPECT_EQ(heading().toString(), "Target PDF page");
    EXPECT_EQ(app.rows.index_at(0, gui::PAGE_COLUMN).data(Qt::ToolTipRole).toString(),
              "Page 2 of the target, as planned; the row's own page is 1");

    // An editor starts from the row's own page, not the planned one.
    to_column(app, gui::PAGE_COLUMN);
    press(Qt::Key_F2);
    ASSERT_NE(open_editor(), nullptr);
    EXPECT_EQ(open_editor()->text(), "1");
    press(Qt::Key_Escape);
    // Opening an editor and leaving it with Escape is no edit, so the plan survives.
    EXPECT_TRUE(app.plan);

    // Bold changes no page, yet it drops the plan like any other edit. The page column then goes
    // back to the row's own page 1, its old heading and no tooltip.
    press(Qt::Key_B, Qt::ControlModifier);
    EXPECT_FALSE(app.plan);
    EXPECT_FALSE(app.confirm.get());
    EXPECT_FALSE(app.check->isChecked());
    EXPECT_FALSE(app.save_button->isEnabled());
    EXPECT_TRUE(app.rows.list()[0].bold);
    EXPECT_EQ(tree_text(app, {0}, 1), "1");
    EXPECT_EQ(heading().toString(), "Physical PDF page");
    EXPECT_TRUE(app.rows.index_at(0, gui::PAGE_COLUMN).data(Qt::ToolTipRole).isNull());
    EXPECT_EQ(tree_text(app, {0}, 3), "Bold");
    EXPECT_EQ(app.rows_origin.get(), FROM_REPORT);
}

// Both commands must send the rows as they now stand, with Appendix deleted, and not those first
// loaded. The records are argument 0 of the export and argument 1 of the preview.
TEST(EditInPlace, ExportWritesAndPreviewPlansTheEditedRows) {
    AppHarness h;
    App& app = *h.app;
    open_report(app, 5);
    press(Qt::Key_Delete);
    ASSERT_EQ(app.rows.list().size(), 5u);
    h.dialogs->answers.push_back("/tmp/no-such-folder-for-ostrevane/edited.csv");
    app.export_rows();
    ASSERT_EQ(h.children.size(), 1u);
    EXPECT_EQ(h.children[0]->args[0], core::row_records(app.rows.list()));
    // The export is finished as a failure to free the window for the next job; a failed export
    // leaves the edited rows as they are.
    finish_job(h, false, "refused");
    app.target.set("/tmp/revised.pdf");
    app.preview();
    ASSERT_EQ(h.children.size(), 2u);
    EXPECT_EQ(h.children[1]->args[1], core::row_records(app.rows.list()));
}

// One key pressed on one row of report(), with the outline expected after it in the same dash
// notation.
struct StructureCase {
    const char* name;
    int row;
    Qt::Key key;
    Qt::KeyboardModifiers modifiers;
    std::vector<std::string> expected;
    int current;  // the row current afterwards
};

TEST(Structure, KeysChangeTheStructureAndTheBookmarkStaysCurrent) {
    const Qt::KeyboardModifiers none = Qt::NoModifier;
    // Indexes follow whole subtrees. Summary with its two children moves down past Findings and
    // Budget, two rows, and so lands at 2. Insert on Summary skips rows 1 and 2 and adds at 3.
    // Outdenting Scope makes Method, still at depth 2, its child. Deleting Findings takes Budget
    // along, which brings Appendix to index 3 as the new current row.
    const std::vector<StructureCase> cases = {
        {"Alt+Right indents with the descendants", 3, Qt::Key_Right, Qt::AltModifier,
         {"Summary", "-Scope", "-Method", "-Findings", "--Budget", "Appendix"}, 3},
        {"Alt+Left outdents and keeps the order", 1, Qt::Key_Left, Qt::AltModifier,
         {"Summary", "Scope", "-Method", "Findings", "-Budget", "Appendix"}, 1},
        {"Shift+Insert adds a last child", 3, Qt::Key_Insert, Qt::ShiftModifier,
         {"Summary", "-Scope", "-Method", "Findings", "-Budget", "-Bookmark", "Appendix"}, 5},
        {"Alt+Down moves a subtree", 0, Qt::Key_Down, Qt::AltModifier,
         {"Findings", "-Budget", "Summary", "-Scope", "-Method", "Appendix"}, 2},
        {"Alt+Up moves a subtree", 3, Qt::Key_Up, Qt::AltModifier,
         {"Findings", "-Budget", "Summary", "-Scope", "-Method", "Appendix"}, 0},
        {"Delete removes a parent with its descendants", 3, Qt::Key_Delete, none,
         {"Summary", "-Scope", "-Method", "Appendix"}, 3},
        {"Insert adds a sibling after the descendants", 0, Qt::Key_Insert, none,
         {"Summary", "-Scope", "-Method", "Bookmark", "Findings", "-Budget", "Appendix"}, 3},
        {"Ctrl+Return adds a sibling", 4, Qt::Key_Return, Qt::ControlModifier,
         {"Summary", "-Scope", "-Method", "Findings", "-Budget", "-Bookmark", "Appendix"}, 5},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        AppHarness h;
        App& app = *h.app;
        open_report(app, c.row);
        press(c.key, c.modifiers);
        // An added row opens its title's editor; Enter keeps the proposed title.
        if (open_editor() != nullptr) press(Qt::Key_Return);
        EXPECT_EQ(shape(app.rows.list()), c.expected);
        // The comparison above covers titles and depths only; this also holds the complete rows to
        // the rules of the core.
        EXPECT_NO_THROW(core::_validate_rows(app.rows.list()));
        EXPECT_EQ(app.table->current_row(), c.current);
        // The current row and the selection are separate in Qt, so both are checked.
        EXPECT_TRUE(app.table->selectionModel()->isSelected(app.rows.index_at(static_cast<std::size_t>(c.current))));
        EXPECT_EQ(app.rows_origin.get(), FROM_REPORT);

        // One undo is enough even where a row was added: accepting the proposed title with Enter
        // makes no step of its own.
        press(Qt::Key_Z, Qt::ControlModifier);
        EXPECT_EQ(app.rows.list(), report());
        EXPECT_EQ(app.rows_origin.get(), AS_LOADED);
    }
}

// Checks that a command is disabled where its result would be no valid outline, going by the
// current row alone. No action is triggered, so one window serves the whole table.
TEST(Structure, WhatWouldBreakTheListIsNotOffered) {
    AppHarness h;
    App& app = *h.app;
    const gui::EditActions& a = app.edit_actions;
    open_report(app, 0);
    struct Case {
        const char* name;
        QAction* action;
        int row;
        bool enabled;
    };
    // Indent needs an earlier sibling to become the parent: row 0 and the first child, row 1, have
    // none, while Appendix can go under Findings. Outdent needs a parent. Moving needs a sibling
    // on that side, so Method, the last child of Summary, can't go down although rows follow it.
    const std::vector<Case> cases = {
        {"indent the first row", a.indent, 0, false},
        {"outdent a top-level row", a.outdent, 0, false},
        {"move the first row up", a.move_up, 0, false},
        {"move the first row down", a.move_down, 0, true},
        {"indent a first child", a.indent, 1, false},
        {"outdent a child", a.outdent, 1, true},
        {"move a last child down", a.move_down, 2, false},
        {"move the last row down", a.move_down, 5, false},
        {"indent the last row", a.indent, 5, true},
        {"delete a row", a.remove, 3, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        app.table->set_current_row(c.row);
        EXPECT_EQ(c.action->isEnabled(), c.enabled);
    }

    // Tab never changes the rows, where an indent is offered or not: it moves the focus on
    // as everywhere else, and Shift+Tab comes back.
    for (const int row : {0, 3}) {
        SCOPED_TRACE(row);
        focus_tree(app);
        app.table->set_current_row(row);
        press(Qt::Key_Tab);
        EXPECT_EQ(app.rows.list(), report());
        EXPECT_NE(QApplication::focusWidget(), app.table);
        // Qt reports Shift+Tab as a key of its own, Key_Backtab, with the Shift modifier still
        // set.
        press(Qt::Key_Backtab, Qt::ShiftModifier);
        EXPECT_EQ(app.rows.list(), report());
        EXPECT_EQ(QApplication::focusWidget(), app.table);
    }

    // The only row cannot go; no row can be added to 10,000.
    app.rows.load(outline({"Only"}));
    app.table->set_current_row(0);
    EXPECT_FALSE(a.remove->isEnabled());
    // A full list blocks both ways of adding a row but must still allow deleting, which is the way
    // back under the limit.
    app.rows.load(core::Rows(10000, {1, "Row", 1, "#000000", false, false}));
    app.table->set_current_row(9999);
    EXPECT_FALSE(a.insert->isEnabled());
    EXPECT_FALSE(a.add_child->isEnabled());
    EXPECT_TRUE(a.remove->isEnabled());
    // No current row: nothing that acts on one.
    app.rows.load(report());
    EXPECT_EQ(app.table->current_row(), -1);
    for (QAction* action : {a.edit_title, a.color, a.bold, a.insert, a.add_child, a.remove, a.indent}) {
        EXPECT_FALSE(action->isEnabled()) << action->text().toStdString();
    }
    EXPECT_TRUE(a.new_list->isEnabled());
}

TEST(Structure, CollapsedParentsStayCollapsedAcrossAMove) {
    AppHarness h;
    App& app = *h.app;
    open_report(app, 0);
    // Findings is folded at index 3. When Summary moves down past it, Findings comes to index 0
    // and must still be folded, with Summary open at index 2: the fold belongs to the bookmark,
    // not to the position.
    app.table->collapse(app.rows.index_at(3));
    press(Qt::Key_Down, Qt::AltModifier);
    ASSERT_EQ(shape(app.rows.list()), (std::vector<std::string>{"Findings", "-Budget", "Summary", "-Scope", "-Method",
                                                                "Appendix"}));
    EXPECT_FALSE(app.table->isExpanded(app.rows.index_at(0)));
    EXPECT_TRUE(app.table->isExpanded(app.rows.index_at(2)));
    // A row that an indent makes a parent is opened to show its new child.
    app.table->set_current_row(4);
    press(Qt::Key_Right, Qt::AltModifier);
    ASSERT_EQ(app.rows.list()[4].depth, 3);
    EXPECT_TRUE(app.table->isExpanded(app.rows.index_at(3)));
}

// Undo must restore more than the rows: which parents are open, the current row and the chosen
// rows. Redo must likewise lead back to the view seen right after the command.
TEST(Structure, UndoAndRedoBringBackTheExpandedRowsAndTheSelection) {
    struct Case {
        const char* name;
        int row;
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        int extend;  // rows added to the choice with Shift+Down
    };
    const Case cases[] = {
        {"Delete of a parent", 4, Qt::Key_Delete, Qt::NoModifier, 0},
        {"Ctrl+N", 4, Qt::Key_N, Qt::ControlModifier, 0},
        {"Alt+Right", 3, Qt::Key_Right, Qt::AltModifier, 0},
        {"Delete of three chosen rows", 5, Qt::Key_Delete, Qt::NoModifier, 2},
        {"Ctrl+B on three chosen rows", 5, Qt::Key_B, Qt::ControlModifier, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        AppHarness h;
        App& app = *h.app;
        // A deeper outline, one parent folded shut by the user.
        app.rows.load(outline({"Summary", "-Scope", "--Aims", "-Method", "Findings", "-Budget", "--Staff", "Appendix"}));
        focus_tree(app);
        app.table->collapse(app.rows.index_at(1));
        // With row 5 and two presses of Shift+Down the choice is rows 5, 6 and 7, and the last of
        // them is current.
        app.table->set_current_row(c.row);
        for (int k = 0; k < c.extend; ++k) press(Qt::Key_Down, Qt::ShiftModifier);
        // True only for the open parents Summary, Findings and Budget. Scope is a parent too but
        // was folded above; the other rows have no children.
        const std::vector<bool> expanded = {true, false, false, false, true, true, false, false};
        const int current = app.table->current_row();
        const std::vector<std::size_t> chosen = app.table->selected_rows();
        ASSERT_EQ(chosen.size(), static_cast<std::size_t>(c.extend + 1));
        // A leaf counts as not expanded whatever the view says of it, so leftover view state on
        // childless rows can't fail the comparison.
        const auto seen = [&app] {
            std::vector<bool> state;
            for (std::size_t p = 0; p < app.rows.list().size(); ++p) {
                const QModelIndex index = app.rows.index_at(p);
                state.push_back(app.rows.hasChildren(index) && app.table->isExpanded(index));
            }
            return state;
        };
        ASSERT_EQ(seen(), expanded);

        press(c.key, c.modifiers);
        // Ctrl+N leaves the new row's title in an editor, which would otherwise receive the Ctrl+Z
        // meant for the rows.
        if (open_editor() != nullptr) press(Qt::Key_Escape);
        // Makes sure the command changed something; otherwise the undo checks would pass without
        // testing anything.
        ASSERT_NE(app.rows.list(), outline({"Summary", "-Scope", "--Aims", "-Method", "Findings", "-Budget", "--Staff",
                                            "Appendix"}));
        // Taken before the undo, as the state that redo has to reach again.
        const std::vector<bool> after = seen();
        const int current_after = app.table->current_row();

        press(Qt::Key_Z, Qt::ControlModifier);
        EXPECT_EQ(seen(), expanded);
        EXPECT_EQ(app.table->current_row(), current);
        EXPECT_EQ(app.table->selected_rows(), chosen);

        press(Qt::Key_Y, Qt::ControlModifier);
        EXPECT_EQ(seen(), after);
        EXPECT_EQ(app.table->current_row(), current_after);
    }
}

// The signal carries the position in the flat list, not the row within its parent. The first child
// of the second top-level row, Budget, is announced as 4, and a list just loaded as -1. Only the
// last signal of each step is compared, so passing values in between don't matter.
TEST(Structure, TheCurrentRowIsAnnouncedByItsDepthFirstIndex) {
    AppHarness h;
    App& app = *h.app;
    open_report(app, 0);
    QSignalSpy announced(app.table, &gui::BookmarkTree::current_row_changed);
    app.table->setCurrentIndex(tree_index(app, {1, 0}));
    ASSERT_FALSE(announced.isEmpty());
    EXPECT_EQ(announced.takeLast().at(0).toInt(), 4);
    // The same bookmark at its new index after a move.
    app.table->set_current_row(2);
    // Method changes places with Scope, from index 2 to 1. It is the same bookmark, but listeners
    // need the new number.
    press(Qt::Key_Up, Qt::AltModifier);
    EXPECT_EQ(announced.takeLast().at(0).toInt(), 1);
    app.rows.load(report());
    EXPECT_EQ(announced.takeLast().at(0).toInt(), -1);
}

TEST(DragAndDrop, MovesARowWithItsDescendantsAsOneEdit) {
    AppHarness h;
    App& app = *h.app;
    open_report(app, 0);
    gui::RowsModel& model = app.rows;
    // mimeData() hands over a new object, so the test owns it and has to free it.
    std::unique_ptr<QMimeData> dragged(model.mimeData({model.index_at(3)}));
    ASSERT_TRUE(dragged);

    // Into its own descendants: refused. Onto Summary: its last child.
    EXPECT_FALSE(model.canDropMimeData(dragged.get(), Qt::MoveAction, -1, 0, model.index_at(4)));
    // Only a move is accepted. A copy is refused even where the same move is allowed.
    EXPECT_FALSE(model.canDropMimeData(dragged.get(), Qt::CopyAction, -1, 0, model.index_at(0)));
    ASSERT_TRUE(model.canDropMimeData(dragged.get(), Qt::MoveAction, -1, 0, model.index_at(0)));
    // In Qt's terms row -1 with a valid parent means a drop onto that item. Findings arrives at
    // depth 2 and Budget goes with it to depth 3.
    ASSERT_TRUE(model.dropMimeData(dragged.get(), Qt::MoveAction, -1, 0, model.index_at(0)));
    EXPECT_EQ(shape(model.list()), (std::vector<std::string>{"Summary", "-Scope", "-Method", "-Findings", "--Budget",
                                                             "Appendix"}));
    EXPECT_EQ(app.rows_origin.get(), FROM_REPORT);
    // A drag made before that edit finds nothing now.
    EXPECT_FALSE(model.canDropMimeData(dragged.get(), Qt::MoveAction, 0, 0, QModelIndex()));

    // Between rows: Appendix before Summary at the top level.
    dragged.reset(model.mimeData({model.index_at(5)}));
    // Row 0 with an invalid parent means before the first top-level row. The drag is made anew
    // because the earlier edit made the old one useless.
    ASSERT_TRUE(model.dropMimeData(dragged.get(), Qt::MoveAction, 0, 0, QModelIndex()));
    EXPECT_EQ(shape(model.list()), (std::vector<std::string>{"Appendix", "Summary", "-Scope", "-Method", "-Findings",
                                                             "--Budget"}));
    // Each drop is one step however many rows it moved, so two undos take back both.
    press(Qt::Key_Z, Qt::ControlModifier);
    press(Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(model.list(), report());

    // A drop that would nest deeper than 32 levels is refused.
    core::Rows deep;
    // Builds a chain of depths 1 to 31 at indexes 0 to 30, then Pair at 31 with its child Inner at
    // 32. Dropped on index 30, Pair would be at depth 32 and Inner at 33, one too deep. On index
    // 29 they come to 31 and 32, which just fits, so the whole subtree counts and not only the
    // dragged row.
    for (int d = 1; d <= 31; ++d) deep.push_back({d, "Level", 1, "#000000", false, false});
    deep.push_back({1, "Pair", 1, "#000000", false, false});
    deep.push_back({2, "Inner", 1, "#000000", false, false});
    model.load(deep);
    dragged.reset(model.mimeData({model.index_at(31)}));
    EXPECT_FALSE(model.canDropMimeData(dragged.get(), Qt::MoveAction, -1, 0, model.index_at(30)));
    EXPECT_TRUE(model.canDropMimeData(dragged.get(), Qt::MoveAction, -1, 0, model.index_at(29)));
}

// On the colour column F2 opens the colour dialog in place of a line editor, starting from the
// row's present colour. The answer comes in lower case and is stored in upper case.
TEST(ColorAndStyle, TheColourDialogSetsTheColourAndTheCellShowsASwatch) {
    AppHarness h;
    App& app = *h.app;
    open_report(app, 1);
    to_column(app, gui::COLOR_COLUMN);
    h.dialogs->colors.push_back("#c00000");
    press(Qt::Key_F2);
    ASSERT_EQ(h.dialogs->colors_asked.size(), 1u);
    EXPECT_EQ(h.dialogs->colors_asked[0], std::make_pair(QString("Bookmark color"), QString("#1F4E79")));
    EXPECT_EQ(app.rows.list()[1].color, "#C00000");
    EXPECT_EQ(tree_text(app, {0, 0}, gui::COLOR_COLUMN), "#C00000");
    EXPECT_EQ(tree_index(app, {0, 0}, gui::COLOR_COLUMN).data(Qt::DecorationRole).value<QColor>(), QColor("#C00000"));
    EXPECT_EQ(tree_index(app, {0, 0}).data(Qt::ForegroundRole).value<QColor>(), QColor("#C00000"));

    // A cancelled dialog, or the colour a row already has, is no edit.
    app.edit_actions.color->trigger();
    h.dialogs->colors.push_back("#C00000");
    app.edit_actions.color->trigger();
    EXPECT_EQ(h.dialogs->colors_asked.size(), 3u);
    press(Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(app.rows.list(), report());
}

// The colour cell draws its own swatch; the style must not be asked to draw the colour as an
// icon as well, which it cannot do in a zero-sized place and warns about on every paint.
std::vector<QString> warnings;
// Keeps messages more serious than debug and info. Qt takes a plain function as its handler, one
// that can't carry a list of its own, so the list stands outside it.
void keep_warning(QtMsgType type, const QMessageLogContext&, const QString& text) {
    if (type != QtDebugMsg && type != QtInfoMsg) warnings.push_back(text);
}

TEST(ColorAndStyle, ASelectedColourCellPaintsWithoutWarnings) {
    AppHarness h;
    App& app = *h.app;
    open_report(app, 1);
    to_column(app, gui::COLOR_COLUMN);
    warnings.clear();
    const QtMessageHandler before = qInstallMessageHandler(keep_warning);
    // grab() paints at once, while the handler is in place, so warnings from painting the cell
    // land in the list. The old handler is put back before the checks.
    const QImage painted = app.table->viewport()->grab().toImage();
    qInstallMessageHandler(before);
    EXPECT_FALSE(painted.isNull());
    // The text after << is evaluated only when the check fails, so front() is not called on an
    // empty list.
    EXPECT_TRUE(warnings.empty()) << warnings.front().toStdString();
}

// Bold and italic are independent: switching bold off again leaves the italic set in between. The
// last two checks read styles that came with report(), bold on Findings and the colour on Scope,
// so loaded styles are drawn like edited ones.
TEST(ColorAndStyle, CtrlBAndCtrlIToggleAndTitlesAreDrawnInTheirStyle) {
    AppHarness h;
    App& app = *h.app;
    open_report(app, 0);
    // Asks the model anew on each call, so the same helper shows the font before and after a key.
    const auto font = [&app] { return tree_index(app, {0}).data(Qt::FontRole).value<QFont>(); };
    EXPECT_FALSE(font().bold());
    press(Qt::Key_B, Qt::ControlModifier);
    EXPECT_TRUE(app.rows.list()[0].bold);
    EXPECT_TRUE(font().bold());
    EXPECT_TRUE(app.edit_actions.bold->isChecked());
    press(Qt::Key_I, Qt::ControlModifier);
    EXPECT_TRUE(font().italic());
    EXPECT_EQ(tree_text(app, {0}, gui::STYLE_COLUMN), "Bold / Italic");
    press(Qt::Key_B, Qt::ControlModifier);
    EXPECT_EQ(tree_text(app, {0}, gui::STYLE_COLUMN), "Italic");
    EXPECT_EQ(tree_index(app, {1}).data(Qt::FontRole).value<QFont>().bold(), true);
    EXPECT_EQ(tree_index(app, {0, 0}).data(Qt::ForegroundRole).value<QColor>(), QColor("#1F4E79"));
}

// An empty list shows a button in the tree that starts one row on page 1 with its title open for
// editing. The button must go once there is a row and return when undo empties the list again.
TEST(NewList, OfferedForAPdfWithoutBookmarksAndUndoneLikeAnyEdit) {
    AppHarness h;
    App& app = *h.app;
    focus_tree(app);
    h.dialogs->answers.push_back("/home/me/plain.pdf");
    app.open_source();
    finish_job(h, true, Json{{"path", "/home/me/plain.pdf"}, {"sha256", std::string(64, 'a')}, {"pages", 3},
                         {"rows", Json::array()}});
    ASSERT_TRUE(app.rows.list().empty());
    QPushButton* offer = app.table->placeholder();
    EXPECT_TRUE(offer->isVisible());
    EXPECT_EQ(offer->text(), "New bookmark list");

    offer->click();
    EXPECT_EQ(app.rows.list(), (core::Rows{{1, "Bookmark", 1, "#000000", false, false}}));
    EXPECT_FALSE(offer->isVisible());
    EXPECT_EQ(app.rows_origin.get(), "Edited in window (from Source PDF: plain.pdf)");
    ASSERT_NE(open_editor(), nullptr);
    type("Contents");
    press(Qt::Key_Return);
    EXPECT_EQ(app.rows.list()[0].title, "Contents");

    // Two steps to take back: the title typed over "Bookmark", then the new list itself.
    press(Qt::Key_Z, Qt::ControlModifier);
    press(Qt::Key_Z, Qt::ControlModifier);
    EXPECT_TRUE(app.rows.list().empty());
    EXPECT_TRUE(offer->isVisible());
    EXPECT_EQ(app.rows_origin.get(), "Source PDF: plain.pdf");

    // Ctrl+N over rows replaces them, and undo brings them back.
    open_report(app, 2);
    press(Qt::Key_N, Qt::ControlModifier);
    // Escape closes the title editor only. The new row stays with its proposed title, and one undo
    // then brings back all the rows it replaced.
    press(Qt::Key_Escape);
    EXPECT_EQ(shape(app.rows.list()), (std::vector<std::string>{"Bookmark"}));
    press(Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(app.rows.list(), report());
}

TEST(NewList, RowsBegunInAnEmptyWindowAreSaidToBeMadeThere) {
    AppHarness h;
    App& app = *h.app;
    // The text of a fresh window, kept because undoing the first row must bring it back word for
    // word.
    const QString begin = app.mapping.get();
    focus_tree(app);
    press(Qt::Key_N, Qt::ControlModifier);
    press(Qt::Key_Escape);
    ASSERT_EQ(app.rows.list().size(), 1U);
    // Nothing was loaded before, so the origin has no "from" part to name.
    EXPECT_EQ(app.rows_origin.get(), "Made in window");
    EXPECT_EQ(app.mapping.get(), "Rows made in the window. Choose a target PDF and preview before saving.");

    press(Qt::Key_Z, Qt::ControlModifier);
    EXPECT_TRUE(app.rows.list().empty());
    EXPECT_EQ(app.rows_origin.get(), "No rows loaded");
    EXPECT_EQ(app.mapping.get(), begin);
}

// Undo must not cross an import, or it would put rows of the old document under the new origin.
TEST(NewList, AnImportStartsANewHistory) {
    AppHarness h;
    App& app = *h.app;
    open_report(app, 0);
    press(Qt::Key_Delete);
    ASSERT_TRUE(app.edit_actions.undo->isEnabled());
    h.dialogs->answers.push_back("/home/me/edited.csv");
    app.import_rows();
    finish_job(h, true, core::row_records(outline({"One", "-Two"})));
    EXPECT_EQ(app.rows_origin.get(), "CSV: edited.csv");
    EXPECT_FALSE(app.edit_actions.undo->isEnabled());
    // Calls the method directly, past the disabled action, so undo() itself has to do nothing when
    // the history is empty.
    app.undo();
    EXPECT_EQ(shape(app.rows.list()), (std::vector<std::string>{"One", "-Two"}));
    app.table->set_current_row(1);
    app.toggle_bold();
    // The new origin is the base for later edits; nothing of report.pdf is left in it.
    EXPECT_EQ(app.rows_origin.get(), "Edited in window (from CSV: edited.csv)");
}

// Disabled actions alone would not be enough, as other code can reach the model and the window's
// methods. The cell's flags, setData(), new_list() and delete_row() are therefore tried directly,
// and each must leave the rows alone until the job has finished.
TEST(Jobs, NothingIsEditedWhileAJobRuns) {
    AppHarness h;
    App& app = *h.app;
    open_report(app, 1);
    ASSERT_TRUE(h.start_job());
    const gui::EditActions& a = app.edit_actions;
    for (QAction* action : {a.edit_title, a.color, a.bold, a.insert, a.remove, a.indent, a.outdent, a.move_down,
                            a.undo, a.new_list}) {
        EXPECT_FALSE(action->isEnabled()) << action->text().toStdString();
    }
    const QModelIndex title = app.rows.index_at(1);
    EXPECT_FALSE(title.flags() & Qt::ItemIsEditable);
    EXPECT_FALSE(app.rows.setData(title, "Changed"));
    app.new_list();
    app.delete_row();
    EXPECT_EQ(app.rows.list(), report());
    finish_job(h, true, Json("done"));
    EXPECT_TRUE(a.remove->isEnabled());
    EXPECT_TRUE(title.flags() & Qt::ItemIsEditable);
}

TEST(ContextMenu, OffersTheCommandsOnTheRowClicked) {
    AppHarness h;
    App& app = *h.app;
    open_report(app, 0);
    const QRect findings = app.table->visualRect(app.rows.index_at(3));
    // The click makes Findings current; the signal then asks for the menu at the same point. The
    // commands act on the current row, so the click has to come first.
    QTest::mouseClick(app.table->viewport(), Qt::RightButton, Qt::NoModifier, findings.center());
    emit app.table->customContextMenuRequested(findings.center());
    QMenu* menu = app.edit_actions.menu;
    // The menu has to open without blocking, since the test goes on to read its actions while it
    // is visible.
    EXPECT_TRUE(menu->isVisible());
    QStringList texts;
    for (QAction* action : menu->actions()) texts << (action->isSeparator() ? "-" : action->text());
    EXPECT_EQ(texts, (QStringList{"Edit title\tF2", "Edit page", QString::fromUtf8("Color\u2026"), "Bold", "Italic", "-",
                                  "Add bookmark after", "Add child bookmark", "Delete bookmark", "-", "Move up",
                                  "Move down", "Indent", "Outdent", "-", "Undo", "Redo", "-", "New bookmark list", "-",
                                  "Check pages", "Use the found pages"}));
    // The states follow the row clicked and not row 0, where the test began: Findings is bold, has
    // Summary above it to move past, and is at top level, so it can't be outdented.
    EXPECT_EQ(app.table->current_row(), 3);
    EXPECT_TRUE(app.edit_actions.bold->isChecked());
    EXPECT_TRUE(app.edit_actions.move_up->isEnabled());
    EXPECT_FALSE(app.edit_actions.outdent->isEnabled());
    app.edit_actions.indent->trigger();
    menu->close();
    EXPECT_EQ(app.rows.list()[3].depth, 2);
}

}  // namespace
}  // namespace ostrevane::testing
