// Small habits of the window that a user relies on: a page that is no whole number says so, a
// preview without a target asks for one, an ignored drop says why, a refusal that names a row
// gives that row the keyboard, and the window at rest while a saved file's notice is read.
#include "gui/fakes.h"
#include "core/operations.h"
#include "support/outlines.h"
#include "support/temp_dir.h"

#include <QApplication>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

namespace ostrevane::testing {
namespace {

using core::Json;
using gui::App;

// Drives a window through key presses, clicks and drops, then reads the status line, the recorded
// dialogs and the recorded children. With the default harness a test hands the job its result
// through finish_job, so no file has to exist. The last test uses real workers instead and pumps
// the event loop until the job is gone. Tests that need content start from report_rows, which
// loads three rows and puts the keyboard in the tree.
constexpr const char* STATUS_READY = "Ready. No files leave this computer.";

// Loads the rows straight into the model, so neither a source nor a target PDF is set. The row
// given is counted from 0, while the messages count from 1: current 1 is "Bookmark row 2".
void report_rows(App& app, int current) {
    app.rows.load(outline({"Summary", "-Scope", "Findings"}));
    focus_tree(app);
    app.table->set_current_row(current);
}

TEST(Habits, APageThatIsNoWholeNumberSaysSo) {
    // "12a" is a valid number until its last character, so the check has to follow every change of
    // the text.
    for (const char* typed : {"abc", "2.5", "12a"}) {
        SCOPED_TRACE(typed);
        AppHarness h;
        App& app = *h.app;
        report_rows(app, 1);
        app.table->setCurrentIndex(app.rows.index_at(1, gui::PAGE_COLUMN));
        press(Qt::Key_F2);
        auto* editor = qobject_cast<QLineEdit*>(QApplication::focusWidget());
        ASSERT_NE(editor, nullptr);
        // Without this the typed text could be added to the page already shown, instead of
        // replacing it.
        editor->selectAll();
        type(typed);
        // Read before Return, so the sentence has to come from the typing itself; after Return it
        // must still stand, with the rows as they were loaded.
        EXPECT_EQ(app.status.get(), "Bookmark row 2: page must be a whole number, for example 12.");
        press(Qt::Key_Return);
        EXPECT_EQ(app.status.get(), "Bookmark row 2: page must be a whole number, for example 12.");
        EXPECT_EQ(app.rows.list(), outline({"Summary", "-Scope", "Findings"}));
    }
    // A whole number out of range keeps the range's own sentence.
    AppHarness h;
    App& app = *h.app;
    report_rows(app, 1);
    app.table->setCurrentIndex(app.rows.index_at(1, gui::PAGE_COLUMN));
    press(Qt::Key_F2);
    // Emptied through the Qt property, which needs no cast to QLineEdit, so that "0" is the whole
    // text.
    QApplication::focusWidget()->setProperty("text", QString());
    type("0");
    EXPECT_EQ(app.status.get(), "Bookmark row 2: page is outside the physical PDF page range.");
}

TEST(Habits, PreviewWithoutATargetAsksForOne) {
    AppHarness h;
    App& app = *h.app;
    report_rows(app, 0);
    // Cancelled: nothing runs and nothing is reported.
    press(Qt::Key_F5);
    // No answer is queued, which the fake dialog treats as a cancelled choice.
    ASSERT_EQ(h.dialogs->asked.size(), 1u);
    EXPECT_EQ(h.dialogs->asked[0].title, "Target PDF (original stays unchanged)");
    EXPECT_TRUE(h.children.empty());
    EXPECT_TRUE(h.dialogs->boxes.empty());
    // Chosen: the preview goes on against it.
    h.dialogs->answers.push_back("/home/me/revised.pdf");
    press(Qt::Key_F5);
    // One child in total: the cancelled attempt started none and does not block this one.
    ASSERT_EQ(h.children.size(), 1u);
    EXPECT_EQ(h.children[0]->operation, "build_plan");
    EXPECT_EQ(h.children[0]->args[0], "/home/me/revised.pdf");
}

TEST(Habits, AnIgnoredDropSaysWhy) {
    struct Case {
        const char* name;
        QStringList paths;
        const char* status;
    };
    const Case cases[] = {
        {"two files", {"/home/me/a.pdf", "/home/me/b.pdf"},
         "Drop one file at a time: a PDF or a bookmark CSV. Nothing was opened."},
        {"a text file", {"/home/me/notes.txt"},
         "Only a PDF or a bookmark CSV (.pdf, .csv) can be dropped here. Nothing was opened."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        AppHarness h;
        App& app = *h.app;
        // Pins the text before the drop, so the sentence checked below can only come from the
        // drop.
        ASSERT_EQ(app.status.get(), STATUS_READY);
        app.drop_files(c.paths, app.table);
        EXPECT_EQ(app.status.get(), c.status);
        EXPECT_TRUE(h.children.empty());
    }
}

TEST(Habits, ARefusalThatNamesARowGivesItTheKeyboard) {
    AppHarness h;
    App& app = *h.app;
    report_rows(app, 0);
    app.target.set("/home/me/revised.pdf");
    // Takes the keyboard away from the table, so finding it there at the end shows that the
    // refusal moved it.
    QTest::mouseClick(app.offset_entry, Qt::LeftButton);
    press(Qt::Key_Return);  // Enter in the offset field previews
    finish_job(h, false, Json("Bookmark row 3: page is outside the physical PDF page range."));
    ASSERT_EQ(h.dialogs->boxes.size(), 1u);
    // The window started on row 0; "row 3" in the sentence is index 2 in the table.
    EXPECT_EQ(app.table->current_row(), 2);
    EXPECT_EQ(QApplication::focusWidget(), app.table);
    press(Qt::Key_F2);
    EXPECT_NE(qobject_cast<QLineEdit*>(QApplication::focusWidget()), nullptr);
}

TEST(Habits, NoBookmarksNamesCtrlN) {
    AppHarness h;
    App& app = *h.app;
    focus_tree(app);
    h.dialogs->answers.push_back("/home/me/plain.pdf");
    press(Qt::Key_O, Qt::ControlModifier);
    finish_job(h, true,
               Json{{"path", "/home/me/plain.pdf"}, {"sha256", std::string(64, 'a')}, {"pages", 3}, {"rows", Json::array()}});
    EXPECT_EQ(app.status.get(), "This PDF has no bookmarks. Import a CSV or press Ctrl+N to add them.");
}

TEST(HabitsReal, NothingRunsWhileTheSavedNoticeIsRead) {
    AppHarness h(AppHarness::Children::real_workers);
    TempDir dir;
    App& app = *h.app;
    report_rows(app, 0);
    // Both flags start as true, the failing value, so the test also fails if the callback never
    // runs.
    bool busy_shown = true;
    bool cancel_offered = true;
    h.dialogs->while_informing = [&] {
        busy_shown = app.busy_bar->isVisible();
        cancel_offered = app.cancel_button->isEnabled();
    };
    h.dialogs->answers.push_back(QString::fromStdString((dir / "rows.csv").string()));
    press(Qt::Key_E, Qt::ControlModifier);
    ASSERT_TRUE(app.job);
    // The bar must be seen while the job runs; otherwise its absence during the notice would prove
    // nothing.
    EXPECT_TRUE(app.busy_bar->isVisible());
    ASSERT_TRUE(AppHarness::pump_until([&] { return !app.job; }, 30000));
    ASSERT_EQ(h.dialogs->boxes.size(), 1u);
    EXPECT_EQ(h.dialogs->boxes[0].title, "CSV saved");
    EXPECT_FALSE(busy_shown);
    EXPECT_FALSE(cancel_offered);
}

}  // namespace
}  // namespace ostrevane::testing
