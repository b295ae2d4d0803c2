#pragma once

// The page-text operations of a worker child (arguments and results in text_protocol.h).
// Linked only into the executables whose children run them.

#include "core/values.h"
#include "worker/worker.h"

namespace ostrevane::pagetext {

// Throw core::PatchError with the input and gate sentences, core::FILE_CHANGED,
// TEXT_UNREADABLE or TEXT_TOO_LARGE; std::invalid_argument for arguments of the wrong shape.
core::Json page_text(const core::Json& args);
core::Json find_titles(const core::Json& args);

// The operations this module adds to a worker child.
worker::ExtraOperations operations();

}  // namespace ostrevane::pagetext
