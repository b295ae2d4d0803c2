/*
 * Reads a signed whole number in one pass over the text's code points, so that a digit stored as a
 * surrogate pair still counts as one character.
 */
#include "gui/offset_text.h"

#include <QChar>
#include <QList>

#include <limits>

namespace ostrevane::gui {

std::optional<std::int64_t> parse_offset(const QString& text) {
    const QList<uint> points = text.trimmed().toUcs4();
    qsizetype at = 0;
    bool negative = false;
    if (at < points.size() && (points[at] == '+' || points[at] == '-')) {
        negative = points[at] == '-';
        ++at;
    }
    constexpr std::uint64_t LIMIT = std::uint64_t(std::numeric_limits<std::int64_t>::max());
    std::uint64_t magnitude = 0;
    bool digit_before = false;  // the previous character was a digit
    bool any_digit = false;
    for (; at < points.size(); ++at) {
        const char32_t c = points[at];
        if (c == '_') {
            if (!digit_before) return std::nullopt;
            digit_before = false;
            continue;
        }
        if (QChar::category(c) != QChar::Number_DecimalDigit) return std::nullopt;
        const int value = QChar::digitValue(c);
        if (value < 0) return std::nullopt;
        // Tests before multiplying, so nothing wraps. With 922337203685477580 read so far, a 7
        // gives exactly LIMIT, while an 8 exceeds the bound and saturates. Once at LIMIT it stays
        // there, and its negative also fits.
        magnitude = magnitude > (LIMIT - value) / 10 ? LIMIT : magnitude * 10 + value;
        digit_before = true;
        any_digit = true;
    }
    if (!any_digit || !digit_before) return std::nullopt;
    const auto signed_value = static_cast<std::int64_t>(magnitude);
    return negative ? -signed_value : signed_value;
}

}  // namespace ostrevane::gui
