#pragma once

// Page text for the tests of title finding and the page check, laid out as a text device
// would give it: each line's words left to right from x = 72 with a space between them.

#include "core/page_text.h"

#include <sstream>
#include <string>
#include <vector>

namespace ostrevane::testing {

struct LineSpec {
    std::string text;  // words separated by single spaces
    double size = 10;
    bool bold = false;
    int block = 0;
};

inline core::PageLine text_line(const LineSpec& spec, double top) {
    core::PageLine line;
    line.block = spec.block;
    double x = 72;
    std::istringstream words(spec.text);
    for (std::string word; words >> word;) {
        const double width = spec.size * 0.5 * static_cast<double>(word.size());
        line.words.push_back(core::PageWord{word, core::TextBox{x, top, x + width, top + spec.size}, spec.size, spec.bold});
        x += width + spec.size * 0.3;
    }
    return line;
}

// A 612 x 792 page whose lines stand 14 points apart from the top margin down.
inline core::PageText text_page(int number, const std::vector<LineSpec>& lines) {
    core::PageText page;
    page.page = number;
    page.width = 612;
    page.height = 792;
    double top = 72;
    for (const LineSpec& spec : lines) {
        page.lines.push_back(text_line(spec, top));
        top += 14;
    }
    return page;
}

}  // namespace ostrevane::testing
