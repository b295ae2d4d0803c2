// The large page view as a user drives it: a click on a page of the panel opens it, keys zoom
// and step through the pages, "Use this page" makes one edit that Ctrl+Z takes back, and the
// renders are scripted children, as the panel's are.
#include "gui/large_page_dialog.h"
#include "gui/page_fixtures.h"
#include "gui/page_panel.h"
#include "render/page_render.h"

#include <QApplication>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

namespace ostrevane::testing {
namespace {

using gui::App;
using gui::LargePageDialog;

// Shows the window with row `row` selected and clicks the page `view` shows; the large view
// that opens gets the keyboard.
LargePageDialog* click_page(App& app, int row, gui::PageView* view) {
    app.root->show();
    app.select_row(row);
    QTest::mouseClick(view, Qt::LeftButton);
    LargePageDialog* large = app.large_page();
    if (!large) return nullptr;
    large->activateWindow();
    if (!QTest::qWaitForWindowActive(large)) return nullptr;
    return large;
}

// The box the newest render child was asked for.
gui::PixelSize asked_box(const AppHarness& h) {
    const Json& args = h.render_children.back()->args;
    return {args[3].get<int>(), args[4].get<int>()};
}

// The render child answers with a page of 2 x 3 proportions fitted into the box it was given.
void answer_fitted(AppHarness& h, int page) {
    const gui::PixelSize size = gui::shown_size({2, 3}, asked_box(h));
    render_answers(*h.render_children.back(), true, render_result(page, size.width, size.height));
}

TEST(LargeView, AClickOnAPageOpensItWithItsRenderAndEscapeClosesIt) {
    AppHarness h;
    App& app = *h.app;
    loaded(h);
    // Before a preview the target side names no page: a click there opens nothing.
    app.root->show();
    app.select_row(1);
    QTest::mouseClick(app.page_panel->target_view, Qt::LeftButton);
    EXPECT_EQ(app.large_page(), nullptr);

    const std::size_t renders = h.render_children.size();
    LargePageDialog* large = click_page(app, 1, app.page_panel->source_view);
    ASSERT_NE(large, nullptr);
    EXPECT_TRUE(large->isVisible());
    EXPECT_EQ(large->windowModality(), Qt::WindowModal);
    EXPECT_EQ(large->caption(), "Source page 2 of 5");
    EXPECT_EQ(large->row_text(), "Selected row 2: Detail");
    ASSERT_EQ(h.render_children.size(), renders + 1);
    const Json& asked = h.render_children.back()->args;
    EXPECT_EQ(asked[0], "/tmp/source.pdf");
    EXPECT_EQ(asked[1], SOURCE_DIGEST);
    EXPECT_EQ(asked[2], 2);
    EXPECT_EQ(asked_box(h), large->wanted_box());
    EXPECT_GT(large->wanted_box().width, app.page_panel->source_view->box().width());
    answer_fitted(h, 2);
    ASSERT_TRUE(large->has_image());

    press(Qt::Key_Escape);
    EXPECT_EQ(app.large_page(), nullptr);
    EXPECT_FALSE(app.renders().running(gui::Lane::view));
}

TEST(LargeView, ZoomAsksForTheSizeItNeedsWithinTheBound) {
    AppHarness h;
    App& app = *h.app;
    loaded(h);
    LargePageDialog* large = click_page(app, 1, app.page_panel->source_view);
    ASSERT_NE(large, nullptr);
    const gui::PixelSize fitted = asked_box(h);
    answer_fitted(h, 2);
    const QSize fitted_image = large->image_size();
    const QSize fitted_shown = large->shown_size();

    // One step in: a render at 125% is asked for; the fitted one stands in, scaled, meanwhile.
    press(Qt::Key_Plus, Qt::ControlModifier);
    EXPECT_EQ(large->zoom(), 125);
    EXPECT_EQ(asked_box(h), gui::zoomed_box(fitted, 125));
    EXPECT_EQ(large->image_size(), fitted_image);
    EXPECT_GT(large->shown_size().width(), fitted_shown.width());
    answer_fitted(h, 2);

    // Further in, each render answered, until the bound stops the zoom.
    int longest = 0;
    for (int k = 0; k < 12; ++k) {
        const std::size_t before = h.render_children.size();
        press(Qt::Key_Plus, Qt::ControlModifier);
        if (h.render_children.size() == before) break;
        const gui::PixelSize box = asked_box(h);
        EXPECT_LE(box.width, render::MAX_RENDER_SIDE);
        EXPECT_LE(box.height, render::MAX_RENDER_SIDE);
        longest = std::max({longest, box.width, box.height});
        answer_fitted(h, 2);
    }
    EXPECT_GT(longest, render::MAX_RENDER_SIDE - 64);
    EXPECT_EQ(large->zoom(), gui::largest_zoom(fitted));

    // Ctrl+0 fits again from the cache; Ctrl+- goes below the fitted size.
    const std::size_t before = h.render_children.size();
    press(Qt::Key_0, Qt::ControlModifier);
    EXPECT_EQ(h.render_children.size(), before);
    EXPECT_EQ(large->zoom(), 100);
    EXPECT_EQ(large->image_size(), fitted_image);
    press(Qt::Key_Minus, Qt::ControlModifier);
    EXPECT_EQ(large->zoom(), 75);
    EXPECT_EQ(asked_box(h), gui::zoomed_box(fitted, 75));
}

TEST(LargeView, UseThisPageIsOneEditThatCtrlZTakesBack) {
    struct Case {
        const char* name;
        bool previewed;
        gui::Lane side;
        const char* caption;
        const char* next_caption;
        int asked_page;  // the page the render after Page Down asks for
    };
    const Case cases[] = {
        {"source page", false, gui::Lane::source, "Source page 2 of 5", "Source page 3 of 5", 3},
        {"target page during a preview", true, gui::Lane::target, "Target page 3 of 5 (offset +1)",
         "Target page 4 of 5 (offset +1)", 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        AppHarness h;
        App& app = *h.app;
        if (c.previewed) {
            loaded_and_previewed(h);
        } else {
            loaded(h);
        }
        gui::PageView* view = c.side == gui::Lane::source ? app.page_panel->source_view : app.page_panel->target_view;
        LargePageDialog* large = click_page(app, 1, view);
        ASSERT_NE(large, nullptr);
        EXPECT_EQ(large->caption(), c.caption);
        // The row's own page: nothing to change.
        EXPECT_FALSE(large->use_button()->isEnabled());
        answer_fitted(h, h.render_children.back()->args[2].get<int>());

        press(Qt::Key_PageDown);
        EXPECT_EQ(large->caption(), c.next_caption);
        EXPECT_EQ(h.render_children.back()->args[2], c.asked_page);
        ASSERT_TRUE(large->use_button()->isEnabled());
        QTest::mouseClick(large->use_button(), Qt::LeftButton);

        // Row 2 held source page 2; it now holds source page 3 (target page 4 at offset +1).
        EXPECT_EQ(app.large_page(), nullptr);
        EXPECT_EQ(app.rows.list()[1].page, 3);
        EXPECT_FALSE(app.plan);
        EXPECT_EQ(app.status.get(), "Bookmark row 2 now points to source page 3. Preview the mapping before saving.");
        focus_tree(app);
        press(Qt::Key_Z, Qt::ControlModifier);
        EXPECT_EQ(app.rows.list()[1].page, 2);
        EXPECT_FALSE(app.rows.can_undo());
    }
}

TEST(LargeView, ARefusedRenderShowsItsSentence) {
    struct Case {
        const char* name;
        bool ok;
        Json payload;
        const char* sentence;
    };
    const Case cases[] = {
        {"changed file", false, render::FILE_CHANGED, "The file changed since it was read. Open or preview it again."},
        {"hostile file", false, render::PAGE_NOT_RENDERED, "This page cannot be rendered."},
        {"image that is no PNG", true, Json{{"page", 2}, {"width", 4}, {"height", 4}, {"png", "bm90IGEgcG5n"}},
         "The file worker returned an unreadable result. Nothing was changed."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        AppHarness h;
        App& app = *h.app;
        loaded(h);
        LargePageDialog* large = click_page(app, 1, app.page_panel->source_view);
        ASSERT_NE(large, nullptr);
        render_answers(*h.render_children.back(), c.ok, c.payload);
        EXPECT_FALSE(large->has_image());
        EXPECT_EQ(large->text(), c.sentence);
        EXPECT_TRUE(h.dialogs->boxes.empty());
    }
}

TEST(LargeView, NoEditIsOfferedWhileAJobRuns) {
    AppHarness h;
    App& app = *h.app;
    loaded(h);
    ASSERT_TRUE(h.start_job());
    LargePageDialog* large = click_page(app, 1, app.page_panel->source_view);
    ASSERT_NE(large, nullptr);
    press(Qt::Key_PageDown);
    EXPECT_EQ(large->caption(), "Source page 3 of 5");
    EXPECT_FALSE(large->use_button()->isEnabled());
    QTest::mouseClick(large->use_button(), Qt::LeftButton);
    EXPECT_EQ(app.rows.list()[1].page, 2);

    // The job ends while the view is open: the page may be used now.
    finish_job(h, true, Json("done"));
    EXPECT_TRUE(large->use_button()->isEnabled());
}

}  // namespace
}  // namespace ostrevane::testing
