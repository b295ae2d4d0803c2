#pragma once

// Whether bytes are strictly well-formed UTF-8: no overlong forms, no encoded surrogates,
// nothing above U+10FFFF, no sequence cut short. Every CSV file and every row title passes
// this test, so it runs sixteen bytes a step where the processor allows.

#include <string_view>

namespace ostrevane::core {

bool is_strict_utf8(std::string_view bytes);

namespace detail {
// The byte-at-a-time form, which the fast one must always agree with.
bool strict_utf8_scalar(std::string_view bytes);
}  // namespace detail

}  // namespace ostrevane::core
