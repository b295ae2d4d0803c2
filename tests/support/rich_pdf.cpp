/*
 * Assembles a feature-rich test PDF on PdfBuilder and runs outside commands on files. rich_pdf()
 * reserves numbers for objects that refer to one another, fills in their bodies once the numbers
 * are known, and builds at the end. run_command() gives a command's output and exit status;
 * with_object_streams() uses it to pass a document through qpdf by way of two temporary files.
 */
#include "support/rich_pdf.h"

#include "support/pdf_builder.h"

#include <qpdf/Pl_Buffer.hh>
#include <qpdf/Pl_Flate.hh>

#include <algorithm>
#include <array>
#include <cstdio>
#include <stdexcept>
#ifndef _WIN32
#include <sys/wait.h>
#endif

namespace ostrevane::testing {

std::string deflate(const std::string& data) {
    Pl_Buffer buffer("deflated");
    Pl_Flate flate("deflate", &buffer, Pl_Flate::a_deflate);
    flate.write(reinterpret_cast<const unsigned char*>(data.data()), data.size());
    // Flushes what zlib still holds and ends the buffer's input; the buffer hands out its data
    // only after that.
    flate.finish();
    auto b = buffer.getBufferSharedPointer();
    return std::string(reinterpret_cast<const char*>(b->getBuffer()), b->getSize());
}

namespace {

// For example, dest(6, "/Fit") gives "[6 0 R /Fit]".
std::string dest(int page_object, const std::string& view) {
    std::string out = "[";
    out += ref(page_object);
    out += " ";
    out += view;
    out += "]";
    return out;
}

}  // namespace

std::string rich_pdf(const RichPdf& o) {
    // Without a page, pages.front() and pages.back() below would be undefined.
    if (o.pages < 1) throw std::invalid_argument("a document needs a page");
    PdfBuilder b(o.header);
    const int catalog = b.reserve();  // 1
    const int tree = b.reserve();     // 2
    const int font = b.add("<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>");
    const std::string xmp = "<?xpacket begin=\"\"?><x:xmpmeta xmlns:x=\"adobe:ns:meta/\"/>";
    auto metadata_stream = [&] {
        return o.compressed_metadata ? PdfBuilder::stream("/Type /Metadata /Subtype /XML /Filter /FlateDecode", deflate(xmp))
                                     : PdfBuilder::stream("/Type /Metadata /Subtype /XML", xmp);
    };
    // Each call of metadata_stream() feeds an object of its own, added here before the image that
    // names it. This shifts the numbers: the pages start at 6 without compressed metadata and at 7
    // with it.
    const std::string image_metadata = o.compressed_metadata ? " /Metadata " + ref(b.add(metadata_stream())) : "";
    const int image = b.add(PdfBuilder::stream(
        "/Type /XObject /Subtype /Image /Width 2 /Height 2 /ColorSpace /DeviceGray /BitsPerComponent 8 "
        "/Filter /ASCIIHexDecode" + image_metadata,
        "00FF FF00>"));
    const int resources = b.add("<< /Font << /F1 " + ref(font) + " >> /XObject << /Im1 " + ref(image) +
                                " >> /ProcSet [/PDF /Text /ImageB] >>");

    // Page objects are reserved first so that annotations and destinations can name them.
    std::vector<int> pages;
    for (int i = 0; i < o.pages; ++i) pages.push_back(b.reserve());

    // Intermediate nodes of up to 4 pages (50 for large documents) below the root.
    const int per_node = o.pages > 200 ? 50 : 4;
    std::string root_kids;
    // With 5 pages the nodes hold 4 and 1; with 201 they are five, holding 50, 50, 50, 50 and 1.
    for (int first = 0; first < o.pages; first += per_node) {
        int last = std::min(o.pages, first + per_node);
        int node = b.reserve();
        std::string kids;
        for (int i = first; i < last; ++i) {
            const int n = i + 1;
            const int page = pages[static_cast<std::size_t>(i)];
            std::string text = "BT /F1 12 Tf 72 720 Td (Page " + std::to_string(n) + ") Tj ET q 20 0 0 20 100 100 cm /Im1 Do Q";
            int content = b.add(PdfBuilder::stream("/Filter /FlateDecode", deflate(text)));
            // The modulo makes the last page link to the first, and a single page to itself.
            int other = pages[static_cast<std::size_t>((i + 1) % o.pages)];
            int annot = b.add("<< /Type /Annot /Subtype /Link /Rect [72 700 200 730] /Border [0 0 0] /P " + ref(page) +
                              " /Dest " + dest(other, "/XYZ null null null") + " >>");
            std::string own;
            if (n % 2 == 1) own += " /Resources " + ref(resources);
            if (o.image_bytes_per_page > 0) {
                // The byte differs from one page to the next, 'B' on page 1 and 'C' on page 2, and
                // repeats after 26 pages.
                std::string pixels(static_cast<std::size_t>(o.image_bytes_per_page), static_cast<char>('A' + n % 26));
                int big = b.add(PdfBuilder::stream("/Type /XObject /Subtype /Image /Width " +
                                                       std::to_string(o.image_bytes_per_page) +
                                                       " /Height 1 /ColorSpace /DeviceGray /BitsPerComponent 8",
                                                   pixels));
                // The page refers to the image but its content does not draw it; the reference is
                // enough to keep it in the document when a rewrite drops unreferenced objects.
                own += " /PieceInfo << /Big " + ref(big) + " >>";
            }
            b.set(page, "<< /Type /Page /Parent " + ref(node) + " /Contents " + ref(content) + " /Annots [" +
                            ref(annot) + "]" + own + " >>");
            kids += ref(page) + " ";
        }
        b.set(node, "<< /Type /Pages /Parent " + ref(tree) + " /Kids [" + kids + "] /Count " +
                        std::to_string(last - first) + " >>");
        root_kids += ref(node) + " ";
    }
    b.set(tree, "<< /Type /Pages /Kids [" + root_kids + "] /Count " + std::to_string(o.pages) +
                    " /MediaBox [0 0 612 792] /Resources " + ref(resources) + " >>");

    const int first_page = pages.front();
    const int last_page = pages.back();
    // The keys of a name tree must be sorted, so (Intro) comes before (Last).
    int names = b.add("<< /Names [(Intro) " + dest(first_page, "/Fit") + " (Last) " + dest(last_page, "/FitH 700") +
                      "] >>");
    int metadata = b.add(metadata_stream());
    std::string outline;
    if (o.outline) {
        int root = b.reserve();
        int a = b.reserve(), bb = b.reserve(), c = b.reserve(), d = b.reserve();
        // /Count 4 counts all open descendants: A, its two children and D. The items reach their
        // pages in different ways: by a direct array, by the name (Last), and by a /GoTo action on
        // the name (Intro).
        b.set(root, "<< /Type /Outlines /First " + ref(a) + " /Last " + ref(d) + " /Count 4 >>");
        b.set(a, "<< /Title (Old A) /Parent " + ref(root) + " /Next " + ref(d) + " /First " + ref(bb) + " /Last " +
                     ref(c) + " /Count 2 /Dest " + dest(first_page, "/Fit") + " >>");
        b.set(bb, "<< /Title <FEFF004F006C0064002000420020263A> /Parent " + ref(a) + " /Next " + ref(c) +
                      " /Dest (Last) >>");
        b.set(c, "<< /Title (Old C) /Parent " + ref(a) + " /Prev " + ref(bb) + " /C [1 0 0] /F 2 /Dest " +
                     dest(last_page, "/XYZ 0 792 0") + " >>");
        b.set(d, "<< /Title (Old D) /Parent " + ref(root) + " /Prev " + ref(a) +
                     " /A << /S /GoTo /D (Intro) >> >>");
        outline = " /Outlines " + ref(root) + " /PageMode /UseOutlines";
    }
    b.set(catalog, "<< /Type /Catalog /Pages " + ref(tree) + outline + " /Names << /Dests " + ref(names) +
                       " >> /PageLabels << /Nums [0 << /S /r >> 1 << /S /D /P (Chapter ) >>] >> /Metadata " +
                       ref(metadata) + " /OpenAction " + dest(first_page, "/Fit") + " /Lang (en) " +
                       o.catalog_extra + " >>");
    // /ID is tied to the information dictionary: without info the trailer gets neither.
    if (o.info) {
        int info = b.add("<< /Title (Caf\351 \204 cr\350me) /Author <FEFF03A9006D006500670061> /Producer "
                         "(raw bytes) /CreationDate (D:20240101120000Z) >>");
        b.trailer_extra = "/Info " + ref(info) + " /ID [<00112233445566778899aabbccddeeff> "
                                                 "<00112233445566778899aabbccddeeff>]";
    }
    return b.build();
}

std::string shell_quote(const std::string& text) {
#ifdef _WIN32
    return "\"" + text + "\"";
#else
    std::string out = "'";
    for (char c : text) {
        if (c == '\'') {
            // A single quote cannot be escaped inside single quotes, so it closes the string, adds
            // an escaped quote and opens the string again: a'b becomes 'a'\''b'.
            out += "'\\''";
        } else {
            out += c;
        }
    }
    return out + "'";
#endif
}

int exit_status(int system_status) {
#ifdef _WIN32
    return system_status;  // the command's own exit code
#else
    // A command ended by a signal has no exit code and gives -1.
    return WIFEXITED(system_status) ? WEXITSTATUS(system_status) : -1;
#endif
}

CommandResult run_command(const std::string& command) {
    CommandResult result;
#ifdef _WIN32
    FILE* pipe = ::_popen(command.c_str(), "rb");
#else
    FILE* pipe = ::popen(command.c_str(), "r");
#endif
    if (pipe == nullptr) return result;
    std::array<char, 65536> chunk{};
    // Reading to the end before closing keeps a command with much output from being cut off at a
    // full pipe. The count from fread is what gets appended, so zero bytes in the output survive.
    std::size_t n = 0;
    while ((n = std::fread(chunk.data(), 1, chunk.size(), pipe)) > 0) result.out.append(chunk.data(), n);
#ifdef _WIN32
    result.status = exit_status(::_pclose(pipe));
#else
    result.status = exit_status(::pclose(pipe));
#endif
    return result;
}

std::string with_object_streams(const std::string& pdf, const TempDir& dir) {
    auto in = dir.write("plain-for-qpdf.pdf", pdf);
    auto out = dir / "object-streams.pdf";
    // 2>&1 puts qpdf's diagnostics into r.out, which the exception carries.
    auto r = run_command("qpdf --object-streams=generate --stream-data=preserve " + shell_quote(in.string()) + " " +
                         shell_quote(out.string()) + " 2>&1");
    // Any nonzero status throws, qpdf's code 3 for warnings included, and leaves the input file in
    // place.
    if (r.status != 0) throw std::runtime_error("qpdf failed: " + r.out);
    std::string bytes = read_file(out);
    std::filesystem::remove(in);
    std::filesystem::remove(out);
    return bytes;
}

}  // namespace ostrevane::testing
