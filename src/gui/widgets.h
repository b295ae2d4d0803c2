#pragma once

// Small widgets that give Qt the few layout behaviours the window needs beyond its defaults.

#include <QLabel>
#include <QLineEdit>
#include <QMargins>
#include <QPushButton>
#include <QTreeWidget>

#include <optional>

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

// The bookmark tree: the first column takes the width left over by the three fixed columns,
// never less than its minimum, and never less than the deepest row's indentation plus room
// for a readable title (the tree then scrolls sideways).
class BookmarkTree : public QTreeWidget {
public:
    explicit BookmarkTree(QWidget* parent);
    void fit_first_column();
    // The deepest depth on show, from 1; sets the first column's least width.
    void set_deepest(int depth);

    // Rows counted from 0 in depth-first order, as the row list holds them.
    int row_count() const;
    std::optional<int> current_row() const;
    // Makes row `index` current and selected and scrolls it into view; out of range: nothing.
    void select_row(int index);

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    int deepest_ = 1;
};

// A push button with the given padding around its text.
QPushButton* make_button(const QString& text, QWidget* parent, int padding);

// Wraps `widget` in a plain holder with outer space on each side, the way a widget is padded
// inside its cell; the holder takes the widget's size policy.
QWidget* padded(QWidget* widget, QMargins space, Qt::Alignment alignment = {});

}  // namespace ostrevane::gui
