/*
 * Searches row titles round the list and provides the bar that asks for such searches. The bar
 * never sees the rows: typing, its buttons and Enter emit `find` with a direction and an `again`
 * flag, and the result comes back through `show_count`. Mind the order of the numbers:
 * `title_matches` returns the count first, while `show_count` takes the place first.
 */
#include "gui/find_bar.h"

#include <QBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace ostrevane::gui {
namespace {

// An empty text is contained in every title, so both callers rule it out first.
bool holds(const core::BookmarkRow& row, const QString& text) {
    return QString::fromStdString(row.title).contains(text, Qt::CaseInsensitive);
}

}  // namespace

std::optional<std::size_t> find_title(const core::Rows& rows, const QString& text, std::optional<std::size_t> from,
                                      Direction direction, bool include_from) {
    const std::size_t n = rows.size();
    if (text.isEmpty() || n == 0) return std::nullopt;
    const bool forward = direction == Direction::forward;
    std::size_t start = 0;
    // A missing or outdated position starts at the list's end for that direction. That row must
    // count, or it would be tried last.
    if (!from || *from >= n) {
        start = forward ? 0 : n - 1;
        include_from = true;
    } else {
        start = *from;
    }
    // Every row once, the starting row first when it counts and otherwise last.
    for (std::size_t step = 0; step < n; ++step) {
        const std::size_t offset = include_from ? step : step + 1;
        // With 5 rows, `from` 3 and `include_from` false, forward tries 4, 0, 1, 2, 3 and backward
        // 2, 1, 0, 4, 3. Adding `n` before subtracting keeps the unsigned value from wrapping
        // below zero, as `offset` is at most `n`.
        const std::size_t at = forward ? (start + offset) % n : (start + n - offset) % n;
        if (holds(rows[at], text)) return at;
    }
    return std::nullopt;
}

std::pair<std::size_t, std::size_t> title_matches(const core::Rows& rows, const QString& text, std::size_t position) {
    std::size_t count = 0;
    std::size_t place = 0;
    if (text.isEmpty()) return {0, 0};
    for (std::size_t k = 0; k < rows.size(); ++k) {
        if (!holds(rows[k], text)) continue;
        ++count;
        // Taken after the increment, so places start at 1: matches at rows 1, 4 and 6 with
        // `position` 4 give {3, 2}.
        if (k == position) place = count;
    }
    return {count, place};
}

FindBar::FindBar(QWidget* parent) : QWidget(parent), field_(new QLineEdit(this)), count_(new QLabel(this)) {
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 6, 0, 0);
    auto* label = new QLabel(QString::fromUtf8(FIND_LABEL), this);
    label->setBuddy(field_);
    auto* previous = new QPushButton(QString::fromUtf8(FIND_PREVIOUS), this);
    auto* next = new QPushButton(QString::fromUtf8(FIND_NEXT), this);
    auto* close = new QPushButton(QString::fromUtf8(FIND_CLOSE), this);
    field_->setClearButtonEnabled(true);
    row->addWidget(label);
    row->addWidget(field_, 1);
    row->addWidget(previous);
    row->addWidget(next);
    row->addWidget(count_);
    row->addStretch();
    row->addWidget(close);
    field_->installEventFilter(this);
    // `textEdited` reports the user's edits, not `setText` from code.
    connect(field_, &QLineEdit::textEdited, this, [this] { emit find(Direction::forward, false); });
    connect(previous, &QPushButton::clicked, this, [this] { emit find(Direction::backward, true); });
    connect(next, &QPushButton::clicked, this, [this] { emit find(Direction::forward, true); });
    connect(close, &QPushButton::clicked, this, [this] {
        hide();
        emit closed();
    });
    // A child hidden explicitly stays hidden when its parent is shown; `open` brings it up.
    hide();
}

void FindBar::open() {
    show();
    field_->setFocus(Qt::ShortcutFocusReason);
    // Typing then replaces the previous search text.
    field_->selectAll();
}

void FindBar::show_count(std::size_t place, std::size_t count) {
    // An empty field shows no count at all, rather than the sentence for no match.
    if (field_->text().isEmpty()) {
        count_->clear();
    } else if (count == 0) {
        count_->setText(QString::fromUtf8(FIND_NONE));
    } else {
        count_->setText(QString::fromUtf8(FIND_COUNT).arg(place).arg(count));
    }
}

bool FindBar::eventFilter(QObject* watched, QEvent* event) {
    if (watched == field_ && event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
            emit find(key->modifiers() & Qt::ShiftModifier ? Direction::backward : Direction::forward, true);
            // Returning true consumes the key, so neither the field nor a parent widget acts on it
            // as well.
            return true;
        }
        if (key->key() == Qt::Key_Escape) {
            hide();
            emit closed();
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

}  // namespace ostrevane::gui
