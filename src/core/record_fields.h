#pragma once

// Strict reading of the fields of a plain record as it arrives from another process: each
// value of its one kind (an integer is never a boolean or a real, a real never text), and a
// record with exactly the keys it should have. Every refusal is a std::invalid_argument that
// names what was wrong; callers at the boundary decide what the user reads.

#include "core/values.h"

#include <cstdint>
#include <initializer_list>
#include <string>

namespace ostrevane::core::fields {

// Throws unless `record` is an object with exactly `keys`, in any order.
void require_keys(const Json& record, std::initializer_list<const char*> keys, const char* what);

int whole(const Json& value, const char* what, std::int64_t least, std::int64_t most);
double finite(const Json& value, const char* what);
bool truth(const Json& value, const char* what);
std::string text(const Json& value, const char* what);
const Json& list(const Json& value, const char* what);

}  // namespace ostrevane::core::fields
