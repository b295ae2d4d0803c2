// The whole working cycle from the window, on copies of the sample files, with real workers:
// open a source, export its bookmarks, import an edited CSV, choose a revised target, preview
// with an offset, confirm and save a new PDF.
#include "gui/fakes.h"
#include "core/operations.h"
#include "support/temp_dir.h"

#include <QCheckBox>
#include <QPushButton>

#include <gtest/gtest.h>

#include <filesystem>
#include <set>

namespace ostrevane::testing {
namespace {

namespace fs = std::filesystem;
using core::Json;

const fs::path SAMPLES = fs::path(OSTREVANE_SOURCE_ROOT) / "output" / "pdf";

QString text(const fs::path& path) { return QString::fromStdString(path.string()); }

std::set<std::string> names_in(const fs::path& folder) {
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) names.insert(entry.path().filename().string());
    return names;
}

// Removes the line holding `needle` (with its line break) and renames `from` to `to`.
std::string edited(std::string csv, const std::string& needle, const std::string& from, const std::string& to) {
    const auto at = csv.find(needle);
    const auto renamed = csv.find(from);
    if (at == std::string::npos || renamed == std::string::npos || renamed > at) {
        ADD_FAILURE() << "unexpected CSV:\n" << csv;
        return csv;
    }
    csv.replace(renamed, from.size(), to);
    const auto line = csv.find(needle);
    const auto start = csv.rfind('\n', line) + 1;
    csv.erase(start, csv.find('\n', line) + 1 - start);
    return csv;
}

TEST(WorkingCycle, FromSourcePdfToANewBookmarkedPdf) {
    AppHarness h(AppHarness::Children::real_workers);
    gui::App& app = *h.app;
    FakeDialogs& dialogs = *h.dialogs;
    TempDir dir;
    const fs::path source = dir / "source-report.pdf";
    const fs::path target = dir / "revised-report.pdf";
    fs::copy_file(SAMPLES / "source-report.pdf", source);
    fs::copy_file(SAMPLES / "revised-report.pdf", target);
    const std::string source_bytes = read_file(source);
    const std::string target_bytes = read_file(target);
    auto wait = [&app] { return AppHarness::pump_until([&app] { return !app.job; }, 30000); };
    auto no_error = [&dialogs] {
        for (const auto& box : dialogs.boxes) {
            if (box.kind == "error") return ::testing::AssertionFailure() << box.text.toStdString();
        }
        return ::testing::AssertionSuccess();
    };

    // 1. The source's bookmarks.
    dialogs.answers.push_back(text(source));
    app.open_source_button->click();
    ASSERT_TRUE(wait());
    ASSERT_TRUE(no_error());
    ASSERT_EQ(app.rows.list().size(), 9u);
    EXPECT_EQ(app.rows_origin.get(), "Source PDF: source-report.pdf");

    // 2. Exported as CSV.
    const fs::path exported = dir / "bookmarks.csv";
    dialogs.answers.push_back(text(exported));
    app.export_button->click();
    ASSERT_TRUE(wait());
    ASSERT_TRUE(no_error());
    ASSERT_EQ(dialogs.boxes.size(), 1u);
    EXPECT_EQ(dialogs.boxes[0].title, "CSV saved");
    EXPECT_EQ(app.status.get(), "Saved bookmarks.csv. Edit in Excel; keep six columns and save as CSV UTF-8.");
    EXPECT_EQ(core::load_csv(exported), app.rows.list());

    // 3. Edited as a spreadsheet would, and imported.
    const fs::path edited_csv = dir / "edited.csv";
    const std::string edited_bytes =
        edited(read_file(exported), "Laboratory analysis", "'Summary", "'Executive summary");
    dir.write("edited.csv", edited_bytes);
    dialogs.answers.push_back(text(edited_csv));
    app.import_button->click();
    ASSERT_TRUE(wait());
    ASSERT_TRUE(no_error());
    ASSERT_EQ(app.rows.list().size(), 8u);
    EXPECT_EQ(app.rows.list()[0].title, "Executive summary");
    EXPECT_EQ(app.rows_origin.get(), "CSV: edited.csv");
    const core::Rows imported = app.rows.list();

    // 4. The revised target, one page later because of its new notice page.
    dialogs.answers.push_back(text(target));
    app.open_target_button->click();
    EXPECT_EQ(app.target.get(), text(target));
    app.offset.set(" +1 ");
    app.preview_button->click();
    ASSERT_TRUE(wait());
    ASSERT_TRUE(no_error());
    ASSERT_TRUE(app.plan);
    EXPECT_EQ(app.mapping.get(),
              "Ready: 8 bookmarks / 5 pages. Replace 2 existing bookmarks in a NEW file. Check every destination in "
              "your viewer.");
    EXPECT_EQ(app.status.get(), "Preview ready. Confirm the mapping to save.");
    EXPECT_EQ(tree_text(app, {0}, 1), "2");
    EXPECT_EQ(app.rows.list(), imported);  // the rows keep their loaded pages

    // 5. Confirmed and saved under the proposed name.
    app.check->click();
    ASSERT_TRUE(app.confirm.get());
    const fs::path saved = dir / "revised-report-bookmarked.pdf";
    dialogs.answers.push_back(text(saved));
    app.save_button->click();
    EXPECT_EQ(dialogs.asked.back().initial_name, "revised-report-bookmarked.pdf");
    ASSERT_TRUE(app.job);
    const std::shared_ptr<gui::Job> saving = app.job;
    ASSERT_TRUE(wait());
    ASSERT_TRUE(no_error());
    EXPECT_TRUE(saving->committed);
    EXPECT_EQ(gui::phase_name(saving->phase), "COMMITTED");

    ASSERT_EQ(dialogs.boxes.size(), 2u);
    EXPECT_EQ(dialogs.boxes[1].kind, "information");
    EXPECT_EQ(dialogs.boxes[1].title, "PDF saved");
    EXPECT_EQ(dialogs.boxes[1].text, "Saved a separate PDF:\n" + text(saved) +
                                         "\n\nInput files are unchanged. Open the PDF in your viewer and check every "
                                         "bookmark destination.");
    EXPECT_EQ(app.status.get(),
              "Saved revised-report-bookmarked.pdf. Open the PDF in your viewer and check every bookmark destination.");
    ASSERT_TRUE(app.last_publication);
    EXPECT_EQ(app.last_publication->destination(), saved);
    EXPECT_FALSE(app.last_publication->warning());
    // The plan and its confirmation stay: a further copy can be saved under another name.
    EXPECT_TRUE(app.plan);
    EXPECT_TRUE(app.check->isChecked());
    EXPECT_TRUE(app.save_button->isEnabled());
    EXPECT_FALSE(app.staging);
    EXPECT_TRUE(app.residual_stages.empty());

    // The new file carries exactly the planned bookmarks: the imported rows one page later.
    const core::SourceInfo read = core::read_pdf(saved);
    EXPECT_EQ(read.pages, 5);
    core::Rows expected = imported;
    for (auto& row : expected) row.page += 1;
    EXPECT_EQ(read.rows, expected);
    EXPECT_EQ(read.rows, app.plan->rows);

    // No stage file is left, and every input is unchanged.
    EXPECT_EQ(names_in(dir.path()), (std::set<std::string>{"source-report.pdf", "revised-report.pdf", "bookmarks.csv",
                                                             "edited.csv", "revised-report-bookmarked.pdf"}));
    EXPECT_EQ(read_file(source), source_bytes);
    EXPECT_EQ(read_file(target), target_bytes);
    EXPECT_EQ(read_file(edited_csv), edited_bytes);
}

}  // namespace
}  // namespace ostrevane::testing
