/*
 * Answers two requests of a worker child: the text of a range of pages, and where given titles
 * occur on those pages. Both handlers check the number of arguments, then go through one helper
 * that admits the file, checks the range and opens Poppler on the admitted bytes. They read the
 * pages in ascending order, so entry i of a result belongs to page first + i.
 */
#include "pagetext/text_operations.h"

#include "core/digest.h"
#include "core/errors.h"
#include "core/files.h"
#include "core/gate.h"
#include "core/limits.h"
#include "core/record_fields.h"
#include "core/records_json.h"
#include "core/title_finding.h"
#include "core/utf8.h"
#include "pagetext/poppler_text.h"
#include "pagetext/text_protocol.h"

#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace ostrevane::pagetext {
namespace {

// The pages asked of an admitted file, and Poppler reading exactly the bytes the gate admitted.
struct Opened {
    // Declared before `text` so that it is destroyed after it: Poppler reads from these bytes for
    // as long as it exists.
    core::Bytes bytes;
    int first = 1;
    int last = 1;
    std::unique_ptr<PopplerText> text;
};

// The first page is the lower bound for the last, so 5 to 4 is refused before the file is read;
// only the page count needs the file.
Opened open(const core::Json& path, const core::Json& digest, const core::Json& first, const core::Json& last) {
    const int from = core::fields::whole(first, "first page", 1, core::MAX_PAGES);
    const int to = core::fields::whole(last, "last page", from, core::MAX_PAGES);
    std::unique_ptr<core::Document> document = core::_reader(core::_bytes_as_hashed(core::_path(core::path_argument(path)), core::fields::text(digest, "digest")));
    const int pages = document->page_count();
    if (to > pages) throw std::invalid_argument("The last page must lie within the file's " + std::to_string(pages) + " pages.");
    // Only the bytes are needed from here on: the parsed objects go before Poppler parses.
    document->pages.clear();
    document->qpdf.reset();
    Opened opened{std::move(document->data), from, to, nullptr};
    // The view is taken after the move, from the member that outlives this call, because
    // `document` ends here.
    opened.text = std::make_unique<PopplerText>(opened.bytes.view(), pages);
    return opened;
}

std::vector<std::string> titles_of(const core::Json& value) {
    const core::Json& list = core::fields::list(value, "titles");
    if (list.size() > static_cast<std::size_t>(core::MAX_BOOKMARKS)) {
        throw std::invalid_argument("At most 10,000 titles can be searched at once.");
    }
    std::vector<std::string> titles;
    titles.reserve(list.size());
    for (const core::Json& title : list) {
        titles.push_back(core::fields::text(title, "title"));
        // Counted in code points, not bytes: 3,000 two-byte characters pass although they fill
        // 6,000 bytes.
        if (core::code_point_count(titles.back()) > static_cast<std::size_t>(core::MAX_TITLE)) {
            throw std::invalid_argument("A title must be at most 4,096 characters long.");
        }
    }
    return titles;
}

}  // namespace

core::Json page_text(const core::Json& args) {
    worker::fit_arguments(PAGE_TEXT_OPERATION, args, 4, 4);
    Opened opened = open(args[0], args[1], args[2], args[3]);
    core::Json pages = core::Json::array();
    std::size_t words = 0;
    for (int number = opened.first; number <= opened.last; ++number) {
        core::PageText page = opened.text->page(number);
        for (const core::PageLine& line : page.lines) words += line.words.size();
        // The total runs over the whole range and is checked before the page is added; exactly
        // MAX_RESULT_WORDS still passes.
        if (words > static_cast<std::size_t>(MAX_RESULT_WORDS)) throw core::PatchError(TEXT_TOO_LARGE);
        pages.push_back(core::page_text_record(page));
    }
    return pages;
}

core::Json find_titles(const core::Json& args) {
    worker::fit_arguments(FIND_TITLES_OPERATION, args, 5, 5);
    // Built before the file is opened, so a malformed list is refused without reading it, and once
    // for all pages.
    const core::TitleSet titles(titles_of(args[2]));
    Opened opened = open(args[0], args[1], args[3], args[4]);
    core::Json pages = core::Json::array();
    for (int number = opened.first; number <= opened.last; ++number) {
        pages.push_back(core::findings_record(core::find_titles(opened.text->page(number), titles)));
    }
    return pages;
}

worker::ExtraOperations operations() {
    return {{PAGE_TEXT_OPERATION, page_text}, {FIND_TITLES_OPERATION, find_titles}};
}

}  // namespace ostrevane::pagetext
