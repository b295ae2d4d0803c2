#pragma once

// Publishing a verified stage file under its final name without ever replacing a file: the
// stage is checked against the StageResult that described it, hard-linked to the final name
// (the commit point) and its own name removed. No data is copied, so the final name either
// does not exist or names the complete, verified bytes.
//
// Runs in the caller's process, never in a worker. No Qt.

#include "core/records.h"
#include "core/records_json.h"

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <system_error>

namespace ostrevane::publication {

inline constexpr const char* STAGE_NOT_REGULAR = "The prepared file is missing or is not a regular local file.";
// A StageResult that does not describe the stage: its conversion refuses it with these too.
using core::DIGEST_CHANGED;
using core::OTHER_STAGE;
using core::SIZE_CHANGED;
inline constexpr const char* OUTPUT_EXISTS = "That output already exists. Choose a new name.";
inline constexpr const char* CLEANUP_FAILED = "Temporary file cleanup failed: ";
inline constexpr const char* STAGE_UNCHECKABLE = "The prepared file could not be checked. No file was published.";

// The outcome of a publication; immutable once made. Only a publication that took place returns
// one, so the output exists under `destination`. `residual_stage` and `warning` are both present
// (the stage name could not be removed) or both absent.
class Publication {
public:
    explicit Publication(std::filesystem::path destination) : destination_(std::move(destination)) {}
    Publication(std::filesystem::path destination, std::filesystem::path residual_stage, std::string warning)
        : destination_(std::move(destination)), residual_stage_(std::move(residual_stage)), warning_(std::move(warning)) {}

    // The final path exactly as the caller gave it.
    const std::filesystem::path& destination() const { return destination_; }
    const std::optional<std::filesystem::path>& residual_stage() const { return residual_stage_; }
    const std::optional<std::string>& warning() const { return warning_; }

private:
    std::filesystem::path destination_;
    std::optional<std::filesystem::path> residual_stage_;
    std::optional<std::string> warning_;
};

// Publishes `stage` under `destination`, both taken as given (never resolved before the link).
// `expected` is the StageResult of the worker that made the stage (only its output_path, bytes
// and sha256 are read); without it those checks are skipped.
//
// Refusals are core::PatchError with the sentences above; a link refused for any reason but an
// existing destination is told by the platform (platform::link_failure_sentence). A failure of
// the file system while the stage is resolved, measured or read for the checks is
// STAGE_UNCHECKABLE, with the system's failure as its cause; nothing is published.
Publication publish_stage(const std::filesystem::path& stage, const std::filesystem::path& destination,
                          const std::optional<core::StageResult>& expected = std::nullopt);

// The same, with the removal of the stage name supplied by the caller (it returns the system's
// error, empty on success). The three-argument form removes with the platform's own call.
using RemoveName = std::function<std::error_code(const std::filesystem::path&)>;
Publication publish_stage(const std::filesystem::path& stage, const std::filesystem::path& destination,
                          const std::optional<core::StageResult>& expected, const RemoveName& remove_name);

}  // namespace ostrevane::publication
