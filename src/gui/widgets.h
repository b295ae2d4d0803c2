#pragma once

// Small widgets that give Qt the few layout behaviours the window needs beyond its defaults.

#include <QLabel>
#include <QLineEdit>
#include <QMargins>
#include <QPushButton>

namespace ostrevane::gui {

// A text field whose preferred width is a number of average characters.
class CharsWideEdit : public QLineEdit {
public:
    CharsWideEdit(int chars, QWidget* parent);
    QSize sizeHint() const override;

private:
    int chars_;
};

// A label that wraps its text at a wrap width (or sooner when it has less room) and is never
// wider than that width.
class WrapLabel : public QLabel {
public:
    WrapLabel(const QString& text, int wrap_width, QWidget* parent);
    void set_wrap_width(int width);
    int wrap_width() const { return wrap_width_; }
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    int heightForWidth(int width) const override;

private:
    int wrap_width_;
};

// A push button with the given padding around its text.
QPushButton* make_button(const QString& text, QWidget* parent, int padding);

// Wraps `widget` in a plain holder with outer space on each side, the way a widget is padded
// inside its cell; the holder takes the widget's size policy.
QWidget* padded(QWidget* widget, QMargins space, Qt::Alignment alignment = {});

}  // namespace ostrevane::gui
