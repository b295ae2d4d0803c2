#include "gui/row_delegate.h"

#include "gui/look.h"
#include "gui/rows_model.h"

#include <QApplication>
#include <QIcon>
#include <QLineEdit>
#include <QPainter>
#include <QPersistentModelIndex>

#include <algorithm>

namespace ostrevane::gui {

QSize RowDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const {
    QSize size = QStyledItemDelegate::sizeHint(option, index);
    size.setHeight(TREE_ROW_HEIGHT);
    return size;
}

void RowDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const {
    if (index.column() != COLOR_COLUMN) {
        QStyledItemDelegate::paint(painter, option, index);
        return;
    }
    // The style draws the cell's background, selection and focus; the swatch and the text are
    // drawn here, centred together, because the style's own decoration would crowd out
    // "#RRGGBB" in a 90-pixel column.
    QStyleOptionViewItem cell = option;
    initStyleOption(&cell, index);
    const QString text = cell.text;
    cell.text.clear();
    cell.features &= ~(QStyleOptionViewItem::HasDecoration | QStyleOptionViewItem::HasDisplay);
    // The style paints an icon even without room for one; a selected row's icon would then be
    // drawn into an empty image, with a warning on every paint.
    cell.icon = QIcon();
    const QStyle* style = option.widget != nullptr ? option.widget->style() : QApplication::style();
    style->drawControl(QStyle::CE_ItemViewItem, &cell, painter, option.widget);

    const QFontMetrics metrics(cell.font);
    constexpr int GAP = 4;
    const int side = std::max(10, metrics.ascent());
    const QRect area = option.rect;
    const int left = area.x() + std::max(0, (area.width() - side - GAP - metrics.horizontalAdvance(text)) / 2);
    const QRect swatch(left, area.center().y() - side / 2, side, side);
    const bool selected = (option.state & QStyle::State_Selected) != 0;
    painter->save();
    painter->fillRect(swatch, index.data(Qt::DecorationRole).value<QColor>());
    painter->setPen(cell.palette.color(QPalette::Mid));
    painter->drawRect(swatch.adjusted(0, 0, -1, -1));
    painter->setFont(cell.font);
    painter->setPen(cell.palette.color(selected ? QPalette::HighlightedText : QPalette::Text));
    painter->drawText(QRect(swatch.right() + 1 + GAP, area.y(), area.right() - swatch.right() - GAP, area.height()),
                      Qt::AlignLeft | Qt::AlignVCenter, text);
    painter->restore();
}

QWidget* RowDelegate::createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                                   const QModelIndex& index) const {
    QWidget* editor = QStyledItemDelegate::createEditor(parent, option, index);
    auto* line = qobject_cast<QLineEdit*>(editor);
    const auto* rows = qobject_cast<const RowsModel*>(index.model());
    if (line != nullptr && rows != nullptr) {
        const QPersistentModelIndex cell(index);
        connect(line, &QLineEdit::textEdited, this, [this, rows, cell](const QString& text) {
            if (on_typed && cell.isValid()) on_typed(rows->refusal(cell, text));
        });
    }
    return editor;
}

}  // namespace ostrevane::gui
