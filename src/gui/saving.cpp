// Saving a new PDF: the file name, the stage file beside it, the job that writes and verifies
// it, and _publish, which turns any verified stage file (PDF or CSV) into the user's new file.
#include "gui/app.h"

#include "core/errors.h"
#include "core/records_json.h"
#include "gui/main_window.h"
#include "gui/output_paths.h"
#include "publication/stage_name.h"
#include "publication/staged_output.h"

#include <QFileInfo>
#include <QPushButton>

#include <exception>

namespace ostrevane::gui {
namespace {

constexpr const char* SAVE_TITLE = "Save a NEW PDF (no overwrite)";
constexpr const char* PDF_SUFFIX = "pdf";
constexpr const char* NAME_ENDING = "-bookmarked.pdf";
constexpr const char* NOT_CONFIRMED = "Preview the mapping and tick the confirmation before saving.";
constexpr const char* MAPPING_CHANGED = "The mapping changed while choosing a filename. Preview and confirm again.";
constexpr const char* NO_LONGER_CURRENT = "This file operation is no longer current. No file was published.";
constexpr const char* NOT_STOPPED = "The file worker has not stopped. Publication is postponed.";
constexpr const char* PUBLISHING = "Publishing %1 locally; cancellation may be too late.";
constexpr const char* PDF_FOLLOW_UP = "Open the PDF in your viewer and check every bookmark destination.";
constexpr const char* CSV_FOLLOW_UP = "Edit in Excel; keep six columns and save as CSV UTF-8.";
constexpr const char* SAVED_NOTICE = "Saved a separate %1:\n%2\n\nInput files are unchanged. %3";
constexpr const char* CLEANUP_WARNING_STATUS = " Temporary-file cleanup warning; the saved output is complete.";
constexpr const char* SAVED_TITLE = " saved";
constexpr const char* WARNING_TITLE = " saved \u2014 cleanup warning";

// The target's file name without its last extension, as a name for the new file. A name that
// only starts with a full stop (".report") has no extension to drop.
QString proposed_name(const QString& target_text) {
    const QString name = QFileInfo(target_text).fileName();
    const qsizetype dot = name.lastIndexOf(u'.');
    qsizetype first = 0;
    while (first < name.size() && name[first] == u'.') ++first;
    const QString stem = dot >= first ? name.left(dot) : name;
    return stem + NAME_ENDING;
}

}  // namespace

void App::save() {
    if (!ready()) return;
    if (!plan || !confirm.get()) {
        error(NOT_CONFIRMED);
        return;
    }
    // The new file is proposed beside the target it is made from.
    const QString folder =
        target.get().isEmpty() ? folders_.folder(FileRole::pdf_save) : QFileInfo(target.get()).absolutePath();
    const QString chosen = dialogs_->save_file(root, SAVE_TITLE, PDF_FILTER, PDF_SUFFIX, folder, proposed_name(target.get()));
    if (chosen.isEmpty()) return;
    folders_.chose(FileRole::pdf_save, chosen);
    // The dialog ran its own event loop: anything may have changed meanwhile.
    if (!plan || !confirm.get()) {
        error(MAPPING_CHANGED);
        return;
    }
    if (anything_at(chosen)) {
        error(publication::NAME_TAKEN);
        return;
    }
    const QString stage = new_stage_path(chosen, ".pdf");
    staging = stage;
    const bool started = run(worker::apply_plan_request(*plan, file_path(stage)), [this, stage, chosen](const Json& result) {
        _publish(stage, chosen, QStringLiteral("PDF"), core::stage_result_from_json(result));
    });
    // A job that never came to exist leaves no stage name behind.
    if (!started && !job) cleanup_stage();
}

void App::_publish(const QString& stage, const QString& path, const QString& kind, const core::StageResult& result) {
    const std::shared_ptr<Job> current = job;
    if (staging != stage || (current && (current->stage != stage || current->cancel_requested))) {
        throw core::PatchError(NO_LONGER_CURRENT);
    }
    if (current) {
        if (current->run->alive()) throw core::PatchError(NOT_STOPPED);
        current->phase = JobPhase::committing;
    }
    status.set(QString::fromUtf8(PUBLISHING).arg(kind));

    // A refusal passes out unchanged; job control then removes the stage file.
    const publication::Publication published =
        publication::StagedOutput(file_path(stage), file_path(path), remove_stage_name_).publish(result);
    // From here on the new file exists under `path`.
    last_publication = published;
    const bool warned = published.warning().has_value();
    if (current) {
        current->committed = true;
        current->phase = warned ? JobPhase::committed_with_warning : JobPhase::committed;
    }
    if (published.residual_stage()) residual_stages.insert(path_text(*published.residual_stage()));
    staging.reset();
    // The rows are in a file now: a CSV of them, or a PDF made from them.
    session_.kept(rows.list());

    const QString follow_up = QString::fromUtf8(kind == "PDF" ? PDF_FOLLOW_UP : CSV_FOLLOW_UP);
    QString notice = QString::fromUtf8(SAVED_NOTICE).arg(kind, path, follow_up);
    status.set("Saved " + QFileInfo(path).fileName() + "." + (warned ? QString(CLEANUP_WARNING_STATUS) : " " + follow_up));
    if (warned) {
        notice += "\n\n" + QString::fromStdString(publication::left_behind_text(published));
    }
    // The work is done: nothing runs and nothing can be cancelled while the notice is read.
    _set_busy(false);
    cancel_button->setEnabled(false);
    try {
        if (warned) {
            dialogs_->warning(root, kind + QString::fromUtf8(WARNING_TITLE), notice);
        } else {
            dialogs_->information(root, kind + SAVED_TITLE, notice);
        }
    } catch (const std::exception&) {
        // The publication stands whether or not the notice could be shown.
    }
}

}  // namespace ostrevane::gui
