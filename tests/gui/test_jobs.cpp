// Job control with children that behave, misbehave and refuse on cue.
#include "core/errors.h"
#include "gui/fakes.h"
#include "support/temp_dir.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QTimer>

#include <gtest/gtest.h>

#include <filesystem>

namespace ostrevane::testing {
namespace {

namespace fs = std::filesystem;

// Takes the window's single job through its life: start, poll, answer, exit, cancel, removal of
// the stage file, and close. The fake child holds a posted message until a poll fetches it, and
// the test decides when the process ends, how it reacts to terminate and kill, and what the clock
// in h.now says. Calling poll() directly stands in for the timer. A completion runs only after an
// accepted message and an exit with code 0, and a stage file may be removed only once its worker
// is known to have stopped.
constexpr const char* STOPPED = "Operation stopped. Your input files are unchanged.";
// The 60 seconds named here are the limit that TimeLimitStopsAWorkerThatNeverEnds checks by moving
// the clock.
constexpr const char* PROCESSING = "Processing locally... Cancel is available. Worker limit: 60 seconds.";

QString qpath(const fs::path& path) { return QString::fromStdString(path.string()); }

// The state every finished job has to leave behind, whether it succeeded, failed or was cancelled:
// no job, no pending timer, the inputs usable again and nothing to cancel.
void expect_idle_controls(const gui::App& app) {
    EXPECT_FALSE(app.job);
    EXPECT_FALSE(app._poll_after);
    EXPECT_TRUE(app.target_entry->isEnabled());
    EXPECT_TRUE(app.offset_entry->isEnabled());
    EXPECT_FALSE(app.cancel_button->isEnabled());
}

// Counts all boxes since the harness was built or the list was last cleared, so an extra box fails
// too. A failed ASSERT leaves only this helper; the calling test goes on. The texts are compared
// as std::string so that a mismatch prints readably.
void expect_one_box(const AppHarness& h, const QString& kind, const QString& title, const QString& text) {
    ASSERT_EQ(h.dialogs->boxes.size(), 1u);
    EXPECT_EQ(h.dialogs->boxes[0].kind, kind);
    EXPECT_EQ(h.dialogs->boxes[0].title, title);
    EXPECT_EQ(h.dialogs->boxes[0].text.toStdString(), text.toStdString());
}

TEST(JobControl, RunStartsOneJobAndOnePollTimer) {
    AppHarness h;
    gui::App& app = *h.app;
    TempDir dir;
    // Only the path matters here; no file is created. The run has to copy it into job.stage, which
    // is checked below.
    app.staging = qpath(dir / ".ostrevane-0123.pdf");
    app.save_button->setEnabled(true);
    ASSERT_TRUE(h.start_job("apply_plan"));

    ASSERT_TRUE(app.job);
    const gui::Job& job = *app.job;
    // The id is written without dashes, so the version digit comes after 8 + 4 hex digits, at
    // index 12.
    EXPECT_TRUE(QRegularExpression("^[0-9a-f]{32}$").match(QString::fromStdString(job.id)).hasMatch()) << job.id;
    EXPECT_EQ(job.id[12], '4');  // a version-4 UUID
    EXPECT_EQ(job.operation, "apply_plan");
    EXPECT_EQ(gui::phase_name(job.phase), "PREPARING");
    EXPECT_EQ(job.stage, app.staging);
    EXPECT_FALSE(job.run->answered());
    EXPECT_FALSE(job.committed);
    EXPECT_FALSE(job.cancel_requested);
    ASSERT_EQ(h.children.size(), 1u);
    EXPECT_EQ(h.children[0]->job_id, job.id);
    EXPECT_EQ(h.children[0]->operation, "apply_plan");
    EXPECT_EQ(h.children[0]->args, core::Json::array({"argument"}));
    EXPECT_TRUE(h.children[0]->started);

    EXPECT_EQ(app.status.get(), PROCESSING);
    EXPECT_FALSE(app.target_entry->isEnabled());
    EXPECT_FALSE(app.offset_entry->isEnabled());
    EXPECT_TRUE(app.cancel_button->isEnabled());
    EXPECT_FALSE(app.save_button->isEnabled());
    // Opening a source stays enabled during a job; the command itself refuses, as
    // CommandsRefuseWhileAJobExists shows.
    EXPECT_TRUE(app.open_source_button->isEnabled());
    EXPECT_TRUE(app.check->isEnabled());
    ASSERT_TRUE(app._poll_after);
    EXPECT_TRUE(app._poll_after->isActive());
    // A single-shot timer fires once, so each poll that finds the job unfinished has to arm the
    // next one.
    EXPECT_TRUE(app._poll_after->isSingleShot());
    EXPECT_EQ(app._poll_after->interval(), 80);

    // A second job is refused while this one exists.
    EXPECT_FALSE(h.start_job());
    EXPECT_EQ(h.children.size(), 1u);
    expect_one_box(h, "information", "Ostrevane", "An operation is running. Wait or cancel it first.");
    app.staging.reset();
}

TEST(JobControl, JobIdentifiersDiffer) {
    AppHarness h;
    ASSERT_TRUE(h.start_job());
    // Copied as a string, because the job it belongs to is gone after the poll below.
    const std::string first = h.app->job->id;
    // Message, exit code 0, poll: the shortest complete life of a job. Without all three the
    // second start would be refused.
    h.children[0]->post(true, "x");
    h.children[0]->end(0);
    h.app->poll();
    ASSERT_TRUE(h.start_job());
    EXPECT_NE(h.app->job->id, first);
}

TEST(JobControl, CommandsRefuseWhileAJobExists) {
    AppHarness h;
    gui::App& app = *h.app;
    ASSERT_TRUE(h.start_job());
    const auto running = app.job;
    // The queued answer would be used if a file dialog opened. That asked stays empty shows that
    // the refusal comes before the dialog.
    h.dialogs->answers.push_back("/tmp/should-not-be-used.pdf");
    app.open_source();
    app.open_target();
    EXPECT_TRUE(h.dialogs->asked.empty());
    ASSERT_EQ(h.dialogs->boxes.size(), 2u);
    for (const auto& box : h.dialogs->boxes) {
        EXPECT_EQ(box.kind, "information");
        EXPECT_EQ(box.title, "Ostrevane");
        EXPECT_EQ(box.text, "An operation is running. Wait or cancel it first.");
    }
    // Still the same job object, not an equal one started in its place.
    EXPECT_EQ(app.job, running);
    EXPECT_EQ(app.status.get(), PROCESSING);
    EXPECT_EQ(app.target.get(), "");
    EXPECT_EQ(h.children.size(), 1u);
}

TEST(JobControl, SuccessRunsTheCompletionOnceThroughTheEventLoop) {
    AppHarness h;
    gui::App& app = *h.app;
    ASSERT_TRUE(h.start_job());
    auto child = h.children[0];
    // A second fetch can only happen if the first poll, which found nothing, armed the timer
    // again.
    ASSERT_TRUE(AppHarness::pump_until([&] { return child->fetches >= 2; }));
    EXPECT_TRUE(app.job);  // nothing posted yet: polling goes on
    child->post(true, core::Json{{"answer", 42}});
    child->end(0);
    ASSERT_TRUE(AppHarness::pump_until([&] { return !app.job; }));
    ASSERT_EQ(h.completed.size(), 1u);
    EXPECT_EQ(h.completed[0], (core::Json{{"answer", 42}}));
    EXPECT_TRUE(child->channel_closed);
    EXPECT_FALSE(app.staging);
    expect_idle_controls(app);
    EXPECT_TRUE(h.dialogs->boxes.empty());
}

// An answer alone does not finish a job. The message is kept and polling goes on until the process
// has ended, because the exit code can still turn the result into a failure.
TEST(JobControl, MessageThenStillRunningWaitsForTheExit) {
    AppHarness h;
    gui::App& app = *h.app;
    ASSERT_TRUE(h.start_job());
    auto child = h.children[0];
    child->post(true, "done");
    app.poll();
    ASSERT_TRUE(app.job);
    EXPECT_TRUE(app.job->run->answered());
    EXPECT_TRUE(app._poll_after);
    EXPECT_TRUE(h.completed.empty());
    // Given the id of the current job, a poll acts just as it does without one;
    // StaleTimerActsOnNothing covers an id that does not match.
    app.poll(app.job->id);
    EXPECT_TRUE(app.job);
    child->end(0);
    app.poll(app.job->id);
    EXPECT_FALSE(app.job);
    ASSERT_EQ(h.completed.size(), 1u);
    EXPECT_EQ(h.completed[0], "done");
}

TEST(JobControl, TimeLimitStopsAWorkerThatNeverEnds) {
    AppHarness h;
    gui::App& app = *h.app;
    ASSERT_TRUE(h.start_job());
    auto child = h.children[0];
    // The worker answers but never exits. The answer does not save it: past the limit the
    // completion is not run.
    child->post(true, "too late");
    h.now += 60.0;  // exactly the limit: still allowed
    app.poll();
    ASSERT_TRUE(app.job);
    EXPECT_EQ(child->terminate_calls, 0);
    // Now 60.5 seconds after the start. The limit is passed only when the time is greater than 60,
    // so the poll at exactly 60.0 kept the job.
    h.now += 0.5;
    app.poll();
    EXPECT_FALSE(app.job);
    EXPECT_EQ(child->terminate_calls, 1);
    EXPECT_TRUE(h.completed.empty());
    expect_one_box(h, "error", "Ostrevane",
                   "This worker exceeded the 60-second processing limit. No final file was published. Try a smaller "
                   "supported file.");
    EXPECT_EQ(app.status.get(), STOPPED);
    expect_idle_controls(app);
}

TEST(JobControl, WorkerEndedWithoutAMessage) {
    AppHarness h;
    ASSERT_TRUE(h.start_job());
    // Exit code 0 does not count as success without a message.
    h.children[0]->end(0);
    h.app->poll();
    EXPECT_TRUE(h.completed.empty());
    expect_one_box(h, "error", "Ostrevane", "The file worker stopped unexpectedly. No final file was published.");
    EXPECT_EQ(h.app->status.get(), STOPPED);
    expect_idle_controls(*h.app);
}

TEST(JobControl, MessagePostedJustBeforeTheEndIsNotLost) {
    AppHarness h;
    ASSERT_TRUE(h.start_job());
    auto child = h.children[0];
    // The fake delivers this message only after the process has been seen as ended. The poll must
    // therefore fetch once more after noticing the end; one that fetched only beforehand would
    // report that the worker stopped unexpectedly.
    child->post_when_seen_ended = true;
    child->end(0);
    h.app->poll();
    EXPECT_TRUE(h.dialogs->boxes.empty());
    ASSERT_EQ(h.completed.size(), 1u);
    EXPECT_EQ(h.completed[0], "late");
}

TEST(JobControl, ExitCodeOneAfterAMessageRemovesTheStage) {
    AppHarness h;
    gui::App& app = *h.app;
    TempDir dir;
    // A real file, so that its removal can be observed on disk.
    const fs::path stage = dir.write(".ostrevane-00000000000000000000000000000000.pdf", "partial");
    app.staging = qpath(stage);
    ASSERT_TRUE(h.start_job("apply_plan"));
    // The message claims success, but exit code 1 outweighs it, and its payload never reaches the
    // completion.
    h.children[0]->post(true, "result");
    h.children[0]->end(1);
    app.poll();
    EXPECT_TRUE(h.completed.empty());
    expect_one_box(h, "error", "Ostrevane", "The worker exited abnormally. No final file was published.");
    EXPECT_FALSE(fs::exists(stage));
    EXPECT_FALSE(app.staging);
    expect_idle_controls(app);
}

TEST(JobControl, CrashWithoutExitCodeIsAbnormal) {
    AppHarness h;
    ASSERT_TRUE(h.start_job());
    h.children[0]->post(true, "result");
    // Set directly instead of through end(), which would record an exit code. A missing code must
    // count as abnormal and not as 0.
    h.children[0]->alive = false;  // killed by a signal: no exit code
    h.app->poll();
    EXPECT_TRUE(h.completed.empty());
    expect_one_box(h, "error", "Ostrevane", "The worker exited abnormally. No final file was published.");
}

TEST(JobControl, MessageForAnotherJobIsDropped) {
    AppHarness h;
    gui::App& app = *h.app;
    ASSERT_TRUE(h.start_job());
    auto child = h.children[0];
    // Written by hand to carry a foreign job_id with ok set, so the id is the only ground for
    // dropping it. The job stays unanswered and polling goes on, ready for its own message.
    child->message = core::Json{{"job_id", std::string(32, 'a')}, {"ok", true}, {"payload", "stranger"}};
    app.poll();
    ASSERT_TRUE(app.job);
    EXPECT_FALSE(app.job->run->answered());
    EXPECT_TRUE(app._poll_after);
    child->post(true, "mine");
    child->end(0);
    app.poll();
    ASSERT_EQ(h.completed.size(), 1u);
    EXPECT_EQ(h.completed[0], "mine");
    EXPECT_TRUE(h.dialogs->boxes.empty());
}

TEST(JobControl, StaleTimerActsOnNothing) {
    AppHarness h;
    gui::App& app = *h.app;
    ASSERT_TRUE(h.start_job());
    // A complete result is waiting, so a poll that ignored the id would finish the job here.
    h.children[0]->post(true, "x");
    h.children[0]->end(0);
    QTimer* pending = app._poll_after;
    app.poll(std::string(32, '0'));
    EXPECT_TRUE(app.job);
    // The same timer object is still pending: a stale call neither stops nor replaces it, and it
    // fetches nothing.
    EXPECT_EQ(app._poll_after, pending);
    EXPECT_EQ(h.children[0]->fetches, 0);
}

// A refusal arrives as a message with ok set to false and a normal exit code, so the worker's own
// sentence is shown and not the one for an abnormal exit.
TEST(JobControl, FailedOperationShowsItsSentence) {
    struct Case {
        const char* operation;
        std::string expected;
    };
    const std::vector<Case> cases{
        {"read_pdf", "This PDF is encrypted."},
        {"load_csv",
         "This PDF is encrypted.\n\nNew CSV was NOT applied. Previous rows remain: CSV: old.csv. Preview and confirm "
         "again."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.operation);
        AppHarness h;
        // Set for both operations, but only load_csv names this origin, since its failure leaves
        // the earlier rows in place.
        h.app->rows_loaded_from("CSV: old.csv");
        ASSERT_TRUE(h.start_job(c.operation));
        h.children[0]->post(false, "This PDF is encrypted.");
        h.children[0]->end(0);
        h.app->poll();
        EXPECT_TRUE(h.completed.empty());
        expect_one_box(h, "error", "Ostrevane", QString::fromStdString(c.expected));
        EXPECT_EQ(h.app->status.get(), STOPPED);
        expect_idle_controls(*h.app);
    }
}

TEST(JobControl, CompletionStepFailure) {
    AppHarness h;
    gui::App& app = *h.app;
    // Calls run() directly to supply a completion that throws; its message has to reach the user
    // like a worker's failure.
    ASSERT_TRUE(app.run("read_pdf", core::Json::array(), [](const core::Json&) {
        throw core::PatchError("This file operation is no longer current. No file was published.");
    }));
    h.children[0]->post(true, "x");
    h.children[0]->end(0);
    app.poll();
    expect_one_box(h, "error", "Ostrevane", "This file operation is no longer current. No file was published.");
    expect_idle_controls(app);

    // After publication a failing notice only reaches the status line.
    h.dialogs->boxes.clear();
    ASSERT_TRUE(app.run("apply_plan", core::Json::array(), [&app](const core::Json&) {
        // The job still exists while its completion runs. Setting committed first makes the
        // exception arrive after publication, when saying that the operation stopped would be
        // false.
        app.job->committed = true;
        throw std::runtime_error("display lost");
    }));
    // The second run got its own child, at index 1.
    h.children[1]->post(true, "x");
    h.children[1]->end(0);
    app.poll();
    EXPECT_TRUE(h.dialogs->boxes.empty());
    EXPECT_EQ(app.status.get(), "Saved successfully. A completion notice failed: display lost");
    expect_idle_controls(app);
}

TEST(JobControl, StartFailureWithConfirmedStop) {
    AppHarness h;
    // Prepares the child that the coming start will receive, so its behaviour can be set before
    // the job exists.
    auto child = h.next_child();
    child->start_ok = false;
    // A child that is not alive confirms the stop, so the job is released at once and only the
    // reason is shown.
    child->alive = false;
    child->start_error = "Resource temporarily unavailable";
    EXPECT_FALSE(h.start_job());
    expect_one_box(h, "error", "Ostrevane", "Could not start file processing: Resource temporarily unavailable");
    EXPECT_EQ(h.app->status.get(), STOPPED);
    expect_idle_controls(*h.app);
}

TEST(JobControl, StartFailureWithUnconfirmedStopBlocksUntilCancelled) {
    AppHarness h;
    gui::App& app = *h.app;
    auto child = h.next_child();
    child->start_ok = false;
    // With signals refused, the window cannot learn that the process is gone, so it has to keep
    // the job.
    child->refuses_signals = true;
    EXPECT_FALSE(h.start_job());
    ASSERT_TRUE(app.job);
    EXPECT_EQ(gui::phase_name(app.job->phase), "STOP_UNCONFIRMED");
    EXPECT_TRUE(app.job->cancel_requested);
    EXPECT_EQ(app.status.get(),
              "Worker start failed and stop is unconfirmed. New operations are blocked; temporary files are retained.");
    EXPECT_TRUE(app.cancel_button->isEnabled());
    EXPECT_TRUE(app.target_entry->isEnabled());
    // Nothing polls in this state, so it lasts until the user cancels again.
    EXPECT_FALSE(app._poll_after);
    EXPECT_TRUE(h.dialogs->boxes.empty());

    child->refuses_signals = false;
    child->started = true;  // the handle now reports the process as it really is
    EXPECT_TRUE(app.cancel());
    EXPECT_FALSE(app.job);
    EXPECT_EQ(app.status.get(), "Cancelled before publication. No final file was published; input files are unchanged.");
}

TEST(JobControl, CancelDuringASaveRemovesTheStage) {
    AppHarness h;
    gui::App& app = *h.app;
    TempDir dir;
    const fs::path stage = dir.write(".ostrevane-11111111111111111111111111111111.pdf", "partial");
    app.staging = qpath(stage);
    ASSERT_TRUE(h.start_job("apply_plan"));
    // Never under a running worker.
    EXPECT_FALSE(app.cleanup_stage());
    EXPECT_TRUE(fs::exists(stage));
    // Keeps the job reachable after the window lets go of it, so its final phase can be read.
    const auto job = app.job;
    EXPECT_TRUE(app.cancel());
    EXPECT_EQ(gui::phase_name(job->phase), "CANCELLED");
    EXPECT_TRUE(job->cancel_requested);
    EXPECT_EQ(h.children[0]->terminate_calls, 1);
    // Kill is the second step, used only if terminate does not stop the worker.
    EXPECT_EQ(h.children[0]->kill_calls, 0);
    EXPECT_FALSE(fs::exists(stage));
    EXPECT_FALSE(app.staging);
    EXPECT_EQ(app.status.get(), "Cancelled before publication. No final file was published; input files are unchanged.");
    EXPECT_TRUE(h.dialogs->boxes.empty());
    expect_idle_controls(app);
}

TEST(JobControl, CancelWithoutConfirmedStopKeepsTheJob) {
    AppHarness h;
    gui::App& app = *h.app;
    ASSERT_TRUE(h.start_job());
    auto child = h.children[0];
    // Neither signal works, so cancel() tries terminate, then kill, and returns false with the job
    // kept.
    child->stops_on_terminate = false;
    child->stops_on_kill = false;
    EXPECT_FALSE(app.cancel());
    EXPECT_EQ(child->terminate_calls, 1);
    EXPECT_EQ(child->kill_calls, 1);
    ASSERT_TRUE(app.job);
    EXPECT_EQ(gui::phase_name(app.job->phase), "STOP_UNCONFIRMED");
    EXPECT_EQ(app.status.get(),
              "Worker stop is unconfirmed. Do not remove temporary files; new operations are blocked. Try Cancel again.");
    EXPECT_TRUE(app.cancel_button->isEnabled());
    EXPECT_FALSE(app._poll_after);
    // The unconfirmed job still counts as running, so new operations stay blocked.
    EXPECT_FALSE(app.ready());
    EXPECT_EQ(h.dialogs->boxes.size(), 1u);

    // Terminate still fails; the second cancel succeeds through kill alone, which shows that it
    // repeats the whole sequence.
    child->stops_on_kill = true;
    EXPECT_TRUE(app.cancel());
    EXPECT_FALSE(app.job);
    expect_idle_controls(app);
}

TEST(JobControl, CancelledWorkerFoundEndedByAPoll) {
    AppHarness h;
    gui::App& app = *h.app;
    ASSERT_TRUE(h.start_job());
    // Set by hand, without cancel(), so that it is the poll that meets a job already marked as
    // cancelled.
    app.job->cancel_requested = true;
    app.poll();
    EXPECT_TRUE(app.job);  // still alive: nothing happens, and no new timer
    EXPECT_FALSE(app._poll_after);
    // The child ends without a message. For a cancelled job this is reported as a cancellation and
    // not as an unexpected stop.
    h.children[0]->end(0);
    app.poll();
    EXPECT_FALSE(app.job);
    EXPECT_EQ(app.status.get(), "Worker stopped. Cancelled before publication; input files are unchanged.");
}

TEST(JobControl, CancelRefusedOncePublicationBegan) {
    AppHarness h;
    gui::App& app = *h.app;
    for (const gui::JobPhase phase : {gui::JobPhase::committing, gui::JobPhase::committed}) {
        SCOPED_TRACE(std::string(gui::phase_name(phase)));
        // The refused cancel leaves the job in place, so the second pass reuses it with another
        // phase.
        if (!app.job) {
            ASSERT_TRUE(h.start_job());
        }
        app.job->phase = phase;
        // False for committing and true for committed: the cancel is refused in both, as
        // publication cannot be undone from its start onwards.
        app.job->committed = phase == gui::JobPhase::committed;
        EXPECT_FALSE(app.cancel());
        EXPECT_TRUE(app.job);
        EXPECT_EQ(app.status.get(),
                  "Publication has started or completed. Check the saved-file result; cancellation cannot undo it.");
    }
}

TEST(JobControl, StageThatCannotBeRemovedIsNamedEverywhere) {
    AppHarness h;
    gui::App& app = *h.app;
    TempDir dir;
    // A folder cannot be unlinked like a file, so its removal fails.
    const fs::path stage = dir / ".ostrevane-22222222222222222222222222222222.pdf";
    fs::create_directory(stage);
    // std::filesystem::remove would delete an empty folder, but not one with content, so this
    // keeps the removal failing for either kind of call.
    fs::create_directory(stage / "inside");
    app.staging = qpath(stage);
    ASSERT_TRUE(h.start_job("apply_plan"));
    h.children[0]->end(0);
    app.poll();
    // The path moves from staging to residual_stages: a new save can have its own stage while this
    // one is still remembered.
    EXPECT_EQ(app.residual_stages, std::set<QString>{qpath(stage)});
    EXPECT_FALSE(app.staging);
    // The path appears twice, once in the cleanup note added to the failure and once in the list
    // that error() appends.
    expect_one_box(h, "error", "Ostrevane",
                   "The file worker stopped unexpectedly. No final file was published.\n"
                   "Temporary-file cleanup is pending for these app-owned paths: " +
                       qpath(stage) +
                       "\n\nTemporary files remain from this app (see GUIDE before removal):\n" + qpath(stage));
    EXPECT_EQ(app._cleanup_note(), "\nTemporary-file cleanup is pending for these app-owned paths: " + qpath(stage));

    // A later removal that succeeds forgets it.
    fs::remove_all(stage);
    // A path given here selects that stage instead of the current one, which is already empty.
    EXPECT_TRUE(app.cleanup_stage(qpath(stage)));
    EXPECT_TRUE(app.residual_stages.empty());
    EXPECT_EQ(app._cleanup_note(), "");
}

// A stage that was never created needs no cleanup, whatever the system answers when asked to
// remove it (here: its parent is a file).
TEST(JobControl, AStageThatWasNeverCreatedIsNotKeptAsRemaining) {
    AppHarness h;
    gui::App& app = *h.app;
    TempDir dir;
    const fs::path file = dir.write("a-file", "not a folder");
    // On POSIX, removing this path fails with "not a directory" and not with "no such file", so a
    // check for the second alone would keep it as remaining.
    const QString stage = qpath(file / ".ostrevane-66666666666666666666666666666666.pdf");
    app.staging = stage;
    EXPECT_TRUE(app.cleanup_stage());
    EXPECT_TRUE(app.residual_stages.empty());
    EXPECT_FALSE(app.staging);
}

TEST(JobControl, CleanupNoteListsPathsSortedAndCancelNamesThem) {
    AppHarness h;
    gui::App& app = *h.app;
    // Given out of order on purpose; the set sorts them, so /a comes before /b in each message.
    app.residual_stages = {"/b/.ostrevane-2.pdf", "/a/.ostrevane-1.csv"};
    EXPECT_EQ(app._cleanup_note(),
              "\nTemporary-file cleanup is pending for these app-owned paths: /a/.ostrevane-1.csv; /b/.ostrevane-2.pdf");
    ASSERT_TRUE(h.start_job());
    EXPECT_TRUE(app.cancel());
    EXPECT_EQ(app.status.get(),
              "Cancelled before publication. No final file was published; input files are unchanged.\n"
              "Temporary-file cleanup is pending for these app-owned paths: /a/.ostrevane-1.csv; /b/.ostrevane-2.pdf");
    // error() lists the paths one per line, while the status line joins them with semicolons.
    app.error("Something failed.");
    EXPECT_EQ(h.dialogs->boxes.back().text,
              "Something failed.\n\nTemporary files remain from this app (see GUIDE before removal):\n"
              "/a/.ostrevane-1.csv\n/b/.ostrevane-2.pdf");
}

TEST(Closing, IdleWithoutStageFilesClosesWithoutABox) {
    AppHarness h;
    h.app->root->show();
    h.app->close();
    EXPECT_TRUE(h.app->window_destroyed());
    // The root may be gone after closing, so it is tested before it is asked whether it is
    // visible.
    EXPECT_FALSE(h.app->root && h.app->root->isVisible());
    EXPECT_TRUE(h.dialogs->boxes.empty());
}

TEST(Closing, CloseRequestCancelsARunningJobFirst) {
    AppHarness h;
    gui::App& app = *h.app;
    app.root->show();
    ASSERT_TRUE(h.start_job());
    auto child = h.children[0];
    child->stops_on_terminate = false;
    child->stops_on_kill = false;
    // The stop cannot be confirmed, so the request is turned down and the window stays, leaving
    // the user a way to try again.
    app.root->close();  // the window's own close request
    EXPECT_FALSE(app.window_destroyed());
    EXPECT_TRUE(app.root->isVisible());
    EXPECT_EQ(gui::phase_name(app.job->phase), "STOP_UNCONFIRMED");

    child->stops_on_kill = true;
    // The second request tries the stop again; the kill now works, the job ends and the window may
    // close.
    app.root->close();
    EXPECT_TRUE(app.window_destroyed());
    EXPECT_FALSE(app.job);
}

TEST(Closing, StageFilesThatRemainAreNamedThenTheWindowCloses) {
    AppHarness h;
    gui::App& app = *h.app;
    TempDir dir;
    const fs::path stuck = dir / ".ostrevane-33333333333333333333333333333333.csv";
    // An empty folder is enough here, so the removal must be one that refuses folders altogether.
    fs::create_directory(stuck);
    // Never created, so it does not count as remaining, and the warning names only the other path.
    const fs::path gone = dir / ".ostrevane-44444444444444444444444444444444.pdf";
    app.residual_stages = {qpath(stuck), qpath(gone)};
    app.close();
    expect_one_box(h, "warning", "Temporary files remain",
                   "Saved outputs are unchanged. After the app and its workers close, inspect only these temporary "
                   "files:\n" +
                       qpath(stuck));
    EXPECT_TRUE(app.window_destroyed());
}

TEST(Closing, StageFilesRemovedAtCloseNeedNoWarning) {
    AppHarness h;
    TempDir dir;
    const fs::path stage = dir.write(".ostrevane-55555555555555555555555555555555.pdf", "x");
    // Closing tries the remembered stages once more, and a removal that now succeeds leaves
    // nothing to warn about.
    h.app->residual_stages = {qpath(stage)};
    h.app->close();
    EXPECT_FALSE(fs::exists(stage));
    EXPECT_TRUE(h.dialogs->boxes.empty());
    EXPECT_TRUE(h.app->window_destroyed());
}

}  // namespace
}  // namespace ostrevane::testing
