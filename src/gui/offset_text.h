#pragma once

// Reading the page-offset field as a whole number.

#include <QString>

#include <cstdint>
#include <optional>

namespace ostrevane::gui {

// White space around the text is ignored; then an optional "+" or "-" and one or more decimal
// digits of any script, any two of which may be separated by a single "_". Anything else
// gives nothing. A value beyond 64 bits saturates, so the plan's own range check refuses it
// instead of a wrapped number reaching it.
std::optional<std::int64_t> parse_offset(const QString& text);

}  // namespace ostrevane::gui
