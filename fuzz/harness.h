#pragma once

// What every fuzz target shares. A refusal (PatchError) is one of the two answers the program
// may give to bad input; any other exception that escapes is a finding, since the program
// promises a sentence of its own for every input. A finding ends the run with abort(), which
// libFuzzer records as a crash together with the input.

#include "core/errors.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>
#include <type_traits>

namespace ostrevane::fuzz {

// Reports the exception being handled as a finding under `context`.
[[noreturn]] void escaped(std::string_view context);
// Reports `what` as a finding unless `condition` holds (in every build type, unlike assert).
void require(bool condition, std::string_view what);

// The body's value, or nothing when it refused.
template <class Body>
std::optional<std::invoke_result_t<Body&>> answer_or_refusal(std::string_view context, Body&& body) {
    try {
        return body();
    } catch (const core::PatchError&) {
        return std::nullopt;
    } catch (...) {
        escaped(context);
    }
}

// The body's value; a refusal is a finding too, for steps that must accept what an earlier step
// admitted.
template <class Body>
std::invoke_result_t<Body&> never_refused(std::string_view context, Body&& body) {
    try {
        return body();
    } catch (...) {
        escaped(context);
    }
}

inline std::string_view text_of(const std::uint8_t* data, std::size_t size) {
    return {reinterpret_cast<const char*>(data), size};
}

}  // namespace ostrevane::fuzz
