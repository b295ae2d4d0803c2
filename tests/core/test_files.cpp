#include "core/files.h"
#include "core/limits.h"
#include "support/expect.h"
#include "support/temp_dir.h"

#include <cstdlib>
#ifndef _WIN32
#include <unistd.h>
#endif

using namespace ostrevane::core;
using ostrevane::testing::TempDir;
namespace fs = std::filesystem;

namespace {

// A sparse file of the given size, so that the 100 MiB boundary costs no disk or time.
fs::path sparse(const TempDir& dir, const char* name, std::int64_t size) {
    auto p = dir.write(name, "");
    fs::resize_file(p, static_cast<std::uintmax_t>(size));
    return p;
}

}  // namespace

TEST(Path, ResolvesRelativeTildeAndLinks) {
    TempDir dir;
    EXPECT_EQ(_path(Json("")), fs::current_path());
#ifdef _WIN32
    auto home = std::getenv("USERPROFILE");
    ASSERT_NE(home, nullptr);
    EXPECT_EQ(_path(Json("~\\x.pdf")), fs::weakly_canonical(fs::path(home) / "x.pdf"));
#else
    auto home = std::getenv("HOME");
    ASSERT_NE(home, nullptr);
#endif
    EXPECT_EQ(_path(Json("~/x.pdf")), fs::weakly_canonical(fs::path(home) / "x.pdf"));
    auto real = dir.write("real.pdf", "x");
    fs::create_symlink(real, dir / "link.pdf");
    EXPECT_EQ(_path(Json((dir / "link.pdf").string())), real);
    // A path that does not exist stays as written, made absolute.
    EXPECT_EQ(_path(Json((dir / "missing" / "a.pdf").string())), dir / "missing" / "a.pdf");
}

TEST(Path, TildeAloneAndLinkedFolders) {
    TempDir dir;
    auto home = std::getenv("HOME");
    ASSERT_NE(home, nullptr);
    EXPECT_EQ(_path(Json("~")), fs::weakly_canonical(fs::path(home)));
    // Only a leading tilde is the home marker.
    EXPECT_EQ(_path(Json((dir / "~" / "a.pdf").string())), dir / "~" / "a.pdf");
    // A linked folder is resolved even when the file below it does not exist yet.
    fs::create_directory(dir / "real");
    fs::create_directory_symlink(dir / "real", dir / "linked");
    EXPECT_EQ(_path(Json((dir / "linked" / "new.pdf").string())), dir / "real" / "new.pdf");
    // Relative paths are taken from the working folder, and every form of the argument agrees.
    EXPECT_EQ(_path(Json("a/b.pdf")), fs::current_path() / "a" / "b.pdf");
    EXPECT_EQ(_path(std::string_view("a/b.pdf")), _path(Json("a/b.pdf")));
    EXPECT_EQ(_path(fs::path("a/b.pdf")), _path(Json("a/b.pdf")));
    // _bytes follows the link to the file.
    auto real = dir.write("real/data.pdf", "%PDF");
    fs::create_symlink(real, dir / "data-link.pdf");
    EXPECT_EQ(_bytes(_path(Json((dir / "data-link.pdf").string()))), "%PDF");
    fs::create_symlink(dir / "nowhere.pdf", dir / "dangling.pdf");
    EXPECT_PATCH_ERROR(_bytes(dir / "dangling.pdf"), "The selected input is not an existing file.");
}

TEST(Path, RefusesValuesThatAreNotText) {
    for (const Json& bad : {Json(), Json(5), Json(2.5), Json(true), Json::binary({1, 2}), Json(std::string("a\0b", 3)),
                            Json::array(), Json::object()}) {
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
    auto far_over = sparse(dir, "far-over", std::int64_t{1} << 40);
    EXPECT_PATCH_ERROR(_bytes(far_over), "Files must be at most 100 MiB.");
    EXPECT_PATCH_ERROR(_bytes(dir.write("empty", "")), "The input file is empty.");
    EXPECT_PATCH_ERROR(_bytes(dir.path()), "The selected input is not an existing file.");
    EXPECT_PATCH_ERROR(_bytes(_path(Json((dir / "missing.pdf").string()))), "The selected input is not an existing file.");
    EXPECT_PATCH_ERROR(_bytes(_path(Json(""))), "The selected input is not an existing file.");
#ifndef _WIN32
    // Windows has no permission bits to take away; a file there is always readable by its owner.
    if (::geteuid() != 0) {
        auto locked = dir.write("locked", "x");
        fs::permissions(locked, fs::perms::none);
        EXPECT_PATCH_ERROR(_bytes(locked), "Cannot read the selected file; check its path and permissions.");
    }
#endif
}
