/*
 * Integer arithmetic that turns a view's area and a zoom into a render's box, fits an image into
 * such a box, and bounds page numbers. The zoom functions share the bound from largest_zoom, so a
 * step in never offers a zoom that zoomed_box would then cut back. Nothing here keeps state.
 */
#include "gui/large_page.h"

#include "core/limits.h"
#include "render/page_render.h"

#include <algorithm>

namespace ostrevane::gui {
namespace {

int render_side(std::int64_t pixels) {
    // Rounding comes before the clamp, so the limits hold whatever BOX_STEP is: 1000 becomes 62 *
    // 16 = 992.
    const std::int64_t rounded = pixels / BOX_STEP * BOX_STEP;
    return static_cast<int>(std::clamp<std::int64_t>(rounded, render::MIN_RENDER_SIDE, render::MAX_RENDER_SIDE));
}

}  // namespace

PixelSize render_box(PixelSize area) { return {render_side(area.width), render_side(area.height)}; }

int largest_zoom(PixelSize fit) {
    // The 1 keeps the division below from dividing by zero on an empty box.
    const int longest = std::max({fit.width, fit.height, 1});
    const int bounded = static_cast<int>(std::int64_t{render::MAX_RENDER_SIDE} * 100 / longest);
    return std::clamp(bounded, FIT_ZOOM, ZOOM_STEPS.back());
}

int zoomed_in(int zoom, PixelSize fit) {
    const int largest = largest_zoom(fit);
    // First step strictly above the zoom, so one between steps moves on too: 130 gives 150, or 140
    // if that is the largest.
    const auto next = std::upper_bound(ZOOM_STEPS.begin(), ZOOM_STEPS.end(), zoom);
    const int wanted = next == ZOOM_STEPS.end() ? ZOOM_STEPS.back() : *next;
    return std::min(wanted, largest);
}

int zoomed_out(int zoom, PixelSize fit) {
    const int from = std::min(zoom, largest_zoom(fit));
    // The entry before the first step not below `from` is strictly smaller: 150 and 140 both give
    // 125, and 50 stays 50.
    const auto previous = std::lower_bound(ZOOM_STEPS.begin(), ZOOM_STEPS.end(), from);
    return previous == ZOOM_STEPS.begin() ? ZOOM_STEPS.front() : *(previous - 1);
}

PixelSize zoomed_box(PixelSize fit, int zoom) {
    const int bounded = std::clamp(zoom, ZOOM_STEPS.front(), largest_zoom(fit));
    return render_box({static_cast<int>(std::int64_t{fit.width} * bounded / 100),
                       static_cast<int>(std::int64_t{fit.height} * bounded / 100)});
}

PixelSize shown_size(PixelSize image, PixelSize box) {
    if (image.width <= 0 || image.height <= 0 || box.width <= 0 || box.height <= 0) return {};
    // The side that meets the box first sets the scale; the other follows, rounded.
    const std::int64_t across = std::int64_t{box.width} * image.height;
    const std::int64_t down = std::int64_t{box.height} * image.width;
    // Cross products compare the proportions without fractions. A 600x800 image in a 400x400 box
    // has across 320000 and down 240000, so the height fills the box and the width is (240000 +
    // 400) / 800 = 300.
    if (across <= down) {
        return {box.width, std::max(1, static_cast<int>((across + image.width / 2) / image.width))};
    }
    return {std::max(1, static_cast<int>((down + image.height / 2) / image.height)), box.height};
}

int stepped_page(int page, int step, int pages) {
    const std::int64_t wanted = std::int64_t{page} + step;
    return static_cast<int>(std::clamp<std::int64_t>(wanted, 1, std::max(pages, 1)));
}

std::optional<int> used_page(PageSide side, int page, std::optional<std::int64_t> plan_offset) {
    if (side == PageSide::source) return page;
    if (!plan_offset) return std::nullopt;
    // Target page 12 at offset 4 is source page 8; target page 3 would be -1, so it gives nothing.
    const std::int64_t source = std::int64_t{page} - *plan_offset;
    if (source < 1 || source > core::MAX_PAGES) return std::nullopt;
    return static_cast<int>(source);
}

}  // namespace ostrevane::gui
