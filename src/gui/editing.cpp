// Editing the rows in the tree: cells in place, the structure, colours and styles, undo and
// redo. Every change is one judged edit of the rows model; any edit drops the plan exactly as
// a change of the target or the offset does, and no file is touched.
#include "gui/app.h"

#include "gui/bookmark_tree.h"
#include "gui/main_window.h"
#include "gui/row_delegate.h"

#include <QAction>
#include <QItemSelectionModel>
#include <QMenu>
#include <QPushButton>

#include <algorithm>
#include <functional>

namespace ostrevane::gui {
namespace {

// F2 edits the cell it is pressed on, so the title's command shows the key without taking it.
constexpr const char* EDIT_TITLE = "Edit title\tF2";
constexpr const char* EDIT_PAGE = "Edit page";
constexpr const char* COLOR = "Color\u2026";
constexpr const char* BOLD = "Bold";
constexpr const char* ITALIC = "Italic";
constexpr const char* INSERT = "Add bookmark after";
constexpr const char* ADD_CHILD = "Add child bookmark";
constexpr const char* REMOVE = "Delete bookmark";
constexpr const char* MOVE_UP = "Move up";
constexpr const char* MOVE_DOWN = "Move down";
constexpr const char* INDENT = "Indent";
constexpr const char* OUTDENT = "Outdent";
constexpr const char* UNDO = "Undo";
constexpr const char* REDO = "Redo";
constexpr const char* NEW_LIST = "New bookmark list";
constexpr const char* COLOR_TITLE = "Bookmark color";
constexpr const char* EDITED_FROM = "Edited in window (from ";
constexpr const char* EDITED = "Edited in the window. Preview the mapping before saving.";
// Rows begun in an empty window came from no file: the lines that name an origin or ask for a
// file to begin with say so instead.
constexpr const char* MADE_HERE = "Made in window";
constexpr const char* MADE_HERE_MAPPING = "Rows made in the window. Choose a target PDF and preview before saving.";

using Make = std::optional<core::RowEdit> (*)(const core::Rows&, std::size_t);
using MakeMany = std::optional<core::RowEdit> (*)(const core::Rows&, const std::vector<std::size_t>&);

}  // namespace

void App::_build_edit_actions() {
    EditActions& a = edit_actions;
    // Commands on a row answer their keys only while the tree itself has the focus, so that an
    // open cell editor or a text field keeps Delete, Insert and the arrows to itself. Undo,
    // redo and a new list answer in the whole window; a text field still takes its own Ctrl+Z.
    const auto make = [this](const char* text, QWidget* owner, const QList<QKeySequence>& keys,
                             std::function<void()> command) {
        auto* action = new QAction(QString::fromUtf8(text), owner);
        action->setShortcuts(keys);
        action->setShortcutContext(owner == table ? Qt::WidgetShortcut : Qt::WindowShortcut);
        owner->addAction(action);
        connect(action, &QAction::triggered, this, std::move(command));
        return action;
    };
    const auto edit_column = [this](int column) {
        return [this, column] {
            const int current = table->current_row();
            if (current >= 0) table->edit(rows.index_at(static_cast<std::size_t>(current), column));
        };
    };
    a.edit_title = make(EDIT_TITLE, table, {}, edit_column(TITLE_COLUMN));
    a.edit_page = make(EDIT_PAGE, table, {Qt::SHIFT | Qt::Key_F2}, edit_column(PAGE_COLUMN));
    a.color = make(COLOR, table, {Qt::CTRL | Qt::SHIFT | Qt::Key_C}, [this] { choose_color(); });
    a.bold = make(BOLD, table, {Qt::CTRL | Qt::Key_B}, [this] { toggle_bold(); });
    a.italic = make(ITALIC, table, {Qt::CTRL | Qt::Key_I}, [this] { toggle_italic(); });
    a.bold->setCheckable(true);
    a.italic->setCheckable(true);
    a.insert = make(INSERT, table, {Qt::Key_Insert, Qt::CTRL | Qt::Key_Return, Qt::CTRL | Qt::Key_Enter},
                    [this] { insert_row(); });
    a.add_child = make(ADD_CHILD, table, {Qt::SHIFT | Qt::Key_Insert, Qt::CTRL | Qt::SHIFT | Qt::Key_Return},
                       [this] { add_child_row(); });
    a.remove = make(REMOVE, table, {Qt::Key_Delete}, [this] { delete_row(); });
    a.move_up = make(MOVE_UP, table, {Qt::ALT | Qt::Key_Up}, [this] { move_row_up(); });
    a.move_down = make(MOVE_DOWN, table, {Qt::ALT | Qt::Key_Down}, [this] { move_row_down(); });
    a.indent = make(INDENT, table, {Qt::ALT | Qt::Key_Right}, [this] { indent_row(); });
    a.outdent = make(OUTDENT, table, {Qt::ALT | Qt::Key_Left}, [this] { outdent_row(); });
    a.undo = make(UNDO, root, {Qt::CTRL | Qt::Key_Z}, [this] { undo(); });
    a.redo = make(REDO, root, {Qt::CTRL | Qt::SHIFT | Qt::Key_Z, Qt::CTRL | Qt::Key_Y}, [this] { redo(); });
    a.new_list = make(NEW_LIST, root, {Qt::CTRL | Qt::Key_N}, [this] { new_list(); });

    a.menu = new QMenu(table);
    const QList<QList<QAction*>> groups = {{a.edit_title, a.edit_page, a.color, a.bold, a.italic},
                                           {a.insert, a.add_child, a.remove},
                                           {a.move_up, a.move_down, a.indent, a.outdent},
                                           {a.undo, a.redo},
                                           {a.new_list}};
    for (const auto& group : groups) {
        if (!a.menu->isEmpty()) a.menu->addSeparator();
        a.menu->addActions(group);
    }
    connect(table, &QWidget::customContextMenuRequested, this, [this](const QPoint& at) {
        _update_edit_actions();
        edit_actions.menu->popup(table->viewport()->mapToGlobal(at));
    });

    table->placeholder()->setText(QString::fromUtf8(NEW_LIST));
    connect(table->placeholder(), &QPushButton::clicked, this, [this] { new_list(); });
    connect(table, &BookmarkTree::current_row_changed, this, [this] { _update_edit_actions(); });
    connect(table->selectionModel(), &QItemSelectionModel::selectionChanged, this, [this] { _update_edit_actions(); });
    connect(table, &BookmarkTree::color_requested, this, [this] { choose_color(); });
    connect(&rows, &RowsModel::rows_edited, this, &App::_rows_edited);
    connect(&rows, &RowsModel::rows_loaded, this, [this] { _update_edit_actions(); });
    // A refused value names its row, as a refused preview does: the tree goes to that row.
    connect(&rows, &RowsModel::refused, this, [this](const QString& sentence) {
        status_before_typing_.reset();
        status.set(sentence);
        select_named_row(sentence);
    });
    table->delegate()->on_typed = [this](const std::optional<QString>& sentence) { _typed(sentence); };
    // An editor closed without storing its value takes its sentence away with it.
    connect(table->delegate(), &QAbstractItemDelegate::closeEditor, this, [this] { _typed(std::nullopt); });
    _update_edit_actions();
}

void App::new_list() {
    if (!rows.editing() || !_may_replace_rows({Replacing::new_list, {}})) return;
    if (rows.apply(core::new_list(rows.list()))) table->edit(table->currentIndex());
}

void App::insert_row() {
    if (rows.list().empty()) {
        new_list();
        return;
    }
    _edit_current(core::insert_after, true);
}

void App::add_child_row() { _edit_current(core::add_child, true); }
void App::delete_row() { _edit_chosen(core::remove_rows, core::remove_subtree); }
void App::move_row_up() { _edit_current(core::move_up, false); }
void App::move_row_down() { _edit_current(core::move_down, false); }
void App::indent_row() { _edit_chosen(core::indent_rows, core::indent); }
void App::outdent_row() { _edit_chosen(core::outdent_rows, core::outdent); }
void App::toggle_bold() { _restyle_current(&core::BookmarkRow::bold); }
void App::toggle_italic() { _restyle_current(&core::BookmarkRow::italic); }

void App::choose_color() {
    const int current = table->current_row();
    if (current < 0 || !rows.editing()) return;
    const auto at = static_cast<std::size_t>(current);
    const std::vector<std::size_t> chosen_rows = _chosen_rows();
    const QString chosen = dialogs_->color(root, COLOR_TITLE, QString::fromStdString(rows.list()[at].color));
    // The dialog is modal, but a job's poll may have run meanwhile: look again.
    if (chosen.isEmpty() || !rows.editing() || at >= rows.list().size() || _chosen_rows() != chosen_rows) return;
    const std::string color = chosen.toStdString();
    rows.apply(core::change_rows(rows.list(), chosen_rows, [&color](core::BookmarkRow& row) { row.color = color; }));
}

std::vector<std::size_t> App::_chosen_rows() const {
    std::vector<std::size_t> chosen = table->selected_rows();
    const int current = table->current_row();
    // One row chosen is the current row, whether or not it shows as selected.
    if (chosen.size() <= 1) {
        chosen.clear();
        if (current >= 0) chosen.push_back(static_cast<std::size_t>(current));
    }
    return chosen;
}

void App::_edit_chosen(MakeMany many, Make one) {
    const std::vector<std::size_t> chosen = _chosen_rows();
    if (chosen.size() <= 1) {
        _edit_current(one, false);
        return;
    }
    if (rows.offers(many(rows.list(), chosen))) rows.apply(many(rows.list(), chosen));
}

void App::undo() { rows.undo(); }
void App::redo() { rows.redo(); }

void App::_edit_current(Make make, bool open_title) {
    const int current = table->current_row();
    if (current < 0) return;
    const auto at = static_cast<std::size_t>(current);
    if (!rows.offers(make(rows.list(), at))) return;
    if (rows.apply(make(rows.list(), at)) && open_title) table->edit(table->currentIndex());
}

void App::_restyle_current(bool core::BookmarkRow::*style) {
    const std::vector<std::size_t> chosen = _chosen_rows();
    if (chosen.empty() || !rows.editing()) return;
    // On when any chosen row lacks it, off when all have it, as a text editor's bold button.
    const bool all = std::all_of(chosen.begin(), chosen.end(), [&](std::size_t p) { return rows.list()[p].*style; });
    rows.apply(core::change_rows(rows.list(), chosen, [style, all](core::BookmarkRow& row) { row.*style = !all; }));
}

void App::_rows_edited(int first_new, int at) {
    status_before_typing_.reset();
    invalidate();
    rows_origin.set(_origin_line());
    // Rows begun in an empty window ask for no file to begin with; undoing every edit of them
    // gives the first words back.
    const bool from_nothing = session_.loaded_origin().empty();
    if (rows.can_undo() && from_nothing && mapping_says_ == MappingSays::initial) {
        mapping.set(MADE_HERE_MAPPING);
        mapping_says_ = MappingSays::made_here;
    } else if (!rows.can_undo() && mapping_says_ == MappingSays::made_here) {
        mapping.set(INITIAL_MAPPING);
        mapping_says_ = MappingSays::initial;
    }
    status.set(EDITED);
    const int count = static_cast<int>(rows.list().size());
    if (first_new >= 0) {
        table->set_current_row(first_new);
    } else if (table->current_row() < 0 && count > 0) {
        table->set_current_row(std::min(at, count - 1));
    } else {
        table->scrollTo(table->currentIndex());
    }
    _update_edit_actions();
}

void App::rows_loaded_from(const QString& origin) {
    session_.loaded_from(origin.toStdString());
    rows_origin.set(_origin_line());
}

QString App::_origin_line() const {
    // The origin names where the rows came from, once, however many edits followed; undoing
    // every edit gives the rows as loaded and their own origin back.
    const QString loaded = QString::fromStdString(session_.loaded_origin());
    if (rows.can_undo()) return loaded.isEmpty() ? QString(MADE_HERE) : EDITED_FROM + loaded + ")";
    return loaded.isEmpty() ? QString(INITIAL_ROWS_ORIGIN) : loaded;
}

void App::_typed(const std::optional<QString>& sentence) {
    if (sentence) {
        if (!status_before_typing_) status_before_typing_ = StatusLine{status.get(), status_says_ready_};
        status.set(*sentence);
    } else if (status_before_typing_) {
        status.set(status_before_typing_->text);
        status_says_ready_ = status_before_typing_->says_ready;
        status_before_typing_.reset();
    }
}

void App::_update_edit_actions() {
    rows.set_editing(!job);
    const bool editing = rows.editing();
    const core::Rows& list = rows.list();
    const int current = table->current_row();
    const bool at_row = editing && current >= 0 && static_cast<std::size_t>(current) < list.size();
    const auto at = static_cast<std::size_t>(std::max(current, 0));
    const auto offered = [&](Make make) { return at_row && rows.offers(make(list, at)); };
    // Several rows chosen: the commands that act on all of them are offered for all of them.
    const std::vector<std::size_t> chosen = at_row ? _chosen_rows() : std::vector<std::size_t>{};
    const bool several = chosen.size() > 1;
    const auto offered_all = [&](MakeMany many, Make one) { return several ? rows.offers(many(list, chosen)) : offered(one); };
    const auto all = [&](bool core::BookmarkRow::*style) {
        return at_row && std::all_of(chosen.begin(), chosen.end(), [&](std::size_t p) { return list[p].*style; });
    };
    EditActions& a = edit_actions;
    for (QAction* action : {a.edit_title, a.edit_page, a.color, a.bold, a.italic}) action->setEnabled(at_row);
    a.bold->setChecked(all(&core::BookmarkRow::bold));
    a.italic->setChecked(all(&core::BookmarkRow::italic));
    a.insert->setEnabled(editing && (list.empty() || offered(core::insert_after)));
    a.add_child->setEnabled(offered(core::add_child));
    a.remove->setEnabled(offered_all(core::remove_rows, core::remove_subtree));
    a.move_up->setEnabled(offered(core::move_up));
    a.move_down->setEnabled(offered(core::move_down));
    a.indent->setEnabled(offered_all(core::indent_rows, core::indent));
    a.outdent->setEnabled(offered_all(core::outdent_rows, core::outdent));
    a.undo->setEnabled(editing && rows.can_undo());
    a.redo->setEnabled(editing && rows.can_redo());
    a.new_list->setEnabled(editing);
    // Offered in the empty tree of a PDF without bookmarks, as well as on Ctrl+N.
    table->placeholder()->setVisible(editing && list.empty() && rows.shown().empty() && source_path.has_value());
    _offer_shown_page();
}

}  // namespace ostrevane::gui
