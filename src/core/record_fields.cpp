#include "core/record_fields.h"

#include <cmath>
#include <stdexcept>

namespace ostrevane::core::fields {
namespace {

[[noreturn]] void refuse(const char* what, const char* should) {
    throw std::invalid_argument(std::string("The ") + what + " must be " + should + ".");
}

}  // namespace

void require_keys(const Json& record, std::initializer_list<const char*> keys, const char* what) {
    if (!record.is_object()) refuse(what, "a record");
    for (const char* key : keys) {
        if (!record.contains(key)) throw std::invalid_argument(std::string("The ") + what + " has no " + key + ".");
    }
    if (record.size() != keys.size()) throw std::invalid_argument(std::string("The ") + what + " has unknown keys.");
}

int whole(const Json& value, const char* what, std::int64_t least, std::int64_t most) {
    if (!value.is_number_integer()) refuse(what, "a whole number");
    // A whole number read from JSON text without a sign is unsigned, and may be too large for a
    // signed one.
    const bool outside = value.is_number_unsigned()
                             ? value.get<std::uint64_t>() > static_cast<std::uint64_t>(most) ||
                                   (least > 0 && value.get<std::uint64_t>() < static_cast<std::uint64_t>(least))
                             : value.get<std::int64_t>() > most || value.get<std::int64_t>() < least;
    if (outside) {
        throw std::invalid_argument(std::string("The ") + what + " must lie between " + std::to_string(least) +
                                    " and " + std::to_string(most) + ".");
    }
    return static_cast<int>(value.get<std::int64_t>());
}

double finite(const Json& value, const char* what) {
    if (!value.is_number() || !std::isfinite(value.get<double>())) refuse(what, "a finite number");
    return value.get<double>();
}

bool truth(const Json& value, const char* what) {
    if (!value.is_boolean()) refuse(what, "true or false");
    return value.get<bool>();
}

std::string text(const Json& value, const char* what) {
    if (!value.is_string()) refuse(what, "text");
    return value.get<std::string>();
}

const Json& list(const Json& value, const char* what) {
    if (!value.is_array()) refuse(what, "a list");
    return value;
}

}  // namespace ostrevane::core::fields
