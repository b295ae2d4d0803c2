/*
 * Looks for a document's titles in the text of one page and reports where each stands and how it
 * is set. The titles are cut once into a set indexed by their first word; the page is flattened
 * into a list of folded tokens that remember their line and page word. From each token that can
 * begin a heading, the indexed candidates are matched word by word, and every match is described
 * by its boxes, font, position and numbering. The remaining functions turn these findings into
 * JSON records and back, checking limits on the way in.
 */
#include "core/title_finding.h"

#include "core/limits.h"
#include "core/record_fields.h"
#include "core/utf8.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <stdexcept>

namespace ostrevane::core {
namespace {

// Font sizes this close are one size.
constexpr double SAME_SIZE = 0.5;

// One folded word of the page, where it came from and what stands before it on its line.
struct Token {
    std::string word;
    int line = 0;
    int source = 0;           // index of the page word it was cut from, over the whole page
    bool line_start = false;  // only numbering stands before it on its line
    // The next token may continue its word: it is last on its line, which ends with a hyphen
    // that the next line continues, or its page word runs into the next (one_word).
    bool joins = false;
};

// Takes the page word's own text, since folded words no longer carry a hyphen. The last of the
// four is the soft hyphen, which folding drops altogether.
bool ends_with_hyphen(std::string_view text) {
    for (std::string_view hyphen : {"-", "\u2010", "\u2011", "\u00AD"}) {
        if (text.ends_with(hyphen)) return true;
    }
    return false;
}

// Two words the text device split that are one: a capital set larger than the small capitals
// that continue it ("S TOCK PAPER" for "Stock paper"), or boxes that touch or overlap, as the
// letters of the TeX logos do ("L", "A", "TEX").
bool one_word(const PageWord& word, const PageWord& next) {
    // Negative when the boxes overlap, which passes the first test. With both words at size 10, a
    // gap below 1 joins them.
    const double gap = next.box.x0 - word.box.x1;
    if (gap < std::min(word.size, next.size) * 0.1) return true;
    const bool capital = word.text.size() == 1 && word.text[0] >= 'A' && word.text[0] <= 'Z';
    // For a capital at size 10, the next word must be larger than 6 and smaller than 9.5, and the
    // gap below 3.
    return capital && next.size < word.size * 0.95 && next.size > word.size * 0.6 && gap < word.size * 0.3;
}

// The numbering words that begin a line, division words left out ("Chapter 4" gives {"4"}).
std::vector<std::string> line_number(const std::vector<Token>& tokens, std::size_t first_of_line) {
    // The index must be that of a real token, so callers make sure that the line has one.
    std::vector<std::string> number;
    const int line = tokens[first_of_line].line;
    for (std::size_t k = first_of_line; k < tokens.size() && tokens[k].line == line; ++k) {
        if (!numbering_word(tokens[k].word)) break;
        if (!division_word(tokens[k].word)) number.push_back(tokens[k].word);
    }
    return number;
}

// The font size in which most of the page's characters are set, to the half point.
double body_size(const PageText& page) {
    std::map<long, std::size_t> weight;
    for (const PageLine& line : page.lines) {
        // Sizes are keyed in half points: 10.2 counts as 20 and 10.3 as 21, which is 10.5.
        // Counting characters rather than words keeps many short words from outweighing running
        // text.
        for (const PageWord& word : line.words) weight[std::lround(word.size * 2)] += code_point_count(word.text);
    }
    long best = 0;
    std::size_t most = 0;
    for (const auto& [size, count] : weight) {
        // The map runs from small to large and only a higher count replaces the best, so a tie
        // goes to the smaller size. A page without words gives 0.
        if (count > most) best = size, most = count;
    }
    return static_cast<double>(best) / 2;
}

// One past the last token of `words` found from token `k` on, or 0 when they are not there.
std::size_t match(const std::vector<Token>& tokens, std::size_t k, const std::vector<std::string>& words) {
    // The word list must not be empty. A match then takes at least one token and ends at 1 or
    // later, which leaves 0 free to mean failure.
    for (const std::string& word : words) {
        std::string_view rest = word;
        for (;;) {
            if (k >= tokens.size()) return 0;
            const Token& token = tokens[k];
            // Equality comes first, so a token that joins the next can still be a whole word:
            // "well-" at a line's end followed by "known" matches both {"well", "known"} and
            // {"wellknown"}.
            if (rest == token.word) {
                ++k;
                break;
            }
            // Otherwise the token must be a proper beginning of what is left and be allowed to
            // continue. For "stock", the token "s" leaves "tock", which the next token must then
            // supply.
            if (!token.joins || rest.size() <= token.word.size() || !rest.starts_with(token.word)) return 0;
            rest.remove_prefix(token.word.size());
            ++k;
        }
    }
    return k;
}

// The keys written here must stay in step with those find_from requires and reads.
Json find_record(const TitleFind& find) {
    Json boxes = Json::array();
    for (const TextBox& box : find.boxes) boxes.push_back(box_record(box));
    Json record = Json::object();
    record["title"] = find.title;
    record["line"] = find.line;
    record["top"] = find.top;
    record["size"] = find.size;
    record["bold"] = find.bold;
    record["line_end"] = find.line_end;
    record["set_apart"] = find.set_apart;
    record["number"] = find.number;
    record["boxes"] = std::move(boxes);
    return record;
}

TitleFind find_from(const Json& record) {
    fields::require_keys(record, {"title", "line", "top", "size", "bold", "line_end", "set_apart", "number", "boxes"}, "find");
    TitleFind find;
    // Checked against the general limit only, as the record does not say how many titles were
    // searched for.
    find.title = fields::whole(record["title"], "title index", 0, MAX_BOOKMARKS - 1);
    find.line = fields::whole(record["line"], "line index", 0, MAX_PAGE_WORDS);
    find.top = fields::finite(record["top"], "top");
    find.size = fields::finite(record["size"], "font size");
    find.bold = fields::truth(record["bold"], "bold");
    find.line_end = fields::truth(record["line_end"], "line end");
    find.set_apart = fields::truth(record["set_apart"], "set apart");
    find.number = fields::truth(record["number"], "number");
    const Json& boxes = fields::list(record["boxes"], "boxes");
    // The count is tested before any box is converted, so an oversized list is refused early.
    if (boxes.size() > static_cast<std::size_t>(MAX_PAGE_WORDS)) throw std::invalid_argument("A find has too many boxes.");
    for (const Json& box : boxes) find.boxes.push_back(box_from(box));
    return find;
}

}  // namespace

TitleSet::TitleSet(const std::vector<std::string>& titles) {
    titles_.reserve(titles.size());
    for (const std::string& title : titles) {
        // Every title gets an entry, even one without words, so that an index here equals its
        // position in the caller's list. A title without words is left out of the lookup and can
        // never be found.
        titles_.push_back(title_words(title));
        if (!titles_.back().words.empty()) {
            by_first_word_[titles_.back().words.front()].push_back(static_cast<int>(titles_.size() - 1));
        }
    }
}

// The result points into the set itself and must not outlive it; null means that no title begins
// with the word.
const std::vector<int>* TitleSet::starting_with(std::string_view word) const {
    const auto found = by_first_word_.find(std::string(word));
    return found == by_first_word_.end() ? nullptr : &found->second;
}

PageFindings find_titles(const PageText& page, const TitleSet& titles) {
    PageFindings findings;
    findings.page = page.page;
    findings.width = page.width;
    findings.height = page.height;
    findings.lines = static_cast<int>(page.lines.size());
    findings.body_size = body_size(page);

    std::vector<const PageWord*> sources;
    std::vector<Token> tokens;
    std::vector<std::size_t> line_first;  // index of each line's first token (tokens.size() when it has none)
    for (std::size_t l = 0; l < page.lines.size(); ++l) {
        const PageLine& line = page.lines[l];
        // Recorded for every line, with or without tokens, so that the list can be indexed by line
        // number.
        line_first.push_back(tokens.size());
        bool only_numbering = true;
        for (std::size_t w = 0; w < line.words.size(); ++w) {
            const PageWord& word = line.words[w];
            // Page words that yield no token are stored too, which keeps each token's source a
            // valid index into this list.
            sources.push_back(&word);
            const std::size_t before = tokens.size();
            for (std::string& cut : text_words(word.text)) {
                // The flag is taken before this word is tested, so the first word after the
                // numbering still counts as a start: in "2.3 Scope and aims", "2", "3" and "scope"
                // do, "and" does not.
                Token token{std::move(cut), static_cast<int>(l), static_cast<int>(sources.size() - 1), only_numbering,
                            false};
                only_numbering = only_numbering && numbering_word(token.word);
                tokens.push_back(std::move(token));
            }
            // A word of pure punctuation adds no token; without the size test the flag would land
            // on an earlier word's token, or the list might be empty.
            if (tokens.size() > before && w + 1 < line.words.size() && one_word(word, line.words[w + 1])) {
                tokens.back().joins = true;
            }
        }
        const bool continued = l + 1 < page.lines.size() && page.lines[l + 1].block == line.block;
        // The line must have a token of its own, which also guarantees that it has a last word to
        // look at. A hyphen joins lines only within one block.
        if (continued && line_first.back() < tokens.size() && ends_with_hyphen(line.words.back().text)) {
            tokens.back().joins = true;
        }
    }

    std::vector<int> per_title(titles.size(), 0);
    std::vector<std::pair<int, std::size_t>> tried;  // (title, start) pairs seen at this start
    for (std::size_t k = 0; k < tokens.size(); ++k) {
        if (!tokens[k].line_start) continue;
        tried.clear();
        auto consider = [&](const std::vector<int>* candidates) {
            if (candidates == nullptr) return;
            for (int title : *candidates) {
                // A title at its limit is skipped so that others can still be found, whereas a
                // full page ends the search through the candidates.
                if (per_title[static_cast<std::size_t>(title)] >= MAX_FINDS_PER_TITLE) continue;
                if (findings.finds.size() >= static_cast<std::size_t>(MAX_FINDS_PER_PAGE)) return;
                if (std::find(tried.begin(), tried.end(), std::pair{title, k}) != tried.end()) continue;
                tried.emplace_back(title, k);
                const TitleWords& wanted = titles.title(static_cast<std::size_t>(title));
                const std::size_t end = match(tokens, k, wanted.words);
                if (end == 0) continue;
                ++per_title[static_cast<std::size_t>(title)];

                TitleFind find;
                find.title = title;
                find.line = tokens[k].line;
                // Compares with the match's last token, not its first, since a title may run over
                // several lines. When this is false, tokens[end] exists, and the code below relies
                // on that.
                find.line_end = end == tokens.size() || tokens[end].line != tokens[end - 1].line;
                find.bold = true;
                int last_source = -1;
                for (std::size_t t = k; t < end; ++t) {
                    // One page word can give several tokens, as "Self-test" gives two, but adds
                    // its box only once. Its tokens are adjacent, so remembering the last source
                    // is enough.
                    if (tokens[t].source == last_source) continue;
                    last_source = tokens[t].source;
                    const PageWord& word = *sources[static_cast<std::size_t>(last_source)];
                    find.boxes.push_back(word.box);
                    // The largest size among the words counts, while bold holds only if every word
                    // is bold.
                    find.size = std::max(find.size, word.size);
                    find.bold = find.bold && word.bold;
                }
                find.top = find.boxes.front().y0;
                find.set_apart = find.line_end;
                if (!find.line_end) {
                    const PageWord& last = *sources[static_cast<std::size_t>(last_source)];
                    const PageWord& after = *sources[static_cast<std::size_t>(tokens[end].source)];
                    // A heading that runs into its paragraph stands out by its type: size 12
                    // before 10 does, 10.4 before 10 does not unless the weight changes. If the
                    // match stops inside a page word, both sides are that same word and nothing is
                    // set apart.
                    find.set_apart = std::abs(after.size - last.size) > SAME_SIZE || after.bold != last.bold;
                }
                if (!wanted.number.empty()) {
                    // The numbering of a heading may stand on a line of its own just before it.
                    std::vector<std::string> number = line_number(tokens, line_first[static_cast<std::size_t>(find.line)]);
                    // The line before is consulted only if the find's own line gives no number,
                    // and only if it has tokens, which the unequal start indexes show.
                    if (number.empty() && find.line > 0 &&
                        line_first[static_cast<std::size_t>(find.line - 1)] < line_first[static_cast<std::size_t>(find.line)]) {
                        const std::size_t previous = line_first[static_cast<std::size_t>(find.line - 1)];
                        bool all_numbering = true;
                        for (std::size_t t = previous; t < tokens.size() && tokens[t].line == find.line - 1; ++t) {
                            // The whole line must be numbering: "Chapter 4" above "Results"
                            // supplies {"4"}, but "See Chapter 4" supplies nothing.
                            all_numbering = all_numbering && numbering_word(tokens[t].word);
                        }
                        if (all_numbering) number = line_number(tokens, previous);
                    }
                    // The lists must agree in full, so a title numbered {"2", "3"} is not
                    // confirmed by a line numbered {"2"} or {"2", "3", "1"}.
                    find.number = number == wanted.number;
                }
                findings.finds.push_back(std::move(find));
            }
        };
        consider(titles.starting_with(tokens[k].word));
        // A split first word is not in the index under its first piece: "s" and "tock" have to be
        // looked up together as "stock".
        if (tokens[k].joins && k + 1 < tokens.size()) consider(titles.starting_with(tokens[k].word + tokens[k + 1].word));
    }
    return findings;
}

Json findings_record(const PageFindings& findings) {
    Json finds = Json::array();
    for (const TitleFind& find : findings.finds) finds.push_back(find_record(find));
    Json record = Json::object();
    record["page"] = findings.page;
    record["width"] = findings.width;
    record["height"] = findings.height;
    record["lines"] = findings.lines;
    record["body_size"] = findings.body_size;
    record["finds"] = std::move(finds);
    return record;
}

// Reads the form findings_record writes, so a field added to one has to be added to the other.
PageFindings findings_from(const Json& record) {
    fields::require_keys(record, {"page", "width", "height", "lines", "body_size", "finds"}, "page findings");
    PageFindings findings;
    findings.page = fields::whole(record["page"], "page", 1, MAX_PAGES);
    findings.width = fields::finite(record["width"], "page width");
    findings.height = fields::finite(record["height"], "page height");
    findings.lines = fields::whole(record["lines"], "line count", 0, MAX_PAGE_WORDS);
    findings.body_size = fields::finite(record["body_size"], "body size");
    const Json& finds = fields::list(record["finds"], "finds");
    // The same limit at which find_titles stops adding, so a full page's list still passes.
    if (finds.size() > static_cast<std::size_t>(MAX_FINDS_PER_PAGE)) throw std::invalid_argument("A page has too many finds.");
    for (const Json& find : finds) findings.finds.push_back(find_from(find));
    return findings;
}

}  // namespace ostrevane::core
