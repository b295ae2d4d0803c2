#pragma once

// Plain records: the values that cross a process or module boundary. Key order is part of a
// record, and the kind tests are JSON type tests (an integer is never a boolean or a real).

#include <nlohmann/json.hpp>

namespace ostrevane::core {

using Json = nlohmann::ordered_json;

}  // namespace ostrevane::core
