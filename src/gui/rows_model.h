#pragma once

// The window's rows and the tree's view of them.
//
// The rows, with their history of edits, live here and change only through whole edits that
// the row gate has judged (core/row_editing.h). The tree sees a list through Qt's item-model
// interface: depth-first rows arranged by depth, four columns. That list is the rows
// themselves, or, after a preview, a copy of the plan's rows (their pages shifted by the
// offset); an edit always acts on the rows, and once made the tree shows the rows again.
//
// An index's internal id is its row's depth-first position in the shown list. Every change of
// the list's shape remaps the persistent indexes (selection, current row, expanded items) by
// where each row went, so a moved or re-indented bookmark keeps them.

#include "core/row_editing.h"
#include "core/rows.h"

#include <QAbstractItemModel>
#include <QIcon>
#include <QString>

#include <cstddef>
#include <functional>
#include <optional>
#include <vector>

namespace ostrevane::gui {

// The tree's columns, in order.
enum Column { TITLE_COLUMN = 0, PAGE_COLUMN = 1, COLOR_COLUMN = 2, STYLE_COLUMN = 3, COLUMN_COUNT = 4 };

// The type of a dragged row; it never leaves this process.
inline constexpr const char* ROW_MIME_TYPE = "application/x-ostrevane-bookmark-row";

// A mark beside a row's title: an icon, and the sentence its tooltip gives.
struct RowNote {
    QIcon icon;
    QString tip;
};

// What a view showed of the rows: by depth-first position, which rows were expanded, and
// which row was current (-1 for none).
struct ViewState {
    std::vector<bool> expanded;
    int current = -1;
    // The chosen rows, the current one among them, by depth-first position.
    std::vector<std::size_t> selected;
};

class RowsModel : public QAbstractItemModel {
    Q_OBJECT
public:
    explicit RowsModel(QObject* parent = nullptr);

    // ---- the rows ----
    const core::Rows& list() const { return edited_.rows(); }
    // A new list (read from a source or imported) with a new history; the tree shows it.
    void load(core::Rows rows);
    bool can_undo() const { return edited_.can_undo(); }
    bool can_redo() const { return edited_.can_redo(); }

    // ---- what the tree shows ----
    // Shows `shown`. A list equal to the rows shows the rows themselves, and when the tree
    // already does so nothing changes. Any other list is copied. A list shaped as the one on
    // show only changes values (the current row and folded items stay); one of another shape
    // is shown with every item expanded.
    void display(const core::Rows& shown);
    const core::Rows& shown() const { return shown_ ? *shown_ : edited_.rows(); }
    // Notes beside the titles of the shown list, by position; none beyond the vector's end.
    void set_notes(std::vector<RowNote> notes);
    const RowNote* note(std::size_t position) const;
    // The depth-first position of an index's row, or -1 for none.
    int position(const QModelIndex& index) const;
    QModelIndex index_at(std::size_t position, int column = TITLE_COLUMN) const;

    // ---- edits ----
    // Whether edits are taken: switched off while a job runs, and never taken while the tree
    // shows a list shaped otherwise than the rows.
    void set_editing(bool on) { editing_ = on; }
    bool editing() const;
    // Whether an edit exists, edits are taken and the row gate passes the list it gives.
    bool offers(std::optional<core::RowEdit> edit) const;
    // Applies an edit built on list(). A refusal by the gate emits `refused` with its sentence
    // and changes nothing. Returns whether the rows changed.
    bool apply(std::optional<core::RowEdit> edit);
    bool undo();
    bool redo();
    // How the view tells what it shows and shows it again. Every step of the history keeps
    // what the view showed before it, so that undo and redo bring back the expanded rows and
    // the current row the user saw, restored rows included.
    void set_view_hooks(std::function<ViewState()> capture, std::function<void(const ViewState&)> restore);
    // The row gate's sentence for the cell at `index` holding `value`, or nothing when it
    // would be taken; nothing changes.
    std::optional<QString> refusal(const QModelIndex& index, const QVariant& value) const;
    // The sentence for typed text that is no value of its column at all (a page that is not a
    // whole number), before the row gate is asked.
    std::optional<QString> typed_refusal(const QModelIndex& index, const QVariant& value) const;

    // ---- Qt's item-model interface ----
    QModelIndex index(int row, int column, const QModelIndex& parent = {}) const override;
    QModelIndex parent(const QModelIndex& child) const override;
    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    bool hasChildren(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    // Title, page and colour take text; a value the row gate refuses emits `refused`.
    bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;
    // Dragging moves a row with its descendants. The drop makes the whole move as one edit,
    // so there is deliberately no removeRows: the view's removal of the dragged row after a
    // move finds nothing to remove.
    Qt::DropActions supportedDragActions() const override { return Qt::MoveAction; }
    Qt::DropActions supportedDropActions() const override { return Qt::MoveAction; }
    QStringList mimeTypes() const override;
    QMimeData* mimeData(const QModelIndexList& indexes) const override;
    bool canDropMimeData(const QMimeData* data, Qt::DropAction action, int row, int column,
                         const QModelIndex& parent) const override;
    bool dropMimeData(const QMimeData* data, Qt::DropAction action, int row, int column,
                      const QModelIndex& parent) override;

signals:
    // After an edit, undo or redo changed the rows. `first_new` is the position of the first
    // row that continues no earlier row (an inserted or restored one), or -1; `at` is where
    // the change began.
    void rows_edited(int first_new, int at);
    void refused(const QString& sentence);
    // After load: a new list with a new history.
    void rows_loaded();

private:
    // The edit a drop at (row, parent) would make.
    std::optional<core::RowEdit> drop_edit(const QMimeData* data, int row, const QModelIndex& parent) const;
    std::optional<core::RowEdit> cell_edit(const QModelIndex& index, const QVariant& value) const;
    // Rebuilds the parent and child tables of the shown list.
    void rebuild();
    // Shows `shown` (the rows themselves when `own`), keeping the view's state when it has the
    // shape already shown.
    void show_list(const core::Rows& shown, bool own);
    // Makes a change of the rows, given as a step that returns its reverse edit.
    // Carries the tree across it: as changed values only when `values` says the shape stays;
    // with `restore_to`, what the view showed then is shown again.
    template <class Change>
    void follow(Change change, bool values, const ViewState* restore_to = nullptr);
    ViewState captured() const;

    core::EditedRows edited_;
    std::optional<core::Rows> shown_;
    std::vector<RowNote> notes_;
    bool same_shape_ = true;  // the shown list has the rows' length and depths
    bool editing_ = true;
    std::function<ViewState()> capture_;
    std::function<void(const ViewState&)> restore_;
    // What the view showed before each step that can be undone, and before each that can be
    // redone, in the order of the history's own steps.
    std::vector<ViewState> view_undo_;
    std::vector<ViewState> view_redo_;
    unsigned long generation_ = 0;  // counts changes, so a stale drag finds nothing

    // Of the shown list, by position: the parent's position (-1 at the top level) and the
    // row's number among its siblings; and the children of each position, the top level last.
    std::vector<int> parent_;
    std::vector<int> row_in_parent_;
    std::vector<int> child_start_;  // children of p are children_[child_start_[p] .. child_start_[p + 1])
    std::vector<int> children_;
};

}  // namespace ostrevane::gui
