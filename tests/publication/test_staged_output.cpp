/*
 * Takes a StagedOutput to both of its ends: publish, which links the stage under the destination,
 * and discard, which clears it away. The tests play the worker and write the stage file
 * themselves, since the object only settles its name. What discard may do depends on the WorkerEnd
 * it is given, and holding the folder beforehand lets it reach the stage even after the folder was
 * moved. What stays behind is returned to the caller: in the Publication after publishing, as a
 * LeftStage after discarding.
 */
#include "publication/staged_output.h"

#include "core/digest.h"
#include "core/errors.h"
#include "core/files.h"
#include "publication/stage_name.h"

#include "support/expect.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

namespace ostrevane::publication {
namespace {

namespace fs = std::filesystem;
using testing::read_file;
using testing::TempDir;

const std::string CONTENT = "depth,title,page,color,bold,italic\r\n1,'Intro,1,#000000,false,false\r\n";

core::StageResult stage_result(const fs::path& stage, const std::string& content) {
    return core::StageResult{stage, core::sha256_hex(content), content.size(), 1, core::StagedKind::csv, std::nullopt};
}

TEST(StagedOutput, DrawsItsStageBesideTheDestinationAndPublishesIt) {
    TempDir dir;
    const fs::path destination = dir / "out.csv";
    const StagedOutput output = StagedOutput::beside(destination, ".csv");
    EXPECT_EQ(output.stage().parent_path(), dir.path());
    EXPECT_TRUE(output.stage().filename().string().starts_with(STAGE_PREFIX));
    EXPECT_EQ(output.stage().extension(), ".csv");
    // Until now only a name was drawn; this write is the worker's part and must come before
    // publish.
    dir.write(output.stage().filename().string(), CONTENT);

    const Publication published = output.publish(stage_result(output.stage(), CONTENT));
    EXPECT_FALSE(published.warning());
    // With nothing left behind the text is empty, so a caller can test it for that.
    EXPECT_EQ(left_behind_text(published), "");
    EXPECT_EQ(read_file(destination), CONTENT);
    EXPECT_FALSE(fs::exists(output.stage()));
}

TEST(StagedOutput, AStageLeftAfterPublicationIsNamedInOneText) {
    TempDir dir;
    const fs::path stage = dir.write(".ostrevane-0123456789abcdef0123456789abcdef.csv", CONTENT);
    // Given to the constructor and used later by publish: the link is made, then the removal
    // reports busy.
    const auto busy = [](const fs::path&) { return std::make_error_code(std::errc::device_or_resource_busy); };
    const Publication published = StagedOutput(stage, dir / "out.csv", busy).publish(stage_result(stage, CONTENT));
    // One text of three lines: that saving succeeded, which file remains, and why. The path is
    // turned into UTF-8 for it.
    EXPECT_EQ(left_behind_text(published), "Saved successfully, but a temporary file remains:\n" +
                                               core::utf8_from_path(stage) + "\nTemporary file cleanup failed: " +
                                               std::make_error_code(std::errc::device_or_resource_busy).message());
    EXPECT_EQ(read_file(dir / "out.csv"), CONTENT);
    EXPECT_EQ(read_file(stage), CONTENT);
}

TEST(StagedOutput, ADiscardedStageIsRemovedOnlyOnceItsWorkerHasEnded) {
    struct Case {
        const char* name;
        bool made;           // the worker made the stage
        bool as_folder;      // something at the stage name that a file's removal cannot take
        WorkerEnd end;
        // Whether discard must report a stage as left, which is not the same as the file being
        // there.
        bool left;
        // Whether the report carries an error code: it does when a removal was tried and refused,
        // and does not when none was tried.
        bool failure;
    };
    // A worker that may still run could make its stage at any moment, so the stage is reported as
    // left even when nothing is there yet, and nothing is removed. Once the worker has ended, a
    // stage that was never made counts as cleared and not as a failure.
    const Case cases[] = {
        {"ended", true, false, WorkerEnd::ended, false, false},
        {"ended before making it", false, false, WorkerEnd::ended, false, false},
        {"may still run", true, false, WorkerEnd::may_still_run, true, false},
        {"may still run, not made yet", false, false, WorkerEnd::may_still_run, true, false},
        {"ended, its removal refused", true, true, WorkerEnd::ended, true, true},
    };
    for (const Case& c : cases) {
        for (const bool held : {false, true}) {
            SCOPED_TRACE(std::string(c.name) + (held ? ", folder held" : ""));
            TempDir dir;
            StagedOutput output(dir / ".ostrevane-0123456789abcdef0123456789abcdef.pdf", dir / "out.pdf");
            if (held) output.hold_folder();
            // The folder has another inside it, so it is not empty and a call that removes a
            // single name is refused on every system.
            if (c.made && c.as_folder) fs::create_directories(output.stage() / "inside");
            if (c.made && !c.as_folder) dir.write(output.stage().filename().string(), CONTENT);

            const std::optional<LeftStage> left = output.discard(c.end);
            ASSERT_EQ(left.has_value(), c.left);
            // The name exists only if it was made and left: for "may still run, not made yet" a
            // stage is reported although the path is empty.
            EXPECT_EQ(fs::exists(fs::symlink_status(output.stage())), c.made && c.left);
            if (!left) continue;
            EXPECT_EQ(left->stage, output.stage());
            EXPECT_EQ(static_cast<bool>(left->failure), c.failure);
            // Without a held folder the same as the one-call form.
            if (!held) {
                // A second discard can be compared with the first because only the left cases get
                // this far, and in them the first call changed nothing on disk.
                EXPECT_EQ(discard_stage(output.stage(), c.end).has_value(), c.left);
            }
        }
    }
}

#ifndef _WIN32
// On POSIX the held folder is found where it went; a folder put in its old place is cleared too.
TEST(StagedOutput, AHeldFolderThatMovedStillLosesItsStage) {
    for (const bool replaced : {false, true}) {
        SCOPED_TRACE(replaced ? "moved and replaced" : "moved");
        TempDir dir;
        const fs::path folder = dir / "out";
        fs::create_directory(folder);
        StagedOutput output = StagedOutput::beside(folder / "new.pdf", ".pdf");
        // The folder must be held before the move; afterwards its old path could no longer lead to
        // it.
        output.hold_folder();
        EXPECT_FALSE(output.folder_moved());
        const std::string name = output.stage().filename().string();
        std::ofstream(output.stage()) << CONTENT;
        fs::rename(folder, dir / "moved");
        if (replaced) {
            fs::create_directory(folder);
            std::ofstream(output.stage()) << CONTENT;
        }
        EXPECT_TRUE(output.folder_moved());
        // An empty result: no stage is left to report in either place.
        EXPECT_FALSE(output.discard(WorkerEnd::ended));
        EXPECT_FALSE(fs::exists(dir / "moved" / name));
        // In the replaced case this shows that the second file went too; in the other, the old
        // path simply no longer exists.
        EXPECT_FALSE(fs::exists(output.stage()));
    }
}
#endif

}  // namespace
}  // namespace ostrevane::publication
