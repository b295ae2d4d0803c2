/*
 * Checks that an output file is created only where nothing exists, is read back and compared after
 * writing, and is removed again when a later step fails. _exclusive_write is called directly for
 * the plain cases. detail::exclusive_write_observed takes a callback that runs between the write
 * and the read-back, which lets a test change, move or delete the file at that moment. The tests
 * look at the path afterwards as well as at the sentence, since a refusal must neither leave a
 * partial file nor harm someone else's.
 */
#include "core/exclusive_write.h"
#include "core/files.h"
#include "support/expect.h"
#include "support/temp_dir.h"

#ifndef _WIN32
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

#include <csignal>
#include <functional>
#include <string>

using namespace ostrevane::core;
using ostrevane::testing::read_file;
using ostrevane::testing::TempDir;
namespace fs = std::filesystem;

TEST(ExclusiveWrite, CreatesTheFileWithExactlyTheData) {
    TempDir dir;
    // The length is given because the text holds a zero byte; without it the string would end
    // after the "a". The CR LF pair would show up any newline translation, and FF is a byte that
    // never occurs in UTF-8.
    std::string data("a\0b\r\n\xFF", 6);
    _exclusive_write(dir / "out.csv", data);
    EXPECT_EQ(read_file(dir / "out.csv"), data);
}

TEST(ExclusiveWrite, RefusesAnythingAtThePathAndLeavesItAlone) {
    struct Case {
        const char* name;
        std::function<void(const TempDir&, const fs::path&)> place;
        // Set for cases that create a symbolic link, which not every system or account allows.
        bool link = false;
    };
    const Case cases[] = {
        {"a regular file", [](const TempDir& d, const fs::path& p) { d.write(p.filename().string(), "keep"); }},
        {"a link to a file", [](const TempDir& d, const fs::path& p) { fs::create_symlink(d.write("target", "keep"), p); },
         true},
        {"a dangling link", [](const TempDir& d, const fs::path& p) { fs::create_symlink(d / "nowhere", p); }, true},
        {"a folder", [](const TempDir&, const fs::path& p) { fs::create_directory(p); }},
    };
    bool skipped = false;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.link && !ostrevane::testing::links_can_be_made()) {
            skipped = true;
            continue;
        }
        TempDir dir;
        auto path = dir / "out.csv";
        c.place(dir, path);
        // symlink_status looks at the entry itself, so a link is compared as a link and a dangling
        // one does not count as missing.
        auto before = fs::symlink_status(path).type();
        EXPECT_PATCH_ERROR(_exclusive_write(path, "new"),
                           "The output already exists. Choose a new filename; overwriting is refused.");
        EXPECT_EQ(fs::symlink_status(path).type(), before);
        // This check follows links, so for the link to a file it is the target's content that must
        // still be "keep".
        if (fs::is_regular_file(path)) {
            EXPECT_EQ(read_file(path), "keep");
        }
        // Opening the dangling link for writing in the ordinary way would create its target.
        EXPECT_FALSE(fs::exists(dir / "nowhere"));
    }
    // Placed after the loop because GTEST_SKIP leaves the test: the cases without links have been
    // checked by then.
    if (skipped) GTEST_SKIP() << "the link cases: " << ostrevane::testing::NO_LINKS;
}

// The parent folder is not made on demand, so a mistyped folder is reported and not created.
TEST(ExclusiveWrite, MissingFolderCreatesNothing) {
    TempDir dir;
    EXPECT_PATCH_ERROR(_exclusive_write(dir / "missing" / "out.csv", "data"),
                       "Cannot create the output file. Check the folder and available disk space.");
    EXPECT_FALSE(fs::exists(dir / "missing"));
}

TEST(ExclusiveWrite, EmptyDataIsRemovedAfterTheReadBackRefusesIt) {
    TempDir dir;
    // The sentence is the one for reading an input, so the file was already created when the
    // refusal came and has to be taken away again.
    EXPECT_PATCH_ERROR(_exclusive_write(dir / "out.csv", ""), "The input file is empty.");
    EXPECT_FALSE(fs::exists(fs::symlink_status(dir / "out.csv")));
}

#ifndef _WIN32
// A full storage device, played by a file-size limit in a child process so that this process
// keeps its own limits. The write fails part-way with EFBIG. (Windows has no such limit.)
TEST(ExclusiveWrite, FullDeviceLeavesNoFile) {
    TempDir dir;
    auto path = dir / "out.pdf";
    // Exit codes by which the child reports its result, since a failed expectation inside it would
    // not reach the parent's test run.
    enum : int { ok = 0, wrong_sentence = 1, file_left = 2, no_refusal = 3, no_limit = 77 };
    pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    // The child must finish through _exit. Returning would run the remaining tests a second time
    // and destroy its copy of dir, which stands for the same folder as the parent's.
    if (pid == 0) {
        // Going over the limit raises SIGXFSZ, which ends the process by default. When it is
        // ignored, the write returns an error and the clean-up can run.
        std::signal(SIGXFSZ, SIG_IGN);
        // The data is 65,536 bytes, so at most the first 4,096 fit and the failure comes after the
        // file exists.
        rlimit limit{4096, 4096};
        if (::setrlimit(RLIMIT_FSIZE, &limit) != 0) ::_exit(no_limit);
        int code = no_refusal;
        try {
            _exclusive_write(path, std::string(65536, 'x'));
        } catch (const PatchError& e) {
            code = std::string(e.what()) == CANNOT_CREATE ? ok : wrong_sentence;
        }
        // Looked at only after the right refusal, so the exit code names the first thing that went
        // wrong.
        if (code == ok && fs::exists(fs::symlink_status(path))) code = file_left;
        ::_exit(code);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    // A child killed by a signal has no exit code to read.
    ASSERT_TRUE(WIFEXITED(status));
    if (WEXITSTATUS(status) == no_limit) GTEST_SKIP() << "cannot limit the file size here";
    EXPECT_EQ(WEXITSTATUS(status), ok);
    EXPECT_FALSE(fs::exists(fs::symlink_status(path)));
}
#endif

// Another party acting between the write and the read-back: the created file is removed only
// while the path still names it.
TEST(ExclusiveWrite, CleanUpRemovesOnlyTheFileItCreated) {
    struct Case {
        const char* name;
        std::function<void(const TempDir&, const fs::path&)> meddle;
        const char* sentence;
        const char* left;  // content at the path afterwards, or nullptr for nothing
    };
    const Case cases[] = {
        {"changed in place: same file, removed",
         [](const TempDir& d, const fs::path& p) { d.write(p.filename().string(), "changed"); },
         "Output verification failed after writing.", nullptr},
        {"moved away and replaced: the other file stays",
         [](const TempDir& d, const fs::path& p) {
             // The created file lives on under another name, so the replacement is a different
             // file even though it has the same path. Clean-up by path alone would delete
             // "theirs".
             fs::rename(p, d / "moved");
             d.write(p.filename().string(), "theirs");
         },
         "Output verification failed after writing.", "theirs"},
        {"removed by someone else: nothing to remove", [](const TempDir&, const fs::path& p) { fs::remove(p); },
         "The selected input is not an existing file.", nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        auto path = dir / "out.csv";
        // The callback runs once "ours" is on disk. In the last case the clean-up finds nothing,
        // and that must not replace the sentence of the read-back.
        EXPECT_PATCH_ERROR(detail::exclusive_write_observed(path, "ours", [&] { c.meddle(dir, path); }), c.sentence);
        if (c.left) {
            EXPECT_EQ(read_file(path), c.left);
        } else {
            EXPECT_FALSE(fs::exists(fs::symlink_status(path)));
        }
    }
}

// The read-back looks at every byte of a file several read pieces long: a difference anywhere,
// a file cut short or one that holds more is refused, and the file it created is removed.
TEST(ExclusiveWrite, TheReadBackRefusesAnyDifference) {
    std::string data(2500000, 'd');
    // Works on a copy, so the data that is written stays the same for each case.
    auto changed_at = [&](std::size_t at) {
        std::string other = data;
        other[at] = 'x';
        return other;
    };
    struct Case {
        const char* name;
        std::string on_disk;
    };
    const Case cases[] = {
        {"a byte changed in the first piece", changed_at(10)},
        {"a byte changed in the last piece", changed_at(data.size() - 1)},
        {"cut short by one byte", data.substr(0, data.size() - 1)},
        {"one byte more", data + "d"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        auto path = dir / "out.pdf";
        // The callback puts the case's content in place of the written data before it is read
        // back.
        EXPECT_PATCH_ERROR(detail::exclusive_write_observed(path, data, [&] { dir.write("out.pdf", c.on_disk); }),
                           "Output verification failed after writing.");
        EXPECT_FALSE(fs::exists(fs::symlink_status(path)));
    }
    // With a callback that does nothing the same data is accepted, so the refusals above come from
    // the differences and not from the size.
    TempDir dir;
    detail::exclusive_write_observed(dir / "out.pdf", data, [] {});
    EXPECT_EQ(read_file(dir / "out.pdf"), data);
}
