#pragma once

// A PDF with pages and a correctly linked outline, every dictionary held as editable entries
// so that a test can break exactly the link or value it is about before building the bytes.

#include "core/document.h"
#include "core/gate.h"
#include "support/pdf_builder.h"

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace ostrevane::testing {

using Entries = std::map<std::string, std::string>;

inline std::string dictionary(const Entries& entries) {
    std::string out = "<<";
    for (const auto& [key, value] : entries) out += " " + key + " " + value;
    return out + " >>";
}

class OutlineFixture {
public:
    // Pages are objects 3 .. pages + 2, the outline dictionary the next object, and the items
    // follow in preorder. Item i gets /Title (Bi) and /Dest [first page /Fit].
    OutlineFixture(int pages, const std::vector<int>& depths) : builder(simple_pdf(pages)) {
        outline_number = builder.reserve();
        for (std::size_t i = 0; i < depths.size(); ++i) {
            numbers.push_back(builder.reserve());
            items.push_back({{"/Title", "(B" + std::to_string(i + 1) + ")"}, {"/Dest", "[" + page(1) + " /Fit]"}});
        }
        root = {{"/Type", "/Outlines"}};
        catalog = {{"/Type", "/Catalog"}, {"/Pages", "2 0 R"}, {"/Outlines", ref(outline_number)}};
        link(depths);
    }

    // The reference text of page n (1-based).
    std::string page(int n) const { return ref(2 + n); }
    std::string item(std::size_t i) const { return ref(numbers.at(i)); }
    std::string outline() const { return ref(outline_number); }
    // A new object for the test's own use (destination dictionaries, name-tree nodes ...).
    int add(std::string body) { return builder.add(std::move(body)); }

    std::string build() {
        builder.set(1, dictionary(catalog));
        builder.set(outline_number, dictionary(root));
        for (std::size_t i = 0; i < items.size(); ++i) builder.set(numbers[i], dictionary(items[i]));
        for (const auto& [number, body] : raw) builder.set(number, body);
        return builder.build();
    }
    std::unique_ptr<core::Document> document() { return core::_reader(build()); }

    PdfBuilder builder;
    int outline_number = 0;
    std::vector<int> numbers;
    Entries catalog;
    Entries root;
    std::vector<Entries> items;
    std::map<int, std::string> raw;  // object bodies written verbatim, last

private:
    void link(const std::vector<int>& depths) {
        // parents[d] is the container of depth d + 1; -1 stands for the outline dictionary.
        std::vector<long> open = {-1};
        std::vector<long> last_child(depths.size() + 1, -2);  // by container index + 1
        std::vector<int> children(depths.size() + 1, 0);
        for (std::size_t i = 0; i < depths.size(); ++i) {
            open.resize(static_cast<std::size_t>(depths[i]));
            long parent = open.back();
            auto slot = static_cast<std::size_t>(parent + 1);
            items[i]["/Parent"] = parent < 0 ? outline() : item(static_cast<std::size_t>(parent));
            Entries& container = parent < 0 ? root : items[static_cast<std::size_t>(parent)];
            if (last_child[slot] == -2) {
                container["/First"] = item(i);
            } else {
                items[static_cast<std::size_t>(last_child[slot])]["/Next"] = item(i);
                items[i]["/Prev"] = item(static_cast<std::size_t>(last_child[slot]));
            }
            container["/Last"] = item(i);
            last_child[slot] = static_cast<long>(i);
            ++children[slot];
            container["/Count"] = std::to_string(children[slot]);
            open.push_back(static_cast<long>(i));
        }
    }
};

// Three pages and five items of every kind the extraction reads: nesting, UTF-16BE and
// PDFDocEncoding titles, colours and style flags, a destination by name in the catalog's
// /Dests and in the name tree, local GoTo actions, and an array stored as an object of its own.
inline OutlineFixture every_kind_of_item() {
    OutlineFixture fx(3, {1, 2, 2, 1, 1});
    fx.catalog["/Dests"] = "<< /Legacy [" + fx.page(3) + " /XYZ 0 0 null] >>";
    fx.catalog["/Names"] = "<< /Dests << /Names [(Tree) [" + fx.page(2) + " /FitH 10]] >> >>";
    fx.items[0]["/Title"] = "<FEFF00C9007400E9>";  // UTF-16BE "Été"
    fx.items[0]["/C"] = "[0.3 0.7 0.1]";
    fx.items[0]["/F"] = "3";
    fx.items[1].erase("/Dest");
    fx.items[1]["/A"] = "<< /S /GoTo /D [" + fx.page(2) + " /Fit] >>";
    fx.items[1]["/F"] = "2";
    fx.items[1]["/C"] = "[1 0 0]";
    fx.items[2]["/Dest"] = "/Legacy";
    fx.items[2]["/F"] = "1";
    fx.items[3].erase("/Dest");
    fx.items[3]["/A"] = "<< /Type /Action /S /GoTo /D (Tree) >>";
    fx.items[3]["/C"] = "[0.5 0.9 1.0]";
    fx.items[3]["/F"] = "0";
    fx.items[4]["/Title"] = "(Caf\\351 \\200)";  // PDFDocEncoding: e acute and a bullet
    fx.items[4]["/Dest"] = ref(fx.add("[" + fx.page(3) + " /Fit]"));  // an array stored on its own
    return fx;
}

}  // namespace ostrevane::testing
