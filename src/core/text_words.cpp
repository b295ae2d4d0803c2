/*
 * Cuts UTF-8 text into folded words and splits a title into its leading numbering and the words to
 * look for. Text flows one way: each code point is folded, each resulting character is tested for
 * being a letter or number, and runs of those become words. Titles go through the same cutter,
 * then a loop peels numbering off the front by testing for digits, roman numerals, single letters
 * and division words. Those tests compare against lower-case, accent-free spellings, so they hold
 * only for words that have already been folded.
 */
#include "core/text_words.h"

#include "core/pdf_text.h"
#include "core/text_tables.h"

#include <algorithm>
#include <array>
#include <cstddef>

namespace ostrevane::core {
namespace {

// Hangul syllables decompose into their letters by Unicode's own arithmetic rather than a table.
constexpr char32_t HANGUL_FIRST = 0xAC00;
constexpr char32_t HANGUL_LAST = 0xD7A3;
constexpr char32_t LEAD_FIRST = 0x1100;
constexpr char32_t VOWEL_FIRST = 0x1161;
// One below the first trailing consonant, because a remainder of 0 means that the syllable has
// none.
constexpr char32_t TRAIL_FIRST = 0x11A7;
constexpr char32_t VOWELS = 21;
constexpr char32_t TRAILS = 28;

// Words that name a division before its number. Folded, so without accents.
constexpr std::array<std::string_view, 30> DIVISION_WORDS = {
    "chapter", "chap",    "ch",       "section",  "sec",    "part",      "appendix", "annex",
    "lecture", "lesson",  "unit",     "book",     "article", "art",      "volume",   "vol",
    "step",    "kapitel", "teil",     "anhang",   "abschnitt", "chapitre", "partie", "annexe",
    "capitulo", "parte",  "apendice", "seccion",  "capitolo", "hoofdstuk"};

bool all_digits(std::string_view word) {
    return !word.empty() && std::all_of(word.begin(), word.end(), [](char c) { return c >= '0' && c <= '9'; });
}

int roman_value(char c) {
    switch (c) {
        case 'i': return 1;
        case 'v': return 5;
        case 'x': return 10;
        case 'l': return 50;
        case 'c': return 100;
        case 'd': return 500;
        case 'm': return 1000;
        default: return 0;
    }
}

// A roman numeral in its one canonical spelling, up to 3999 and at most 9 letters ("ii", "iv",
// "xiv"; not "iiii" or "vx").
bool roman_numeral(std::string_view word) {
    // The length limit also turns away long canonical numerals: "mmmdccclxxxviii" (3888) has 15
    // letters and is not accepted.
    if (word.empty() || word.size() > 9) return false;
    int value = 0;
    for (std::size_t i = 0; i < word.size(); ++i) {
        const int here = roman_value(word[i]);
        if (here == 0) return false;
        const int next = i + 1 < word.size() ? roman_value(word[i + 1]) : 0;
        // A letter before a larger one is subtracted: "xiv" gives 10 - 1 + 5 = 14. This sum alone
        // also accepts bad spellings, such as "vx" as 5, which the comparison at the end rejects.
        value += here < next ? -here : here;
    }
    // The upper bound is needed because "mmmm" would otherwise be rebuilt as itself and pass.
    if (value <= 0 || value >= 4000) return false;
    static constexpr std::array<std::pair<int, std::string_view>, 13> PARTS = {{{1000, "m"},
                                                                                {900, "cm"},
                                                                                {500, "d"},
                                                                                {400, "cd"},
                                                                                {100, "c"},
                                                                                {90, "xc"},
                                                                                {50, "l"},
                                                                                {40, "xl"},
                                                                                {10, "x"},
                                                                                {9, "ix"},
                                                                                {5, "v"},
                                                                                {4, "iv"},
                                                                                {1, "i"}}};
    std::string canonical;
    // The parts run from largest to smallest with the subtractive pairs among them, so taking the
    // largest that fits gives the canonical spelling: 14 becomes "x", then "iv".
    for (const auto& [amount, letters] : PARTS) {
        while (value >= amount) {
            canonical += letters;
            value -= amount;
        }
    }
    return canonical == word;
}

bool single_letter(std::string_view word) { return word.size() == 1 && word[0] >= 'a' && word[0] <= 'z'; }

}  // namespace

void fold_code_point(char32_t c, std::u32string& out) {
    if (c < 0x80) {
        out.push_back(c >= 'A' && c <= 'Z' ? c + ('a' - 'A') : c);
        return;
    }
    if (c >= HANGUL_FIRST && c <= HANGUL_LAST) {
        // U+D55C has index 10588: 10588 / 588 = 18 gives the lead U+1112, the remainder 4 / 28 = 0
        // gives the vowel U+1161, and 4 % 28 = 4 gives the trail U+11AB.
        const char32_t index = c - HANGUL_FIRST;
        out.push_back(LEAD_FIRST + index / (VOWELS * TRAILS));
        out.push_back(VOWEL_FIRST + index % (VOWELS * TRAILS) / TRAILS);
        if (index % TRAILS != 0) out.push_back(TRAIL_FIRST + index % TRAILS);
        return;
    }
    using text_tables::Fold;
    const Fold* end = text_tables::FOLDS + text_tables::FOLD_COUNT;
    // The binary search relies on FOLDS being sorted by code point. A code point without an entry
    // folds to itself.
    const Fold* found =
        std::lower_bound(text_tables::FOLDS, end, c, [](const Fold& f, char32_t cp) { return f.code_point < cp; });
    if (found == end || found->code_point != c) {
        out.push_back(c);
        return;
    }
    out.append(text_tables::FOLD_POOL + found->start, found->length);
}

bool is_word_character(char32_t c) {
    if (c < 0x80) return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
    using text_tables::Range;
    const Range* end = text_tables::WORD_RANGES + text_tables::WORD_RANGE_COUNT;
    // Finds the first range that starts after c, so only the range just before it can hold c. This
    // needs the ranges sorted and not overlapping.
    const Range* found =
        std::upper_bound(text_tables::WORD_RANGES, end, c, [](char32_t cp, const Range& r) { return cp < r.first; });
    return found != text_tables::WORD_RANGES && c <= (found - 1)->last;
}

std::vector<std::string> text_words(std::string_view utf8) {
    std::vector<std::string> words;
    std::string current;
    std::u32string folded;
    for_each_utf8_code_point(utf8, false, [&](char32_t c) {
        folded.clear();
        fold_code_point(c, folded);
        // A dropped character folds to nothing, so this loop does not run and the current word
        // goes on: a soft hyphen inside a word does not split it.
        for (char32_t f : folded) {
            if (is_word_character(f)) {
                append_utf8(current, f);
            } else if (!current.empty()) {
                words.push_back(std::move(current));
                // A moved-from string has an unspecified value, so it is cleared before the next
                // word is built in it.
                current.clear();
            }
        }
    });
    // The last word has no separator after it to close it.
    if (!current.empty()) words.push_back(std::move(current));
    return words;
}

bool division_word(std::string_view word) {
    return std::find(DIVISION_WORDS.begin(), DIVISION_WORDS.end(), word) != DIVISION_WORDS.end();
}

// Ordinary words can qualify too: "mix" is the canonical numeral for 1009.
bool numbering_word(std::string_view word) {
    return all_digits(word) || roman_numeral(word) || single_letter(word) || division_word(word);
}

TitleWords title_words(std::string_view title) {
    std::vector<std::string> all = text_words(title);
    std::size_t first = 0;
    // Each step takes the numbering at `first` only while a word remains after it.
    while (first + 1 < all.size()) {
        const std::string& here = all[first];
        const std::string& next = all[first + 1];
        // "2.3 Scope" is cut into {"2", "3", "scope"}; two steps leave number {"2", "3"} and words
        // {"scope"}. As the last word is never taken, "2.3" alone gives number {"2"} and words
        // {"3"}.
        if (all_digits(here)) {
            first += 1;
        } else if (division_word(here) && first + 2 < all.size() &&
                   (all_digits(next) || roman_numeral(next) || single_letter(next))) {
            // Both words go together, and only if a third follows: "Chapter 4 Results" leaves
            // {"results"}, while "Chapter 4" keeps both as its words.
            first += 2;
        } else if (roman_numeral(here) || single_letter(here)) {
            // "IV." or "A.1", and as much "a" in "a ltdirchk.dtx" or "A Tour": a page that
            // begins a line with it passes over it as it passes over numbering.
            first += 1;
        } else {
            break;
        }
    }
    TitleWords result;
    for (std::size_t i = 0; i < all.size(); ++i) {
        (i < first ? result.number : result.words).push_back(std::move(all[i]));
    }
    // The division word itself is no part of the number: "Chapter 4" and "4" number alike.
    std::erase_if(result.number, [](const std::string& w) { return division_word(w); });
    return result;
}

}  // namespace ostrevane::core
