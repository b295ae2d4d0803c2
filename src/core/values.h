#pragma once

// Plain records: the values that cross a process or module boundary. Key order is part of a
// record, and the kind tests are JSON type tests (an integer is never a boolean or a real).

#include <nlohmann/json.hpp>

#include <cstdint>
#include <limits>
#include <optional>

namespace ostrevane::core {

using Json = nlohmann::ordered_json;

// The value of a JSON integer, and nothing for any other kind: a truth value, a real such as
// 2.0 and a digit string are no whole numbers. An unsigned integer beyond the signed range
// counts as the largest signed one, which every bound refuses.
inline std::optional<std::int64_t> whole_number(const Json& value) {
    if (!value.is_number_integer()) return std::nullopt;
    if (value.is_number_unsigned()) {
        const auto u = value.get<std::uint64_t>();
        constexpr auto largest = std::numeric_limits<std::int64_t>::max();
        return u > static_cast<std::uint64_t>(largest) ? largest : static_cast<std::int64_t>(u);
    }
    return value.get<std::int64_t>();
}

}  // namespace ostrevane::core
