#pragma once

#include <cstdint>

namespace ostrevane::core {

inline constexpr std::int64_t MAX_BYTES = 104857600;  // largest input or output file (100 MiB)
inline constexpr int MAX_PAGES = 3000;                // most physical pages; bound of the offset
inline constexpr int MAX_BOOKMARKS = 10000;           // most bookmarks in a PDF, CSV or row list
inline constexpr int MAX_DEPTH = 32;                  // deepest nesting; bounds reference chains
inline constexpr int MAX_TITLE = 4096;                // longest title, in code points

}  // namespace ostrevane::core
