/*
 * Carries one output from its stage name to either publication or removal. A caller may hold the
 * stage's folder before the worker starts; publish then links the stage by path, while discard
 * works through the held folder if there is one and falls back on the path. A leftover comes back
 * as a LeftStage, or within the Publication.
 */
#include "publication/staged_output.h"

#include "core/files.h"
#include "publication/stage_name.h"

#include <utility>

namespace ostrevane::publication {
namespace fs = std::filesystem;

namespace {

std::optional<LeftStage> left(const fs::path& stage, std::error_code failure) {
    if (!failure) return std::nullopt;
    return LeftStage{stage, failure};
}

}  // namespace

std::optional<LeftStage> discard_stage(const fs::path& stage, WorkerEnd end) {
    // The empty error code tells the caller that no removal was tried.
    if (end == WorkerEnd::may_still_run) return LeftStage{stage, {}};
    return left(stage, remove_stage(stage));
}

std::string left_behind_text(const Publication& published) {
    if (!published.residual_stage() || !published.warning()) return {};
    return std::string(STAGE_LEFT_BEHIND) + "\n" + core::utf8_from_path(*published.residual_stage()) + "\n" +
           *published.warning();
}

StagedOutput StagedOutput::beside(const fs::path& destination, std::string_view extension, RemoveName remove_name) {
    return StagedOutput(stage_path(destination, extension), destination, std::move(remove_name));
}

StagedOutput::StagedOutput(fs::path stage, fs::path destination, RemoveName remove_name)
    : stage_(std::move(stage)), destination_(std::move(destination)), remove_name_(std::move(remove_name)) {}

void StagedOutput::hold_folder() {
    try {
        folder_ = platform::HeldFolder::open(stage_.parent_path());
    } catch (const std::system_error&) {
        folder_.reset();  // the worker, trying to make its stage there, says why in our words
    }
}

// False also when no folder is held, whether hold_folder was never called or could not open it.
bool StagedOutput::folder_moved() const { return folder_ && !folder_->still_in_place(); }

Publication StagedOutput::publish(const std::optional<core::StageResult>& expected) const {
    // An empty function must not be passed on: calling it would throw after the link had already
    // been made.
    if (remove_name_) return publish_stage(stage_, destination_, expected, remove_name_);
    return publish_stage(stage_, destination_, expected);
}

std::optional<LeftStage> StagedOutput::discard(WorkerEnd end) const {
    if (end == WorkerEnd::may_still_run || !folder_) return discard_stage(stage_, end);
    std::error_code failure = folder_->remove(stage_.filename());
    // A stage that is not there needs no removal.
    if (failure == std::errc::no_such_file_or_directory) failure.clear();
    // While the folder is in place, the path leads to the same file, so a second removal would add
    // nothing.
    if (folder_->still_in_place()) return left(stage_, failure);
    const std::optional<LeftStage> by_path = discard_stage(stage_, end);
    // A failure in the held folder takes precedence; otherwise the result of the removal by path
    // stands.
    return failure ? left(stage_, failure) : by_path;
}

}  // namespace ostrevane::publication
