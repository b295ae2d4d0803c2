#include "gui/widgets.h"

#include "gui/look.h"

#include <QBoxLayout>
#include <QHeaderView>
#include <QStyle>
#include <QStyledItemDelegate>
#include <QTreeWidgetItemIterator>

#include <algorithm>

namespace ostrevane::gui {
namespace {

// Heading text, width and minimum width of each column; only the first stretches.
constexpr int FIRST_COLUMN_WIDTH = 570;
constexpr int FIRST_COLUMN_MINIMUM = 300;
constexpr int FIXED_WIDTHS[] = {145, 90, 110};
// Indentation per level: at depth 32 a title still starts within a wide screen's reach.
constexpr int INDENT = 14;
// Room for a readable title beside the deepest indentation.
constexpr int TITLE_ROOM = 240;

class RowHeightDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        QSize size = QStyledItemDelegate::sizeHint(option, index);
        size.setHeight(TREE_ROW_HEIGHT);
        return size;
    }
};

}  // namespace

CharsWideEdit::CharsWideEdit(int chars, QWidget* parent) : QLineEdit(parent), chars_(chars) {}

QSize CharsWideEdit::sizeHint() const {
    QSize size = QLineEdit::sizeHint();
    const QMargins text = textMargins();
    const int frame = 2 * style()->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, this);
    size.setWidth(chars_ * fontMetrics().averageCharWidth() + text.left() + text.right() + frame + 4);
    return size;
}

WrapLabel::WrapLabel(const QString& text, int wrap_width, QWidget* parent)
    : QLabel(text, parent), wrap_width_(wrap_width) {
    setWordWrap(true);
    setAlignment(Qt::AlignLeft | Qt::AlignTop);
    setMaximumWidth(wrap_width_);
}

void WrapLabel::set_wrap_width(int width) {
    if (width == wrap_width_) return;
    wrap_width_ = width;
    setMaximumWidth(width);
    updateGeometry();
}

QSize WrapLabel::sizeHint() const {
    // As wide as the text on one line, but no wider than the wrap width.
    const int natural = fontMetrics().horizontalAdvance(text()) + 2 * margin() + 2 * frameWidth() + 1;
    const int width = std::min(natural, wrap_width_);
    return {width, heightForWidth(width)};
}

QSize WrapLabel::minimumSizeHint() const {
    const QSize hint = sizeHint();
    return {std::min(hint.width(), 100), hint.height()};
}

int WrapLabel::heightForWidth(int width) const { return QLabel::heightForWidth(std::min(width, wrap_width_)); }

BookmarkTree::BookmarkTree(QWidget* parent) : QTreeWidget(parent) {
    setColumnCount(4);
    setHeaderLabels({"Bookmark title / hierarchy", "Physical PDF page", "Color", "Style"});
    setSelectionMode(QAbstractItemView::SingleSelection);
    setUniformRowHeights(true);
    setItemDelegate(new RowHeightDelegate(this));
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    setIndentation(INDENT);

    QHeaderView* heading = header();
    heading->setStretchLastSection(false);
    heading->setSectionsMovable(false);
    heading->setMinimumSectionSize(std::min(FIXED_WIDTHS[1], FIRST_COLUMN_MINIMUM));
    heading->setSectionResizeMode(0, QHeaderView::Interactive);
    heading->resizeSection(0, FIRST_COLUMN_WIDTH);
    for (int column = 1; column <= 3; ++column) {
        heading->setSectionResizeMode(column, QHeaderView::Fixed);
        heading->resizeSection(column, FIXED_WIDTHS[column - 1]);
        headerItem()->setTextAlignment(column, Qt::AlignCenter);
    }
}

void BookmarkTree::fit_first_column() {
    int fixed = 0;
    for (int width : FIXED_WIDTHS) fixed += width;
    const int readable = deepest_ * indentation() + TITLE_ROOM;
    header()->resizeSection(0, std::max({FIRST_COLUMN_MINIMUM, readable, viewport()->width() - fixed}));
}

void BookmarkTree::set_deepest(int depth) {
    deepest_ = std::max(1, depth);
    fit_first_column();
}

int BookmarkTree::row_count() const {
    int count = 0;
    for (QTreeWidgetItemIterator it(const_cast<BookmarkTree*>(this)); *it; ++it) ++count;
    return count;
}

std::optional<int> BookmarkTree::current_row() const {
    const QTreeWidgetItem* current = currentItem();
    if (!current) return std::nullopt;
    int index = 0;
    for (QTreeWidgetItemIterator it(const_cast<BookmarkTree*>(this)); *it; ++it, ++index) {
        if (*it == current) return index;
    }
    return std::nullopt;
}

void BookmarkTree::select_row(int index) {
    if (index < 0) return;
    int at = 0;
    for (QTreeWidgetItemIterator it(this); *it; ++it, ++at) {
        if (at == index) {
            setCurrentItem(*it);
            scrollToItem(*it, QAbstractItemView::PositionAtCenter);
            return;
        }
    }
}

void BookmarkTree::resizeEvent(QResizeEvent* event) {
    QTreeWidget::resizeEvent(event);
    fit_first_column();
}

QPushButton* make_button(const QString& text, QWidget* parent, int padding) {
    auto* button = new QPushButton(text, parent);
    const QSize label = button->fontMetrics().size(Qt::TextSingleLine, text);
    const int frame = button->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, button);
    button->setMinimumSize(label.width() + 2 * (padding + frame), label.height() + 2 * (padding + frame));
    return button;
}

QWidget* padded(QWidget* widget, QMargins space, Qt::Alignment alignment) {
    auto* holder = new QWidget(widget->parentWidget());
    auto* layout = new QVBoxLayout(holder);
    layout->setContentsMargins(space);
    layout->setSpacing(0);
    layout->addWidget(widget, 0, alignment);
    holder->setSizePolicy(widget->sizePolicy());
    return holder;
}

}  // namespace ostrevane::gui
