#pragma once

// The page panel beside the bookmark tree: for the selected row, the source page it came from
// and the planned page of the target, side by side, each under its caption. It only shows;
// App decides what (pages.cpp) and PageRenders renders it.

#include <QImage>
#include <QLabel>
#include <QSize>
#include <QWidget>

#include <functional>

namespace ostrevane::gui {

inline constexpr const char* PAGE_UNAVAILABLE = "Page preview unavailable.";
inline constexpr const char* SELECT_A_ROW = "Select a row to see its pages.";
inline constexpr const char* NO_SOURCE_PAGES = "These rows did not come from a source PDF.";
inline constexpr const char* PREVIEW_FOR_TARGET = "Preview the mapping to see the target page.";
inline constexpr const char* SOURCE_CAPTION = "Source page";
inline constexpr const char* TARGET_CAPTION = "Target page";
// After a caption's page number: the file's page count, and the offset of a target page.
inline constexpr const char* OF_PAGES = " of %1";
inline constexpr const char* OFFSET_NOTE = " (offset %1)";
inline constexpr const char* OPEN_LARGE_TIP = "Click to see this page large, with zoom";
// The title's words on a checked target page: a highlighter's yellow with a darker edge.
inline constexpr const char* MARK_COLOR = "#FFD54F";
inline constexpr const char* MARK_EDGE = "#E65100";

// One page: a caption and the picture, or a sentence in its place.
class PageView : public QWidget {
public:
    explicit PageView(QWidget* parent);
    void show_caption(const QString& text);
    void show_text(const QString& text);
    void show_image(const QImage& image);

    QString caption() const { return caption_->text(); }
    // The sentence shown in place of a picture; empty while a picture (or nothing) is shown.
    QString text() const { return has_image_ ? QString() : picture_->text(); }
    bool has_image() const { return has_image_; }
    QSize image_size() const { return image_size_; }
    // The picture on show, as it was given; null while a sentence is shown.
    const QImage& image() const { return image_; }
    // The device pixels a page is fitted into: the picture's area, rounded down to a step so
    // that small resizes reuse renders.
    QSize box() const;
    // Whether a click opens the page large: only while the view names a page.
    void set_clickable(bool clickable);

protected:
    void resizeEvent(QResizeEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    QLabel* caption_;
    QLabel* picture_;
    bool has_image_ = false;
    QSize image_size_;
    QImage image_;
    bool clickable_ = false;

public:
    std::function<void()> on_resized;
    std::function<void()> on_clicked;
};

class PagePanel : public QWidget {
public:
    explicit PagePanel(QWidget* parent);
    PageView* source_view;
    PageView* target_view;
};

}  // namespace ostrevane::gui
