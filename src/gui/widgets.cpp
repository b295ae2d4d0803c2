/*
 * Computes size hints for a field measured in characters and a label with a capped wrap width, and
 * builds padded buttons and holders. The label's height follows from its width: sizeHint picks a
 * width and asks heightForWidth, and minimumSizeHint narrows that result. Layouts cache these
 * hints, so a new wrap width has to be announced through updateGeometry.
 */
#include "gui/widgets.h"

#include <QBoxLayout>
#include <QStyle>

#include <algorithm>

namespace ostrevane::gui {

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
    // Lets a layout squeeze the label to 100 pixels, or to its preferred width if that is smaller.
    return {std::min(hint.width(), 100), hint.height()};
}

// A wider offer counts as the wrap width: with a limit of 300, a width of 500 gets the height for
// 300.
int WrapLabel::heightForWidth(int width) const { return QLabel::heightForWidth(std::min(width, wrap_width_)); }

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
    // Adding the widget to this layout also makes the holder its parent.
    layout->addWidget(widget, 0, alignment);
    holder->setSizePolicy(widget->sizePolicy());
    return holder;
}

}  // namespace ostrevane::gui
