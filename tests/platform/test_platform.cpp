// The operating-system seam, on whichever system the tests run: files under names that are not
// ASCII, create-new, identity through two links, the hard link that never replaces, path
// comparison as the system compares paths, SHA-256, and a child process with its pipes.

#include "core/files.h"
#include "platform/platform.h"

#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <chrono>

namespace ostrevane::platform {
namespace {

namespace fs = std::filesystem;
using testing::read_file;
using testing::TempDir;
using namespace std::chrono_literals;

#ifdef _WIN32
// What same_path is expected to say of two names that differ only in case. It is chosen by _WIN32
// alone, so every other system is expected to tell them apart.
constexpr bool CASE_BLIND = true;
#else
constexpr bool CASE_BLIND = false;
#endif

// "résumé 日本 Ωmega.pdf": two-byte and three-byte UTF-8, so a lossy code page would show.
const std::string WIDE_NAME = "r\u00e9sum\u00e9 \u65e5\u672c \u03a9mega.pdf";

// Each byte gives two lower-case digits, the high half first: 0xBA becomes 'b' from 0xBA >> 4 = 11
// and then 'a' from 0xBA & 0x0F = 10. A 32-byte digest gives 64 characters, the form of the
// expected values below.
std::string hex(const std::array<unsigned char, 32>& digest) {
    static constexpr char digits[] = "0123456789abcdef";
    std::string text;
    for (unsigned char b : digest) {
        text += digits[b >> 4];
        text += digits[b & 0x0F];
    }
    return text;
}

TEST(Platform, ANewFileUnderANameThatIsNotAsciiIsWrittenAndReadBack) {
    TempDir dir;
    const fs::path path = dir.path() / core::path_from_utf8(WIDE_NAME);
    NewFile file = NewFile::create_new(path);
    file.write_all("%PDF-1.7\n");
    file.sync();
    file.close();
    // The name is compared after a trip through the system's own path form, which is UTF-16 on
    // Windows.
    EXPECT_EQ(core::utf8_from_path(path.filename()), WIDE_NAME);
    EXPECT_TRUE(fs::is_regular_file(path));
    EXPECT_EQ(read_file(path), "%PDF-1.7\n");

    InputFile input = InputFile::open(path);
    char buffer[64];
    // The buffer is larger than the file, so the first read returns the 9 bytes there are. The
    // next returns 0, which is how the end of the file is told.
    EXPECT_EQ(input.read(buffer, sizeof buffer), 9u);
    EXPECT_EQ(input.read(buffer, sizeof buffer), 0u);
    input.close();
}

TEST(Platform, CreateNewNeverOpensWhatExists) {
    TempDir dir;
    const fs::path taken = dir.write("taken.pdf", "mine");
    // EXPECT_THROW would check only the type; the catch is needed to see the code. Comparing with
    // std::errc lets one line hold for POSIX and Windows error numbers alike.
    try {
        NewFile::create_new(taken);
        ADD_FAILURE() << "an existing file was opened";
    } catch (const std::system_error& failure) {
        EXPECT_EQ(failure.code(), std::errc::file_exists) << failure.what();
    }
    EXPECT_EQ(read_file(taken), "mine");
    // A missing parent folder is a failure too: create_new does not make it.
    EXPECT_THROW(NewFile::create_new(dir / "no-such-folder" / "a.pdf"), std::system_error);
}

TEST(Platform, TwoLinksShareOneIdentityAndALinkNeverReplaces) {
    TempDir dir;
    NewFile file = NewFile::create_new(dir / "stage.tmp");
    file.write_all("content");
    // Taken from the open file, then compared below with the identity found by path, so the two
    // ways of asking must agree.
    const FileIdentity identity = file.identity();
    file.close();
    EXPECT_EQ(path_identity(dir / "stage.tmp"), identity);

    hard_link(dir / "stage.tmp", dir / "final.pdf");
    EXPECT_EQ(path_identity(dir / "final.pdf"), identity);
    const fs::path other = dir.write("other.pdf", "other");
    EXPECT_NE(path_identity(other), identity);
    // A missing file is an empty result and not an exception.
    EXPECT_EQ(path_identity(dir / "missing.pdf"), std::nullopt);
    try {
        hard_link(dir / "stage.tmp", other);
        ADD_FAILURE() << "a link replaced a file";
    } catch (const std::system_error& failure) {
        EXPECT_EQ(failure.code(), std::errc::file_exists) << failure.what();
    }
    EXPECT_EQ(read_file(other), "other");

    // remove_file returns an error code, which is false on success. The content outlives this name
    // because final.pdf is a second link to the same file.
    EXPECT_FALSE(remove_file(dir / "stage.tmp"));
    EXPECT_EQ(read_file(dir / "final.pdf"), "content");
    EXPECT_EQ(remove_file(dir / "stage.tmp"), std::errc::no_such_file_or_directory);
}

// A folder held open is found again after it moved (POSIX), or cannot move at all (Windows):
// either way a name in it can still be removed, and the move is seen.
TEST(Platform, AHeldFolderIsReachedWhereverItGoes) {
    TempDir dir;
    fs::create_directory(dir / "out");
    dir.write("out/stage.pdf", "x");
    HeldFolder folder = HeldFolder::open(dir / "out");
    EXPECT_TRUE(folder.still_in_place());
    std::error_code moving;
    // The overload with an error code does not throw, so the outcome itself chooses the branch
    // below and no system has to be named.
    fs::rename(dir / "out", dir / "moved", moving);
    if (moving) {
        // Windows: the held folder cannot be moved; its path stays its own.
        EXPECT_TRUE(folder.still_in_place());
        // False is success here as well: the returned error code is empty.
        EXPECT_FALSE(folder.remove("stage.pdf"));
        EXPECT_FALSE(fs::exists(dir / "out" / "stage.pdf"));
        return;
    }
    EXPECT_FALSE(folder.still_in_place());
    // A new folder under the old name must not pass for the held one: what counts is which folder
    // it is, not what it is called.
    fs::create_directory(dir / "out");
    EXPECT_FALSE(folder.still_in_place());
    // The removal goes through the held folder and so reaches moved/stage.pdf, although "out" now
    // names a different, empty folder. The second attempt finds nothing, as the name is already
    // gone.
    EXPECT_FALSE(folder.remove("stage.pdf"));
    EXPECT_FALSE(fs::exists(dir / "moved" / "stage.pdf"));
    EXPECT_EQ(folder.remove("stage.pdf"), std::errc::no_such_file_or_directory);
    EXPECT_THROW(HeldFolder::open(dir / "missing"), std::system_error);
}

TEST(Platform, PathsCompareAsTheSystemComparesThem) {
    const fs::path base = fs::temp_directory_path();
    EXPECT_TRUE(same_path(base / "Report.pdf", base / "Report.pdf"));
    EXPECT_FALSE(same_path(base / "Report.pdf", base / "Report2.pdf"));
    // The test creates neither file; the answer has to come from the paths.
    EXPECT_EQ(same_path(base / "Report.pdf", base / "REPORT.PDF"), CASE_BLIND);
    // Case outside ASCII must fold as well where the system folds it: É with é, and é with É.
    EXPECT_EQ(same_path(base / core::path_from_utf8("\u00c9t\u00e9.pdf"), base / core::path_from_utf8("\u00e9T\u00c9.PDF")),
              CASE_BLIND);
}

TEST(Platform, Sha256GivesTheKnownDigests) {
    struct Case {
        std::string data;
        const char* digest;
    };
    const Case cases[] = {
        {"", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
        {"abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
        {std::string(1000000, 'a'), "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.data.size());
        Sha256 whole;
        whole.update(c.data);
        EXPECT_EQ(hex(whole.finish()), c.digest);
        // In uneven pieces, as a file is read.
        Sha256 pieces;
        // The million-byte case is cut into 15 pieces of 65,537 bytes and a last one of 16,945,
        // which substr shortens by itself. SHA-256 works in 64-byte blocks, and 65,537 leaves one
        // byte over, so bytes must be carried from one update to the next. For the empty case the
        // loop does not run, and finish is called without any update.
        for (std::size_t at = 0; at < c.data.size(); at += 65537) pieces.update(std::string_view(c.data).substr(at, 65537));
        EXPECT_EQ(hex(pieces.finish()), c.digest);
    }
}

TEST(Platform, TheExecutableAndTheArgumentsAreFound) {
    const fs::path self = executable_path();
    EXPECT_TRUE(self.is_absolute()) << self;
    EXPECT_TRUE(fs::is_regular_file(self)) << self;
    // An array and not a literal, because argv holds pointers to writable characters. The list
    // ends with a null pointer, as main's does.
    char program[] = "program";
    char* argv[] = {program, nullptr};
    EXPECT_FALSE(arguments(1, argv).empty());
    EXPECT_GT(current_process_id(), 0);
}

TEST(Platform, AChildThatCannotStartIsReported) {
    TempDir dir;
    // The failure reaches the parent as an exception from start; no child exists whose exit code
    // could tell it.
    EXPECT_THROW(ChildProcess::start(dir / "no-such-program", {}, ""), std::system_error);
}

}  // namespace
}  // namespace ostrevane::platform
