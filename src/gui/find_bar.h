#pragma once

// Find over the titles of a long outline: a bar under the tree with the text to find, the
// previous and next match, and how many titles hold it. The search itself is a pure function
// of the rows, so a table of cases can test it.

#include "core/rows.h"

#include <QString>
#include <QWidget>

#include <functional>
#include <optional>

class QLabel;
class QLineEdit;
class QPushButton;

namespace ostrevane::gui {

inline constexpr const char* FIND_LABEL = "Find:";
inline constexpr const char* FIND_PREVIOUS = "Previous";
inline constexpr const char* FIND_NEXT = "Next";
inline constexpr const char* FIND_CLOSE = "Close";
inline constexpr const char* FIND_NONE = "No title holds this text.";
// "3 of 12 titles"
inline constexpr const char* FIND_COUNT = "%1 of %2 titles";

enum class Direction { forward, backward };

// The position of the nearest row whose title holds `text`, regardless of case, going in
// `direction` from `from` round the list; `from` itself counts only when `include_from`. With
// no `from` the search starts at the list's first row (or last, going backward). Nothing for
// an empty text or when no title holds it.
std::optional<std::size_t> find_title(const core::Rows& rows, const QString& text, std::optional<std::size_t> from,
                                      Direction direction, bool include_from);
// How many titles hold `text`, and the place of the row at `position` among them (from 1; 0
// when it holds none).
std::pair<std::size_t, std::size_t> title_matches(const core::Rows& rows, const QString& text, std::size_t position);

class FindBar : public QWidget {
    Q_OBJECT
public:
    explicit FindBar(QWidget* parent);
    QLineEdit* field() const { return field_; }
    // Shows the bar with the keyboard in its field, its text selected.
    void open();
    // Says where the match found stands, or that there is none.
    void show_count(std::size_t place, std::size_t count);

signals:
    // The text changed (`again` false: the current row may match) or a next or previous match
    // is asked for (`again` true).
    void find(Direction direction, bool again);
    void closed();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QLineEdit* field_;
    QLabel* count_;
};

}  // namespace ostrevane::gui
