#include "cli/staged_write.h"

#include "cli/run_worker.h"
#include "core/errors.h"
#include "core/files.h"
#include "core/records_json.h"
#include "core/utf8.h"
#include "platform/platform.h"
#include "publication/stage_name.h"
#include "publication/staged_output.h"

#include <optional>

namespace ostrevane::cli {
namespace fs = std::filesystem;

core::StageResult write_staged(const StagedRequest& request, const std::string& destination, const char* extension,
                               const RunRequest& run, std::ostream& notes, const publication::RemoveName& remove_name) {
    using namespace ostrevane::core;
    if (destination.empty()) throw PatchError(BAD_PATH);
    // Read as every path of the command is, "~" included; the name itself is never followed.
    const fs::path final_path = _user_path(destination);
    if (entry_exists(final_path)) throw PatchError(publication::NAME_TAKEN);

    publication::StagedOutput output =
        guarded(BAD_PATH, [&] { return publication::StagedOutput::beside(final_path, extension, remove_name); });
    const fs::path& stage = output.stage();
    // The stage's folder comes from the working folder too, whose name must be text as well.
    std::string stage_text = guarded(NAME_NOT_TEXT, [&] { return utf8_from_path(stage); });
    if (!is_strict_utf8(stage_text)) throw PatchError(NAME_NOT_TEXT);
    const worker::Request asked = request(stage);
    // The published name as the description of the new file gives it: the stage's folder, whose
    // name was checked as text above, and the chosen name. Checked here, as nothing may fail after
    // publication.
    const fs::path published = stage.parent_path() / final_path.filename();
    guarded(NAME_NOT_TEXT, [&] { return utf8_from_path(published); });
    output.hold_folder();
    StageResult result;
    std::optional<publication::Publication> publication;
    try {
        result = stage_result_from_json(run(asked));
        // Interrupted after the worker's end but before publication: nothing is published.
        if (platform::interrupted()) throw PatchError(INTERRUPTED);
        // A folder moved away (or replaced) while the stage was being made: the worker's own
        // refusal would blame a file it could no longer find.
        if (output.folder_moved()) throw PatchError(FOLDER_MOVED);
        publication = output.publish(result);
    } catch (const WorkerStillRunning&) {
        throw;  // never remove a stage file under a running worker
    } catch (...) {
        if (const auto left = output.discard(publication::WorkerEnd::ended)) {
            notes << publication::CLEANUP_FAILED << left->failure.message() << " (" << stage_text << ")\n";
        }
        if (output.folder_moved() && !platform::interrupted()) throw PatchError(FOLDER_MOVED);
        throw;
    }
    // Published: whatever follows is told, never taken for a failure of the save.
    // The worker described its stage, which is gone once published.
    result.output_path = published;
    if (publication->warning()) notes << publication::left_behind_text(*publication) << '\n';
    return result;
}

}  // namespace ostrevane::cli
