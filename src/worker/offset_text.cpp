/*
 * Turns text into a signed 64-bit offset: spaces are trimmed, one sign is taken, and the digits
 * are gathered as an unsigned magnitude that gets its sign last. Empty, malformed or out-of-range
 * text throws the same PatchError.
 */
#include "worker/offset_text.h"

#include "core/errors.h"

#include <QChar>
#include <QList>

#include <limits>

namespace ostrevane::worker {

std::int64_t parse_offset(QStringView text) {
    const QList<uint> points = text.toUcs4();
    qsizetype begin = 0;
    qsizetype end = points.size();
    while (begin < end && QChar::isSpace(char32_t(points[begin]))) ++begin;
    while (end > begin && QChar::isSpace(char32_t(points[end - 1]))) --end;

    bool negative = false;
    if (begin < end && (points[begin] == u'+' || points[begin] == u'-')) {
        negative = points[begin] == u'-';
        ++begin;
    }
    if (begin == end) throw core::PatchError(OFFSET_NOT_WHOLE);

    // The magnitude may reach 2^63 only for a negative number.
    const std::uint64_t limit = static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max()) + (negative ? 1 : 0);
    std::uint64_t magnitude = 0;
    bool after_digit = false;
    for (qsizetype i = begin; i < end; ++i) {
        const char32_t c = char32_t(points[i]);
        // "1__0" fails at the second underscore, "_1" at the first, and "1_" by the end test.
        if (c == u'_') {
            // One underscore, between two digits.
            if (!after_digit || i + 1 == end) throw core::PatchError(OFFSET_NOT_WHOLE);
            after_digit = false;
            continue;
        }
        // digitValue alone would also accept characters such as a superscript two; isDigit admits
        // decimal digits only, of any script.
        const int digit = QChar::isDigit(c) ? QChar::digitValue(c) : -1;
        if (digit < 0 || digit > 9) throw core::PatchError(OFFSET_NOT_WHOLE);
        // Tested before multiplying, so nothing wraps: after 922337203685477580 a positive number
        // may take 7 but not 8.
        if (magnitude > (limit - static_cast<std::uint64_t>(digit)) / 10) throw core::PatchError(OFFSET_NOT_WHOLE);
        magnitude = magnitude * 10 + static_cast<std::uint64_t>(digit);
        after_digit = true;
    }
    if (!negative) return static_cast<std::int64_t>(magnitude);
    // 2^63 does not fit the signed type, so it cannot be cast and then negated.
    if (magnitude == limit) return std::numeric_limits<std::int64_t>::min();
    return -static_cast<std::int64_t>(magnitude);
}

}  // namespace ostrevane::worker
