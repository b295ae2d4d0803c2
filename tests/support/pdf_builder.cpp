/*
 * Keeps object bodies by number and writes them as one PDF. build() appends the objects in
 * ascending order and notes the byte offset of each, then writes the cross-reference table or
 * stream from those offsets, and last the pointer to it. It is const and reads the public fields
 * as they stand, so a test sets them before the call.
 */
#include "support/pdf_builder.h"

#include <cstdio>
#include <stdexcept>

namespace ostrevane::testing {

int PdfBuilder::add(std::string body) {
    int n = next_++;
    objects_[n] = std::move(body);
    return n;
}

int PdfBuilder::reserve() {
    int n = next_++;
    // A valid body stands here until set() replaces it, so a reserved number left alone still
    // yields a readable object.
    objects_[n] = "null";
    return n;
}

void PdfBuilder::set(int number, std::string body) {
    objects_[number] = std::move(body);
    // Keeps later numbers free of clashes: after set(5, ...) on a new builder, add() returns 6.
    if (number >= next_) next_ = number + 1;
}

std::string PdfBuilder::stream(const std::string& entries, const std::string& data) {
    return "<< " + entries + " /Length " + std::to_string(data.size()) + " >>\nstream\n" + data + "\nendstream";
}

std::string PdfBuilder::build() const {
    std::string out = header_ + "\n%\xE2\xE3\xCF\xD3\n";
    int highest = objects_.empty() ? 0 : objects_.rbegin()->first;
    // Indexed by object number; -1 marks a number without an object, which is listed as free
    // below.
    std::vector<long> offsets(static_cast<std::size_t>(highest) + 1, -1);
    // A shift changes the recorded offset alone, while the object stays where it is.
    auto listed = [this](int n, long offset) {
        auto it = offset_shift.find(n);
        return it == offset_shift.end() ? offset : offset + it->second;
    };
    for (const auto& [n, body] : objects_) {
        offsets[static_cast<std::size_t>(n)] = listed(n, static_cast<long>(out.size()));
        out += std::to_string(n) + " 0 obj\n" + body + "\nendobj\n";
    }
    long xref = static_cast<long>(out.size());
    // The trailer entries after /Size, whose value depends on the form of the section.
    std::string entries;
    if (!omit_trailer_root) entries += " /Root " + ref(root);
    if (!trailer_extra.empty()) entries += " " + trailer_extra;
    if (xref_stream) {
        // Entries of 1 + 4 + 2 bytes: type, offset (or next free object), generation.
        const int self = highest + 1;
        // offsets ends at index highest, so this lands at index self. With highest 5 the stream is
        // object 6 and /Size becomes 7.
        offsets.push_back(listed(self, xref));
        std::string rows;
        auto put = [&rows](int type, unsigned long field, unsigned generation) {
            rows += static_cast<char>(type);
            // Highest byte first: 300 is written as 00 00 01 2C.
            for (int shift = 24; shift >= 0; shift -= 8) rows += static_cast<char>((field >> shift) & 0xFF);
            rows += static_cast<char>((generation >> 8) & 0xFF);
            rows += static_cast<char>(generation & 0xFF);
        };
        put(0, 0, 65535);
        for (int n = 1; n <= self; ++n) {
            long off = offsets[static_cast<std::size_t>(n)];
            if (off < 0) {
                put(0, 0, 0);
            } else {
                put(1, static_cast<unsigned long>(off), 0);
            }
        }
        const std::string size = std::to_string(size_override.value_or(self + 1));
        out += std::to_string(self) + " 0 obj\n" + stream("/Type /XRef /W [1 4 2] /Size " + size + entries, rows) +
               "\nendobj\n";
    } else {
        out += "xref\n0 " + std::to_string(highest + 1) + "\n";
        char line[32];
        out += "0000000000 65535 f\r\n";
        for (int n = 1; n <= highest; ++n) {
            long off = offsets[static_cast<std::size_t>(n)];
            if (off < 0) {
                out += "0000000000 00000 f\r\n";
            } else {
                // Each table entry takes exactly 20 bytes, CR LF included, because readers find
                // entry n by multiplication.
                std::snprintf(line, sizeof line, "%010ld 00000 n\r\n", off);
                out += line;
            }
        }
        out += "trailer\n<< /Size " + std::to_string(size_override.value_or(highest + 1)) + entries + " >>\n";
    }
    out += "startxref\n" + std::to_string(xref + startxref_shift) + "\n%%EOF\n";
    return out;
}

std::string ref(int number) { return std::to_string(number) + " 0 R"; }

PdfBuilder simple_pdf(int pages, const std::string& catalog_extra, const std::string& header,
                      const std::string& page_extra) {
    PdfBuilder b(header);
    b.set(1, "<< /Type /Catalog /Pages 2 0 R " + catalog_extra + " >>");
    std::string kids;
    for (int i = 0; i < pages; ++i) {
        kids += ref(3 + i) + " ";
        b.set(3 + i, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] " + page_extra + " >>");
    }
    b.set(2, "<< /Type /Pages /Kids [" + kids + "] /Count " + std::to_string(pages) + " >>");
    return b;
}

std::string large_pdf(std::size_t content_bytes) {
    auto pdf = simple_pdf(2, "", "%PDF-1.7", "/Contents 5 0 R");
    std::string content;
    // Each drawing line has 16 bytes, so the loop overshoots by 15 at most and never outgrows
    // this.
    content.reserve(content_bytes + 16);
    while (content.size() < content_bytes) content += "0 0 m 10 10 l S\n";
    // The pages take 3 and 4, so add() returns 5, the number their /Contents already names.
    pdf.add(PdfBuilder::stream("", content));
    return pdf.build();
}

}  // namespace ostrevane::testing
