#include "core/json_text.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace ostrevane::core;

namespace {

// The value read, or the fault as text, so that a table can name what it expects.
std::string outcome(std::string_view text) {
    auto parsed = parse_json(text);
    if (auto* fault = std::get_if<JsonFault>(&parsed)) return *fault == JsonFault::too_deep ? "too deep" : "not JSON";
    return std::get<Json>(parsed).dump();
}

Json value_of(std::string_view text) {
    auto parsed = parse_json(text);
    EXPECT_TRUE(std::holds_alternative<Json>(parsed)) << text;
    return std::holds_alternative<Json>(parsed) ? std::get<Json>(parsed) : Json();
}

// The kinds of every value in a tree, in order, as nlohmann/json names them, with unsigned and
// signed integers told apart (== does not tell them apart).
void kinds(const Json& v, std::string& out) {
    out += v.is_number_unsigned() ? "unsigned" : v.type_name();
    out += ' ';
    if (v.is_structured()) {
        for (const auto& item : v) kinds(item, out);
    }
}

std::string kinds(const Json& v) {
    std::string out;
    kinds(v, out);
    return out;
}

std::string nested(int depth, const std::string& open, const std::string& inner, const std::string& close) {
    std::string text;
    for (int i = 0; i < depth; ++i) text += open;
    text += inner;
    for (int i = 0; i < depth; ++i) text += close;
    return text;
}

}  // namespace

TEST(JsonText, ReadsWhatNlohmannReadsWithTheSameKinds) {
    const std::vector<std::string> texts = {
        "[]",
        "{}",
        " \t\r\n[1] \n",
        "\xEF\xBB\xBF{\"a\": 1}",
        R"({"depth": 1, "title": "Caf\u00e9 \ud83d\ude00 \"q\" \\ \/ \b\f\n\r\t", "page": -0, "x": [true, false, null]})",
        R"(["\u0000", "é", "日本", "\uFFFF"])",
        "0",
        "-0",
        "-0.0",
        "1.5e3",
        "2.0",
        "1E+2",
        "1e-2",
        "18446744073709551615",
        "18446744073709551616",
        "-9223372036854775808",
        "-9223372036854775809",
        "123456789012345678901234567890",
        "1e308",
        R"({"k": 1, "k": [2], "j": 3})",
        R"("\u007F\u0080")",
    };
    for (const std::string& text : texts) {
        SCOPED_TRACE(text);
        const Json expected = Json::parse(text);
        const Json got = value_of(text);
        EXPECT_EQ(got, expected);
        EXPECT_EQ(got.dump(), expected.dump());
        EXPECT_EQ(kinds(got), kinds(expected));
    }
}

TEST(JsonText, RefusesWhatIsNotJson) {
    const std::vector<std::string> texts = {
        "", " ", "\xEF\xBB\xBF", "[", "]", "[1,]", "[1 2]", "{\"a\"}", "{\"a\":1,}", "{1:2}", "{'a':1}", "01",
        "1.", ".5", "+1", "1e", "1e+", "-", "nan", "NaN", "Infinity", "1e400", "-1e400", "tru", "nul", "[1] x",
        "[1][2]", "\"open", "\"\\u12\"", "\"\\x\"", "\"a\x01\"", "\"a\tb\"", "\"\xff\"", "\"\xC0\x80\"",
        "\"\xED\xA0\x80\"", "\"\xF4\x90\x80\x80\"", "// note\n[1]", "[1] /* note */",
    };
    for (const std::string& text : texts) {
        SCOPED_TRACE(text);
        EXPECT_EQ(outcome(text), "not JSON");
        EXPECT_TRUE(Json::parse(text, nullptr, false).is_discarded());
    }
    // nlohmann/json stops at a NUL after the value; a NUL is no JSON white space.
    EXPECT_EQ(outcome(std::string("[1]\0", 4)), "not JSON");
}

TEST(JsonText, NestsAtMostSixtyFourDeep) {
    EXPECT_EQ(outcome(nested(64, "[", "1", "]")), nested(64, "[", "1", "]"));
    EXPECT_EQ(outcome(nested(65, "[", "1", "]")), "too deep");
    EXPECT_EQ(outcome(nested(63, "{\"a\":", "[]", "}")), nested(63, "{\"a\":", "[]", "}"));
    EXPECT_EQ(outcome(nested(64, "{\"a\":", "[]", "}")), "too deep");
    // Far deeper than a stack would hold in a recursive copy, and cut short or not.
    EXPECT_EQ(outcome(nested(60000, "[", "", "]")), "too deep");
    EXPECT_EQ(outcome(std::string(60000, '[')), "too deep");
    EXPECT_EQ(outcome(nested(60000, "{\"a\":[", "", "]}")), "too deep");
}

TEST(JsonText, KeepsALoneSurrogateInItsGeneralizedForm) {
    struct Case {
        const char* text;
        std::string value;
    };
    const Case cases[] = {
        {R"("\ud800")", "\xED\xA0\x80"},
        {R"("\uDBFF")", "\xED\xAF\xBF"},
        {R"("\udc00x")", "\xED\xB0\x80x"},
        {R"("\ud800\u0041")", "\xED\xA0\x80" "A"},
        {R"("\ud800\ud800\udc00")", "\xED\xA0\x80\xF0\x90\x80\x80"},
        {R"("\udc00\ud800")", "\xED\xB0\x80\xED\xA0\x80"},
        {R"("\ud83d\ude00")", "\xF0\x9F\x98\x80"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const Json got = value_of(c.text);
        ASSERT_TRUE(got.is_string());
        EXPECT_EQ(got.get<std::string>(), c.value);
    }
    EXPECT_EQ(outcome(R"("\ud800\u12")"), "not JSON");
}

TEST(JsonText, ARepeatedKeyKeepsItsFirstPlaceInALargeRecord) {
    std::string text = "{";
    for (int i = 0; i < 1000; ++i) text += "\"k" + std::to_string(i) + "\":" + std::to_string(i) + ",";
    text += "\"k5\":\"again\"}";
    const Json got = value_of(text);
    ASSERT_EQ(got.size(), 1000u);
    EXPECT_EQ(got["k5"], "again");
    EXPECT_EQ(std::next(got.begin(), 5).key(), "k5");
    EXPECT_EQ(std::prev(got.end()).key(), "k999");
    EXPECT_EQ(got, Json::parse(text));
}

// Where the text is the user's, a record that gives a key twice is no record: it reads as null,
// so that nothing is taken from it, and the rest is read as ever.
TEST(JsonText, ARecordWithARepeatedKeyCanReadAsNull) {
    std::string large = "{";
    for (int i = 0; i < 1000; ++i) large += "\"k" + std::to_string(i) + "\":" + std::to_string(i) + ",";
    large += "\"k5\":\"again\"}";
    struct Case {
        std::string text;
        const char* value;
    };
    const Case cases[] = {
        {R"({"a": 1, "a": 1})", "null"},
        {R"({"a": "x", "b": 2, "a": 1})", "null"},
        {R"([{"a": 1}, {"b": 1, "b": 2}, {"c": 3}])", R"([{"a":1},null,{"c":3}])"},
        {R"({"outer": {"a": 1, "a": 2}, "kept": true})", R"({"outer":null,"kept":true})"},
        {R"([{"a": [1, {"b": 0, "b": 0}], "a": 2}])", "[null]"},
        {"[" + large + ", 7]", "[null,7]"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text.substr(0, 60));
        auto parsed = parse_json(c.text, RepeatedKeys::null_record);
        ASSERT_TRUE(std::holds_alternative<Json>(parsed));
        EXPECT_EQ(std::get<Json>(parsed).dump(), c.value);
    }
    // A syntax fault after a repeated key is still a syntax fault, and the default is unchanged.
    EXPECT_TRUE(std::holds_alternative<JsonFault>(parse_json(R"([{"a": 1, "a": 2}, ])", RepeatedKeys::null_record)));
    EXPECT_EQ(outcome(R"({"a": 1, "a": 2})"), R"({"a":2})");
}
