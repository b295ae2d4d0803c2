// Desktop conventions: keys and their tooltips, dialog folders per role, dropped files, the
// busy indicator, and the question before closing over a save.
#include "gui/fakes.h"
#include "core/records_json.h"

#include <QAction>
#include <QApplication>
#include <QLineEdit>
#include <QMimeData>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>
#include <QUrl>

#include <gtest/gtest.h>

#include <filesystem>

namespace ostrevane::testing {
namespace {

using core::Json;
using gui::App;

// "/data" as this system writes it absolute: unchanged on POSIX, on the current drive on
// Windows ("Z:/data"), as the window makes every chosen path absolute.
QString data_root() { return QString::fromStdString(std::filesystem::absolute("/data").generic_string()); }

// Runs one table over five fresh windows: checks the button's tooltip, sends the key to the window
// and looks for what the command started. The row and the target are set first so that export and
// preview have something to work on.
TEST(Keys, EachCommandHasItsKeyNamedInItsTooltip) {
    struct Case {
        const char* name;
        QKeySequence keys;
        std::function<QPushButton*(App&)> button;
        const char* tip;
        const char* operation;  // the job or dialog the key starts
    };
    const Case cases[] = {
        {"open source", QKeySequence("Ctrl+O"), [](App& a) { return a.open_source_button; },
         "Open the PDF whose bookmarks you want (Ctrl+O)", "PDF containing the bookmarks"},
        {"open target", QKeySequence("Ctrl+Shift+O"), [](App& a) { return a.open_target_button; },
         "Choose the PDF that gets the bookmarks (Ctrl+Shift+O)", "Target PDF (original stays unchanged)"},
        {"export", QKeySequence("Ctrl+E"), [](App& a) { return a.export_button; },
         "Export the rows as a new CSV file (Ctrl+E)", "Save a NEW CSV"},
        {"import", QKeySequence("Ctrl+Shift+I"), [](App& a) { return a.import_button; },
         "Import an edited CSV file (Ctrl+Shift+I)", "Ostrevane CSV"},
        {"preview", QKeySequence("F5"), [](App& a) { return a.preview_button; },
         "Preview the mapping (F5, or Enter in the offset or target field)", "build_plan"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        AppHarness h;
        App& app = *h.app;
        app.rows.load({{1, "Intro", 1, "#000000", false, false}});
        app.target.set("/tmp/target.pdf");
        app.root->show();
        // Qt delivers window shortcuts only in the active window, so the key below would do
        // nothing without this call.
        QApplication::setActiveWindow(app.root);
        EXPECT_EQ(c.button(app)->toolTip(), c.tip);
        QTest::keySequence(app.root, c.keys);
        // A command shows itself in one of two ways: Ctrl+O asks a dialog titled "PDF containing
        // the bookmarks", F5 starts a child for "build_plan". Each test for emptiness comes before
        // the access to element 0, and one match is enough.
        const bool dialog = !h.dialogs->asked.empty() && h.dialogs->asked[0].title == c.operation;
        const bool job = !h.children.empty() && h.children[0]->operation == c.operation;
        EXPECT_TRUE(dialog || job);
    }
}

// The keys must obey the same enabled state as their buttons. In a fresh window Ctrl+S brings up
// no box. Once a job runs, Escape drops the job and terminates its child exactly once.
TEST(Keys, SaveAndEscapeOnlyWhileTheirButtonsWork) {
    AppHarness h;
    App& app = *h.app;
    app.root->show();
    QApplication::setActiveWindow(app.root);
    EXPECT_EQ(app.save_button->toolTip(), "Save the new PDF (Ctrl+S)");
    EXPECT_EQ(app.cancel_button->toolTip(), "Cancel the running operation (Escape)");
    QTest::keySequence(app.root, QKeySequence("Ctrl+S"));
    EXPECT_TRUE(h.dialogs->boxes.empty());  // Save is disabled: the key does nothing

    ASSERT_TRUE(h.start_job());
    QTest::keyClick(app.root, Qt::Key_Escape);
    EXPECT_FALSE(app.job);
    EXPECT_EQ(h.children[0]->terminate_calls, 1);
}

// The target is set in both rounds, so the only difference is which of the two fields receives
// Return.
TEST(Keys, EnterInTheOffsetOrTargetFieldPreviews) {
    for (const bool offset : {true, false}) {
        SCOPED_TRACE(offset ? "offset" : "target");
        AppHarness h;
        App& app = *h.app;
        app.root->show();
        app.target.set("/tmp/revised.pdf");
        QTest::keyClick(offset ? app.offset_entry : app.target_entry, Qt::Key_Return);
        ASSERT_EQ(h.children.size(), 1u);
        EXPECT_EQ(h.children[0]->operation, "build_plan");
    }
}

// Two rounds of the same three commands: dialogs 0 to 2 take the prepared answers, dialogs 3 to 5
// show what each role remembered. Source, target and CSV keep separate folders, so one choice
// doesn't move another's start.
TEST(Folders, EachDialogStartsWhereItsRoleLastChose) {
    AppHarness h;
    App& app = *h.app;
    const QString data = data_root();
    h.dialogs->answers = {data + "/in/source.pdf", data + "/targets/revised.pdf", data + "/csv/edited.csv"};
    app.open_source();
    h.children.back()->post(true, Json{{"path", (data + "/in/source.pdf").toStdString()}, {"sha256", std::string(64, 'a')},
                                       {"pages", 1}, {"rows", Json::array()}});
    h.children.back()->end(0);
    // The source job has to be collected before the next commands, as the window holds one job at
    // a time.
    app.poll();
    app.open_target();
    app.import_rows();
    h.children.back()->end(0);
    // The import ended without posting a result and is given up here. Its folder is still expected
    // below, so a folder counts from the moment the file is chosen, not from a successful load.
    app.cancel();
    app.open_source();
    app.open_target();
    app.import_rows();
    ASSERT_EQ(h.dialogs->asked.size(), 6u);
    EXPECT_EQ(h.dialogs->asked[0].folder, "");
    EXPECT_EQ(h.dialogs->asked[3].folder, data + "/in");
    EXPECT_EQ(h.dialogs->asked[4].folder, data + "/targets");
    EXPECT_EQ(h.dialogs->asked[5].folder, data + "/csv");
}

TEST(Folders, TheSaveDialogProposesItsNameInTheTargetsFolder) {
    AppHarness h;
    App& app = *h.app;
    app.target.set(data_root() + "/targets/report.pdf");
    // An empty plan and the confirmation are put in by hand, so save() gets as far as its dialog
    // without a preview. For report.pdf the proposed name is report-bookmarked.pdf, which differs
    // from the target's own name.
    app.plan = core::Plan{};
    app.confirm.set(true);
    app.save();
    ASSERT_EQ(h.dialogs->asked.size(), 1u);
    EXPECT_EQ(h.dialogs->asked[0].folder, data_root() + "/targets");
    EXPECT_EQ(h.dialogs->asked[0].initial_name, "report-bookmarked.pdf");
}

// Both events go to the main window, not to `on`; the place is told only by the position, mapped
// into window coordinates. The events hold a pointer to `data`, which is why it lives until both
// are handled.
void drop(App& app, const QString& path, QWidget* on) {
    QMimeData data;
    data.setUrls({QUrl::fromLocalFile(path)});
    const QPoint at = on->mapTo(app.root, on->rect().center());
    // As the system delivers a drop: the drag enters first.
    QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(app.root, &enter);
    QDropEvent event(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(app.root, &event);
}

// The extension picks the command, and for a PDF the place decides too: on the target field it
// only fills the field, elsewhere it starts read_pdf. A CSV dropped on that same field is still
// imported. The .PDF case keeps the match independent of letter case.
TEST(Drops, AFileGoesThroughTheCommandOfItsKindAndPlace) {
    struct Case {
        const char* name;
        QString path;
        std::function<QWidget*(App&)> on;
        const char* operation;  // the job started, or empty
        QString target;         // the target field afterwards
    };
    const Case cases[] = {
        {"PDF on the tree", "/tmp/a.pdf", [](App& a) { return a.table->viewport(); }, "read_pdf", ""},
        {"PDF on the source area", "/tmp/a.pdf", [](App& a) { return a.source_field; }, "read_pdf", ""},
        {"PDF on the target field", "/tmp/b.PDF", [](App& a) { return a.target_entry; }, "", "/tmp/b.PDF"},
        {"CSV anywhere", "/tmp/c.csv", [](App& a) { return a.target_entry; }, "load_csv", ""},
        {"another kind of file", "/tmp/d.txt", [](App& a) { return a.source_field; }, "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        AppHarness h;
        App& app = *h.app;
        app.root->show();
        // Lets the shown window finish its pending layout, so the centre of each widget maps to
        // where it really is.
        QApplication::processEvents();
        drop(app, c.path, c.on(app));
        if (*c.operation) {
            ASSERT_EQ(h.children.size(), 1u);
            EXPECT_EQ(h.children[0]->operation, c.operation);
            EXPECT_EQ(h.children[0]->args, Json::array({c.path.toStdString()}));
        } else {
            EXPECT_TRUE(h.children.empty());
        }
        EXPECT_EQ(app.target.get(), c.target);
        // The drop itself supplies the path, so no case may ask for a file.
        EXPECT_TRUE(h.dialogs->asked.empty());
    }
}

// The override cursor belongs to the whole application, not to the window. It must be gone once
// the job is cancelled, or it would stay over everything that follows.
TEST(Busy, IndicatorAndCursorWhileAJobRuns) {
    AppHarness h;
    App& app = *h.app;
    app.root->show();
    EXPECT_TRUE(app.busy_bar->isHidden());
    ASSERT_TRUE(h.start_job());
    EXPECT_FALSE(app.busy_bar->isHidden());
    EXPECT_EQ(app.busy_bar->maximum(), 0);  // indeterminate
    ASSERT_NE(QApplication::overrideCursor(), nullptr);
    EXPECT_EQ(QApplication::overrideCursor()->shape(), Qt::BusyCursor);
    app.cancel();
    EXPECT_TRUE(app.busy_bar->isHidden());
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
}

// A refusal must leave both the window and its job alive, while an agreed or unasked close ends
// both. The reply is queued even for the read, where the empty list of questions shows that it was
// not needed.
TEST(CloseQuestion, AskedOnlyWhileAFileIsBeingSaved) {
    struct Case {
        const char* name;
        bool stage;
        bool reply;
        bool asked;
        bool closed;
    };
    for (const Case& c : {Case{"save, stop it", true, true, true, true}, Case{"save, keep it", true, false, true, false},
                          Case{"read, no question", false, false, false, true}}) {
        SCOPED_TRACE(c.name);
        AppHarness h;
        App& app = *h.app;
        // A save under way is marked by a staging path together with an apply_plan job; the read
        // case has neither.
        if (c.stage) app.staging = QStringLiteral("/tmp/.ostrevane-00000000000000000000000000000000.pdf");
        ASSERT_TRUE(h.start_job(c.stage ? "apply_plan" : "read_pdf"));
        h.dialogs->replies.push_back(c.reply);
        app.close();
        EXPECT_EQ(h.dialogs->questions.size(), c.asked ? 1u : 0u);
        if (c.asked) {
            EXPECT_EQ(h.dialogs->questions[0], "Ostrevane: A file is being saved. Stop it and close?");
        }
        EXPECT_EQ(app.window_destroyed(), c.closed);
        EXPECT_EQ(static_cast<bool>(app.job), !c.closed);
    }
}

}  // namespace
}  // namespace ostrevane::testing
