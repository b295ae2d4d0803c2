#pragma once

// The page offset as the user types it: a decimal whole number with white space around it.
// Pure (no file system, no window), so that the desktop's offset field and the command line
// read the same text the same way.

#include <cstdint>
#include <string_view>

namespace ostrevane::core {

inline constexpr const char* OFFSET_NOT_WHOLE = "Page offset must be a whole number, for example 0 or 2.";

// `text` is UTF-8. Any Unicode white space around the number is ignored (the space separators,
// the line and paragraph separators, tab to carriage return and U+0085); then one "+" or "-"
// may lead, and one or more decimal digits follow, of any script that Unicode classes as
// decimal digits, any two of them optionally separated by one "_"; leading zeros are allowed.
// Everything else (empty text, text that is not UTF-8, a fraction, letters, an exponent), and a
// number beyond the 64-bit range, fails with PatchError(OFFSET_NOT_WHOLE): a value is
// never wrapped. The range of a page offset is not tested here; the plan does that.
std::int64_t parse_offset(std::string_view text);

}  // namespace ostrevane::core
