/*
 * Checks how _outline_nodes walks a PDF outline: the order and depths it gives, what it accepts as
 * empty, and the sentence it refuses a broken outline with. OutlineFixture lays out bookmarks from
 * a list of depths, a test edits the catalog, root or items as PDF text, and document() turns the
 * result into a parsed document. Those edits must come before document(); the ten-thousand-item
 * test instead changes the parsed objects through QPDF. Where an item has two faults at once, the
 * expected sentence also fixes which check runs first.
 */
#include "core/outline.h"
#include "core/outline_fixture.h"
#include "support/expect.h"

#include <qpdf/QPDF.hh>

#include <functional>
#include <utility>
#include <vector>

using namespace ostrevane::core;
using namespace ostrevane::testing;

namespace {

// Copies titles into strings, so the result stays usable after the local document, which the item
// handles belong to, is gone.
std::vector<std::pair<int, std::string>> walk(OutlineFixture& fx) {
    auto doc = fx.document();
    std::vector<std::pair<int, std::string>> out;
    for (auto node : _outline_nodes(*doc)) {
        out.emplace_back(node.depth, node.item.getKey("/Title").getStringValue());
    }
    return out;
}

// One depth per item, each a level below the one before: chain(3) gives {1, 2, 3}, a single branch
// of only children. A depth of 0 gives no items.
std::vector<int> chain(int depth) {
    std::vector<int> depths;
    for (int d = 1; d <= depth; ++d) depths.push_back(d);
    return depths;
}

}  // namespace

// Depths {1, 2, 2, 1} make B2 and B3 children of B1, and B4 its sibling; the children must come
// out before B4.
TEST(OutlineNodes, GivesItemsDepthFirstWithTheirDepths) {
    OutlineFixture fx(1, {1, 2, 2, 1});
    EXPECT_EQ(walk(fx), (std::vector<std::pair<int, std::string>>{{1, "B1"}, {2, "B2"}, {2, "B3"}, {1, "B4"}}));
}

TEST(OutlineNodes, EmptyOutlines) {
    struct Case {
        const char* name;
        std::function<void(OutlineFixture&)> change;
    };
    // A missing /Outlines counts as no bookmarks, whereas a null one is refused in the next test:
    // presence of the key decides, not just its value.
    const std::vector<Case> cases = {
        {"no /Outlines in the catalog", [](OutlineFixture& fx) { fx.catalog.erase("/Outlines"); }},
        {"outline without /First, /Last or /Count", [](OutlineFixture&) {}},
        {"outline with /Count 0", [](OutlineFixture& fx) { fx.root["/Count"] = "0"; }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        OutlineFixture fx(1, {});
        c.change(fx);
        EXPECT_TRUE(walk(fx).empty());
    }
}

TEST(OutlineNodes, RefusesBrokenOutlines) {
    struct Case {
        const char* name;
        std::vector<int> depths;
        // Applied to a freshly built outline, so a row's edit is the only departure from what the
        // fixture lays out. Item indexes are zero-based: items[0] is B1.
        std::function<void(OutlineFixture&)> change;
        const char* sentence;
    };
    // Several rows depend on the order of checks. A /Next back to the first item, or an item
    // shared by two parents, also has a wrong /Prev or /Parent, yet repetition is reported first.
    // The outline itself counts as already met, so a /First naming it is a repetition too. For the
    // root, a missing /First and a null one give different sentences. In the final row the outline
    // is a direct dictionary, keyed by identity, so an item's /Parent reference can't match it.
    const std::vector<Case> cases = {
        {"null /Outlines", {1}, [](OutlineFixture& fx) { fx.catalog["/Outlines"] = "null"; },
         "Invalid outline root dictionary."},
        {"/Outlines an array", {1}, [](OutlineFixture& fx) { fx.catalog["/Outlines"] = "[]"; },
         "Invalid outline root dictionary."},
        {"root /Count -1 without items", {}, [](OutlineFixture& fx) { fx.root["/Count"] = "-1"; },
         "Invalid negative root bookmark count."},
        {"root /Count 2 without /First", {}, [](OutlineFixture& fx) { fx.root["/Count"] = "2"; },
         "An outline declares items but has no first item."},
        {"root /Last without /First", {1}, [](OutlineFixture& fx) { fx.root.erase("/First"); },
         "An outline declares items but has no first item."},
        {"root /First null with /Last", {1}, [](OutlineFixture& fx) { fx.root["/First"] = "null"; },
         "Incomplete first/last bookmark links."},
        {"root without /Last", {1}, [](OutlineFixture& fx) { fx.root.erase("/Last"); },
         "Incomplete first/last bookmark links."},
        {"root /Count 2.0", {1}, [](OutlineFixture& fx) { fx.root["/Count"] = "2.0"; }, "Invalid bookmark count."},
        {"item /Count true", {1}, [](OutlineFixture& fx) { fx.items[0]["/Count"] = "true"; },
         "Invalid bookmark count."},
        {"item /Count null", {1}, [](OutlineFixture& fx) { fx.items[0]["/Count"] = "null"; },
         "Invalid bookmark count."},
        {"item /Count 10001", {1}, [](OutlineFixture& fx) { fx.items[0]["/Count"] = "10001"; },
         "Bookmark count exceeds the supported limit."},
        {"item /Count -10001", {1}, [](OutlineFixture& fx) { fx.items[0]["/Count"] = "-10001"; },
         "Bookmark count exceeds the supported limit."},
        {"item is not a dictionary", {1},
         [](OutlineFixture& fx) { fx.raw[fx.numbers[0]] = "[1 2]"; },
         "Invalid bookmark dictionary."},
        {"item /Count -1 without /First", {1}, [](OutlineFixture& fx) { fx.items[0]["/Count"] = "-1"; },
         "A bookmark declares children but has no first child."},
        {"item /Last without /First", {1}, [](OutlineFixture& fx) { fx.items[0]["/Last"] = fx.item(0); },
         "A bookmark declares children but has no first child."},
        {"item without /Parent", {1}, [](OutlineFixture& fx) { fx.items[0].erase("/Parent"); },
         "A bookmark has an invalid parent link."},
        {"item /Parent null", {1}, [](OutlineFixture& fx) { fx.items[0]["/Parent"] = "null"; },
         "A bookmark has an invalid parent link."},
        {"child's /Parent names the outline", {1, 2}, [](OutlineFixture& fx) { fx.items[1]["/Parent"] = fx.outline(); },
         "A bookmark has an invalid parent link."},
        {"first item with a /Prev", {1, 1}, [](OutlineFixture& fx) { fx.items[0]["/Prev"] = fx.page(1); },
         "A bookmark has an invalid previous-item link."},
        {"second item without /Prev", {1, 1}, [](OutlineFixture& fx) { fx.items[1].erase("/Prev"); },
         "A bookmark has an invalid previous-item link."},
        {"second item /Prev null", {1, 1}, [](OutlineFixture& fx) { fx.items[1]["/Prev"] = "null"; },
         "A bookmark has an invalid previous-item link."},
        {"third item /Prev names the first", {1, 1, 1}, [](OutlineFixture& fx) { fx.items[2]["/Prev"] = fx.item(0); },
         "A bookmark has an invalid previous-item link."},
        {"last /Next back to the first", {1, 1}, [](OutlineFixture& fx) { fx.items[1]["/Next"] = fx.item(0); },
         "Repeated or cyclic bookmark links."},
        {"item /First names the outline", {1},
         [](OutlineFixture& fx) { fx.items[0]["/First"] = fx.outline(), fx.items[0]["/Last"] = fx.outline(); },
         "Repeated or cyclic bookmark links."},
        {"item /First names itself", {1},
         [](OutlineFixture& fx) { fx.items[0]["/First"] = fx.item(0), fx.items[0]["/Last"] = fx.item(0); },
         "Repeated or cyclic bookmark links."},
        {"an item shared by two parents", {1, 2, 1, 2},
         [](OutlineFixture& fx) { fx.items[2]["/First"] = fx.item(1), fx.items[2]["/Last"] = fx.item(1); },
         "Repeated or cyclic bookmark links."},
        {"root /Last names the first of two", {1, 1}, [](OutlineFixture& fx) { fx.root["/Last"] = fx.item(0); },
         "A bookmark last-item link does not match its sibling chain."},
        {"child chain ends early", {1, 2, 2},
         [](OutlineFixture& fx) { fx.items[1].erase("/Next"); },
         "A bookmark last-item link does not match its sibling chain."},
        {"/Next to a missing object", {1}, [](OutlineFixture& fx) { fx.items[0]["/Next"] = "999 0 R"; },
         "Invalid bookmark dictionary."},
        {"outline dictionary stored in the catalog", {1},
         [](OutlineFixture& fx) { fx.catalog["/Outlines"] = dictionary(fx.root); },
         "A bookmark has an invalid parent link."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        OutlineFixture fx(2, c.depths);
        c.change(fx);
        auto doc = fx.document();
        EXPECT_PATCH_ERROR(_outline_nodes(*doc), c.sentence);
    }
}

// The count limit is inclusive both ways: 10000 and -10000 pass here, 10001 and -10001 are refused
// above.
TEST(OutlineNodes, AcceptsBoundaryCountsAndNullEnds) {
    OutlineFixture fx(1, {1, 2, 1});
    fx.items[0]["/Count"] = "-10000";  // a closed item
    // Only three items exist, so a declared count needn't agree with the real number.
    fx.root["/Count"] = "10000";
    // At the ends of a sibling chain, a null /Next or /Prev reads as no link.
    fx.items[2]["/Next"] = "null";
    fx.items[0]["/Prev"] = "null";
    EXPECT_EQ(walk(fx).size(), 3u);
}

TEST(OutlineNodes, NestingStopsAtThirtyTwoLevels) {
    OutlineFixture deep(1, chain(32));
    auto nodes = walk(deep);
    ASSERT_EQ(nodes.size(), 32u);
    EXPECT_EQ(nodes.back().first, 32);

    // On level 32 the mere presence of /First is refused, even when null, so the nesting check
    // comes before the child is looked at.
    for (const char* first : {"null", "3 0 R"}) {
        SCOPED_TRACE(first);
        OutlineFixture fx(1, chain(32));
        // Index 31 is the item at depth 32, the deepest one allowed.
        fx.items[31]["/First"] = first;
        auto doc = fx.document();
        EXPECT_PATCH_ERROR(_outline_nodes(*doc), "Bookmark nesting exceeds 32 levels.");
    }
}

TEST(OutlineNodes, TenThousandItemsAndNoMore) {
    // One document of 10,001 items, parsed once and then changed in memory for each case.
    std::vector<int> depths(10001, 1);
    // Makes the second item a child of the first, so the limit has to count items over all levels:
    // the top level alone holds just 10,000.
    depths[1] = 2;  // some nesting too
    OutlineFixture fx(1, depths);
    fx.root["/Count"] = "10";
    auto doc = fx.document();
    QPDF& q = *doc->qpdf;
    // Handles from getObjectByID share the document's own object, so a change made through one is
    // seen by the next _outline_nodes call. Indexes are zero-based: item(10000) is the 10,001st.
    auto item = [&](std::size_t i) { return q.getObjectByID(fx.numbers.at(i), 0); };

    // The 10,001st item is also wrongly linked: the limit is reported first.
    item(10000).replaceKey("/Parent", item(0));
    EXPECT_PATCH_ERROR(_outline_nodes(*doc), "PDFs may contain at most 10,000 bookmarks.");

    // An invalid count on the 10,001st item is found before the limit.
    item(10000).replaceKey("/Count", QPDFObjectHandle::parse("1.5"));
    // The wrong /Parent from the step before is still in place, so together the two steps fix the
    // order for one item: count, then limit, then parent link.
    EXPECT_PATCH_ERROR(_outline_nodes(*doc), "Invalid bookmark count.");

    // Cutting the chain after the 10,000th item gives them all back.
    item(9999).removeKey("/Next");
    // The root's /Last has to move along with the cut, or the walk would end on an item that /Last
    // doesn't name and be refused. The 10,001st item, with both its faults, is then no longer
    // reached.
    q.getObjectByID(fx.outline_number, 0).replaceKey("/Last", item(9999));
    EXPECT_EQ(_outline_nodes(*doc).size(), 10000u);
}
