#pragma once

// Page renders for the page panel and the large page view: each one runs in a worker child
// (the file is parsed there, never in the window's process) under its own 10-second limit.
// Renders only read, so they stand outside the one-job rule: they never wait for a file
// operation and never block one.
//
// Three lanes, one per side of the panel (source and target) and one for the large view, each
// with at most one child running and one request waiting; a newer request replaces the
// waiting one, so only the newest is kept. A render that finishes is cached (the last
// CACHE_SIZE images and no more than CACHE_PIXELS pixels, keyed by path, digest, page and box)
// whether or not it is still wanted, and shown only when it is.

#include "core/values.h"
#include "worker/run.h"
#include "worker/worker.h"

#include <QImage>
#include <QObject>
#include <QSize>
#include <QString>
#include <QTimer>

#include <array>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace ostrevane::gui {

// Renders kept in the window; a user stepping through rows and back finds them at once.
inline constexpr std::size_t CACHE_SIZE = 20;
// Large renders are large: the cache holds two of the largest a render gives (render::
// MAX_RENDER_SIDE on both sides), some 128 MiB, and always the newest image.
inline constexpr std::int64_t CACHE_PIXELS = std::int64_t{32} << 20;
// How often running renders are looked at, in milliseconds: short, since a user is waiting.
inline constexpr int RENDER_POLL_MS = 15;

struct PageRequest {
    QString path;
    std::string sha256;  // the digest the window holds from the file's last read or plan
    int page = 0;        // from 1
    QSize box;           // device pixels the page is fitted into
    bool operator==(const PageRequest&) const = default;
};

enum class Lane { source = 0, target = 1, view = 2 };
inline constexpr std::size_t LANE_COUNT = 3;

// Makes a render child, not yet started, for the render operation's argument list.
using RenderChildFactory = std::function<std::unique_ptr<worker::Child>(const core::Json& args)>;
// Seconds on a monotonic clock.
using RenderClock = std::function<double()>;
// The outcome of a wanted request: its image, or nothing and the sentence that says why the
// page cannot be shown.
using RenderShown =
    std::function<void(Lane, const PageRequest&, const std::optional<QImage>&, const QString& sentence)>;

class PageRenders : public QObject {
public:
    PageRenders(RenderChildFactory make_child, RenderClock clock, RenderShown shown, QObject* parent = nullptr);
    ~PageRenders() override;  // stops every running child

    // Wants `request` on `lane`: shown at once when cached, otherwise rendered as soon as the
    // lane is free, replacing any request that was waiting there.
    void want(Lane lane, const PageRequest& request);
    // Wants nothing on `lane`: a running render still finishes (into the cache), unseen.
    void drop(Lane lane);

    bool running(Lane lane) const { return lanes_[index(lane)].run != nullptr; }
    std::size_t cached() const { return cache_.size(); }

private:
    struct LaneState {
        std::optional<PageRequest> wanted;
        std::optional<PageRequest> waiting;
        std::optional<PageRequest> rendering;
        std::unique_ptr<worker::WorkerRun> run;
    };
    static std::size_t index(Lane lane) { return static_cast<std::size_t>(lane); }
    const QImage* cached_image(const PageRequest& request) const;
    void remember(const PageRequest& request, const QImage& image);
    void start(Lane lane);
    void poll();
    // Ends the lane's render with `image` (or none, for `sentence`), shows it when wanted and
    // starts what waits.
    void finish(Lane lane, const std::optional<QImage>& image, const std::string& sentence = {});

    RenderChildFactory make_child_;
    RenderClock clock_;
    RenderShown shown_;
    std::array<LaneState, LANE_COUNT> lanes_;
    std::deque<std::pair<PageRequest, QImage>> cache_;  // newest first
    QTimer timer_;
};

// The image a render's result carries, when the result has the agreed shape and the image
// decodes to the size it states.
std::optional<QImage> rendered_image(const core::Json& result);

}  // namespace ostrevane::gui
