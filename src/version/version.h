#pragma once

// The release identity, shown in the window title and written into the self-check report.
namespace ostrevane {

inline constexpr const char* VERSION = "1.0.1";
inline constexpr const char* BUILD_ID = "20260912-repair1";

}  // namespace ostrevane
