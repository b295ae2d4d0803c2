#pragma once

#include "core/values.h"

namespace ostrevane::core {

// Writes the plan's target with its outline replaced by the plan's rows to a new file at
// `output_path`, after proving the result; returns the StageResult of kind "PDF".
Json apply_plan(const Json& plan, const Json& output_path);

}  // namespace ostrevane::core
