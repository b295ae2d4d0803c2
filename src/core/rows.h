#pragma once

// The bookmark row and the row gate that every list of rows passes before it is used.

#include "core/values.h"

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace ostrevane::core {

// Field names and order of a row, and the column order of the bookmark CSV file.
inline constexpr std::array<const char*, 6> CSV_FIELDS = {"depth", "title", "page", "color", "bold", "italic"};

struct BookmarkRow {
    int depth = 1;      // 1..MAX_DEPTH, at most one more than the row before
    std::string title;  // UTF-8; not blank, at most MAX_TITLE code points
    int page = 1;       // physical, one-based page
    std::string color;  // "#RRGGBB", upper case once validated
    bool bold = false;
    bool italic = false;

    friend bool operator==(const BookmarkRow&, const BookmarkRow&) = default;
};

using Rows = std::vector<BookmarkRow>;

enum class EmptyRows { refuse, allow };

inline constexpr const char* ROWS_NOT_LIST = "Bookmarks must be supplied as a list of rows.";
inline constexpr const char* ROW_COUNT = "Provide 1 to 10,000 bookmarks; an empty replacement is refused.";
inline constexpr const char* ROW_PAGE = "page is outside the physical PDF page range.";

// "Bookmark row N: " + what: the form of every sentence about one row (N counted from 1).
std::string row_sentence(std::size_t n, std::string_view what);

// Tests every row in order and returns fresh, normalised rows; fails with the first failing
// row's sentence, "Bookmark row N: ...". `pages`, when given, bounds every page.
Rows _validate_rows(const Json& rows, std::optional<int> pages = std::nullopt, EmptyRows empty = EmptyRows::refuse);
Rows _validate_rows(const Rows& rows, std::optional<int> pages = std::nullopt, EmptyRows empty = EmptyRows::refuse);
// The same over rows the caller gives up: normalised in place instead of copied.
Rows _validate_rows(Rows&& rows, std::optional<int> pages = std::nullopt, EmptyRows empty = EmptyRows::refuse);

// The gate's two parts, for a caller that judges only the rows it changed in a list the gate
// already passed: the count test, and the tests of one row numbered `n` from 1 that follows a
// row of depth `previous` (0 for the first row). The row's colour is upper-cased as the gate
// returns it.
void _validate_count(std::size_t count, EmptyRows empty = EmptyRows::refuse);
void _validate_row(BookmarkRow& row, std::size_t n, int previous, std::optional<int> pages = std::nullopt);

// The rows' JSON form, each a record with the fields in CSV_FIELDS order; the JSON overload of
// _validate_rows above reads it back.
Json row_records(const Rows& rows);
Json row_records(Rows&& rows);

}  // namespace ostrevane::core
