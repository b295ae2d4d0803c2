#pragma once

// The distribution self-check: `ostrevane --self-check-dir DIR` drives the whole chain the way
// the window does (every core operation in a worker child of its own, stage files published by
// publish_stage) on the samples that ship with the program, checks refusals, limits, the
// version rule and the main window's layout, and writes DIR/distribution-check.json.
//
// It runs in the program's own process, one worker child at a time, never through the
// window's job control. DIR must not exist yet; everything written stays behind in it.
// The window check needs a QApplication that the caller has created.

#include "core/values.h"
#include "diagnostics/samples.h"
#include "worker/run.h"
#include "worker/worker.h"

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace ostrevane::diagnostics {

using core::Json;

inline constexpr const char* SELF_CHECK_SWITCH = "--self-check-dir";
inline constexpr const char* REPORT_NAME = "distribution-check.json";

inline constexpr const char* SCOPE = "Native executable automated diagnostic; not Excel/Reader manual acceptance or sales";
inline constexpr const char* NOTE =
    "Synthetic local distribution check. Not a payment, delivery or Bluebeam compatibility test.";

inline constexpr const char* EDITED_DIFFER = "Edited sample bookmarks differ";
inline constexpr const char* COUNTS_DIFFER = "Sample counts differ";
inline constexpr const char* INPUTS_CHANGED = "Sample inputs changed";
inline constexpr const char* CSV_ROUND_TRIP_FAILED = "Frozen CSV worker round trip failed";
inline constexpr const char* ELEVEN_FAILED = "Eleven-bookmark save did not read back 11 bookmarks";
inline constexpr const char* TEN_THOUSAND_FAILED = "Ten-thousand-bookmark save did not read back 10,000 bookmarks";
inline constexpr const char* TEN_FAILED = "Ten-bookmark save failed";
inline constexpr const char* VERSION_RULE_FAILED = "Frozen version rule failed";
inline constexpr const char* CATALOG_VERSION_CHANGED = "Catalog version changed";
inline constexpr const char* GUI_ROOTS_DIFFER = "GUI outline roots differ";
inline constexpr const char* GUI_IDENTITY_DIFFERS = "GUI identity differs";
inline constexpr const char* CONTROL_NOT_LAID_OUT = " control is not laid out in the native window";
inline constexpr const char* EARLY_RESULT = "Worker result arrived before a clean exit";
inline constexpr const char* TERMINATION_UNCONFIRMED = "Worker termination could not be confirmed";
inline constexpr const char* UNEXPECTED_REJECTION = "Unexpected rejection reason: ";
inline constexpr const char* MISSING_REJECTION = "Expected rejection was missing: ";
inline constexpr const char* DIR_EXISTS = "The self-check folder already exists; name a new one.";

// A failed check of the self-check's own; deliberately not a PatchError.
class CheckFailure : public std::runtime_error {
public:
    explicit CheckFailure(const std::string& message) : std::runtime_error(message) {}
};

// A worker that sent no message in time. It carries no text: the report's error is empty.
class WorkerTimeout : public std::runtime_error {
public:
    WorkerTimeout() : std::runtime_error("") {}
};

// The self-check's directory when the arguments after the program's name are exactly
// "--self-check-dir" and one directory; nothing for every other command line.
std::optional<std::string> self_check_dir(const std::vector<std::string>& arguments);

// Fails with a CheckFailure carrying `message` unless `condition` holds.
void require(bool condition, const std::string& message);

// How `call` starts its children, how long each may run and the clock it runs by. Tests stage
// misbehaving children and move the clock by hand.
struct Caller {
    std::function<std::unique_ptr<worker::Child>(const std::string& operation, const Json& args)> make_child =
        [](const std::string& operation, const Json& args) { return worker::make_worker(operation, args); };
    std::chrono::milliseconds message_wait{worker::TIME_LIMIT};
    worker::Seconds clock = worker::steady_seconds;
};

// Runs one operation in a worker child of its own (a worker::WorkerRun under `message_wait`)
// and returns its result. Fails with WorkerTimeout when the child is over its time; with
// TERMINATION_UNCONFIRMED, in place of anything else, when a child that failed cannot be shown
// to have ended; with EARLY_RESULT when the child posted but did not then exit cleanly; with a
// CheckFailure carrying the run's sentence otherwise (the operation's refusal, a child that
// ended without a message); and with the run's sentence as a plain failure when the child could
// not start. `args` is the list of the operation's arguments.
Json call(const Caller& caller, const std::string& operation, const Json& args);

// Requires that the operation is refused with a text that contains `expected` (letter case
// ignored) and returns the rejection entry {operation, result "PASS", error}. A time-out
// passes on unchanged.
Json rejected(const Caller& caller, const std::string& operation, const Json& args, const std::string& expected);

// Creates at `path` (never replacing anything) a one-page PDF whose page carries a widget
// annotation with an indirect /FT /Sig and no /AcroForm: a signature field outside any form.
void unsigned_orphan(const std::filesystem::path& path);

// Creates at `path` (never replacing anything) a one-page PDF with the header "%PDF-<header>"
// and, when given, the catalog entry /Version /<catalog>.
void version_sample(const std::filesystem::path& path, const std::string& header,
                    const std::optional<std::string>& catalog);

// The report as the file holds it: two-space indentation, ASCII with \u escapes, final line break.
std::string report_text(const Json& report);

struct Environment {
    // Where the three samples are; asked inside the run, so its failure is reported.
    std::function<SamplePaths()> locate = [] { return locate_samples(); };
    Caller caller;
};

// The whole self-check in DIR. Throws when DIR exists or cannot be created (nothing written)
// and when the report cannot be written; otherwise returns whether every check passed.
bool run(const std::filesystem::path& dir, const Environment& environment = {});

}  // namespace ostrevane::diagnostics
