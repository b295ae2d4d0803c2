#pragma once

// One output written through a stage file, as every front end writes one: the stage name drawn
// beside the destination, the publication of the stage the worker described, and the removal of
// a stage that was not published, which never happens while the worker that writes it may still
// run. Whatever stage is left behind is named, never forgotten.
//
//   StagedOutput output = StagedOutput::beside(destination, ".pdf");
//   ... a worker writes output.stage() and describes it in a StageResult ...
//   Publication published = output.publish(result);    // or, when nothing is published:
//   std::optional<LeftStage> left = output.discard(WorkerEnd::ended);
//
// Runs in the caller's process, never in a worker. No Qt.

#include "core/records.h"
#include "platform/platform.h"
#include "publication/publication.h"

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>

namespace ostrevane::publication {

// Said after a publication whose stage name could not be removed, followed by that name and
// the publication's warning, one to a line.
inline constexpr const char* STAGE_LEFT_BEHIND = "Saved successfully, but a temporary file remains:";

// Whether the worker that writes a stage has ended: a stage is never removed under a worker that
// may still run, since it may still be writing there.
enum class WorkerEnd { ended, may_still_run };

// A stage that is still there after a discard: `failure` is the system's error of its removal,
// or empty when the stage was left alone because its worker may still run.
struct LeftStage {
    std::filesystem::path stage;
    std::error_code failure;
};

// Removes an unpublished stage (see remove_stage) once its worker is known to have ended;
// nothing when the stage is gone.
std::optional<LeftStage> discard_stage(const std::filesystem::path& stage, WorkerEnd end);

// STAGE_LEFT_BEHIND, the stage name left and the warning, for a publication that carries one.
std::string left_behind_text(const Publication& published);

class StagedOutput {
public:
    // A new stage name beside `destination` (see stage_path); `extension` as stage_path takes it.
    static StagedOutput beside(const std::filesystem::path& destination, std::string_view extension,
                               RemoveName remove_name = {});
    // A stage whose name the caller chose. `remove_name`, when given, removes the stage name after
    // publication in place of the platform's own call.
    StagedOutput(std::filesystem::path stage, std::filesystem::path destination, RemoveName remove_name = {});

    const std::filesystem::path& stage() const { return stage_; }
    const std::filesystem::path& destination() const { return destination_; }

    // Holds the stage's folder open from now on (see platform::HeldFolder), so that a stage that
    // is not published is found and removed wherever the folder went. A folder that cannot be
    // opened is not held: no stage can be made in it either.
    void hold_folder();
    // Whether the held folder was moved or replaced since it was held.
    bool folder_moved() const;

    // Publishes the stage under the destination (see publish_stage).
    Publication publish(const std::optional<core::StageResult>& expected) const;

    // Removes the stage that was not published: through the held folder, wherever it is now, and
    // by its path as well when that leads elsewhere now (a folder put in the place of the moved
    // one, where the worker may have made it). See discard_stage.
    std::optional<LeftStage> discard(WorkerEnd end) const;

private:
    std::filesystem::path stage_;
    std::filesystem::path destination_;
    RemoveName remove_name_;
    std::optional<platform::HeldFolder> folder_;
};

}  // namespace ostrevane::publication
