#pragma once

// The value of a PDF number as a double, read the same way whatever the process locale.

#include <qpdf/QPDFObjectHandle.hh>

namespace ostrevane::core {

// True for an integer or a real; a boolean is neither.
bool is_number(QPDFObjectHandle value);

// The value of an integer or a real. A real is read from its text as written in the file:
// one too large for a double gives an infinity (the callers refuse non-finite values), one
// too small gives a zero of its sign. Throws std::invalid_argument for any other value.
double number_value(QPDFObjectHandle value);

}  // namespace ostrevane::core
