#pragma once

// What the window must remember to keep the user's work, without Qt: whether the rows hold
// edits that are in no file, which job a question was asked about, and which command waits
// for a CSV save the user chose before the rows were replaced. The window draws from it and
// tests drive it; it touches no file and no widget.

#include "core/rows.h"

#include <optional>
#include <string>
#include <string_view>
#include <utility>

namespace ostrevane::gui {

// Where a job stands. The names are the phases' own texts (phase_name).
enum class JobPhase {
    preparing,
    stop_unconfirmed,
    ready_to_commit,
    committing,
    committed,
    committed_with_warning,
    cancelled,
};

// "PREPARING", "STOP_UNCONFIRMED", ...
std::string_view phase_name(JobPhase phase);

// A command that replaces the rows (or ends the window) and was put off until the rows were
// saved as a CSV.
enum class Replacing { open_source, import_csv, new_list, close };

struct Deferred {
    Replacing command = Replacing::close;
    // The file the command was given (a dropped file); empty when it asks with its own dialog.
    std::string path;
};

// The user's answer when rows with unsaved edits would be replaced.
enum class UnsavedAnswer { save_csv, discard, cancel };

class Session {
public:
    // ---- rows kept in a file ----
    // These rows are now in a file: read from one, imported, saved or exported.
    void kept(core::Rows rows) { kept_ = std::move(rows); }
    // Whether `rows` differ from the rows last kept in a file. Undoing every edit since gives
    // the kept rows back, and with them nothing to lose.
    bool unsaved(const core::Rows& rows) const { return rows != kept_; }

    // ---- where the rows came from ----
    // The rows were loaded from `origin` ("Source PDF: a.pdf", "CSV: rows.csv"); the line that
    // names the rows' origin is drawn from it and from whether they carry edits since.
    void loaded_from(std::string origin) { loaded_origin_ = std::move(origin); }
    // Empty while no rows were ever loaded: rows made in the window come from no file.
    const std::string& loaded_origin() const { return loaded_origin_; }

    // ---- the target a source proposes ----
    // A source read proposes itself as the target. The target is the user's once they chose
    // or typed another: a later source then leaves the target and the offset alone.
    void proposed_target(std::string path) { proposed_target_ = std::move(path); }
    bool target_follows_source(const std::string& target_text) const {
        return target_text.empty() || target_text == proposed_target_;
    }

    // ---- questions about a job ----
    // A question about a job is answered for that job alone: the answer counts only when the
    // job asked about is still the current one.
    static bool still_current(const std::optional<std::string>& asked_about, const std::optional<std::string>& current) {
        return asked_about.has_value() && asked_about == current;
    }

    // ---- a command waiting for a CSV save ----
    void defer(Deferred then) { deferred_ = std::move(then); }
    // The waiting command, handed over once; nothing when none waits.
    std::optional<Deferred> take_deferred() { return std::exchange(deferred_, std::nullopt); }
    // The save did not happen (cancelled, refused or failed): the command is given up with it.
    void drop_deferred() { deferred_.reset(); }
    bool has_deferred() const { return deferred_.has_value(); }

private:
    core::Rows kept_;
    std::string loaded_origin_;
    std::string proposed_target_;
    std::optional<Deferred> deferred_;
};

}  // namespace ostrevane::gui
