// The large page view's rules without Qt: boxes, zoom steps within the render bound, the size
// an older render is shown at, stepping through pages, and the page "Use this page" gives.
#include "gui/large_page.h"

#include <gtest/gtest.h>

#include <optional>

namespace ostrevane::gui {
namespace {

// Each side is scaled by the zoom, rounded down to a multiple of 16 and kept from 16 to 4096. At
// 150% a height of 1040 becomes 1560 and then 1552; at 50% a view of 20 by 10 would be 10 by 5 and
// is raised to 16 by 16.
TEST(LargePage, BoxesAreRoundedAndBounded) {
    struct Case {
        const char* name;
        PixelSize fit;
        int zoom;
        PixelSize box;
    };
    const Case cases[] = {
        {"fitted", {800, 1040}, 100, {800, 1040}},
        {"zoomed in", {800, 1040}, 150, {1200, 1552}},
        {"zoomed out", {800, 1040}, 50, {400, 512}},
        {"rounded down to a step", {810, 1050}, 100, {800, 1040}},
        // 400% would be 4160 pixels high: the zoom stops at 393%, within 4096.
        {"a step past the bound", {800, 1040}, 400, {3136, 4080}},
        {"far past the bound", {4096, 4096}, 800, {4096, 4096}},
        {"a tiny view", {20, 10}, 50, {16, 16}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(zoomed_box(c.fit, c.zoom), c.box);
    }
    // The sides are bounded separately, so the proportions of the box are not kept.
    EXPECT_EQ(render_box({100000, 5}), (PixelSize{4096, 16}));
}

// A zoom above the bound is brought down to it before stepping: at 600 with a bound of 393, in
// gives 393 and out gives 300. At either end of the steps the zoom stays as it is.
TEST(LargePage, ZoomStepsStopAtTheBound) {
    struct Case {
        const char* name;
        PixelSize fit;
        int zoom;
        int in;
        int out;
    };
    const Case cases[] = {
        {"from fit", {400, 500}, 100, 125, 75},
        {"the first step", {400, 500}, 50, 75, 50},
        {"the last step", {400, 500}, 800, 800, 600},
        {"up to the bound", {800, 1040}, 300, 393, 200},
        {"at the bound", {800, 1040}, 393, 393, 300},
        {"past the bound after a resize", {800, 1040}, 600, 393, 300},
        {"a fitted page as large as a render", {4096, 2048}, 100, 100, 75},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(zoomed_in(c.zoom, c.fit), c.in);
        EXPECT_EQ(zoomed_out(c.zoom, c.fit), c.out);
    }
    // The longer side decides: 4096 / 1040 allows 393% in whole percent, as 394% would be 4097.6
    // pixels high. For 500 the quotient would allow 819%, but 800 is the last step.
    EXPECT_EQ(largest_zoom({800, 1040}), 393);
    EXPECT_EQ(largest_zoom({400, 500}), 800);
}

TEST(LargePage, ARenderIsShownFittedToTheZoomsBox) {
    struct Case {
        const char* name;
        PixelSize image;
        PixelSize box;
        PixelSize shown;
    };
    const Case cases[] = {
        {"tall page, larger box", {400, 600}, {800, 800}, {533, 800}},
        {"wide page, larger box", {600, 400}, {800, 800}, {800, 533}},
        {"smaller box", {100, 100}, {50, 200}, {50, 50}},
        {"the same box", {300, 480}, {300, 480}, {300, 480}},
        {"no image", {0, 0}, {300, 480}, {0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The smaller of the two side ratios scales both sides, so the image keeps its
        // proportions. For 400 by 600 in 800 by 800 that is 800 / 600, giving 533 by 800. An image
        // of size zero stays zero and must not be divided by.
        EXPECT_EQ(shown_size(c.image, c.box), c.shown);
    }
}

TEST(LargePage, StepsStayWithinTheDocument) {
    EXPECT_EQ(stepped_page(3, -1, 5), 2);
    EXPECT_EQ(stepped_page(3, 1, 5), 4);
    // At the first and last page a step stays put; it does not wrap round.
    EXPECT_EQ(stepped_page(1, -1, 5), 1);
    EXPECT_EQ(stepped_page(5, 1, 5), 5);
}

TEST(LargePage, UseThisPageGivesTheRowASourcePage) {
    struct Case {
        const char* name;
        PageSide side;
        int page;
        std::optional<std::int64_t> offset;
        std::optional<int> used;
    };
    const Case cases[] = {
        {"source page, no plan", PageSide::source, 4, std::nullopt, 4},
        {"source page during a preview", PageSide::source, 4, 1, 4},
        {"target page at offset +1", PageSide::target, 4, 1, 3},
        {"target page at offset -2", PageSide::target, 3, -2, 5},
        {"target page before the source's first", PageSide::target, 1, 2, std::nullopt},
        {"target page without its plan", PageSide::target, 4, std::nullopt, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A target page is taken back to its source page by subtracting the offset: 4 - 1 = 3 and
        // 3 - (-2) = 5. A result below 1, such as 1 - 2, gives no page, and neither does a target
        // page with no offset. A source page is used as it is, whatever the offset.
        EXPECT_EQ(used_page(c.side, c.page, c.offset), c.used);
    }
}

}  // namespace
}  // namespace ostrevane::gui
