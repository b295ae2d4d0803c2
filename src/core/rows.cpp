#include "core/rows.h"

#include "core/errors.h"
#include "core/limits.h"
#include "core/pdf_text.h"

#include <algorithm>

namespace ostrevane::core {
namespace {

constexpr const char* ROW_FIELDS = "use exactly depth, title, page, color, bold and italic.";
constexpr const char* ROW_DEPTH = "depth must start at 1 and increase by at most one, up to 32.";
constexpr const char* ROW_TITLE = "title must be non-empty text of at most 4,096 characters without control codes.";
constexpr const char* ROW_UNICODE = "title contains invalid Unicode.";
constexpr const char* ROW_COLOR = "color must use #RRGGBB, for example #000000.";
constexpr const char* ROW_STYLE = "bold and italic must be true or false.";

// The 29 white-space code points of the blank rule.
bool blank_space(char32_t c) {
    return (c >= 0x09 && c <= 0x0D) || (c >= 0x1C && c <= 0x20) || c == 0x85 || c == 0xA0 || c == 0x1680 ||
           (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F || c == 0x3000;
}

// _BAD_CONTROL: C0 controls other than tab, line feed and carriage return, and DEL.
bool bad_control(char32_t c) { return c <= 0x08 || c == 0x0B || c == 0x0C || (c >= 0x0E && c <= 0x1F) || c == 0x7F; }

bool hex_digit(char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }

// _COLOR: "#" and exactly six hexadecimal digits, nothing after them.
bool color_ok(const std::string& s) {
    return s.size() == 7 && s[0] == '#' && std::all_of(s.begin() + 1, s.end(), hex_digit);
}

enum class TitleFault { none, shape, unicode };

TitleFault title_fault(const std::string& title) {
    // One pass over the code points, nothing allocated: the gate sees up to 10,000 titles.
    std::size_t count = 0;
    bool visible = false, control = false, surrogate = false;
    auto visit = [&](char32_t c) {
        ++count;
        if (!visible && !blank_space(c)) visible = true;
        if (c < 0x80) {
            if (bad_control(c)) control = true;
        } else if (c >= 0xD800 && c <= 0xDFFF) {
            surrogate = true;
        }
    };
    if (!for_each_utf8_code_point(title, /*allow_surrogates=*/true, visit)) {
        // Not even generalized UTF-8; no decoder of ours gives that, but a caller may. Each
        // byte that does not begin a well-formed sequence stands for one lone low surrogate
        // (U+DC80 + byte), so it is counted, may be blank or a control like any character,
        // and is refused as invalid Unicode after them.
        count = 0, visible = false, control = false, surrogate = false;
        std::string_view rest = title;
        while (!rest.empty()) {
            auto b0 = static_cast<unsigned char>(rest[0]);
            std::size_t len = b0 < 0xC0 ? 1 : b0 < 0xE0 ? 2 : b0 < 0xF0 ? 3 : 4;
            if (b0 >= 0x80 && (len == 1 || len > rest.size() ||
                               !for_each_utf8_code_point(rest.substr(0, len), true, visit))) {
                visit(0xDC00 + b0);
                len = 1;
            } else if (b0 < 0x80) {
                visit(b0);
            }
            rest.remove_prefix(len);
        }
    }
    if (count > static_cast<std::size_t>(MAX_TITLE) || !visible || control) return TitleFault::shape;
    if (surrogate) return TitleFault::unicode;
    return TitleFault::none;
}

std::optional<std::int64_t> whole_number(const Json& v) {
    if (!v.is_number_integer()) return std::nullopt;
    if (v.is_number_unsigned()) {
        auto u = v.get<std::uint64_t>();
        if (u > static_cast<std::uint64_t>(INT64_MAX)) return INT64_MAX;
        return static_cast<std::int64_t>(u);
    }
    return v.get<std::int64_t>();
}

void check_count(std::size_t n, EmptyRows empty) {
    if (n > static_cast<std::size_t>(MAX_BOOKMARKS) || (n == 0 && empty == EmptyRows::refuse)) {
        throw PatchError(ROW_COUNT);
    }
}

[[noreturn]] void fail(std::size_t n, const char* what) {
    throw PatchError("Bookmark row " + std::to_string(n) + ": " + what);
}

// The checks of one row after its fields were found, in the gate's order.
void check_row(std::size_t n, std::int64_t depth, int previous, std::int64_t page, std::optional<int> pages,
               TitleFault title, bool color, bool styles) {
    if (depth < 1 || depth > MAX_DEPTH || depth > previous + 1) fail(n, ROW_DEPTH);
    if (page < 1 || page > MAX_PAGES || (pages && page > *pages)) fail(n, ROW_PAGE);
    if (title == TitleFault::shape) fail(n, ROW_TITLE);
    if (title == TitleFault::unicode) fail(n, ROW_UNICODE);
    if (!color) fail(n, ROW_COLOR);
    if (!styles) fail(n, ROW_STYLE);
}

std::string upper(std::string s) {
    for (char& c : s) {
        if (c >= 'a' && c <= 'f') c = static_cast<char>(c - 'a' + 'A');
    }
    return s;
}

}  // namespace

Rows _validate_rows(const Json& rows, std::optional<int> pages, EmptyRows empty) {
    if (!rows.is_array()) throw PatchError(ROWS_NOT_LIST);
    check_count(rows.size(), empty);
    Rows result;
    result.reserve(rows.size());
    int previous = 0;
    std::size_t n = 0;
    for (const Json& row : rows) {
        ++n;
        bool fields_ok = row.is_object() && row.size() == CSV_FIELDS.size() &&
                         std::all_of(CSV_FIELDS.begin(), CSV_FIELDS.end(), [&](const char* f) { return row.contains(f); });
        if (!fields_ok) fail(n, ROW_FIELDS);
        auto depth = whole_number(row["depth"]);
        if (!depth) fail(n, ROW_DEPTH);
        auto page = whole_number(row["page"]);
        const Json& title = row["title"];
        const Json& color = row["color"];
        check_row(n, *depth, previous, page ? *page : 0, pages,
                  title.is_string() ? title_fault(title.get_ref<const std::string&>()) : TitleFault::shape,
                  color.is_string() && color_ok(color.get_ref<const std::string&>()),
                  row["bold"].is_boolean() && row["italic"].is_boolean());
        result.push_back(BookmarkRow{static_cast<int>(*depth), title.get<std::string>(), static_cast<int>(*page),
                                     upper(color.get<std::string>()), row["bold"].get<bool>(), row["italic"].get<bool>()});
        previous = static_cast<int>(*depth);
    }
    return result;
}

Rows _validate_rows(const Rows& rows, std::optional<int> pages, EmptyRows empty) {
    check_count(rows.size(), empty);
    Rows result;
    result.reserve(rows.size());
    int previous = 0;
    std::size_t n = 0;
    for (const BookmarkRow& row : rows) {
        ++n;
        check_row(n, row.depth, previous, row.page, pages, title_fault(row.title), color_ok(row.color), true);
        BookmarkRow copy = row;
        copy.color = upper(copy.color);
        result.push_back(std::move(copy));
        previous = row.depth;
    }
    return result;
}

Json row_record(const BookmarkRow& row) {
    Json r = Json::object();
    r["depth"] = row.depth;
    r["title"] = row.title;
    r["page"] = row.page;
    r["color"] = row.color;
    r["bold"] = row.bold;
    r["italic"] = row.italic;
    return r;
}

Json row_records(const Rows& rows) {
    Json list = Json::array();
    for (const auto& row : rows) list.push_back(row_record(row));
    return list;
}

}  // namespace ostrevane::core
