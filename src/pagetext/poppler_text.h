#pragma once

// Page text with Poppler's own text output device, without Qt. Runs only in worker children:
// Poppler parses the file, which is untrusted until proved otherwise.

#include "core/page_text.h"

#include <memory>
#include <string_view>

class PDFDoc;
class TextOutputDev;

namespace ostrevane::pagetext {

// The text of a document that the gate has admitted. Poppler reads from `bytes`, which the
// caller keeps alive and unchanged for the object's whole life.
class PopplerText {
public:
    // Throws core::PatchError with TEXT_UNREADABLE when Poppler cannot open the bytes, or counts
    // other than `pages` pages in them (its page N must be the gate's page N).
    PopplerText(std::string_view bytes, int pages);
    ~PopplerText();
    PopplerText(const PopplerText&) = delete;
    PopplerText& operator=(const PopplerText&) = delete;

    // The text of one page, 1..pages, in reading order.
    core::PageText page(int number);

private:
    std::unique_ptr<PDFDoc> document_;
    std::unique_ptr<TextOutputDev> device_;
};

}  // namespace ostrevane::pagetext
