/*
 * Checks how the PDF version declared in a file's header and the optional one in its catalog are
 * read, compared and refused. Whole documents are built in memory, opened by the gate and asked
 * for their pair of versions. Separate tests hand single texts or qpdf objects straight to the
 * parser, so a rule can be pinned without a document around it. Two refusal sentences keep the
 * cases apart: one for a declaration that is malformed or unsupported, one for a catalog entry
 * that is not a name at all.
 */
#include "core/gate.h"
#include "core/versions.h"
#include "support/expect.h"
#include "support/pdf_builder.h"

#include <optional>
#include <string_view>

using namespace ostrevane::core;
using namespace ostrevane::testing;

namespace {

constexpr const char* BAD = "The PDF has an invalid or unsupported version declaration.";
constexpr const char* NOT_NAME = "The PDF catalog version must be a supported PDF version name.";

// Holds one side at a time: an admitted document has a pair and an empty refusal, a refused one
// has no pair and the error's text.
struct Outcome {
    std::optional<VersionPair> pair;
    std::string refusal;
};

// Reads a built document through the gate and, when it is admitted, its declarations.
Outcome read(const PdfBuilder& b) {
    // Both calls sit in the try block because either may refuse. An exception other than
    // PatchError passes through and fails the test.
    try {
        auto doc = _reader(b.build());
        return {_pdf_versions(*doc), ""};
    } catch (const PatchError& e) {
        return {std::nullopt, e.what()};
    }
}

}  // namespace

TEST(Versions, HeaderDeclarations) {
    struct Case {
        const char* header;
        // Without a value here the header must be refused with BAD.
        std::optional<PdfVersion> version;
    };
    const Case cases[] = {
        {"%PDF-1.0", PdfVersion{1, 0}}, {"%PDF-1.1", PdfVersion{1, 1}}, {"%PDF-1.2", PdfVersion{1, 2}},
        {"%PDF-1.3", PdfVersion{1, 3}}, {"%PDF-1.4", PdfVersion{1, 4}}, {"%PDF-1.5", PdfVersion{1, 5}},
        {"%PDF-1.6", PdfVersion{1, 6}}, {"%PDF-1.7", PdfVersion{1, 7}}, {"%PDF-2.0", PdfVersion{2, 0}},
        {"%PDF-1.8", std::nullopt},     {"%PDF-2.1", std::nullopt},     {"%PDF-3.0", std::nullopt},
        {"%PDF-1", std::nullopt},       {"%pdf-1.7", std::nullopt},     {"%PDF-1.40", std::nullopt},
        {"%PDF-", std::nullopt},        {"%PDF-1.x", std::nullopt},     {"%PDF-1.7-ext", std::nullopt},
        // Producers that end the header with white space before the line break write ordinary
        // files: the white space is no part of the version, while more digits still are.
        {"%PDF-1.4 ", PdfVersion{1, 4}}, {"%PDF-1.4\t", PdfVersion{1, 4}}, {"%PDF-2.0  \r", PdfVersion{2, 0}},
        {"%PDF-1.40 ", std::nullopt},   {"%PDF-1.4x ", std::nullopt},   {"%PDF- 1.4", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.header);
        Outcome got = read(simple_pdf(1, "", c.header));
        if (c.version) {
            ASSERT_TRUE(got.pair) << got.refusal;
            EXPECT_EQ(got.pair->header, *c.version);
            // The document was built without a /Version entry, so the catalog side must stay empty
            // and not repeat the header's version.
            EXPECT_FALSE(got.pair->catalog);
        } else {
            EXPECT_EQ(got.refusal, BAD);
        }
        // The same rule applied to the header text alone.
        if (c.version) {
            // header_line cuts first and the parser judges the rest: "%PDF-1.4 " becomes
            // "%PDF-1.4" and passes, while "%PDF- 1.4" shrinks to "%PDF-" and is refused.
            EXPECT_EQ(_parse_version(header_line(c.header)), *c.version);
        } else {
            EXPECT_PATCH_ERROR(_parse_version(header_line(c.header)), BAD);
        }
    }
}

TEST(Versions, CatalogDeclarations) {
    struct Case {
        const char* name;
        std::string catalog;
        std::optional<PdfVersion> version;  // when admitted
        const char* refusal;
    };
    // A name with an unsupported version gets BAD, anything other than a name gets NOT_NAME. An
    // explicit null is refused too, not treated like an absent entry.
    const Case cases[] = {
        {"/1.7", "/Version /1.7", PdfVersion{1, 7}, ""},
        {"/2.0", "/Version /2.0", PdfVersion{2, 0}, ""},
        {"/1.0", "/Version /1.0", PdfVersion{1, 0}, ""},
        {"below the header is kept", "/Version /1.4", PdfVersion{1, 4}, ""},
        {"reference to a name", "/Version 9 0 R", PdfVersion{1, 6}, ""},
        {"/1.8", "/Version /1.8", std::nullopt, BAD},
        {"/2.1", "/Version /2.1", std::nullopt, BAD},
        {"/1.7.1", "/Version /1.7.1", std::nullopt, BAD},
        {"text string", "/Version (1.7)", std::nullopt, NOT_NAME},
        {"null", "/Version null", std::nullopt, NOT_NAME},
        {"number", "/Version 1.7", std::nullopt, NOT_NAME},
        {"reference to missing object", "/Version 99 0 R", std::nullopt, NOT_NAME},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PdfBuilder b = simple_pdf(1, c.catalog, "%PDF-1.7");
        // Object 9 is set for every case, but only "/Version 9 0 R" points to it. The name must be
        // found through the reference, giving 1.6.
        b.set(9, "/1.6");
        Outcome got = read(b);
        if (c.version) {
            ASSERT_TRUE(got.pair) << got.refusal;
            // The header stays at 1.7 whatever the catalog says, even where the catalog names the
            // lower 1.4.
            EXPECT_EQ(got.pair->header, (PdfVersion{1, 7}));
            ASSERT_TRUE(got.pair->catalog);
            EXPECT_EQ(*got.pair->catalog, *c.version);
        } else {
            EXPECT_EQ(got.refusal, c.refusal);
        }
    }
    // Only a catalog with no /Version entry at all yields an empty catalog version.
    Outcome none = read(simple_pdf(1, "", "%PDF-1.5"));
    ASSERT_TRUE(none.pair);
    EXPECT_EQ(none.pair->header, (PdfVersion{1, 5}));
    EXPECT_FALSE(none.pair->catalog.has_value());
}

TEST(Versions, HeaderIsReportedBeforeCatalog) {
    // Both declarations are bad, with different sentences: the header's comes first.
    EXPECT_EQ(read(simple_pdf(1, "/Version null", "%PDF-1.8")).refusal, BAD);
    // With a good header the same catalog is refused on its own, which shows that the call above
    // really had two faults to choose from.
    EXPECT_EQ(read(simple_pdf(1, "/Version null", "%PDF-1.7")).refusal, NOT_NAME);
}

TEST(Versions, CatalogMustBeADictionary) {
    auto doc = _reader(simple_pdf(1).build());
    QPDFObjectHandle trailer = doc->qpdf->getTrailer();
    // The document is admitted first and damaged afterwards in memory. The trailer handle shares
    // its object with the open document, so _pdf_versions sees the change.
    trailer.replaceKey("/Root", QPDFObjectHandle::newInteger(1));
    EXPECT_PATCH_ERROR(_pdf_versions(*doc), "Invalid PDF catalog dictionary.");
    trailer.removeKey("/Root");
    EXPECT_PATCH_ERROR(_pdf_versions(*doc), "Invalid PDF catalog dictionary.");
}

TEST(Versions, CatalogFormTakesOnlyNames) {
    EXPECT_EQ(_parse_version(Value(QPDFObjectHandle::newName("/1.3")), VersionForm::catalog), (PdfVersion{1, 3}));
    // The string spells the same characters as a valid name, so the refusal can only come from the
    // object's type.
    EXPECT_PATCH_ERROR(_parse_version(Value(QPDFObjectHandle::newString("/1.3")), VersionForm::catalog), NOT_NAME);
    EXPECT_PATCH_ERROR(_parse_version(Value(QPDFObjectHandle::newNull()), VersionForm::catalog), NOT_NAME);
    EXPECT_PATCH_ERROR(_parse_version(Value(QPDFObjectHandle::newName("/1.9")), VersionForm::catalog), BAD);
    // The catalog's text form has its own prefix: a header text is not a catalog name.
    EXPECT_EQ(_parse_version("/2.0", VersionForm::catalog), (PdfVersion{2, 0}));
    EXPECT_PATCH_ERROR(_parse_version("%PDF-1.7", VersionForm::catalog), BAD);
    EXPECT_PATCH_ERROR(_parse_version("/1.7", VersionForm::header), BAD);
    // The text itself must match whole: white space is cut off by whoever reads the header.
    EXPECT_PATCH_ERROR(_parse_version("%PDF-1.7 "), BAD);
}

TEST(Versions, OrderAndText) {
    EXPECT_LT((PdfVersion{1, 4}), (PdfVersion{1, 7}));
    // The major number decides before the minor one: 1.7 is below 2.0 although 7 is greater than
    // 0.
    EXPECT_LT((PdfVersion{1, 7}), (PdfVersion{2, 0}));
    EXPECT_EQ(std::max(PdfVersion{1, 4}, PdfVersion{2, 0}), (PdfVersion{2, 0}));
    EXPECT_EQ(_version_text({2, 0}), "2.0");
    EXPECT_EQ(_version_text({1, 4}), "1.4");
}

TEST(Versions, HeaderLineEndsAtTheFirstWhiteSpace) {
    EXPECT_EQ(header_line("%PDF-1.4\n%\xbf\xf7"), "%PDF-1.4");
    EXPECT_EQ(header_line("%PDF-1.4\r\n1 0 obj"), "%PDF-1.4");
    EXPECT_EQ(header_line("%PDF-1.4\r1 0 obj"), "%PDF-1.4");
    EXPECT_EQ(header_line("%PDF-1.4 \r\n1 0 obj"), "%PDF-1.4");
    EXPECT_EQ(header_line("%PDF-1.4\t\n"), "%PDF-1.4");
    EXPECT_EQ(header_line("%PDF-1.4\f"), "%PDF-1.4");
    // The length is given because a plain literal would end at the NUL byte, and the cut would
    // then be made before header_line ran: 8 characters, the NUL and the line feed make 10.
    EXPECT_EQ(header_line(std::string_view("%PDF-1.4\0\n", 10)), "%PDF-1.4");
    // The extra digit must survive the cut, or the parser would take 1.40 for 1.4.
    EXPECT_EQ(header_line("%PDF-1.40\n"), "%PDF-1.40");
    EXPECT_EQ(header_line(""), "");
}
