/*
 * Flattens a PDF's bookmark tree into a preorder list of items with their depths, and throws
 * PatchError at the first inconsistent link or count, so no partial list is returned.
 * _outline_nodes checks the outline root and then starts one Walk, whose visit follows a sibling
 * chain and calls itself for each item with children. Links are compared by the identity of the
 * stored value, not by the content they lead to.
 */
#include "core/outline.h"

#include "core/errors.h"
#include "core/limits.h"

namespace ostrevane::core {
namespace {

constexpr const char* NEGATIVE_ROOT_COUNT = "Invalid negative root bookmark count.";
constexpr const char* ROOT_WITHOUT_FIRST = "An outline declares items but has no first item.";
constexpr const char* BAD_COUNT = "Invalid bookmark count.";
constexpr const char* COUNT_LIMIT = "Bookmark count exceeds the supported limit.";
constexpr const char* TOO_DEEP = "Bookmark nesting exceeds 32 levels.";
constexpr const char* INCOMPLETE_LINKS = "Incomplete first/last bookmark links.";
constexpr const char* REPEATED = "Repeated or cyclic bookmark links.";
constexpr const char* TOO_MANY = "PDFs may contain at most 10,000 bookmarks.";
constexpr const char* BAD_PARENT = "A bookmark has an invalid parent link.";
constexpr const char* BAD_PREV = "A bookmark has an invalid previous-item link.";
constexpr const char* CHILDREN_WITHOUT_FIRST = "A bookmark declares children but has no first child.";
constexpr const char* LAST_MISMATCH = "A bookmark last-item link does not match its sibling chain.";

// The state of one walk: every container and item met so far, and the items in preorder.
// Each item is entered once, so the work is linear in the items and stops at the 10,001st;
// the recursion follows nesting only, at most MAX_DEPTH + 1 calls deep.
class Walk {
public:
    // The root counts as met from the start, so a bookmark link that leads back to it is refused
    // as repeated.
    explicit Walk(const Value& outline_reference) { seen_.insert(_key(outline_reference)); }

    // A node's /Count: 0 when missing; an integer of magnitude at most MAX_BOOKMARKS.
    static long long count_of(const Entries& node) {
        // Only a missing key reads as 0. Entries keeps null-valued keys, so a /Count that is null
        // is refused as no integer.
        Value count = node.has("/Count") ? node.get("/Count") : Value(QPDFObjectHandle::newInteger(0));
        Value resolved = _object(count, "bookmark count");
        if (!resolved || !resolved->isInteger()) throw PatchError(BAD_COUNT);
        long long n = resolved->getIntValue();
        if (n > MAX_BOOKMARKS || n < -MAX_BOOKMARKS) throw PatchError(COUNT_LIMIT);
        return n;
    }

    // Walks the sibling chain of `container` (reached through `container_reference`) and,
    // depth first, every chain below it.
    void visit(const Entries& container, const Value& container_reference, int depth) {
        // Top-level items have depth 1, so depth 32 passes and the call for depth 33 throws before
        // it reads any link.
        if (depth > MAX_DEPTH) throw PatchError(TOO_DEEP);
        Value first = container.get("/First");
        Value last = container.get("/Last");
        if (_null(first) || _null(last)) throw PatchError(INCOMPLETE_LINKS);
        const ObjectKey container_key = _key(container_reference);

        Value current = first;
        Value previous;  // absent before the first item
        while (!_null(current)) {
            // The key is recorded before the item is read, which ends a /Next loop at its first
            // repeat. The set spans the whole walk, so an item reached from two different parents
            // is refused too.
            if (!seen_.insert(_key(current)).second) throw PatchError(REPEATED);
            QPDFObjectHandle item = _dict(current, "bookmark");
            const Entries entries(item);
            long long declared = count_of(entries);
            if (result_.size() >= static_cast<std::size_t>(MAX_BOOKMARKS)) throw PatchError(TOO_MANY);

            Value parent = entries.get("/Parent");
            if (_null(parent) || _key(parent) != container_key) throw PatchError(BAD_PARENT);

            Value prev = entries.get("/Prev");
            bool prev_ok = previous ? !_null(prev) && _key(prev) == _key(previous) : _null(prev);
            if (!prev_ok) throw PatchError(BAD_PREV);

            // Added before its children are visited, which gives the preorder: A with child B,
            // followed by sibling C, yields A at 1, B at 2, C at 1.
            result_.push_back(OutlineNode{depth, item});

            // Presence decides here, not value: a null /First still enters visit, which refuses it
            // as an incomplete link.
            if (entries.has("/First")) {
                visit(entries, current, depth + 1);
            } else if (entries.has("/Last") || declared != 0) {
                throw PatchError(CHILDREN_WITHOUT_FIRST);
            }
            previous = current;
            current = entries.get("/Next");
        }
        // The loop has run at least once, since /First was not null, so previous holds the final
        // item of the chain.
        if (_key(previous) != _key(last)) throw PatchError(LAST_MISMATCH);
    }

    std::vector<OutlineNode> take() { return std::move(result_); }

private:
    KeySet seen_;
    std::vector<OutlineNode> result_;
};

}  // namespace

std::vector<OutlineNode> _outline_nodes(Document& document) {
    QPDFObjectHandle catalog = _dict(root_entry(*document.qpdf), "PDF catalog");
    // A catalog without the key has no bookmarks, but a null-valued /Outlines counts as present
    // and fails in _dict below.
    if (!has_key(catalog, "/Outlines")) return {};
    Value outline_reference = entry(catalog, "/Outlines");
    const Entries outline(_dict(outline_reference, "outline root"));

    long long root_count = Walk::count_of(outline);
    if (root_count < 0) throw PatchError(NEGATIVE_ROOT_COUNT);
    if (!outline.has("/First")) {
        if (outline.has("/Last") || root_count != 0) throw PatchError(ROOT_WITHOUT_FIRST);
        return {};
    }

    Walk walk(outline_reference);
    walk.visit(outline, outline_reference, 1);
    return walk.take();
}

}  // namespace ostrevane::core
