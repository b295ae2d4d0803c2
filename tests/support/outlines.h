#pragma once

// Row lists written the short way: one title per row, with one leading '-' per level below the
// top ("A", "-A1", "--A1a", "B").

#include "core/rows.h"

#include <initializer_list>
#include <string>
#include <vector>

namespace ostrevane::testing {

// Black, plain rows; row k is on page k + 1.
core::Rows outline(std::initializer_list<std::string> titles);
// The titles of `rows` written the same way.
std::vector<std::string> shape(const core::Rows& rows);

}  // namespace ostrevane::testing
