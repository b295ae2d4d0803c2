/*
 * Turns page requests into images through worker children, one at a time per lane, with one cache
 * and one poll timer shared by the lanes. A request is answered from the cache or put in the
 * waiting slot, from which start launches a child; poll collects the outcome and finish caches it,
 * reports it if still wanted and starts what waits. A child that cannot be made or started goes
 * through finish too, so each lane is freed in one place.
 */
#include "gui/page_renders.h"

#include "core/records_json.h"
#include "render/page_render.h"

#include <QByteArray>

#include <algorithm>
#include <exception>
#include <utility>

namespace ostrevane::gui {

std::optional<QImage> rendered_image(const core::Json& result) {
    if (!result.is_object()) return std::nullopt;
    const auto png = result.find(render::KEY_PNG);
    const auto width = result.find(render::KEY_WIDTH);
    const auto height = result.find(render::KEY_HEIGHT);
    if (png == result.end() || !png->is_string() || width == result.end() || !width->is_number_integer() ||
        height == result.end() || !height->is_number_integer()) {
        return std::nullopt;
    }
    const std::string& text = png->get_ref<const std::string&>();
    // Base64 turns 3 bytes into 4 characters, and the extra 4 covers the rounded-down division: a
    // limit of 10 bytes would allow 10 / 3 * 4 + 4 = 16 characters, just what 10 bytes need.
    // Checked before decoding, so an oversized text costs no decoding.
    if (text.size() > render::MAX_IMAGE_BYTES / 3 * 4 + 4) return std::nullopt;
    const QImage image =
        QImage::fromData(QByteArray::fromBase64(QByteArray(text.data(), static_cast<qsizetype>(text.size()))), "PNG");
    if (image.isNull() || image.width() != width->get<int>() || image.height() != height->get<int>()) {
        return std::nullopt;
    }
    return image;
}

PageRenders::PageRenders(RenderChildFactory make_child, RenderClock clock, RenderShown shown, QObject* parent)
    : QObject(parent), make_child_(std::move(make_child)), clock_(std::move(clock)), shown_(std::move(shown)) {
    timer_.setInterval(RENDER_POLL_MS);
    connect(&timer_, &QTimer::timeout, this, [this] { poll(); });
}

// Each run stops its child as it goes.
PageRenders::~PageRenders() = default;

void PageRenders::want(Lane lane, const PageRequest& request) {
    LaneState& state = lanes_[index(lane)];
    state.wanted = request;
    // Cleared before the cache is tried, so a cached answer also cancels an older request still
    // waiting.
    state.waiting.reset();
    if (const QImage* image = cached_image(request)) {
        shown_(lane, request, *image, QString());
        return;
    }
    // With A rendering and B waiting, wanting A again has just cleared B, and A's running render
    // will answer it.
    if (state.rendering == request) return;  // already on its way
    state.waiting = request;
    if (!state.run) start(lane);
}

void PageRenders::drop(Lane lane) {
    LaneState& state = lanes_[index(lane)];
    state.wanted.reset();
    state.waiting.reset();
}

const QImage* PageRenders::cached_image(const PageRequest& request) const {
    for (const auto& [key, image] : cache_) {
        if (key == request) return &image;
    }
    return nullptr;
}

void PageRenders::remember(const PageRequest& request, const QImage& image) {
    // An image already held keeps its place, and cache hits do not move it either: eviction goes
    // by age, not by last use.
    if (cached_image(request)) return;
    cache_.emplace_front(request, image);
    const auto pixels = [](const QImage& kept) { return std::int64_t{kept.width()} * kept.height(); };
    std::int64_t held = 0;
    for (const auto& kept : cache_) held += pixels(kept.second);
    // The newest image stays even if it alone is over the limit. Three images of 4096x4096 hold
    // 50,331,648 pixels; dropping the oldest leaves 33,554,432, exactly CACHE_PIXELS, and the loop
    // stops.
    while (cache_.size() > 1 && (cache_.size() > CACHE_SIZE || held > CACHE_PIXELS)) {
        held -= pixels(cache_.back().second);
        cache_.pop_back();
    }
}

void PageRenders::start(Lane lane) {
    LaneState& state = lanes_[index(lane)];
    if (!state.waiting) return;
    const PageRequest request = *state.waiting;
    state.waiting.reset();
    const core::Json args = core::Json::array({request.path.toStdString(), request.sha256, request.page,
                                                request.box.width(), request.box.height()});
    std::unique_ptr<worker::Child> child;
    try {
        child = make_child_(args);
    } catch (const std::exception&) {
        child.reset();
    }
    // Set before the failure checks, because finish learns from it which request has ended.
    state.rendering = request;
    if (!child) {
        finish(lane, std::nullopt, render::PAGE_NOT_RENDERED);
        return;
    }
    auto run = std::make_unique<worker::WorkerRun>(std::move(child), render::RENDER_TIME_LIMIT, std::nullopt, clock_);
    if (const std::optional<worker::Outcome> failed = run->start()) {
        finish(lane, std::nullopt, failed->sentence);
        return;
    }
    state.run = std::move(run);
    if (!timer_.isActive()) timer_.start();
}

void PageRenders::poll() {
    for (const Lane lane : {Lane::source, Lane::target, Lane::view}) {
        LaneState& state = lanes_[index(lane)];
        if (!state.run) continue;
        const std::optional<worker::Outcome> outcome = state.run->poll();
        if (!outcome) continue;
        if (!outcome->ok()) {
            finish(lane, std::nullopt, outcome->sentence);
            continue;
        }
        const std::optional<QImage> image = rendered_image(outcome->result);
        finish(lane, image, image ? std::string() : std::string(core::UNREADABLE_RESULT));
    }
    // Looked at after the loop, since finish may have started a waiting request, which still needs
    // the timer.
    if (std::none_of(lanes_.begin(), lanes_.end(), [](const LaneState& state) { return state.run != nullptr; })) {
        timer_.stop();
    }
}

void PageRenders::finish(Lane lane, const std::optional<QImage>& image, const std::string& sentence) {
    LaneState& state = lanes_[index(lane)];
    state.run.reset();
    // The run and the rendering slot are emptied before shown_ is called, so a callback that wants
    // another page finds the lane free.
    const std::optional<PageRequest> done = std::exchange(state.rendering, std::nullopt);
    // Only images are cached; a failed page is rendered anew when next wanted.
    if (done && image) remember(*done, *image);
    if (done && state.wanted == done) shown_(lane, *done, image, QString::fromStdString(sentence));
    if (state.waiting) start(lane);
}

}  // namespace ostrevane::gui
