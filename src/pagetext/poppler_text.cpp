#include "pagetext/poppler_text.h"

#include "core/errors.h"
#include "pagetext/text_protocol.h"

#include <GlobalParams.h>
#include <PDFDoc.h>
#include <Stream.h>
#include <TextOutputDev.h>
#include <goo/GooString.h>

#include <array>
#include <string>
#include <utility>

namespace ostrevane::pagetext {
namespace {

// Poppler reports every oddity it meets as it goes; what matters here is only whether the text
// comes out, which the page record shows.
void ignore_poppler_error(ErrorCategory, Goffset, const char*) {}

// Poppler's settings, made once per process, before any document.
void prepare_poppler() {
    if (globalParams) return;
    globalParams = std::make_unique<GlobalParams>();
    globalParams->setErrQuiet(true);
    setErrorCallback(ignore_poppler_error);
}

// Font names of bold faces, as the files name them: the font's flags alone miss most of them
// (TeX's CMBX, and fonts embedded without a descriptor that says so).
bool bold_font(const TextWord& word) {
    const TextFontInfo* info = word.getFontInfo(0);
    if (info != nullptr && info->isBold()) return true;
    const GooString* name = word.getFontName(0);
    if (name == nullptr) return false;
    const std::string_view text(name->c_str(), static_cast<std::size_t>(name->getLength()));
    static constexpr std::array<std::string_view, 11> MARKS = {"Bold", "bold", "BOLD", "Black", "Heavy", "Semibold",
                                                               "Demi", "CMBX", "CMB10", "SFBX", "-Bd"};
    for (std::string_view mark : MARKS) {
        if (text.find(mark) != std::string_view::npos) return true;
    }
    return false;
}

std::string word_text(const TextWord& word) {
    const std::unique_ptr<GooString> text(word.getText());
    std::string utf8 = text ? text->toStr() : std::string();
    if (utf8.size() > static_cast<std::size_t>(core::MAX_WORD_BYTES)) {
        // Cut before a continuation byte, so the text stays UTF-8.
        std::size_t end = static_cast<std::size_t>(core::MAX_WORD_BYTES);
        while (end > 0 && (static_cast<unsigned char>(utf8[end]) & 0xC0) == 0x80) --end;
        utf8.resize(end);
    }
    return utf8;
}

}  // namespace

PopplerText::PopplerText(std::string_view bytes, int pages) {
    core::guarded(TEXT_UNREADABLE, [&] {
        prepare_poppler();
        // The stream reads the caller's bytes in place; the document owns the stream.
        auto* stream = new MemStream(bytes.data(), 0, static_cast<Goffset>(bytes.size()), Object(objNull));
        document_ = std::make_unique<PDFDoc>(stream);
        if (!document_->isOk() || document_->getNumPages() != pages) throw core::PatchError(TEXT_UNREADABLE);
        // Reading order, as pdftotext gives it by default; diagonal text is left out.
        device_ = std::make_unique<TextOutputDev>(nullptr, nullptr, false, 0, false, true);
        if (!device_->isOk()) throw core::PatchError(TEXT_UNREADABLE);
    });
}

PopplerText::~PopplerText() = default;

core::PageText PopplerText::page(int number) {
    core::PageText page;
    page.page = number;
    double width = document_->getPageCropWidth(number);
    double height = document_->getPageCropHeight(number);
    if (document_->getPageRotate(number) % 180 != 0) std::swap(width, height);
    page.width = core::round_points(width);
    page.height = core::round_points(height);

    // At 72 dots per inch the device's coordinates are the page's points, from the crop box's
    // top-left corner, the page's rotation applied.
    document_->displayPage(device_.get(), number, 72, 72, 0, false, true, false);
    int words = 0;
    int block_index = 0;
    for (const TextFlow* flow = device_->getFlows(); flow != nullptr; flow = flow->getNext()) {
        for (const TextBlock* block = flow->getBlocks(); block != nullptr; block = block->getNext(), ++block_index) {
            for (const TextLine* line = block->getLines(); line != nullptr; line = line->getNext()) {
                core::PageLine out;
                out.block = block_index;
                for (const TextWord* word = line->getWords(); word != nullptr; word = word->getNext()) {
                    if (words >= core::MAX_PAGE_WORDS) break;
                    core::PageWord record;
                    record.text = word_text(*word);
                    if (record.text.empty()) continue;
                    double x0 = 0, y0 = 0, x1 = 0, y1 = 0;
                    word->getBBox(&x0, &y0, &x1, &y1);
                    record.box = core::TextBox{core::round_points(x0), core::round_points(y0), core::round_points(x1),
                                               core::round_points(y1)};
                    record.size = core::round_points(word->getFontSize());
                    record.bold = bold_font(*word);
                    out.words.push_back(std::move(record));
                    ++words;
                }
                if (!out.words.empty()) page.lines.push_back(std::move(out));
            }
        }
    }
    return page;
}

}  // namespace ostrevane::pagetext
