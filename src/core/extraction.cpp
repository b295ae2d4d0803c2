/*
 * Turns the outline of an admitted PDF into validated bookmark rows and pairs them with the file's
 * path, digest and page count. Each outline node's dictionary passes through helpers that yield
 * its destination, title, color and style; the destination is then resolved to a physical page
 * through maps built once per document. A helper refuses by throwing PatchError, so the first bad
 * bookmark ends the extraction and no partial list is returned.
 */
#include "core/extraction.h"

#include "core/destinations.h"
#include "core/digest.h"
#include "core/errors.h"
#include "core/files.h"
#include "core/gate.h"
#include "core/numbers.h"
#include "core/objects.h"
#include "core/outline.h"
#include "core/pdf_text.h"

#include <cmath>

namespace ostrevane::core {
namespace {

constexpr const char* CANNOT_READ_BOOKMARKS = "Cannot safely read all PDF bookmarks.";
constexpr const char* ADDITIONAL_ACTIONS = "Additional bookmark actions are unsupported.";
constexpr const char* ONE_DESTINATION = "Every bookmark needs exactly one local page destination.";
constexpr const char* ONLY_GOTO =
    "Only local GoTo bookmarks are supported; links, JavaScript and remote actions are refused.";
constexpr const char* GOTO_WITHOUT_D = "A bookmark GoTo action is missing its destination.";
constexpr const char* BAD_TITLE = "A bookmark has an unreadable or missing text title.";
constexpr const char* COLOR_ARITY = "A bookmark color must have three RGB components.";
constexpr const char* BAD_COMPONENT = "Invalid bookmark color component.";
constexpr const char* COMPONENT_RANGE = "Bookmark color components must be between 0 and 1.";
constexpr const char* BAD_STYLE = "Unsupported bookmark style flags.";

constexpr long long ITALIC = 1;
constexpr long long BOLD = 2;

// The item's destination as stored: its /Dest, or the /D of its local go-to action.
Value destination_of(const Entries& item) {
    if (item.has("/AA")) throw PatchError(ADDITIONAL_ACTIONS);
    Value action = item.get("/A");
    Value dest = item.get("/Dest");
    // Equal means both present or both absent, so an item with /A and /Dest together is refused
    // just like one with neither.
    if (action.has_value() == dest.has_value()) throw PatchError(ONE_DESTINATION);
    if (!action) return dest;
    const Entries go_to(_dict(action, "bookmark action"));
    // /Next chains further actions after this one, so even a local /GoTo is refused when it has
    // one.
    if (!is_stored_name(go_to.get("/S"), "/GoTo") || go_to.has("/Next")) throw PatchError(ONLY_GOTO);
    Value d = go_to.get("/D");
    if (!d) throw PatchError(GOTO_WITHOUT_D);
    return d;
}

std::string title_of(const Entries& item) {
    Value title = _object(item.get("/Title"), "bookmark title");
    std::optional<std::string> text;
    if (title && title->isString()) text = decode_pdf_text(title->getStringValue());
    // A missing title, a value that is not a string and text that cannot be decoded all end here.
    if (!text) throw PatchError(BAD_TITLE);
    return std::move(*text);
}

// "#RRGGBB" from /C: each component times 255, rounded half to even.
std::string color_of(const Entries& item) {
    Value c = item.get("/C");
    if (!c) return "#000000";
    QPDFObjectHandle components = _array(c, "bookmark color");
    if (components.getArrayNItems() != 3) throw PatchError(COLOR_ARITY);
    static constexpr char digits[] = "0123456789ABCDEF";
    std::string color = "#";
    for (int i = 0; i < 3; ++i) {
        Value component = _object(components.getArrayItem(i), "color component");
        if (!component || !is_number(*component)) throw PatchError(BAD_COMPONENT);
        double value = number_value(*component);
        // NaN compares false with both bounds, so the range test alone would let it through to the
        // cast below.
        if (!std::isfinite(value) || value < 0.0 || value > 1.0) throw PatchError(COMPONENT_RANGE);
        // nearbyint under the default rounding mode sends ties to the even neighbour, so
        // 0.3 * 255 = 76.5 gives 76, as viewers and the writer's own round trip expect.
        auto byte = static_cast<unsigned>(std::nearbyint(value * 255.0));
        // The range check keeps the byte within 0 to 255, so both indexes stay inside the table;
        // 76 is 0x4C and gives "4C".
        color.push_back(digits[byte >> 4]);
        color.push_back(digits[byte & 0xF]);
    }
    return color;
}

long long style_of(const Entries& item) {
    Value flags = item.get("/F");
    // An absent /F counts as 0, plain style, and takes the same path as a stored value.
    if (!flags) flags = QPDFObjectHandle::newInteger(0);
    Value resolved = _object(flags, "bookmark style");
    if (!resolved || !resolved->isInteger()) throw PatchError(BAD_STYLE);
    long long value = resolved->getIntValue();
    // BOLD | ITALIC is 3, so 0 to 3 pass; 4 sets a bit outside the two and is refused.
    if (value < 0 || value > (BOLD | ITALIC)) throw PatchError(BAD_STYLE);
    return value;
}

}  // namespace

Rows _extract_rows(Document& document) {
    std::vector<OutlineNode> items = _outline_nodes(document);
    // Without bookmarks the maps are not built, so a fault in the named destinations refuses
    // nothing here.
    if (items.empty()) return {};
    // Both maps are built before any item is looked at, so a fault in either refuses the
    // document even where no bookmark leads.
    NamedDestinations named = _named_destinations(document);
    PageMap pages = _page_map(document);

    Rows rows;
    rows.reserve(items.size());
    for (const OutlineNode& node : items) {
        const Entries item(node.item);
        Value destination = destination_of(item);
        std::string title = title_of(item);
        std::string color = color_of(item);
        long long flags = style_of(item);
        // Resolved last, so a fault in the title, color or style is reported before one met here.
        int page = _destination_page(destination, named, pages);
        rows.push_back(BookmarkRow{node.depth, std::move(title), page, std::move(color), (flags & BOLD) != 0,
                                   (flags & ITALIC) != 0});
    }
    return _validate_rows(std::move(rows), document.page_count(), EmptyRows::allow);
}

SourceInfo read_pdf(const std::filesystem::path& path) {
    std::filesystem::path resolved = _path(path);
    std::unique_ptr<Document> document = _reader(_bytes(resolved));
    // Resolving, reading and parsing stay outside the guard, so their failures are not relabelled
    // as bookmark problems. Inside it a PatchError keeps its own sentence, and any other exception
    // becomes CANNOT_READ_BOOKMARKS.
    return guarded(CANNOT_READ_BOOKMARKS, [&] {
        Rows rows = _extract_rows(*document);
        // The digest is of the very bytes that were parsed.
        return SourceInfo{resolved, sha256_hex(document->data), document->page_count(), std::move(rows)};
    });
}

}  // namespace ostrevane::core
