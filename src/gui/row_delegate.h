#pragma once

// How the tree draws and edits a cell: rows of the window's fixed height, a colour as a small
// swatch beside its "#RRGGBB" (both fitting the narrow colour column), titles and pages edited
// in line editors. While the user types, it asks the rows model whether the row gate
// would take the value, so the gate's sentence can be shown before Enter is pressed; Enter or
// Tab on a value the gate would refuse keeps the editor open with what was typed.

#include <QStyledItemDelegate>

#include <functional>
#include <optional>

namespace ostrevane::gui {

class RowDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    // Called on every keystroke in an editor: the gate's sentence while the typed value would
    // be refused, nothing once it would be taken.
    std::function<void(const std::optional<QString>& sentence)> on_typed;

    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                          const QModelIndex& index) const override;

protected:
    bool eventFilter(QObject* object, QEvent* event) override;
};

}  // namespace ostrevane::gui
