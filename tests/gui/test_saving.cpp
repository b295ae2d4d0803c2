// Saving a new PDF, publishing stage files and exporting CSV: the checks before a job with
// scripted children, and publication itself with real worker children.
#include "gui/fakes.h"
#include "core/records_json.h"
#include "core/operations.h"
#include "support/expect.h"
#include "support/pdf_builder.h"
#include "support/temp_dir.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QFileDialog>
#include <QPushButton>
#include <QRegularExpression>
#include <QTimer>

#include <gtest/gtest.h>

#include <filesystem>
#include <system_error>

namespace ostrevane::testing {
namespace {

namespace fs = std::filesystem;
using core::Json;

// Drives saving and CSV export through the app and checks boxes, status, job phase and the files
// left on disk. With scripted children the tests cover refusals made before a child starts, and
// post a result by hand; with real workers they run preview, save, export and import on files in a
// temporary folder. A save needs a plan and a ticked confirmation, which previewed() sets directly
// and real_preview() obtains from a worker. The dialog answer is queued before the action, and a
// real job needs the event loop pumped until app.job is empty before its outcome can be checked.
constexpr const char* STOPPED = "Operation stopped. Your input files are unchanged.";
constexpr const char* NOT_CONFIRMED = "Preview the mapping and tick the confirmation before saving.";
constexpr const char* MAPPING_CHANGED = "The mapping changed while choosing a filename. Preview and confirm again.";
constexpr const char* EXISTS = "This file already exists. Choose a new filename; Ostrevane never overwrites a file.";
constexpr const char* NO_ROWS = "Open a bookmarked PDF or import a CSV first.";
constexpr const char* PDF_FOLLOW_UP = "Open the PDF in your viewer and check every bookmark destination.";
constexpr const char* CSV_FOLLOW_UP = "Edit in Excel; keep six columns and save as CSV UTF-8.";

QString text(const fs::path& path) { return QString::fromStdString(path.string()); }

// Names in `folder` that are stage files of this program.
std::vector<std::string> stage_files(const fs::path& folder) {
    std::vector<std::string> found;
    // Looks only at the folder itself, not below it, which is enough because a stage file is put
    // beside the chosen output. The order of entries is unspecified, so callers test only for
    // emptiness.
    for (const auto& entry : fs::directory_iterator(folder)) {
        const std::string name = entry.path().filename().string();
        // rfind with position 0 can match only at the start, so this is a prefix test:
        // "x.ostrevane-1" is not counted.
        if (name.rfind(".ostrevane-", 0) == 0) found.push_back(name);
    }
    return found;
}

// Sets the state save() asks for without running a child: a plan with default contents, the tick
// and an enabled button. Call it after the target is set; a mapping change made afterwards, such
// as writing the offset, can make save() refuse.
void previewed(gui::App& app) {
    app.plan = core::Plan{};
    app.confirm.set(true);
    app.save_button->setEnabled(true);
}

// Depths 1, 2, 1 make two top-level entries with "Detail" under "Intro", so a tree of these rows
// has a top-level row count of 2. The highest page is 3: offset 0 fits a four-page target, while
// offset 2 needs at least five pages.
core::Rows three_rows() {
    // Values follow the CSV column order: depth, title, page, color, bold, italic.
    return {{1, "Intro", 1, "#000000", false, false},
            {2, "Detail", 2, "#1F4E79", true, false},
            {1, "End", 3, "#C00000", false, true}};
}

// Runs the event loop until the current job has ended.
void wait_for_job(gui::App& app) { ASSERT_TRUE(AppHarness::pump_until([&] { return !app.job; }, 30000)); }

// A real preview of `rows` against `target` with `offset`; the plan is left ready and ticked.
void real_preview(AppHarness& h, const core::Rows& rows, const fs::path& target, const QString& offset) {
    // Rows, target and offset are all set before preview() because the plan is made from them. The
    // harness must have been built with real workers, or no child would answer.
    gui::App& app = *h.app;
    app.rows.load(rows);
    app.target.set(text(target));
    app.offset.set(offset);
    app.preview();
    wait_for_job(app);
    // A failed ASSERT in a helper returns from the helper only; the calling test goes on, so
    // callers still check what they got. The box text is printed to show why the worker refused.
    ASSERT_TRUE(h.dialogs->boxes.empty()) << h.dialogs->boxes[0].text.toStdString();
    ASSERT_TRUE(app.plan);
    app.confirm.set(true);
}

// A real preview of three rows on a four-page target in `dir`, then Save as `chosen`: the
// saving job, still running, or none.
std::shared_ptr<gui::Job> previewed_and_saving(AppHarness& h, TempDir& dir, const fs::path& chosen) {
    // With offset 0 the pages stay 1, 2 and 3, all inside the four-page target.
    real_preview(h, three_rows(), dir.write("target.pdf", simple_pdf(4).build()), "0");
    h.dialogs->answers.push_back(text(chosen));
    h.app->save();
    // The shared pointer keeps the job readable after the app has let go of it, so tests can check
    // phase and committed once app.job is empty.
    return h.app->job;
}

TEST(SaveDialog, ProposesTheTargetNameWithoutItsLastExtension) {
    struct Case {
        const char* name;
        QString target;
        QString proposed;
    };
    // The folder and the last extension are dropped and "-bookmarked.pdf" is added:
    // /home/me/report.final.pdf gives report.final-bookmarked.pdf, with the inner dot kept. A name
    // without an extension is used whole.
    const std::vector<Case> cases{
        {"one extension", "report.pdf", "report-bookmarked.pdf"},
        {"two extensions", "/home/me/report.final.pdf", "report.final-bookmarked.pdf"},
        {"no extension", "/home/me/report", "report-bookmarked.pdf"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A new harness for each case keeps the recorded dialogs apart, so exactly one is expected
        // below.
        AppHarness h;
        gui::App& app = *h.app;
        app.target.set(c.target);
        previewed(app);
        // A marker text: finding it again after save() shows that cancelling writes no status at
        // all.
        app.status.set("before");
        app.save();  // the dialog is cancelled: nothing changes
        ASSERT_EQ(h.dialogs->asked.size(), 1u);
        const Asked& asked = h.dialogs->asked[0];
        EXPECT_EQ(asked.kind, "save");
        EXPECT_EQ(asked.title, "Save a NEW PDF (no overwrite)");
        EXPECT_EQ(asked.filter, "PDF (*.pdf)");
        EXPECT_EQ(asked.default_suffix, "pdf");
        EXPECT_EQ(asked.initial_name, c.proposed);
        EXPECT_TRUE(h.children.empty());
        EXPECT_FALSE(app.staging);
        EXPECT_TRUE(app.plan);
        EXPECT_TRUE(app.check->isChecked());
        EXPECT_EQ(app.status.get(), "before");
        EXPECT_TRUE(h.dialogs->boxes.empty());
    }
}

// The toolkit's own dialog, as the window really shows it: its replace prompt is off, so that
// an existing name meets the program's own refusal; it proposes its name in the folder given.
TEST(SaveDialog, ToolkitDialogLeavesTheRefusalToTheProgram) {
    gui::QtDialogs dialogs;
    TempDir dir;
    // A temporary folder can lie behind a symbolic link. Resolving it first keeps the expected
    // path below from depending on how the dialog spells such a folder.
    const QString folder = QString::fromStdString(std::filesystem::canonical(dir.path()).string());
    bool seen = false;
    // save_file() blocks in the dialog's own event loop, so the checks have to be queued
    // beforehand. The zero timer fires inside that loop, when the dialog is the active modal
    // widget.
    QTimer::singleShot(0, [&] {
        auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        ASSERT_NE(dialog, nullptr);
        seen = true;
        EXPECT_TRUE(dialog->testOption(QFileDialog::DontConfirmOverwrite));
        EXPECT_EQ(dialog->acceptMode(), QFileDialog::AcceptSave);
        EXPECT_EQ(dialog->windowTitle(), "Save a NEW PDF (no overwrite)");
        EXPECT_EQ(dialog->defaultSuffix(), "pdf");
        EXPECT_EQ(dialog->nameFilters(), QStringList{"PDF (*.pdf)"});
        // The toolkit names files with forward slashes on every system.
        EXPECT_EQ(dialog->selectedFiles().value(0), QDir::fromNativeSeparators(folder) + "/report-bookmarked.pdf");
        // Ends the modal loop. Without it save_file() would not return; with it the dialog counts
        // as cancelled and the result is an empty string.
        dialog->reject();
    });
    EXPECT_EQ(dialogs.save_file(nullptr, "Save a NEW PDF (no overwrite)", {"PDF", "*.pdf"}, "pdf", folder,
                                "report-bookmarked.pdf"),
              QString());
    // Proves that the timer's checks ran. If the callback had not fired, or had left at its
    // ASSERT, its later expectations would have been skipped.
    EXPECT_TRUE(seen);
}

TEST(Save, RefusedWithoutPlanOrConfirmation) {
    struct Case {
        const char* name;
        bool plan;
        bool ticked;
    };
    for (const auto& c : {Case{"no plan", false, true}, Case{"not ticked", true, false}}) {
        SCOPED_TRACE(c.name);
        AppHarness h;
        gui::App& app = *h.app;
        if (c.plan) previewed(app);
        // Comes after previewed(), which ticks the box, so the "not ticked" case ends with a plan
        // but no confirmation.
        app.confirm.set(c.ticked);
        // A usable answer is waiting, so the empty list of asked dialogs below shows that the
        // refusal came before the dialog and not from a cancelled one.
        h.dialogs->answers.push_back("/tmp/never.pdf");
        // A disabled button ignores click(). Enabling it by hand lets the click through, so the
        // test reaches the check inside the save action and does not stop at the button state.
        app.save_button->setEnabled(true);
        app.save_button->click();
        EXPECT_TRUE(h.dialogs->asked.empty());
        EXPECT_TRUE(h.children.empty());
        ASSERT_EQ(h.dialogs->boxes.size(), 1u);
        EXPECT_EQ(h.dialogs->boxes[0].title, "Ostrevane");
        EXPECT_EQ(h.dialogs->boxes[0].text, NOT_CONFIRMED);
        EXPECT_EQ(app.status.get(), STOPPED);
        // A refusal leaves the plan as it was: still there when only the tick was missing, still
        // absent when there was none.
        EXPECT_EQ(app.plan.has_value(), c.plan);
    }
}

TEST(Save, MappingChangedWhileTheDialogWasOpen) {
    struct Case {
        const char* name;
        std::function<void(gui::App&)> change;
    };
    // The two cases differ in what they touch: one writes a mapping input, the other withdraws the
    // confirmation through the check box. Both must give the same refusal.
    const std::vector<Case> cases{
        {"offset written", [](gui::App& app) { app.offset.set("1"); }},
        {"confirmation unticked", [](gui::App& app) { app.check->setChecked(false); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        AppHarness h;
        TempDir dir;
        gui::App& app = *h.app;
        previewed(app);
        h.dialogs->answers.push_back(text(dir / "new.pdf"));
        // Runs while the scripted dialog is open, so save() starts with a valid plan and tick and
        // meets the change only after a filename has come back. This is why the state has to be
        // checked again after the dialog.
        h.dialogs->while_open = [&] { c.change(app); };
        app.save();
        ASSERT_EQ(h.dialogs->boxes.size(), 1u);
        EXPECT_EQ(h.dialogs->boxes[0].text, MAPPING_CHANGED);
        EXPECT_EQ(app.status.get(), STOPPED);
        EXPECT_TRUE(h.children.empty());
        EXPECT_FALSE(app.staging);
        // The chosen name was free, so an empty folder shows that neither the output nor a stage
        // file was created.
        EXPECT_TRUE(fs::is_empty(dir.path()));
    }
}

TEST(Save, ChosenPathThatExistsIsRefused) {
    struct Case {
        const char* name;
        std::function<fs::path(const TempDir&)> make;
    };
    std::vector<Case> cases{
        {"file", [](const TempDir& dir) { return dir.write("taken.pdf", "mine"); }},
        {"folder",
         [](const TempDir& dir) {
             fs::create_directory(dir / "folder.pdf");
             return dir / "folder.pdf";
         }},
    };
    if (links_can_be_made()) {
        cases.push_back({"link leading nowhere", [](const TempDir& dir) {
                             // The link's target does not exist, and an existence test that
                             // follows links would call the name free. The refusal has to notice
                             // the link itself.
                             fs::create_symlink(dir / "absent.pdf", dir / "link.pdf");
                             return dir / "link.pdf";
                         }});
    }
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        AppHarness h;
        TempDir dir;
        gui::App& app = *h.app;
        previewed(app);
        // The obstacle is created before save() runs, so it is there when the chosen path is
        // checked. The race in which a name is taken later is covered by
        // PublicationRefusedLeavesNothingPublished.
        const fs::path taken = c.make(dir);
        h.dialogs->answers.push_back(text(taken));
        app.save();
        ASSERT_EQ(h.dialogs->boxes.size(), 1u);
        EXPECT_EQ(h.dialogs->boxes[0].text, EXISTS);
        EXPECT_TRUE(h.children.empty());
        EXPECT_FALSE(app.staging);
        EXPECT_TRUE(stage_files(dir.path()).empty());
        // Choosing a taken name costs nothing but the attempt: plan and tick stay, so the user can
        // save again under another name.
        EXPECT_TRUE(app.plan);
        EXPECT_TRUE(app.check->isChecked());
        // True for the "file" case only. A folder is not a regular file, and a link leading
        // nowhere has no file behind it to read.
        if (fs::is_regular_file(taken)) {
            EXPECT_EQ(read_file(taken), "mine");
        }
    }
    // Placed after the loop so that the file and folder cases have already run; the test is then
    // reported as skipped to show that the link case did not.
    if (!links_can_be_made()) GTEST_SKIP() << "the link case: " << NO_LINKS;
}

TEST(Save, StagesBesideTheChosenFileAndPublishesOnlyACurrentFinishedJob) {
    AppHarness h;
    TempDir dir;
    gui::App& app = *h.app;
    previewed(app);
    const fs::path chosen = dir / "new.pdf";
    h.dialogs->answers.push_back(text(chosen));
    app.save();
    ASSERT_EQ(h.children.size(), 1u);
    EXPECT_EQ(h.children[0]->operation, "apply_plan");
    ASSERT_TRUE(app.staging);
    // A copy, because app.staging is replaced further down while the job's own stage name is still
    // needed.
    const QString stage = *app.staging;
    // The folder part is escaped because a path may hold characters with a meaning in a pattern,
    // such as dots or backslashes. After the prefix come exactly 32 lowercase hex digits and
    // ".pdf".
    EXPECT_TRUE(QRegularExpression("^" + QRegularExpression::escape(text(dir / ".ostrevane-")) + "[0-9a-f]{32}\\.pdf$")
                    .match(stage)
                    .hasMatch())
        << stage.toStdString();
    // The child is given the plan and the stage path but not the chosen path, so putting the file
    // under its final name is left to the app.
    EXPECT_EQ(h.children[0]->args, Json::array({core::to_json(*app.plan), stage.toStdString()}));
    ASSERT_TRUE(app.job);
    EXPECT_EQ(app.job->stage, stage);

    // The child has not ended: nothing is published.
    EXPECT_PATCH_ERROR(app._publish(stage, text(chosen), "PDF", core::StageResult{}),
                       "The file worker has not stopped. Publication is postponed.");
    // The refused call to _publish must not move the job on: it is still in the phase it had
    // before.
    EXPECT_EQ(gui::phase_name(app.job->phase), "PREPARING");

    // Another save's stage took the place of this one while the worker ran.
    const fs::path written = dir.write(fs::path(stage.toStdString()).filename().string(), "staged bytes");
    // From here app.staging and the job's own stage differ, which makes the job outdated when its
    // result is handled.
    app.staging = text(dir / ".ostrevane-00000000000000000000000000000000.pdf");
    // Held separately because poll() empties app.job, and the phase is checked after that.
    const std::shared_ptr<gui::Job> running = app.job;
    // A successful result for the job's own stage, so that the refusal below comes from the
    // changed app.staging and not from a failed worker. The 12 bytes match the length of "staged
    // bytes".
    h.children[0]->post(true, Json::object({{"output_path", stage.toStdString()},
                                            {"sha256", std::string(64, '0')},
                                            {"bytes", 12},
                                            {"row_count", 0},
                                            {"pages", 1},
                                            {"pdf_version", "1.7"},
                                            {"kind", "PDF"}}));
    h.children[0]->end(0);
    // Called directly, with the result posted and the child ended, so the test decides when the
    // outcome is handled and needs no waiting.
    app.poll();
    EXPECT_FALSE(app.job);
    ASSERT_EQ(h.dialogs->boxes.size(), 1u);
    EXPECT_EQ(h.dialogs->boxes[0].text, "This file operation is no longer current. No file was published.");
    EXPECT_FALSE(running->committed);
    // The worker's result was accepted, but the job was stopped before committing began. Compare
    // COMMITTING in the real save test, where publication itself fails.
    EXPECT_EQ(gui::phase_name(running->phase), "READY_TO_COMMIT");
    EXPECT_FALSE(fs::exists(chosen));
    EXPECT_FALSE(fs::exists(written));  // the job's own stage file is removed
    EXPECT_FALSE(app.last_publication);
}

TEST(Export, RefusedBeforeThereAreRows) {
    AppHarness h;
    h.dialogs->answers.push_back("/tmp/never.csv");
    // The button can be clicked without rows, so the refusal has to come from the export action.
    h.app->export_button->click();
    EXPECT_TRUE(h.dialogs->asked.empty());
    EXPECT_TRUE(h.children.empty());
    ASSERT_EQ(h.dialogs->boxes.size(), 1u);
    EXPECT_EQ(h.dialogs->boxes[0].text, NO_ROWS);
    EXPECT_EQ(h.app->status.get(), STOPPED);
}

TEST(Export, DialogProposesNoNameAndExistingPathsAreRefused) {
    AppHarness h;
    TempDir dir;
    gui::App& app = *h.app;
    // Without rows export_rows() would refuse before asking, and no dialog would be recorded.
    app.rows.load(three_rows());
    // Export does not need this plan; it is set so that the end of the test can show it untouched.
    previewed(app);
    app.export_rows();  // cancelled
    ASSERT_EQ(h.dialogs->asked.size(), 1u);
    EXPECT_EQ(h.dialogs->asked[0].title, "Save a NEW CSV");
    EXPECT_EQ(h.dialogs->asked[0].filter, "CSV (*.csv)");
    EXPECT_EQ(h.dialogs->asked[0].default_suffix, "csv");
    // Unlike saving a PDF, which proposes a name made from the target, export leaves the name
    // empty.
    EXPECT_EQ(h.dialogs->asked[0].initial_name, "");
    EXPECT_TRUE(h.children.empty());
    EXPECT_FALSE(app.staging);
    EXPECT_TRUE(h.dialogs->boxes.empty());

    const fs::path taken = dir.write("taken.csv", "mine");
    h.dialogs->answers.push_back(text(taken));
    app.export_rows();
    ASSERT_EQ(h.dialogs->boxes.size(), 1u);
    EXPECT_EQ(h.dialogs->boxes[0].text, EXISTS);
    EXPECT_TRUE(h.children.empty());
    EXPECT_FALSE(app.staging);
    EXPECT_EQ(read_file(taken), "mine");
    // An export needs no plan and leaves it alone.
    EXPECT_TRUE(app.plan);
    EXPECT_TRUE(app.check->isChecked());
}

TEST(RealPreview, OffsetOutsideThePageRangeIsRefusedByThePlan) {
    AppHarness h(AppHarness::Children::real_workers);
    TempDir dir;
    gui::App& app = *h.app;
    app.rows.load(three_rows());
    app.target.set(text(dir.write("target.pdf", simple_pdf(4).build())));
    app.offset.set("5000");
    app.preview();
    // A job exists, so the text "5000" was not turned down when preview() was called; the range is
    // checked later and the refusal arrives with the job's end.
    ASSERT_TRUE(app.job);
    wait_for_job(app);
    ASSERT_EQ(h.dialogs->boxes.size(), 1u);
    EXPECT_EQ(h.dialogs->boxes[0].text, "Page offset must be a whole number between -3000 and 3000.");
    EXPECT_FALSE(app.plan);
    // With no plan there is nothing to save, so the button must stay disabled after the failed
    // preview.
    EXPECT_FALSE(app.save_button->isEnabled());
}

TEST(RealPreview, RaisedDeclarationIsNamedInTheSummary) {
    AppHarness h(AppHarness::Children::real_workers);
    TempDir dir;
    // With offset -2, pages 3 and 5 become 1 and 3, both inside the five-page target.
    const core::Rows late{{1, "Intro", 3, "#000000", false, false}, {1, "End", 5, "#000000", false, false}};
    real_preview(h, late, dir.write("old.pdf", simple_pdf(5, "", "%PDF-1.3").build()), " -2 ");
    gui::App& app = *h.app;
    // Column 1 of the first top-level row shows the shifted page: 3 - 2 = 1.
    EXPECT_EQ(tree_text(app, {0}, 1), "1");
    EXPECT_EQ(app.mapping.get(),
              QString::fromUtf8("Ready: 2 bookmarks / 5 pages. Replace 0 existing bookmarks in a NEW file. Check every "
                                "destination in your viewer. PDF declaration: 1.3 \u2192 1.4 for bookmark "
                                "styles/catalog requirements."));
    // The offset was entered as " -2 ", so this also shows that surrounding spaces are accepted.
    EXPECT_EQ(app.plan->offset, -2);
}

TEST(RealSave, PublicationRefusedLeavesNothingPublished) {
    AppHarness h(AppHarness::Children::real_workers);
    TempDir dir;
    gui::App& app = *h.app;
    const fs::path chosen = dir / "new.pdf";
    const std::shared_ptr<gui::Job> running = previewed_and_saving(h, dir, chosen);
    // save() found new.pdf free and started a job. The name is taken only after that, so the first
    // existence check cannot catch it.
    ASSERT_TRUE(running);
    // Someone else takes the name while the worker writes the stage file.
    dir.write("new.pdf", "someone else's");
    // The loop is pumped only now, with the name already taken, so publication meets the existing
    // file and must refuse by itself. Its message differs from the one given right after the
    // dialog.
    wait_for_job(app);
    ASSERT_EQ(h.dialogs->boxes.size(), 1u);
    EXPECT_EQ(h.dialogs->boxes[0].text, "That output already exists. Choose a new name.");
    EXPECT_EQ(app.status.get(), STOPPED);
    EXPECT_EQ(read_file(chosen), "someone else's");
    EXPECT_TRUE(stage_files(dir.path()).empty());
    EXPECT_FALSE(app.staging);
    EXPECT_TRUE(app.residual_stages.empty());
    EXPECT_FALSE(running->committed);
    // Publication had begun when it was refused, so the phase stays at COMMITTING while committed
    // remains false.
    EXPECT_EQ(gui::phase_name(running->phase), "COMMITTING");
    EXPECT_FALSE(app.last_publication);
    // The plan stays for another try under another name.
    EXPECT_TRUE(app.plan);
    EXPECT_TRUE(app.save_button->isEnabled());
}

TEST(RealSave, StageNameThatCannotBeRemovedIsNamedAfterPublication) {
    // Declared before the harness because the callback refers to it: locals are destroyed in
    // reverse order, so the list outlives the callback.
    std::vector<fs::path> refused;
    // Stands in for the removal of the stage file: it records the path and reports permission
    // denied without touching the disk, so the stage name stays behind after publication.
    AppHarness h(AppHarness::Children::real_workers, [&refused](const fs::path& stage) {
        refused.push_back(stage);
        return std::make_error_code(std::errc::permission_denied);
    });
    TempDir dir;
    gui::App& app = *h.app;
    const fs::path chosen = dir / "new.pdf";
    const std::shared_ptr<gui::Job> running = previewed_and_saving(h, dir, chosen);
    ASSERT_TRUE(running);
    // Read while the job is still running, to compare with what the app reports about the leftover
    // afterwards.
    const QString stage = *running->stage;
    wait_for_job(app);

    ASSERT_EQ(refused.size(), 1u);
    EXPECT_EQ(text(refused[0]), stage);
    EXPECT_TRUE(fs::is_regular_file(chosen));
    EXPECT_EQ(read_file(chosen), read_file(stage.toStdString()));  // one file under two names
    // A failed cleanup does not undo the save: the output is complete, so the job counts as
    // committed and only its phase carries the warning.
    EXPECT_TRUE(running->committed);
    EXPECT_EQ(gui::phase_name(running->phase), "COMMITTED_WITH_WARNING");
    EXPECT_EQ(app.residual_stages, std::set<QString>{stage});
    // A leftover moves out of staging, which names the stage in use, and into residual_stages, so
    // it is remembered without counting as current.
    EXPECT_FALSE(app.staging);
    ASSERT_TRUE(app.last_publication);
    EXPECT_EQ(app.last_publication->residual_stage(), fs::path(stage.toStdString()));
    EXPECT_EQ(app.status.get(), "Saved new.pdf. Temporary-file cleanup warning; the saved output is complete.");
    ASSERT_EQ(h.dialogs->boxes.size(), 1u);
    EXPECT_EQ(h.dialogs->boxes[0].kind, "warning");
    EXPECT_EQ(h.dialogs->boxes[0].title, QString::fromUtf8("PDF saved \u2014 cleanup warning"));
    // The last part is built with the same message() call because the wording of a system error
    // differs between platforms.
    EXPECT_EQ(h.dialogs->boxes[0].text, "Saved a separate PDF:\n" + text(chosen) + "\n\nInput files are unchanged. " +
                                            PDF_FOLLOW_UP +
                                            "\n\nSaved successfully, but a temporary file remains:\n" + stage +
                                            "\nTemporary file cleanup failed: " +
                                            QString::fromStdString(std::make_error_code(std::errc::permission_denied).message()));
    // The next error box names it too, until it is gone.
    app.error("Something else.");
    EXPECT_TRUE(h.dialogs->boxes.back().text.endsWith(
        "\n\nTemporary files remain from this app (see GUIDE before removal):\n" + stage));
    // Succeeds although the callback above would report an error again, so this call does not
    // depend on it. It removes the file and also takes the name out of residual_stages.
    EXPECT_TRUE(app.cleanup_stage(stage));
    EXPECT_TRUE(app.residual_stages.empty());
    EXPECT_TRUE(stage_files(dir.path()).empty());
}

TEST(RealExport, RightAfterAPreviewWritesTheRowsAsLoaded) {
    AppHarness h(AppHarness::Children::real_workers);
    TempDir dir;
    gui::App& app = *h.app;
    // Offset 2 turns pages 1, 2 and 3 into 3, 4 and 5, hence the six-page target.
    real_preview(h, three_rows(), dir.write("target.pdf", simple_pdf(6).build()), "2");
    EXPECT_EQ(tree_text(app, {0}, 1), "3");  // the tree shows the shifted pages

    const fs::path csv = dir / "rows.csv";
    h.dialogs->answers.push_back(text(csv));
    app.export_rows();
    ASSERT_TRUE(app.job);
    wait_for_job(app);
    ASSERT_EQ(h.dialogs->boxes.size(), 1u) << "no notice";
    EXPECT_EQ(h.dialogs->boxes[0].kind, "information");
    EXPECT_EQ(h.dialogs->boxes[0].title, "CSV saved");
    EXPECT_EQ(h.dialogs->boxes[0].text,
              "Saved a separate CSV:\n" + text(csv) + "\n\nInput files are unchanged. " + CSV_FOLLOW_UP);
    EXPECT_EQ(app.status.get(), QString("Saved rows.csv. ") + CSV_FOLLOW_UP);
    // The file must hold pages 1, 2 and 3 as loaded, not the shifted 3, 4 and 5 on show in the
    // tree. Exporting shifted pages would apply the offset twice on a later import and preview.
    EXPECT_EQ(core::load_csv(csv), three_rows());
    EXPECT_TRUE(stage_files(dir.path()).empty());

    // The plan and its confirmation are untouched: Save goes on with it.
    ASSERT_TRUE(app.plan);
    EXPECT_TRUE(app.check->isChecked());
    EXPECT_TRUE(app.save_button->isEnabled());
    // target.pdf already exists in this folder, so the output needs a different name to get past
    // the existence check.
    const fs::path pdf = dir / "target-bookmarked.pdf";
    h.dialogs->answers.push_back(text(pdf));
    app.save_button->click();
    wait_for_job(app);
    // The boxes add up over the test: the first is the CSV notice, so the PDF notice is at index
    // 1.
    ASSERT_EQ(h.dialogs->boxes.size(), 2u);
    EXPECT_EQ(h.dialogs->boxes[1].title, "PDF saved") << h.dialogs->boxes[1].text.toStdString();
    // Reads the bookmarks back from the published file and compares them with the plan, not with
    // the rows in the app.
    EXPECT_EQ(core::read_pdf(pdf).rows, app.plan->rows);
}

TEST(RealImport, RefusedCsvKeepsThePreviousRowsWithoutAPlan) {
    AppHarness h(AppHarness::Children::real_workers);
    TempDir dir;
    gui::App& app = *h.app;
    app.rows.load(three_rows());
    // Sets the origin text that the refusal must quote later; the rows and the display are loaded
    // before the plan is set.
    app.rows_loaded_from("Source PDF: report.pdf");
    app.display(app.rows.list());
    previewed(app);
    // Three columns with wrong names, where six exact ones are required, so the header alone is
    // enough to refuse the file.
    h.dialogs->answers.push_back(text(dir.write("wrong.csv", "not,a,header\n1,x,1\n")));
    app.import_button->click();
    EXPECT_FALSE(app.plan);  // dropped before the file is read
    wait_for_job(app);
    ASSERT_EQ(h.dialogs->boxes.size(), 1u);
    EXPECT_EQ(h.dialogs->boxes[0].text,
              "CSV columns must be exactly: depth,title,page,color,bold,italic\n\nNew CSV was NOT applied. Previous rows "
              "remain: Source PDF: report.pdf. Preview and confirm again.");
    EXPECT_EQ(app.status.get(), STOPPED);
    EXPECT_EQ(app.rows.list(), three_rows());
    EXPECT_EQ(app.rows_origin.get(), "Source PDF: report.pdf");
    // The two top-level rows, "Intro" and "End"; "Detail" is a child and is not in this count.
    EXPECT_EQ(app.table->model()->rowCount(), 2);
    // The old rows survive, but the plan dropped at the start is not brought back, so a new
    // preview and confirmation are needed before saving.
    EXPECT_FALSE(app.plan);
    EXPECT_FALSE(app.check->isChecked());
    EXPECT_FALSE(app.save_button->isEnabled());
}

}  // namespace
}  // namespace ostrevane::testing
