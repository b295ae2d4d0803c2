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

}  // namespace ostrevane::testing
