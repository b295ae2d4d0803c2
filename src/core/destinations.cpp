/*
 * Turns a bookmark's destination into the page value held in the page map, refusing whatever is
 * ambiguous or malformed. _named_destinations first gathers the names of the legacy dictionary and
 * of the name tree into one map, leaving their values unresolved. _destination_page then takes
 * that map and follows names and dictionaries until it meets an explicit array, whose page, view
 * and coordinates it checks. Both the tree walk and the resolution are bounded by a step or depth
 * limit and by sets of what was already met, so cyclic input ends in a PatchError.
 */
#include "core/destinations.h"

#include "core/errors.h"
#include "core/numbers.h"
#include "core/pdf_text.h"

#include <cmath>
#include <optional>
#include <string_view>
#include <unordered_set>
#include <vector>

namespace ostrevane::core {
namespace {

constexpr const char* BAD_TREE = "Cyclic or excessive named-destination tree.";
constexpr const char* AMBIGUOUS_TREE = "Ambiguous destination name tree.";
constexpr const char* ODD_PAIRS = "Incomplete named destination pair.";
constexpr const char* BAD_NAME = "Invalid named destination name.";
constexpr const char* DUPLICATE_NAME = "Duplicate named destinations are ambiguous.";
constexpr const char* MISSING_NAME = "A bookmark has a missing or cyclic named destination.";
constexpr const char* BAD_DEST_DICT = "Invalid or cyclic bookmark destination dictionary.";
constexpr const char* EXCESSIVE = "Excessive bookmark destination indirection.";
constexpr const char* NO_PAGE_DEST = "A bookmark has no supported page destination.";
constexpr const char* NOT_A_PAGE = "A bookmark does not resolve to a physical page in this PDF.";
constexpr const char* BAD_VIEW = "A bookmark has an unsupported or malformed destination view.";
constexpr const char* RECT_NEEDS_ALL = "A rectangle destination needs all four coordinates.";
constexpr const char* BAD_COORDINATE = "A bookmark destination contains invalid coordinates.";
constexpr const char* NON_FINITE = "A bookmark destination contains non-finite coordinates.";
constexpr const char* NEGATIVE_ZOOM = "A bookmark destination contains a negative zoom.";

constexpr int MAX_TREE_DEPTH = 128;
constexpr std::size_t MAX_TREE_NODES = 100000;  // visited before a node; one more is allowed
// The step that meets the final value counts too, so at most 128 names and dictionaries may come
// before it.
constexpr int MAX_RESOLUTION_STEPS = 129;

// The standard views and the length of the destination array each one needs.
struct View {
    std::string_view name;
    int length;
};
// The length counts the page and the view name as well: /XYZ has 5 for page, name, left, top and
// zoom.
constexpr View VIEWS[] = {{"/Fit", 2},  {"/FitB", 2},  {"/FitH", 3}, {"/FitV", 3},
                          {"/FitBH", 3}, {"/FitBV", 3}, {"/XYZ", 5}, {"/FitR", 6}};

// The name text of a text string or a name object (without its solidus); nothing for a byte
// string and for every other value.
std::optional<std::string> name_text(const Value& value) {
    if (!value) return std::nullopt;
    QPDFObjectHandle h = *value;
    // Dropping the solidus lets the name object /Intro and the text string Intro find the same map
    // entry; the legacy dictionary's keys are cut the same way.
    if (h.isName()) return h.getName().substr(1);
    if (h.isString()) return decode_pdf_text(h.getStringValue());
    return std::nullopt;
}

void add_destination(NamedDestinations& map, std::optional<std::string> name, QPDFObjectHandle destination) {
    if (!name) throw PatchError(BAD_NAME);
    // emplace leaves an existing entry alone and reports it. As both sources fill one map, a name
    // found in the legacy dictionary and again in the tree is refused too.
    if (!map.emplace(std::move(*name), destination).second) throw PatchError(DUPLICATE_NAME);
}

// Walks the /Names /Dests name tree depth first, last child first, without recursion. Each
// frame holds one node's /Kids array and how many of its elements are still to be taken, so
// the stack stays as deep as the tree, never as wide as it.
void walk_name_tree(NamedDestinations& map, const Value& root) {
    struct Frame {
        QPDFObjectHandle kids;
        int remaining;
        int depth;  // of the kids
    };
    std::vector<Frame> stack;
    KeySet visited;
    Value node = root;
    int depth = 0;
    for (;;) {
        // Checked before the node is read. A key met twice is refused whether it closes a cycle or
        // two parents share the node. The root has depth 0, so nodes up to 128 levels below it
        // pass.
        if (!visited.insert(_key(node)).second || depth > MAX_TREE_DEPTH || visited.size() > MAX_TREE_NODES + 1) {
            throw PatchError(BAD_TREE);
        }
        const Entries dict(_dict(node, "destination name tree"));
        Value names = dict.get("/Names");
        Value kids = dict.get("/Kids");
        if (names && kids) throw PatchError(AMBIGUOUS_TREE);
        if (names) {
            QPDFObjectHandle pairs = _array(names, "named destination pairs");
            int n = pairs.getArrayNItems();
            if (n % 2 != 0) throw PatchError(ODD_PAIRS);
            // Names sit at even positions, each followed by its destination: six elements give the
            // pairs 0/1, 2/3 and 4/5. The destination is stored as found, so a bad one matters
            // only when a bookmark leads to it.
            for (int i = 0; i < n; i += 2) {
                Value name = _object(pairs.getArrayItem(i), "destination name");
                add_destination(map, name_text(name), pairs.getArrayItem(i + 1));
            }
        }
        if (kids) {
            QPDFObjectHandle children = _array(kids, "name-tree children");
            // An empty /Kids array pushes no frame, so the walk goes on with the siblings still
            // waiting in the frames below.
            if (int n = children.getArrayNItems(); n > 0) stack.push_back(Frame{children, n, depth + 1});
        }
        while (!stack.empty() && stack.back().remaining == 0) stack.pop_back();
        if (stack.empty()) return;
        Frame& top = stack.back();
        // Counting down takes three kids as 2, 1, 0. The depth comes from the frame, since after
        // finished frames are popped the next node may lie on a higher level than the last one.
        node = top.kids.getArrayItem(--top.remaining);
        depth = top.depth;
    }
}

}  // namespace

NamedDestinations _named_destinations(Document& document) {
    NamedDestinations map;
    QPDFObjectHandle catalog = _dict(root_entry(*document.qpdf), "PDF catalog");

    if (has_key(catalog, "/Dests")) {
        QPDFObjectHandle legacy = _dict(entry(catalog, "/Dests"), "legacy destinations");
        QPDFObjectHandle d = legacy.isStream() ? legacy.getDict() : legacy;
        // The full map, because the other views of a dictionary leave out null-valued entries,
        // and a name mapped to null is still a name.
        for (auto& [key, value] : d.getDictAsMap()) add_destination(map, key.substr(1), value);
    }

    Value names = entry(catalog, "/Names");
    // A /Names entry that is directly null counts as absent, and the legacy names alone are
    // returned.
    if (!names || names->isDirectNull()) return map;
    QPDFObjectHandle names_dict = _dict(names, "catalog names");
    if (!has_key(names_dict, "/Dests")) return map;
    walk_name_tree(map, entry(names_dict, "/Dests"));
    return map;
}

int _destination_page(const Value& destination, const NamedDestinations& named, const PageMap& pages) {
    // Names and dictionaries may alternate along one chain, so each kind has its own record of
    // what was met and the loop handles both.
    std::unordered_set<std::string> names_met;
    KeySet dictionaries_met;
    Value current = destination;
    bool reached = false;
    for (int i = 0; i < MAX_RESOLUTION_STEPS && !reached; ++i) {
        current = _object(current, "bookmark destination");
        if (current && (current->isName() || current->isString())) {
            // A string that does not decode to text falls through, ends the loop as the final
            // value and is refused below for not being an array.
            if (auto text = name_text(current)) {
                auto found = named.find(*text);
                // The insertion is tried first, so a name that exists is still refused on its
                // second visit: with A leading to B and B back to A, the third step stops.
                if (!names_met.insert(*text).second || found == named.end()) throw PatchError(MISSING_NAME);
                current = found->second;
                continue;
            }
        }
        if (current && is_dict(*current)) {
            if (!dictionaries_met.insert(_key(current)).second || !has_key(*current, "/D")) {
                throw PatchError(BAD_DEST_DICT);
            }
            current = entry(*current, "/D");
            continue;
        }
        reached = true;
    }
    if (!reached) throw PatchError(EXCESSIVE);

    if (!current || !current->isArray() || current->getArrayNItems() < 2) throw PatchError(NO_PAGE_DEST);
    QPDFObjectHandle array = *current;
    const int length = array.getArrayNItems();

    // The first element is looked up by its _key as it stands, so the page map must be keyed the
    // same way.
    auto page = pages.find(_key(array.getArrayItem(0)));
    if (page == pages.end()) throw PatchError(NOT_A_PAGE);

    Value fit = _object(array.getArrayItem(1), "destination fit");
    const View* view = nullptr;
    if (fit && fit->isName()) {
        const std::string name = fit->getName();
        for (const View& v : VIEWS) {
            if (name == v.name) view = &v;
        }
    }
    // The length must match exactly: an /XYZ array of four elements is refused, not padded with a
    // missing zoom.
    if (view == nullptr || view->length != length) throw PatchError(BAD_VIEW);

    for (int i = 2; i < length; ++i) {
        Value coordinate = _object(array.getArrayItem(i), "destination coordinate");
        // In PDF a null coordinate leaves the viewer's current value unchanged, which has no
        // meaning for the sides of a rectangle.
        if (coordinate && coordinate->isNull()) {
            if (view->name == "/FitR") throw PatchError(RECT_NEEDS_ALL);
            continue;
        }
        if (!coordinate || !is_number(*coordinate)) throw PatchError(BAD_COORDINATE);
        if (!std::isfinite(number_value(*coordinate))) throw PatchError(NON_FINITE);
    }

    if (view->name == "/XYZ") {
        // The length check guarantees element 4, and the loop above has left only null or a finite
        // number there, so number_value can be applied. A zoom of zero passes.
        Value zoom = _object(array.getArrayItem(4), "destination zoom");
        if (zoom && !zoom->isNull() && number_value(*zoom) < 0) throw PatchError(NEGATIVE_ZOOM);
    }
    return page->second;
}

}  // namespace ostrevane::core
