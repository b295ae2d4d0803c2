// The page check of a plan: every planned title looked for in the target's text, one worker job
// per range of pages, with progress between them and Cancel as for every job. It only
// reports: a note beside each title, a summary line, the title's words marked on the target
// page. "Use the found pages" is the one step that changes rows, as one undoable edit.
#include "gui/app.h"

#include "core/errors.h"
#include "gui/bookmark_tree.h"
#include "gui/look.h"
#include "gui/main_window.h"
#include "gui/page_panel.h"
#include "gui/widgets.h"

#include <QAction>
#include <QBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QPainterPath>
#include <QProgressBar>
#include <QPushButton>

#include <array>

namespace ostrevane::gui {
namespace {

constexpr const char* CHECK_PAGES = "Check pages";
constexpr const char* USE_FOUND_PAGES = "Use the found pages";
constexpr const char* CHECK_TIP = "Look for every planned title on its target page; changes nothing";
constexpr const char* USE_FOUND_TIP = "Move every row the check found elsewhere to its found page, as one edit you can undo";
constexpr const char* CHECK_OFFER = "Check pages to find each title in the target's text.";
constexpr const char* CHECK_STOPPED = "The page check stopped before its end. Check pages again to see every row's status.";
constexpr const char* CHECK_NEEDS_PLAN = "Preview the mapping before checking its pages.";
constexpr const char* CHECKED = "Pages checked; nothing was changed.";
// %1 takes the text of rows_counted(), such as "1 row" or "12 rows".
constexpr const char* CHECKED_USABLE = "Pages checked; nothing was changed. Use the found pages to move %1 to the page found.";
// Appended straight to the summary, hence the leading space.
constexpr const char* USED_END = " Preview again before saving.";

// Icons are drawn here rather than taken from the style, so that they look alike everywhere.
constexpr int ICON_SIDE = 32;

QIcon drawn_icon(NoteKind kind) {
    QPixmap pixmap(ICON_SIDE, ICON_SIDE);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    // Indexed by the kind's numeric value, so this order, that of NoteKind and that of the array
    // in note_icon() must agree.
    const char* colors[] = {"#2E7D32", "#1565C0", "#C62828", "#78909C"};
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(colors[static_cast<int>(kind)]));
    painter.drawEllipse(QRectF(2, 2, 28, 28));
    QPen pen(Qt::white, 3.5, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    painter.setPen(pen);
    painter.setBrush(Qt::NoBrush);
    switch (kind) {
    case NoteKind::found: {
        QPainterPath tick;
        tick.moveTo(9, 16.5);
        tick.lineTo(14, 21.5);
        tick.lineTo(23, 11);
        painter.drawPath(tick);
        break;
    }
    case NoteKind::moved: {
        QPainterPath arrow;
        arrow.moveTo(8, 16);
        arrow.lineTo(23, 16);
        // A second moveTo() starts a separate stroke, so the head is drawn around the shaft's tip
        // at (23, 16) without a line joining it to the tail.
        arrow.moveTo(17, 10);
        arrow.lineTo(23, 16);
        arrow.lineTo(17, 22);
        painter.drawPath(arrow);
        break;
    }
    case NoteKind::flagged:
        painter.drawLine(QPointF(16, 8.5), QPointF(16, 17.5));
        // The round cap turns this single point into a dot as wide as the pen, 3.5 units.
        painter.drawPoint(QPointF(16, 23));
        break;
    case NoteKind::no_text:
        painter.drawLine(QPointF(9, 16), QPointF(23, 16));
        break;
    }
    return QIcon(pixmap);
}

const QIcon& note_icon(NoteKind kind) {
    // Drawn on the first call and then shared by all rows. A QPixmap needs the running GUI
    // application, so these cannot be constants built at program start.
    static const std::array<QIcon, 4> icons = {drawn_icon(NoteKind::found), drawn_icon(NoteKind::moved),
                                               drawn_icon(NoteKind::flagged), drawn_icon(NoteKind::no_text)};
    return icons[static_cast<std::size_t>(kind)];
}

std::vector<RowNote> row_notes(const std::vector<CheckNote>& notes) {
    std::vector<RowNote> shown;
    shown.reserve(notes.size());
    for (const CheckNote& note : notes) shown.push_back({note_icon(note.kind), QString::fromStdString(note.tip)});
    return shown;
}

QString rows_counted(std::size_t count) { return count == 1 ? QStringLiteral("1 row") : QString("%1 rows").arg(count); }

}  // namespace

QWidget* App::_build_check_bar(QWidget* parent) {
    auto* bar = new QWidget(parent);
    auto* row = new QHBoxLayout(bar);
    row->setContentsMargins(0, 6, 0, 0);
    row->setSpacing(0);
    check_summary_label = new QLabel(bar);
    // The label's text has no say in the width, so a long summary cannot widen the window. It may
    // be cut off, which is why _show_check() also sets it as the tooltip.
    check_summary_label->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    check_button = make_button(QString::fromUtf8(CHECK_PAGES), bar, BUTTON_PADDING);
    use_found_button = make_button(QString::fromUtf8(USE_FOUND_PAGES), bar, BUTTON_PADDING);
    row->addWidget(check_summary_label, 1);
    row->addSpacing(6);
    row->addWidget(check_button);
    row->addSpacing(6);
    row->addWidget(use_found_button);
    return bar;
}

// Runs after _build_check_bar(), whose buttons it connects, and needs the table and the edit menu
// to exist.
void App::_build_check_commands() {
    connect(check_button, &QPushButton::clicked, this, [this] { check_pages(); });
    connect(use_found_button, &QPushButton::clicked, this, [this] { use_found_pages(); });
    QAction* check_action =
        _command_action({check_button, CHECK_PAGES, QKeySequence(Qt::Key_F6), CHECK_TIP, nullptr, &App::check_pages, false});
    use_found_button->setToolTip(QString::fromUtf8(USE_FOUND_TIP));
    use_found_action = new QAction(QString::fromUtf8(USE_FOUND_PAGES), table);
    connect(use_found_action, &QAction::triggered, this, [this] { use_found_pages(); });
    edit_actions.menu->addSeparator();
    edit_actions.menu->addAction(check_action);
    edit_actions.menu->addAction(use_found_action);
    button_actions_.check_pages = check_action;
    button_actions_.use_found = use_found_action;
    // The rows changed: the flags kept for other rows no longer apply.
    connect(&rows, &RowsModel::rows_edited, this, [this] { _show_check(); });
    connect(&rows, &RowsModel::rows_loaded, this, [this] { _show_check(); });
    // Gives the label and buttons their starting state, before any signal arrives.
    _show_check();
}

// Starts the chain of jobs: _check_next() runs one, _checked() takes its answer and queues
// _check_next() again until the session has its result. _check_job_ended() handles a chain that
// breaks off.
void App::check_pages() {
    if (!ready()) return;
    if (!plan) {
        error(CHECK_NEEDS_PLAN);
        return;
    }
    // Cleared at the start, so the message about an earlier stopped check does not outlive a new
    // one.
    check_stopped_ = false;
    try {
        page_check_.start(*plan);
    } catch (const std::exception&) {
        // The plan was read when it arrived; a plan the check cannot read is not one we made.
        error(UNREADABLE_RESULT);
        return;
    }
    _check_next();
}

void App::_check_next() {
    // The queued step has arrived. From here on, a job that ends without setting this again counts
    // as the end of the check.
    check_continues_ = false;
    // The check may have been dropped between the queuing of this call and its arrival.
    if (!page_check_.running()) return;
    if (job || window_destroyed()) {
        // Another command took the worker between two of the check's jobs, or the window closed.
        _drop_check();
        // Set after _drop_check(), which clears it, and shown again because the refresh in there
        // ran with it still false.
        check_stopped_ = true;
        _show_check();
        return;
    }
    const pagetext::TextJob& next = page_check_.next_job();
    const QString progress = QString::fromStdString(checking_text(next, page_check_.pages()));
    // A failed start ends in _check_job_ended, which stops the check.
    if (!run(next.operation, next.args, [this](const Json& payload) { _checked(payload); })) return;
    status.set(progress);
    // A real range makes the bar show progress; _check_job_ended() puts it back to Qt's moving
    // busy display, the range 0 to 0.
    busy_bar->setRange(0, static_cast<int>(page_check_.total()));
    busy_bar->setValue(static_cast<int>(page_check_.taken()));
    _show_check();
}

void App::_checked(const Json& payload) {
    if (!page_check_.running()) return;  // dropped with its plan while the job ran
    core::guarded(UNREADABLE_RESULT, [&] { page_check_.take(payload); });
    if (page_check_.running()) {
        // The next job starts once this one is released.
        check_continues_ = true;
        // A zero timer fires from the event loop, once this callback has returned. Called
        // directly, _check_next() could find `job` still set and take it for another command's.
        QTimer::singleShot(0, this, [this] { _check_next(); });
        return;
    }
    // A session that no longer runs after take() has its full result, so the pointer is not null
    // here.
    const std::size_t can_move = usable_count(*page_check_.result());
    status.set(can_move == 0 ? QString(CHECKED) : QString(CHECKED_USABLE).arg(rows_counted(can_move)));
    _show_check();
    show_pages();
}

// Leaves a check alone when its next job is already queued. A check that finished or was dropped
// only gets the bar reset; one still running at this point failed or was cancelled, so its partial
// findings are dropped and the summary says it stopped.
void App::_check_job_ended() {
    if (check_continues_) return;
    busy_bar->setRange(0, 0);
    if (!page_check_.running()) return;
    page_check_.drop();
    check_stopped_ = true;
    _show_check();
}

// Leaves no "stopped" message behind; a caller that wants one sets check_stopped_ afterwards.
void App::_drop_check() {
    page_check_.drop();
    check_stopped_ = false;
    _show_check();
}

void App::use_found_pages() {
    if (!ready()) return;
    const std::vector<core::RowCheck>* result = page_check_.result();
    // Results belong to rows by position, so a different count would give pages to the wrong rows.
    if (!result || !plan || result->size() != rows.list().size()) return;
    // A copy: the edit drops the plan and its check.
    const std::vector<core::RowCheck> checks = *result;
    // The offset is read before apply() runs, while the session still holds the check. A refused
    // edit ends here with nothing kept.
    if (!rows.apply(found_pages_edit(rows.list(), checks, page_check_.offset()))) return;
    const std::string summary = used_summary(checks);
    // Stored with the rows as they are after the edit, since kept_for() is asked with the current
    // list. The refresh must come after this, or it would find no record to show.
    page_check_.keep({rows.list(), used_notes(checks), summary});
    _show_check();
    status.set(QString::fromStdString(summary) + USED_END);
}

// The first state that applies decides the text: a result, a running check, the record kept after
// using the found pages, a stopped check, then the offer to check. With none of them the label is
// blank.
void App::_show_check() {
    if (!check_summary_label) return;  // still building the window
    std::vector<RowNote> notes;
    QString summary;
    // Without a plan a result does not count, even if the session still holds one.
    const std::vector<core::RowCheck>* result = plan ? page_check_.result() : nullptr;
    if (result) {
        notes = row_notes(check_notes(*result));
        summary = QString::fromStdString(check_summary(*result));
    } else if (page_check_.running()) {
        summary = QString::fromStdString(checking_text(page_check_.next_job(), page_check_.pages()));
    } else if (const PageCheckSession::Kept* kept = page_check_.kept_for(rows.list())) {
        notes = row_notes(kept->notes);
        summary = QString::fromStdString(kept->summary);
    } else if (check_stopped_) {
        summary = CHECK_STOPPED;
    } else if (plan) {
        summary = CHECK_OFFER;
    }
    // Set in every case: an empty list takes away the icons of an earlier check.
    rows.set_notes(std::move(notes));
    check_summary_label->setText(summary);
    check_summary_label->setToolTip(summary);
    check_button->setEnabled(plan.has_value());
    const bool can_use = result && usable_count(*result) > 0;
    use_found_button->setEnabled(can_use);
    // The label exists before the action does, so a refresh while the window is being built can
    // find it null.
    if (use_found_action) use_found_action->setEnabled(can_use);
}

// Gives the image back unchanged unless the current row has marks for exactly this page of this
// file.
QImage App::_marked(const PageRequest& request, const QImage& image) const {
    const std::vector<core::RowCheck>* result = plan ? page_check_.result() : nullptr;
    const std::optional<int> row = current_row();
    if (!result || !row || static_cast<std::size_t>(*row) >= result->size()) return image;
    const std::optional<core::PageMarks>& marks = (*result)[static_cast<std::size_t>(*row)].page_marks;
    // The page number alone is not enough: page 12 of another PDF, or of a target since replaced,
    // has a different hash and must stay unmarked.
    if (!marks || marks->page != request.page || request.sha256 != plan->target_sha256) {
        return image;
    }
    // Works on a copy in a format QPainter can draw on, so the caller's image keeps its pixels.
    QImage marked = image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    QPainter painter(&marked);
    // A highlighter: the page's ink stays dark under it, the paper turns yellow.
    painter.setCompositionMode(QPainter::CompositionMode_Multiply);
    // Computed from the image's own pixel size, so the boxes fit at whatever scale the page was
    // rendered.
    const std::vector<PixelBox> boxes = mark_boxes(*marks, marked.width(), marked.height());
    for (const PixelBox& box : boxes) painter.fillRect(QRect(box.x, box.y, box.width, box.height), QColor(MARK_COLOR));
    // Back to plain painting, or the edges would be multiplied with the ink below them. They come
    // after all the fills, so an overlapping box does not tint a neighbour's edge.
    painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
    painter.setPen(QColor(MARK_EDGE));
    painter.setBrush(Qt::NoBrush);
    // A one-pixel outline covers one pixel more than the size it is given. For x = 10 and width 20
    // the fill covers 10 to 29, and a width of 19 puts the right edge on 29.
    for (const PixelBox& box : boxes) painter.drawRect(QRect(box.x, box.y, box.width - 1, box.height - 1));
    return marked;
}

}  // namespace ostrevane::gui
