// The menu bar: every command of the window in one list, each shown with its keys. The
// commands themselves are made where they belong (the buttons' in window.cpp, the tree's in
// editing.cpp); the few that only the menu bar offers are made here. A new command gets its
// action and one place in the list below.
#include "gui/app.h"

#include "gui/bookmark_tree.h"
#include "gui/find_bar.h"
#include "gui/look.h"
#include "gui/main_window.h"

#include <QAction>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>

#include <functional>
#include <utility>
#include <vector>

namespace ostrevane::gui {
namespace {

// An ampersand marks the letter that opens the menu together with Alt or picks an entry of an open
// one. Letters within one menu have to differ to stay unambiguous: "Find pre&vious" takes v
// because p belongs to "&Page panel".
constexpr const char* FILE_MENU = "&File";
constexpr const char* EDIT_MENU = "&Edit";
constexpr const char* VIEW_MENU = "&View";
constexpr const char* HELP_MENU = "&Help";
constexpr const char* QUIT = "&Quit";
constexpr const char* FIND = "&Find\u2026";
constexpr const char* FIND_NEXT_TEXT = "Find &next";
constexpr const char* FIND_PREVIOUS_TEXT = "Find pre&vious";
constexpr const char* EXPAND_ALL = "E&xpand all";
constexpr const char* COLLAPSE_ALL = "&Collapse all";
constexpr const char* PAGE_PANEL = "&Page panel";
constexpr const char* SOURCE_LARGE = "&Source page, large";
constexpr const char* TARGET_LARGE = "&Target page, large";
constexpr const char* ABOUT = "&About Ostrevane";
constexpr const char* ABOUT_TITLE = "About Ostrevane";
// _about() puts window_title() in place of %1, so the mark has to survive any rewording.
constexpr const char* ABOUT_TEXT =
    "%1\n\nReplaces the bookmarks of a PDF with rows you have checked, in a new file. Nothing leaves this "
    "computer. See GUIDE.md.";

}  // namespace

// Makes the actions that only the menu bar offers, then lists them with those of edit_actions and
// button_actions_. Both sets must be filled before this runs: their pointers are copied into the
// list, and one that was still null would come out as a separator. pages_button must exist too, as
// its state is read here, while find_bar_ and table are looked up only when a command is
// triggered.
QMenuBar* App::_build_menu_bar() {
    const auto window_action = [this](const char* text, const QList<QKeySequence>& keys, std::function<void()> command) {
        auto* action = new QAction(QString::fromUtf8(text), root);
        action->setShortcuts(keys);
        action->setShortcutContext(Qt::WindowShortcut);
        // A shortcut counts only for an action that has been added to a widget. Added to the root,
        // the keys work across the window, whether or not the action also stands in a menu.
        root->addAction(action);
        connect(action, &QAction::triggered, this, std::move(command));
        return action;
    };
    QAction* quit = window_action(QUIT, {QKeySequence(Qt::CTRL | Qt::Key_Q)}, [this] { close(); });
    QAction* find = window_action(FIND, {QKeySequence(Qt::CTRL | Qt::Key_F)}, [this] { find_bar_->open(); });
    QAction* find_next = window_action(FIND_NEXT_TEXT, {QKeySequence(Qt::Key_F3)}, [this] { _find(Direction::forward, true); });
    QAction* find_previous = window_action(FIND_PREVIOUS_TEXT, {QKeySequence(Qt::SHIFT | Qt::Key_F3)},
                                           [this] { _find(Direction::backward, true); });
    QAction* expand = window_action(EXPAND_ALL, {QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Right)}, [this] {
        table->expandAll();
    });
    QAction* collapse = window_action(COLLAPSE_ALL, {QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Left)}, [this] {
        table->collapseAll();
    });
    // Clicks the button instead of showing the panel directly, so that F9, the menu and the button
    // share one path.
    QAction* pages = window_action(PAGE_PANEL, {QKeySequence(Qt::Key_F9)}, [this] { pages_button->click(); });
    pages->setCheckable(true);
    pages->setChecked(pages_button->isChecked());
    // A triggered checkable action flips its own mark first; the click then toggles the button,
    // and this connection sets the mark to the value it already has. setChecked() does not emit
    // triggered, so the two cannot call each other in a loop. The setChecked() above is needed
    // because toggled reports later changes only.
    connect(pages_button, &QPushButton::toggled, pages, &QAction::setChecked);
    // As a click on the page in the panel does.
    QAction* source_large = window_action(SOURCE_LARGE, {}, [this] { open_large_page(Lane::source); });
    QAction* target_large = window_action(TARGET_LARGE, {}, [this] { open_large_page(Lane::target); });
    QAction* about = window_action(ABOUT, {}, [this] { _about(); });

    const EditActions& e = edit_actions;
    const ButtonActions& b = button_actions_;
    // The one list of the window's commands: each menu with its commands in order, groups
    // parted by nullptr.
    const std::vector<std::pair<const char*, std::vector<QAction*>>> menus = {
        {FILE_MENU,
         {b.open_source, b.open_target, nullptr, b.import_csv, b.export_csv, nullptr, b.preview, b.check_pages,
          b.use_found, b.save, b.cancel, nullptr, quit}},
        {EDIT_MENU,
         {e.undo, e.redo, nullptr, e.edit_title, e.edit_page, e.color, e.bold, e.italic, nullptr, e.insert, e.add_child,
          e.remove, nullptr, e.move_up, e.move_down, e.indent, e.outdent, nullptr, e.new_list}},
        {VIEW_MENU,
         {find, find_next, find_previous, nullptr, expand, collapse, nullptr, pages, source_large, target_large}},
        {HELP_MENU, {about}},
    };
    auto* bar = new QMenuBar(root);
    for (const auto& [title, actions] : menus) {
        QMenu* menu = bar->addMenu(QString::fromUtf8(title));
        // The tree's commands are offered for the current row as it is when the menu opens.
        connect(menu, &QMenu::aboutToShow, this, [this, source_large, target_large] {
            _update_edit_actions();
            // A lane's page can be opened large only while _side_page() gives a ShownPage for it.
            // These two actions have no keys, so testing them as a menu opens is enough.
            source_large->setEnabled(std::holds_alternative<ShownPage>(_side_page(Lane::source)));
            target_large->setEnabled(std::holds_alternative<ShownPage>(_side_page(Lane::target)));
        });
        for (QAction* action : actions) {
            if (action) {
                menu->addAction(action);
            } else {
                menu->addSeparator();
            }
        }
    }
    return bar;
}

void App::_about() {
    dialogs_->information(root, QString::fromUtf8(ABOUT_TITLE), QString::fromUtf8(ABOUT_TEXT).arg(window_title()));
}

// The bar only reports what is asked for; the search itself is _find(), shared with F3 and
// Shift+F3. Closing the bar returns the keyboard focus to the tree. This has to run before any
// find command is triggered, since those use find_bar_ without a test.
FindBar* App::_build_find(QWidget* parent) {
    find_bar_ = new FindBar(parent);
    connect(find_bar_, &FindBar::find, this, [this](Direction direction, bool again) { _find(direction, again); });
    connect(find_bar_, &FindBar::closed, this, [this] { table->setFocus(Qt::OtherFocusReason); });
    return find_bar_;
}

// Searches the shown rows from the current one and makes the match current. When nothing matches,
// the current row stays, but the count in the bar is still refreshed.
void App::_find(Direction direction, bool again) {
    const QString text = find_bar_->field()->text();
    if (text.isEmpty()) {
        // F3 with an empty field leads to the bar instead of searching for nothing.
        find_bar_->open();
        return;
    }
    const int current = table->current_row();
    // A negative row means that none is current. Cast to an unsigned size it would turn into a
    // huge index, so it is passed on as no starting row at all.
    const std::optional<std::size_t> from =
        current >= 0 ? std::optional(static_cast<std::size_t>(current)) : std::nullopt;
    const core::Rows& shown = rows.shown();
    const std::optional<std::size_t> found = find_title(shown, text, from, direction, !again);
    if (found) table->set_current_row(static_cast<int>(*found), QAbstractItemView::PositionAtCenter);
    // Without a match the index passed is one past the last row: with 12 rows it is 12, which
    // belongs to no row, so no row can be taken for the current match.
    const auto [count, place] = title_matches(shown, text, found.value_or(shown.size()));
    find_bar_->show_count(place, count);
}

}  // namespace ostrevane::gui
