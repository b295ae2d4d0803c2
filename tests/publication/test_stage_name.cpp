// Stage names and the random identifiers in them.
#include "platform/uuid.h"
#include "publication/stage_name.h"

#include <gtest/gtest.h>

#include <regex>
#include <set>

namespace ostrevane::publication {
namespace {

TEST(StageName, IsANewHiddenNameBesideTheDestination) {
    // Made absolute as this system makes it (on Windows it gains the drive).
    const auto folder = std::filesystem::absolute("/data/out");
    const auto first = stage_path(folder / "report-bookmarked.pdf", ".pdf");
    const auto second = stage_path(folder / "report-bookmarked.pdf", ".pdf");
    EXPECT_EQ(first.parent_path(), folder);
    EXPECT_TRUE(std::regex_match(first.filename().string(), std::regex(R"(\.ostrevane-[0-9a-f]{32}\.pdf)")))
        << first;
    EXPECT_NE(first, second);
    EXPECT_TRUE(std::regex_match(stage_path("rows.csv", ".csv").filename().string(),
                                 std::regex(R"(\.ostrevane-[0-9a-f]{32}\.csv)")));
    EXPECT_EQ(stage_path("rows.csv", ".csv").parent_path(), std::filesystem::current_path());
}

// A version-4 UUID of the RFC 4122 variant, and a new one every time.
TEST(RandomUuid, IsAVersionFourUuidAndNeverTheSameTwice) {
    std::set<std::string> seen;
    for (int i = 0; i < 100; ++i) {
        const std::string id = platform::random_uuid_hex();
        SCOPED_TRACE(id);
        EXPECT_TRUE(std::regex_match(id, std::regex("[0-9a-f]{32}")));
        EXPECT_EQ(id[12], '4');
        EXPECT_NE(std::string("89ab").find(id[16]), std::string::npos);
        seen.insert(id);
    }
    EXPECT_EQ(seen.size(), 100u);
}

}  // namespace
}  // namespace ostrevane::publication
