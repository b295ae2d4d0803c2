#pragma once

// The command line's outputs: a worker writes the stage file of a staged output, and the stage
// is published under the name the user gave, or removed when it is not.

#include "core/records.h"
#include "core/values.h"
#include "publication/publication.h"
#include "worker/requests.h"

#include <filesystem>
#include <functional>
#include <ostream>
#include <string>

namespace ostrevane::cli {

inline constexpr const char* FOLDER_MOVED =
    "The output folder was moved or replaced while the file was being written. No file was published.";

// The request of an operation that writes the stage file it is given.
using StagedRequest = std::function<worker::Request(const std::filesystem::path& stage)>;
// Runs a request in a worker: its result, or a refusal (WorkerStillRunning when the worker's end
// could not be confirmed).
using RunRequest = std::function<core::Json(const worker::Request&)>;

// Runs the request made for a new stage path beside `destination` (as the user typed it) and
// publishes the stage under `destination`; the StageResult then names the published file. A
// stage that is not published is removed, unless its worker may still run. A stage left behind
// is told on `notes`, whether or not the output was published. `remove_name` as for
// publication::StagedOutput.
core::StageResult write_staged(const StagedRequest& request, const std::string& destination, const char* extension,
                               const RunRequest& run, std::ostream& notes,
                               const publication::RemoveName& remove_name = {});

}  // namespace ostrevane::cli
