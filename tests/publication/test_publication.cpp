/*
 * Runs publish_stage on real files in fresh temporary folders, then looks at which names are left
 * and what they hold. The usual start is a stage and a StageResult made from the same bytes; a
 * test then alters the file, its path, its description or the destination. Success must leave the
 * bytes under the final name, and the stage name gone unless its removal fails, which is a warning
 * and not an error. A refusal must arrive as a PatchError with its exact sentence, with no output
 * made and the stage's content as it was. Where the system caused the refusal, expect_cause takes
 * its error code out of the exception.
 */
#include "publication/publication.h"

#include "core/digest.h"
#include "core/errors.h"

#include "support/expect.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#ifndef _WIN32
#include <sys/stat.h>
#include <unistd.h>
#endif

#include <fstream>
#include <functional>

namespace ostrevane::publication {
namespace {

namespace fs = std::filesystem;
using testing::read_file;
using testing::TempDir;

// The literal is split after the byte order mark because a hex escape takes every hex digit that
// follows: joined, \xBF and the d of "depth" would be read as one escape.
const std::string CONTENT = "\xEF\xBB\xBF" "depth,title,page,color,bold,italic\r\n1,'Intro,1,#000000,false,false\r\n";
// Fixed, so that a case can write the same stage again with other bytes.
const std::string STAGE_NAME = ".ostrevane-0123456789abcdef0123456789abcdef.csv";
// A folder that cannot take the link is named by what it lacks on this system.
#ifdef _WIN32
constexpr const char* CANNOT_LINK = "Could not publish the file. Choose a local NTFS folder with write permission.";
#else
constexpr const char* CANNOT_LINK = "Could not publish the file. Choose a local folder that supports hard links with write permission.";
#endif
constexpr const char* NAME_TOO_LONG = "The file name is too long for this folder. Choose a shorter name.";

// The StageResult a worker gives for `content` written at `stage`.
core::StageResult stage_result(const fs::path& stage, const std::string& content) {
    // Size and digest come from the text passed in and not from the file, so the description can
    // be made to differ from what is on disk. The last field holds PDF details and is empty for a
    // CSV.
    return core::StageResult{stage, core::sha256_hex(content), content.size(), 1, core::StagedKind::csv, std::nullopt};
}

void expect_cause(const core::PatchError& e, std::errc code) {
    // Rethrowing a null exception_ptr is undefined, so the check must stop this function first.
    // ASSERT leaves only this helper; the calling test goes on.
    ASSERT_TRUE(e.cause());
    try {
        // An exception_ptr cannot be looked into directly; throwing it again lets the catch
        // clauses sort it by type.
        std::rethrow_exception(e.cause());
    } catch (const std::system_error& cause) {
        EXPECT_EQ(cause.code(), code);
    } catch (...) {
        ADD_FAILURE() << "the cause is not the system's failure";
    }
}

TEST(PublishStage, LinksTheVerifiedStageUnderItsFinalNameAndRemovesTheStageName) {
    TempDir dir;
    const fs::path stage = dir.write(STAGE_NAME, CONTENT);
    const fs::path destination = dir / "bookmarks.csv";
    const Publication publication = publish_stage(stage, destination, stage_result(stage, CONTENT));
    EXPECT_EQ(publication.destination(), destination);
    EXPECT_FALSE(publication.residual_stage());
    EXPECT_FALSE(publication.warning());
    // symlink_status asks about the name itself. With exists on the plain path, a link left behind
    // with nothing at its end would look like a removed stage.
    EXPECT_FALSE(fs::exists(fs::symlink_status(stage)));
    EXPECT_EQ(read_file(destination), CONTENT);
    EXPECT_EQ(core::sha256_hex(read_file(destination)), stage_result(stage, CONTENT).sha256);
}

TEST(PublishStage, KeepsTheDestinationExactlyAsGivenAndReadsOnlyThreeFields) {
    TempDir dir;
    fs::create_directory(dir / "out");
    const fs::path stage = dir.write("out/" + STAGE_NAME, CONTENT);
    // The same stage named through a link to its folder (or, where links cannot be made, through
    // a detour): the paths resolve to the same file.
    fs::path via = dir / "out" / ".." / "out";
    if (testing::links_can_be_made()) {
        via = dir / "via";
        fs::create_directory_symlink(dir / "out", via);
    }
    core::StageResult pdf_result = stage_result(via / STAGE_NAME, CONTENT);
    // The kind still says CSV and the content is no PDF, so these details contradict the rest.
    // Publication succeeds all the same, since only path, size and digest are compared.
    pdf_result.pdf = core::StagedPdf{5, core::PdfVersion{1, 7}};
    const fs::path destination = dir / "out" / ".." / "out" / "new.pdf";
    const Publication publication = publish_stage(stage, destination, pdf_result);
    // Compared as text, because the spelling with ".." must be kept and not replaced by the
    // resolved path.
    EXPECT_EQ(publication.destination().string(), destination.string());
    EXPECT_EQ(read_file(dir / "out" / "new.pdf"), CONTENT);
}

TEST(PublishStage, WithoutAStageResultTheChecksAreSkipped) {
    TempDir dir;
    const fs::path stage = dir.write(STAGE_NAME, CONTENT);
    const Publication publication = publish_stage(stage, dir / "plain.csv");
    EXPECT_EQ(read_file(dir / "plain.csv"), CONTENT);
}

TEST(PublishStage, RefusesAStageThatIsNotExactlyWhatTheWorkerDescribed) {
    struct Case {
        const char* name;
        // Stage and description are passed by reference, so a case can change the file on disk,
        // point at another path or falsify the expected values. It runs after both were made
        // valid, which leaves its own change as the reason for the refusal.
        std::function<void(const TempDir&, fs::path& stage, core::StageResult& expected)> arrange;
        const char* sentence;
        // Set for cases that create symbolic links, which not every account or system allows.
        bool link = false;
    };
    const Case cases[] = {
        {"stage is a symbolic link to a valid stage",
         [](const TempDir& dir, fs::path& stage, core::StageResult&) {
             // The link leads to a file with the right bytes and digest, so being a link is all
             // that is wrong with it.
             fs::path link = dir / ".ostrevane-link.csv";
             fs::create_symlink(stage, link);
             stage = link;
         },
         STAGE_NOT_REGULAR, true},
        {"stage deleted", [](const TempDir&, fs::path& stage, core::StageResult&) { fs::remove(stage); }, STAGE_NOT_REGULAR},
        {"stage is a folder",
         [](const TempDir& dir, fs::path& stage, core::StageResult&) {
             stage = dir / "folder";
             fs::create_directory(stage);
         },
         STAGE_NOT_REGULAR},
        {"output_path names another file",
         [](const TempDir& dir, fs::path&, core::StageResult& expected) {
             // The other file has the same content. Size and digest would agree, and only the path
             // can give it away.
             expected.output_path = dir.write("other.csv", CONTENT);
         },
         OTHER_STAGE},
        // What a StageResult's JSON form may hold instead of a path is its conversion's to refuse.
        {"output_path empty", [](const TempDir&, fs::path&, core::StageResult& expected) { expected.output_path.clear(); },
         OTHER_STAGE},
        {"output_path inside a loop of symbolic links",
         [](const TempDir& dir, fs::path&, core::StageResult& expected) {
             // The link points to itself, so resolving it cannot end. That the path cannot be
             // resolved has its own sentence, apart from naming a different file.
             fs::create_symlink(dir / "loop", dir / "loop");
             expected.output_path = dir / "loop" / STAGE_NAME;
         },
         STAGE_UNCHECKABLE, true},
        {"stage grown by one byte",
         [](const TempDir& dir, fs::path&, core::StageResult&) { dir.write(STAGE_NAME, CONTENT + "x"); }, SIZE_CHANGED},
        {"bytes one fewer", [](const TempDir&, fs::path&, core::StageResult& expected) { expected.bytes -= 1; },
         SIZE_CHANGED},
        {"one byte changed at the same size",
         [](const TempDir& dir, fs::path&, core::StageResult&) {
             std::string changed = CONTENT;
             // The text ends in "false\r\n", so the third character from the end is the 'e', which
             // turns the word into "falsX". The length stays the same and the size check passes,
             // leaving the digest to find it.
             changed[changed.size() - 3] = 'X';
             dir.write(STAGE_NAME, changed);
         },
         DIGEST_CHANGED},
        {"sha256 empty", [](const TempDir&, fs::path&, core::StageResult& expected) { expected.sha256.clear(); },
         DIGEST_CHANGED},
        {"sha256 in upper case",
         [](const TempDir&, fs::path&, core::StageResult& expected) {
             // The digest is the right one in the wrong case: the comparison is exact. The inner
             // cast is there because toupper is undefined for negative values, which a plain char
             // may hold.
             for (char& c : expected.sha256) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
         },
         DIGEST_CHANGED},
    };
    // GTEST_SKIP returns from the test, so calling it inside the loop would drop the cases that
    // follow. The skip is noted here and reported once after the loop.
    bool skipped = false;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.link && !testing::links_can_be_made()) {
            skipped = true;
            continue;
        }
        TempDir dir;
        fs::path stage = dir.write(STAGE_NAME, CONTENT);
        core::StageResult expected = stage_result(stage, CONTENT);
        c.arrange(dir, stage, expected);
        // Read after arrange, so a case that alters the stage is compared with its altered
        // content. A folder or a deleted stage has nothing to read, and a link is read through to
        // its target.
        const std::string before = fs::is_regular_file(stage) ? read_file(stage) : "";
        EXPECT_PATCH_ERROR(publish_stage(stage, dir / "final.csv", expected), c.sentence);
        // The final name must not exist in any form, not even as a dangling link.
        EXPECT_FALSE(fs::exists(fs::symlink_status(dir / "final.csv")));
        if (fs::is_regular_file(stage)) {
            EXPECT_EQ(read_file(stage), before);
        }
    }
    if (skipped) GTEST_SKIP() << "the link cases: " << testing::NO_LINKS;
}

TEST(PublishStage, NeverReplacesAnExistingDestination) {
    // The plain file comes first, so it is tested even where the link case ends in a skip.
    for (const bool dangling_link : {false, true}) {
        SCOPED_TRACE(dangling_link ? "a dangling symbolic link" : "a file");
        if (dangling_link && !testing::links_can_be_made()) GTEST_SKIP() << "the link case: " << testing::NO_LINKS;
        TempDir dir;
        const fs::path stage = dir.write(STAGE_NAME, CONTENT);
        const fs::path destination = dir / "taken.csv";
        if (dangling_link) {
            // To exists this name looks free, because it follows the link to nothing. The name is
            // taken nevertheless, and a check made with exists before linking would miss it.
            fs::create_symlink(dir / "nowhere", destination);
        } else {
            dir.write("taken.csv", "someone else's file");
        }
        try {
            publish_stage(stage, destination, stage_result(stage, CONTENT));
            ADD_FAILURE() << "published over an existing name";
        } catch (const core::PatchError& e) {
            EXPECT_STREQ(e.what(), OUTPUT_EXISTS);
            // The sentence alone could come from a check made beforehand; the cause shows that the
            // system itself reported the name as taken.
            expect_cause(e, std::errc::file_exists);
        }
        EXPECT_EQ(read_file(stage), CONTENT);
        if (dangling_link) {
            // The link itself is read, since there is no file behind it to compare.
            EXPECT_EQ(fs::read_symlink(destination), dir / "nowhere");
        } else {
            EXPECT_EQ(read_file(destination), "someone else's file");
        }
    }
}

TEST(PublishStage, ALinkThatCannotBeMadeIsRefused) {
    TempDir dir;
    const fs::path stage = dir.write(STAGE_NAME, CONTENT);
    // The stage is valid, so all checks pass and it is the link into the missing folder that
    // fails.
    EXPECT_PATCH_ERROR(publish_stage(stage, dir / "no-such-folder" / "out.csv", stage_result(stage, CONTENT)),
                       CANNOT_LINK);
    EXPECT_EQ(read_file(stage), CONTENT);
}

TEST(PublishStage, ANameTooLongIsRefusedAsSuch) {
    TempDir dir;
    const fs::path stage = dir.write(STAGE_NAME, CONTENT);
    try {
        // With its extension the name has 304 characters, more than the 255 that common file
        // systems allow for one name.
        publish_stage(stage, dir / (std::string(300, 'n') + ".csv"), stage_result(stage, CONTENT));
        ADD_FAILURE() << "published under a name too long";
    } catch (const core::PatchError& e) {
        EXPECT_STREQ(e.what(), NAME_TOO_LONG);
        // The same call fails as for a missing folder, and the system's code is what tells the two
        // sentences apart.
        expect_cause(e, std::errc::filename_too_long);
    }
    EXPECT_EQ(read_file(stage), CONTENT);
}

#ifndef _WIN32
// A second file system at a known place: /dev/shm.
TEST(PublishStage, ALinkAcrossFileSystemsIsRefused) {
    TempDir here;
    std::string pattern = "/dev/shm/ostrevane-test-XXXXXX";
    // mkdtemp writes the name it chose over the six X characters, so the string must be writable
    // and afterwards holds the path of the new folder.
    if (!fs::is_directory("/dev/shm") || ::mkdtemp(pattern.data()) == nullptr) {
        GTEST_SKIP() << "no second file system at /dev/shm";
    }
    const fs::path there = pattern;
    // Made before the checks below, which may leave the test early; the destructor clears the
    // folder on every way out. It uses the overload with an error code because a destructor must
    // not throw.
    struct Cleanup {
        fs::path path;
        ~Cleanup() {
            std::error_code ec;
            fs::remove_all(path, ec);
        }
    } cleanup{there};
    struct stat a {}, b {};
    // Equal device numbers mean one file system, where the link would succeed and there would be
    // nothing to test.
    if (::stat(here.path().c_str(), &a) != 0 || ::stat(there.c_str(), &b) != 0 || a.st_dev == b.st_dev) {
        GTEST_SKIP() << "/dev/shm and the temporary folder are one file system";
    }
    const fs::path stage = there / STAGE_NAME;
    {
        // The stream is a temporary: it is flushed and closed at the end of this statement, before
        // publish_stage reads the file.
        std::ofstream(stage, std::ios::binary) << CONTENT;
    }
    try {
        publish_stage(stage, here / "out.csv", stage_result(stage, CONTENT));
        ADD_FAILURE() << "linked across file systems";
    } catch (const core::PatchError& e) {
        EXPECT_STREQ(e.what(), CANNOT_LINK);
        // A hard link cannot cross file systems, and the stage is not copied instead: the failure
        // is passed on.
        expect_cause(e, std::errc::cross_device_link);
    }
    EXPECT_FALSE(fs::exists(here / "out.csv"));
    EXPECT_EQ(read_file(stage), CONTENT);
}
#endif

TEST(PublishStage, AStageNameThatCannotBeRemovedLeavesACompleteOutputAndAWarning) {
    TempDir dir;
    const fs::path stage = dir.write(STAGE_NAME, CONTENT);
    const fs::path destination = dir / "kept.csv";
    // Passed in place of the real removal. It touches nothing and reports the file as busy, so the
    // failure happens on every system without a file having to be locked.
    const auto refuse = [](const fs::path&) { return std::make_error_code(std::errc::device_or_resource_busy); };
    const Publication publication = publish_stage(stage, destination, stage_result(stage, CONTENT), refuse);
    EXPECT_EQ(publication.destination(), destination);
    // ASSERT, because the next line dereferences the optional.
    ASSERT_TRUE(publication.residual_stage());
    EXPECT_EQ(*publication.residual_stage(), stage);
    ASSERT_TRUE(publication.warning());
    EXPECT_EQ(*publication.warning(),
              std::string("Temporary file cleanup failed: ") + std::generic_category().message(EBUSY));
    // Both names are links to one complete file: the output is whole although the old name stays.
    EXPECT_EQ(read_file(destination), CONTENT);
    EXPECT_EQ(read_file(stage), CONTENT);
}

}  // namespace
}  // namespace ostrevane::publication
