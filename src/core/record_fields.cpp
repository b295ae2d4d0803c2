/*
 * Reads single fields of a JSON record, each as one kind of value, and throws
 * std::invalid_argument when the kind or range is wrong. member fetches a field and yields null
 * for a missing one, which the typed readers then refuse, so absence needs no separate test.
 */
#include "core/record_fields.h"

#include <cmath>
#include <limits>
#include <stdexcept>

namespace ostrevane::core::fields {
namespace {

// refuse("value", "text") reads "The value must be text."
[[noreturn]] void refuse(const char* what, const char* should) {
    throw std::invalid_argument(std::string("The ") + what + " must be " + should + ".");
}

}  // namespace

std::optional<std::int64_t> whole_number(const Json& value) {
    if (!value.is_number_integer()) return std::nullopt;
    // Unsigned values need their own branch: read as signed, 2^64 - 1 would turn into -1 and could
    // pass a lower bound. Here it becomes 2^63 - 1 instead.
    if (value.is_number_unsigned()) {
        const auto u = value.get<std::uint64_t>();
        constexpr auto largest = std::numeric_limits<std::int64_t>::max();
        return u > static_cast<std::uint64_t>(largest) ? largest : static_cast<std::int64_t>(u);
    }
    return value.get<std::int64_t>();
}

const Json& member(const Json& record, const char* key) {
    // Static, so that the reference returned for a missing key stays valid after the call. A found
    // value is a reference into `record`, which must outlive it.
    static const Json none;
    if (!record.is_object()) return none;
    const auto found = record.find(key);
    return found == record.end() ? none : *found;
}

void require_keys(const Json& record, std::initializer_list<const char*> keys, const char* what) {
    if (!record.is_object()) refuse(what, "a record");
    for (const char* key : keys) {
        if (!record.contains(key)) throw std::invalid_argument(std::string("The ") + what + " has no " + key + ".");
    }
    // With each key found above, an equal count leaves no room for extras. This holds only while
    // `keys` has no duplicates.
    if (record.size() != keys.size()) throw std::invalid_argument(std::string("The ") + what + " has unknown keys.");
}

int whole(const Json& value, const char* what, std::int64_t least, std::int64_t most) {
    const std::optional<std::int64_t> number = whole_number(value);
    if (!number) refuse(what, "a whole number");
    if (*number < least || *number > most) {
        throw std::invalid_argument(std::string("The ") + what + " must lie between " + std::to_string(least) +
                                    " and " + std::to_string(most) + ".");
    }
    // The cast keeps the value as long as the caller's bounds themselves fit an int.
    return static_cast<int>(*number);
}

double finite(const Json& value, const char* what) {
    // An integer passes as well and comes back as a double, 3 as 3.0.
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
