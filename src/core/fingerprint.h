#pragma once

// The preservation fingerprint: an object-number-independent description of everything in a
// document that replacing its outline must leave alone (the catalog without /Pages and
// /Outlines, the document information dictionary, and every page without /Parent).
//
// A canonical form is written out as an unambiguous text: every tag is spelled out, every
// name, key, string and number carries its byte length, and containers are bracketed, so two
// texts are equal exactly when the forms are structurally equal. A fingerprint keeps only the
// SHA-256 of each element's text, so that describing a 100 MiB document costs little memory.
//
//   physical-page(3)   seen(0)   null   bool(true)   name(5:/Type)   text(2:Hi)
//   bytes(2:\xff\xfe)   number(3:0.5)   array(... ...)   dict(5:/Type=... 5:/Kids=...)
//   stream(<64 hex digits>; 7:/Filter=name(12:/FlateDecode))

#include "core/destinations.h"
#include "core/document.h"
#include "core/objects.h"

#include <cstddef>
#include <string>
#include <unordered_map>
#include <vector>

namespace ostrevane::core {

inline constexpr int MAX_PRESERVED_DEPTH = 200;
inline constexpr std::size_t MAX_PRESERVED_CONTAINERS = 500000;

inline constexpr const char* PRESERVED_DEPTH = "PDF object nesting exceeds the preservation-check limit.";
inline constexpr const char* PRESERVED_LIMIT = "PDF exceeds the preservation-check object limit.";
inline constexpr const char* PRESERVED_UNSUPPORTED = "Unsupported object found during PDF preservation verification.";

// Visit number of every dictionary, stream and array described in full within one element.
using SeenMap = std::unordered_map<ObjectKey, std::size_t, ObjectKeyHash>;

// One digest per element: catalog, document information, then each page in physical order.
using Fingerprint = std::vector<std::string>;

// The canonical form of `value` (any value as stored, a reference or the absent value
// included) at nesting `depth` below its element's top. Extends `seen`.
std::string _canonical(const Value& value, const PageMap& pages, SeenMap& seen, int depth = 0);

// The fingerprint of an admitted document. Reads the document and changes nothing.
Fingerprint _preserved(const Document& document);

}  // namespace ostrevane::core
