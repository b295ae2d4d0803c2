/*
 * Shows a RowsModel as a tree with one flexible title column and three fixed ones, and speaks of
 * rows to the rest of the program by depth-first position. Resizes and model changes lead to the
 * width calculation, which rests on deepest_, the depth of the deepest shown row. A reset, layout
 * change, data change or move of the current row ends in announce_current(), so listeners hear of
 * new values even when the position stays the same. The constructor also hands the model two
 * callbacks that record and restore expansion, current row and selection.
 */
#include "gui/bookmark_tree.h"

#include "gui/row_delegate.h"
#include "gui/rows_model.h"

#include <QAction>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QPushButton>
#include <QScrollBar>

#include <algorithm>

namespace ostrevane::gui {
namespace {

// Width and minimum width of the first column and the widths of the others; only the first
// stretches.
constexpr int FIRST_COLUMN_WIDTH = 570;
constexpr int FIRST_COLUMN_MINIMUM = 300;
// Read as column - 1, so the order here is that of the columns after the title, and a further
// column needs its own entry.
constexpr int FIXED_WIDTHS[] = {145, 90, 110};
// Indentation per level: at depth 32 a title still starts within a wide screen's reach.
constexpr int INDENT = 14;
// Room for a readable title beside the deepest indentation.
constexpr int TITLE_ROOM = 240;

// With the widths above this gives 145 + 90 + 110 = 345 pixels.
int fixed_widths() {
    int fixed = 0;
    for (int width : FIXED_WIDTHS) fixed += width;
    return fixed;
}

}  // namespace

BookmarkTree::BookmarkTree(RowsModel* model, QWidget* parent)
    : QTreeView(parent), rows_(model), delegate_(new RowDelegate(this)), placeholder_(new QPushButton(viewport())) {
    setModel(model);
    // Several rows can be chosen together (Ctrl+click, Shift+click, Shift+arrows) for the
    // commands that act on all of them as one edit.
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setUniformRowHeights(true);
    setItemDelegate(delegate_);
    // Bars that are always on keep the viewport's size independent of the content, so fitting the
    // title column in resizeEvent() cannot set off another resize.
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    setIndentation(INDENT);
    // A double-click edits; it no longer folds a row away.
    setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                    QAbstractItemView::AnyKeyPressed);
    setExpandsOnDoubleClick(false);
    setDragDropMode(QAbstractItemView::InternalMove);
    setDefaultDropAction(Qt::MoveAction);
    setDropIndicatorShown(true);
    setContextMenuPolicy(Qt::CustomContextMenu);

    QHeaderView* heading = header();
    heading->setStretchLastSection(false);
    heading->setSectionsMovable(false);
    // The header's minimum holds for every section, so it must not exceed the narrowest fixed one:
    // min(90, 300) = 90. A minimum of 300 would widen all three fixed columns.
    heading->setMinimumSectionSize(std::min(FIXED_WIDTHS[1], FIRST_COLUMN_MINIMUM));
    heading->setSectionResizeMode(TITLE_COLUMN, QHeaderView::Interactive);
    heading->resizeSection(TITLE_COLUMN, FIRST_COLUMN_WIDTH);
    for (int column = PAGE_COLUMN; column < COLUMN_COUNT; ++column) {
        heading->setSectionResizeMode(column, QHeaderView::Fixed);
        heading->resizeSection(column, FIXED_WIDTHS[column - 1]);
    }

    // view_state() and show_state() are private; the model reaches them through these callbacks.
    rows_->set_view_hooks([this] { return view_state(); }, [this](const ViewState& state) { show_state(state); });
    placeholder_->hide();
    // Connected after setModel(), so the view's own reset, which forgets what was expanded, has
    // run before expandAll().
    connect(model, &QAbstractItemModel::modelReset, this, [this] {
        expandAll();
        fit_deepest();
        announce_current();
    });
    connect(model, &QAbstractItemModel::layoutChanged, this, [this] {
        fit_deepest();
        announce_current();
    });
    connect(model, &QAbstractItemModel::dataChanged, this, &BookmarkTree::announce_current);
}

// At depth 4 the indentation gives 4 * 14 + 240 = 296, so the minimum of 300 holds; at depth 5 it
// gives 310 and takes over.
int BookmarkTree::least_title_width() const {
    return std::max(FIRST_COLUMN_MINIMUM, deepest_ * indentation() + TITLE_ROOM);
}

// The vertical bar is always shown, so its width counts even for a short list. Its size hint
// serves before the first layout too.
int BookmarkTree::whole_width() const {
    return least_title_width() + fixed_widths() + verticalScrollBar()->sizeHint().width() + 2 * frameWidth();
}

// A viewport 1000 wide leaves 1000 - 345 = 655 for titles. One 500 wide leaves 155, so the least
// width wins and the tree scrolls sideways. A width the user dragged is replaced.
void BookmarkTree::fit_first_column() {
    header()->resizeSection(TITLE_COLUMN, std::max(least_title_width(), viewport()->width() - fixed_widths()));
}

void BookmarkTree::fit_deepest() {
    // Starting at 1 gives an empty list the same depth as a flat one.
    int deepest = 1;
    for (const auto& row : rows_->shown()) deepest = std::max(deepest, row.depth);
    // An unchanged depth leaves the column alone, so a width the user dragged survives such edits.
    if (deepest == deepest_) return;
    deepest_ = deepest;
    fit_first_column();
}

QSize BookmarkTree::sizeHint() const {
    QSize hint = QTreeView::sizeHint();
    hint.setHeight(minimumSizeHint().height());
    return hint;
}

int BookmarkTree::current_row() const { return rows_->position(currentIndex()); }

std::vector<std::size_t> BookmarkTree::selected_rows() const {
    std::vector<std::size_t> chosen;
    for (const QModelIndex& index : selectionModel()->selectedRows()) {
        const int at = rows_->position(index);
        if (at >= 0) chosen.push_back(static_cast<std::size_t>(at));
    }
    // The selection model does not promise rows from top to bottom, but callers are promised
    // ascending positions.
    std::sort(chosen.begin(), chosen.end());
    return chosen;
}

void BookmarkTree::set_current_row(int position, ScrollHint hint) {
    // Tested before the cast below, which would turn -1 into a huge unsigned position.
    if (position < 0) return;
    const QModelIndex index = rows_->index_at(static_cast<std::size_t>(position));
    if (!index.isValid()) return;
    // The row alone is chosen, as a plain click would choose it.
    selectionModel()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    // QTreeView also opens folded ancestors here, so a row inside a closed branch comes into view.
    scrollTo(index, hint);
}

bool BookmarkTree::event(QEvent* event) {
    if (event->type() == QEvent::KeyPress && state() != QAbstractItemView::EditingState) {
        const auto* key = static_cast<QKeyEvent*>(event);
        // Shift+F10 and the menu key open the context menu at the current row, as a right
        // click there would.
        if ((key->key() == Qt::Key_F10 && key->modifiers() == Qt::ShiftModifier) ||
            (key->key() == Qt::Key_Menu && key->modifiers() == Qt::NoModifier)) {
            // In viewport coordinates, as the signal expects for a scroll area. Without a current
            // row the rectangle is invalid and the menu opens at the centre.
            const QRect row = visualRect(currentIndex());
            emit customContextMenuRequested(row.isValid() ? row.center() : viewport()->rect().center());
            return true;
        }
    }
    return QTreeView::event(event);
}

// False tells the view that no editor was opened. Typing on a colour cell, or any trigger while
// the rows are not being edited, takes the ordinary path.
bool BookmarkTree::edit(const QModelIndex& index, EditTrigger trigger, QEvent* event) {
    if (index.column() == COLOR_COLUMN && rows_->editing() &&
        (trigger == QAbstractItemView::DoubleClicked || trigger == QAbstractItemView::EditKeyPressed)) {
        emit color_requested();
        return false;
    }
    return QTreeView::edit(index, trigger, event);
}

// When Tab closes an editor, the view asks for MoveNext and edits the index it gets. The base
// class would go down a row, so the step between title and page is made here.
QModelIndex BookmarkTree::moveCursor(CursorAction action, Qt::KeyboardModifiers modifiers) {
    const QModelIndex current = currentIndex();
    if (current.isValid() && action == QAbstractItemView::MoveNext && current.column() == TITLE_COLUMN) {
        return current.siblingAtColumn(PAGE_COLUMN);
    }
    if (current.isValid() && action == QAbstractItemView::MovePrevious && current.column() == PAGE_COLUMN) {
        return current.siblingAtColumn(TITLE_COLUMN);
    }
    return QTreeView::moveCursor(action, modifiers);
}

void BookmarkTree::currentChanged(const QModelIndex& current, const QModelIndex& previous) {
    QTreeView::currentChanged(current, previous);
    announce_current();
}

void BookmarkTree::resizeEvent(QResizeEvent* event) {
    QTreeView::resizeEvent(event);
    fit_first_column();
    // The button takes its final size first, because the centring below uses it.
    placeholder_->adjustSize();
    placeholder_->move((viewport()->width() - placeholder_->width()) / 2,
                       (viewport()->height() - placeholder_->height()) / 2);
}

void BookmarkTree::announce_current() { emit current_row_changed(current_row()); }

ViewState BookmarkTree::view_state() const {
    ViewState state;
    const std::size_t count = rows_->shown().size();
    // One flag for each shown row, by position; a row without children stays false.
    state.expanded.assign(count, false);
    for (std::size_t p = 0; p < count; ++p) {
        const QModelIndex index = rows_->index_at(p);
        if (rows_->hasChildren(index)) state.expanded[p] = isExpanded(index);
    }
    state.current = current_row();
    state.selected = selected_rows();
    return state;
}

void BookmarkTree::show_state(const ViewState& state) {
    // The recorded and shown lists may differ in length; only positions present in both are
    // restored.
    const std::size_t count = std::min(state.expanded.size(), rows_->shown().size());
    for (std::size_t p = 0; p < count; ++p) {
        const QModelIndex index = rows_->index_at(p);
        // Rows that stayed keep their state; only those put back need it set.
        if (rows_->hasChildren(index) && isExpanded(index) != state.expanded[p]) setExpanded(index, state.expanded[p]);
    }
    if (state.current >= 0) {
        set_current_row(state.current);
    } else {
        setCurrentIndex({});
    }
    // This must follow set_current_row(), which clears the selection. With current row 5 and
    // selection 2, 5, 6, the tree first holds only 5, then gains the others.
    for (std::size_t p : state.selected) {
        const QModelIndex index = rows_->index_at(p);
        if (index.isValid()) selectionModel()->select(index, QItemSelectionModel::Select | QItemSelectionModel::Rows);
    }
}

}  // namespace ostrevane::gui
