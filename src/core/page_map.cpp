/*
 * Numbers the document's pages from 1 in their order, keyed by _key, and throws PatchError when
 * two entries share a key.
 */
#include "core/destinations.h"

namespace ostrevane::core {

PageMap _page_map(const Document& document) {
    PageMap map;
    map.reserve(document.pages.size());
    int number = 0;
    for (const QPDFObjectHandle& page : document.pages) {
        if (!map.emplace(_key(page), ++number).second) {
            throw PatchError("The PDF contains repeated physical page references.");
        }
    }
    return map;
}

}  // namespace ostrevane::core
