#pragma once

// Random identifiers: of the window's jobs, and in the names of stage files.

#include <string>

namespace ostrevane::platform {

// The 32 lower-case hexadecimal digits of a new random (version 4) UUID, from the system's
// source of random numbers.
std::string random_uuid_hex();

}  // namespace ostrevane::platform
