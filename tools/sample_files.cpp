/*
 * Builds the bytes of two small PDF reports and one bookmark CSV in memory, from texts and tables
 * held here. Page texts become content streams, a Builder puts them into a qpdf document with
 * information and an outline, and its write() returns the finished file as a string. The second
 * report has an extra page in front and one corrected value, and the CSV lists the first report's
 * bookmarks after an edit. Nothing depends on the time or on chance, so the same program and
 * library give the same bytes again.
 */
#include "sample_files.h"

#include <qpdf/QPDF.hh>
#include <qpdf/QPDFObjectHandle.hh>
#include <qpdf/QPDFPageDocumentHelper.hh>
#include <qpdf/QPDFPageObjectHelper.hh>
#include <qpdf/QPDFWriter.hh>
#include <qpdf/QUtil.hh>

#include <array>
#include <optional>
#include <stdexcept>
#include <vector>

namespace ostrevane::tools {
namespace {

using Handle = QPDFObjectHandle;

// ---- page content --------------------------------------------------------------------------

struct Block {
    const char* heading;               // drawn in Helvetica-Bold; may be empty
    // Broken into lines by hand, as nothing here wraps text. An empty string leaves a blank line.
    std::vector<const char*> lines;    // body text in Helvetica
};

// Holds bare pointers, so its texts must outlive it; string literals do.
struct PageText {
    const char* title;                 // large heading at the top of the page
    std::vector<Block> blocks;
    const char* footer;                // the printed page label, as a reader sees it
};

// Literal-string escape for content streams. The texts are ASCII, so WinAnsiEncoding draws
// them as written.
std::string literal(std::string_view text) {
    // Parentheses delimit a PDF string and the backslash escapes, so these three get a backslash
    // in front: (NTU) becomes (\(NTU\)). Empty text gives ().
    std::string out = "(";
    for (char c : text) {
        if (c == '(' || c == ')' || c == '\\') out += '\\';
        out += c;
    }
    return out + ")";
}

// Draws from the top down. PDF measures y from the bottom edge, so y shrinks as the text goes on.
// The names F1 and F2 must match the fonts in Builder's resources.
std::string content_stream(const PageText& page) {
    std::string s;
    s += "BT /F2 20 Tf 72 770 Td " + literal(page.title) + " Tj ET\n";
    // A thin rule under the title from x = 72 to 523, which leaves 72 points on either side of a
    // page 595 wide.
    s += "0.75 w 72 758 m 523 758 l S\n";
    // The baseline of the next text. A block with a heading and two lines puts the heading at 728
    // and the lines at 708 and 693; y then stands at 678, and the gap of 16 puts the next block at
    // 662.
    int y = 728;
    for (const Block& block : page.blocks) {
        // Without a heading the body starts where the heading would have stood.
        if (block.heading[0] != '\0') {
            s += "BT /F2 13 Tf 72 " + std::to_string(y) + " Td " + literal(block.heading) + " Tj ET\n";
            y -= 20;
        }
        // The leading of 15 must equal the 15 taken from y for each line below, or the next block
        // would be placed wrongly.
        s += "BT /F1 11 Tf 15 TL 72 " + std::to_string(y) + " Td";
        bool first = true;
        for (const char* line : block.lines) {
            // Td has already placed the first line; T* moves down one leading for each later one.
            // It does so for an empty line too, which is how the blank lines arise.
            s += first ? " " : " T* ";
            s += literal(line) + " Tj";
            first = false;
            y -= 15;
        }
        s += " ET\n";
        y -= 16;
    }
    s += "BT /F1 9 Tf 72 40 Td " + literal(page.footer) + " Tj ET\n";
    return s;
}

const PageText SUMMARY{
    "Harbour Water Quality Report 2025",
    {{"Summary",
      {"This report describes the water quality of the inner harbour over the 2024-2025",
       "monitoring season. Samples were taken every two weeks at six fixed sites between",
       "the river mouth and the outer breakwater.",
       "",
       "Dissolved oxygen stayed above the ecological threshold at every site except the",
       "river mouth in late summer. Turbidity rose after each of the three storm events",
       "and returned to its seasonal level within ten days.",
       "",
       "Three measures are recommended: earlier summer sampling at the river mouth, a",
       "turbidity alarm at site 4, and a shared data format with the port authority."}}},
    "1"};

// The two headings return as depth 2 bookmarks in source_report_pdf().
const PageText METHODS{
    "Methods",
    {{"Sampling sites",
      {"Six sites were sampled from a survey boat between 08:00 and 11:00. Sites 1 and 2",
       "lie in the river mouth, sites 3 and 4 along the container quay, and sites 5 and 6",
       "near the outer breakwater. Each sample was taken one metre below the surface."}},
     {"Laboratory analysis",
      {"Dissolved oxygen and temperature were measured on board with a calibrated optical",
       "probe. Turbidity was measured in the laboratory within six hours, in nephelometric",
       "turbidity units (NTU), as the mean of three readings per sample."}}},
    "2"};

// The argument is the second line of the first block and the one thing in which the two editions
// of this page differ.
PageText results(const char* lowest) {
    return {"Results",
            {{"Dissolved oxygen",
              {"Mean dissolved oxygen was 8.1 mg/l over all sites and visits. The lowest value,",
               lowest}},
             {"Seasonal pattern",
              {"Oxygen fell from May to August at every site and recovered in September. The fall",
               "was steepest in the river mouth, where warm, slow water meets the tide."}},
             {"Turbidity, 2024-2025",
              {"Turbidity ranged from 2 to 41 NTU. The three peaks followed storms in October,",
               "January and March; site 4 reached the highest values each time."}}},
            "3"};
}

const PageText RESULTS = results("4.6 mg/l, was found at site 1 on the fourth August visit.");
// The revised edition's one correction.
const PageText RESULTS_REVISED = results("4.8 mg/l, was found at site 1 on the fourth August visit.");

// The spaces before a continued line put it under the text of its item, past the number.
const PageText RECOMMENDATIONS{
    "Recommendations",
    {{"",
      {"1. Start weekly sampling at sites 1 and 2 in June instead of July, so that the",
       "   summer fall of dissolved oxygen is seen before it reaches the threshold.",
       "2. Install a turbidity alarm at site 4 that reports readings above 30 NTU.",
       "3. Agree with the port authority on one data format for all monitoring results.",
       "",
       "The monitoring team will report on these measures in the next annual edition."}}},
    "4"};

// The footer "i" agrees with the lower-case Roman label that revised_report_pdf() gives this page.
const PageText REVISION_NOTICE{
    "Harbour Water Quality Report 2025",
    {{"Revised edition",
      {"This edition corrects the lowest dissolved-oxygen value on the Results page and",
       "adds this notice.",
       "The body of the report is otherwise unchanged; its pages keep their printed",
       "numbers 1 to 4, which follow this unnumbered notice.",
       "",
       "Readers who kept bookmarks for the first edition should move every bookmark one",
       "physical page on: printed page 1 is now the second page of the file."}}},
    "i"};

// ---- document building ---------------------------------------------------------------------

struct Bookmark {
    // Starts at 1 and may exceed the depth of the bookmark before it by one at most; set_outline()
    // throws std::logic_error otherwise.
    int depth;
    std::string title;                          // UTF-8
    int page;                                   // physical, counted from 1
    std::optional<std::array<int, 3>> color;    // bytes 0..255; absent means black
    int flags;                                  // 1 italic, 2 bold; 0 is written as no /F
    bool go_to_action;                          // /A << /S /GoTo /D ... >> instead of /Dest
};

// A title as a PDF text string: plain ASCII stays a PDFDocEncoding string; anything else is
// written as UTF-16BE with its byte-order mark.
Handle text_string(const std::string& utf8) {
    // One character outside printable ASCII turns the whole title into UTF-16. Among the samples
    // that is the title with the en dash between the years. Control characters count as outside
    // too.
    bool ascii = true;
    for (unsigned char c : utf8) ascii = ascii && c >= 0x20 && c < 0x7F;
    return Handle::newString(ascii ? utf8 : QUtil::utf8_to_utf16(utf8));
}

// The page must be an indirect object, so that the array refers to it instead of holding a copy of
// its dictionary.
Handle fit_destination(const Handle& page) {
    Handle dest = Handle::newArray();
    dest.appendItem(page);
    dest.appendItem(Handle::newName("/Fit"));
    return dest;
}

// Makes the pages in its constructor; information and outline are added after that, and write()
// comes last, since it writes the document as it stands at that moment.
class Builder {
public:
    explicit Builder(std::vector<PageText> pages) {
        pdf_.emptyPDF();
        // Helvetica and Helvetica-Bold are among PDF's standard fonts, so no font file is
        // embedded.
        Handle regular = pdf_.makeIndirectObject(Handle::parse(
            "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>"));
        Handle bold = pdf_.makeIndirectObject(Handle::parse(
            "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica-Bold /Encoding /WinAnsiEncoding >>"));
        Handle fonts = Handle::newDictionary();
        fonts.replaceKey("/F1", regular);
        fonts.replaceKey("/F2", bold);
        Handle resources = Handle::newDictionary();
        resources.replaceKey("/Font", fonts);
        resources.replaceKey("/ProcSet", Handle::parse("[/PDF /Text]"));
        // Made indirect so that all pages refer to the same resources.
        resources = pdf_.makeIndirectObject(resources);

        QPDFPageDocumentHelper helper(pdf_);
        for (const PageText& text : pages) {
            Handle page = pdf_.makeIndirectObject(Handle::parse("<< /Type /Page /MediaBox [0 0 595 842] >>"));
            page.replaceKey("/Resources", resources);
            page.replaceKey("/Contents", Handle::newStream(&pdf_, content_stream(text)));
            // The false means that the page is added at the end, which keeps the pages in the
            // order of the vector.
            helper.addPage(QPDFPageObjectHelper(page), false);
            // Page number n is therefore found at index n - 1.
            pages_.push_back(page);
        }
    }

    // Lets a caller add entries of its own to the document before write(), as the page labels of
    // the revised report are.
    QPDF& pdf() { return pdf_; }

    // No creation date is set: it would change the bytes from run to run.
    void set_info(const char* title) {
        Handle info = Handle::newDictionary();
        info.replaceKey("/Title", text_string(title));
        info.replaceKey("/Author", text_string("Harbour Monitoring Team"));
        info.replaceKey("/Subject", text_string("Ostrevane sample document"));
        pdf_.getTrailer().replaceKey("/Info", pdf_.makeIndirectObject(info));
    }

    // Writes the outline with every link a strict reader checks: indirect items, /Parent to
    // the container, /Prev and /Next along each sibling chain, /First and /Last on every
    // container, and /Count as the number of visible descendants (all items open).
    void set_outline(const std::vector<Bookmark>& marks) {
        Handle root = pdf_.makeIndirectObject(Handle::parse("<< /Type /Outlines >>"));
        // Item i belongs to marks[i]; the index links the tables below.
        std::vector<Handle> items;
        std::vector<int> parent_of(marks.size(), -1);   // -1: the outline root
        std::vector<int> path;                          // item indices on the current branch
        for (std::size_t i = 0; i < marks.size(); ++i) {
            const Bookmark& mark = marks[i];
            // For the first mark the path is empty, so its depth must be 1. The test has to come
            // before the resize below, which would otherwise fill a skipped level with index 0 and
            // give the mark a false parent.
            if (mark.depth < 1 || static_cast<std::size_t>(mark.depth) > path.size() + 1)
                throw std::logic_error("sample bookmarks are not in depth-first order");
            if (mark.page < 1 || static_cast<std::size_t>(mark.page) > pages_.size())
                throw std::logic_error("sample bookmark points outside the document");
            // Cuts the branch back to the mark's ancestors. In the source report, Turbidity (index
            // 7, depth 2) finds the path 4, 5, 6; it is cut to 4, so Results becomes the parent,
            // and the path then goes on as 4, 7.
            path.resize(static_cast<std::size_t>(mark.depth - 1));
            parent_of[i] = path.empty() ? -1 : path.back();

            Handle item = Handle::newDictionary();
            item.replaceKey("/Title", text_string(mark.title));
            Handle dest = fit_destination(pages_[static_cast<std::size_t>(mark.page - 1)]);
            // The samples use both forms of link, so a reader of them meets both. An item gets one
            // or the other, not both.
            if (mark.go_to_action) {
                Handle action = Handle::newDictionary();
                action.replaceKey("/S", Handle::newName("/GoTo"));
                action.replaceKey("/D", dest);
                item.replaceKey("/A", action);
            } else {
                item.replaceKey("/Dest", dest);
            }
            // Without /C a viewer draws the title in black, which is what an absent colour means
            // here.
            if (mark.color) {
                Handle c = Handle::newArray();
                // Six places are exact enough that rounding x * 255 gives the byte back.
                for (int byte : *mark.color) c.appendItem(Handle::newReal(byte / 255.0, 6, false));
                item.replaceKey("/C", c);
            }
            if (mark.flags != 0) item.replaceKey("/F", Handle::newInteger(mark.flags));
            // Made indirect before any linking, so that /Parent, /Prev and /Next are written as
            // references. The handle still reaches the same object, and the second pass adds its
            // links through it.
            items.push_back(pdf_.makeIndirectObject(item));
            path.push_back(static_cast<int>(i));
        }

        auto container = [&](int index) { return index < 0 ? root : items[static_cast<std::size_t>(index)]; };
        std::vector<int> descendants(marks.size(), 0);
        // Each mark adds one to all its ancestors, not just to its parent. Results has two
        // children and one grandchild and so gets 3; Dissolved oxygen gets 1.
        for (std::size_t i = 0; i < marks.size(); ++i)
            for (int p = parent_of[i]; p >= 0; p = parent_of[static_cast<std::size_t>(p)])
                ++descendants[static_cast<std::size_t>(p)];
        // The root has index -1, so all slots are shifted by one.
        std::vector<std::optional<int>> last_child(marks.size() + 1);   // slot 0: the root
        for (std::size_t i = 0; i < marks.size(); ++i) {
            Handle item = items[i];
            Handle parent = container(parent_of[i]);
            item.replaceKey("/Parent", parent);
            // A reference into the table, so the assignment at the end of the loop records this
            // item for its next sibling. Below Results, Dissolved oxygen finds the slot empty and
            // becomes /First; Turbidity finds it there and is linked behind it.
            std::optional<int>& last = last_child[static_cast<std::size_t>(parent_of[i] + 1)];
            if (last) {
                Handle previous = items[static_cast<std::size_t>(*last)];
                previous.replaceKey("/Next", item);
                item.replaceKey("/Prev", previous);
            } else {
                parent.replaceKey("/First", item);
            }
            // Set again by each child, so the last one remains.
            parent.replaceKey("/Last", item);
            last = static_cast<int>(i);
            // A positive count marks the item as open. An item without children gets no /Count.
            if (descendants[i] > 0) item.replaceKey("/Count", Handle::newInteger(descendants[i]));
        }
        // With all items open every one is visible, so the root counts them all: 9 in the source
        // report, 2 in the revised one.
        root.replaceKey("/Count", Handle::newInteger(static_cast<long long>(marks.size())));
        pdf_.getRoot().replaceKey("/Outlines", root);
    }

    std::string write(const char* version) {
        QPDFWriter writer(pdf_);
        // Must be chosen before write(), which then leaves the file in a buffer instead of on
        // disk.
        writer.setOutputMemory();
        // The file identifier is worked out from the content, not from the time, so it repeats
        // with the rest of the bytes.
        writer.setDeterministicID(true);
        // Plain, uncompressed streams and a classic cross-reference table: the bytes depend on
        // nothing but this program and the library, and a reader can inspect them as text.
        writer.setStreamDataMode(qpdf_s_uncompress);
        writer.setCompressStreams(false);
        writer.setObjectStreamMode(qpdf_o_disable);
        // The header states this version, whatever the content would otherwise call for.
        writer.forcePDFVersion(version);
        writer.write();
        auto buffer = writer.getBufferSharedPointer();
        // Copied with its length, as the buffer has no terminating zero and goes away with the
        // writer.
        return {reinterpret_cast<const char*>(buffer->getBuffer()), buffer->getSize()};
    }

private:
    // Owns the objects that the handles in pages_ refer to. Declared first, it is destroyed after
    // them.
    QPDF pdf_;
    std::vector<Handle> pages_;
};

// Colours of the report's house style.
constexpr std::array<int, 3> NAVY{0x1F, 0x4E, 0x79};
// These colours appear again in edited_bookmarks_csv() as text, here #C00000; change both
// together.
constexpr std::array<int, 3> RED{0xC0, 0x00, 0x00};
constexpr std::array<int, 3> GREEN{0x37, 0x56, 0x23};
constexpr std::array<int, 3> PURPLE{0x70, 0x30, 0xA0};

// Bits of an outline item's /F, so both styles together give 3.
constexpr int ITALIC = 1;
constexpr int BOLD = 2;

}  // namespace

// The nine bookmarks cover three depths, both kinds of link, titles with and without colour, all
// four combinations of the styles and one title beyond ASCII.
std::string source_report_pdf() {
    Builder b({SUMMARY, METHODS, RESULTS, RECOMMENDATIONS});
    b.set_info("Harbour Water Quality Report 2025");
    b.set_outline({
        {1, "Summary", 1, NAVY, BOLD, false},
        {1, "Methods", 2, std::nullopt, 0, true},
        {2, "Sampling sites", 2, std::nullopt, ITALIC, false},
        {2, "Laboratory analysis", 2, std::nullopt, 0, true},
        {1, "Results", 3, RED, BOLD | ITALIC, false},
        {2, "Dissolved oxygen", 3, GREEN, 0, true},
        {3, "Seasonal pattern", 3, std::nullopt, ITALIC, false},
        {2, "Turbidity, 2024\u20132025", 3, std::nullopt, 0, true},
        {1, "Recommendations", 4, PURPLE, BOLD, false},
    });
    return b.write("1.4");
}

// The notice moves the report's own pages one on, so a bookmark to page 3 of the source belongs on
// page 4 here.
std::string revised_report_pdf() {
    Builder b({REVISION_NOTICE, SUMMARY, METHODS, RESULTS_REVISED, RECOMMENDATIONS});
    b.set_info("Harbour Water Quality Report 2025 (revised edition)");
    // Printed labels: i on the notice, then 1 to 4 on the report's own pages.
    b.pdf().getRoot().replaceKey("/PageLabels",
                                 Handle::parse("<< /Nums [0 << /S /r >> 1 << /S /D >>] >>"));
    // Its own short outline, which shares no title with the source's.
    b.set_outline({
        {1, "Revision notice", 1, std::nullopt, 0, false},
        {1, "Report", 2, std::nullopt, 0, true},
    });
    return b.write("1.7");
}

// Its page numbers are still those of the source report, not of the revised one.
std::string edited_bookmarks_csv() {
    struct Row {
        int depth;
        std::string title;
        int page;
        const char* color;
        bool bold;
        bool italic;
    };
    // The source's bookmarks after an edit: two entries dropped, one renamed.
    const std::vector<Row> rows{
        {1, "Summary", 1, "#1F4E79", true, false},
        {1, "Methods", 2, "#000000", false, false},
        {2, "Sampling sites and dates", 2, "#000000", false, true},
        {1, "Results", 3, "#C00000", true, true},
        {2, "Dissolved oxygen", 3, "#375623", false, false},
        {2, "Turbidity, 2024\u20132025", 3, "#000000", false, false},
        {1, "Recommendations", 4, "#7030A0", true, false},
    };
    // Quotes a cell only if it holds a comma, a quote or a line break, and doubles the quotes
    // inside: say "hi" becomes "say ""hi""".
    auto cell = [](const std::string& text) {
        if (text.find_first_of(",\"\r\n") == std::string::npos) return text;
        std::string quoted = "\"";
        for (char c : text) {
            if (c == '"') quoted += '"';
            quoted += c;
        }
        return quoted + "\"";
    };
    // The literal is split after the byte-order mark because a hex escape takes in all the hex
    // digits that follow; joined up, it would swallow the "de" of depth.
    std::string out = "\xEF\xBB\xBF" "depth,title,page,color,bold,italic\r\n";
    for (const Row& r : rows) {
        // The apostrophe is added before cell() runs, so it stands inside the quotes where a title
        // needs them, as in "'Turbidity, 2024–2025".
        out += std::to_string(r.depth) + "," + cell("'" + r.title) + "," + std::to_string(r.page) + "," +
               r.color + "," + (r.bold ? "true" : "false") + "," + (r.italic ? "true" : "false") + "\r\n";
    }
    return out;
}

}  // namespace ostrevane::tools
