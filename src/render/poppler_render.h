#pragma once

// The page render itself, with Poppler's Splash backend. Runs only in a worker child: Poppler
// parses the file, and a file is untrusted until proved otherwise, so it never runs in the
// window's process. Linked only by the window's executable and its tests.

#include "core/values.h"
#include "render/page_render.h"
#include "worker/worker.h"

namespace ostrevane::render {

// The render operation (arguments and result in page_render.h). Reads the file through the
// core's input rules (size limit, regular file), refuses it unless its SHA-256 equals the
// digest given, and renders the page from exactly the bytes that were hashed. Throws
// core::PatchError with FILE_CHANGED, PAGE_NOT_RENDERED, IMAGE_TOO_LARGE or the core's input
// sentences; std::invalid_argument for arguments of the wrong shape.
core::Json render_page(const core::Json& args);

// The operations this module adds to a worker child of the window's executable.
worker::ExtraOperations operations();

}  // namespace ostrevane::render
