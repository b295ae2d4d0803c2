#include "core/numbers.h"

#include <charconv>
#include <limits>
#include <stdexcept>
#include <string>
#include <system_error>

namespace ostrevane::core {

bool is_number(QPDFObjectHandle value) { return value.isInteger() || value.isReal(); }

double number_value(QPDFObjectHandle value) {
    if (value.isInteger()) return static_cast<double>(value.getIntValue());
    if (!value.isReal()) throw std::invalid_argument("not a number");
    // QPDF keeps a real's text as written ("0.50", ".5", "+.5", "1."); strtod and atof would
    // read it through the C locale, which a GUI process may have changed.
    const std::string text = value.getRealValue();
    std::string_view digits = text;
    bool negative = false;
    if (!digits.empty() && (digits.front() == '+' || digits.front() == '-')) {
        negative = digits.front() == '-';
        digits.remove_prefix(1);
    }
    if (digits.empty() || digits.front() == '+' || digits.front() == '-') throw std::invalid_argument("malformed real");
    double magnitude = 0.0;
    auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), magnitude, std::chars_format::fixed);
    if (end != digits.data() + digits.size()) throw std::invalid_argument("malformed real");
    if (ec == std::errc::result_out_of_range) {
        // from_chars leaves the value alone when it overflows or underflows: tell them apart
        // by whether the whole-number part has a non-zero digit.
        std::string_view whole = digits.substr(0, digits.find('.'));
        bool large = whole.find_first_not_of('0') != std::string_view::npos;
        magnitude = large ? std::numeric_limits<double>::infinity() : 0.0;
    } else if (ec != std::errc()) {
        throw std::invalid_argument("malformed real");
    }
    return negative ? -magnitude : magnitude;
}

}  // namespace ostrevane::core
