#pragma once

// A document admitted by the gate. It owns the bytes it was parsed from: QPDF reads objects
// and raw stream data lazily from that buffer, so the bytes must outlive every handle.
// Not copyable or movable; _reader hands it out on the heap.

#include "core/bytes.h"

#include <qpdf/QPDF.hh>
#include <qpdf/QPDFObjectHandle.hh>

#include <memory>
#include <string>
#include <vector>

namespace ostrevane::core {

struct Document {
    Document() = default;
    Document(const Document&) = delete;
    Document& operator=(const Document&) = delete;

    Bytes data;                  // declared before qpdf, so destroyed after it
    std::unique_ptr<QPDF> qpdf;  // parsed strictly from `data`
    std::string header_text;     // the file's first line, e.g. "%PDF-1.7"
    // The leaves of the page tree in physical order, each as stored in its parent's /Kids
    // (so a page carries its reference). A page listed twice appears twice.
    std::vector<QPDFObjectHandle> pages;

    int page_count() const { return static_cast<int>(pages.size()); }
};

}  // namespace ostrevane::core
