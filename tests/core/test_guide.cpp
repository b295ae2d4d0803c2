// The guide tells users the rules they must follow; these tests hold its statements to what the
// program does.

#include "core/destinations.h"
#include "core/outline_fixture.h"
#include "core/rows.h"
#include "support/expect.h"

#include <fstream>
#include <sstream>
#include <string>

using namespace ostrevane::core;
using ostrevane::testing::OutlineFixture;
using ostrevane::testing::ref;

namespace {

// The guide with every run of white space made one space, so that a statement is found
// wherever the text was wrapped.
std::string guide_text() {
    // A file that cannot be opened gives an empty text instead of an error, which is why the first
    // test asserts that the text is not empty.
    std::ifstream file(OSTREVANE_GUIDE, std::ios::binary);
    std::stringstream content;
    content << file.rdbuf();
    std::string flat;
    for (char c : content.str()) {
        const bool space = c == ' ' || c == '\n' || c == '\r' || c == '\t';
        if (!space) {
            flat += c;
        } else if (!flat.empty() && flat.back() != ' ') {
            // Only the first white space of a run is kept and none at the very start, so "a", a
            // line break, two spaces and "b" become "a b".
            flat += ' ';
        }
    }
    return flat;
}

bool title_refused(char32_t c) {
    std::string title = "A";
    if (c < 0x80) {
        title += static_cast<char>(c);
    } else {
        // The two-byte UTF-8 form, enough for characters up to U+07FF; the test stops at U+00A0.
        // For U+0085 it gives the bytes C2 85.
        title += static_cast<char>(0xC0 | (c >> 6));
        title += static_cast<char>(0x80 | (c & 0x3F));
    }
    // Everything except the added character is meant to be acceptable, so a refusal can be put
    // down to that character.
    Json rows = Json::array({Json{{"depth", 1}, {"title", title}, {"page", 1}, {"color", "#000000"}, {"bold", false},
                                  {"italic", false}}});
    try {
        _validate_rows(rows);
        return false;
    } catch (const PatchError&) {
        return true;
    }
}

}  // namespace

TEST(Guide, StatesTheTitleControlCharactersThatTheRowGateRefuses) {
    const std::string guide = guide_text();
    ASSERT_FALSE(guide.empty());
    EXPECT_NE(guide.find("It may not contain the control characters U+0000 to U+001F, except tab (U+0009), line feed "
                         "(U+000A) and carriage return (U+000D), nor DEL (U+007F). Every other character is allowed, "
                         "the control characters U+0080 to U+009F included."),
              std::string::npos);
    for (char32_t c = 0; c <= 0xA0; ++c) {
        SCOPED_TRACE(static_cast<unsigned>(c));
        // Written out from the guide's sentence and not taken from the program, so the two are
        // compared independently. The loop runs past U+009F to cover the whole range stated as
        // allowed.
        const bool stated_refused = (c <= 0x1F && c != 0x09 && c != 0x0A && c != 0x0D) || c == 0x7F;
        EXPECT_EQ(title_refused(c), stated_refused);
    }
}

TEST(Guide, StatesThatANamedDestinationMayBeNamedByAPdfName) {
    EXPECT_NE(guide_text().find("| `Invalid named destination name.` | a named destination's name is neither a text "
                                "string nor a PDF name"),
              std::string::npos);
    OutlineFixture fx(1, {});
    // The name is written as a PDF name, and it is looked up below without its slash.
    int leaf = fx.add("<< /Names [/ByName [" + fx.page(1) + " /Fit]] >>");
    fx.catalog["/Names"] = "<< /Dests << /Kids [" + ref(leaf) + "] >> >>";
    auto doc = fx.document();
    EXPECT_TRUE(_named_destinations(*doc).at("ByName").isArray());
    OutlineFixture number(1, {});
    // The integer 7 is neither a string nor a name, while its destination is valid, so the refusal
    // concerns the name alone.
    leaf = number.add("<< /Names [7 [" + number.page(1) + " /Fit]] >>");
    number.catalog["/Names"] = "<< /Dests << /Kids [" + ref(leaf) + "] >> >>";
    auto refused = number.document();
    EXPECT_PATCH_ERROR(_named_destinations(*refused), "Invalid named destination name.");
}
