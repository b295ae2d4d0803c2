#pragma once

// The character tables of the title matcher, generated from the Unicode Character Database by
// tools/unicode/make_text_tables.py into text_tables.cpp. Both lists are sorted by code point.

#include <cstddef>
#include <cstdint>

namespace ostrevane::core::text_tables {

// A code point whose folded form differs from itself: FOLD_POOL[start, start + length), which
// is empty for a character the matcher drops (marks, modifier symbols, format characters).
struct Fold {
    char32_t code_point;
    std::uint16_t start;
    std::uint8_t length;
};

// A run of word characters (letters and numbers), both ends included.
struct Range {
    char32_t first;
    char32_t last;
};

extern const char32_t FOLD_POOL[];
extern const Fold FOLDS[];
extern const std::size_t FOLD_COUNT;
extern const Range WORD_RANGES[];
extern const std::size_t WORD_RANGE_COUNT;

}  // namespace ostrevane::core::text_tables
