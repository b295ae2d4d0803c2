/*
 * Builds the view's widgets and keeps picture, zoom label, buttons and requested box in step
 * through refresh(). Zoom changes, resizes and new images end there: it bounds zoom_, scales
 * image_ into the box and calls on_box_changed when the box differs from asked_. The owner sets
 * the callbacks after construction, and an unset one is skipped. show_text() leaves refresh() out,
 * since a sentence changes neither zoom nor box.
 */
#include "gui/large_page_dialog.h"

#include "gui/look.h"
#include "gui/widgets.h"

#include <QAction>
#include <QBoxLayout>
#include <QGuiApplication>
#include <QLabel>
#include <QPixmap>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>

#include <algorithm>

namespace ostrevane::gui {
namespace {

constexpr const char* ZOOM_TIP = "Zoom in percent of the page fitted into the view";
// The view opens over most of the screen: a page is read best large.
constexpr double SCREEN_SHARE = 0.85;
constexpr QSize FIRST_SIZE{900, 1000};
constexpr QSize LEAST_SIZE{420, 360};

// Both values go into one arg() call, so a "%2" inside the text would not be replaced in its turn.
QString with_keys(const char* text, const QKeySequence& keys) {
    return QStringLiteral("%1 (%2)").arg(QString::fromUtf8(text), keys.toString(QKeySequence::NativeText));
}

}  // namespace

LargePageDialog::LargePageDialog(QWidget* parent) : QDialog(parent) {
    setWindowModality(Qt::WindowModal);
    setMinimumSize(LEAST_SIZE);
    auto* stack = new QVBoxLayout(this);
    stack->setContentsMargins(CONTENT_MARGIN, CONTENT_MARGIN, CONTENT_MARGIN, CONTENT_MARGIN);
    stack->setSpacing(6);
    caption_ = new QLabel(this);
    QFont bold = caption_->font();
    bold.setBold(true);
    caption_->setFont(bold);
    row_ = new QLabel(this);
    // The row's text carries a bookmark title, so anything in it that looks like markup is shown
    // as typed.
    row_->setTextFormat(Qt::PlainText);
    scroll_ = new QScrollArea(this);
    // The label fills the view while it is small; once the minimum size set in refresh() passes
    // the viewport, the scroll bars appear.
    scroll_->setWidgetResizable(true);
    scroll_->setAlignment(Qt::AlignCenter);
    picture_ = new QLabel(scroll_);
    picture_->setAlignment(Qt::AlignCenter);
    picture_->setWordWrap(true);
    scroll_->setWidget(picture_);

    auto* bar = new QHBoxLayout();
    bar->setSpacing(6);
    // Buttons join the bar as they are made, so the order of these calls is their order from left
    // to right.
    const auto button = [this, bar](const char* text) {
        QPushButton* made = make_button(QString::fromUtf8(text), this, BUTTON_PADDING);
        // Enter belongs to no button here: "Use this page" changes the rows.
        made->setAutoDefault(false);
        bar->addWidget(made);
        return made;
    };
    QPushButton* previous = button(PREVIOUS_PAGE);
    QPushButton* next = button(NEXT_PAGE);
    bar->addStretch(1);
    zoom_out_ = button(ZOOM_OUT);
    zoom_label_ = new QLabel(this);
    zoom_label_->setAlignment(Qt::AlignCenter);
    // Room for four digits, so that the buttons beside the label stay put as the zoom goes from
    // 50% to 800%.
    zoom_label_->setMinimumWidth(zoom_label_->fontMetrics().horizontalAdvance(QStringLiteral("8888%")));
    zoom_label_->setToolTip(QString::fromUtf8(ZOOM_TIP));
    bar->addWidget(zoom_label_);
    zoom_in_ = button(ZOOM_IN);
    fit_ = button(ZOOM_FIT);
    bar->addStretch(1);
    use_ = button(USE_THIS_PAGE);
    use_->setToolTip(QString::fromUtf8(USE_THIS_PAGE_TIP));
    QPushButton* close = button(CLOSE_VIEW);
    stack->addWidget(caption_);
    stack->addWidget(row_);
    stack->addWidget(scroll_, 1);
    stack->addLayout(bar);

    // The keys of a document viewer; Escape closes as in every dialog.
    const auto command = [this](QPushButton* shown_on, const QList<QKeySequence>& keys, auto act) {
        // Key and button run the same act, but the action does not follow the button's enabled
        // state. A zoom key pressed at the last step is harmless: the zoom comes back unchanged
        // and so does the box. `keys` must not be empty, as its first entry goes into the tip.
        auto* action = new QAction(this);
        action->setShortcuts(keys);
        action->setShortcutContext(Qt::WindowShortcut);
        addAction(action);
        connect(action, &QAction::triggered, this, act);
        connect(shown_on, &QPushButton::clicked, this, act);
        shown_on->setToolTip(with_keys(shown_on->text().toUtf8().constData(), keys.front()));
    };
    command(previous, {QKeySequence(Qt::Key_PageUp)}, [this] {
        if (on_step) on_step(-1);
    });
    command(next, {QKeySequence(Qt::Key_PageDown)}, [this] {
        if (on_step) on_step(1);
    });
    // Where plus needs Shift, Ctrl with that key alone arrives as Ctrl+=, so both are taken.
    command(zoom_in_, {QKeySequence(Qt::CTRL | Qt::Key_Plus), QKeySequence(Qt::CTRL | Qt::Key_Equal)}, [this] { zoom_in(); });
    command(zoom_out_, {QKeySequence(Qt::CTRL | Qt::Key_Minus)}, [this] { zoom_out(); });
    command(fit_, {QKeySequence(Qt::CTRL | Qt::Key_0)}, [this] { fit(); });
    connect(use_, &QPushButton::clicked, this, [this] {
        if (on_use) on_use();
    });
    connect(close, &QPushButton::clicked, this, &QDialog::reject);

    const QScreen* screen = parent ? parent->screen() : QGuiApplication::primaryScreen();
    QSize size = FIRST_SIZE;
    // Each side is bounded by itself: 1000x800 available allows 850x680, and both sides of
    // FIRST_SIZE shrink to that. LEAST_SIZE is applied afterwards and wins on a very small screen.
    if (screen) size = size.boundedTo(screen->availableGeometry().size() * SCREEN_SHARE);
    resize(size.expandedTo(LEAST_SIZE));
    scroll_->setFocus(Qt::OtherFocusReason);
    // Last, because refresh() uses the scroll area, labels and zoom buttons made above. No
    // callback can be set yet, so this only records the first box in asked_; the owner asks for
    // the first render itself.
    refresh();
}

void LargePageDialog::show_caption(const QString& text) {
    caption_->setText(text);
    setWindowTitle(text);
}

void LargePageDialog::show_row(const QString& text) { row_->setText(text); }

void LargePageDialog::show_image(const QImage& image) {
    // Kept as given, so that each later zoom scales from the render itself and not from an already
    // scaled copy.
    image_ = image;
    picture_->setText(QString());
    refresh();
}

void LargePageDialog::show_text(const QString& text) {
    // With a null image, has_image() turns false and a later refresh() cannot draw the old page
    // over the sentence.
    image_ = QImage();
    picture_->setPixmap(QPixmap());
    // Drops the last page's size, which would otherwise keep the scroll bars for a short sentence.
    picture_->setMinimumSize(0, 0);
    picture_->setText(text);
}

void LargePageDialog::offer_use(bool offered) { use_->setEnabled(offered); }

PixelSize LargePageDialog::fitted() const {
    // The whole area, as if no scroll bar took room: a zoomed page then fits it at 100%.
    const QSize area = scroll_->maximumViewportSize();
    // Qt measures widgets in logical pixels: an 800x600 area at ratio 1.5 is 1200x900 device
    // pixels, which BOX_STEP rounds to 1200x896.
    const qreal ratio = devicePixelRatioF();
    return render_box({static_cast<int>(area.width() * ratio), static_cast<int>(area.height() * ratio)});
}

PixelSize LargePageDialog::wanted_box() const { return zoomed_box(fitted(), zoom_); }

void LargePageDialog::zoom_in() { set_zoom(zoomed_in(zoom_, fitted())); }
void LargePageDialog::zoom_out() { set_zoom(zoomed_out(zoom_, fitted())); }
void LargePageDialog::fit() { set_zoom(FIT_ZOOM); }

void LargePageDialog::set_zoom(int zoom) {
    // Stored unbounded; refresh() brings it within the largest zoom.
    zoom_ = zoom;
    refresh();
}

QString LargePageDialog::caption() const { return caption_->text(); }
QString LargePageDialog::row_text() const { return row_->text(); }
QString LargePageDialog::text() const { return has_image() ? QString() : picture_->text(); }
QSize LargePageDialog::shown_size() const { return has_image() ? picture_->minimumSize() : QSize(); }

void LargePageDialog::resizeEvent(QResizeEvent* event) {
    QDialog::resizeEvent(event);
    // The zoom is relative to the fitted page, so a new size can change the box although the zoom
    // stays the same.
    refresh();
}

void LargePageDialog::refresh() {
    const PixelSize fit = fitted();
    // A larger view can lower the largest zoom below zoom_. The lower value is stored, so
    // shrinking the view again does not bring the old zoom back.
    zoom_ = std::min(zoom_, largest_zoom(fit));
    const PixelSize box = zoomed_box(fit, zoom_);
    if (!image_.isNull()) {
        // Qualified, because the member shown_size() hides the free function here.
        const PixelSize size = gui::shown_size({image_.width(), image_.height()}, box);
        const QSize device(size.width, size.height);
        QPixmap pixmap = QPixmap::fromImage(
            device == image_.size() ? image_ : image_.scaled(device, Qt::IgnoreAspectRatio, Qt::SmoothTransformation));
        // In device pixels, so that a render at the zoom's size is shown one to one.
        const qreal ratio = devicePixelRatioF();
        pixmap.setDevicePixelRatio(ratio);
        picture_->setPixmap(pixmap);
        picture_->setMinimumSize(QSize(static_cast<int>(size.width / ratio), static_cast<int>(size.height / ratio)));
    }
    zoom_label_->setText(QString::fromUtf8(ZOOM_PERCENT).arg(zoom_));
    // A step that returns the same zoom means there is none further that way.
    zoom_in_->setEnabled(zoomed_in(zoom_, fit) != zoom_);
    zoom_out_->setEnabled(zoomed_out(zoom_, fit) != zoom_);
    fit_->setEnabled(zoom_ != FIT_ZOOM);
    if (box == asked_) return;
    // Recorded before the call, so a callback that leads back here with the same box stops at the
    // check above instead of repeating.
    asked_ = box;
    if (on_box_changed) on_box_changed();
}

}  // namespace ostrevane::gui
