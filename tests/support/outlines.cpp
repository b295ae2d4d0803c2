/*
 * Converts between dashed titles and rows: "--A1a" gets depth 3 and title "A1a", and shape()
 * writes depth - 1 dashes back.
 */
#include "support/outlines.h"

namespace ostrevane::testing {

core::Rows outline(std::initializer_list<std::string> titles) {
    core::Rows rows;
    for (const std::string& t : titles) {
        // A title needs a character besides '-', or substr() throws on npos.
        const auto depth = t.find_first_not_of('-');
        rows.push_back({static_cast<int>(depth) + 1, t.substr(depth), static_cast<int>(rows.size()) + 1, "#000000",
                        false, false});
    }
    return rows;
}

std::vector<std::string> shape(const core::Rows& rows) {
    std::vector<std::string> out;
    for (const auto& r : rows) out.push_back(std::string(static_cast<std::size_t>(r.depth - 1), '-') + r.title);
    return out;
}

}  // namespace ostrevane::testing
