/*
 * Converts the text of a page to its JSON record and back. Writing nests word records in line
 * records and those in the page record, and checks no limits. Reading goes down the same levels,
 * checks each before using it, and throws at the first misfit, so a caller never gets half a page.
 * Both directions spell out the same keys, so a key changed in one must change in the other.
 */
#include "core/page_text.h"

#include "core/limits.h"
#include "core/record_fields.h"

#include <cmath>
#include <stdexcept>

namespace ostrevane::core {
namespace {

Json word_record(const PageWord& word) {
    Json record = Json::object();
    record["text"] = word.text;
    record["box"] = box_record(word.box);
    record["size"] = word.size;
    record["bold"] = word.bold;
    return record;
}

PageWord word_from(const Json& record) {
    fields::require_keys(record, {"text", "box", "size", "bold"}, "page word");
    PageWord word;
    word.text = fields::text(record["text"], "word text");
    word.box = box_from(record["box"]);
    word.size = fields::finite(record["size"], "font size");
    word.bold = fields::truth(record["bold"], "bold");
    return word;
}

}  // namespace

// Scales to hundredths, rounds to the nearest whole with halves away from zero, and scales back:
// 14.347 gives 1434.7, then 1435, then 14.35.
double round_points(double value) { return std::round(value * 100.0) / 100.0; }

Json box_record(const TextBox& box) { return Json::array({box.x0, box.y0, box.x1, box.y1}); }

// Position alone tells the edges apart, so the order here must match box_record.
TextBox box_from(const Json& value) {
    if (!value.is_array() || value.size() != 4) throw std::invalid_argument("A box must be a list of four numbers.");
    return TextBox{fields::finite(value[0], "box"), fields::finite(value[1], "box"), fields::finite(value[2], "box"),
                   fields::finite(value[3], "box")};
}

Json page_text_record(const PageText& page) {
    Json lines = Json::array();
    for (const PageLine& line : page.lines) {
        Json words = Json::array();
        for (const PageWord& word : line.words) words.push_back(word_record(word));
        Json record = Json::object();
        record["block"] = line.block;
        record["words"] = std::move(words);
        lines.push_back(std::move(record));
    }
    Json record = Json::object();
    record["page"] = page.page;
    record["width"] = page.width;
    record["height"] = page.height;
    record["lines"] = std::move(lines);
    return record;
}

PageText page_text_from(const Json& record) {
    fields::require_keys(record, {"page", "width", "height", "lines"}, "page text");
    PageText page;
    page.page = fields::whole(record["page"], "page", 1, MAX_PAGES);
    page.width = fields::finite(record["width"], "page width");
    page.height = fields::finite(record["height"], "page height");
    const Json& lines = fields::list(record["lines"], "lines");
    // Runs on across all lines of the page: after a first line of 15000 words, the 5001st word of
    // the second throws.
    std::size_t words = 0;
    for (const Json& line_record : lines) {
        fields::require_keys(line_record, {"block", "words"}, "line");
        PageLine line;
        line.block = fields::whole(line_record["block"], "block", 0, MAX_PAGE_WORDS);
        for (const Json& word : fields::list(line_record["words"], "words")) {
            if (++words > static_cast<std::size_t>(MAX_PAGE_WORDS)) throw std::invalid_argument("A page holds too many words.");
            line.words.push_back(word_from(word));
        }
        // An empty line is refused, while an empty list of lines passes as a page without text.
        if (line.words.empty()) throw std::invalid_argument("A line holds no word.");
        page.lines.push_back(std::move(line));
    }
    return page;
}

}  // namespace ostrevane::core
