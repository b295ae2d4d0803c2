#pragma once

// The large page view: one page of the source or the target, as large as the view, with zoom,
// scroll bars when the page is larger than the view, the previous and next page, and "Use this
// page". It only shows and asks: App decides which page, renders it and makes the edit
// (large_view.cpp); the arithmetic is large_page.h's.
//
// It is window-modal: "Use this page" acts on the tree's selected row, which therefore stays
// the row the user chose, and the page it gives, a target page above all, depends on the plan
// that stays on show while the user chooses. Jobs that already run go on meanwhile.

#include "gui/large_page.h"

#include <QDialog>
#include <QImage>
#include <QSize>
#include <QString>

#include <functional>

class QLabel;
class QPushButton;
class QScrollArea;

namespace ostrevane::gui {

inline constexpr const char* USE_THIS_PAGE = "Use this page";
inline constexpr const char* USE_THIS_PAGE_TIP = "Set the selected row's page to this page, as one edit you can undo";
inline constexpr const char* PREVIOUS_PAGE = "Previous page";
inline constexpr const char* NEXT_PAGE = "Next page";
inline constexpr const char* ZOOM_OUT = "Zoom out";
inline constexpr const char* ZOOM_IN = "Zoom in";
inline constexpr const char* ZOOM_FIT = "Fit";
inline constexpr const char* CLOSE_VIEW = "Close";
// The zoom as the view shows it, in percent of the fitted page: "150%".
inline constexpr const char* ZOOM_PERCENT = "%1%";

class LargePageDialog : public QDialog {
public:
    explicit LargePageDialog(QWidget* parent);

    void show_caption(const QString& text);
    void show_row(const QString& text);
    // The render of a page: shown at the size the zoom gives, so that an older render stands
    // in, scaled, until the one for the zoom arrives.
    void show_image(const QImage& image);
    // A sentence in place of the page; an empty one shows nothing while a page is on its way.
    void show_text(const QString& text);
    void offer_use(bool offered);

    // The device pixels a render is asked for at the current zoom and size of the view.
    PixelSize wanted_box() const;
    int zoom() const { return zoom_; }
    void zoom_in();
    void zoom_out();
    void fit();

    QString caption() const;
    QString row_text() const;
    // The sentence shown in place of a page; empty while a page (or nothing) is shown.
    QString text() const;
    bool has_image() const { return !image_.isNull(); }
    // The render on show as it was given, and the logical size it is shown at.
    QSize image_size() const { return image_.size(); }
    QSize shown_size() const;
    QPushButton* use_button() const { return use_; }

    // Asked for another page, `step` pages on; the box a render needs changed; "Use this page".
    std::function<void(int step)> on_step;
    std::function<void()> on_box_changed;
    std::function<void()> on_use;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    PixelSize fitted() const;
    void set_zoom(int zoom);
    // Shows the image at the size the current zoom gives and tells when the wanted box changed.
    void refresh();

    QLabel* caption_;
    QLabel* row_;
    QScrollArea* scroll_;
    QLabel* picture_;
    QLabel* zoom_label_;
    QPushButton* zoom_out_;
    QPushButton* zoom_in_;
    QPushButton* fit_;
    QPushButton* use_;
    QImage image_;
    int zoom_ = FIT_ZOOM;
    PixelSize asked_;
};

}  // namespace ostrevane::gui
