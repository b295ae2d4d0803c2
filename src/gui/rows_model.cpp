/*
 * Presents a flat, depth-first list of bookmark rows to Qt as a tree and turns typed cells and
 * drops into edits of those rows. rebuild() derives the parent and child tables from the depths,
 * and index(), parent(), rowCount(), set_notes() and drop_edit() read them, so they must be
 * rebuilt whenever the shown list changes shape. cell_edit() and drop_edit() only build an edit;
 * apply() has it judged, then follow() performs it and carries the view's indexes across, as it
 * does for undo() and redo(). same_shape_ ties the two lists together: only while it is true does
 * a position in the shown list name the same row in list().
 */
#include "gui/rows_model.h"

#include "core/errors.h"
#include "gui/look.h"

#include <QColor>
#include <QCoreApplication>
#include <QFont>
#include <QMimeData>
#include <QRegularExpression>

#include <algorithm>
#include <limits>

namespace ostrevane::gui {
namespace {

// headerData() indexes this by section, so the order must match the Column enum.
constexpr const char* HEADINGS[COLUMN_COUNT] = {"Bookmark title / hierarchy", "Physical PDF page", "Color", "Style"};
// While a plan is shown its pages are the target's, and the page column says so.
constexpr const char* PLANNED_PAGE_HEADING = "Target PDF page";
constexpr const char* PLANNED_PAGE_HEADING_TIP = "Pages in the target PDF, as the preview planned them";
// data() fills %1 with the shown page and %2 with the row's own: a plan's 12 over an own page of
// 10 puts 12 first.
constexpr const char* PLANNED_PAGE_TIP = "Page %1 of the target, as planned; the row's own page is %2";

// Where a row at `position` before a change stands after it, given the change's reverse edit
// (whose inserted rows are the rows the change replaced); nothing when it is gone.
std::optional<std::size_t> followed(const core::RowEdit& reverse, std::size_t position) {
    // Rows ahead of the change keep their place.
    if (position < reverse.at) return position;
    const std::size_t replaced_end = reverse.at + reverse.inserted.size();
    // Rows behind the change shift by the difference in length. If one row at 2 became three,
    // inserted holds 1 and removed is 3, so old row 5 lands at 5 - 1 + 3 = 7. Subtracting first
    // cannot go below zero, because position is at least replaced_end here.
    if (position >= replaced_end) return position - reverse.inserted.size() + reverse.removed;
    // An origin is an offset within the block the change put in, not a position in the list, hence
    // the addition of reverse.at below.
    const std::size_t origin = reverse.origins[position - reverse.at];
    if (origin == core::NEW_ROW) return std::nullopt;
    return reverse.at + origin;
}

// The first row a change put in that continues none it replaced, or -1.
int first_new(const core::RowEdit& reverse) {
    // One flag for each row the change put in; reverse.removed is their number, because undoing
    // the change would take them out again. With at 4, removed 3 and origins 0 and 2, the flags
    // are true, false, true and the result is 5.
    std::vector<bool> continued(reverse.removed, false);
    for (std::size_t origin : reverse.origins) {
        if (origin != core::NEW_ROW) continued[origin] = true;
    }
    const auto fresh = std::find(continued.begin(), continued.end(), false);
    if (fresh == continued.end()) return -1;
    return static_cast<int>(reverse.at + static_cast<std::size_t>(fresh - continued.begin()));
}

// Whether an edit changes values only: the same rows at the same depths.
bool values_only(const core::Rows& rows, const core::RowEdit& edit) {
    // Equal counts are not enough: each row must also continue the one at its own offset, or a
    // swap of two rows at one depth would pass as a change of values and persistent indexes would
    // stay on the wrong rows.
    if (edit.removed != edit.inserted.size()) return false;
    for (std::size_t k = 0; k < edit.removed; ++k) {
        if (edit.origins[k] != k || edit.inserted[k].depth != rows[edit.at + k].depth) return false;
    }
    return true;
}

// The four-iterator form of std::equal also compares lengths, so a list that is merely a prefix of
// the other is a different shape.
bool same_shape(const core::Rows& a, const core::Rows& b) {
    return std::equal(a.begin(), a.end(), b.begin(), b.end(),
                      [](const core::BookmarkRow& x, const core::BookmarkRow& y) { return x.depth == y.depth; });
}

constexpr const char* PAGE_NOT_WHOLE = "page must be a whole number, for example 12.";

// A sign is let through, so "-3" counts as whole here; page_number() then turns it into 0 and
// leaves the refusal to the gate. "12.5" and empty text do not match.
bool whole_number(const QString& text) {
    static const QRegularExpression whole(QStringLiteral("^\\s*[+-]?[0-9]+\\s*$"));
    return whole.match(text).hasMatch();
}

// A typed page: a whole number, or 0 (which the row gate refuses as a page) for anything else.
int page_number(const QString& text) {
    // Parsing in 64 bits lets a number too large for int be noticed rather than cut short:
    // 3000000000 parses, exceeds the int maximum and becomes 0. Text too long even for 64 bits
    // fails the parse and also gives 0.
    bool ok = false;
    const qlonglong value = text.trimmed().toLongLong(&ok, 10);
    if (!ok || value < 0 || value > std::numeric_limits<int>::max()) return 0;
    return static_cast<int>(value);
}

}  // namespace

// Even an empty list needs its tables: rebuild() leaves child_start_ as two zeros, which lets
// rowCount() and index() look up the top level without a special case.
RowsModel::RowsModel(QObject* parent) : QAbstractItemModel(parent) { rebuild(); }

void RowsModel::load(core::Rows rows) {
    // Everything that describes the list is replaced between the begin and end of the reset, so
    // views never read new rows through old tables.
    beginResetModel();
    edited_ = core::EditedRows(std::move(rows));
    // The saved view states belong to steps of the old history and would not match the steps of
    // the new one.
    view_undo_.clear();
    view_redo_.clear();
    shown_.reset();
    same_shape_ = true;
    ++generation_;
    rebuild();
    endResetModel();
    emit rows_loaded();
}

void RowsModel::display(const core::Rows& shown) {
    const bool own = shown == list();
    // Returning before the counter moves keeps a drag in progress valid when nothing changes.
    if (own && !shown_) return;
    ++generation_;
    // Remembered before show_list() alters shown_, because the page column's heading depends only
    // on whether a separate list is on show.
    const bool planned_before = shown_.has_value();
    show_list(shown, own);
    if (planned_before != shown_.has_value()) emit headerDataChanged(Qt::Horizontal, PAGE_COLUMN, PAGE_COLUMN);
}

void RowsModel::show_list(const core::Rows& shown, bool own) {
    // A list of the shape already shown (a plan's rows over the rows, or back) only changes
    // values: the current row, the selection and what is folded stay.
    if (same_shape(shown, this->shown())) {
        // rebuild() is not needed on this path: the tables depend on depths alone, and each
        // index's internal id still names the same position.
        emit layoutAboutToBeChanged();
        if (own) {
            shown_.reset();
        } else {
            shown_ = shown;
        }
        // Compared with the rows, not with the list shown before: one plan may replace another of
        // equal shape while both differ from the rows, and editing then stays off.
        same_shape_ = same_shape(shown, list());
        emit layoutChanged();
        return;
    }
    // With another shape, old positions say nothing about the new rows, so the indexes are dropped
    // by a reset instead of being remapped.
    beginResetModel();
    if (own) {
        shown_.reset();
    } else {
        shown_ = shown;
    }
    same_shape_ = same_shape(shown, list());
    rebuild();
    endResetModel();
}

void RowsModel::set_notes(std::vector<RowNote> notes) {
    // Going from some notes to none must still pass, so that the old icons are repainted away.
    if (notes.empty() && notes_.empty()) return;
    notes_ = std::move(notes);
    // One change per run of siblings, as the item-model interface wants its ranges.
    for (std::size_t slot = 0; slot + 1 < child_start_.size(); ++slot) {
        // Slots 0 to n - 1 hold the children of each row and slot n holds the top level, so this
        // loop reaches every row once. A row without children gives last < first and is skipped.
        const int first = child_start_[slot];
        const int last = child_start_[slot + 1] - 1;
        if (last < first) continue;
        emit dataChanged(index_at(static_cast<std::size_t>(children_[static_cast<std::size_t>(first)]), TITLE_COLUMN),
                         index_at(static_cast<std::size_t>(children_[static_cast<std::size_t>(last)]), PAGE_COLUMN));
    }
}

const RowNote* RowsModel::note(std::size_t position) const {
    // Checked against both lengths, since the notes are set separately from the list and may be
    // fewer or more than its rows. The pointer is good only until the notes are next replaced.
    return position < notes_.size() && position < parent_.size() ? &notes_[position] : nullptr;
}

int RowsModel::position(const QModelIndex& index) const {
    // Indexes of another model are turned away because their internal id need not be a position in
    // this list.
    if (!index.isValid() || index.model() != this) return -1;
    return static_cast<int>(index.internalId());
}

QModelIndex RowsModel::index_at(std::size_t position, int column) const {
    if (position >= parent_.size() || column < 0 || column >= COLUMN_COUNT) return {};
    return createIndex(row_in_parent_[position], column, static_cast<quintptr>(position));
}

bool RowsModel::editing() const { return editing_ && same_shape_; }

bool RowsModel::offers(std::optional<core::RowEdit> edit) const {
    // Asks the gate without emitting refused, which suits canDropMimeData(), called repeatedly
    // while a drag hovers.
    return editing() && core::acceptable(list(), std::move(edit));
}

bool RowsModel::apply(std::optional<core::RowEdit> edit) {
    if (!edit || !editing()) return false;
    try {
        core::judge(list(), *edit);
    } catch (const core::PatchError& refusal) {
        emit refused(QString::fromUtf8(refusal.what()));
        return false;
    }
    // Must be worked out before follow(), which moves the edit away and changes the rows it is
    // compared with.
    const bool values = values_only(list(), *edit);
    // Captured while the tree still shows the old rows, since its positions refer to them. It
    // joins the undo stack only after the edit has gone through.
    ViewState before = captured();
    // The change is handed over as a callable so that follow() can announce it to the views before
    // it happens.
    follow([this, &edit]() -> const core::RowEdit& { return edited_.apply(std::move(*edit)); }, values);
    view_redo_.clear();
    view_undo_.push_back(std::move(before));
    return true;
}

bool RowsModel::undo() {
    if (!editing() || !can_undo()) return false;
    // What was shown before the step is shown again; what is shown now waits for a redo.
    view_redo_.push_back(captured());
    // Copied out before the pop, because follow() needs it afterwards. Without a saved state, a
    // default one is used: nothing expanded and no current row.
    const ViewState then = view_undo_.empty() ? ViewState{} : std::move(view_undo_.back());
    if (!view_undo_.empty()) view_undo_.pop_back();
    // Passing false always takes the full remapping path, even if the step being undone changed
    // only values.
    follow([this]() -> const core::RowEdit& { return edited_.undo(); }, false, &then);
    return true;
}

bool RowsModel::redo() {
    if (!editing() || !can_redo()) return false;
    // Mirrors undo(): the present view goes onto the undo stack, so the two stacks keep in step
    // with the history.
    view_undo_.push_back(captured());
    const ViewState then = view_redo_.empty() ? ViewState{} : std::move(view_redo_.back());
    if (!view_redo_.empty()) view_redo_.pop_back();
    follow([this]() -> const core::RowEdit& { return edited_.redo(); }, false, &then);
    return true;
}

void RowsModel::set_view_hooks(std::function<ViewState()> capture, std::function<void(const ViewState&)> restore) {
    capture_ = std::move(capture);
    restore_ = std::move(restore);
}

// Without a capture hook the history still works; its steps just carry empty view states.
ViewState RowsModel::captured() const { return capture_ ? capture_() : ViewState{}; }

template <class Change>
void RowsModel::follow(Change change, bool values, const ViewState* restore_to) {
    // Counted on both paths, so a drag begun before any edit, undo or redo no longer matches in
    // drop_edit().
    ++generation_;
    // The short path needs the rows themselves on show. With a plan on show, the edit also brings
    // back the rows' own pages, so cells far outside the edited range may change.
    if (values && !shown_) {
        const core::RowEdit& reverse = change();
        for (std::size_t k = reverse.at; k < reverse.at + reverse.removed; ++k) {
            emit dataChanged(index_at(k, 0), index_at(k, COLUMN_COUNT - 1));
        }
        emit rows_edited(-1, static_cast<int>(reverse.at));
        return;
    }
    emit layoutAboutToBeChanged();
    // Taken before the change, while each internal id is still a position in the old list. Edits
    // need same_shape_, so that position is valid for the rows even when a plan was on show.
    const QModelIndexList before = persistentIndexList();
    const core::RowEdit& reverse = change();
    shown_.reset();
    // With shown_ cleared the tree shows the rows themselves, so the shapes agree by definition.
    same_shape_ = true;
    rebuild();
    QModelIndexList after;
    after.reserve(before.size());
    for (const QModelIndex& old : before) {
        const auto now = followed(reverse, static_cast<std::size_t>(old.internalId()));
        // An index whose row is gone becomes an invalid one, which tells Qt to drop it. The two
        // lists must stay the same length and order, so nothing is skipped.
        after.push_back(now ? index_at(*now, old.column()) : QModelIndex());
    }
    changePersistentIndexList(before, after);
    emit layoutChanged();
    // The hook runs after layoutChanged, when positions can be turned into indexes of the new
    // list. On this path -1 is reported even if rows came back, as the restored view already
    // decides the current row.
    if (restore_to && restore_) {
        restore_(*restore_to);
        emit rows_edited(-1, static_cast<int>(reverse.at));
        return;
    }
    emit rows_edited(first_new(reverse), static_cast<int>(reverse.at));
}

std::optional<core::RowEdit> RowsModel::cell_edit(const QModelIndex& index, const QVariant& value) const {
    const int at = position(index);
    // In a list of another shape the position could name a different row of list(), or none.
    if (at < 0 || !same_shape_) return std::nullopt;
    const auto row_at = static_cast<std::size_t>(at);
    // A copy: the edit replaces the whole row, so the fields that were not typed must be carried
    // along.
    core::BookmarkRow row = list()[row_at];
    const QString text = value.toString();
    switch (index.column()) {
    case TITLE_COLUMN:
        row.title = text.toStdString();
        break;
    case PAGE_COLUMN:
        row.page = page_number(text);
        break;
    case COLOR_COLUMN:
        row.color = text.toStdString();
        break;
    default:
        return std::nullopt;
    }
    return core::replace_row(list(), row_at, std::move(row));
}

std::optional<QString> RowsModel::typed_refusal(const QModelIndex& index, const QVariant& value) const {
    const int at = position(index);
    if (at < 0 || index.column() != PAGE_COLUMN || whole_number(value.toString())) return std::nullopt;
    // Positions count from 0 but the sentence gets a number from 1, so the first row is row 1.
    return QString::fromStdString(core::row_sentence(static_cast<std::size_t>(at) + 1, PAGE_NOT_WHOLE));
}

std::optional<QString> RowsModel::refusal(const QModelIndex& index, const QVariant& value) const {
    // Asked first because cell_edit() would turn "12.5" into page 0, and the gate's sentence would
    // then be about a page the user never typed.
    if (auto typed = typed_refusal(index, value)) return typed;
    auto edit = cell_edit(index, value);
    if (!edit) return std::nullopt;
    try {
        core::judge(list(), *edit);
    } catch (const core::PatchError& refused) {
        return QString::fromUtf8(refused.what());
    }
    return std::nullopt;
}

void RowsModel::rebuild() {
    const core::Rows& rows = shown();
    const int n = static_cast<int>(rows.size());
    parent_.assign(rows.size(), -1);
    row_in_parent_.assign(rows.size(), 0);
    // One counter for each row's children plus a last one, at n, for the top level.
    std::vector<int> counts(rows.size() + 1, 0);
    std::vector<int> last_at_depth;  // the position of the last row seen at each depth
    for (int k = 0; k < n; ++k) {
        // Shown lists have passed the gate; the bound keeps any other list a tree.
        const int depth = std::clamp(rows[static_cast<std::size_t>(k)].depth, 1,
                                     static_cast<int>(last_at_depth.size()) + 1);
        // Shrinking forgets the deeper rows of a finished branch, so a later row cannot be hung
        // beneath them. A depth of 4 right after a 1 is clamped to 2, and a first row always gets
        // depth 1.
        last_at_depth.resize(static_cast<std::size_t>(depth));
        const int parent = depth > 1 ? last_at_depth[static_cast<std::size_t>(depth) - 2] : -1;
        last_at_depth.back() = k;
        parent_[static_cast<std::size_t>(k)] = parent;
        // The count before the increment is this row's number among its siblings.
        row_in_parent_[static_cast<std::size_t>(k)] = counts[static_cast<std::size_t>(parent < 0 ? n : parent)]++;
    }
    child_start_.assign(rows.size() + 2, 0);
    // Running totals turn counts into start offsets. Depths 1, 2, 2, 1 give counts 2, 0, 0, 0, 2,
    // so child_start_ is 0, 2, 2, 2, 2, 4 and children_ becomes 1, 2, 0, 3: rows 1 and 2 under row
    // 0, then top-level rows 0 and 3.
    for (std::size_t p = 0; p <= rows.size(); ++p) child_start_[p + 1] = child_start_[p] + counts[p];
    children_.assign(rows.size(), 0);
    for (int k = 0; k < n; ++k) {
        const int parent = parent_[static_cast<std::size_t>(k)];
        const auto slot = static_cast<std::size_t>(parent < 0 ? n : parent);
        children_[static_cast<std::size_t>(child_start_[slot] + row_in_parent_[static_cast<std::size_t>(k)])] = k;
    }
}

QModelIndex RowsModel::index(int row, int column, const QModelIndex& parent) const {
    // Only cells in the first column have children, the usual convention for Qt tree models;
    // rowCount() must agree with this.
    if (row < 0 || column < 0 || column >= COLUMN_COUNT || (parent.isValid() && parent.column() != 0)) return {};
    const auto slot = static_cast<std::size_t>(parent.isValid() ? position(parent) : static_cast<int>(parent_.size()));
    const int first = child_start_[slot];
    if (row >= child_start_[slot + 1] - first) return {};
    return createIndex(row, column, static_cast<quintptr>(children_[static_cast<std::size_t>(first + row)]));
}

QModelIndex RowsModel::parent(const QModelIndex& child) const {
    const int at = position(child);
    if (at < 0) return {};
    const int parent = parent_[static_cast<std::size_t>(at)];
    if (parent < 0) return {};
    // Always column 0, to match the column under which index() hands out children.
    return createIndex(row_in_parent_[static_cast<std::size_t>(parent)], 0, static_cast<quintptr>(parent));
}

int RowsModel::rowCount(const QModelIndex& parent) const {
    if (parent.isValid() && parent.column() != 0) return 0;
    const auto slot = static_cast<std::size_t>(parent.isValid() ? position(parent) : static_cast<int>(parent_.size()));
    return child_start_[slot + 1] - child_start_[slot];
}

int RowsModel::columnCount(const QModelIndex&) const { return COLUMN_COUNT; }

bool RowsModel::hasChildren(const QModelIndex& parent) const { return rowCount(parent) > 0; }

QVariant RowsModel::data(const QModelIndex& index, int role) const {
    const int at = position(index);
    if (at < 0) return {};
    const auto row_at = static_cast<std::size_t>(at);
    const core::BookmarkRow& row = shown()[row_at];
    const int column = index.column();
    switch (role) {
    case Qt::DisplayRole:
        switch (column) {
        case TITLE_COLUMN:
            return QString::fromStdString(row.title);
        case PAGE_COLUMN:
            return QString::number(row.page);
        case COLOR_COLUMN:
            return QString::fromStdString(row.color);
        default:
            return style_text(row.bold, row.italic);
        }
    case Qt::EditRole: {
        // An editor starts from the row itself, never from a plan's shifted page.
        const core::BookmarkRow& own = same_shape_ ? list()[row_at] : row;
        // While the shapes match, own is the row in list(); otherwise it is the shown row, because
        // positions in the two lists no longer correspond.
        if (column == TITLE_COLUMN) return QString::fromStdString(own.title);
        if (column == PAGE_COLUMN) return QString::number(own.page);
        if (column == COLOR_COLUMN) return QString::fromStdString(own.color);
        return {};
    }
    case Qt::TextAlignmentRole:
        if (column != TITLE_COLUMN) return static_cast<int>(Qt::AlignCenter);
        return {};
    case Qt::ForegroundRole:
        if (column == TITLE_COLUMN) return QColor(QString::fromStdString(row.color));
        return {};
    case Qt::FontRole:
        if (column == TITLE_COLUMN) {
            // Only weight and slant are set, so the tree's own family and size stay.
            QFont font;
            font.setBold(row.bold);
            font.setItalic(row.italic);
            return font;
        }
        return {};
    case Qt::DecorationRole:
        if (column == COLOR_COLUMN) return QColor(QString::fromStdString(row.color));
        if (column == TITLE_COLUMN && note(row_at)) return note(row_at)->icon;
        return {};
    case Qt::ToolTipRole:
        // A note's tip comes before the planned-page tip, which therefore appears only on rows
        // without a note.
        if ((column == TITLE_COLUMN || column == PAGE_COLUMN) && note(row_at)) return note(row_at)->tip;
        if (column == PAGE_COLUMN && shown_ && same_shape_) {
            return QString::fromUtf8(PLANNED_PAGE_TIP).arg(row.page).arg(list()[row_at].page);
        }
        return {};
    default:
        return {};
    }
}

QVariant RowsModel::headerData(int section, Qt::Orientation orientation, int role) const {
    // The range check has to come before HEADINGS is indexed by section.
    if (orientation != Qt::Horizontal || section < 0 || section >= COLUMN_COUNT) return {};
    const bool planned = shown_ && section == PAGE_COLUMN;
    if (role == Qt::DisplayRole) return QString::fromUtf8(planned ? PLANNED_PAGE_HEADING : HEADINGS[section]);
    if (role == Qt::ToolTipRole && planned) return QString::fromUtf8(PLANNED_PAGE_HEADING_TIP);
    if (role == Qt::TextAlignmentRole && section != TITLE_COLUMN) return static_cast<int>(Qt::AlignCenter);
    return {};
}

Qt::ItemFlags RowsModel::flags(const QModelIndex& index) const {
    // The invalid index stands for the space outside all rows; accepting drops there is what lets
    // a row be moved to the top level.
    if (!index.isValid()) return editing() ? Qt::ItemIsDropEnabled : Qt::NoItemFlags;
    Qt::ItemFlags flags = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    if (editing()) {
        flags |= Qt::ItemIsDragEnabled | Qt::ItemIsDropEnabled;
        // Colour is left out, so no in-place editor opens on it, yet setData() still takes a
        // colour from code that calls it directly.
        if (index.column() == TITLE_COLUMN || index.column() == PAGE_COLUMN) flags |= Qt::ItemIsEditable;
    }
    return flags;
}

bool RowsModel::setData(const QModelIndex& index, const QVariant& value, int role) {
    if (role != Qt::EditRole || !editing()) return false;
    // Caught here so that the user reads about the typed text rather than about the 0 it would
    // become.
    if (auto typed = typed_refusal(index, value)) {
        emit refused(*typed);
        return false;
    }
    auto edit = cell_edit(index, value);
    if (!edit) return false;
    // An editor closed on the value it opened with changes nothing and is no edit.
    if (edit->inserted.front() == list()[edit->at]) return true;
    // Reached only when the row really differs, so reopening a page of 12 and leaving " 12 " adds
    // no step to the history.
    return apply(std::move(edit));
}

QStringList RowsModel::mimeTypes() const { return {ROW_MIME_TYPE}; }

QMimeData* RowsModel::mimeData(const QModelIndexList& indexes) const {
    // A selected row contributes one index per column, so the first valid index stands for the
    // row. Only that row is carried, even when several are selected.
    const auto dragged = std::find_if(indexes.begin(), indexes.end(), [this](const QModelIndex& i) {
        return position(i) >= 0;
    });
    if (dragged == indexes.end()) return nullptr;
    // Which process, which list and which state of it: a drop anywhere else finds nothing.
    auto* data = new QMimeData;
    // Four numbers parted by spaces: process id, this model's address, the generation and the
    // row's position. drop_edit() splits them in the same order, so both must change together.
    data->setData(ROW_MIME_TYPE, QByteArray::number(QCoreApplication::applicationPid()) + ' ' +
                                     QByteArray::number(reinterpret_cast<quintptr>(this)) + ' ' +
                                     QByteArray::number(generation_) + ' ' + QByteArray::number(position(*dragged)));
    return data;
}

std::optional<core::RowEdit> RowsModel::drop_edit(const QMimeData* data, int row, const QModelIndex& parent) const {
    if (!editing() || data == nullptr || !data->hasFormat(ROW_MIME_TYPE)) return std::nullopt;
    const QList<QByteArray> fields = data->data(ROW_MIME_TYPE).split(' ');
    if (fields.size() != 4) return std::nullopt;
    bool ok[4] = {};
    const qint64 pid = fields[0].toLongLong(&ok[0]);
    const quintptr list_id = fields[1].toULongLong(&ok[1]);
    const unsigned long generation = fields[2].toULong(&ok[2]);
    const qulonglong from = fields[3].toULongLong(&ok[3]);
    // The address is only compared, never followed. A changed generation means that the position
    // may now belong to another row.
    if (!(ok[0] && ok[1] && ok[2] && ok[3]) || pid != QCoreApplication::applicationPid() ||
        list_id != reinterpret_cast<quintptr>(this) || generation != generation_ || from >= list().size()) {
        return std::nullopt;
    }
    const int parent_at = parent.isValid() ? position(parent) : -1;
    // Never into its own descendants.
    if (parent_at >= 0 && static_cast<std::size_t>(parent_at) >= from &&
        static_cast<std::size_t>(parent_at) < core::subtree_end(list(), static_cast<std::size_t>(from))) {
        return std::nullopt;
    }
    // Onto an item: its last child. Between items: before the row at that place, or after the
    // parent's last descendant when the place is past its last child.
    const int depth = parent_at < 0 ? 1 : list()[static_cast<std::size_t>(parent_at)].depth + 1;
    // The tables describe the shown list, but editing() has already ensured that it has the rows'
    // shape, so their positions hold for list() as well.
    const auto slot = static_cast<std::size_t>(parent_at < 0 ? static_cast<int>(list().size()) : parent_at);
    const int first = child_start_[slot];
    std::size_t to = 0;
    // Qt passes row -1 for a drop directly onto an item. With depths 1, 2, 2, 1, dropping onto row
    // 0 gives place 3 at depth 2, while row 1 under that parent gives children_[0 + 1], which is
    // place 2.
    if (row < 0 || row >= child_start_[slot + 1] - first) {
        to = parent_at < 0 ? list().size() : core::subtree_end(list(), static_cast<std::size_t>(parent_at));
    } else {
        to = static_cast<std::size_t>(children_[static_cast<std::size_t>(first + row)]);
    }
    return core::move_subtree(list(), static_cast<std::size_t>(from), to, depth);
}

bool RowsModel::canDropMimeData(const QMimeData* data, Qt::DropAction action, int row, int,
                                const QModelIndex& parent) const {
    // Uses the same drop_edit() as the drop itself, so a place offered during the drag is judged
    // by the edit that dropping there would make.
    return action == Qt::MoveAction && offers(drop_edit(data, row, parent));
}

bool RowsModel::dropMimeData(const QMimeData* data, Qt::DropAction action, int row, int, const QModelIndex& parent) {
    // A refusal by the gate is emitted here, through apply(), and the drop then reports false.
    return action == Qt::MoveAction && apply(drop_edit(data, row, parent));
}

}  // namespace ostrevane::gui
