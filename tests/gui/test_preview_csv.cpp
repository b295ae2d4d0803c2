// Previewing the mapping and importing an edited CSV, with scripted children.
#include "gui/fakes.h"
#include "core/records_json.h"
#include "core/errors.h"
#include "core/offset_text.h"

#include <QCheckBox>
#include <QPushButton>

#include <gtest/gtest.h>

#include <limits>

namespace ostrevane::testing {
namespace {

using core::Json;

// The parser throws this sentence and the window shows it unchanged in a box, so the tests of both
// compare with the same text.
constexpr const char* OFFSET_MESSAGE = "Page offset must be a whole number, for example 0 or 2.";

// A row as a worker sends it, with all six fields the row gate insists on; the style is fixed
// because these tests only look at depth, title and page.
Json record(int depth, const std::string& title, int page) {
    return Json{{"depth", depth}, {"title", title}, {"page", page}, {"color", "#000000"}, {"bold", false},
                {"italic", false}};
}

// A complete plan as the build_plan child returns it, with pages already shifted: source pages 1,
// 2, 4 at offset 1 give 2, 3, 5. It serves both as the scripted answer and as the value the stored
// plan must turn back into.
Json plan_record(const std::string& input, const std::string& output) {
    return Json{{"version", 1},
                {"target_path", "/tmp/revised.pdf"},
                {"target_sha256", std::string(64, 'b')},
                {"pages", 5},
                {"rows", Json::array({record(1, "Intro", 2), record(2, "Detail", 3), record(1, "End", 5)})},
                {"offset", 1},
                {"existing_bookmarks", 4},
                {"input_pdf_version", input},
                {"output_pdf_version", output}};
}

// Fakes a confirmed preview without a job. The target is written before the plan is set, since a
// write to the target drops the plan.
void previewed(gui::App& app) {
    // A target is named: a preview without one asks for one first.
    if (app.target.get().isEmpty()) app.target.set("/tmp/target.pdf");
    app.plan = core::Plan{};
    app.confirm.set(true);
    app.save_button->setEnabled(true);
}

// A written offset and the whole number it stands for, if any.
struct OffsetCase {
    const char* name;
    QString text;
    // Empty when the text must be refused.
    std::optional<std::int64_t> value;
};

TEST(OffsetText, WholeNumbersInTheirWrittenForms) {
    // Blanks, Unicode ones included, are accepted at the ends but not between digits, and an
    // underscore only singly between two digits. Decimal digits of other scripts count by their
    // value: U+0967 and U+096B are 1 and 5, read as 15. A number too large for 64 bits is refused
    // like a word, not wrapped or clipped.
    const std::vector<OffsetCase> cases{
        {"blanks around a minus", QStringLiteral(" -2 "), -2},
        {"plus", QStringLiteral("+3"), 3},
        {"leading zeros", QStringLiteral("007"), 7},
        {"underscores", QStringLiteral("1_000"), 1000},
        {"unicode blanks", QString::fromUtf8("\u00a0 5\u3000"), 5},
        {"arabic-indic digit", QString::fromUtf8("\u0663"), 3},
        {"devanagari digits", QString::fromUtf8("\u0967\u096B"), 15},
        {"mathematical digit", QString::fromUtf8("\U0001D7D5"), 7},
        {"beyond 64 bits", QStringLiteral("99999999999999999999999"), std::nullopt},
        {"fraction", QStringLiteral("2.5"), std::nullopt},
        {"empty", QString(), std::nullopt},
        {"only blanks", QStringLiteral("  "), std::nullopt},
        {"word", QStringLiteral("two"), std::nullopt},
        {"exponent", QStringLiteral("1e3"), std::nullopt},
        {"double underscore", QStringLiteral("1__0"), std::nullopt},
        {"leading underscore", QStringLiteral("_1"), std::nullopt},
        {"trailing underscore", QStringLiteral("1_"), std::nullopt},
        {"sign alone", QStringLiteral("+"), std::nullopt},
        {"two signs", QStringLiteral("--1"), std::nullopt},
        {"inner blank", QStringLiteral("1 2"), std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Stays empty when the parser throws, so a single comparison covers accepted and refused
        // texts alike.
        std::optional<std::int64_t> read;
        try {
            read = core::parse_offset(c.text.toStdString());
        } catch (const ::ostrevane::core::PatchError& refusal) {
            EXPECT_STREQ(refusal.what(), OFFSET_MESSAGE);
        }
        EXPECT_EQ(read, c.value);
    }
}

TEST(Preview, OffsetThatIsNotWholeStartsNoJob) {
    AppHarness h;
    previewed(*h.app);
    h.app->offset.set("2.5");  // the write itself drops the plan; preview drops it again
    // Sets the plan and confirmation up again, so that the checks below test preview() itself;
    // after the offset write alone they would hold anyway. The target it names also makes sure
    // that the offset, not a missing target, is what gets refused.
    previewed(*h.app);
    h.app->preview();
    EXPECT_TRUE(h.children.empty());
    EXPECT_FALSE(h.app->plan);
    EXPECT_FALSE(h.app->check->isChecked());
    ASSERT_EQ(h.dialogs->boxes.size(), 1u);
    EXPECT_EQ(h.dialogs->boxes[0].text, OFFSET_MESSAGE);
    EXPECT_EQ(h.app->status.get(), "Operation stopped. Your input files are unchanged.");
}

// The window's own path for every written form: a job with the value, or the message and none.
TEST(Preview, OffsetTextDecidesWhetherAJobStarts) {
    // A selection of the parser's cases, enough to show that the window passes the text on as
    // typed and acts on the outcome.
    const std::vector<OffsetCase> cases{
        {"blanks around a minus", QStringLiteral(" -2 "), -2},
        {"plus", QStringLiteral("+3"), 3},
        {"leading zeros", QStringLiteral("007"), 7},
        {"devanagari digit", QString::fromUtf8("\u096B"), 5},
        {"empty", QString(), std::nullopt},
        {"word", QStringLiteral("two"), std::nullopt},
        {"exponent", QStringLiteral("1e3"), std::nullopt},
        {"beyond 64 bits", QStringLiteral("-99999999999999999999"), std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        AppHarness h;
        // Without a target, preview would ask for one before it came to the offset.
        h.app->target.set("/tmp/revised.pdf");
        h.app->offset.set(c.text);
        h.app->preview();
        if (c.value) {
            ASSERT_EQ(h.children.size(), 1u);
            // The third argument, after the target path and the rows, is the parsed number and not
            // the text: "007" arrives as 7.
            EXPECT_EQ(h.children[0]->args[2], *c.value);
            EXPECT_TRUE(h.dialogs->boxes.empty());
        } else {
            EXPECT_TRUE(h.children.empty());
            ASSERT_EQ(h.dialogs->boxes.size(), 1u);
            EXPECT_EQ(h.dialogs->boxes[0].text, OFFSET_MESSAGE);
        }
    }
}

TEST(Preview, PlanIsShownWithItsSummary) {
    struct Case {
        const char* name;
        std::string input, output;
        QString note;
    };
    // The note about the PDF declaration appears only when the two versions differ; with 1.7 on
    // both sides the summary ends without it.
    const std::vector<Case> cases{
        {"same version", "1.7", "1.7", ""},
        {"raised version", "1.3", "1.4",
         QString::fromUtf8(" PDF declaration: 1.3 \u2192 1.4 for bookmark styles/catalog requirements.")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        AppHarness h;
        gui::App& app = *h.app;
        app.rows.load({{1, "Intro", 1, "#000000", false, false},
                       {2, "Detail", 2, "#000000", false, false},
                       {1, "End", 4, "#000000", false, false}});
        app.target.set("/tmp/revised.pdf");
        // Blanks and a sign, to show that the child gets the plain number 1 whatever form was
        // typed.
        app.offset.set(" +1 ");
        app.preview();
        ASSERT_EQ(h.children.size(), 1u);
        EXPECT_EQ(h.children[0]->operation, "build_plan");
        // The rows go out with their own pages 1, 2, 4; the shift is the worker's task and comes
        // back in the plan.
        EXPECT_EQ(h.children[0]->args, Json::array({"/tmp/revised.pdf", core::row_records(app.rows.list()), 1}));
        finish_job(h, true, plan_record(c.input, c.output));

        ASSERT_TRUE(app.plan);
        // Turned back into JSON, the stored plan must equal the answer, so a field lost or altered
        // in reading would show here.
        EXPECT_EQ(core::to_json(*app.plan), plan_record(c.input, c.output));
        EXPECT_EQ(app.rows.list()[0].page, 1);  // the loaded rows keep their pages
        // "Detail" is nested under "Intro", which leaves "Intro" and "End" at the top. Their page
        // cells show the planned pages, 1 + 1 = 2 and 4 + 1 = 5, while the rows above still hold
        // 1.
        ASSERT_EQ(app.table->model()->rowCount(), 2);
        EXPECT_EQ(tree_text(app, {0}, 1), "2");
        EXPECT_EQ(tree_text(app, {1}, 1), "5");
        // The three numbers come from the plan: its 3 rows, its `pages` of 5 and its
        // `existing_bookmarks` of 4.
        EXPECT_EQ(app.mapping.get(), "Ready: 3 bookmarks / 5 pages. Replace 4 existing bookmarks in a NEW file. "
                                     "Check every destination in your viewer." +
                                         c.note);
        EXPECT_EQ(app.status.get(), "Preview ready. Confirm the mapping to save.");
        EXPECT_TRUE(app.save_button->isEnabled());
        // A new plan never arrives confirmed: the button is enabled, but the box has to be ticked
        // for this mapping.
        EXPECT_FALSE(app.check->isChecked());
        EXPECT_TRUE(h.dialogs->boxes.empty());
    }
}

TEST(Preview, RefusedPlanLeavesNoPlan) {
    AppHarness h;
    previewed(*h.app);
    // 5000 is a whole number, so the window starts the job; the range is checked by the worker,
    // whose sentence then appears in the box.
    h.app->offset.set("5000");
    h.app->preview();
    finish_job(h, false, "Page offset must be a whole number between -3000 and 3000.");
    EXPECT_EQ(h.children[0]->args[2], 5000);
    EXPECT_FALSE(h.app->plan);
    EXPECT_FALSE(h.app->save_button->isEnabled());
    ASSERT_EQ(h.dialogs->boxes.size(), 1u);
    EXPECT_EQ(h.dialogs->boxes[0].text, "Page offset must be a whole number between -3000 and 3000.");
}

// A worker that answers with something that is not a plan: refused as unreadable, no plan.
TEST(Preview, UnreadablePlanLeavesNoPlan) {
    AppHarness h;
    previewed(*h.app);
    h.app->preview();
    // The child succeeds, but its payload lacks nearly all of a plan's fields and has a word for
    // `pages`. Reading it fails after the old plan is gone, so the window is left with none.
    finish_job(h, true, Json{{"pages", "many"}});
    EXPECT_FALSE(h.app->plan);
    EXPECT_FALSE(h.app->save_button->isEnabled());
    ASSERT_EQ(h.dialogs->boxes.size(), 1u);
    EXPECT_EQ(h.dialogs->boxes[0].text, "The file worker returned an unreadable result. Nothing was changed.");
}

TEST(ImportCsv, CancelledDialogChangesNothing) {
    AppHarness h;
    // No answer is queued, so the dialog counts as cancelled. The plan must survive, because only
    // a chosen file drops it.
    previewed(*h.app);
    h.app->import_rows();
    ASSERT_EQ(h.dialogs->asked.size(), 1u);
    EXPECT_EQ(h.dialogs->asked[0].title, "Ostrevane CSV");
    EXPECT_EQ(h.dialogs->asked[0].filter, "CSV (*.csv)");
    EXPECT_TRUE(h.children.empty());
    EXPECT_TRUE(h.app->plan);
    EXPECT_TRUE(h.app->check->isChecked());
}

TEST(ImportCsv, LoadedRowsReplaceTheCurrentOnes) {
    AppHarness h;
    gui::App& app = *h.app;
    // The target, offset and label are what the import must leave alone. They are written before
    // previewed(), as writing the target or the offset drops the plan.
    app.target.set("/tmp/revised.pdf");
    app.offset.set("2");
    app.source_label.set("report.pdf - 3 pages, 1 bookmarks");
    previewed(app);
    h.dialogs->answers.push_back("/home/me/edited.csv");
    app.import_rows();
    // Dropped as soon as the file is chosen.
    EXPECT_FALSE(app.plan);
    EXPECT_FALSE(app.check->isChecked());
    ASSERT_EQ(h.children.size(), 1u);
    EXPECT_EQ(h.children[0]->operation, "load_csv");
    EXPECT_EQ(h.children[0]->args, Json::array({"/home/me/edited.csv"}));
    finish_job(h, true, Json::array({record(1, "One", 1), record(2, "Two", 2)}));

    // The list holds both rows, while the tree below has one at the top level, because "Two" has
    // depth 2 and sits under "One".
    ASSERT_EQ(app.rows.list().size(), 2u);
    EXPECT_EQ(app.rows.list()[1].title, "Two");
    EXPECT_EQ(app.rows_origin.get(), "CSV: edited.csv");
    EXPECT_EQ(app.table->model()->rowCount(), 1);
    EXPECT_EQ(app.mapping.get(), "Loaded 2 rows. Choose a target PDF and preview before saving.");
    EXPECT_EQ(app.status.get(), "CSV imported. Page values refer to physical PDF pages.");
    // An import replaces the rows and nothing about the files, whereas opening a source PDF sets
    // the target and resets the offset.
    EXPECT_EQ(app.target.get(), "/tmp/revised.pdf");
    EXPECT_EQ(app.offset.get(), "2");
    EXPECT_EQ(app.source_label.get(), "report.pdf - 3 pages, 1 bookmarks");
    EXPECT_FALSE(app.save_button->isEnabled());
}

// A failed import names the previous rows and keeps them: after the worker's refusal, and
// after rows from the worker that fail the row gate, which they pass again here.
TEST(ImportCsv, FailureKeepsAndNamesThePreviousRows) {
    struct Case {
        const char* name;
        bool ok;
        Json payload;
        std::string reason;
    };
    // In the second case the child reports success, but its row has a word for a depth and lacks
    // the other five fields. The gate names it by its position from 1, and the refusal takes the
    // same path as the worker's own.
    const Case cases[] = {
        {"the worker refused the file", false, "CSV record 3: page must be a whole number.",
         "CSV record 3: page must be a whole number."},
        {"a row fails the row gate", true, Json::array({Json{{"depth", "one"}}}),
         "Bookmark row 1: use exactly depth, title, page, color, bold and italic."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        AppHarness h;
        gui::App& app = *h.app;
        app.rows.load({{1, "Kept", 1, "#000000", false, false}});
        // Sets the origin that the failure message quotes, so the user can tell which rows are
        // still loaded.
        app.rows_loaded_from("Source PDF: report.pdf");
        previewed(app);
        h.dialogs->answers.push_back("/home/me/edited.csv");
        app.import_rows();
        finish_job(h, c.ok, c.payload);
        ASSERT_EQ(h.dialogs->boxes.size(), 1u);
        // The reason comes first, unchanged, then a paragraph saying which rows remain.
        EXPECT_EQ(h.dialogs->boxes[0].text,
                  QString::fromStdString(c.reason + "\n\nNew CSV was NOT applied. Previous rows remain: Source PDF: "
                                                    "report.pdf. Preview and confirm again."));
        ASSERT_EQ(app.rows.list().size(), 1u);
        EXPECT_EQ(app.rows.list()[0].title, "Kept");
        EXPECT_EQ(app.rows_origin.get(), "Source PDF: report.pdf");
        // The rows stay but the plan does not: it was dropped when the file was chosen, before the
        // failure was known, which is why the message asks for a new preview.
        EXPECT_FALSE(app.plan);
        EXPECT_FALSE(app.save_button->isEnabled());
    }
}

}  // namespace
}  // namespace ostrevane::testing
