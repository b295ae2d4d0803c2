#pragma once

// Resolving a bookmark's destination to one physical page.

#include "core/document.h"
#include "core/objects.h"

#include <string>
#include <unordered_map>

namespace ostrevane::core {

// ObjectKey of each page, as stored in the page tree, to its physical number from 1.
using PageMap = std::unordered_map<ObjectKey, int, ObjectKeyHash>;
// Name text to the destination value exactly as stored.
using NamedDestinations = std::unordered_map<std::string, QPDFObjectHandle>;

PageMap _page_map(const Document& document);
NamedDestinations _named_destinations(Document& document);
int _destination_page(const Value& destination, const NamedDestinations& named, const PageMap& pages);

}  // namespace ostrevane::core
