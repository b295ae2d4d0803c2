#include "core/json_text.h"

#include "core/pdf_text.h"
#include "core/utf8.h"

#include <charconv>
#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

namespace ostrevane::core {
namespace {

// A record with more keys than this finds a repeated key through an index instead of a search,
// so that a text of millions of keys costs linear time.
constexpr std::size_t INDEXED_KEYS = 16;

bool is_digit(char c) { return c >= '0' && c <= '9'; }

int hex_value(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Whether a real whose digits from_chars found out of range is too large (rather than too
// small) for a double: the position of its first significant digit, by the exponent.
bool too_large(std::string_view number) {
    std::size_t i = number[0] == '-' ? 1 : 0;
    long long magnitude = 0;  // decimal exponent of the first significant digit, before 'e'
    bool seen = false, after_point = false;
    for (; i < number.size() && number[i] != 'e' && number[i] != 'E'; ++i) {
        const char c = number[i];
        if (c == '.') {
            after_point = true;
        } else if (!seen && c == '0') {
            if (after_point) --magnitude;
        } else if (!seen) {
            seen = true;
            if (after_point) --magnitude;
        } else if (!after_point) {
            ++magnitude;
        }
    }
    if (!seen) return false;  // zero is never out of range, but be safe
    long long exponent = 0;
    bool negative = false;
    if (i < number.size()) {
        ++i;
        if (number[i] == '+' || number[i] == '-') negative = number[i++] == '-';
        for (; i < number.size(); ++i) exponent = std::min<long long>(exponent * 10 + (number[i] - '0'), 1LL << 40);
    }
    return magnitude + (negative ? -exponent : exponent) > 0;
}

class Reader {
public:
    Reader(std::string_view text, RepeatedKeys repeated)
        : p_(text.data()), end_(text.data() + text.size()), repeated_(repeated) {}

    std::variant<Json, JsonFault> read() {
        if (end_ - p_ >= 3 && std::string_view(p_, 3) == "\xEF\xBB\xBF") p_ += 3;
        Json root;
        Json* slot = &root;
        for (;;) {
            // A value goes into `slot`.
            skip_space();
            if (p_ == end_) return JsonFault::not_json;
            if (*p_ == '[' || *p_ == '{') {
                if (stack_.size() == static_cast<std::size_t>(MAX_JSON_DEPTH)) return JsonFault::too_deep;
                const bool record = *p_++ == '{';
                *slot = record ? Json::object() : Json::array();
                stack_.push_back(Frame{slot, record, {}, false});
                skip_space();
                if (p_ != end_ && *p_ == (record ? '}' : ']')) {
                    ++p_;
                    stack_.pop_back();
                } else {
                    slot = next_slot();
                    if (slot == nullptr) return JsonFault::not_json;
                    continue;
                }
            } else if (!scalar(*slot)) {
                return JsonFault::not_json;
            }
            // The value is complete: go on in the list or record that holds it.
            slot = nullptr;
            while (slot == nullptr) {
                skip_space();
                if (stack_.empty()) {
                    if (p_ != end_) return JsonFault::not_json;
                    return root;
                }
                if (p_ == end_) return JsonFault::not_json;
                const Frame& frame = stack_.back();
                if (*p_ == ',') {
                    ++p_;
                    slot = next_slot();
                    if (slot == nullptr) return JsonFault::not_json;
                } else if (*p_ == (frame.record ? '}' : ']')) {
                    ++p_;
                    if (frame.repeated) *frame.value = nullptr;
                    stack_.pop_back();
                } else {
                    return JsonFault::not_json;
                }
            }
        }
    }

private:
    struct Frame {
        Json* value;
        bool record;
        std::unordered_map<std::string, std::size_t> index;  // key -> position, once the record is large
        bool repeated;                                       // a key was given twice (null_record)
    };

    void skip_space() {
        while (p_ != end_ && (*p_ == ' ' || *p_ == '\t' || *p_ == '\n' || *p_ == '\r')) ++p_;
    }

    // The place for the next element of the innermost list, or for the value of the next key
    // of the innermost record (whose key and colon are read here). Nothing on a syntax fault.
    Json* next_slot() {
        Frame& frame = stack_.back();
        if (!frame.record) {
            auto& items = frame.value->get_ref<Json::array_t&>();
            items.emplace_back();
            return &items.back();
        }
        skip_space();
        std::string key;
        if (p_ == end_ || *p_ != '"' || !string(key)) return nullptr;
        skip_space();
        if (p_ == end_ || *p_ != ':') return nullptr;
        ++p_;
        auto& entries = static_cast<Json::object_t::Container&>(frame.value->get_ref<Json::object_t&>());
        if (entries.size() >= INDEXED_KEYS && frame.index.empty()) {
            for (std::size_t i = 0; i < entries.size(); ++i) frame.index.emplace(entries[i].first, i);
        }
        std::size_t at = entries.size();
        if (frame.index.empty()) {
            for (std::size_t i = 0; i < entries.size() && at == entries.size(); ++i) {
                if (entries[i].first == key) at = i;
            }
        } else if (auto known = frame.index.find(key); known != frame.index.end()) {
            at = known->second;
        }
        if (at < entries.size()) {
            // A repeated key: the last value counts, in the first one's place; or the record
            // ends as null, its values still read for their syntax.
            if (repeated_ == RepeatedKeys::null_record) frame.repeated = true;
            entries[at].second = Json();
            return &entries[at].second;
        }
        if (!frame.index.empty()) frame.index.emplace(key, entries.size());
        entries.emplace_back(std::move(key), Json());
        return &entries.back().second;
    }

    bool literal(std::string_view word) {
        if (static_cast<std::size_t>(end_ - p_) < word.size() || std::string_view(p_, word.size()) != word) return false;
        p_ += word.size();
        return true;
    }

    bool scalar(Json& out) {
        switch (*p_) {
        case '"': {
            std::string text;
            if (!string(text)) return false;
            out = std::move(text);
            return true;
        }
        case 't':
            out = true;
            return literal("true");
        case 'f':
            out = false;
            return literal("false");
        case 'n':
            out = nullptr;
            return literal("null");
        default:
            return number(out);
        }
    }

    // Four hexadecimal digits after "\u".
    bool hex4(char32_t& unit) {
        if (end_ - p_ < 4) return false;
        unit = 0;
        for (int i = 0; i < 4; ++i) {
            const int v = hex_value(p_[i]);
            if (v < 0) return false;
            unit = (unit << 4) | static_cast<char32_t>(v);
        }
        p_ += 4;
        return true;
    }

    bool string(std::string& out) {
        ++p_;  // the opening quote
        const char* run = p_;
        auto flush = [&] {
            std::string_view text(run, static_cast<std::size_t>(p_ - run));
            if (!is_strict_utf8(text)) return false;
            out.append(text);
            return true;
        };
        while (p_ != end_) {
            const auto c = static_cast<unsigned char>(*p_);
            if (c == '"') {
                if (!flush()) return false;
                ++p_;
                return true;
            }
            if (c < 0x20) return false;
            if (c != '\\') {
                ++p_;
                continue;
            }
            if (!flush()) return false;
            if (++p_ == end_) return false;
            switch (*p_++) {
            case '"': out += '"'; break;
            case '\\': out += '\\'; break;
            case '/': out += '/'; break;
            case 'b': out += '\b'; break;
            case 'f': out += '\f'; break;
            case 'n': out += '\n'; break;
            case 'r': out += '\r'; break;
            case 't': out += '\t'; break;
            case 'u': {
                char32_t unit = 0;
                if (!hex4(unit)) return false;
                if (unit >= 0xD800 && unit <= 0xDBFF && end_ - p_ >= 6 && p_[0] == '\\' && p_[1] == 'u') {
                    const char* mark = p_;
                    p_ += 2;
                    char32_t low = 0;
                    if (hex4(low) && low >= 0xDC00 && low <= 0xDFFF) {
                        unit = 0x10000 + ((unit - 0xD800) << 10) + (low - 0xDC00);
                    } else {
                        p_ = mark;  // not its partner: read on its own
                    }
                }
                append_utf8(out, unit);  // a surrogate left alone keeps its generalized form
                break;
            }
            default:
                return false;
            }
            run = p_;
        }
        return false;
    }

    bool number(Json& out) {
        const char* start = p_;
        if (p_ != end_ && *p_ == '-') ++p_;
        if (p_ == end_) return false;
        if (*p_ == '0') {
            ++p_;
        } else if (*p_ >= '1' && *p_ <= '9') {
            while (p_ != end_ && is_digit(*p_)) ++p_;
        } else {
            return false;
        }
        bool real = false;
        if (p_ != end_ && *p_ == '.') {
            ++p_;
            if (p_ == end_ || !is_digit(*p_)) return false;
            while (p_ != end_ && is_digit(*p_)) ++p_;
            real = true;
        }
        if (p_ != end_ && (*p_ == 'e' || *p_ == 'E')) {
            ++p_;
            if (p_ != end_ && (*p_ == '+' || *p_ == '-')) ++p_;
            if (p_ == end_ || !is_digit(*p_)) return false;
            while (p_ != end_ && is_digit(*p_)) ++p_;
            real = true;
        }
        if (!real) {
            if (*start == '-') {
                std::int64_t value = 0;
                if (std::from_chars(start, p_, value).ec == std::errc()) {
                    out = value;
                    return true;
                }
            } else {
                std::uint64_t value = 0;
                if (std::from_chars(start, p_, value).ec == std::errc()) {
                    out = value;
                    return true;
                }
            }
            // Too large for 64 bits: a real, as nlohmann/json reads it.
        }
        double value = 0;
        const auto result = std::from_chars(start, p_, value);
        if (result.ec == std::errc::result_out_of_range) {
            if (too_large(std::string_view(start, static_cast<std::size_t>(p_ - start)))) return false;
            value = *start == '-' ? -0.0 : 0.0;
        } else if (result.ec != std::errc() || result.ptr != p_) {
            return false;
        }
        out = value;
        return true;
    }

    const char* p_;
    const char* end_;
    RepeatedKeys repeated_;
    std::vector<Frame> stack_;
};

}  // namespace

std::variant<Json, JsonFault> parse_json(std::string_view text, RepeatedKeys repeated) {
    return Reader(text, repeated).read();
}

}  // namespace ostrevane::core
