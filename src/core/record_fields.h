#pragma once

// Strict reading of the fields of a plain record as it arrives from another process: each
// value of its one kind (an integer is never a boolean or a real, a real never text), and a
// record with exactly the keys it should have. Every refusal is a std::invalid_argument that
// names what was wrong; callers at the boundary decide what the user reads.

#include "core/values.h"

#include <cstdint>
#include <initializer_list>
#include <optional>
#include <string>

namespace ostrevane::core::fields {

// The value of a JSON integer, and nothing for any other kind: a truth value, a real such as
// 2.0 and a digit string are no whole numbers. An unsigned integer beyond the signed range
// counts as the largest signed one, which every bound refuses.
std::optional<std::int64_t> whole_number(const Json& value);

// The value under `key` of a record, or null when it has none (or is no record).
const Json& member(const Json& record, const char* key);

// Throws unless `record` is an object with exactly `keys`, in any order.
void require_keys(const Json& record, std::initializer_list<const char*> keys, const char* what);

int whole(const Json& value, const char* what, std::int64_t least, std::int64_t most);
double finite(const Json& value, const char* what);
bool truth(const Json& value, const char* what);
std::string text(const Json& value, const char* what);
const Json& list(const Json& value, const char* what);

}  // namespace ostrevane::core::fields
