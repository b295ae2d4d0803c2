// Editing with real worker children: edits made through the delegate are what a preview plans
// and a save writes, and a PDF without bookmarks gets a three-level outline from the keyboard
// alone.
#include "gui/fakes.h"
#include "core/operations.h"
#include "support/pdf_builder.h"
#include "support/temp_dir.h"

#include <QApplication>
#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>

#include <gtest/gtest.h>

#include <filesystem>

namespace ostrevane::testing {
namespace {

namespace fs = std::filesystem;
using core::Json;

QString text(const fs::path& path) { return QString::fromStdString(path.string()); }

bool wait_for_job(gui::App& app) { return AppHarness::pump_until([&app] { return !app.job; }, 30000); }

::testing::AssertionResult no_error(const FakeDialogs& dialogs) {
    for (const auto& box : dialogs.boxes) {
        if (box.kind == "error") return ::testing::AssertionFailure() << box.text.toStdString();
    }
    return ::testing::AssertionSuccess();
}

bool editor_open() { return qobject_cast<QLineEdit*>(QApplication::focusWidget()) != nullptr; }

TEST(RealEditing, EditsThroughTheDelegateAreWhatThePreviewPlans) {
    AppHarness h(AppHarness::Children::real_workers);
    gui::App& app = *h.app;
    TempDir dir;
    const fs::path source = dir / "source-report.pdf";
    fs::copy_file(fs::path(OSTREVANE_SOURCE_ROOT) / "output" / "pdf" / "source-report.pdf", source);
    h.dialogs->answers.push_back(text(source));
    app.open_source_button->click();
    ASSERT_TRUE(wait_for_job(app));
    ASSERT_TRUE(no_error(*h.dialogs));
    const core::Rows loaded = app.rows.list();
    ASSERT_EQ(loaded[2].title, "Sampling sites");

    // The title and the page of "Sampling sites", each through its editor; the page is undone.
    focus_tree(app);
    app.table->set_current_row(2);
    press(Qt::Key_F2);
    ASSERT_TRUE(editor_open());
    type("Field sites");
    press(Qt::Key_Return);
    app.table->setCurrentIndex(app.rows.index_at(2, gui::PAGE_COLUMN));
    press(Qt::Key_F2);
    ASSERT_TRUE(editor_open());
    type("3");
    press(Qt::Key_Return);
    ASSERT_EQ(app.rows.list()[2].page, 3);
    press(Qt::Key_Z, Qt::ControlModifier);
    ASSERT_EQ(app.rows.list()[2].page, loaded[2].page);
    EXPECT_EQ(app.rows_origin.get(), "Edited in window (from Source PDF: source-report.pdf)");

    app.preview_button->click();
    ASSERT_TRUE(wait_for_job(app));
    ASSERT_TRUE(no_error(*h.dialogs));
    ASSERT_TRUE(app.plan);
    core::Rows expected = loaded;
    expected[2].title = "Field sites";
    EXPECT_EQ(app.plan->rows, expected);
    EXPECT_TRUE(app.save_button->isEnabled());
    EXPECT_EQ(read_file(source), read_file(fs::path(OSTREVANE_SOURCE_ROOT) / "output" / "pdf" / "source-report.pdf"));
}

TEST(RealEditing, AThreeLevelOutlineBuiltWithTheKeyboardAloneIsSavedExactly) {
    AppHarness h(AppHarness::Children::real_workers);
    gui::App& app = *h.app;
    TempDir dir;
    const fs::path plain = dir.write("plain.pdf", simple_pdf(6).build());
    const std::string plain_bytes = read_file(plain);
    h.dialogs->answers.push_back(text(plain));
    app.open_source_button->click();
    ASSERT_TRUE(wait_for_job(app));
    ASSERT_TRUE(no_error(*h.dialogs));
    ASSERT_TRUE(app.rows.list().empty());
    EXPECT_EQ(app.status.get(), "This PDF has no bookmarks. Import a CSV or press Ctrl+N to add them.");

    focus_tree(app);
    // A new list: one row whose title editor is open.
    press(Qt::Key_N, Qt::ControlModifier);
    ASSERT_TRUE(editor_open());
    type("Introduction");
    press(Qt::Key_Return);
    // Insert adds a sibling and opens its title; Tab in an editor goes on to the page.
    press(Qt::Key_Insert);
    ASSERT_TRUE(editor_open());
    type("Chapter 1");
    press(Qt::Key_Tab);
    ASSERT_TRUE(editor_open());
    type("2");
    press(Qt::Key_Return);
    press(Qt::Key_Insert);
    type("Section 1.1");
    press(Qt::Key_Return);
    press(Qt::Key_Right, Qt::AltModifier);  // indent under Chapter 1
    press(Qt::Key_Return, Qt::ControlModifier);
    type("Detail 1.1.1");
    press(Qt::Key_Tab);
    type("3");
    press(Qt::Key_Return);
    press(Qt::Key_Right, Qt::AltModifier);  // indent under Section 1.1
    press(Qt::Key_Insert);
    type("Chapter 2");
    press(Qt::Key_Tab);
    type("5");
    press(Qt::Key_Return);
    press(Qt::Key_Left, Qt::AltModifier);
    press(Qt::Key_Left, Qt::AltModifier);
    press(Qt::Key_B, Qt::ControlModifier);

    const core::Rows built{{1, "Introduction", 1, "#000000", false, false},
                           {1, "Chapter 1", 2, "#000000", false, false},
                           {2, "Section 1.1", 2, "#000000", false, false},
                           {3, "Detail 1.1.1", 3, "#000000", false, false},
                           {1, "Chapter 2", 5, "#000000", true, false}};
    ASSERT_EQ(app.rows.list(), built);
    EXPECT_EQ(app.rows_origin.get(), "Edited in window (from Source PDF: plain.pdf)");

    // Preview (F5), confirm and save (Ctrl+S), each from the keyboard too.
    press(Qt::Key_F5);
    ASSERT_TRUE(wait_for_job(app));
    ASSERT_TRUE(no_error(*h.dialogs));
    ASSERT_TRUE(app.plan);
    app.check->setFocus();
    press(Qt::Key_Space);
    ASSERT_TRUE(app.confirm.get());
    const fs::path saved = dir / "plain-bookmarked.pdf";
    h.dialogs->answers.push_back(text(saved));
    press(Qt::Key_S, Qt::ControlModifier);
    ASSERT_TRUE(wait_for_job(app));
    ASSERT_TRUE(no_error(*h.dialogs));

    // The saved outline is exactly those rows, and the input is unchanged.
    const core::SourceInfo read = core::read_pdf(saved);
    EXPECT_EQ(read.rows, built);
    EXPECT_EQ(read.pages, 6);
    EXPECT_EQ(read_file(plain), plain_bytes);
}

}  // namespace
}  // namespace ostrevane::testing
