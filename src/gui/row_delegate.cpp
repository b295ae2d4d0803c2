#include "gui/row_delegate.h"

#include "gui/look.h"
#include "gui/rows_model.h"

#include <QApplication>
#include <QIcon>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPainter>
#include <QPersistentModelIndex>
#include <QToolTip>

#include <algorithm>

namespace ostrevane::gui {
namespace {

// The cell an editor edits, kept on the editor itself.
constexpr const char* EDITED_CELL = "ostrevane_edited_cell";

bool commits(const QKeyEvent& key) {
    return key.key() == Qt::Key_Return || key.key() == Qt::Key_Enter || key.key() == Qt::Key_Tab ||
           key.key() == Qt::Key_Backtab;
}

}  // namespace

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
        line->setProperty(EDITED_CELL, QVariant::fromValue(cell));
        connect(line, &QLineEdit::textEdited, this, [this, rows, cell](const QString& text) {
            if (on_typed && cell.isValid()) on_typed(rows->refusal(cell, text));
        });
    }
    return editor;
}

bool RowDelegate::eventFilter(QObject* object, QEvent* event) {
    auto* line = qobject_cast<QLineEdit*>(object);
    if (line != nullptr && event->type() == QEvent::KeyPress && commits(*static_cast<QKeyEvent*>(event))) {
        const auto cell = line->property(EDITED_CELL).value<QPersistentModelIndex>();
        const auto* rows = qobject_cast<const RowsModel*>(cell.model());
        if (rows != nullptr && cell.isValid()) {
            if (const std::optional<QString> sentence = rows->refusal(cell, line->text())) {
                // The typing stays, with the reason beside it, until it is mended or Escape
                // gives it up.
                if (on_typed) on_typed(sentence);
                QToolTip::showText(line->mapToGlobal(QPoint(0, line->height())), *sentence, line);
                return true;
            }
        }
    }
    return QStyledItemDelegate::eventFilter(object, event);
}

}  // namespace ostrevane::gui
