#include "core/destinations.h"
#include "core/gate.h"
#include "core/objects.h"
#include "support/expect.h"
#include "support/pdf_builder.h"

#include <map>
#include <stdexcept>

using namespace ostrevane::core;
using namespace ostrevane::testing;

namespace {

// A catalog whose entries cover the kinds of stored value that identity and presence must keep
// apart: a direct null, references to a null object and to a missing object, equal direct
// dictionaries, a stream and an array.
std::unique_ptr<Document> sample() {
    PdfBuilder b = simple_pdf(2,
                              "/DirectNull null /RefNull 9 0 R /RefMissing 99 0 R /One 1 "
                              "/A << /K 1 >> /B << /K 1 >> /S 10 0 R /Arr [1 2] /Dest [3 0 R /Fit]");
    b.set(9, "null");
    b.set(10, PdfBuilder::stream("", "q Q"));
    return _reader(b.build());
}

QPDFObjectHandle catalog(Document& doc) { return doc.qpdf->getRoot(); }

ObjectKey reference_key(int number, int generation = 0) {
    return ObjectKey{ObjectKey::Form::reference, number, generation, nullptr};
}

}  // namespace

TEST(Key, ReferenceAndLoadedObjectShareOneKey) {
    auto doc = sample();
    Value pages = entry(catalog(*doc), "/Pages");  // stored as "2 0 R"
    ASSERT_TRUE(pages && pages->isIndirect());
    EXPECT_EQ(_key(pages), reference_key(2));
    EXPECT_EQ(_key(_object(pages, "page tree")), reference_key(2));
    EXPECT_EQ(_key(doc->qpdf->getObjectByID(2, 0)), reference_key(2));
    // A page from the page list and a reference to it stored elsewhere are the same object.
    Value dest_page = entry(catalog(*doc), "/Dest")->getArrayItem(0);
    EXPECT_EQ(_key(doc->pages.at(0)), _key(dest_page));
    EXPECT_NE(_key(doc->pages.at(0)), _key(doc->pages.at(1)));
    // Another generation is another object.
    EXPECT_NE(reference_key(2, 0), reference_key(2, 1));
}

TEST(Key, DirectObjectsAreKeyedByIdentity) {
    auto doc = sample();
    QPDFObjectHandle cat = catalog(*doc);
    // Equal contents, different objects.
    EXPECT_NE(_key(entry(cat, "/A")), _key(entry(cat, "/B")));
    // The same direct object reached twice has one key.
    EXPECT_EQ(_key(entry(cat, "/A")), _key(entry(cat, "/A")));
    EXPECT_EQ(_key(entry(cat, "/Arr")), _key(cat.getKey("/Arr")));
    EXPECT_EQ(_key(entry(cat, "/A")).form, ObjectKey::Form::direct);
    // Two dictionaries made separately in memory with the same entries differ.
    QPDFObjectHandle one = QPDFObjectHandle::parse("<< /K 1 >>");
    QPDFObjectHandle two = QPDFObjectHandle::parse("<< /K 1 >>");
    EXPECT_NE(_key(one), _key(two));
    EXPECT_EQ(_key(one), _key(one));
}

TEST(Key, AbsentHasOneFixedKey) {
    auto doc = sample();
    Value absent;
    EXPECT_EQ(_key(absent), _key(std::nullopt));
    EXPECT_EQ(_key(absent).form, ObjectKey::Form::direct);
    EXPECT_NE(_key(absent), _key(entry(catalog(*doc), "/DirectNull")));
    EXPECT_NE(_key(absent), _key(QPDFObjectHandle::newNull()));
    // A direct key never equals a reference key, even with the same numbers inside.
    EXPECT_NE(_key(absent), (ObjectKey{ObjectKey::Form::reference, 0, 0, _key(absent).address}));
}

TEST(Null, AbsentAndDirectNullOnly) {
    auto doc = sample();
    QPDFObjectHandle cat = catalog(*doc);
    struct Case {
        const char* name;
        Value value;
        bool null;
    };
    const Case cases[] = {
        {"absent", std::nullopt, true},
        {"stored direct null", entry(cat, "/DirectNull"), true},
        {"made null", QPDFObjectHandle::newNull(), true},
        {"reference to null", entry(cat, "/RefNull"), false},
        {"reference to a missing object", entry(cat, "/RefMissing"), false},
        {"integer", entry(cat, "/One"), false},
        {"dictionary", entry(cat, "/A"), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(_null(c.value), c.null);
    }
}

TEST(HasKey, SeesNullValuedEntries) {
    auto doc = sample();
    QPDFObjectHandle cat = catalog(*doc);
    for (const char* key : {"/DirectNull", "/RefNull", "/RefMissing", "/One"}) {
        SCOPED_TRACE(key);
        EXPECT_TRUE(has_key(cat, key));
        ASSERT_TRUE(entry(cat, key).has_value());
    }
    EXPECT_FALSE(has_key(cat, "/Nothing"));
    EXPECT_FALSE(entry(cat, "/Nothing").has_value());
    // Entries keep their stored form: a reference stays a reference.
    EXPECT_TRUE(entry(cat, "/RefNull")->isIndirect());
    EXPECT_TRUE(entry(cat, "/DirectNull")->isDirectNull());
    // The same holds for a dictionary made in memory, outside any document.
    QPDFObjectHandle made = QPDFObjectHandle::parse("<< /Null null /K 1 >>");
    EXPECT_TRUE(has_key(made, "/Null"));
    EXPECT_TRUE(has_key(made, "/K"));
    EXPECT_FALSE(has_key(made, "/Nothing"));
    // A stream's dictionary is looked up through the stream.
    QPDFObjectHandle stream = *_object(entry(cat, "/S"), "stream");
    EXPECT_TRUE(has_key(stream, "/Length"));
    EXPECT_FALSE(has_key(stream, "/Filter"));
}

TEST(Entries, AnswersAsHasKeyAndEntryDo) {
    auto doc = sample();
    QPDFObjectHandle cat = catalog(*doc);
    const Entries entries(cat);
    for (const char* key : {"/DirectNull", "/RefNull", "/RefMissing", "/One", "/A", "/Nothing"}) {
        SCOPED_TRACE(key);
        EXPECT_EQ(entries.has(key), has_key(cat, key));
        Value mine = entries.get(key), theirs = entry(cat, key);
        ASSERT_EQ(mine.has_value(), theirs.has_value());
        if (mine) {
            EXPECT_EQ(_key(mine), _key(theirs));
        }
    }
    const Entries stream(*_object(entry(cat, "/S"), "stream"));
    EXPECT_TRUE(stream.has("/Length"));
    EXPECT_FALSE(stream.has("/Filter"));
}

TEST(Resolve, TypedFormsAndTheirSentences) {
    auto doc = sample();
    QPDFObjectHandle cat = catalog(*doc);
    EXPECT_PATCH_ERROR(_dict(std::nullopt, "PDF catalog"), "Invalid PDF catalog dictionary.");
    EXPECT_PATCH_ERROR(_array(std::nullopt, "form fields"), "Invalid form fields array.");
    struct Case {
        const char* key;
        bool dict;
        bool array;
    };
    const Case cases[] = {
        {"/DirectNull", false, false}, {"/RefNull", false, false}, {"/RefMissing", false, false},
        {"/One", false, false},        {"/A", true, false},        {"/S", true, false},
        {"/Arr", false, true},         {"/Pages", true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        Value v = entry(cat, c.key);
        if (c.dict) {
            EXPECT_TRUE(is_dict(_dict(v, "bookmark")));
        } else {
            EXPECT_PATCH_ERROR(_dict(v, "bookmark"), "Invalid bookmark dictionary.");
        }
        if (c.array) {
            EXPECT_TRUE(_array(v, "field children").isArray());
        } else {
            EXPECT_PATCH_ERROR(_array(v, "field children"), "Invalid field children array.");
        }
    }
    // _object never gives a reference; absent stays absent and direct values come back as they are.
    EXPECT_FALSE(_object(std::nullopt, "x").has_value());
    Value one = entry(cat, "/One");
    EXPECT_EQ(_key(_object(one, "x")), _key(one));
    Value to_null = _object(entry(cat, "/RefNull"), "x");
    ASSERT_TRUE(to_null.has_value());
    EXPECT_TRUE(to_null->isNull());
}

TEST(PageMap, NumbersPagesInPhysicalOrder) {
    auto doc = sample();
    PageMap map = _page_map(*doc);
    EXPECT_EQ(map.at(reference_key(3)), 1);
    EXPECT_EQ(map.at(reference_key(4)), 2);
}

// --- reference chains ------------------------------------------------------------------------
// QPDF never stores an object whose body is another reference, so chains and loops are
// exercised on a small model: each numbered reference points at another number; a number that
// is not in the table is a final, direct value.

namespace {

struct ChainModel {
    std::map<int, int> points_to;
    int loads = 0;
    bool fail = false;

    bool is_reference(int v) const { return points_to.count(v) > 0; }
    ObjectKey key(int v) const { return ObjectKey{ObjectKey::Form::reference, v, 0, nullptr}; }
    int load(int v) {
        ++loads;
        if (fail) throw std::runtime_error("object stream cannot be read");
        return points_to.at(v);
    }
};

// References 1 -> 2 -> ... -> n -> `last`.
ChainModel chain(int n, int last) {
    ChainModel m;
    for (int i = 1; i <= n; ++i) m.points_to[i] = i == n ? last : i + 1;
    return m;
}

}  // namespace

TEST(ResolveReferences, ChainsUpToThirtyTwoResolve) {
    ChainModel none = chain(0, 0);
    EXPECT_EQ(resolve_references(none, 500, "bookmark"), 500);
    EXPECT_EQ(none.loads, 0);
    for (int n : {1, 2, 32}) {
        SCOPED_TRACE(n);
        ChainModel m = chain(n, 1000);
        EXPECT_EQ(resolve_references(m, 1, "bookmark"), 1000);
        EXPECT_EQ(m.loads, n);
    }
    // A reference to a reference to a final value: starting from the second one resolves the same.
    ChainModel two = chain(2, 1000);
    EXPECT_EQ(resolve_references(two, 2, "bookmark"), 1000);
}

TEST(ResolveReferences, LongChainsAndLoops) {
    struct Case {
        const char* name;
        ChainModel model;
        const char* sentence;
        int loads;
    };
    Case cases[] = {
        // The 33rd reference is still loaded before the refusal.
        {"chain of 33", chain(33, 1000), "Too many indirect bookmark references.", 33},
        {"chain of 40", chain(40, 1000), "Too many indirect bookmark references.", 33},
        // Met again at the second repetition, after one load.
        {"self reference", chain(1, 1), "Cyclic bookmark reference.", 1},
        {"loop of 2", chain(2, 1), "Cyclic bookmark reference.", 2},
        {"loop of 32", chain(32, 1), "Cyclic bookmark reference.", 32},
        {"loop of 33", chain(33, 1), "Too many indirect bookmark references.", 33},
        {"loop into the middle", chain(10, 5), "Cyclic bookmark reference.", 10},
    };
    for (Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_PATCH_ERROR(resolve_references(c.model, 1, "bookmark"), c.sentence);
        EXPECT_EQ(c.model.loads, c.loads);
    }
}

TEST(ResolveReferences, AFailingLoadIsReportedWithItsCause) {
    ChainModel m = chain(3, 1000);
    m.fail = true;
    try {
        resolve_references(m, 1, "PDF catalog");
        ADD_FAILURE() << "expected a refusal";
    } catch (const PatchError& e) {
        EXPECT_STREQ(e.what(), "Cannot resolve PDF catalog.");
        ASSERT_TRUE(e.cause());
        try {
            std::rethrow_exception(e.cause());
        } catch (const std::runtime_error& cause) {
            EXPECT_STREQ(cause.what(), "object stream cannot be read");
        }
    }
}
