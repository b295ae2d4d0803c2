#include "core/files.h"
#include "core/limits.h"
#include "support/expect.h"
#include "support/temp_dir.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>

using namespace ostrevane::core;
using ostrevane::testing::TempDir;
namespace fs = std::filesystem;

namespace {

// A sparse file of the given size, so that the 100 MiB boundary costs no disk or time.
fs::path sparse(const TempDir& dir, const char* name, std::int64_t size) {
    auto p = dir / name;
    int fd = ::open(p.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    EXPECT_GE(fd, 0);
    EXPECT_EQ(::ftruncate(fd, size), 0);
    ::close(fd);
    return p;
}

}  // namespace

TEST(Path, ResolvesRelativeTildeAndLinks) {
    TempDir dir;
    EXPECT_EQ(_path(Json("")), fs::current_path());
    auto home = std::getenv("HOME");
    ASSERT_NE(home, nullptr);
    EXPECT_EQ(_path(Json("~/x.pdf")), fs::weakly_canonical(fs::path(home) / "x.pdf"));
    auto real = dir.write("real.pdf", "x");
    fs::create_symlink(real, dir / "link.pdf");
    EXPECT_EQ(_path(Json((dir / "link.pdf").string())), real);
    // A path that does not exist stays as written, made absolute.
    EXPECT_EQ(_path(Json((dir / "missing" / "a.pdf").string())), dir / "missing" / "a.pdf");
}

TEST(Path, RefusesValuesThatAreNotText) {
    for (const Json& bad : {Json(), Json(5), Json::binary({1, 2}), Json(std::string("a\0b", 3)), Json::array()}) {
        SCOPED_TRACE(bad.dump());
        EXPECT_PATCH_ERROR(_path(bad), "Choose a valid local file path.");
    }
}

TEST(Bytes, ReadsWholeFilesWithinTheLimit) {
    TempDir dir;
    EXPECT_EQ(_bytes(dir.write("a", "hello")), "hello");
    auto exact = sparse(dir, "exact", MAX_BYTES);
    EXPECT_EQ(_bytes(exact).size(), static_cast<std::size_t>(MAX_BYTES));
}

TEST(Bytes, Refusals) {
    TempDir dir;
    auto over = sparse(dir, "over", MAX_BYTES + 1);
    EXPECT_PATCH_ERROR(_bytes(over), "Files must be at most 100 MiB.");
    EXPECT_PATCH_ERROR(_bytes(dir.write("empty", "")), "The input file is empty.");
    EXPECT_PATCH_ERROR(_bytes(dir.path()), "The selected input is not an existing file.");
    EXPECT_PATCH_ERROR(_bytes(_path(Json((dir / "missing.pdf").string()))), "The selected input is not an existing file.");
    EXPECT_PATCH_ERROR(_bytes(_path(Json(""))), "The selected input is not an existing file.");
    if (::geteuid() != 0) {
        auto locked = dir.write("locked", "x");
        fs::permissions(locked, fs::perms::none);
        EXPECT_PATCH_ERROR(_bytes(locked), "Cannot read the selected file; check its path and permissions.");
    }
}
