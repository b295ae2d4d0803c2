#pragma once

// Words as the title matcher compares them. A title and a page's text are both cut into folded
// words, so that two spellings of one heading compare equal:
// - Unicode compatibility decomposition and full case folding ("ﬁ" is "fi", "Ⅳ" is "iv",
//   "Straße" is "strasse"); two texts equal under NFKC and case folding give the same words;
// - accents and other marks are dropped, and so are modifier symbols and format characters
//   (a soft hyphen, an accent a PDF set as a glyph of its own before or after its letter);
// - a word is a run of letters and digits; everything else (white space of any kind,
//   punctuation, dot leaders) only separates words.

#include <string>
#include <string_view>
#include <vector>

namespace ostrevane::core {

// Appends the folded form of one code point (none for a dropped character).
void fold_code_point(char32_t c, std::u32string& out);

// Whether a folded code point belongs to a word (a letter or a number).
bool is_word_character(char32_t c);

// The folded words of UTF-8 text, in order. Bytes that are not UTF-8 end the text.
std::vector<std::string> text_words(std::string_view utf8);

// Whether a folded word can number a heading: digits, a roman numeral, a single letter, or a
// word that names a division ("chapter", "section", "part", "appendix", ...).
bool numbering_word(std::string_view word);

// Whether a folded word names a division before its number ("chapter", "section", ...).
bool division_word(std::string_view word);

// A title cut for matching: its leading numbering ("2.3", "Chapter 4", "IV.", "A.1",
// "Appendix B") apart from its words. Leading roman numerals and single letters count as
// numbering whatever follows them ("a ltdirchk.dtx"): a line of the page that begins with them
// passes over them alike. A title that is nothing but numbering keeps it as its words.
struct TitleWords {
    std::vector<std::string> number;  // the numbering's words, e.g. {"2", "3"} or {"4"}
    std::vector<std::string> words;   // the words to find, never empty for a title with a word
};

TitleWords title_words(std::string_view title);

}  // namespace ostrevane::core
