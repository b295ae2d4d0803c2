#pragma once

// The self-check's look at the real main window: built in this process with the rows of a
// plan on show, sized to 860 x 670 and shown, with the toolkit given one pass over its pending
// events (no event loop runs). Needs a QApplication.

#include "core/rows.h"
#include "core/values.h"

#include <string>

namespace ostrevane::diagnostics {

inline constexpr int WINDOW_WIDTH = 860;
inline constexpr int WINDOW_HEIGHT = 670;
inline constexpr const char* WINDOW_GEOMETRY = "860x670";
inline constexpr const char* GUI_NOT_STARTED = "The window toolkit has not been started.";

// Requires 4 outline roots in the tree, the release identity in the title and the confirm,
// save and cancel controls shown within the window's height; returns the F06_native_layout
// entry. The window is destroyed before this returns, whether the checks passed or not.
core::Json window_check(const std::string& target, const core::Rows& rows, const core::Rows& shown);

}  // namespace ostrevane::diagnostics
