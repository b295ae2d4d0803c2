#pragma once

// The text of PDF pages as the page-text operation returns it: per page, its size as shown and
// its lines of words in reading order, each word with its box and font size. A page without
// text is a page with no lines (a scan, a picture), never a failure.
//
// Coordinates are PDF points on the page as shown: from the top-left corner of its crop box,
// x to the right and y downwards, the page's /Rotate applied, so that a box drawn over a
// render of the whole page at scale s lands at (x * s, y * s).
//
// JSON form, one record per page, keys in this order:
//   {"page": 12, "width": 612, "height": 792,
//    "lines": [{"block": 0, "words": [{"text": "Methods", "box": [72, 90.5, 141.2, 104.8],
//                                      "size": 14.35, "bold": true}, ...]}, ...]}
// "block" numbers the text blocks of the page in reading order: a hyphen at the end of a line
// joins the first word of the next line only within one block.

#include "core/values.h"

#include <string>
#include <vector>

namespace ostrevane::core {

// Limits of what one page hands on: a page with more is cut there (words in reading order).
inline constexpr int MAX_PAGE_WORDS = 20000;
// The longest word kept, in bytes of UTF-8; a longer run of text without space is cut there.
inline constexpr int MAX_WORD_BYTES = 1024;

struct TextBox {
    double x0 = 0;  // left
    double y0 = 0;  // top
    double x1 = 0;  // right
    double y1 = 0;  // bottom

    friend bool operator==(const TextBox&, const TextBox&) = default;
};

struct PageWord {
    std::string text;  // as extracted, UTF-8
    TextBox box;
    double size = 0;  // font size, in points
    bool bold = false;

    friend bool operator==(const PageWord&, const PageWord&) = default;
};

struct PageLine {
    int block = 0;
    std::vector<PageWord> words;  // never empty

    friend bool operator==(const PageLine&, const PageLine&) = default;
};

struct PageText {
    int page = 1;  // physical, from 1
    double width = 0;
    double height = 0;
    std::vector<PageLine> lines;  // empty: the page has no text

    bool has_text() const { return !lines.empty(); }
    friend bool operator==(const PageText&, const PageText&) = default;
};

// Values are rounded to hundredths of a point where they are made, so that a record survives
// the trip through JSON unchanged.
double round_points(double value);

Json page_text_record(const PageText& page);
// Throws std::invalid_argument for a value that is not such a record (wrong keys, kinds,
// a page outside 1..MAX_PAGES, a box or size that is not a finite number, more than
// MAX_PAGE_WORDS words, an empty line).
PageText page_text_from(const Json& record);

Json box_record(const TextBox& box);
TextBox box_from(const Json& value);

}  // namespace ostrevane::core
