// Job control: every file operation runs as one job in a worker child, polled from the event
// loop, limited in time, cancellable, and released in one place (_finish).
#include "gui/app.h"

#include "gui/main_window.h"
#include "gui/output_paths.h"
#include "platform/uuid.h"
#include "publication/staged_output.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <QStringList>
#include <QTimer>

#include <exception>
#include <filesystem>

namespace ostrevane::gui {
namespace {

using worker::OVER_TIME;
using worker::START_FAILED;

constexpr const char* JOB_RUNNING = "An operation is running. Wait or cancel it first.";
constexpr const char* START_UNCONFIRMED =
    "Worker start failed and stop is unconfirmed. New operations are blocked; temporary files are retained.";
constexpr const char* PROCESSING = "Processing locally... Cancel is available. Worker limit: 60 seconds.";
constexpr const char* CANCELLED_FOUND_ENDED = "Worker stopped. Cancelled before publication; input files are unchanged.";
constexpr const char* NOTICE_FAILED = "Saved successfully. A completion notice failed: ";
constexpr const char* CSV_NOT_APPLIED = "\n\nNew CSV was NOT applied. Previous rows remain: ";
constexpr const char* CSV_NOT_APPLIED_END = ". Preview and confirm again.";
constexpr const char* CLEANUP_PENDING = "\nTemporary-file cleanup is pending for these app-owned paths: ";
constexpr const char* STOPPED = "Operation stopped. Your input files are unchanged.";
constexpr const char* FILES_REMAIN = "\n\nTemporary files remain from this app (see GUIDE before removal):\n";
constexpr const char* TOO_LATE =
    "Publication has started or completed. Check the saved-file result; cancellation cannot undo it.";
constexpr const char* STOP_NOT_CONFIRMED =
    "Worker stop is unconfirmed. Do not remove temporary files; new operations are blocked. Try Cancel again.";
constexpr const char* CANCEL_DONE = "Cancelled before publication. No final file was published; input files are unchanged.";
constexpr const char* REMAIN_TITLE = "Temporary files remain";
constexpr const char* REMAIN_TEXT =
    "Saved outputs are unchanged. After the app and its workers close, inspect only these temporary files:\n";

// The remaining stage files, in order (a set keeps them sorted), joined by `separator`.
QString listed(const std::set<QString>& paths, const QString& separator) {
    return QStringList(paths.begin(), paths.end()).join(separator);
}

}  // namespace

bool App::ready() {
    if (!job) return true;
    dialogs_->job_notice(root, OWNER_TITLE, JOB_RUNNING);
    return false;
}

bool App::run(const std::string& operation, const Json& args, Completion done) {
    if (!ready()) return false;
    const std::string id = platform::random_uuid_hex();
    std::unique_ptr<worker::Child> child;
    try {
        // The child receives the arguments as it starts, so later changes to the rows or the
        // plan never reach a running job.
        child = make_child_(operation, args, id);
    } catch (const std::exception& failure) {
        // Nothing was started and no job exists yet.
        error(START_FAILED + QString::fromUtf8(failure.what()) + _cleanup_note());
        return false;
    }
    auto started = std::make_shared<Job>();
    started->id = id;
    started->operation = operation;
    started->run = std::make_unique<worker::WorkerRun>(std::move(child), worker::TIME_LIMIT, id, clock_);
    started->done = std::move(done);
    started->stage = staging;
    job = started;
    // The rows stay as the job was given them until it is released.
    _update_edit_actions();

    if (const std::optional<worker::Outcome> failed = started->run->start()) {
        if (failed->kind == worker::Outcome::Kind::stop_unconfirmed) {
            started->phase = JobPhase::stop_unconfirmed;
            started->cancel_requested = true;
            status.set(START_UNCONFIRMED);
            cancel_button->setEnabled(true);
            return false;
        }
        _finish(started);
        error(QString::fromStdString(failed->sentence) + _cleanup_note());
        return false;
    }

    status.set(PROCESSING);
    _set_busy(true);
    target_entry->setEnabled(false);
    offset_entry->setEnabled(false);
    cancel_button->setEnabled(true);
    save_button->setEnabled(false);
    _schedule(started);
    return true;
}

void App::_schedule(const std::shared_ptr<Job>& scheduled) {
    auto* timer = new QTimer(this);
    timer->setSingleShot(true);
    timer->setInterval(POLL_INTERVAL_MS);
    const std::string id = scheduled->id;
    connect(timer, &QTimer::timeout, this, [this, timer, id] {
        timer->deleteLater();
        poll(id);
    });
    _poll_after = timer;
    timer->start();
}

void App::_unschedule() {
    if (_poll_after) {
        _poll_after->stop();
        _poll_after->deleteLater();
    }
    _poll_after.clear();
}

void App::poll(const std::optional<std::string>& job_id) {
    const std::shared_ptr<Job> current = job;
    if (!current || (job_id && *job_id != current->id)) return;
    _poll_after.clear();

    if (current->cancel_requested) {
        if (!current->run->alive()) {
            _finish(current);
            status.set(CANCELLED_FOUND_ENDED);
        }
        return;
    }

    // A message for another job is never this job's; a result that arrives after the limit is
    // discarded with its job.
    const std::optional<worker::Outcome> outcome = current->run->poll();
    if (!outcome) {
        _schedule(current);
        return;
    }
    if (outcome->kind == worker::Outcome::Kind::over_time) {
        if (cancel()) error(OVER_TIME);
        return;
    }
    if (outcome->kind == worker::Outcome::Kind::stop_unconfirmed) {
        current->cancel_requested = true;
        current->phase = JobPhase::stop_unconfirmed;
        status.set(STOP_NOT_CONFIRMED);
        return;
    }

    current->phase = JobPhase::ready_to_commit;
    try {
        if (outcome->ok()) {
            current->done(outcome->result);
        } else {
            _failed(current, QString::fromStdString(outcome->sentence));
        }
    } catch (const std::exception& failure) {
        if (current->committed) {
            status.set(NOTICE_FAILED + QString::fromUtf8(failure.what()));
        } else {
            _failed(current, QString::fromUtf8(failure.what()));
        }
    }
    _finish(current);
}

void App::_finish(const std::shared_ptr<Job>& finished) {
    if (!finished || finished != job) return;
    _unschedule();
    // The child has ended: this only closes its channel, where no outcome closed it yet.
    finished->run->cancel();
    if (!finished->committed) {
        cleanup_stage(finished->stage);
    } else if (staging == finished->stage) {
        staging.reset();
    }
    job.reset();
    _restore_controls();
    // What was asked or said about the job no longer applies.
    dialogs_->end_job_boxes();
    _after_job(finished->committed);
}

bool App::_stop_worker(const std::shared_ptr<Job>& stopped) { return stopped->run->cancel(); }

void App::_failed(const std::shared_ptr<Job>& failed, QString message) {
    if (failed->operation == "load_csv") {
        message += CSV_NOT_APPLIED + _origin_line() + CSV_NOT_APPLIED_END;
    }
    _finish(failed);
    // A refusal that names a row of the list on show points at it; an import's rows are not
    // on show (the previous rows stay), so its row numbers name nothing in the tree.
    if (failed->operation == "build_plan" || failed->operation == "export_csv_stage") select_named_row(message);
    error(message + _cleanup_note());
}

QString App::_cleanup_note() const {
    if (residual_stages.empty()) return {};
    return CLEANUP_PENDING + listed(residual_stages, QStringLiteral("; "));
}

void App::error(QString text) {
    status.set(STOPPED);
    if (!residual_stages.empty()) text += FILES_REMAIN + listed(residual_stages, QStringLiteral("\n"));
    dialogs_->error(root, OWNER_TITLE, text);
}

bool App::cleanup_stage(std::optional<QString> stage) {
    if (!stage) stage = staging;
    if (!stage) return true;
    // A stage file under a running worker is left alone and stays the job's own.
    if (job && job->stage == stage && job->run->alive()) return false;
    const std::optional<publication::LeftStage> left =
        publication::discard_stage(file_path(*stage), publication::WorkerEnd::ended);
    if (left) {
        residual_stages.insert(*stage);
    } else {
        residual_stages.erase(*stage);
    }
    if (staging == stage) staging.reset();
    return !left;
}

bool App::cancel() {
    if (!job) {
        cleanup_stage();
        return true;
    }
    const std::shared_ptr<Job> current = job;
    if (current->committed || current->phase == JobPhase::committing) {
        status.set(TOO_LATE);
        return false;
    }
    current->cancel_requested = true;
    _unschedule();
    if (!_stop_worker(current)) {
        current->phase = JobPhase::stop_unconfirmed;
        status.set(STOP_NOT_CONFIRMED);
        return false;
    }
    current->phase = JobPhase::cancelled;
    _finish(current);
    status.set(CANCEL_DONE + _cleanup_note());
    return true;
}

void App::close() {
    if (window_destroyed() || !_may_replace_rows({Replacing::close, {}})) return;
    // A save or an export on its way is the user's work: stopping it is asked first. The
    // answer is about that job: once it has ended (the question then closes) it means nothing.
    if (job && job->stage && !job->committed) {
        const std::optional<std::string> asked_about = job->id;
        const bool stop = dialogs_->question(root, OWNER_TITLE, SAVING_CLOSE_QUESTION);
        if (!stop || !Session::still_current(asked_about, job ? std::optional(job->id) : std::nullopt)) return;
    }
    if (!cancel()) return;
    _unschedule();
    const std::set<QString> snapshot = residual_stages;
    for (const auto& path : snapshot) cleanup_stage(path);
    if (!residual_stages.empty()) {
        dialogs_->warning(root, REMAIN_TITLE, REMAIN_TEXT + listed(residual_stages, QStringLiteral("\n")));
    }
    root->destroy_window();
}

}  // namespace ostrevane::gui
