// Jobs that run real worker children of this test program.
#include "gui/fakes.h"
#include "support/temp_dir.h"


#include <gtest/gtest.h>

namespace ostrevane::testing {
namespace {

// Both tests open a PDF through open_source with a real worker process, then pump the event loop
// until app.job is empty, because the outcome reaches the app only while that loop runs. One
// checks the loaded rows and labels, the other the error box. The dialog answer must be queued
// before open_source asks for it.
const QString SOURCE_SAMPLE = QStringLiteral(OSTREVANE_SOURCE_ROOT "/output/pdf/source-report.pdf");

TEST(RealJobs, OpenSourceReadsTheBookmarksInAWorker) {
    AppHarness h(AppHarness::Children::real_workers);
    gui::App& app = *h.app;
    h.dialogs->answers.push_back(SOURCE_SAMPLE);
    app.open_source();
    ASSERT_TRUE(app.job);
    ASSERT_TRUE(AppHarness::pump_until([&] { return !app.job; }, 30000));
    // The message is evaluated only on failure, so boxes[0] is not read from an empty list.
    ASSERT_TRUE(h.dialogs->boxes.empty()) << h.dialogs->boxes[0].text.toStdString();
    EXPECT_FALSE(app.rows.list().empty());
    EXPECT_EQ(app.rows_origin.get(), "Source PDF: source-report.pdf");
    EXPECT_TRUE(app.source_label.get().startsWith("source-report.pdf - "));
    // The count comes from the loaded rows, so the sample's bookmark count is not fixed here.
    EXPECT_TRUE(app.source_label.get().endsWith(QString(" pages, %1 bookmarks").arg(app.rows.list().size())));
    EXPECT_EQ(app.target.get(), SOURCE_SAMPLE);
    EXPECT_EQ(app.status.get(), "Loaded locally.");
    EXPECT_GT(app.table->model()->rowCount(), 0);
}

TEST(RealJobs, RefusalFromTheWorkerReachesTheErrorBox) {
    AppHarness h(AppHarness::Children::real_workers);
    gui::App& app = *h.app;
    TempDir dir;
    h.dialogs->answers.push_back(QString::fromStdString(dir.write("not-a.pdf", "plain text, no PDF").string()));
    app.open_source();
    ASSERT_TRUE(AppHarness::pump_until([&] { return !app.job; }, 30000));
    ASSERT_EQ(h.dialogs->boxes.size(), 1u);
    EXPECT_EQ(h.dialogs->boxes[0].text, "Cannot safely parse this PDF. Repair it in a trusted PDF editor first.");
    EXPECT_TRUE(app.rows.list().empty());
    EXPECT_EQ(app.status.get(), "Operation stopped. Your input files are unchanged.");
}

}  // namespace
}  // namespace ostrevane::testing
