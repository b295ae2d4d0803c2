/*
 * Builds small PDFs as text, opens them with _reader, and checks that _preserved gives equal
 * fingerprints where only storage differs and different ones where content does. A fingerprint
 * holds one digest for the catalog, one for /Info and one per page, each taken from the text
 * _canonical writes. The Fingerprint tests compare whole documents, partly against a second
 * calculation made here straight from _canonical. The Canonical tests pin that text itself and its
 * nesting and container limits. A SeenMap carries the numbering of containers from one _canonical
 * call to the next, so each independent description needs an empty one.
 */
#include "core/digest.h"
#include "core/fingerprint.h"
#include "core/gate.h"
#include "support/expect.h"
#include "support/pdf_builder.h"
#include "support/rich_pdf.h"

#include <qpdf/QPDF.hh>

#include <algorithm>
#include <initializer_list>
#include <map>
#include <optional>
#include <string>
#include <vector>

using namespace ostrevane::core;
using namespace ostrevane::testing;

namespace {

Fingerprint fingerprint_of(const std::string& pdf) {
    auto document = _reader(pdf);
    return _preserved(*document);
}

// Two pages sharing one resource dictionary, a link annotation whose /P is its page, page
// labels in the catalog and an /Info dictionary. Each variant changes one thing.
struct Variant {
    // Objects 1 to 12 are the only numbers in use, so a shift of 20 moves them to 21 to 32 and no
    // old number stays in use.
    int shift = 0;             // added to every object number
    bool reordered = false;    // dictionary entries stored in another order
    bool length_by_reference = false;
    std::string content = "4254202848692920546a204554>";  // BT (Hi) Tj ET, hexadecimal
    std::string catalog_extra;
    // The octal escape is the single byte E9, which PDFDocEncoding reads as an accented e. Without
    // a value, both object 9 and the trailer's /Info are left out.
    std::optional<std::string> info = "<< /Title (Caf\351) /Author (Ann) >>";
    bool copied_resources = false;  // the annotation gets its own equal copy of its page's resources
};

// Before the shift, 1 is the catalog, 2 the page tree, 3 and 4 the pages, 5 their resources, 6 the
// content, 7 the annotation, 8 the font and 9 the /Info dictionary. Objects 10 and 12 exist only
// in the variants that need them.
std::string small_pdf(const Variant& v) {
    // Every reference goes through this, so it moves together with the object numbers given to
    // b.set; a bare ref(n) would miss its target once shift is not zero.
    auto r = [&](int n) { return ref(n + v.shift); };
    PdfBuilder b;
    b.root = 1 + v.shift;
    b.set(1 + v.shift, v.reordered ? "<< /PageLabels << /Nums [0 << /S /D >>] >> /Pages " + r(2) + " /Type /Catalog " +
                                         v.catalog_extra + " >>"
                                   : "<< /Type /Catalog /Pages " + r(2) + " /PageLabels << /Nums [0 << /S /D >>] >> " +
                                         v.catalog_extra + " >>");
    b.set(2 + v.shift, "<< /Type /Pages /Kids [" + r(3) + " " + r(4) + "] /Count 2 /MediaBox [0 0 612 792] >>");
    b.set(3 + v.shift, v.reordered ? "<< /Annots [" + r(7) + "] /Contents " + r(6) + " /Resources " + r(5) +
                                         " /Parent " + r(2) + " /Type /Page >>"
                                   : "<< /Type /Page /Parent " + r(2) + " /Resources " + r(5) + " /Contents " + r(6) +
                                         " /Annots [" + r(7) + "] >>");
    b.set(4 + v.shift, "<< /Type /Page /Parent " + r(2) + " /Resources " + r(5) + " >>");
    b.set(5 + v.shift, "<< /Font << /F1 " + r(8) + " >> >>");
    // Same text as object 5 under another number. The annotation's /DR then names 12, so the
    // page's own /Resources is no longer a second meeting of one object and is written out in full
    // instead of as seen(n).
    if (v.copied_resources) b.set(12 + v.shift, "<< /Font << /F1 " + r(8) + " >> >>");
    std::string data = v.content;
    if (v.length_by_reference) {
        b.set(6 + v.shift, "<< /Filter /ASCIIHexDecode /Length " + r(10) + " >>\nstream\n" + data + "\nendstream");
        // The default content is 26 hexadecimal digits and the closing ">", so this object holds
        // 27. The line break before endstream is not counted.
        b.set(10 + v.shift, std::to_string(data.size()));
    } else {
        b.set(6 + v.shift, PdfBuilder::stream("/Filter /ASCIIHexDecode", data));
    }
    // /P leads back to the page that holds this annotation. The canonical form writes pages as
    // physical-page(n), here 1 for /P and 2 for /Dest, and so does not go round in a circle.
    b.set(7 + v.shift, "<< /Type /Annot /Subtype /Link /Rect [0 0 1 1] /P " + r(3) + " /Dest [" + r(4) + " /Fit] /DR " +
                           r(v.copied_resources ? 12 : 5) + " >>");
    b.set(8 + v.shift, "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>");
    if (v.info) {
        b.set(9 + v.shift, *v.info);
        b.trailer_extra = "/Info " + r(9);
    }
    return b.build();
}

// The fingerprint by its definition: each element's canonical form, described from nothing
// with a fresh seen map, and hashed.
Fingerprint defined_fingerprint(const Document& document) {
    PageMap pages = _page_map(document);
    auto digest = [&](const Value& value) {
        // A new map for each value makes seen(n) count from the start of that element. With one
        // map for all, a page's text would depend on what earlier pages had already reached.
        SeenMap seen;
        return sha256_hex(_canonical(value, pages, seen));
    };
    // Drops keys at the top level only; the same key deeper down stays. The result is a new direct
    // dictionary, so the document is not changed, and a page is described by its entries instead
    // of as physical-page(n).
    auto without = [](QPDFObjectHandle dict, std::initializer_list<std::string> drop) {
        std::map<std::string, QPDFObjectHandle> kept;
        for (const std::string& key : dict.getKeys()) {
            if (std::find(drop.begin(), drop.end(), key) == drop.end()) kept.emplace(key, dict.getKey(key));
        }
        return QPDFObjectHandle::newDictionary(kept);
    };
    QPDF& q = *document.qpdf;
    // The order matters, since fingerprints are compared element by element: catalog, /Info, then
    // the pages in document order.
    Fingerprint result{digest(without(q.getRoot(), {"/Pages", "/Outlines"})), digest(entry(q.getTrailer(), "/Info"))};
    // With /Parent kept, a page's digest would also take in the page tree node above it.
    for (const QPDFObjectHandle& page : document.pages) result.push_back(digest(without(page, {"/Parent"})));
    return result;
}

// Pages that reach one resource dictionary (10), which holds a graphics-state dictionary (11), a
// font (12) and a pattern (13) whose own resources name 11 and 12 again. `pages` are the extra
// entries of each page besides /Type, /Parent and /Resources 10 0 R.
std::string shared_resources_pdf(const std::vector<std::string>& pages) {
    PdfBuilder b;
    std::string kids;
    for (std::size_t i = 0; i < pages.size(); ++i) {
        // Pages are numbered from 20 up, clear of the fixed objects 1 to 15.
        const int number = 20 + static_cast<int>(i);
        kids += ref(number) + " ";
        b.set(number, "<< /Type /Page /Parent 2 0 R /Resources 10 0 R " + pages[i] + " >>");
    }
    // /Extra makes the catalog's element reach object 11 too, outside any resource dictionary.
    b.set(1, "<< /Type /Catalog /Pages 2 0 R /Extra 11 0 R >>");
    b.set(2, "<< /Type /Pages /Kids [" + kids + "] /Count " + std::to_string(pages.size()) + " >>");
    b.set(10, "<< /ExtGState 11 0 R /Font << /F1 12 0 R >> /Pattern << /P1 13 0 R >> >>");
    b.set(11, "<< /GS1 << /CA 0.5 >> /GS2 14 0 R >>");
    b.set(12, "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Widths [1 2 3] >>");
    b.set(13, PdfBuilder::stream("/PatternType 1 /Resources << /ExtGState 11 0 R /Font << /F1 12 0 R >> >>", "0 0 1 1 re f"));
    // The loop makes the text depend on position. Under the catalog's /Extra this dictionary is
    // the fourth container met and /Me is seen(3); under a plain page's /Resources it is the fifth
    // and /Me is seen(4). A description copied unchanged from one place to the other would be
    // wrong.
    b.set(14, "<< /CA 1 /Me 14 0 R >>");
    b.set(15, "<< /Title (Shared) /Res 10 0 R >>");
    b.trailer_extra = "/Info 15 0 R";
    return b.build();
}

}  // namespace

TEST(Fingerprint, EqualWhereOnlyStorageDiffersAndDifferentWhereContentDoes) {
    Variant base;
    struct Case {
        const char* name;
        Variant other;
        bool equal;
    };
    // Works on a copy of base, so the changes of one case do not carry over into the next.
    auto with = [&](auto change) {
        Variant v = base;
        change(v);
        return v;
    };
    // Streams are digested as stored, so 6A for 6a counts as a change although both decode alike.
    // Strings are compared as text where they have a text form: UTF-16BE equals PDFDocEncoding,
    // while byte 7F has no character there and makes the title a byte string. An added outline is
    // ignored because /Outlines is left out of the catalog's element.
    const Case cases[] = {
        {"the same document", base, true},
        {"every object renumbered", with([](Variant& v) { v.shift = 20; }), true},
        {"dictionary entries stored in another order", with([](Variant& v) { v.reordered = true; }), true},
        {"/Length by reference instead of direct", with([](Variant& v) { v.length_by_reference = true; }), true},
        {"stream raw bytes differ, same decoded content",
         with([](Variant& v) { v.content = "4254202848692920546A204554>"; }), false},
        {"info text in UTF-16BE instead of PDFDocEncoding",
         with([](Variant& v) { v.info = "<< /Title <FEFF00430061006600E9> /Author (Ann) >>"; }), true},
        {"info byte string instead of text",
         with([](Variant& v) { v.info = "<< /Title (Caf\177) /Author (Ann) >>"; }), false},
        {"info removed", with([](Variant& v) { v.info.reset(); }), false},
        {"info entry changed", with([](Variant& v) { v.info = "<< /Title (Cafe) /Author (Ann) >>"; }), false},
        {"info entry removed", with([](Variant& v) { v.info = "<< /Title (Caf\351) >>"; }), false},
        {"info entry added",
         with([](Variant& v) { v.info = "<< /Title (Caf\351) /Author (Ann) /Producer (x) >>"; }), false},
        {"catalog gains a page mode", with([](Variant& v) { v.catalog_extra = "/PageMode /UseOutlines"; }), false},
        {"catalog gains a version", with([](Variant& v) { v.catalog_extra = "/Version /1.7"; }), false},
        {"catalog gains only an outline", with([](Variant& v) { v.catalog_extra = "/Outlines << /Count 0 >>"; }), true},
        {"a shared resource stored as two equal copies", with([](Variant& v) { v.copied_resources = true; }), false},
    };
    const Fingerprint expected = fingerprint_of(small_pdf(base));
    // Catalog, /Info and two pages.
    EXPECT_EQ(expected.size(), 4U);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(fingerprint_of(small_pdf(c.other)) == expected, c.equal);
    }
}

TEST(Fingerprint, InfoAddedToADocumentWithoutOne) {
    Variant none;
    none.info.reset();
    Variant added;
    EXPECT_NE(fingerprint_of(small_pdf(none)), fingerprint_of(small_pdf(added)));
    // Two separate builds and reads, so a missing /Info must also give a repeatable result.
    EXPECT_EQ(fingerprint_of(small_pdf(none)), fingerprint_of(small_pdf(none)));
}

TEST(Fingerprint, SurvivesObjectStreamsAndRenumberingOfARichDocument) {
    TempDir dir;
    RichPdf options;
    options.pages = 9;
    std::string plain = rich_pdf(options);
    std::string packed = with_object_streams(plain, dir);
    // An object stream's own dictionary stays readable in the file. Without this check, a packing
    // step that did nothing would let the test compare two ordinary files and pass.
    ASSERT_NE(packed.find("/ObjStm"), std::string::npos);
    Fingerprint expected = fingerprint_of(plain);
    // Nine pages, the catalog and /Info.
    EXPECT_EQ(expected.size(), 11U);
    EXPECT_EQ(fingerprint_of(packed), expected);
}

// The fingerprint repeats what it described for one page when another page reaches the same
// objects. Whatever it repeats, each element must be exactly the digest of its own canonical form.
TEST(Fingerprint, EachElementIsTheDigestOfItsCanonicalForm) {
    // The resources sit at depth 1 on a page; under /Deep they sit deeper by the arrays around them.
    auto deep = [](int arrays) {
        // deep(3) gives "/Deep [[[10 0 R]]]": the page is at depth 0, the arrays at 1 to 3 and the
        // resources at 4. With 194 arrays the resources are at 195 and their deepest value at 200,
        // the last depth allowed.
        return "/Deep " + std::string(static_cast<std::size_t>(arrays), '[') + "10 0 R" +
               std::string(static_cast<std::size_t>(arrays), ']');
    };
    struct Case {
        const char* name;
        std::vector<std::string> pages;
    };
    // Entries are described in key order, so /A, /B and /Deep come before /Resources. On a page
    // with "/A 11 0 R", object 11 becomes container 1 and the /ExtGState inside the resources is
    // only seen(1), unlike on the plain pages, where it is written out.
    const Case cases[] = {
        {"the same resources on every page", {"", "", "", ""}},
        {"the graphics states met before the resources that hold them",
         {"", "", "/A 11 0 R", "", "/A 11 0 R"}},
        {"the pattern met before the states and the font its resources name",
         {"", "", "/B [13 0 R]", "", "/B [13 0 R]"}},
        {"the font met first, then the pattern, then the resources",
         {"", "", "/A 12 0 R /B 13 0 R", "/A [12 0 R 13 0 R]"}},
        {"the resources reached at many depths", {"", "", deep(3), "", deep(194), deep(1), ""}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto document = _reader(shared_resources_pdf(c.pages));
        EXPECT_EQ(_preserved(*document), defined_fingerprint(*document));
    }
}

// The resources' deepest value lies five levels below them (the pattern's font list's font), so
// reaching them under 194 arrays passes and under 195 puts that value at depth 201.
TEST(Fingerprint, NestingLimitHoldsWhereADescriptionIsRepeated) {
    // The two plain pages come first and reach the same resources at depth 1, well within the
    // limit; only the third page goes too deep.
    const std::string deep = "/Deep " + std::string(195, '[') + "10 0 R" + std::string(195, ']');
    auto document = _reader(shared_resources_pdf({"", "", deep}));
    EXPECT_PATCH_ERROR(_preserved(*document), "PDF object nesting exceeds the preservation-check limit.");
    EXPECT_PATCH_ERROR(defined_fingerprint(*document), "PDF object nesting exceeds the preservation-check limit.");
}

TEST(Canonical, DescribesPagesByNumberAndRepeatsByFirstVisit) {
    auto document = _reader(small_pdf(Variant{}));
    PageMap pages = _page_map(*document);
    QPDF& q = *document->qpdf;

    // Shared by the next two descriptions on purpose: the second must find the resources already
    // numbered by the first.
    SeenMap seen;
    QPDFObjectHandle page = q.getObjectByID(3, 0);
    // The number before each colon is the length in bytes of what follows, as in 3:/DR. Keys are
    // sorted by byte, which puts /DR before /Dest. Containers are numbered from 0 as they are met:
    // list 0, annotation 1, resources 2. Pages, names and numbers take no number.
    EXPECT_EQ(_canonical(page.getKey("/Annots"), pages, seen),
              "array( dict( 3:/DR=dict( 5:/Font=dict( 3:/F1=dict( 9:/BaseFont=name(10:/Helvetica) "
              "8:/Subtype=name(6:/Type1) 5:/Type=name(5:/Font)))) 5:/Dest=array( physical-page(2) name(4:/Fit)) "
              "2:/P=physical-page(1) 5:/Rect=array( number(1:0) number(1:0) number(1:1) number(1:1)) "
              "8:/Subtype=name(5:/Link) 5:/Type=name(6:/Annot)))");
    // The list, the annotation, the resources, their font list, the font, the destination and the rectangle.
    EXPECT_EQ(seen.size(), 7U);
    // The page's own /Resources is the same object, met again within the same element.
    EXPECT_EQ(_canonical(page.getKey("/Resources"), pages, seen), "seen(2)");

    SeenMap fresh;
    EXPECT_EQ(_canonical(QPDFObjectHandle::parse(&q, "<< /A 5 0 R /B 5 0 R /C 3 0 R >>"), pages, fresh),
              "dict( 2:/A=dict( 5:/Font=dict( 3:/F1=dict( 9:/BaseFont=name(10:/Helvetica) 8:/Subtype=name(6:/Type1) "
              "5:/Type=name(5:/Font)))) 2:/B=seen(1) 2:/C=physical-page(1))");

    // A stream: the digest of its raw, still encoded bytes, then its entries without /Length.
    SeenMap stream_seen;
    EXPECT_EQ(_canonical(q.getObjectByID(6, 0), pages, stream_seen),
              "stream(" + sha256_hex("4254202848692920546a204554>") + "; 7:/Filter=name(15:/ASCIIHexDecode))");
}

TEST(Canonical, SelfReferenceEndsInSeen) {
    PdfBuilder b = simple_pdf(1, "/Loop 5 0 R");
    b.set(5, "<< /Me 5 0 R /N 1 >>");
    auto document = _reader(b.build());
    PageMap pages = _page_map(*document);
    QPDF& q = *document->qpdf;
    // A container has to be numbered before its entries are described, or /Me would never end. The
    // number counts from the start of the description: 0 when object 5 is the value itself, 1 when
    // an array around it comes first.
    SeenMap top;
    EXPECT_EQ(_canonical(q.getObjectByID(5, 0), pages, top), "dict( 3:/Me=seen(0) 2:/N=number(1:1))");
    SeenMap nested;
    EXPECT_EQ(_canonical(QPDFObjectHandle::parse(&q, "[5 0 R]"), pages, nested),
              "array( dict( 3:/Me=seen(1) 2:/N=number(1:1)))");
}

TEST(Canonical, StringsAreTextOrBytesAndNeverEqualNames) {
    PageMap pages;
    auto form = [&](QPDFObjectHandle h) {
        SeenMap seen;
        return _canonical(h, pages, seen);
    };
    EXPECT_EQ(form(QPDFObjectHandle::newString("Caf\xe9")), "text(5:Caf\xc3\xa9)");
    // The literal is split because C, a and f are hexadecimal digits and would be read as part of
    // the \x00 before them. The length is given because the text holds zero bytes.
    EXPECT_EQ(form(QPDFObjectHandle::newString(std::string("\xfe\xff\x00""C\x00""a\x00""f\x00\xe9", 10))),
              "text(5:Caf\xc3\xa9)");
    EXPECT_EQ(form(QPDFObjectHandle::newString("\x7f")), "bytes(1:\x7f)");
    EXPECT_NE(form(QPDFObjectHandle::newName("/Type")), form(QPDFObjectHandle::newString("/Type")));
    // A real number keeps its digits as written, so 0.50 stays four characters long, while the
    // integer 007 becomes 7.
    EXPECT_EQ(form(QPDFObjectHandle::parse("[0.50 007 true null]")),
              "array( number(4:0.50) number(1:7) bool(true) null)");
    SeenMap seen;
    EXPECT_EQ(_canonical(std::nullopt, pages, seen), "null");
    // An operator belongs in a content stream and has no canonical form, so it is refused instead
    // of being left out of the digest.
    EXPECT_PATCH_ERROR(form(QPDFObjectHandle::newOperator("BT")),
                       "Unsupported object found during PDF preservation verification.");
}

TEST(Canonical, NestingLimit) {
    PageMap pages;
    // The outermost array is at depth 0, so innermost text sits at a depth equal to the number of
    // arrays. With empty text the last array is the deepest value, one level higher: 201 arrays
    // end at depth 200 and pass, and a 0 inside them is at 201 and fails.
    auto nested = [](int arrays, const std::string& innermost) {
        return QPDFObjectHandle::parse(std::string(static_cast<std::size_t>(arrays), '[') + innermost +
                                       std::string(static_cast<std::size_t>(arrays), ']'));
    };
    struct Case {
        const char* name;
        int arrays;
        std::string innermost;
        bool passes;
    };
    const Case cases[] = {
        {"a number at depth 200", 200, "0", true},
        {"an empty array at depth 200", 201, "", true},
        {"an array at depth 200 holding one element", 201, "0", false},
        {"a reference-free value at depth 201", 202, "", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SeenMap seen;
        QPDFObjectHandle value = nested(c.arrays, c.innermost);
        if (c.passes) {
            EXPECT_NO_THROW(_canonical(value, pages, seen));
        } else {
            EXPECT_PATCH_ERROR(_canonical(value, pages, seen), "PDF object nesting exceeds the preservation-check limit.");
        }
    }
}

TEST(Canonical, ContainerLimit) {
    PageMap pages;
    // The outer array and 499,999 empty ones: exactly 500,000 containers.
    QPDFObjectHandle many = QPDFObjectHandle::newArray();
    // Each turn adds a new array. None has an object number, yet each takes its own entry in seen,
    // as the size checked below shows.
    for (int i = 0; i < 499999; ++i) many.appendItem(QPDFObjectHandle::newArray());
    {
        SeenMap seen;
        EXPECT_NO_THROW(_canonical(many, pages, seen));
        EXPECT_EQ(seen.size(), 500000U);
    }
    // One more makes 500,001 containers. The map that follows starts empty, so the refusal comes
    // from this array alone and not from entries left by the first pass.
    many.appendItem(QPDFObjectHandle::newArray());
    SeenMap seen;
    EXPECT_PATCH_ERROR(_canonical(many, pages, seen), "PDF exceeds the preservation-check object limit.");
}
