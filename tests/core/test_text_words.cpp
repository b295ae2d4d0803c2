// Folded words: two spellings of one heading give the same words, and a title's numbering is
// set apart from the words to find.
#include "core/text_words.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace ostrevane::core {
namespace {

using Words = std::vector<std::string>;

// Words are compared as whole lists, so their order, their number and repeated words all count.
TEST(TextWords, SpellingsOfOneTextFoldAlike) {
    struct Case {
        const char* name;
        std::string text;
        Words words;
    };
    const std::vector<Case> cases = {
        {"plain words, any white space", "Methods\u00A0and\u2003Results\tnow", {"methods", "and", "results", "now"}},
        {"ligatures", "\uFB01nal \uFB00ect \uFB03ce", {"final", "ffect", "ffice"}},
        {"full case folding", "STRASSE Stra\u00DFe \u1E9E", {"strasse", "strasse", "ss"}},
        {"final sigma", "\u03A3\u039F\u03A6\u039F\u03A3 \u03C3\u03BF\u03C6\u03BF\u03C2", {"\u03C3\u03BF\u03C6\u03BF\u03C3", "\u03C3\u03BF\u03C6\u03BF\u03C3"}},
        {"compatibility forms", "\uFF21\uFF22\uFF23 \u2163 x\u00B2", {"abc", "iv", "x2"}},
        {"accents composed or not", "R\u00E9sum\u00E9 Re\u0301sume\u0301", {"resume", "resume"}},
        {"an accent set as a glyph of its own", "R\u00B4esum\u00B4e na\u00A8ive", {"resume", "naive"}},
        {"soft hyphen inside a word", "meth\u00ADods", {"methods"}},
        {"punctuation and dot leaders separate", "C++ (templates)....... 12", {"c", "templates", "12"}},
        {"numbering keeps its digits", "2.3 IV. \u00A7 7", {"2", "3", "iv", "7"}},
        {"hangul syllables and their letters", "\uD55C \u1112\u1161\u11AB", {"\u1112\u1161\u11AB", "\u1112\u1161\u11AB"}},
        {"nothing but punctuation", " -- ... ", {}},
        {"bytes that are not UTF-8 end the text", "ok \xFF then", {"ok"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(text_words(c.text), c.words);
    }
}

TEST(TextWords, TitlesSetTheirNumberingApart) {
    struct Case {
        const char* name;
        std::string title;
        Words number;
        Words words;
    };
    // Numbering is taken from the front for as long as it lasts: "2001: A Space Odyssey" gives up
    // "2001" and then "a", since a single letter counts too. A label such as "chapter" goes into
    // neither list. If nothing would be left to find, all of it stays in words and number is
    // empty, so "Chapter 4" keeps both its words.
    const std::vector<Case> cases = {
        {"decimal numbering", "2.3 Methods", {"2", "3"}, {"methods"}},
        {"a chapter", "Chapter 4: Results", {"4"}, {"results"}},
        {"a roman numeral", "IV. Discussion", {"iv"}, {"discussion"}},
        {"an appendix section", "A.1 Proofs", {"a", "1"}, {"proofs"}},
        {"an appendix", "Appendix B Tables", {"b"}, {"tables"}},
        {"a part in roman numerals", "Part II The Tools", {"ii"}, {"the", "tools"}},
        {"a letter before a file name", "a ltdirchk.dtx", {"a"}, {"ltdirchk", "dtx"}},
        {"a year", "2001: A Space Odyssey", {"2001", "a"}, {"space", "odyssey"}},
        {"no numbering", "Methods and Results", {}, {"methods", "and", "results"}},
        {"nothing but numbering stays as words", "Chapter 4", {}, {"chapter", "4"}},
        {"a number alone", "12", {}, {"12"}},
        {"a numeral-like word alone", "I", {}, {"i"}},
        {"no words at all", "***", {}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const TitleWords cut = title_words(c.title);
        EXPECT_EQ(cut.number, c.number);
        EXPECT_EQ(cut.words, c.words);
    }
}

TEST(TextWords, NumberingWords) {
    // Words are given already folded to lower case. "mcmxcix" is m, cm, xc, ix: 1000 + 900 + 90 +
    // 9 = 1999.
    for (const char* word : {"12", "iv", "xiv", "mcmxcix", "b", "chapter", "section", "appendix"}) {
        EXPECT_TRUE(numbering_word(word)) << word;
    }
    // Roman letters must form a proper numeral, labels must match exactly, and digits mixed with
    // letters do not count.
    for (const char* word : {"iiii", "vx", "ic", "methods", "chapters", "", "2a"}) {
        EXPECT_FALSE(numbering_word(word)) << word;
    }
}

}  // namespace
}  // namespace ostrevane::core
