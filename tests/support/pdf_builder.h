#pragma once

// Builds PDF files from object bodies, byte for byte, so that a test states exactly the
// structure it checks. The cross-reference table is correct unless a test breaks it on purpose.

#include <cstddef>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace ostrevane::testing {

class PdfBuilder {
public:
    explicit PdfBuilder(std::string header = "%PDF-1.7") : header_(std::move(header)) {}

    // Adds an object with the next free number and returns that number.
    int add(std::string body);
    // Reserves the next number for an object whose body is set later with set().
    int reserve();
    void set(int number, std::string body);
    const std::string& body(int number) const { return objects_.at(number); }

    // "<< entries /Length n >>\nstream\n" data "\nendstream"
    static std::string stream(const std::string& entries, const std::string& data);

    int root = 1;                 // object number of the catalog
    std::string trailer_extra;    // more trailer entries, e.g. "/Info 9 0 R"
    std::optional<int> size_override;          // a wrong /Size
    std::map<int, long> offset_shift;          // added to an object's xref offset (the xref stream's too)
    bool omit_trailer_root = false;
    long startxref_shift = 0;                  // added to the offset that startxref gives
    // The cross-reference section as a stream object (numbered one above the highest object,
    // listing itself, trailer entries in its dictionary) instead of a table.
    bool xref_stream = false;

    std::string build() const;

private:
    std::string header_;
    std::map<int, std::string> objects_;
    int next_ = 1;
};

// A document with `pages` pages: catalog 1, page tree 2, pages 3.. in order. `catalog_extra`
// goes into the catalog dictionary and `page_extra` into every page dictionary.
PdfBuilder simple_pdf(int pages, const std::string& catalog_extra = "", const std::string& header = "%PDF-1.7",
                      const std::string& page_extra = "");

// Two pages that share one content stream of about `content_bytes` bytes of drawing: large
// enough that reading, checking and writing it takes a while and takes memory.
std::string large_pdf(std::size_t content_bytes);

// The reference text "N 0 R".
std::string ref(int number);

}  // namespace ostrevane::testing
