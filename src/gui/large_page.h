#pragma once

// The large page view's rules, without Qt: the zoom steps, the box a render is asked for at a
// zoom (bounded, so that no page, however large, gives an image the window cannot hold), the
// size a render is shown at until the one for the new zoom arrives, stepping through the
// pages, and which page "Use this page" gives the selected row. The view draws from these.

#include <array>
#include <cstdint>
#include <optional>

namespace ostrevane::gui {

struct PixelSize {
    int width = 0;
    int height = 0;
    bool operator==(const PixelSize&) const = default;
};

// Zooms in percent of the page fitted into the view, in order; the view opens fitted.
inline constexpr std::array<int, 10> ZOOM_STEPS{50, 75, 100, 125, 150, 200, 300, 400, 600, 800};
inline constexpr int FIT_ZOOM = 100;
// Boxes are asked for in whole steps of pixels, so that a small resize reuses a render.
inline constexpr int BOX_STEP = 16;

// `area` in device pixels as a render's box: each side rounded down to BOX_STEP and kept
// within the sides a render takes (render::MIN_RENDER_SIDE to render::MAX_RENDER_SIDE).
PixelSize render_box(PixelSize area);

// The largest zoom at which neither side of the box passes render::MAX_RENDER_SIDE: the last
// step, or less when the fitted box is large. Never less than FIT_ZOOM.
int largest_zoom(PixelSize fit);
// One step in or out from `zoom`, within the first step and largest_zoom(fit); `zoom` itself
// when there is no further step.
int zoomed_in(int zoom, PixelSize fit);
int zoomed_out(int zoom, PixelSize fit);
// The box a render at `zoom` is asked for: the fitted box times zoom / 100 as render_box
// rounds and bounds it.
PixelSize zoomed_box(PixelSize fit, int zoom);

// A render of `image` pixels shown in `box`: as large as fits, its proportions kept.
PixelSize shown_size(PixelSize image, PixelSize box);

// The page `step` pages on from `page`, kept within 1 and `pages`.
int stepped_page(int page, int step, int pages);

enum class PageSide { source, target };
// The page a row takes from "Use this page" on `page` of `side`. A row holds a source page:
// a source page is taken as it is; a target page only while the plan that showed it is on
// show (`plan_offset`), as the source page that the plan's offset maps onto it. Nothing when
// no such page exists.
std::optional<int> used_page(PageSide side, int page, std::optional<std::int64_t> plan_offset);

}  // namespace ostrevane::gui
