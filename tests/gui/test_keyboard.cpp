// The window as on every desktop: Tab moves between the controls and passes read-only fields
// by, the menu bar holds every command with its keys, Shift+F10 opens the tree's context menu,
// and Find, Expand all and Collapse all serve long outlines.
#include "gui/fakes.h"
#include "gui/find_bar.h"
#include "support/outlines.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

#include <optional>
#include <set>
#include <tuple>

namespace ostrevane::testing {
namespace {

using gui::App;

// The bar is looked up by type among the window's descendants and is null when there is none.
// HoldsEveryCommandWithItsKeys asserts on that; the helpers below use the result unchecked.
QMenuBar* menu_bar(App& app) { return app.root->findChild<QMenuBar*>(); }

// Three rows in a shown window, the keyboard in the tree on row `current`.
void three_rows(App& app, int current) {
    // A leading dash puts a title one level down, so Scope is a child of Summary and Findings is
    // on the top level. Row 2 can therefore be indented to stand beside Scope.
    app.rows.load(outline({"Summary", "-Scope", "Findings"}));
    focus_tree(app);
    app.table->set_current_row(current);
}

// Each menu's title and its entries as shown: the text, a tab and the keys; "-" for a separator.
std::vector<std::pair<QString, QStringList>> menus(App& app) {
    std::vector<std::pair<QString, QStringList>> shown;
    for (QAction* top : menu_bar(app)->actions()) {
        QStringList entries;
        // Each top-level action has to own a submenu, because menu() is used here without a null
        // check.
        for (QAction* action : top->menu()->actions()) {
            if (action->isSeparator()) {
                entries << "-";
                continue;
            }
            // Portable text spells the keys the same way on every platform; native text uses
            // symbols on macOS and would not match the expected strings.
            const QString keys = action->shortcut().toString(QKeySequence::PortableText);
            entries << (keys.isEmpty() ? action->text() : action->text() + "\t" + keys);
        }
        shown.emplace_back(top->text(), entries);
    }
    return shown;
}

TEST(MenuBar, HoldsEveryCommandWithItsKeys) {
    AppHarness h;
    App& app = *h.app;
    ASSERT_NE(menu_bar(app), nullptr);
    const QString dots = QString::fromUtf8("\u2026");
    const std::vector<std::pair<QString, QStringList>> expected = {
        {"&File",
         {"&Open source PDF" + dots + "\tCtrl+O", "Choose &target PDF" + dots + "\tCtrl+Shift+O", "-",
          "&Import edited CSV" + dots + "\tCtrl+Shift+I", "&Export CSV" + dots + "\tCtrl+E", "-",
          "&Preview mapping\tF5", "Check pages\tF6", "Use the found pages", "&Save new PDF" + dots + "\tCtrl+S",
          "&Cancel operation\tEsc", "-", "&Quit\tCtrl+Q"}},
        {"&Edit",
         {"Undo\tCtrl+Z", "Redo\tCtrl+Shift+Z", "-", "Edit title\tF2", "Edit page\tShift+F2",
          "Color" + dots + "\tCtrl+Shift+C", "Bold\tCtrl+B", "Italic\tCtrl+I", "-", "Add bookmark after\tIns",
          "Add child bookmark\tShift+Ins", "Delete bookmark\tDel", "-", "Move up\tAlt+Up", "Move down\tAlt+Down",
          "Indent\tAlt+Right", "Outdent\tAlt+Left", "-", "New bookmark list\tCtrl+N"}},
        {"&View",
         {"&Find" + dots + "\tCtrl+F", "Find &next\tF3", "Find pre&vious\tShift+F3", "-", "E&xpand all\tCtrl+Shift+Right",
          "&Collapse all\tCtrl+Shift+Left", "-", "&Page panel\tF9", "&Source page, large", "&Target page, large"}},
        {"&Help", {"&About Ostrevane"}},
    };
    // The comparison is exact in text, mnemonic ampersands, keys and order, so a command that is
    // added, moved or renamed needs the same change in the list above.
    EXPECT_EQ(menus(app), expected);
}

// Opens menu `index` of the menu bar with the mouse and clicks its entry `text`.
void choose(App& app, int index, const QString& text) {
    // The index counts from 0 at File, so 1 is Edit and 3 is Help. An ASSERT that fails in this
    // helper leaves only the helper; the calling test goes on to its own checks.
    QMenuBar* bar = menu_bar(app);
    QAction* top = bar->actions()[index];
    QTest::mouseClick(bar, Qt::LeftButton, Qt::NoModifier, bar->actionGeometry(top).center());
    QMenu* menu = top->menu();
    // The entry's geometry is needed for the second click, so the popup has to be on screen first;
    // the wait gives up after two seconds.
    ASSERT_TRUE(AppHarness::pump_until([menu] { return menu->isVisible(); }, 2000));
    QAction* entry = nullptr;
    for (QAction* action : menu->actions()) {
        // The text is compared with its ampersand and ellipsis but without the keys, so callers
        // pass "&About Ostrevane" or "Undo". If two entries had the same text, the last one would
        // be clicked.
        if (action->text() == text) entry = action;
    }
    ASSERT_NE(entry, nullptr);
    // A click on a disabled entry does nothing, so this reports the cause here instead of leaving
    // the caller with an unchanged list.
    ASSERT_TRUE(entry->isEnabled());
    QTest::mouseClick(menu, Qt::LeftButton, Qt::NoModifier, menu->actionGeometry(entry).center());
    QApplication::processEvents();
}

TEST(MenuBar, ItsEntriesRunTheirCommands) {
    AppHarness h;
    App& app = *h.app;
    three_rows(app, 2);
    choose(app, 1, "Indent");
    EXPECT_EQ(shape(app.rows.list()), (std::vector<std::string>{"Summary", "-Scope", "-Findings"}));
    choose(app, 1, "Undo");
    EXPECT_EQ(shape(app.rows.list()), (std::vector<std::string>{"Summary", "-Scope", "Findings"}));

    choose(app, 3, "&About Ostrevane");
    ASSERT_EQ(h.dialogs->boxes.size(), 1u);
    EXPECT_EQ(h.dialogs->boxes[0].title, "About Ostrevane");
    EXPECT_TRUE(h.dialogs->boxes[0].text.startsWith("Ostrevane 1.0.1 - Personal edition [")) << h.dialogs->boxes[0].text.toStdString();

    // The empty answer cancels the file dialog, so the command ends after asking. It has to be
    // queued before the click, since the dialog is asked while the command runs.
    h.dialogs->answers.push_back({});
    choose(app, 0, "&Open source PDF\u2026");
    ASSERT_EQ(h.dialogs->asked.size(), 1u);
    EXPECT_EQ(h.dialogs->asked[0].title, "PDF containing the bookmarks");
}

TEST(Keyboard, ShiftF10OpensTheContextMenuAtTheCurrentRow) {
    for (const auto& [name, key, modifiers] :
         {std::tuple{"Shift+F10", Qt::Key_F10, Qt::KeyboardModifiers(Qt::ShiftModifier)},
          std::tuple{"Menu key", Qt::Key_Menu, Qt::KeyboardModifiers(Qt::NoModifier)}}) {
        SCOPED_TRACE(name);
        // Each key gets its own window, so the second key cannot pass on a menu that the first one
        // opened.
        AppHarness h;
        App& app = *h.app;
        three_rows(app, 2);
        press(key, modifiers);
        QMenu* menu = app.edit_actions.menu;
        ASSERT_TRUE(AppHarness::pump_until([menu] { return menu->isVisible(); }, 2000));
        // It opens where the current row is, and offers what that row allows.
        const QRect row = app.table->visualRect(app.rows.index_at(2));
        // The row's center is in viewport coordinates while a popup's position is global, hence
        // the mapping.
        EXPECT_EQ(menu->pos(), app.table->viewport()->mapToGlobal(row.center()));
        EXPECT_TRUE(app.edit_actions.indent->isEnabled());
        EXPECT_EQ(app.table->current_row(), 2);
        // An open popup takes the keyboard and the mouse, so it is closed before the window goes
        // and the next key is tried.
        menu->close();
    }
}

TEST(Keyboard, TabVisitsTheControlsAndPassesReadOnlyFieldsBy) {
    AppHarness h;
    App& app = *h.app;
    three_rows(app, 1);
    std::vector<QWidget*> visited;
    // The limit of 40 makes a focus chain that never returns to the tree fail at the check below
    // instead of looping for ever.
    for (int k = 0; k < 40; ++k) {
        press(Qt::Key_Tab);
        QWidget* focus = QApplication::focusWidget();
        if (focus == app.table) break;
        visited.push_back(focus);
    }
    EXPECT_EQ(QApplication::focusWidget(), app.table) << "Tab never came back round to the tree";
    // The set folds repeated visits into one, so the count is 1 for a control Tab reached and 0
    // for one it passed by.
    const std::set<QWidget*> seen(visited.begin(), visited.end());
    for (QWidget* expected : std::initializer_list<QWidget*>{app.open_source_button, app.target_entry, app.export_button,
                                                             app.offset_entry, app.preview_button, app.check}) {
        EXPECT_EQ(seen.count(expected), 1u) << expected->metaObject()->className();
    }
    for (QWidget* read_only : {app.source_field, app.rows_origin_field, app.status_field}) {
        EXPECT_EQ(seen.count(read_only), 0u);
    }
    // Round the window and back: the rows are as they were.
    press(Qt::Key_Backtab, Qt::ShiftModifier);
    // Shift+Tab has to leave the tree as well. Had either key been taken as an indent or outdent,
    // the shape compared next would differ.
    EXPECT_NE(QApplication::focusWidget(), app.table);
    EXPECT_EQ(shape(app.rows.list()), (std::vector<std::string>{"Summary", "-Scope", "Findings"}));
}

TEST(FindTitle, NearestMatchRoundTheList) {
    // "budget" matches rows 0 and 3 in either case of letters and anywhere in the title; the cases
    // below count on these two positions.
    const core::Rows rows = outline({"Budget", "-Scope", "Findings", "-budget notes", "Appendix"});
    struct Case {
        const char* name;
        QString text;
        std::optional<std::size_t> from;
        gui::Direction direction;
        bool include_from;
        std::optional<std::size_t> expected;
    };
    const auto fwd = gui::Direction::forward;
    const auto back = gui::Direction::backward;
    const Case cases[] = {
        {"from nothing, the first", "budget", std::nullopt, fwd, false, 0},
        {"from nothing backward, the last", "BUDGET", std::nullopt, back, false, 3},
        {"the row itself while typing", "budget", 0, fwd, true, 0},
        {"the next one", "budget", 0, fwd, false, 3},
        {"round the end", "budget", 3, fwd, false, 0},
        {"round the start backward", "budget", 0, back, false, 3},
        {"a single match comes back to itself", "scope", 1, fwd, false, 1},
        {"none", "index", 2, fwd, false, std::nullopt},
        {"an empty text finds nothing", "", 0, fwd, true, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The search goes round the list and reaches the starting row last, unless include_from
        // lets that row count first. From row 3 forward it passes 4 and wraps to 0; "scope" from
        // row 1 passes 2, 3, 4 and 0 before it comes back to 1. An empty text gives no result
        // rather than matching every title.
        EXPECT_EQ(gui::find_title(rows, c.text, c.from, c.direction, c.include_from), c.expected);
    }
    // The pair holds the number of matching titles and the given row's place among them, counted
    // from 1. Row 3 is the second of two, so {2, 2}; row 1 does not match, so its place is 0.
    EXPECT_EQ(gui::title_matches(rows, "budget", 3), (std::pair<std::size_t, std::size_t>{2, 2}));
    EXPECT_EQ(gui::title_matches(rows, "budget", 1), (std::pair<std::size_t, std::size_t>{2, 0}));
}

TEST(Find, CtrlFFindsTitlesInFoldedRowsWithNextAndPrevious) {
    AppHarness h;
    App& app = *h.app;
    app.rows.load(outline({"Summary", "-Scope", "--Budget lines", "Findings", "-Budget", "Appendix"}));
    focus_tree(app);
    app.table->set_current_row(0);
    press(Qt::Key_Left, Qt::ControlModifier | Qt::ShiftModifier);  // Collapse all
    EXPECT_FALSE(app.table->isExpanded(app.rows.index_at(0)));
    EXPECT_FALSE(app.table->isExpanded(app.rows.index_at(3)));

    press(Qt::Key_F, Qt::ControlModifier);
    // The find field is reached through the focus, which also proves that Ctrl+F moved the
    // keyboard there; its parent is the bar.
    auto* field = qobject_cast<QLineEdit*>(QApplication::focusWidget());
    ASSERT_NE(field, nullptr);
    auto* bar = qobject_cast<gui::FindBar*>(field->parentWidget());
    ASSERT_NE(bar, nullptr);
    EXPECT_TRUE(bar->isVisible());
    // The letters arrive one by one, and "b" alone already matches rows 2 and 4. A search that
    // skipped the current row at each letter would hop 2, 4, 2, 4, 2, 4 and end on the wrong row.
    type("budget");
    EXPECT_EQ(app.table->current_row(), 2);
    // A found row inside folded rows is shown.
    EXPECT_TRUE(app.table->isExpanded(app.rows.index_at(1)));
    // A tree gives a valid rectangle only for a row whose ancestors are all open, so this covers
    // row 0 as well as row 1.
    EXPECT_TRUE(app.table->visualRect(app.rows.index_at(2)).isValid());
    // The count label is recognized by its wording, so a change to the bar's messages has to be
    // made here too. The result is an empty string when no label fits.
    const auto counted = [bar] {
        for (QLabel* label : bar->findChildren<QLabel*>()) {
            if (label->text().contains("of") || label->text().startsWith("No ")) return label->text();
        }
        return QString();
    };
    EXPECT_EQ(counted(), "1 of 2 titles");
    press(Qt::Key_Return);
    EXPECT_EQ(app.table->current_row(), 4);
    EXPECT_EQ(counted(), "2 of 2 titles");
    // From row 4 the search passes 5 and wraps through 0 and 1 to row 2; Shift+Return then wraps
    // the other way, back to 4.
    press(Qt::Key_Return);
    EXPECT_EQ(app.table->current_row(), 2);
    press(Qt::Key_Return, Qt::ShiftModifier);
    EXPECT_EQ(app.table->current_row(), 4);
    press(Qt::Key_F3, Qt::ShiftModifier);
    EXPECT_EQ(app.table->current_row(), 2);
    // The field now holds "budgetx", which is in no title; the current row must stay where the
    // last match left it.
    type("x");
    EXPECT_EQ(counted(), "No title holds this text.");
    EXPECT_EQ(app.table->current_row(), 2);

    // Escape closes the bar and gives the keyboard back to the tree, on the row found.
    press(Qt::Key_Escape);
    EXPECT_FALSE(bar->isVisible());
    EXPECT_EQ(QApplication::focusWidget(), app.table);
    // A search for "budget" would have moved on to row 4 here.
    press(Qt::Key_F3);
    EXPECT_EQ(app.table->current_row(), 2) << "F3 with no match keeps the row";
    press(Qt::Key_Right, Qt::ControlModifier | Qt::ShiftModifier);  // Expand all
    // Rows 0, 1 and 3 are the ones with children; the others have nothing to expand.
    for (std::size_t p : {0u, 1u, 3u}) EXPECT_TRUE(app.table->isExpanded(app.rows.index_at(p)));
    // Nothing found changed a row.
    EXPECT_EQ(shape(app.rows.list()), (std::vector<std::string>{"Summary", "-Scope", "--Budget lines", "Findings",
                                                                "-Budget", "Appendix"}));
}

void ctrl_click(App& app, int position) {
    // The row has to be visible: a row inside a folded parent has an empty rectangle, and the
    // click would miss it. Ctrl adds the row to the selection or takes it out and leaves the
    // others chosen.
    const QRect rect = app.table->visualRect(app.rows.index_at(static_cast<std::size_t>(position)));
    QTest::mouseClick(app.table->viewport(), Qt::LeftButton, Qt::ControlModifier, rect.center());
}

TEST(SeveralRows, ChosenTogetherTheyChangeAsOneUndoableEdit) {
    AppHarness h;
    App& app = *h.app;
    const core::Rows loaded = outline({"Summary", "-Scope", "-Method", "Findings", "-Budget", "Appendix"});
    app.rows.load(loaded);
    focus_tree(app);
    app.table->set_current_row(1);
    ctrl_click(app, 4);
    // The two rows are apart and under different parents, so the edits below cannot pass by
    // treating the selection as one run.
    ASSERT_EQ(app.table->selected_rows(), (std::vector<std::size_t>{1, 4}));

    press(Qt::Key_B, Qt::ControlModifier);
    press(Qt::Key_I, Qt::ControlModifier);
    for (std::size_t p = 0; p < loaded.size(); ++p) {
        EXPECT_EQ(app.rows.list()[p].bold, p == 1 || p == 4) << p;
        EXPECT_EQ(app.rows.list()[p].italic, p == 1 || p == 4) << p;
    }
    EXPECT_TRUE(app.edit_actions.bold->isChecked());
    // The color dialog's answer is queued before the keys that open it.
    h.dialogs->colors.push_back("#C00000");
    press(Qt::Key_C, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(app.rows.list()[1].color, "#C00000");
    EXPECT_EQ(app.rows.list()[4].color, "#C00000");
    EXPECT_EQ(app.rows.list()[0].color, "#000000");

    // Indent and outdent each chosen row.
    press(Qt::Key_Left, Qt::AltModifier);
    EXPECT_EQ(shape(app.rows.list()), (std::vector<std::string>{"Summary", "Scope", "-Method", "Findings", "Budget",
                                                                "Appendix"}));
    // This does not mirror the outdent: Method is now below Scope and moves with it, ending at
    // depth 2 instead of 1.
    press(Qt::Key_Right, Qt::AltModifier);
    EXPECT_EQ(shape(app.rows.list()), (std::vector<std::string>{"Summary", "-Scope", "--Method", "Findings", "-Budget",
                                                                "Appendix"}));
    // Each command was one step: five undos give the rows as loaded.
    for (int k = 0; k < 5; ++k) press(Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(app.rows.list(), loaded);

    // Shift+Down chooses a run of rows; Delete removes them together, and one undo brings
    // them back.
    const QRect scope = app.table->visualRect(app.rows.index_at(1));
    // A plain click drops the earlier selection and makes row 1 the anchor from which Shift+Down
    // extends.
    QTest::mouseClick(app.table->viewport(), Qt::LeftButton, Qt::NoModifier, scope.center());
    press(Qt::Key_Down, Qt::ShiftModifier);
    ASSERT_EQ(app.table->selected_rows(), (std::vector<std::size_t>{1, 2}));
    press(Qt::Key_Delete);
    EXPECT_EQ(shape(app.rows.list()), (std::vector<std::string>{"Summary", "Findings", "-Budget", "Appendix"}));
    press(Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(app.rows.list(), loaded);
}

}  // namespace
}  // namespace ostrevane::testing
