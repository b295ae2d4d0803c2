// Opening a source PDF (through a job) and choosing a target.
#include "gui/fakes.h"
#include "core/records_json.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>

#include <gtest/gtest.h>

namespace ostrevane::testing {
namespace {

using core::Json;

// Builds the payload of a successful read_pdf child. `path` is the one the worker reports, which
// need not be the one chosen in the dialog, and the digest is a fixed filler of 64 characters.
Json source_info(const std::string& path, int pages, Json rows) {
    return Json{{"path", path}, {"sha256", std::string(64, 'a')}, {"pages", pages}, {"rows", std::move(rows)}};
}

// Depth 2 after depth 1 puts "Scope" under "Intro", so these two rows show as one top-level row in
// the tree. The styles differ so that a mix-up between the rows would show.
Json two_rows() {
    return Json::array({Json{{"depth", 1}, {"title", "Intro"}, {"page", 1}, {"color", "#000000"}, {"bold", true},
                             {"italic", false}},
                        Json{{"depth", 2}, {"title", "Scope"}, {"page", 2}, {"color", "#1F4E79"}, {"bold", false},
                             {"italic", true}}});
}

// Puts the window in the state after a confirmed preview without running a job, so that a test can
// tell whether the plan, the confirmation and the save button survive the step it takes next.
void previewed(gui::App& app) {
    app.plan = core::Plan{};
    app.confirm.set(true);
    app.save_button->setEnabled(true);
}

// Answers the open dialog, then lets the job's child post `ok`/`payload` and end cleanly.
void open_with(AppHarness& h, const QString& chosen, bool ok, const Json& payload) {
    // Queued before the call, because open_source asks the dialog and starts the job before it
    // returns; the assertion on `job` relies on that.
    h.dialogs->answers.push_back(chosen);
    h.app->open_source();
    ASSERT_TRUE(h.app->job);
    auto child = h.children.back();
    child->post(ok, payload);
    child->end(0);
    // The message and the exit are both in place by now, so this one poll takes the result and
    // ends the job.
    h.app->poll();
    ASSERT_FALSE(h.app->job);
}

// No answer is queued, so both dialogs count as cancelled. The faked preview is there to show that
// merely asking for a file does not drop a plan.
TEST(OpenSource, CancelledDialogChangesNothing) {
    AppHarness h;
    previewed(*h.app);
    h.app->open_source();
    h.app->open_target();
    ASSERT_EQ(h.dialogs->asked.size(), 2u);
    EXPECT_EQ(h.dialogs->asked[0].title, "PDF containing the bookmarks");
    EXPECT_EQ(h.dialogs->asked[0].filter, "PDF (*.pdf)");
    EXPECT_EQ(h.dialogs->asked[1].title, "Target PDF (original stays unchanged)");
    EXPECT_EQ(h.dialogs->asked[1].filter, "PDF (*.pdf)");
    EXPECT_TRUE(h.children.empty());
    EXPECT_FALSE(h.app->job);
    EXPECT_TRUE(h.app->plan);
    EXPECT_TRUE(h.app->check->isChecked());
    EXPECT_EQ(h.app->status.get(), "Ready. No files leave this computer.");
}

TEST(OpenSource, LoadedMakesTheSourceTheTarget) {
    AppHarness h;
    gui::App& app = *h.app;
    // Any offset but 0 will do, so that the reset to "0" shows. It is written before previewed()
    // because a write to the offset drops the plan.
    app.offset.set("3");
    previewed(app);
    // The chosen path and the path the worker reports differ on purpose: source_path must take the
    // worker's, while the target must take the chosen one.
    open_with(h, "/home/me/docs/report.pdf", true, source_info("/srv/real/report.pdf", 12, two_rows()));

    ASSERT_EQ(h.children.size(), 1u);
    EXPECT_EQ(h.children[0]->operation, "read_pdf");
    EXPECT_EQ(h.children[0]->args, Json::array({"/home/me/docs/report.pdf"}));
    EXPECT_EQ(app.source_path, "/srv/real/report.pdf");
    ASSERT_EQ(app.rows.list().size(), 2u);
    EXPECT_EQ(app.rows.list()[1].title, "Scope");
    EXPECT_EQ(app.rows.list()[1].color, "#1F4E79");
    EXPECT_EQ(app.rows_origin.get(), "Source PDF: report.pdf");
    EXPECT_EQ(app.rows_origin_field->text(), "Source PDF: report.pdf");
    EXPECT_EQ(app.source_label.get(), "report.pdf - 12 pages, 2 bookmarks");
    EXPECT_EQ(app.source_field->text(), "report.pdf - 12 pages, 2 bookmarks");
    EXPECT_EQ(app.target.get(), "/home/me/docs/report.pdf");
    EXPECT_EQ(app.target_entry->text(), "/home/me/docs/report.pdf");
    EXPECT_EQ(app.offset.get(), "0");
    EXPECT_EQ(app.offset_entry->text(), "0");
    EXPECT_FALSE(app.plan);
    EXPECT_FALSE(app.check->isChecked());
    EXPECT_FALSE(app.save_button->isEnabled());
    // One top-level row, since "Scope" is nested; {0, 0} is the first child of the first row.
    ASSERT_EQ(app.table->model()->rowCount(), 1);
    EXPECT_EQ(tree_text(app, {0, 0}, 3), "Italic");
    EXPECT_EQ(app.mapping.get(), "Source bookmarks loaded. Export CSV to edit, or choose a revised target PDF.");
    EXPECT_EQ(app.status.get(), "Loaded locally.");
    EXPECT_TRUE(h.dialogs->boxes.empty());
}

TEST(OpenSource, PdfWithoutBookmarks) {
    AppHarness h;
    gui::App& app = *h.app;
    // A row is on show beforehand, so an empty result has to clear both the list and the tree.
    app.display({{1, "old", 1, "#000000", false, false}});
    open_with(h, "/tmp/plain.pdf", true, source_info("/tmp/plain.pdf", 3, Json::array()));
    EXPECT_TRUE(app.rows.list().empty());
    EXPECT_EQ(app.table->model()->rowCount(), 0);
    EXPECT_EQ(app.source_label.get(), "plain.pdf - 3 pages, 0 bookmarks");
    EXPECT_EQ(app.status.get(), "This PDF has no bookmarks. Import a CSV or press Ctrl+N to add them.");
}

TEST(OpenSource, RefusedPdfKeepsEverythingIncludingThePlan) {
    AppHarness h;
    gui::App& app = *h.app;
    // A successful open supplies the state that the refusal must keep. The offset follows it, as
    // opening resets the offset to "0", and previewed() comes last, as the offset write drops the
    // plan.
    open_with(h, "/tmp/first.pdf", true, source_info("/tmp/first.pdf", 4, two_rows()));
    app.offset.set("2");
    previewed(app);

    // An open drops the plan only once a result is accepted, unlike a CSV import, which drops it
    // as soon as a file is chosen.
    open_with(h, "/tmp/signed.pdf", false,
              "Documents with signature fields are refused. Use an unsigned copy in a trusted PDF editor.");
    ASSERT_EQ(h.dialogs->boxes.size(), 1u);
    EXPECT_EQ(h.dialogs->boxes[0].text,
              "Documents with signature fields are refused. Use an unsigned copy in a trusted PDF editor.");
    EXPECT_EQ(app.rows.list().size(), 2u);
    EXPECT_EQ(app.table->model()->rowCount(), 1);
    EXPECT_EQ(app.rows_origin.get(), "Source PDF: first.pdf");
    EXPECT_EQ(app.source_label.get(), "first.pdf - 4 pages, 2 bookmarks");
    EXPECT_EQ(app.source_path, "/tmp/first.pdf");
    EXPECT_EQ(app.target.get(), "/tmp/first.pdf");
    EXPECT_EQ(app.offset.get(), "2");
    EXPECT_TRUE(app.plan);
    EXPECT_TRUE(app.check->isChecked());
    EXPECT_TRUE(app.save_button->isEnabled());
}

TEST(OpenSource, MalformedResultChangesNothing) {
    AppHarness h;
    gui::App& app = *h.app;
    // The child reports success, but `pages` is a word and the digest is missing, so the result
    // fails when the window reads it. The label and target must still hold their initial values.
    open_with(h, "/tmp/odd.pdf", true, Json{{"path", "/tmp/odd.pdf"}, {"pages", "many"}, {"rows", Json::array()}});
    ASSERT_EQ(h.dialogs->boxes.size(), 1u);
    EXPECT_EQ(h.dialogs->boxes[0].text, "The file worker returned an unreadable result. Nothing was changed.");
    EXPECT_EQ(app.source_label.get(), "No bookmark source loaded");
    EXPECT_EQ(app.target.get(), "");
}

TEST(OpenTarget, SetsTheTargetAndDropsThePlanEvenForTheSamePath) {
    AppHarness h;
    gui::App& app = *h.app;
    // The second round writes the path already held: a drop tied to a changed value would pass the
    // first round and fail here. previewed() runs in each round to set up a plan again.
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        previewed(app);
        h.dialogs->answers.push_back("/tmp/revised.pdf");
        app.open_target();
        EXPECT_EQ(app.target.get(), "/tmp/revised.pdf");
        EXPECT_EQ(app.target_entry->text(), "/tmp/revised.pdf");
        EXPECT_FALSE(app.plan);
        EXPECT_FALSE(app.check->isChecked());
        EXPECT_FALSE(app.save_button->isEnabled());
    }
    // Choosing a target stores the path without starting a child.
    EXPECT_TRUE(h.children.empty());
}

}  // namespace
}  // namespace ostrevane::testing
