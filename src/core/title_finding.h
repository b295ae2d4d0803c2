#pragma once

// Where titles stand on a page. A title is found on a page where its words appear in order,
// one after the other in reading order (across line ends, and across a hyphen that splits a
// word at a line end), beginning a line or following only the line's numbering ("2.3",
// "Chapter 4"). Words are compared folded (text_words.h), a title without its own leading
// numbering. Only such line-starting finds are kept: a title's words inside running text say
// nothing about where its heading is.
//
// What a find looks like (size, boldness, whether it fills its line, where it stands) is kept
// with it, so that the page check can tell a heading from a line of a table of contents, an
// index entry or a running header.
//
// JSON form of a page's findings, keys in this order:
//   {"page": 12, "width": 612, "height": 792, "lines": 48, "body_size": 10,
//    "finds": [{"title": 3, "line": 5, "top": 90.5, "size": 14.35, "bold": true,
//               "line_end": true, "set_apart": true, "number": true,
//               "boxes": [[72, 90.5, 141.2, 104.8]]}]}

#include "core/page_text.h"
#include "core/text_words.h"
#include "core/values.h"

#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace ostrevane::core {

// At most this many finds of one title are kept per page, and this many finds in all per page.
inline constexpr int MAX_FINDS_PER_TITLE = 4;
inline constexpr int MAX_FINDS_PER_PAGE = 2000;

struct TitleFind {
    int title = 0;      // index in the title list searched
    int line = 0;       // index on the page of the line it begins on
    double top = 0;     // top of its first word
    double size = 0;    // largest font size among its words
    bool bold = false;  // every word of it bold
    bool line_end = false;  // it ends its line: nothing follows on the line it ends on
    // What follows it on its line, if anything, is set in another size or weight: a run-in
    // heading, and not the beginning of a longer heading or of a line of a listing.
    bool set_apart = false;
    bool number = false;    // the title has numbering and the line's numbering is the same
    std::vector<TextBox> boxes;  // of the page words it is made of, in order

    friend bool operator==(const TitleFind&, const TitleFind&) = default;
};

struct PageFindings {
    int page = 1;
    double width = 0;
    double height = 0;
    int lines = 0;         // lines of text on the page; 0: the page has no text
    double body_size = 0;  // the font size most of the page's characters are set in
    std::vector<TitleFind> finds;

    friend bool operator==(const PageFindings&, const PageFindings&) = default;
};

// Titles prepared for searching many pages: folded once, indexed by their first word.
class TitleSet {
public:
    explicit TitleSet(const std::vector<std::string>& titles);

    std::size_t size() const { return titles_.size(); }
    const TitleWords& title(std::size_t index) const { return titles_[index]; }
    // Titles whose first word is `word`; null when none.
    const std::vector<int>* starting_with(std::string_view word) const;

private:
    std::vector<TitleWords> titles_;
    std::unordered_map<std::string, std::vector<int>> by_first_word_;
};

PageFindings find_titles(const PageText& page, const TitleSet& titles);

Json findings_record(const PageFindings& findings);
// Throws std::invalid_argument for a value that is not such a record.
PageFindings findings_from(const Json& record);

}  // namespace ostrevane::core
