#pragma once

// Whether bytes are strictly well-formed UTF-8: no overlong forms, no encoded surrogates,
// nothing above U+10FFFF, no sequence cut short. Every CSV file and every row title passes
// this test, so it runs sixteen bytes a step where the processor allows.

#include <cstddef>
#include <string_view>

namespace ostrevane::core {

bool is_strict_utf8(std::string_view bytes);

// The code points of well-formed UTF-8: the bytes that do not continue a sequence, counted
// eight at a time.
std::size_t code_point_count(std::string_view utf8);

namespace detail {
// The byte-at-a-time form, which the fast one must always agree with.
bool strict_utf8_scalar(std::string_view bytes);
}  // namespace detail

}  // namespace ostrevane::core
