// Nothing the user made is lost without a question: rows with edits that are in no file are
// offered to be saved as a CSV before another source, an imported CSV or a new list replaces
// them and before the window closes; the target and the offset the user chose stay. And a
// question about a job closes itself once the job has ended.
#include "gui/fakes.h"
#include "core/operations.h"
#include "core/records_json.h"
#include "support/pdf_builder.h"
#include "support/temp_dir.h"

#include <QApplication>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>

namespace ostrevane::testing {
namespace {

namespace fs = std::filesystem;
using core::Json;
using gui::App;
using gui::UnsavedAnswer;

constexpr const char* UNSAVED = "Ostrevane: The bookmark rows hold edits that are in no file yet. Save them as a CSV first?";
constexpr const char* SOURCE_TITLE = "PDF containing the bookmarks";

core::Rows report() { return {{1, "Summary", 1, "#000000", false, false}, {2, "Scope", 2, "#000000", false, false}}; }

Json source_info(const std::string& path, const core::Rows& rows) {
    return core::to_json(core::SourceInfo{path, std::string(64, 'a'), 9, rows});
}

void click_row(App& app, int position) {
    const QRect rect = app.table->visualRect(app.rows.index_at(static_cast<std::size_t>(position)));
    QTest::mouseClick(app.table->viewport(), Qt::LeftButton, Qt::NoModifier, rect.center());
}

// Rows imported from report.csv by Ctrl+Shift+I, then "Scope" renamed and made bold by keys.
void imported_and_edited(AppHarness& h) {
    App& app = *h.app;
    focus_tree(app);
    h.dialogs->answers.push_back("/home/me/report.csv");
    press(Qt::Key_I, Qt::ControlModifier | Qt::ShiftModifier);
    finish_job(h, true, core::row_records(report()));
    ASSERT_EQ(app.rows.list(), report());
    click_row(app, 1);
    press(Qt::Key_F2);
    type("Scope of the review");
    press(Qt::Key_Return);
    press(Qt::Key_B, Qt::ControlModifier);
    ASSERT_EQ(app.rows.list()[1].title, "Scope of the review");
    ASSERT_TRUE(app.rows.list()[1].bold);
}

void type_offset(App& app, const QString& offset) {
    QTest::mouseClick(app.offset_entry, Qt::LeftButton);
    press(Qt::Key_A, Qt::ControlModifier);
    type(offset);
}

TEST(UnsavedRows, AnotherSourceAsksFirstAndLeavesTheTargetAndOffsetAlone) {
    AppHarness h;
    App& app = *h.app;
    imported_and_edited(h);
    h.dialogs->answers.push_back("/home/me/revised.pdf");
    press(Qt::Key_O, Qt::ControlModifier | Qt::ShiftModifier);
    type_offset(app, "2");
    ASSERT_EQ(app.target_entry->text(), "/home/me/revised.pdf");
    const core::Rows edited = app.rows.list();
    const std::size_t dialogs_before = h.dialogs->asked.size();

    // Cancel: no file dialog, no job, nothing changed.
    h.dialogs->unsaved_replies.push_back(UnsavedAnswer::cancel);
    press(Qt::Key_O, Qt::ControlModifier);
    ASSERT_EQ(h.dialogs->unsaved_asked.size(), 1u);
    EXPECT_EQ(h.dialogs->unsaved_asked[0], UNSAVED);
    EXPECT_EQ(h.dialogs->asked.size(), dialogs_before);
    EXPECT_FALSE(app.job);
    EXPECT_EQ(app.rows.list(), edited);

    // Discard: the other source replaces the rows; the chosen target and offset stay.
    h.dialogs->unsaved_replies.push_back(UnsavedAnswer::discard);
    h.dialogs->answers.push_back("/home/me/other.pdf");
    press(Qt::Key_O, Qt::ControlModifier);
    ASSERT_EQ(h.dialogs->asked.size(), dialogs_before + 1);
    EXPECT_EQ(h.dialogs->asked.back().title, SOURCE_TITLE);
    const core::Rows other = {{1, "Other", 3, "#000000", false, false}};
    finish_job(h, true, source_info("/home/me/other.pdf", other));
    EXPECT_EQ(app.rows.list(), other);
    EXPECT_EQ(app.target_entry->text(), "/home/me/revised.pdf");
    EXPECT_EQ(app.offset_entry->text(), "2");

    // Rows as read from a file hold nothing to lose: Ctrl+N asks nothing.
    focus_tree(app);
    press(Qt::Key_N, Qt::ControlModifier);
    EXPECT_EQ(h.dialogs->unsaved_asked.size(), 2u);
    EXPECT_NE(app.rows.list(), other);
}

TEST(UnsavedRows, TheFirstSourceStillBecomesTheTargetAndANewOneFollowsIt) {
    AppHarness h;
    App& app = *h.app;
    focus_tree(app);
    for (const char* path : {"/home/me/first.pdf", "/home/me/second.pdf"}) {
        SCOPED_TRACE(path);
        h.dialogs->answers.push_back(path);
        press(Qt::Key_O, Qt::ControlModifier);
        finish_job(h, true, source_info(path, report()));
        // The target is still the one the program proposed, so it follows the source.
        EXPECT_EQ(app.target_entry->text(), path);
        EXPECT_EQ(app.offset_entry->text(), "0");
    }
    EXPECT_TRUE(h.dialogs->unsaved_asked.empty());
}

TEST(UnsavedRows, EveryCommandThatReplacesTheRowsAsksAndCancelKeepsThem) {
    struct Case {
        const char* name;
        std::function<void(App&)> command;
    };
    const Case cases[] = {
        {"Ctrl+O", [](App&) { press(Qt::Key_O, Qt::ControlModifier); }},
        {"Ctrl+Shift+I", [](App&) { press(Qt::Key_I, Qt::ControlModifier | Qt::ShiftModifier); }},
        {"Ctrl+N", [](App&) { press(Qt::Key_N, Qt::ControlModifier); }},
        {"closing the window", [](App& app) { app.root->close(); }},
        {"a dropped PDF", [](App& app) { app.drop_files({"/home/me/other.pdf"}, app.table); }},
        {"a dropped CSV", [](App& app) { app.drop_files({"/home/me/other.csv"}, app.table); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        AppHarness h;
        App& app = *h.app;
        imported_and_edited(h);
        const core::Rows edited = app.rows.list();
        const std::size_t dialogs_before = h.dialogs->asked.size();
        h.dialogs->unsaved_replies.push_back(UnsavedAnswer::cancel);
        c.command(app);
        EXPECT_EQ(h.dialogs->unsaved_asked.size(), 1u);
        EXPECT_EQ(h.dialogs->asked.size(), dialogs_before);
        EXPECT_EQ(h.children.size(), 1u);  // the import only
        EXPECT_EQ(app.rows.list(), edited);
        EXPECT_FALSE(app.window_destroyed());

        // Undoing every edit gives the rows as imported back: nothing to lose, nothing asked.
        focus_tree(app);
        press(Qt::Key_Z, Qt::ControlModifier);
        press(Qt::Key_Z, Qt::ControlModifier);
        ASSERT_EQ(app.rows.list(), report());
        h.dialogs->answers.push_back({});  // any file dialog is cancelled
        c.command(app);
        EXPECT_EQ(h.dialogs->unsaved_asked.size(), 1u);
    }
}

TEST(UnsavedRowsReal, SaveAsCsvWritesTheEditsThenTheCommandGoesOn) {
    AppHarness h(AppHarness::Children::real_workers);
    TempDir dir;
    App& app = *h.app;
    app.root->show();
    const fs::path imported = dir / "report.csv";
    core::export_csv(report(), imported);
    focus_tree(app);
    h.dialogs->answers.push_back(QString::fromStdString(imported.string()));
    press(Qt::Key_I, Qt::ControlModifier | Qt::ShiftModifier);
    ASSERT_TRUE(AppHarness::pump_until([&] { return !app.job; }, 30000));
    ASSERT_EQ(app.rows.list(), report());
    focus_tree(app);
    click_row(app, 1);
    press(Qt::Key_Delete);
    ASSERT_EQ(app.rows.list().size(), 1u);

    // Save as CSV: the save dialog, the export, and then the open dialog the user asked for.
    const fs::path kept = dir / "kept.csv";
    h.dialogs->unsaved_replies.push_back(UnsavedAnswer::save_csv);
    h.dialogs->answers.push_back(QString::fromStdString(kept.string()));
    h.dialogs->answers.push_back({});  // then the open dialog is cancelled
    press(Qt::Key_O, Qt::ControlModifier);
    ASSERT_TRUE(app.job);
    EXPECT_EQ(h.dialogs->asked.back().title, "Save a NEW CSV");
    ASSERT_TRUE(AppHarness::pump_until([&] { return !app.job && h.dialogs->asked.back().title == SOURCE_TITLE; }, 30000));
    EXPECT_EQ(core::load_csv(kept), app.rows.list());
    ASSERT_FALSE(h.dialogs->boxes.empty());
    EXPECT_EQ(h.dialogs->boxes.back().title, "CSV saved");

    // The rows are kept now: closing asks nothing and closes.
    app.root->close();
    EXPECT_EQ(h.dialogs->unsaved_asked.size(), 1u);
    EXPECT_TRUE(app.window_destroyed());
}

TEST(UnsavedRows, ASaveAsCsvThatDoesNotHappenGivesUpTheCommand) {
    AppHarness h;
    App& app = *h.app;
    imported_and_edited(h);
    // The save dialog is cancelled: no export, and the window stays open.
    h.dialogs->unsaved_replies.push_back(UnsavedAnswer::save_csv);
    app.root->close();
    EXPECT_EQ(h.dialogs->asked.back().title, "Save a NEW CSV");
    EXPECT_FALSE(app.job);
    EXPECT_FALSE(app.window_destroyed());

    // The export is refused by the worker: the close waiting for it is given up.
    TempDir dir;
    h.dialogs->unsaved_replies.push_back(UnsavedAnswer::save_csv);
    h.dialogs->answers.push_back(QString::fromStdString((dir / "kept.csv").string()));
    app.root->close();
    ASSERT_TRUE(app.job);
    finish_job(h, false, Json("The disk is full."));
    QApplication::processEvents();
    EXPECT_FALSE(app.window_destroyed());
    EXPECT_EQ(h.dialogs->boxes.back().text, "The disk is full.");
}

// ---- questions about a job ----

// An export of the rows, running in a scripted child with its stage file named.
void exporting(AppHarness& h, const TempDir& dir) {
    App& app = *h.app;
    focus_tree(app);
    h.dialogs->answers.push_back("/home/me/report.csv");
    press(Qt::Key_I, Qt::ControlModifier | Qt::ShiftModifier);
    finish_job(h, true, core::row_records(report()));
    h.dialogs->answers.push_back(QString::fromStdString((dir / "out.csv").string()));
    press(Qt::Key_E, Qt::ControlModifier);
    ASSERT_TRUE(app.job);
}

TEST(StaleQuestions, CloseQuestionEndsWithItsSaveAndItsAnswerDoesNothing) {
    AppHarness h;
    TempDir dir;
    App& app = *h.app;
    exporting(h, dir);
    // While the question is open the export ends (refused here): the question closes itself.
    h.dialogs->while_asked = [&h] { finish_job(h, false, Json("The disk is full.")); };
    h.dialogs->replies.push_back(true);
    app.root->close();
    ASSERT_EQ(h.dialogs->questions.size(), 1u);
    EXPECT_EQ(h.dialogs->ended_job_boxes, 1);
    EXPECT_FALSE(app.job);
    EXPECT_FALSE(app.window_destroyed());
}

TEST(StaleQuestions, RunningNoticeEndsWithItsJob) {
    AppHarness h;
    TempDir dir;
    App& app = *h.app;
    exporting(h, dir);
    h.dialogs->while_asked = [&h] { finish_job(h, false, Json("The disk is full.")); };
    press(Qt::Key_O, Qt::ControlModifier);
    EXPECT_EQ(h.dialogs->boxes.front().text, "An operation is running. Wait or cancel it first.");
    EXPECT_EQ(h.dialogs->ended_job_boxes, 1);
    EXPECT_FALSE(app.job);
    // The refused command was not carried out behind the notice.
    EXPECT_EQ(h.children.size(), 2u);
}

// The real message boxes: closed by end_job_boxes, and the three answers of the unsaved-rows
// question by their buttons and Escape.
QMessageBox* open_box() { return qobject_cast<QMessageBox*>(QApplication::activeModalWidget()); }

TEST(RealBoxes, JobQuestionAndNoticeCloseWhenTheJobEnds) {
    gui::QtDialogs dialogs;
    QWidget owner;
    owner.show();
    for (const bool question : {true, false}) {
        SCOPED_TRACE(question ? "question" : "notice");
        bool saw_box = false;
        QTimer::singleShot(50, [&] {
            saw_box = open_box() != nullptr;
            dialogs.end_job_boxes();
        });
        // Should it stay open, a click on its default button ends the test instead of hanging it.
        QTimer::singleShot(5000, [] {
            if (QMessageBox* box = open_box()) box->button(QMessageBox::Yes) ? box->button(QMessageBox::Yes)->click() : box->accept();
        });
        if (question) {
            EXPECT_FALSE(dialogs.question(&owner, "Ostrevane", "A file is being saved. Stop it and close?"));
        } else {
            dialogs.job_notice(&owner, "Ostrevane", "An operation is running. Wait or cancel it first.");
        }
        EXPECT_TRUE(saw_box);
        EXPECT_EQ(open_box(), nullptr);
    }
}

TEST(RealBoxes, UnsavedRowsQuestionAnswersByItsButtons) {
    struct Case {
        const char* name;
        std::function<void(QMessageBox*)> answer;
        UnsavedAnswer expected;
    };
    const auto click = [](const char* text) {
        return [text](QMessageBox* box) {
            for (QAbstractButton* button : box->buttons()) {
                if (button->text() == text) QTest::mouseClick(button, Qt::LeftButton);
            }
        };
    };
    const Case cases[] = {
        {"Save as CSV", click("Save as CSV"), UnsavedAnswer::save_csv},
        {"Discard", click("Discard"), UnsavedAnswer::discard},
        {"Cancel", click("Cancel"), UnsavedAnswer::cancel},
        {"Escape", [](QMessageBox* box) { QTest::keyClick(box, Qt::Key_Escape); }, UnsavedAnswer::cancel},
        {"Enter", [](QMessageBox* box) { QTest::keyClick(box, Qt::Key_Return); }, UnsavedAnswer::save_csv},
    };
    gui::QtDialogs dialogs;
    QWidget owner;
    owner.show();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QString text;
        QTimer::singleShot(50, [&] {
            QMessageBox* box = open_box();
            ASSERT_NE(box, nullptr);
            text = box->text();
            c.answer(box);
        });
        EXPECT_EQ(dialogs.unsaved_rows(&owner, "Ostrevane", gui::UNSAVED_ROWS), c.expected);
        EXPECT_EQ(text, "The bookmark rows hold edits that are in no file yet. Save them as a CSV first?");
    }
}

}  // namespace
}  // namespace ostrevane::testing
