/*
 * Builds small PDFs in memory, hands their bytes to `_reader` and compares the refusal sentence,
 * or the lack of one, with what is expected. Tables of `Case` pass through `run`, which calls
 * `build` and then `gate`; the other tests shape a `PdfBuilder` themselves. Since whole sentences
 * are compared, a document with two faults also shows which check comes first. The order held here
 * is encryption, version, pages, portfolio, permissions, form, annotations. Changing that order,
 * or the wording of a sentence, makes tests fail even when the same documents are refused.
 */
#include "core/destinations.h"
#include "core/gate.h"
#include "support/expect.h"
#include "support/pdf_builder.h"
#include "support/rich_pdf.h"
#include "support/temp_dir.h"

#include <cstdlib>
#include <map>
#include <string>


using namespace ostrevane::core;
using namespace ostrevane::testing;

namespace {

constexpr const char* ADMITTED = "";
// The general refusal. It covers damaged files and broken page trees, and also a /SigFlags value
// that cannot be read as a number.
constexpr const char* UNSAFE = "Cannot safely parse this PDF. Repair it in a trusted PDF editor first.";
constexpr const char* ENCRYPTED = "Encrypted PDFs are unsupported, even with an empty password.";
constexpr const char* PAGES = "PDFs must contain 1 to 3,000 physical pages.";
constexpr const char* REPEATED_PAGE = "The PDF contains repeated physical page references.";
constexpr const char* BAD_VERSION_TEXT = "The PDF has an invalid or unsupported version declaration.";
constexpr const char* PORTFOLIO = "PDF portfolios are unsupported. Use an ordinary PDF.";
constexpr const char* PERMS = "PDF permissions/certification signatures are unsupported.";
constexpr const char* XFA = "XFA forms are unsupported.";
constexpr const char* SIGNATURE = "PDF signature fields are unsupported.";
constexpr const char* FORM_LIMIT = "The PDF form tree exceeds the supported safety limit.";
constexpr const char* REPEATED = "Repeated or cyclic PDF form field.";
// Differs from SIGNATURE so that a test can tell which step refused: the walk over /Fields answers
// with this sentence, while /SigFlags and the annotation walk answer with SIGNATURE.
constexpr const char* UNSIGNED = "PDF signature fields are unsupported, including unsigned fields.";
constexpr const char* CYCLIC_PARENT = "Cyclic annotation field parent.";
constexpr const char* TOO_DEEP = "The annotation field tree is too deep.";

// The gate's answer: "" when the document is admitted, otherwise the refusal sentence.
std::string gate(const std::string& bytes) {
    try {
        // The document itself is dropped, as the verdict is all that counts here. Only PatchError
        // is caught, so an exception of another type fails the test instead of passing for a
        // refusal.
        _reader(bytes);
        return ADMITTED;
    } catch (const PatchError& e) {
        return e.what();
    }
}

// A one-page document (catalog 1, page tree 2, page 3) with extra catalog and page entries and
// further objects from number 10 on.
struct Case {
    const char* name;
    std::string catalog;
    std::string page;
    std::map<int, std::string> objects;
    const char* expected;
};

std::string build(const Case& c) {
    PdfBuilder b = simple_pdf(1, c.catalog, "%PDF-1.7", c.page);
    // These are set after the base document is complete, so an entry numbered 1, 2 or 3 replaces
    // the catalog, the page tree or the page. Replacing object 1 also discards the `catalog` text
    // of the same case.
    for (const auto& [n, body] : c.objects) b.set(n, body);
    return b.build();
}

// Takes a pointer range so that a single Case can be run as `&c, &c + 1`, as the signature flag
// test does.
void run(const Case* begin, const Case* end) {
    for (const Case* c = begin; c != end; ++c) {
        SCOPED_TRACE(c->name);
        // EXPECT rather than ASSERT, so that one failing row does not hide the rows after it.
        EXPECT_EQ(gate(build(*c)), c->expected);
    }
}

template <std::size_t N>
void run(const Case (&cases)[N]) {
    run(cases, cases + N);
}

}  // namespace

TEST(Gate, AdmitsADocumentAndGivesItsPagesInPhysicalOrder) {
    PdfBuilder b("%PDF-1.4");
    b.set(1, "<< /Type /Catalog /Pages 2 0 R >>");
    // The nested node 10 comes before page 3, so walking the tree depth first gives 4, 5, 3.
    // Sorting by object number would give 3, 4, 5 and fail the checks below.
    b.set(2, "<< /Type /Pages /Kids [10 0 R 3 0 R] /Count 3 >>");
    b.set(10, "<< /Type /Pages /Parent 2 0 R /Kids [4 0 R 5 0 R] /Count 2 >>");
    for (int n : {3, 4, 5}) b.set(n, "<< /Type /Page /MediaBox [0 0 10 10] >>");
    auto doc = _reader(b.build());
    EXPECT_EQ(doc->header_text, "%PDF-1.4");
    ASSERT_EQ(doc->page_count(), 3);
    EXPECT_EQ(doc->pages[0].getObjGen(), QPDFObjGen(4, 0));
    EXPECT_EQ(doc->pages[1].getObjGen(), QPDFObjGen(5, 0));
    EXPECT_EQ(doc->pages[2].getObjGen(), QPDFObjGen(3, 0));
}

TEST(Gate, RefusesDamagedFiles) {
    PdfBuilder plain = simple_pdf(2);
    std::string good = plain.build();
    // Shows that the unchanged document passes, so that each refusal below is due to the change
    // made to it.
    ASSERT_EQ(gate(good), ADMITTED);

    // Each change is applied to a fresh two-page document, so the rows do not affect one another.
    // Its objects are 1 for the catalog, 2 for the page tree, and 3 and 4 for the pages.
    auto with = [&](auto change) {
        PdfBuilder b = simple_pdf(2);
        change(b);
        return b.build();
    };
    // Returns a change that gives the first page a content stream as object 10. The text is
    // captured by value because the returned lambda is used after this call has ended.
    auto content = [](std::string stream_body) {
        return [stream_body](PdfBuilder& b) {
            b.set(3, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Contents 10 0 R >>");
            b.set(10, stream_body);
        };
    };
    // Values are wrong in both directions where that is possible: "BT ET" is 5 bytes long against
    // lengths of 50 and 2, and objects 0 to 4 call for a /Size of 5 against 9 and 3. The binary
    // row gives its length of 6 explicitly because its first byte is NUL, which would end a C
    // string at once.
    const std::pair<const char*, std::string> cases[] = {
        {"startxref too far", with([](PdfBuilder& b) { b.startxref_shift = 5; })},
        {"startxref too near", with([](PdfBuilder& b) { b.startxref_shift = -3; })},
        {"startxref beyond the end", with([](PdfBuilder& b) { b.startxref_shift = 1 << 20; })},
        {"object offset wrong", with([](PdfBuilder& b) { b.offset_shift[3] = 4; })},
        {"object offset at another object", with([](PdfBuilder& b) { b.offset_shift[4] = -40; })},
        {"cross-reference stream listed beyond the end", with([](PdfBuilder& b) {
             b.xref_stream = true;  // object 5
             b.offset_shift[5] = 1 << 20;
         })},
        {"stream /Length too long", with(content("<< /Length 50 >>\nstream\nBT ET\nendstream"))},
        {"stream /Length too short", with(content("<< /Length 2 >>\nstream\nBT ET\nendstream"))},
        {"stream /Length a missing object", with(content("<< /Length 99 0 R >>\nstream\nBT ET\nendstream"))},
        {"/Size too large", with([](PdfBuilder& b) { b.size_override = 9; })},
        {"/Size too small", with([](PdfBuilder& b) { b.size_override = 3; })},
        {"unbalanced dictionary", with([](PdfBuilder& b) { b.set(4, "<< /Type /Page /MediaBox [0 0 1 1 >>"); })},
        {"integer beyond 64 bits", with([](PdfBuilder& b) { b.set(4, "<< /Type /Page /X 99999999999999999999999 >>"); })},
        {"truncated to half", good.substr(0, good.size() / 2)},
        {"truncated by its last bytes", good.substr(0, good.size() - 12)},
        {"garbage", "this is not a PDF file at all\n"},
        {"binary garbage", std::string("\x00\xff\x13\x37\x80\x7f", 6)},
        {"header only", "%PDF-1.7\n"},
    };
    for (const auto& [name, bytes] : cases) {
        SCOPED_TRACE(name);
        EXPECT_EQ(gate(bytes), UNSAFE);
    }
}

// QPDF reads the cross-reference stream at the startxref offset as whatever object it finds
// there. One byte into "14 0 obj" it finds "4 0 obj" and keeps the stream as object 4, in place
// of the document information dictionary that the table lists, without a warning.
TEST(Gate, RefusesACrossReferenceStreamTakenForAnotherObject) {
    auto with_shift = [](long shift) {
        PdfBuilder b = simple_pdf(1);
        b.set(4, "<< /Title (Report) >>");
        // Fills the numbers up to 13 so that the cross-reference stream becomes object 14. Its
        // number needs two digits, and the second digit alone must name an object that is in use,
        // here 4.
        for (int n = 5; n <= 13; ++n) b.set(n, "<< /Filler " + std::to_string(n) + " >>");
        b.trailer_extra = "/Info 4 0 R";
        b.xref_stream = true;  // object 14
        b.startxref_shift = shift;
        return b.build();
    };
    const std::string good = with_shift(0);
    // The shifts below rely on this layout: one byte back is the newline, one byte forward is the
    // "4" of "14". If the builder wrote it otherwise, the results would prove nothing, so the test
    // stops here.
    ASSERT_NE(good.find("\n14 0 obj\n<< /Type /XRef"), std::string::npos);
    EXPECT_EQ(gate(good), ADMITTED);
    // White space before the object is no harm: the stream is read under its own number.
    EXPECT_EQ(gate(with_shift(-1)), ADMITTED);
    EXPECT_EQ(gate(with_shift(1)), UNSAFE);
}

TEST(Gate, TheGuardKeepsTheParserFailureAsCause) {
    try {
        _reader("this is not a PDF file at all\n");
        // FAIL records the failure and returns from the test, so the handler below does not run in
        // that case.
        FAIL() << "expected a refusal";
    } catch (const PatchError& e) {
        EXPECT_STREQ(e.what(), UNSAFE);
        // The sentence is the same for many kinds of damage, so the kept cause is what still tells
        // them apart.
        EXPECT_TRUE(e.cause());
    }
}

namespace {

// Goes through the shell, so a tool that is absent gives a non-zero status just as one that fails
// does, and the caller can skip the test.
bool have_qpdf_tool() { return std::system((std::string("qpdf --version") + DISCARD_OUTPUT).c_str()) == 0; }

// Encrypts `input` with Debian's qpdf command-line tool. `options` go between the key length
// and the "--" that ends the encryption options; `general` before the encryption.
std::string encrypt(const TempDir& dir, const std::string& input, const std::string& user, const std::string& bits,
                    const std::string& options, const std::string& general) {
    auto in = dir.write("in.pdf", input);
    // Named after the key length and the length of the user password: 256 bits with "user-secret"
    // gives out-256-11.pdf. Cases that agree in both write to the same name, so the file is read
    // back before the next call.
    auto out = dir / ("out-" + bits + "-" + std::to_string(user.size()) + ".pdf");
    // The user password must be quoted even when it is empty. Without an argument of its own,
    // "owner-secret" would move into its place and the later arguments would shift too. The
    // weak-crypto option is there because qpdf can otherwise decline to write RC4 files.
    std::string command = "qpdf " + general + " --allow-weak-crypto --encrypt " + shell_quote(user) + " owner-secret " + bits +
                          " " + options + " -- " + shell_quote(in.string()) + " " + shell_quote(out.string()) +
                          DISCARD_OUTPUT;
    const int status = exit_status(std::system(command.c_str()));
    // 0 is success and 3 success with warnings.
    EXPECT_TRUE(status == 0 || status == 3) << command;
    return read_file(out);
}

}  // namespace

TEST(Gate, RefusesEncryptionBeforeLookingAtTheVersion) {
    if (!have_qpdf_tool()) GTEST_SKIP() << "the qpdf command-line tool is not installed";
    TempDir dir;
    // The catalog declares a version that the version step would refuse with its own sentence.
    std::string plain = simple_pdf(1, "/Version /1.9").build();
    // Proves that the document has a version fault of its own. Only then does the ENCRYPTED answer
    // below show that encryption is judged first.
    ASSERT_EQ(gate(plain), BAD_VERSION_TEXT);
    struct Encryption {
        const char* name;
        const char* user;
        const char* bits;
        const char* options;
        const char* general;
    };
    const Encryption cases[] = {
        {"AES-256, empty user password", "", "256", "", ""},
        {"AES-256, user password", "user-secret", "256", "", ""},
        {"AES-256 with object streams, empty user password", "", "256", "", "--object-streams=generate"},
        {"AES-128, user password", "user-secret", "128", "--use-aes=y", ""},
        {"RC4-128, empty user password", "", "128", "--use-aes=n", ""},
        {"RC4-40, user password", "user-secret", "40", "", ""},
    };
    for (const Encryption& c : cases) {
        SCOPED_TRACE(c.name);
        std::string encrypted = encrypt(dir, plain, c.user, c.bits, c.options, c.general);
        ASSERT_FALSE(encrypted.empty());
        // Makes sure the tool really encrypted the file. The name stays readable even with object
        // streams, because a cross-reference stream, which then holds the trailer entries, is not
        // itself encrypted.
        ASSERT_NE(encrypted.find("/Encrypt"), std::string::npos);
        EXPECT_EQ(gate(encrypted), ENCRYPTED);
    }
}

TEST(Gate, PageCountBounds) {
    EXPECT_EQ(gate(simple_pdf(0).build()), PAGES);
    EXPECT_EQ(gate(simple_pdf(1).build()), ADMITTED);
    // Calls `_reader` directly because the number of pages read is checked too, so that a list cut
    // short at the limit would be noticed.
    auto most = _reader(simple_pdf(3000).build());
    EXPECT_EQ(most->page_count(), 3000);
    EXPECT_EQ(gate(simple_pdf(3001).build()), PAGES);
}

TEST(Gate, PageTreeFaults) {
    // Most rows keep page 3 usable and break something around it, so that one good page does not
    // save the tree. A page tree node met again inside itself gives UNSAFE, whereas a page met
    // again has the sentence tested next.
    const Case cases[] = {
        {"node in its own /Kids", "", "", {{2, "<< /Type /Pages /Kids [3 0 R 2 0 R] /Count 1 >>"}}, UNSAFE},
        {"node in a child's /Kids",
         "",
         "",
         {{2, "<< /Type /Pages /Kids [10 0 R] /Count 1 >>"}, {10, "<< /Type /Pages /Kids [3 0 R 2 0 R] >>"}},
         UNSAFE},
        {"integer kid", "", "", {{2, "<< /Type /Pages /Kids [3 0 R 5] /Count 1 >>"}}, UNSAFE},
        {"kid refers to a missing object", "", "", {{2, "<< /Type /Pages /Kids [3 0 R 99 0 R] /Count 1 >>"}}, UNSAFE},
        {"stream kid", "", "", {{2, "<< /Type /Pages /Kids [10 0 R] /Count 1 >>"}, {10, PdfBuilder::stream("", "")}},
         UNSAFE},
        {"/Kids not an array", "", "", {{2, "<< /Type /Pages /Kids 3 0 R /Count 1 >>"}}, UNSAFE},
        {"/Pages node without /Kids", "", "", {{2, "<< /Type /Pages /Kids [10 0 R] >>"}, {10, "<< /Type /Pages >>"}},
         UNSAFE},
        {"no /Pages", "", "", {{1, "<< /Type /Catalog >>"}}, UNSAFE},
    };
    run(cases);
}

// QPDF repairs such a tree by copying the page; like every other repair, it is refused at once,
// so that reading, planning and saving agree.
TEST(Gate, RefusesAPageListedTwice) {
    // The repeats are next to each other, under different nodes, and apart with page 11 between
    // them. Comparing neighbours, or looking within one /Kids array, would miss some of them.
    const Case cases[] = {
        {"twice in one /Kids", "", "", {{2, "<< /Type /Pages /Kids [3 0 R 3 0 R] /Count 2 >>"}}, REPEATED_PAGE},
        {"under two nodes",
         "",
         "",
         {{2, "<< /Type /Pages /Kids [10 0 R 11 0 R] /Count 2 >>"},
          {10, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>"},
          {11, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>"}},
         REPEATED_PAGE},
        {"after other pages", "", "", {{2, "<< /Type /Pages /Kids [10 0 R 3 0 R 11 0 R 3 0 R] /Count 4 >>"},
                                      {10, "<< /Type /Page /Parent 2 0 R >>"},
                                      {11, "<< /Type /Page /Parent 2 0 R >>"}},
         REPEATED_PAGE},
    };
    run(cases);
}

TEST(Gate, CatalogRefusals) {
    // The presence of the key decides for /Collection and /Perms: a null value, a reference to
    // null and an empty dictionary are refused like a filled one. Rows with two faults fix the
    // order portfolio, permissions, form.
    const Case cases[] = {
        {"plain", "", "", {}, ADMITTED},
        {"portfolio", "/Collection << /Type /Collection >>", "", {}, PORTFOLIO},
        {"portfolio, null value", "/Collection null", "", {}, PORTFOLIO},
        {"portfolio with /Perms", "/Perms << /DocMDP 10 0 R >> /Collection << >>", "", {{10, "<< /Type /Sig >>"}},
         PORTFOLIO},
        {"/Perms", "/Perms << /DocMDP 10 0 R >>", "", {{10, "<< /Type /Sig >>"}}, PERMS},
        {"/Perms, reference to null", "/Perms 10 0 R", "", {{10, "null"}}, PERMS},
        {"/Perms before the form", "/Perms << >> /AcroForm << /XFA [] >>", "", {}, PERMS},
    };
    run(cases);
}

TEST(Gate, FormRefusals) {
    // Null is not treated alike everywhere. A direct null /AcroForm counts as no form, but a
    // reference that leads to null is an invalid one. /XFA is refused by its presence, null
    // included, and /Fields may be absent but not null. In the row with /SigFlags and a signature
    // field, SIGNATURE rather than UNSIGNED shows that the flags are read before the fields.
    const Case cases[] = {
        {"direct null form", "/AcroForm null", "", {}, ADMITTED},
        {"direct null form, annotation walk still runs",
         "/AcroForm null",
         "/Annots [10 0 R]",
         {{10, "<< /Type /Annot /Subtype /Widget /Rect [0 0 1 1] /FT /Sig >>"}},
         SIGNATURE},
        {"reference to null", "/AcroForm 10 0 R", "", {{10, "null"}}, "Invalid AcroForm dictionary."},
        {"reference to a missing object", "/AcroForm 99 0 R", "", {}, "Invalid AcroForm dictionary."},
        {"array form", "/AcroForm []", "", {}, "Invalid AcroForm dictionary."},
        {"form by reference", "/AcroForm 10 0 R", "", {{10, "<< /Fields [] >>"}}, ADMITTED},
        {"no entries", "/AcroForm << >>", "", {}, ADMITTED},
        {"empty /Fields", "/AcroForm << /Fields [] >>", "", {}, ADMITTED},
        {"/XFA", "/AcroForm << /Fields [] /XFA 10 0 R >>", "", {{10, PdfBuilder::stream("", "<xdp/>")}}, XFA},
        {"/XFA null", "/AcroForm << /XFA null >>", "", {}, XFA},
        {"/XFA before /SigFlags", "/AcroForm << /SigFlags 3 /XFA [] >>", "", {}, XFA},
        {"/SigFlags before the fields",
         "/AcroForm << /Fields [10 0 R] /SigFlags 1 >>",
         "",
         {{10, "<< /FT /Sig >>"}},
         SIGNATURE},
        {"/Fields null", "/AcroForm << /Fields null >>", "", {}, "Invalid form fields array."},
        {"/Fields a dictionary", "/AcroForm << /Fields << >> >>", "", {}, "Invalid form fields array."},
        {"null field", "/AcroForm << /Fields [null] >>", "", {}, "Invalid form field dictionary."},
        {"field refers to a missing object", "/AcroForm << /Fields [99 0 R] >>", "", {},
         "Invalid form field dictionary."},
        {"/Kids not an array",
         "/AcroForm << /Fields [10 0 R] >>",
         "",
         {{10, "<< /FT /Tx /Kids 7 >>"}},
         "Invalid field children array."},
    };
    run(cases);
}

TEST(Gate, SignatureFlags) {
    struct Flags {
        const char* value;
        const char* expected;
    };
    // Numbers are cut toward zero and refused unless the result is 0: 0.5 and -0.9 become 0 and
    // pass, 1.5 becomes 1 and does not. The value 2 is refused although its lowest bit is clear,
    // so the whole number counts. Strings are read as integers, with a sign or in UTF-16, but an
    // empty string or a leading space is UNSAFE. The long decimal exceeds 64 bits and must still
    // end as SIGNATURE.
    const Flags cases[] = {
        {"0", ADMITTED},
        {"3", SIGNATURE},
        {"1", SIGNATURE},
        {"-1", SIGNATURE},
        {"0.5", ADMITTED},
        {"-0.9", ADMITTED},
        {"0.0", ADMITTED},
        {"1.5", SIGNATURE},
        {"123456789012345678901234567890.5", SIGNATURE},
        {"(3)", SIGNATURE},
        {"(0)", ADMITTED},
        {"(+0)", ADMITTED},
        {"<FEFF0032>", SIGNATURE},  // "2" in UTF-16
        {"10 0 R", SIGNATURE},      // a reference to the integer 3
        {"null", UNSAFE},
        {"true", UNSAFE},
        {"/Three", UNSAFE},
        {"[3]", UNSAFE},
        {"<< >>", UNSAFE},
        {"(three)", UNSAFE},
        {"()", UNSAFE},
        {"( 3)", UNSAFE},
        {"99 0 R", UNSAFE},  // a reference to a missing object reads as null
    };
    for (const Flags& f : cases) {
        // Object 10 holds the integer 3 in every row, though just the row with "10 0 R" refers to
        // it.
        Case c{f.value, std::string("/AcroForm << /Fields [] /SigFlags ") + f.value + " >>", "", {{10, "3"}}, f.expected};
        run(&c, &c + 1);
    }
}

TEST(Gate, FieldWalk) {
    // The text goes into the array as it stands, so a case can list references, direct
    // dictionaries or both.
    auto form = [](std::string fields) { return "/AcroForm << /Fields [" + fields + "] >>"; };
    // A field counts as a signature by its /FT or by a /V that has a /ByteRange or the /Type /Sig.
    // References are followed for /FT and for /V, but a /Type held as a reference inside the value
    // is not, and that row is admitted. Repeats are told by object number: the same reference
    // twice is refused, while two equal direct dictionaries, which have no number, are two fields.
    const Case cases[] = {
        {"text field", form("10 0 R"), "", {{10, "<< /FT /Tx /T (name) /V (value) >>"}}, ADMITTED},
        {"unsigned signature field", form("10 0 R"), "", {{10, "<< /FT /Sig /T (sign here) >>"}}, UNSIGNED},
        {"field type by reference", form("10 0 R"), "", {{10, "<< /FT 11 0 R >>"}, {11, "/Sig"}}, UNSIGNED},
        {"kid without /FT under a /Sig parent",
         form("10 0 R"),
         "",
         {{10, "<< /FT /Sig /Kids [11 0 R] >>"}, {11, "<< /Parent 10 0 R >>"}},
         UNSIGNED},
        {"signature kid under a text parent",
         form("10 0 R"),
         "",
         {{10, "<< /FT /Tx /Kids [11 0 R] >>"}, {11, "<< /Parent 10 0 R /FT /Sig >>"}},
         UNSIGNED},
        {"kid with its own null /FT", form("10 0 R"), "",
         {{10, "<< /FT /Tx /Kids [11 0 R] >>"}, {11, "<< /FT null >>"}}, ADMITTED},
        {"text field valued with /ByteRange", form("10 0 R"), "",
         {{10, "<< /FT /Tx /V << /ByteRange [0 10 20 30] >> >>"}}, UNSIGNED},
        {"value of /Type /Sig by reference", form("10 0 R"), "",
         {{10, "<< /FT /Tx /V 11 0 R >>"}, {11, "<< /Type /Sig >>"}}, UNSIGNED},
        {"value stream with /ByteRange", form("10 0 R"), "",
         {{10, "<< /FT /Tx /V 11 0 R >>"}, {11, PdfBuilder::stream("/ByteRange [0 1 2 3]", "x")}}, UNSIGNED},
        {"value whose /Type is stored as a reference", form("10 0 R"), "",
         {{10, "<< /FT /Tx /V << /Type 11 0 R >> >>"}, {11, "/Sig"}}, ADMITTED},
        {"listed twice", form("10 0 R 10 0 R"), "", {{10, "<< /FT /Tx >>"}}, REPEATED},
        {"among its own kids", form("10 0 R"), "", {{10, "<< /FT /Tx /Kids [10 0 R] >>"}}, REPEATED},
        {"kid shared by two fields", form("10 0 R 11 0 R"), "",
         {{10, "<< /Kids [12 0 R] >>"}, {11, "<< /Kids [12 0 R] >>"}, {12, "<< /FT /Tx >>"}}, REPEATED},
        {"equal direct fields are different fields", form("<< /FT /Tx >> << /FT /Tx >>"), "", {}, ADMITTED},
        // Last in, first out: the last element is examined first.
        {"last field first", form("10 0 R 11 0 R"), "",
         {{10, "<< /FT /Sig >>"}, {11, "<< /Kids 5 >>"}}, "Invalid field children array."},
        {"last child first", form("10 0 R"), "",
         {{10, "<< /Kids [11 0 R 12 0 R] >>"}, {11, "<< /FT /Sig >>"}, {12, "<< /Kids 5 >>"}},
         "Invalid field children array."},
        {"form walk before annotations", form("10 0 R"), "/Annots [11 0 R]",
         {{10, "<< /FT /Sig /Kids [11 0 R] >>"}, {11, "<< /Subtype /Widget /Parent 10 0 R >>"}}, UNSIGNED},
    };
    run(cases);
}

namespace {

// A field tree that is one chain: field 10 at depth 0, each field the only kid of the previous.
std::string field_chain(int deepest) {
    PdfBuilder b = simple_pdf(1, "/AcroForm << /Fields [10 0 R] >>");
    for (int depth = 0; depth <= deepest; ++depth) {
        // The field at depth d is object 10 + d and its kid is 11 + d, so a deepest depth of 2
        // gives 10, 11, 12. The deepest field gets no /Kids, which ends the chain.
        std::string kids = depth < deepest ? " /Kids [" + ref(11 + depth) + "]" : "";
        b.set(10 + depth, "<< /FT /Tx /T (f" + std::to_string(depth) + ")" + kids + " >>");
    }
    return b.build();
}

// A form whose /Fields holds `count` direct, empty fields.
std::string flat_form(int count) {
    std::string fields;
    // Each "<< >> " is 6 bytes, so 100,002 fields need about 600 kB, set aside once.
    fields.reserve(static_cast<std::size_t>(count) * 6);
    for (int i = 0; i < count; ++i) fields += "<< >> ";
    return simple_pdf(1, "/AcroForm << /Fields [" + fields + "] >>").build();
}

}  // namespace

TEST(Gate, FormTreeLimits) {
    // Depth counts from 0, so this chain has 129 fields and its last one lies at the greatest
    // depth allowed. The flat forms below stay at depth 0 and therefore test the number of fields
    // alone.
    EXPECT_EQ(gate(field_chain(128)), ADMITTED);
    EXPECT_EQ(gate(field_chain(129)), FORM_LIMIT);
    EXPECT_EQ(gate(flat_form(100001)), ADMITTED);
    EXPECT_EQ(gate(flat_form(100002)), FORM_LIMIT);
}

TEST(Gate, AnnotationWalk) {
    // Here an ancestor may be shared, since several widgets can belong to one field; just a chain
    // that returns to itself is refused. /FT and /V are judged on the widget and /FT on its
    // ancestors too. The last two rows have no /Subtype, so the /Parent check does not depend on
    // the annotation being a widget.
    const Case cases[] = {
        {"link annotation", "", "/Annots [<< /Type /Annot /Subtype /Link /Rect [0 0 1 1] >>]", {}, ADMITTED},
        {"text widget", "", "/Annots [10 0 R]", {{10, "<< /Subtype /Widget /FT /Tx /V (x) >>"}}, ADMITTED},
        {"widget whose /FT refers to /Sig", "", "/Annots [10 0 R]",
         {{10, "<< /Type /Annot /Subtype /Widget /Rect [0 0 1 1] /FT 11 0 R >>"}, {11, "/Sig"}}, SIGNATURE},
        {"widget whose parent field is /Sig", "", "/Annots [10 0 R]",
         {{10, "<< /Subtype /Widget /Parent 11 0 R >>"}, {11, "<< /FT /Sig >>"}}, SIGNATURE},
        {"widget valued with /ByteRange", "", "/Annots [10 0 R]",
         {{10, "<< /Subtype /Widget /FT /Tx /V << /ByteRange [] >> >>"}}, SIGNATURE},
        {"widget valued with /Type /Sig by reference", "", "/Annots [10 0 R]",
         {{10, "<< /Subtype /Widget /V 11 0 R >>"}, {11, "<< /Type /Sig >>"}}, SIGNATURE},
        {"parent shared by two widgets", "", "/Annots [10 0 R 11 0 R]",
         {{10, "<< /Subtype /Widget /Parent 12 0 R >>"},
          {11, "<< /Subtype /Widget /Parent 12 0 R >>"},
          {12, "<< /FT /Tx >>"}},
         ADMITTED},
        {"/Parent is itself", "", "/Annots [10 0 R]", {{10, "<< /Subtype /Widget /Parent 10 0 R >>"}}, CYCLIC_PARENT},
        {"parent loop", "", "/Annots [10 0 R]",
         {{10, "<< /Subtype /Widget /Parent 11 0 R >>"}, {11, "<< /Parent 10 0 R >>"}}, CYCLIC_PARENT},
        {"null element", "", "/Annots [null]", {}, "Invalid annotation dictionary."},
        {"element refers to a missing object", "", "/Annots [99 0 R]", {}, "Invalid annotation dictionary."},
        {"/Annots not an array", "", "/Annots 5", {}, "Invalid page annotations array."},
        {"/Annots null", "", "/Annots null", {}, "Invalid page annotations array."},
        {"/Parent not a dictionary", "", "/Annots [<< /Parent 5 >>]", {}, "Invalid annotation parent dictionary."},
        {"/Parent null", "", "/Annots [<< /Parent null >>]", {}, "Invalid annotation parent dictionary."},
    };
    run(cases);
}

namespace {

// One widget (object 10) and its ancestors 11, 12, ...: `dictionaries` in all. The last one
// gets `last_parent` as its /Parent when given.
std::string annotation_chain(int dictionaries, const std::string& last_parent) {
    PdfBuilder b = simple_pdf(1, "", "%PDF-1.7", "/Annots [10 0 R]");
    for (int i = 0; i < dictionaries; ++i) {
        // With three dictionaries the chain is 10, 11, 12, and 12 gets `last_parent`. An empty
        // text leaves /Parent out, so the chain ends there.
        std::string parent = i + 1 < dictionaries ? ref(11 + i) : last_parent;
        b.set(10 + i, "<< /FT /Tx" + (parent.empty() ? std::string() : " /Parent " + parent) + " >>");
    }
    b.set(10 + dictionaries, "<< /FT /Tx >>");  // a further ancestor, reached only by last_parent
    return b.build();
}

}  // namespace

TEST(Gate, AnnotationChainLimit) {
    EXPECT_EQ(gate(annotation_chain(129, "")), ADMITTED);
    EXPECT_EQ(gate(annotation_chain(129, ref(10 + 129))), TOO_DEEP);
    // The 129th dictionary's parent is resolved before the depth is judged.
    EXPECT_EQ(gate(annotation_chain(129, "5")), "Invalid annotation parent dictionary.");
    // The last parent leads back to object 10. After 129 dictionaries the depth limit is met
    // before the loop is noticed; with 128 there is room for one more step, so the loop itself is
    // found.
    EXPECT_EQ(gate(annotation_chain(129, ref(10))), TOO_DEEP);
    EXPECT_EQ(gate(annotation_chain(128, ref(10))), CYCLIC_PARENT);
}

namespace {

// Widget A (object 100) has 100 ancestors (101..200): 101 dictionaries. Widget B (300) has
// `between` ancestors (301..) before its chain runs into A. `a_first` puts A before B in /Annots.
std::string chains_into_another(int between, bool a_first) {
    PdfBuilder b = simple_pdf(1, "", "%PDF-1.7", a_first ? "/Annots [100 0 R 300 0 R]" : "/Annots [300 0 R 100 0 R]");
    for (int n = 100; n <= 200; ++n) b.set(n, n < 200 ? "<< /FT /Tx /Parent " + ref(n + 1) + " >>" : "<< /FT /Tx >>");
    // The last dictionary of B points at 100 instead of the next number: with 27 ancestors B is
    // 300 to 327, and 327 leads into A.
    for (int i = 0; i <= between; ++i) b.set(300 + i, "<< /Parent " + ref(i < between ? 301 + i : 100) + " >>");
    return b.build();
}

}  // namespace

TEST(Gate, ChainsThatShareAncestorsCountEveryDictionary) {
    // The verdict must not depend on the order in /Annots. When A was walked first, a walk of B
    // that stopped at A without adding its 101 dictionaries would count too few and admit the
    // longer chain.
    for (bool a_first : {true, false}) {
        SCOPED_TRACE(a_first ? "A walked first" : "B walked first");
        // B, 27 ancestors, then A's 101 dictionaries: 129 in all.
        EXPECT_EQ(gate(chains_into_another(27, a_first)), ADMITTED);
        EXPECT_EQ(gate(chains_into_another(28, a_first)), TOO_DEEP);
    }
}

TEST(Gate, AnnotationsMetAgain) {
    // Unlike a form field, an annotation may be listed twice. Passing over what was already
    // examined must not end the walk or excuse a new widget: each signature here comes after
    // something that has passed.
    const Case cases[] = {
        {"widget listed twice", "", "/Annots [10 0 R 10 0 R]", {{10, "<< /Subtype /Widget /FT /Tx >>"}}, ADMITTED},
        {"a passed widget does not hide a later signature", "", "/Annots [10 0 R 10 0 R 11 0 R]",
         {{10, "<< /Subtype /Widget /FT /Tx >>"}, {11, "<< /Subtype /Widget /Parent 12 0 R >>"}, {12, "<< /FT /Sig >>"}},
         SIGNATURE},
        {"a passed parent does not hide a later widget's own signature", "", "/Annots [10 0 R 11 0 R]",
         {{10, "<< /Subtype /Widget /Parent 12 0 R >>"},
          {11, "<< /Subtype /Widget /FT /Sig /Parent 12 0 R >>"},
          {12, "<< /FT /Tx >>"}},
         SIGNATURE},
    };
    run(cases);
    // One /Annots array shared by every page.
    PdfBuilder shared = simple_pdf(3, "", "%PDF-1.7", "/Annots 10 0 R");
    shared.set(10, "[11 0 R]");
    shared.set(11, "<< /Subtype /Widget /FT /Tx >>");
    EXPECT_EQ(gate(shared.build()), ADMITTED);
    // The same shared array with a signature in it is refused, so the admission above does not
    // come from leaving shared arrays unexamined.
    shared.set(11, "<< /Subtype /Widget /FT /Sig >>");
    EXPECT_EQ(gate(shared.build()), SIGNATURE);
}

TEST(Gate, OrderOfTheTests) {
    // Each document has two faults, and the expected sentence belongs to the one that must be
    // judged first.
    const Case cases[] = {
        {"bad catalog version before a signature field", "/Version /1.8 /AcroForm << /Fields [10 0 R] >>", "",
         {{10, "<< /FT /Sig >>"}}, BAD_VERSION_TEXT},
        {"bad catalog version before a wrong page count", "/Version /1.8", "",
         {{2, "<< /Type /Pages /Kids [] /Count 0 >>"}}, BAD_VERSION_TEXT},
        {"page count before a portfolio", "/Collection << >>", "", {{2, "<< /Type /Pages /Kids [] /Count 0 >>"}},
         PAGES},
        {"repeated page before a portfolio", "/Collection << >>", "",
         {{2, "<< /Type /Pages /Kids [3 0 R 3 0 R] /Count 2 >>"}}, REPEATED_PAGE},
    };
    run(cases);
    // The same order holds when the version fault is in the header instead of the catalog. The
    // header is also matched by case: "%pdf-1.7" is refused although 1.7 is admitted elsewhere.
    EXPECT_EQ(gate(simple_pdf(0, "", "%PDF-1.8").build()), BAD_VERSION_TEXT);
    EXPECT_EQ(gate(simple_pdf(1, "/AcroForm << /Fields [<< /FT /Sig >>] >>", "%PDF-3.0").build()), BAD_VERSION_TEXT);
    EXPECT_EQ(gate(simple_pdf(1, "/Perms << >>", "%pdf-1.7").build()), BAD_VERSION_TEXT);
}

TEST(Gate, TheCatalogIsResolvedWithItsLabel) {
    PdfBuilder no_root = simple_pdf(1);
    no_root.omit_trailer_root = true;
    EXPECT_EQ(gate(no_root.build()), "Invalid PDF catalog dictionary.");
    PdfBuilder array_root = simple_pdf(1);
    array_root.set(1, "[1 2]");
    // A usable catalog that the trailer does not name. The refusal shows that it is not taken in
    // place of the array in object 1.
    array_root.set(10, "<< /Type /Catalog /Pages 2 0 R >>");
    EXPECT_EQ(gate(array_root.build()), "Invalid PDF catalog dictionary.");
}
