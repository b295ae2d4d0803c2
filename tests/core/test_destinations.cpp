/*
 * Checks how a bookmark destination is turned into a page number. _page_map numbers the physical
 * pages from 1, _named_destinations gathers names from the catalog's /Dests dictionary and from
 * the /Names tree into one map, and _destination_page follows a value through that map and through
 * /D dictionaries until it reaches a page array. The tests describe small PDFs as text through
 * OutlineFixture, so catalog and raw entries are set before document() is called. Refusals are
 * compared by sentence, which also shows which of several faults is met first.
 */
#include "core/destinations.h"
#include "core/outline_fixture.h"
#include "support/expect.h"

#include <qpdf/QPDF.hh>

#include <functional>
#include <string>
#include <vector>

using namespace ostrevane::core;
using namespace ostrevane::testing;

namespace {

// A count of zero or less gives an empty string.
std::string repeat(const std::string& s, int n) {
    std::string out;
    for (int i = 0; i < n; ++i) out += s;
    return out;
}

// Name-tree root whose /Kids hold `nodes` empty leaves, so the tree has nodes + 1 nodes.
std::string wide_tree(int nodes) { return "<< /Kids [" + repeat("<< >> ", nodes) + "] >>"; }

// Adds a chain of name-tree nodes root -> ... -> leaf where the leaf lies at `depth`; returns the root.
int deep_tree(OutlineFixture& fx, int depth) {
    // The leaf is added first, because a parent needs the object number of its child.
    int child = fx.add("<< /Names [(Deep) [" + fx.page(1) + " /Fit]] >>");
    // Runs depth times and wraps the last node in a new parent each time: depth 2 gives the leaf,
    // a node at depth 1 and the root at depth 0. With depth 0 the loop does not run and the leaf
    // itself is the root.
    for (int d = depth - 1; d >= 0; --d) child = fx.add("<< /Kids [" + ref(child) + "] >>");
    return child;
}

}  // namespace

TEST(PageMap, NumbersPagesAndRefusesARepeatedPage) {
    OutlineFixture fx(3, {});
    auto doc = fx.document();
    PageMap pages = _page_map(*doc);
    ASSERT_EQ(pages.size(), 3u);
    for (int n = 1; n <= 3; ++n) {
        // In the fixture, page n is object 2 + n with generation 0, so objects 3, 4 and 5 are
        // pages 1, 2 and 3. The map is keyed by object and its values start at 1.
        EXPECT_EQ(pages.at(_key(doc->qpdf->getObjectByID(2 + n, 0))), n);
    }

    // The gate refuses such a page tree; the map refuses it on its own as well.
    doc->pages.push_back(doc->pages.front());
    // The list now has four entries, and the fourth has the same key as the first. Numbering it
    // would give one object two page numbers, 1 and 4.
    EXPECT_PATCH_ERROR(_page_map(*doc), "The PDF contains repeated physical page references.");
}

TEST(NamedDestinations, CollectsLegacyAndNameTreeEntries) {
    OutlineFixture fx(2, {});
    // The leaf holds two names: (Tree) with a bare reference, and <FEFF0055>, which is UTF-16BE
    // text for U, with an array. The lookup below asks for "U", so the keys are decoded text and
    // not raw bytes.
    int leaf = fx.add("<< /Names [(Tree) 9 0 R <FEFF0055> [" + fx.page(2) + " /Fit]] >>");
    // An entry whose value is null still takes up its name, so Null has to appear in the result.
    fx.catalog["/Dests"] = "<< /Legacy [" + fx.page(1) + " /Fit] /Null null >>";
    fx.catalog["/Names"] = "<< /Dests << /Kids [" + ref(leaf) + "] >> >>";
    auto doc = fx.document();
    NamedDestinations named = _named_destinations(*doc);
    // Both sources share one map: Legacy and Null come from /Dests, Tree and U from the name tree.
    ASSERT_EQ(named.size(), 4u);
    EXPECT_TRUE(named.at("Legacy").isArray());
    EXPECT_TRUE(named.at("Null").isNull());
    // Stored as found: the reference stays a reference, even to an object that is missing.
    EXPECT_TRUE(named.at("Tree").isIndirect());
    EXPECT_EQ(named.at("Tree").getObjGen().getObj(), 9);
    EXPECT_TRUE(named.at("U").isArray());
}

// Having no names is a normal result and gives an empty map, not a refusal. A null catalog /Names
// counts as none here, whereas a null legacy /Dests and a null tree root are refused in the next
// test.
TEST(NamedDestinations, EmptyWhenThereAreNone) {
    struct Case {
        const char* name;
        std::function<void(OutlineFixture&)> change;
    };
    const std::vector<Case> cases = {
        {"no /Dests, no /Names", [](OutlineFixture&) {}},
        {"/Names without /Dests", [](OutlineFixture& fx) { fx.catalog["/Names"] = "<< /AP << >> >>"; }},
        {"/Names null", [](OutlineFixture& fx) { fx.catalog["/Names"] = "null"; }},
        {"empty legacy dictionary", [](OutlineFixture& fx) { fx.catalog["/Dests"] = "<< >>"; }},
        {"name-tree node with neither /Names nor /Kids",
         [](OutlineFixture& fx) { fx.catalog["/Names"] = "<< /Dests << /Limits [(a) (b)] >> >>"; }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        OutlineFixture fx(1, {});
        c.change(fx);
        auto doc = fx.document();
        EXPECT_TRUE(_named_destinations(*doc).empty());
    }
}

// Malformed structure and names that could mean two things are refused instead of being skipped or
// settled by the last entry. Each case starts from a fresh one-page document, so its change to the
// catalog is the one fault that can be reported.
TEST(NamedDestinations, RefusesBrokenOrAmbiguousNames) {
    struct Case {
        const char* name;
        std::function<void(OutlineFixture&)> change;
        const char* sentence;
    };
    // Puts the given text under /Dests, so a tree root can be written inline or passed as a
    // reference. The cases capture this lambda by reference, so it has to stay alive until the
    // loop below has run them.
    auto tree = [](const std::string& dests) { return "<< /Dests " + dests + " >>"; };
    const std::vector<Case> cases = {
        {"legacy /Dests null", [](OutlineFixture& fx) { fx.catalog["/Dests"] = "null"; },
         "Invalid legacy destinations dictionary."},
        {"legacy /Dests an array", [](OutlineFixture& fx) { fx.catalog["/Dests"] = "[]"; },
         "Invalid legacy destinations dictionary."},
        {"catalog /Names a number", [](OutlineFixture& fx) { fx.catalog["/Names"] = "5"; },
         "Invalid catalog names dictionary."},
        {"catalog /Names a reference to nothing", [](OutlineFixture& fx) { fx.catalog["/Names"] = "999 0 R"; },
         "Invalid catalog names dictionary."},
        {"tree root null", [&](OutlineFixture& fx) { fx.catalog["/Names"] = tree("null"); },
         "Invalid destination name tree dictionary."},
        {"/Names not an array", [&](OutlineFixture& fx) { fx.catalog["/Names"] = tree("<< /Names 4 >>"); },
         "Invalid named destination pairs array."},
        {"/Kids not an array", [&](OutlineFixture& fx) { fx.catalog["/Names"] = tree("<< /Kids << >> >>"); },
         "Invalid name-tree children array."},
        {"kid not a dictionary", [&](OutlineFixture& fx) { fx.catalog["/Names"] = tree("<< /Kids [5] >>"); },
         "Invalid destination name tree dictionary."},
        {"legacy Intro and tree (Intro)",
         [&](OutlineFixture& fx) {
             // A legacy name object and a tree string come to the same key, so /Intro and (Intro)
             // collide although both lead to the same page.
             fx.catalog["/Dests"] = "<< /Intro [" + fx.page(1) + " /Fit] >>";
             fx.catalog["/Names"] = tree("<< /Names [(Intro) [" + fx.page(1) + " /Fit]] >>");
         },
         "Duplicate named destinations are ambiguous."},
        {"legacy name mapped to null and the same name in the tree",
         [&](OutlineFixture& fx) {
             // The null value does not free the name for the tree. The pair [/Intro 0] also uses a
             // name object as its key, and that is compared like a string key.
             fx.catalog["/Dests"] = "<< /Intro null >>";
             fx.catalog["/Names"] = tree("<< /Names [/Intro 0] >>");
         },
         "Duplicate named destinations are ambiguous."},
        {"the same name in two leaves",
         [&](OutlineFixture& fx) {
             // The byte strings differ, but <FEFF0041> decodes to A just like (A). Duplicates are
             // therefore found after decoding, and across leaves.
             fx.catalog["/Names"] = tree("<< /Kids [<< /Names [(A) 1] >> << /Names [<FEFF0041> 2] >>] >>");
         },
         "Duplicate named destinations are ambiguous."},
        {"/Kids lists the same child twice",
         [&](OutlineFixture& fx) {
             // There is no loop here: the second visit to the same object is enough for a refusal.
             // The child is empty, so a duplicate name cannot be the reason.
             int kid = fx.add("<< /Names [] >>");
             fx.catalog["/Names"] = tree("<< /Kids [" + ref(kid) + " " + ref(kid) + "] >>");
         },
         "Cyclic or excessive named-destination tree."},
        {"a node in its own /Kids",
         [&](OutlineFixture& fx) {
             // The object is added with a placeholder because its number must be known before its
             // text can refer to itself.
             int node = fx.add("null");
             fx.raw[node] = "<< /Kids [" + ref(node) + "] >>";
             fx.catalog["/Names"] = tree(ref(node));
         },
         "Cyclic or excessive named-destination tree."},
        {"both /Names and /Kids", [&](OutlineFixture& fx) { fx.catalog["/Names"] = tree("<< /Names [] /Kids [] >>"); },
         "Ambiguous destination name tree."},
        {"three-element /Names",
         [&](OutlineFixture& fx) { fx.catalog["/Names"] = tree("<< /Names [(A) 1 (B)] >>"); },
         "Incomplete named destination pair."},
        {"a name given as a number", [&](OutlineFixture& fx) { fx.catalog["/Names"] = tree("<< /Names [7 1] >>"); },
         "Invalid named destination name."},
        {"a name given as a byte string",
         [&](OutlineFixture& fx) { fx.catalog["/Names"] = tree("<< /Names [<41AD> 1] >>"); },
         "Invalid named destination name."},
        {"a name given as odd-length UTF-16",
         [&](OutlineFixture& fx) { fx.catalog["/Names"] = tree("<< /Names [<FEFF0041 00> 1] >>"); },
         "Invalid named destination name."},
        {"a name given as null", [&](OutlineFixture& fx) { fx.catalog["/Names"] = tree("<< /Names [null 1] >>"); },
         "Invalid named destination name."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        OutlineFixture fx(1, {});
        c.change(fx);
        auto doc = fx.document();
        EXPECT_PATCH_ERROR(_named_destinations(*doc), c.sentence);
    }
}

// Pins both limits from each side: a leaf at depth 128 is read and one at 129 is refused, and a
// tree of 100,001 nodes is read and one of 100,002 is refused.
TEST(NamedDestinations, NameTreeDepthAndSizeBounds) {
    {
        OutlineFixture fx(1, {});
        // The root counts as depth 0, so the path to this leaf has 129 nodes. Finding the name
        // proves that the walk really got to the end.
        fx.catalog["/Names"] = "<< /Dests " + ref(deep_tree(fx, 128)) + " >>";
        auto doc = fx.document();
        EXPECT_EQ(_named_destinations(*doc).count("Deep"), 1u);
    }
    {
        OutlineFixture fx(1, {});
        fx.catalog["/Names"] = "<< /Dests " + ref(deep_tree(fx, 129)) + " >>";
        auto doc = fx.document();
        EXPECT_PATCH_ERROR(_named_destinations(*doc), "Cyclic or excessive named-destination tree.");
    }
    // One wide tree of 100,001 nodes, parsed once; the 100,002-node tree puts one more node
    // above it in memory.
    OutlineFixture fx(1, {});
    // 100,000 leaves and their root. They are empty, so the result is empty too and just the
    // number of nodes is put to the test.
    int wide = fx.add(wide_tree(100000));
    fx.catalog["/Names"] = "<< /Dests " + ref(wide) + " >>";
    auto doc = fx.document();
    EXPECT_TRUE(_named_destinations(*doc).empty());
    // The new root makes 100,001 + 1 nodes but only moves the leaves from depth 1 to depth 2, so
    // the depth limit cannot be what refuses it.
    QPDFObjectHandle above = QPDFObjectHandle::parse(doc->qpdf.get(), "<< /Kids [" + ref(wide) + "] >>");
    doc->qpdf->getRoot().getKey("/Names").replaceKey("/Dests", above);
    EXPECT_PATCH_ERROR(_named_destinations(*doc), "Cyclic or excessive named-destination tree.");
}

TEST(NamedDestinations, WalksTheLastChildFirst) {
    // The first child is faulty and the last is a repeat of an earlier node: taking the last
    // child first meets the repeat before the fault.
    OutlineFixture fx(1, {});
    int shared = fx.add("<< /Names [] >>");
    int middle = fx.add("<< /Kids [" + ref(shared) + "] >>");
    // The walk takes shared, then middle, and then meets shared again below middle, before it gets
    // to the 5. Starting with the first child would report "Invalid destination name tree
    // dictionary." for the 5 instead.
    fx.catalog["/Names"] = "<< /Dests << /Kids [5 " + ref(middle) + " " + ref(shared) + "] >> >>";
    auto doc = fx.document();
    EXPECT_PATCH_ERROR(_named_destinations(*doc), "Cyclic or excessive named-destination tree.");
}

// Gives the resolver tests a two-page document that holds the names, loops and long chains they
// need. SetUp collects the names and the page map from it, and page() then resolves one
// destination text against both, so a case is a piece of PDF syntax and its expected outcome.
class DestinationPage : public ::testing::Test {
protected:
    // Objects are added before the catalog entries that mention their numbers, and the document is
    // made after both. The names and pages are read last, from that same document.
    void SetUp() override {
        fx_ = std::make_unique<OutlineFixture>(2, std::vector<int>{});
        OutlineFixture& fx = *fx_;
        int intro = fx.add("<< /D [" + fx.page(2) + " /Fit] >>");
        // Reserves a number first, so that the /D of this dictionary can point back at the
        // dictionary itself.
        int self = fx.add("null");
        fx.raw[self] = "<< /D " + ref(self) + " >>";
        // c1 -> c2 -> ... -> c129 -> [page 1 /Fit]
        int next = fx.add("<< /D [" + fx.page(1) + " /Fit] >>");
        // This first element is c129, the dictionary that holds the page array.
        chain_.insert(chain_.begin(), next);
        // Adds 128 dictionaries, each placed in front of the one it points to. The vector ends
        // with 129 numbers: chain_[0] is c1, with 129 dictionaries to pass, chain_[1] has 128 and
        // chain_[2] has 127.
        for (int i = 0; i < 128; ++i) {
            next = fx.add("<< /D " + ref(next) + " >>");
            chain_.insert(chain_.begin(), next);
        }
        // LoopA points on with a string and LoopB points back with a name, so the loop is closed
        // only if both forms are followed. /Deep starts at 128 dictionaries and /Deeper at 127,
        // because the name itself uses up one step.
        fx.catalog["/Dests"] = "<< /Intro " + ref(intro) + " /LoopA (LoopB) /LoopB /LoopA /Deep " + ref(chain_[1]) +
                               " /Deeper " + ref(chain_[2]) + " /Bytes <9F> >>";
        fx.catalog["/Names"] = "<< /Dests << /Names [(Self) " + ref(self) + "] >> >>";
        self_ = self;
        doc_ = fx.document();
        named_ = _named_destinations(*doc_);
        pages_ = _page_map(*doc_);
    }

    // The destination as a bookmark would hold it: a reference stays a reference.
    int page(const std::string& destination) {
        Value value;
        // Matches a bare reference such as "7 0 R", where stoi reads the leading 7. An array like
        // "[3 0 R /Fit]" ends in a bracket and goes to the parser.
        if (destination.ends_with(" 0 R")) {
            value = doc_->qpdf->getObjectByID(std::stoi(destination), 0);
        } else {
            value = QPDFObjectHandle::parse(doc_->qpdf.get(), destination);
        }
        return _destination_page(value, named_, pages_);
    }

    std::unique_ptr<OutlineFixture> fx_;
    std::unique_ptr<Document> doc_;
    // Holds handles into the document's objects. It is declared after doc_, so it is destroyed
    // before the document.
    NamedDestinations named_;
    PageMap pages_;
    // Object numbers of c1 to c129, in the order in which they are followed.
    std::vector<int> chain_;
    // Number of the dictionary whose /D is itself.
    int self_ = 0;
};

TEST_F(DestinationPage, ResolvesExplicitNamedAndDictionaryDestinations) {
    struct Case {
        std::string destination;
        int page;
    };
    // Objects 3 and 4 are pages 1 and 2. Coordinates may be null or negative, and a zoom may be
    // null, zero or -0.0, since negative zero is not below zero.
    const std::vector<Case> cases = {
        {"[3 0 R /Fit]", 1},
        {"[4 0 R /FitB]", 2},
        {"[3 0 R /FitH 700]", 1},
        {"[3 0 R /FitH null]", 1},
        {"[3 0 R /FitV -5]", 1},
        {"[3 0 R /FitBH 1.5]", 1},
        {"[3 0 R /FitBV 0]", 1},
        {"[3 0 R /XYZ null null null]", 1},
        {"[3 0 R /XYZ 10 700 0]", 1},
        {"[3 0 R /XYZ 10 700 -0.0]", 1},
        {"[3 0 R /XYZ 10 700 2.5]", 1},
        {"[3 0 R /FitR 0 0 600 800]", 1},
        {"/Intro", 2},         // name, dictionary, array: three iterations
        {"(Intro)", 2},        // a text string names the same destination
        {"<FEFF0049006E00740072006F>", 2},
        {"<< /D /Intro >>", 2},
        {"/Deeper", 1},        // a name and 127 dictionaries: the array is reached in the 129th iteration
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.destination);
        EXPECT_EQ(page(c.destination), c.page);
    }
    // 128 destination dictionaries in a row still resolve.
    SCOPED_TRACE("chain of 128 dictionaries");
    // 128 dictionaries and the array take 129 steps, the longest way accepted. chain_[0] has one
    // dictionary more and is refused in the next test.
    EXPECT_EQ(page(ref(chain_[1])), 1);
}

// Faults are reported in a fixed order: an array with at least two elements, then the page, then
// the view and its number of operands, then the values. So [3 /Bogus] is refused for its page and
// not for its view, and /XYZ true 700 -1 for the coordinate and not for the zoom.
TEST_F(DestinationPage, RefusesWithTheFirstFault) {
    struct Case {
        std::string destination;
        const char* sentence;
    };
    // PDF numbers have no exponent, so the value is written out: a 1 and 400 zeros. That is far
    // above the largest double, about 1.8e308, and the .0 makes it a real and not an integer.
    const std::string huge = "1" + repeat("0", 400) + ".0";
    const std::vector<Case> cases = {
        {"/LoopA", "A bookmark has a missing or cyclic named destination."},
        {"(LoopB)", "A bookmark has a missing or cyclic named destination."},
        {"/Nowhere", "A bookmark has a missing or cyclic named destination."},
        {ref(self_), "Invalid or cyclic bookmark destination dictionary."},
        {"/Self", "Invalid or cyclic bookmark destination dictionary."},
        {"<< /S /GoTo >>", "Invalid or cyclic bookmark destination dictionary."},
        {ref(chain_[0]), "Excessive bookmark destination indirection."},
        {"/Deep", "Excessive bookmark destination indirection."},
        {"null", "A bookmark has no supported page destination."},
        {"5", "A bookmark has no supported page destination."},
        {"<9F>", "A bookmark has no supported page destination."},
        {"/Bytes", "A bookmark has no supported page destination."},
        {"[]", "A bookmark has no supported page destination."},
        {"[3 0 R]", "A bookmark has no supported page destination."},
        {"[3 /Fit]", "A bookmark does not resolve to a physical page in this PDF."},
        {"[1 0 R /Fit]", "A bookmark does not resolve to a physical page in this PDF."},
        {"[<< /Type /Page >> /Fit]", "A bookmark does not resolve to a physical page in this PDF."},
        {"[3 /Bogus]", "A bookmark does not resolve to a physical page in this PDF."},
        {"[3 0 R /Fit 0]", "A bookmark has an unsupported or malformed destination view."},
        {"[3 0 R /FitH]", "A bookmark has an unsupported or malformed destination view."},
        {"[3 0 R /XYZ 1 2]", "A bookmark has an unsupported or malformed destination view."},
        {"[3 0 R /Bogus]", "A bookmark has an unsupported or malformed destination view."},
        {"[3 0 R (Fit)]", "A bookmark has an unsupported or malformed destination view."},
        {"[3 0 R /XYZ 10 700 -1]", "A bookmark destination contains a negative zoom."},
        {"[3 0 R /XYZ 10 700 -0.5]", "A bookmark destination contains a negative zoom."},
        {"[3 0 R /XYZ true 700 -1]", "A bookmark destination contains invalid coordinates."},
        {"[3 0 R /FitR 0 0 null 800]", "A rectangle destination needs all four coordinates."},
        {"[3 0 R /FitH true]", "A bookmark destination contains invalid coordinates."},
        {"[3 0 R /FitH (1)]", "A bookmark destination contains invalid coordinates."},
        {"[3 0 R /FitV /Top]", "A bookmark destination contains invalid coordinates."},
        {"[3 0 R /FitH " + huge + "]", "A bookmark destination contains non-finite coordinates."},
        {"[3 0 R /XYZ 0 -" + huge + " 1]", "A bookmark destination contains non-finite coordinates."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.destination);
        EXPECT_PATCH_ERROR(page(c.destination), c.sentence);
    }
}
