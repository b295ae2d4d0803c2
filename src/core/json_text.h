#pragma once

// Reading JSON text into a plain record: the one reader for every JSON the program takes in
// (rows files, worker requests, worker messages).
//
// It is bounded where a general reader is not: lists and records nest at most MAX_JSON_DEPTH
// deep, so that nothing done later with the value (copying, comparing, writing, destroying,
// all recursive in nlohmann/json) can run out of stack on a hostile text. It works without
// recursion itself, on any input.
//
// Otherwise it reads JSON (RFC 8259) exactly as nlohmann/json does, so that values keep their
// kinds: an integer without a sign is unsigned, one with a minus sign signed, an integer too
// large for 64 bits a real; a real too large for a double is no JSON; a byte-order mark at the
// start is skipped; of a key given twice in one record the last value counts, in the place of
// the first (unless the caller asks otherwise, see RepeatedKeys). Two differences: nothing but white space may follow the value (nlohmann/json
// stops at a NUL), and an escaped UTF-16 surrogate without its partner (as in "\ud800")
// is kept, in the generalized UTF-8 form of that code point, so that the row gate can refuse
// the title that holds it with its own sentence instead of the whole text being refused.
// Unescaped text must be strict UTF-8.

#include "core/values.h"

#include <string_view>
#include <variant>

namespace ostrevane::core {

// The deepest nesting of lists and records read: a list of rows is 2 deep, a worker's message
// carrying a plan 4.
inline constexpr int MAX_JSON_DEPTH = 64;

enum class JsonFault {
    not_json,  // not one JSON value, with nothing but white space around it
    too_deep,  // JSON, but nested deeper than MAX_JSON_DEPTH
};

// What a record in which a key is given twice reads as.
enum class RepeatedKeys {
    last_wins,    // the record, the key's last value in the place of its first (as nlohmann/json)
    null_record,  // null: where the text is the user's, no value of such a record is guessed at
};

// The value of `text`, or why it has none.
std::variant<Json, JsonFault> parse_json(std::string_view text, RepeatedKeys repeated = RepeatedKeys::last_wins);

}  // namespace ostrevane::core
