#pragma once

// UTF-8 inside the program, UTF-16 at the Windows API: the two conversions, and the Win32 error
// as a std::error_code. Windows implementation files only.

#include <string>
#include <string_view>
#include <system_error>

namespace ostrevane::platform::windows {

// Throw std::system_error on text that does not convert (invalid UTF-8 or an unpaired
// surrogate).
std::wstring wide(std::string_view utf8);
std::string utf8(std::wstring_view text);

// A Win32 error code; the codes that have a portable meaning (no such file, already exists,
// access denied) carry it, so callers can compare with std::errc.
std::error_code error(unsigned long code) noexcept;
[[noreturn]] void throw_error(unsigned long code, const char* what);
[[noreturn]] void throw_last_error(const char* what);

}  // namespace ostrevane::platform::windows
