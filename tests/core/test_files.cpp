#include "core/files.h"
#include "core/limits.h"
#include "support/expect.h"
#include "support/temp_dir.h"

#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>
#include <vector>
#ifndef _WIN32
#include <unistd.h>
#endif

using namespace ostrevane::core;
using ostrevane::testing::TempDir;
namespace fs = std::filesystem;

namespace {

// A sparse file of the given size, so that the 100 MiB boundary costs no disk or time; nothing
// where the file system refuses that size (Wine refuses a terabyte).
std::optional<fs::path> sparse(const TempDir& dir, const char* name, std::int64_t size) {
    auto p = dir.write(name, "");
    std::error_code ec;
    fs::resize_file(p, static_cast<std::uintmax_t>(size), ec);
    if (ec) return std::nullopt;
    return p;
}

// The home folder as the program finds it.
std::string home_folder() {
#ifdef _WIN32
    const char* home = std::getenv("USERPROFILE");
#else
    const char* home = std::getenv("HOME");
#endif
    EXPECT_NE(home, nullptr);
    return home != nullptr ? home : "";
}

}  // namespace

TEST(Path, ResolvesRelativeTildeAndLinks) {
    TempDir dir;
    EXPECT_EQ(_path(std::string_view("")), fs::current_path());
#ifdef _WIN32
    auto home = std::getenv("USERPROFILE");
    ASSERT_NE(home, nullptr);
    EXPECT_EQ(_path(std::string_view("~\\x.pdf")), fs::weakly_canonical(fs::path(home) / "x.pdf"));
#else
    auto home = std::getenv("HOME");
    ASSERT_NE(home, nullptr);
#endif
    EXPECT_EQ(_path(std::string_view("~/x.pdf")), fs::weakly_canonical(fs::path(home) / "x.pdf"));
    // A path that does not exist stays as written, made absolute.
    EXPECT_EQ(_path(std::string_view((dir / "missing" / "a.pdf").string())), dir / "missing" / "a.pdf");
    if (!ostrevane::testing::links_can_be_made()) GTEST_SKIP() << ostrevane::testing::NO_LINKS;
    auto real = dir.write("real.pdf", "x");
    fs::create_symlink(real, dir / "link.pdf");
    EXPECT_EQ(_path(std::string_view((dir / "link.pdf").string())), real);
}

// A new file's name as the user gave it: "~" expanded as for every path, and nothing else.
TEST(Path, AUserPathExpandsTheHomeFolderOnly) {
    const std::string home = home_folder();
    EXPECT_EQ(_user_path("~/out.pdf"), fs::path(home) / "out.pdf");
    EXPECT_EQ(_user_path("~"), fs::path(home));
    EXPECT_EQ(_user_path("a/../out.pdf"), fs::path("a/../out.pdf"));
    EXPECT_EQ(_user_path("x/~/out.pdf"), fs::path("x/~/out.pdf"));
    EXPECT_EQ(_user_path("~other/out.pdf"), fs::path("~other/out.pdf"));
    EXPECT_PATCH_ERROR(_user_path(std::string_view("a\0b", 3)), "Choose a valid local file path.");
}

TEST(Path, TildeAloneAndLinkedFolders) {
    TempDir dir;
    const std::string home = home_folder();
    EXPECT_EQ(_path(std::string_view("~")), fs::weakly_canonical(fs::path(home)));
    // Only a leading tilde is the home marker.
    EXPECT_EQ(_path(std::string_view((dir / "~" / "a.pdf").string())), dir / "~" / "a.pdf");
    // Relative paths are taken from the working folder, and every form of the argument agrees.
    EXPECT_EQ(_path(std::string_view("a/b.pdf")), fs::current_path() / "a" / "b.pdf");
    EXPECT_EQ(_path(fs::path("a/b.pdf")), _path(std::string_view("a/b.pdf")));
    if (!ostrevane::testing::links_can_be_made()) GTEST_SKIP() << ostrevane::testing::NO_LINKS;
    // A linked folder is resolved even when the file below it does not exist yet.
    fs::create_directory(dir / "real");
    fs::create_directory_symlink(dir / "real", dir / "linked");
    EXPECT_EQ(_path(std::string_view((dir / "linked" / "new.pdf").string())), dir / "real" / "new.pdf");
    // _bytes follows the link to the file.
    auto real = dir.write("real/data.pdf", "%PDF");
    fs::create_symlink(real, dir / "data-link.pdf");
    EXPECT_EQ(_bytes(_path(std::string_view((dir / "data-link.pdf").string()))), "%PDF");
    fs::create_symlink(dir / "nowhere.pdf", dir / "dangling.pdf");
    EXPECT_PATCH_ERROR(_bytes(dir / "dangling.pdf"), "The selected input is not an existing file.");
}

// A value that is not text at all is refused where it arrives as JSON (records_json).
TEST(Path, RefusesTextThatNamesNoPath) {
    EXPECT_PATCH_ERROR(_path(std::string_view("a\0b", 3)), "Choose a valid local file path.");
}

// Everything read piece by piece, put together again.
std::string pieces_of(const fs::path& path) {
    std::string all;
    _read_pieces(path, [&](std::string_view piece) { all += piece; });
    return all;
}

#ifndef _WIN32
// A name that is not UTF-8 could be neither shown nor handed to a worker as JSON text, whether
// it is given or only reached through a link. (A Windows name is UTF-16, always text.)
TEST(Path, RefusesANameThatIsNotText) {
    TempDir dir;
    const fs::path raw = dir.write("caf\xE9.pdf", "%PDF");  // Latin-1, as an old archive may hold it
    fs::create_symlink(raw, dir / "link.pdf");
    fs::create_directory(dir / "d\xFF");
    fs::create_symlink(dir / "d\xFF", dir / "folder-link");
    const std::string cases[] = {
        raw.string(),
        (dir / "link.pdf").string(),
        (dir / "folder-link" / "missing.pdf").string(),
        (dir / "x\xED\xA0\x80.pdf").string(),  // a lone surrogate, as JSON can spell it
    };
    for (const std::string& path : cases) {
        SCOPED_TRACE(path);
        EXPECT_PATCH_ERROR(_path(std::string_view(path)), NAME_NOT_TEXT);
    }
    EXPECT_EQ(_path(std::string_view((dir / "caf\u00e9.pdf").string())), dir / "caf\u00e9.pdf");
}
#endif

TEST(Bytes, ReadsWholeFilesWithinTheLimit) {
    TempDir dir;
    EXPECT_EQ(_bytes(dir.write("a", "hello")), "hello");
    const auto made = sparse(dir, "exact", MAX_BYTES);
    ASSERT_TRUE(made.has_value());
    const fs::path& exact = *made;
    EXPECT_EQ(_bytes(exact).size(), static_cast<std::size_t>(MAX_BYTES));
    std::size_t total = 0;
    _read_pieces(exact, [&](std::string_view piece) { total += piece.size(); });
    EXPECT_EQ(total, static_cast<std::size_t>(MAX_BYTES));
}

TEST(Bytes, PiecesInOrderMakeTheWholeContent) {
    TempDir dir;
    // Several pieces long, with a mark in each, so that a piece out of place or lost shows.
    std::string content(2500000, 'x');
    for (std::size_t at = 0; at < content.size(); at += 700000) content[at] = static_cast<char>('a' + at / 700000);
    for (const std::string& c : {std::string("hello"), content}) {
        SCOPED_TRACE(c.size());
        auto path = dir.write("file", c);
        EXPECT_EQ(pieces_of(path), c);
        EXPECT_EQ(_bytes(path), c);
    }
}

// Both ways of reading refuse the same files with the same sentence.
TEST(Bytes, Refusals) {
    TempDir dir;
    struct Case {
        fs::path path;
        const char* sentence;
    };
    auto over = sparse(dir, "over", MAX_BYTES + 1);
    ASSERT_TRUE(over.has_value());
    std::vector<Case> cases = {
        {*over, "Files must be at most 100 MiB."},
        {dir.write("empty", ""), "The input file is empty."},
        {dir.path(), "The selected input is not an existing file."},
        {_path(std::string_view((dir / "missing.pdf").string())), "The selected input is not an existing file."},
        {_path(std::string_view("")), "The selected input is not an existing file."},
    };
    if (auto far_over = sparse(dir, "far-over", std::int64_t{1} << 40)) {
        cases.push_back({*far_over, "Files must be at most 100 MiB."});
    }
#ifndef _WIN32
    // Windows has no permission bits to take away; a file there is always readable by its owner.
    if (::geteuid() != 0) {
        auto locked = dir.write("locked", "x");
        fs::permissions(locked, fs::perms::none);
        cases.push_back({locked, "Cannot read the selected file; check its path and permissions."});
    }
#endif
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path.string());
        EXPECT_PATCH_ERROR(_bytes(c.path), c.sentence);
        EXPECT_PATCH_ERROR(pieces_of(c.path), c.sentence);
    }
}
