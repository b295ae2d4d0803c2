#pragma once

// What a worker child of the window's executable offers beyond the core's operations: page
// renders for the page panel and page text for the page check. Both parse a file with Poppler,
// which is why they run only in children of this executable (and of its test programs).

#include "pagetext/text_operations.h"
#include "render/poppler_render.h"
#include "worker/worker.h"

namespace ostrevane::app {

inline worker::ExtraOperations child_operations() {
    worker::ExtraOperations operations = render::operations();
    operations.merge(pagetext::operations());
    return operations;
}

}  // namespace ostrevane::app
