#pragma once

// The bookmark tree: a view of the rows model (gui/rows_model.h) that edits in place.
//
// Double-click, F2 or typing on a row edits its title or page; the colour cell asks for the
// colour dialog instead. Tab in a title's editor goes on to the same row's page, as across a
// spreadsheet row; outside an editor Tab and Shift+Tab move the focus between the window's
// controls as everywhere else, and never change the rows. Shift+F10 and the menu key open the
// context menu at the current row. The first column takes the width the three fixed columns leave, never
// less than its minimum and never less than the deepest row's indentation plus room for a
// readable title (the tree then scrolls sideways); every item starts expanded.

#include <QTreeView>

#include <cstddef>
#include <vector>

class QPushButton;

namespace ostrevane::gui {

class RowDelegate;
class RowsModel;
struct ViewState;

class BookmarkTree : public QTreeView {
    Q_OBJECT
public:
    BookmarkTree(RowsModel* model, QWidget* parent);
    using QTreeView::edit;
    void fit_first_column();
    // The tree's width at which every column shows whole, the title column at its least.
    int whole_width() const;

    // The current row's depth-first position in the shown list, or -1.
    int current_row() const;
    // The tree takes whatever height the window has to spare; it asks for no more than its
    // minimum, so that every other area fits at the smallest window without a scroll bar.
    QSize sizeHint() const override;
    // The depth-first positions of the selected rows, in ascending order.
    std::vector<std::size_t> selected_rows() const;
    // Makes the row at `position` current and selected and scrolls it into view, by the least
    // scroll or with the row in the middle; out of range: nothing.
    void set_current_row(int position, ScrollHint hint = QAbstractItemView::EnsureVisible);
    // A button in the middle of the empty tree, hidden until shown.
    QPushButton* placeholder() const { return placeholder_; }
    RowDelegate* delegate() const { return delegate_; }

signals:
    // The current row's position (-1 for none) whenever the current row changes, and after
    // every change of the shown list, whose row at that position may now hold other values.
    void current_row_changed(int row);
    // A double-click or F2 on a colour cell.
    void color_requested();

protected:
    bool event(QEvent* event) override;
    bool edit(const QModelIndex& index, EditTrigger trigger, QEvent* event) override;
    QModelIndex moveCursor(CursorAction action, Qt::KeyboardModifiers modifiers) override;
    void currentChanged(const QModelIndex& current, const QModelIndex& previous) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void announce_current();
    // What the tree shows of the rows, and showing it again after an undo or redo.
    ViewState view_state() const;
    void show_state(const ViewState& state);
    // Sets the first column's least width from the deepest row on show.
    void fit_deepest();
    // The first column's least width: its minimum, or the deepest row's indentation and room
    // for a readable title.
    int least_title_width() const;

    RowsModel* rows_;
    RowDelegate* delegate_;
    QPushButton* placeholder_;
    int deepest_ = 1;
};

}  // namespace ostrevane::gui
