#pragma once

// The validated walk over a document's outline (bookmark tree).

#include "core/document.h"
#include "core/objects.h"

#include <vector>

namespace ostrevane::core {

struct OutlineNode {
    int depth;              // 1 for the outline dictionary's children
    QPDFObjectHandle item;  // the item dictionary, resolved
};

// Every outline item with its depth, in depth-first preorder, after checking every /Parent,
// /Prev, /Next, /First, /Last link and every /Count; empty when there is no outline.
std::vector<OutlineNode> _outline_nodes(Document& document);

}  // namespace ostrevane::core
