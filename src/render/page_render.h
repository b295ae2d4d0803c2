#pragma once

// The page-render operation as the window and its worker children agree on it. A render runs
// in a worker child of the window's own executable, like every file operation, but under its
// own short limit and outside the one-job rule: it only reads.
//
// Request: the operation RENDER_OPERATION with the arguments, in order,
//   path (text), sha256 (64 lower-case hexadecimal digits: the digest the window holds from the
//   file's last read or plan), page (whole number from 1), width and height (whole numbers of
//   device pixels, MIN_RENDER_SIDE to MAX_RENDER_SIDE: the box the page is fitted into).
// Result: a record {"page", "width", "height", "png"}: the page number, the image's size in
// pixels (the page fitted into the box, its proportions kept) and the image as base64 PNG.
//
// This header needs neither Qt nor Poppler: the window includes it without linking the
// renderer.

#include "core/files.h"

#include <chrono>
#include <cstddef>

namespace ostrevane::render {

inline constexpr const char* RENDER_OPERATION = "render_page";
inline constexpr std::chrono::seconds RENDER_TIME_LIMIT{10};

inline constexpr int MIN_RENDER_SIDE = 16;
inline constexpr int MAX_RENDER_SIDE = 4096;
// The largest PNG a render may return; a larger one is refused rather than sent.
inline constexpr std::size_t MAX_IMAGE_BYTES = std::size_t{16} << 20;

using core::FILE_CHANGED;
inline constexpr const char* PAGE_NOT_RENDERED = "This page cannot be rendered.";
inline constexpr const char* IMAGE_TOO_LARGE = "The page image is too large to show.";

// Result keys.
inline constexpr const char* KEY_PAGE = "page";
inline constexpr const char* KEY_WIDTH = "width";
inline constexpr const char* KEY_HEIGHT = "height";
inline constexpr const char* KEY_PNG = "png";

}  // namespace ostrevane::render
