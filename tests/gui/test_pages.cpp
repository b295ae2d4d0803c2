// The page panel and what a dropped plan leaves on show: the tree goes back to the rows
// themselves, a refusal that names a row selects it, and the panel shows the selected row's
// source and target pages through render children (scripted here, real at the end).
#include "gui/page_fixtures.h"
#include "core/records_json.h"
#include "gui/page_panel.h"
#include "render/page_render.h"

#include "core/digest.h"
#include "support/temp_dir.h"

#include <QCheckBox>
#include <QImage>
#include <QPushButton>

#include <gtest/gtest.h>

#include <filesystem>

namespace ostrevane::testing {
namespace {

using core::Json;
using gui::App;

// The pages the tree shows, depth-first.
std::vector<QString> shown_pages(const App& app) {
    // Reads the page cells through the model, as the view does, and not from the row records:
    // during a preview the two differ, because the rows keep their own pages while the tree shows
    // the planned ones.
    std::vector<QString> pages;
    for (std::size_t k = 0; k < app.rows.shown().size(); ++k) {
        pages.push_back(app.rows.index_at(k, gui::PAGE_COLUMN).data().toString());
    }
    return pages;
}

// The fixture's three rows before and after its offset of +1: 1, 2, 4 become 2, 3, 5.
const std::vector<QString> UNSHIFTED{"1", "2", "4"};
const std::vector<QString> SHIFTED{"2", "3", "5"};

// Each case starts from a fresh preview and drops its plan in a different way; the same checks
// then hold for all of them, so a new way to drop a plan only needs a new entry in the table.
TEST(StaleDisplay, ADroppedPlanShowsTheRowsAgainAndClaimsNoReadyPreview) {
    struct Case {
        const char* name;
        std::function<void(AppHarness&)> act;
    };
    const Case cases[] = {
        {"offset typed", [](AppHarness& h) { h.app->offset.set("2"); }},
        {"target typed", [](AppHarness& h) { h.app->target.set("/tmp/other.pdf"); }},
        {"preview refused",
         [](AppHarness& h) {
             // This write already drops the plan. The refused job that follows must not bring the
             // ready sentences or the shifted pages back.
             h.app->offset.set("9");
             h.app->preview();
             finish_job(h, false, "Bookmark row 3: page is outside the physical PDF page range.");
         }},
        {"import refused",
         [](AppHarness& h) {
             // The answer has to be queued before import_rows asks for a file; without one the
             // import counts as cancelled and the plan stays.
             h.dialogs->answers.push_back("/tmp/edited.csv");
             h.app->import_rows();
             finish_job(h, false, "CSV record 2: the depth must be a whole number.");
         }},
        {"edit",
         [](AppHarness& h) {
             // toggle_bold works on the current row, so one has to be selected first.
             h.app->select_row(0);
             h.app->toggle_bold();
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        AppHarness h;
        loaded_and_previewed(h);
        // Makes sure the shift was on show to begin with; otherwise the check for unshifted pages
        // after the act could pass without anything having changed.
        ASSERT_EQ(shown_pages(*h.app), SHIFTED);
        c.act(h);
        EXPECT_FALSE(h.app->plan);
        EXPECT_EQ(shown_pages(*h.app), UNSHIFTED);
        EXPECT_FALSE(h.app->mapping.get().startsWith("Ready:")) << h.app->mapping.get().toStdString();
        EXPECT_NE(h.app->status.get(), gui::PREVIEW_READY);
        EXPECT_FALSE(h.app->save_button->isEnabled());
    }
}

// The mapping line and the status line both made a ready claim, so both have to be replaced, here
// with the same sentence.
TEST(StaleDisplay, TheSentencesThatReplaceTheReadyClaim) {
    AppHarness h;
    loaded_and_previewed(h);
    h.app->offset.set("2");
    EXPECT_EQ(h.app->mapping.get(), "The mapping changed. Preview again before saving.");
    EXPECT_EQ(h.app->status.get(), "The mapping changed. Preview again before saving.");
}

TEST(NamedRow, ARefusedPreviewSelectsTheRowItNames) {
    AppHarness h;
    loaded_and_previewed(h);
    // Starts away from the row the refusal will name, so that the selection has to move. Messages
    // count rows from 1 and current_row() from 0: "row 3" is index 2.
    h.app->select_row(0);
    h.app->preview();
    finish_job(h, false, "Bookmark row 3: page is outside the physical PDF page range.");
    ASSERT_EQ(h.dialogs->boxes.size(), 1u);
    EXPECT_EQ(h.app->current_row(), 2);
    EXPECT_EQ(h.app->table->currentIndex().siblingAtColumn(gui::TITLE_COLUMN).data().toString(), "End");
    // Qt keeps the current index and the selection apart, so a row can be current without being
    // highlighted; both are checked.
    EXPECT_TRUE(h.app->table->selectionModel()->isSelected(h.app->table->currentIndex()));

    // A row the tree does not have, and a refusal naming none, leave the selection alone.
    for (const char* text : {"Bookmark row 4: page is outside the physical PDF page range.",
                             "Page offset must be a whole number between -3000 and 3000."}) {
        SCOPED_TRACE(text);
        // Selected anew in each round. The tree has three rows, so "row 4" is out of range, and
        // the 3000 in the other sentence must not be taken for a row number.
        h.app->select_row(1);
        h.app->preview();
        finish_job(h, false, text);
        EXPECT_EQ(h.app->current_row(), 1);
    }
}

TEST(NamedRow, AnEditTheGateRefusesSelectsTheRowItNames) {
    AppHarness h;
    App& app = *h.app;
    loaded(h);
    // Another row is current, so the refusal has to move the selection to index 2. Page 0 lies
    // below the first physical page: setData returns false and the row keeps page 4.
    app.select_row(0);
    // The value an editor of row 3's page would store.
    EXPECT_FALSE(app.rows.setData(app.rows.index_at(2, gui::PAGE_COLUMN), "0"));
    EXPECT_EQ(app.status.get(), "Bookmark row 3: page is outside the physical PDF page range.");
    EXPECT_EQ(app.current_row(), 2);
    EXPECT_TRUE(app.table->selectionModel()->isSelected(app.table->currentIndex()));
    EXPECT_EQ(app.rows.list()[2].page, 4);
}

TEST(PagePanel, FollowsTheCurrentRowThroughEdits) {
    AppHarness h;
    App& app = *h.app;
    gui::PagePanel& panel = *app.page_panel;
    loaded_and_previewed(h);
    app.select_row(1);
    // The row's source page 2 plus the offset of 1 gives 3.
    EXPECT_EQ(panel.target_view->caption(), "Target page 3 (offset +1)");

    // An edit drops the plan: the target side waits for a new preview, the row stays current.
    app.toggle_bold();
    EXPECT_EQ(app.current_row(), 1);
    EXPECT_EQ(panel.source_view->caption(), "Source page 2");
    EXPECT_EQ(panel.target_view->caption(), "Target page");
    // Without a plan there is no target page to name, so the caption loses its number and the text
    // asks for a preview.
    EXPECT_EQ(panel.target_view->text(), gui::PREVIEW_FOR_TARGET);

    // A new page for the current row, a move, a deletion and its undo: the panel shows the
    // current row's page after each.
    EXPECT_TRUE(app.rows.setData(app.rows.index_at(1, gui::PAGE_COLUMN), "3"));
    EXPECT_EQ(panel.source_view->caption(), "Source page 3");
    // Traced: "End" (page 4) moves from index 2 to 0 past both rows above it; deleting it brings
    // "Intro" (page 1) to index 0; the undo puts "End" back there. The current index stays 0 from
    // the move on while the page goes 4, 1, 4, so a panel that refreshed only on a changed index
    // would show a stale page.
    app.select_row(2);
    app.move_row_up();
    EXPECT_EQ(app.current_row(), 0);
    EXPECT_EQ(panel.source_view->caption(), "Source page 4");
    app.delete_row();
    EXPECT_EQ(app.current_row(), 0);
    EXPECT_EQ(panel.source_view->caption(), "Source page 1");
    app.undo();
    EXPECT_EQ(app.current_row(), 0);
    EXPECT_EQ(panel.source_view->caption(), "Source page 4");
}

TEST(PagePanel, SelectedRowAsksForItsSourceAndTargetPages) {
    AppHarness h;
    App& app = *h.app;
    gui::PagePanel& panel = *app.page_panel;
    EXPECT_EQ(panel.source_view->text(), gui::SELECT_A_ROW);

    loaded(h);
    app.select_row(1);
    // One child only: without a plan the target side has no page to ask for.
    ASSERT_EQ(h.render_children.size(), 1u);
    // The digest goes along with the path, so that the child can refuse a file that changed after
    // it was read.
    const Json& asked = h.render_children[0]->args;
    EXPECT_EQ(asked[0], "/tmp/source.pdf");
    EXPECT_EQ(asked[1], SOURCE_DIGEST);
    EXPECT_EQ(asked[2], 2);
    EXPECT_EQ(panel.source_view->caption(), "Source page 2");
    EXPECT_EQ(panel.target_view->caption(), "Target page");
    EXPECT_EQ(panel.target_view->text(), gui::PREVIEW_FOR_TARGET);

    app.offset.set("1");
    app.preview();
    finish_job(h, true, plan_record());
    // The selection stays on its row; the target side now asks for the planned page.
    EXPECT_EQ(app.current_row(), 1);
    // The source render has not answered, yet the target's has started: each side has its own
    // lane, and neither waits for the other. The source page is not asked for a second time.
    ASSERT_EQ(h.render_children.size(), 2u);
    EXPECT_EQ(h.render_children[1]->args[0], "/tmp/revised.pdf");
    EXPECT_EQ(h.render_children[1]->args[1], TARGET_DIGEST);
    // The planned page, 2 + 1, in the target file named by the plan.
    EXPECT_EQ(h.render_children[1]->args[2], 3);
    EXPECT_EQ(panel.target_view->caption(), "Target page 3 (offset +1)");

    const Json box = h.render_children[1]->args;
    render_answers(*h.render_children[1], true, render_result(3, 40, 60));
    EXPECT_TRUE(panel.target_view->has_image());
    EXPECT_EQ(panel.target_view->image_size(), QSize(40, 60));
    EXPECT_FALSE(panel.source_view->has_image());  // its render has not answered yet

    // Rows from a CSV have no source pages.
    h.dialogs->answers.push_back("/tmp/edited.csv");
    app.import_rows();
    finish_job(h, true, Json::array({record(1, "Intro", 1), record(1, "End", 2)}));
    app.select_row(0);
    EXPECT_EQ(panel.source_view->text(), gui::NO_SOURCE_PAGES);
}

TEST(PagePanel, AFailedRenderShowsTheSentenceAndChangesNothingElse) {
    struct Case {
        const char* name;
        bool ok;
        Json payload;
        int exit_code;
    };
    // The first two children refuse. The third reports success with image data that is no PNG, and
    // the fourth sends a good result but exits with 1, which must make the result count for
    // nothing.
    const Case cases[] = {
        {"changed file", false, render::FILE_CHANGED, 0},
        {"hostile file", false, render::PAGE_NOT_RENDERED, 0},
        {"image that is no PNG", true, Json{{"page", 2}, {"width", 4}, {"height", 4}, {"png", "bm90IGEgcG5n"}}, 0},
        {"abnormal end", true, render_result(2, 4, 4), 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        AppHarness h;
        App& app = *h.app;
        loaded_and_previewed(h);
        app.confirm.set(true);
        // Taken before the row is selected, since selecting it starts the renders whose failure
        // must leave these values as they are.
        const QString mapping = app.mapping.get();
        const QString status = app.status.get();
        // A copy, so that the plan can be compared by value later and not merely found present.
        const core::Plan plan = *app.plan;
        app.select_row(1);
        // With a plan in place both sides ask: child 0 is the source render, child 1 the target's,
        // which stays unanswered here.
        ASSERT_EQ(h.render_children.size(), 2u);
        ChildScript& source = *h.render_children[0];
        // Message and exit are set by hand because render_answers takes no exit code.
        source.message = Json{{"ok", c.ok}, {"payload", c.payload}};
        source.end(c.exit_code);
        // The answer is handled in the event loop, so the test pumps it until the window has
        // closed the child's channel. Checking earlier would look at the panel before the failure
        // arrived.
        ASSERT_TRUE(AppHarness::pump_until([&] { return source.channel_closed; }, 2000));

        // The panel shows one general sentence for all four failures, whatever reason the child
        // gave.
        EXPECT_EQ(app.page_panel->source_view->text(), gui::PAGE_UNAVAILABLE);
        EXPECT_FALSE(app.page_panel->source_view->has_image());
        EXPECT_EQ(app.mapping.get(), mapping);
        EXPECT_EQ(app.status.get(), status);
        ASSERT_TRUE(app.plan);
        EXPECT_EQ(*app.plan, plan);
        // A page that cannot be shown does not undo the confirmation or block saving.
        EXPECT_TRUE(app.confirm.get());
        EXPECT_TRUE(app.save_button->isEnabled());
        EXPECT_EQ(shown_pages(app), SHIFTED);
        EXPECT_TRUE(h.dialogs->boxes.empty());
        EXPECT_FALSE(app.job);
    }
}

TEST(PagePanel, OnlyTheNewestRequestWaitsAndRendersAreCached) {
    AppHarness h;
    App& app = *h.app;
    loaded(h);
    // The first selection starts a child, the second leaves a request waiting, and the third
    // replaces that request, so page 2 is never rendered.
    app.select_row(0);
    app.select_row(1);
    app.select_row(2);
    // One render runs (row 1's); of the two asked for meanwhile only the newest waits.
    ASSERT_EQ(h.render_children.size(), 1u);
    EXPECT_EQ(h.render_children[0]->args[2], 1);
    // The answer frees the lane, which lets the waiting request for page 4 start.
    render_answers(*h.render_children[0], true, render_result(1, 20, 30));
    ASSERT_EQ(h.render_children.size(), 2u);
    EXPECT_EQ(h.render_children[1]->args[2], 4);
    EXPECT_FALSE(app.page_panel->source_view->has_image());  // page 1 is no longer wanted
    render_answers(*h.render_children[1], true, render_result(4, 20, 30));
    EXPECT_TRUE(app.page_panel->source_view->has_image());

    // Back to the first row: its page comes from the cache, without a child.
    app.select_row(0);
    EXPECT_EQ(h.render_children.size(), 2u);
    EXPECT_TRUE(app.page_panel->source_view->has_image());
    // Page 1 was kept although it was no longer wanted when it arrived, which is why going back
    // needed no child; page 4 is the other entry.
    EXPECT_EQ(app.renders().cached(), 2u);
}

TEST(PagePanel, RendersNeitherWaitForNorBlockAJob) {
    AppHarness h;
    App& app = *h.app;
    loaded(h);
    app.select_row(0);
    ASSERT_EQ(h.render_children.size(), 1u);
    // A job starts while the render runs, and a render starts while the job runs.
    EXPECT_TRUE(h.start_job());
    app.select_row(2);
    // The request for row 3 waits behind row 1's on the source lane, not behind the job: this
    // answer lets it start while the job is still running.
    render_answers(*h.render_children[0], true, render_result(1, 20, 30));
    EXPECT_EQ(h.render_children.size(), 2u);
    EXPECT_TRUE(app.job);
    EXPECT_TRUE(h.dialogs->boxes.empty());
}

TEST(PagePanel, AHiddenPanelRendersNothing) {
    AppHarness h;
    App& app = *h.app;
    loaded(h);
    // Hidden before a row is selected, so the selection meets a panel that is not on show.
    app.pages_button->click();
    EXPECT_TRUE(app.page_panel->isHidden());
    EXPECT_EQ(app.pages_button->text(), "Show pages");
    app.select_row(1);
    EXPECT_TRUE(h.render_children.empty());
    app.pages_button->click();
    EXPECT_EQ(app.pages_button->text(), "Hide pages");
    // Showing the panel catches up on the row selected meanwhile. Only its source page is asked
    // for, as there is no plan.
    EXPECT_EQ(h.render_children.size(), 1u);
}

// Real render children of this program: a sample page, a file changed after it was read, and a
// file that is no PDF at all.
TEST(PagePanelReal, RendersTheSamplePageAndRefusesChangedOrHostileFiles) {
    const std::filesystem::path sample = std::filesystem::path(OSTREVANE_SOURCE_ROOT) / "output/pdf/source-report.pdf";
    TempDir dir;
    // Works on a copy, because the second case shortens the file.
    const auto copy = dir / "source.pdf";
    std::filesystem::copy_file(sample, copy);
    // The header looks like a PDF, but the catalog names itself as its page tree, so there is no
    // page to reach.
    const auto hostile = dir.write("hostile.pdf", "%PDF-1.7\n1 0 obj << /Pages 1 0 R >> endobj\ntrailer << /Root 1 0 R >>\n");
    struct Case {
        const char* name;
        std::filesystem::path file;
        std::string digest;
        std::function<void()> before;
        bool image;
    };
    // The digests are all computed while this array is built, before any `before` step runs, so
    // the second case holds the digest of the whole file. The order matters: the cut of one byte
    // stays in the shared copy, and the sample page case would fail after it.
    const Case cases[] = {
        {"sample page", copy, core::file_sha256(copy), [] {}, true},
        {"changed since read", copy, core::file_sha256(copy),
         [&] { std::filesystem::resize_file(copy, std::filesystem::file_size(copy) - 1); }, false},
        {"hostile", hostile, core::file_sha256(hostile), [] {}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        AppHarness h(AppHarness::Children::real_workers);
        App& app = *h.app;
        app.root->show();
        // Loaded directly and not through a read_pdf job, so that even the hostile file gets as
        // far as a render. Row index 1 points to page 2, which each case asks for.
        app.rows.load({{1, "Intro", 1, "#000000", false, false}, {1, "End", 2, "#000000", false, false}});
        // The path and digest the panel hands to the render child for source pages.
        app.rows_source = gui::PageFile{QString::fromStdString(c.file.string()), c.digest};
        app.display(app.rows.list());
        // Has to run after the digest was taken and before select_row starts the render, to stand
        // for a file that changed in between.
        c.before();
        const QString status = app.status.get();
        app.select_row(1);
        gui::PageView& view = *app.page_panel->source_view;
        // An image or a sentence ends the wait, which relies on the view's text being empty while
        // a render is pending. The limit is generous because a real process has to start and
        // render.
        ASSERT_TRUE(AppHarness::pump_until([&] { return view.has_image() || !view.text().isEmpty(); }, 15000));
        EXPECT_EQ(view.caption(), "Source page 2");
        if (c.image) {
            ASSERT_TRUE(view.has_image());
            const QSize box = view.box();
            EXPECT_LE(view.image_size().width(), box.width());
            EXPECT_LE(view.image_size().height(), box.height());
            // The page is fitted with its proportions kept, so at least one side has to fill the
            // box, less a pixel for rounding. A 2 x 3 page in a box of 200 x 400 would come out as
            // 200 x 300: the width fills it, the height does not.
            EXPECT_TRUE(view.image_size().width() >= box.width() - 1 || view.image_size().height() >= box.height() - 1);
        } else {
            EXPECT_EQ(view.text(), gui::PAGE_UNAVAILABLE);
        }
        EXPECT_EQ(app.status.get(), status);
        EXPECT_FALSE(app.plan);
        EXPECT_TRUE(h.dialogs->boxes.empty());
    }
}

}  // namespace
}  // namespace ostrevane::testing
