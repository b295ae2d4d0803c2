/*
 * Lays out two pages side by side, each a caption above one label that holds either a picture or a
 * sentence. Switching that label also updates the stored image and flag, so the getters agree with
 * what is on show. Callers ask for the device pixels to render for and hand back an image; resizes
 * and clicks go out through optional callbacks.
 */
#include "gui/page_panel.h"

#include "gui/large_page.h"

#include <QBoxLayout>
#include <QMouseEvent>
#include <QPixmap>
#include <QResizeEvent>

namespace ostrevane::gui {
namespace {

constexpr int PANEL_SPACING = 8;
// Small enough for the narrowest window; a page is legible from about this size.
constexpr QSize MINIMUM_PICTURE{90, 120};

}  // namespace

PageView::PageView(QWidget* parent) : QWidget(parent) {
    auto* stack = new QVBoxLayout(this);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(4);
    caption_ = new QLabel(this);
    caption_->setAlignment(Qt::AlignHCenter | Qt::AlignVCenter);
    picture_ = new QLabel(this);
    picture_->setAlignment(Qt::AlignCenter);
    picture_->setWordWrap(true);
    picture_->setMinimumSize(MINIMUM_PICTURE);
    // Ignored keeps the label's size independent of its content. Otherwise each new pixmap would
    // change the size hint, and showing a picture could alter the very area box() measures.
    picture_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Ignored);
    stack->addWidget(caption_);
    stack->addWidget(picture_, 1);
}

void PageView::show_caption(const QString& text) { caption_->setText(text); }

void PageView::show_text(const QString& text) {
    has_image_ = false;
    image_size_ = {};
    image_ = QImage();
    picture_->setPixmap(QPixmap());
    picture_->setText(text);
}

void PageView::show_image(const QImage& image) {
    has_image_ = true;
    // Counted in device pixels: a 1200x1800 image reports that size, though at a ratio of 2 it
    // covers 600x900 on screen.
    image_size_ = image.size();
    image_ = image;
    QPixmap pixmap = QPixmap::fromImage(image);
    // Rendered in device pixels: shown one to one, sharp at any scale factor.
    pixmap.setDevicePixelRatio(devicePixelRatioF());
    picture_->setText(QString());
    picture_->setPixmap(pixmap);
}

QSize PageView::box() const {
    const qreal ratio = devicePixelRatioF();
    // Widget sizes are logical, so they are scaled first: a 400x600 label at ratio 1.5 gives
    // 600x900 to render_box.
    const PixelSize box = render_box({static_cast<int>(picture_->width() * ratio), static_cast<int>(picture_->height() * ratio)});
    return {box.width, box.height};
}

void PageView::set_clickable(bool clickable) {
    clickable_ = clickable;
    setCursor(clickable ? Qt::PointingHandCursor : Qt::ArrowCursor);
    setToolTip(clickable ? QString::fromUtf8(OPEN_LARGE_TIP) : QString());
}

void PageView::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    if (on_resized) on_resized();
}

void PageView::mouseReleaseEvent(QMouseEvent* event) {
    QWidget::mouseReleaseEvent(event);
    // Letting go of the button outside the view cancels the click; the caption counts as inside.
    if (clickable_ && event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) && on_clicked) {
        on_clicked();
    }
}

PagePanel::PagePanel(QWidget* parent) : QWidget(parent) {
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(PANEL_SPACING, 0, 0, 0);
    row->setSpacing(PANEL_SPACING);
    source_view = new PageView(this);
    target_view = new PageView(this);
    row->addWidget(source_view, 1);
    row->addWidget(target_view, 1);
    source_view->show_caption(SOURCE_CAPTION);
    target_view->show_caption(TARGET_CAPTION);
    source_view->show_text(SELECT_A_ROW);
    target_view->show_text(SELECT_A_ROW);
}

}  // namespace ostrevane::gui
