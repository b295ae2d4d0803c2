#include "core/rows.h"

#include "core/errors.h"
#include "core/limits.h"
#include "core/pdf_text.h"
#include "core/record_fields.h"
#include "core/utf8.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string_view>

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

// The controls a title may not hold: C0 controls other than tab, line feed and carriage return,
// and DEL.
bool bad_control(char32_t c) { return c <= 0x08 || c == 0x0B || c == 0x0C || (c >= 0x0E && c <= 0x1F) || c == 0x7F; }

bool hex_digit(char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }

// A colour: "#" and exactly six hexadecimal digits, nothing after them.
bool color_ok(const std::string& s) {
    return s.size() == 7 && s[0] == '#' && std::all_of(s.begin() + 1, s.end(), hex_digit);
}

enum class TitleFault { none, shape, unicode };

// Whether strict UTF-8 text holds a control a title may not have. Such controls are single
// bytes there, so eight bytes are looked at in one step, and one by one only around a byte
// below 0x20 or DEL.
bool has_bad_control(std::string_view text) {
    constexpr std::uint64_t ONES = 0x0101010101010101ULL;
    constexpr std::uint64_t HIGHS = 0x8080808080808080ULL;
    const auto* p = reinterpret_cast<const unsigned char*>(text.data());
    const auto* end = p + text.size();
    for (; end - p >= 8; p += 8) {
        std::uint64_t x;
        std::memcpy(&x, p, 8);
        const std::uint64_t del = x ^ (0x7F * ONES);
        if ((((x - 0x20 * ONES) & ~x) | ((del - ONES) & ~del)) & HIGHS) {
            for (int k = 0; k < 8; ++k) {
                if (bad_control(p[k])) return true;
            }
        }
    }
    for (; p < end; ++p) {
        if (bad_control(*p)) return true;
    }
    return false;
}

// The judgement of a title that is strict UTF-8 (so without surrogates): counted and searched
// for controls without decoding it, and decoded only up to its first visible code point.
TitleFault checked_title_fault(std::string_view title) {
    if (code_point_count(title) > static_cast<std::size_t>(MAX_TITLE) || has_bad_control(title)) {
        return TitleFault::shape;
    }
    bool visible = false;
    for_each_utf8_code_point(title, /*allow_surrogates=*/false, [&visible](char32_t c) {
        visible = !blank_space(c);
        return !visible;  // on to the next code point while this one is blank
    });
    return visible ? TitleFault::none : TitleFault::shape;
}

TitleFault title_fault(const std::string& title) {
    // Nearly every title is strict UTF-8, which is tested sixteen bytes a step; the rest (lone
    // surrogates, broken bytes) are decoded one code point at a time.
    if (is_strict_utf8(title)) return checked_title_fault(title);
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

[[noreturn]] void fail(std::size_t n, const char* what) { throw PatchError(row_sentence(n, what)); }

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

// The six fields of a row record in CSV_FIELDS order, or nothing when the record is not an
// object with exactly those keys. One pass over its entries: each key finds its slot.
std::optional<std::array<const Json*, 6>> fields_of(const Json& row) {
    if (!row.is_object() || row.size() != CSV_FIELDS.size()) return std::nullopt;
    std::array<const Json*, 6> slots{};
    for (const auto& [key, value] : row.get_ref<const Json::object_t&>()) {
        auto slot = std::find_if(CSV_FIELDS.begin(), CSV_FIELDS.end(), [&](const char* f) { return key == f; });
        if (slot == CSV_FIELDS.end()) return std::nullopt;
        auto i = static_cast<std::size_t>(slot - CSV_FIELDS.begin());
        if (slots[i] != nullptr) return std::nullopt;
        slots[i] = &value;
    }
    return slots;
}

std::string upper(std::string s) {
    for (char& c : s) {
        if (c >= 'a' && c <= 'f') c = static_cast<char>(c - 'a' + 'A');
    }
    return s;
}

}  // namespace

std::string row_sentence(std::size_t n, std::string_view what) {
    return "Bookmark row " + std::to_string(n) + ": " + std::string(what);
}

Rows _validate_rows(const Json& rows, std::optional<int> pages, EmptyRows empty) {
    if (!rows.is_array()) throw PatchError(ROWS_NOT_LIST);
    _validate_count(rows.size(), empty);
    Rows result;
    result.reserve(rows.size());
    int previous = 0;
    std::size_t n = 0;
    for (const Json& row : rows) {
        ++n;
        auto fields = fields_of(row);
        if (!fields) fail(n, ROW_FIELDS);
        const auto& field = *fields;
        const Json& title = *field[1];
        const Json& color = *field[3];
        const Json& bold = *field[4];
        const Json& italic = *field[5];
        auto depth = fields::whole_number(*field[0]);
        if (!depth) fail(n, ROW_DEPTH);
        auto page = fields::whole_number(*field[2]);
        check_row(n, *depth, previous, page ? *page : 0, pages,
                  title.is_string() ? title_fault(title.get_ref<const std::string&>()) : TitleFault::shape,
                  color.is_string() && color_ok(color.get_ref<const std::string&>()),
                  bold.is_boolean() && italic.is_boolean());
        result.push_back(BookmarkRow{static_cast<int>(*depth), title.get<std::string>(), static_cast<int>(*page),
                                     upper(color.get<std::string>()), bold.get<bool>(), italic.get<bool>()});
        previous = static_cast<int>(*depth);
    }
    return result;
}

Rows _validate_rows(const Rows& rows, std::optional<int> pages, EmptyRows empty) {
    return _validate_rows(Rows(rows), pages, empty);
}

Rows _validate_rows(Rows&& rows, std::optional<int> pages, EmptyRows empty) {
    _validate_count(rows.size(), empty);
    Rows result = std::move(rows);
    int previous = 0;
    std::size_t n = 0;
    for (BookmarkRow& row : result) {
        _validate_row(row, ++n, previous, pages);
        previous = row.depth;
    }
    return result;
}

void _validate_count(std::size_t count, EmptyRows empty) {
    if (count > static_cast<std::size_t>(MAX_BOOKMARKS) || (count == 0 && empty == EmptyRows::refuse)) {
        throw PatchError(ROW_COUNT);
    }
}

void _validate_row(BookmarkRow& row, std::size_t n, int previous, std::optional<int> pages) {
    check_row(n, row.depth, previous, row.page, pages, title_fault(row.title), color_ok(row.color), true);
    row.color = upper(std::move(row.color));
}

namespace {

Json row_record(BookmarkRow row) {
    Json r = Json::object();
    // The keys are distinct by construction, so the entries go straight into the object's
    // storage instead of through six lookups.
    auto& entries = static_cast<Json::object_t::Container&>(r.get_ref<Json::object_t&>());
    entries.reserve(CSV_FIELDS.size());
    entries.emplace_back(CSV_FIELDS[0], row.depth);
    entries.emplace_back(CSV_FIELDS[1], std::move(row.title));
    entries.emplace_back(CSV_FIELDS[2], row.page);
    entries.emplace_back(CSV_FIELDS[3], std::move(row.color));
    entries.emplace_back(CSV_FIELDS[4], row.bold);
    entries.emplace_back(CSV_FIELDS[5], row.italic);
    return r;
}

}  // namespace

Json row_records(const Rows& rows) { return row_records(Rows(rows)); }

Json row_records(Rows&& rows) {
    Json list = Json::array();
    auto& items = list.get_ref<Json::array_t&>();
    items.reserve(rows.size());
    for (auto& row : rows) items.push_back(row_record(std::move(row)));
    return list;
}

}  // namespace ostrevane::core
