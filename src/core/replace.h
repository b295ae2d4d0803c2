#pragma once

#include "core/bytes.h"
#include "core/records.h"

#include <filesystem>
#include <functional>

namespace ostrevane::core {

inline constexpr const char* BAD_PLAN = "Invalid or unsupported plan. Preview the replacement again.";
inline constexpr const char* CHANGED_AFTER_PREVIEW = "The target PDF changed after preview. Build a new plan before saving.";
inline constexpr const char* PAGE_COUNT_MISMATCH = "The plan page count does not match the target PDF.";

// Writes the plan's target with its outline replaced by the plan's rows to a new file at
// `output_path`, after proving the result; returns the StageResult of kind "PDF".
StageResult apply_plan(const Plan& plan, const std::filesystem::path& output_path);

// Points inside apply_plan where a test can act, to show what happens when the world changes
// under a running save, and that every check of the output can refuse. apply_plan itself runs
// with none.
struct ApplyHooks {
    std::function<void(Bytes&)> after_serialise;  // the new file's bytes, before they are read back
    std::function<void()> before_target_rehash;   // after every check of the output, before the target is read again
};
StageResult _apply_plan(const Plan& plan, const std::filesystem::path& output_path, const ApplyHooks& hooks);

}  // namespace ostrevane::core
