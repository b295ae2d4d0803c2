// The command line's staged outputs where a real run cannot be steered: a worker whose end is
// never confirmed, and a publication whose stage name cannot be removed.

#include "cli/run_worker.h"
#include "cli/staged_write.h"
#include "core/files.h"
#include "publication/publication.h"
#include "worker/requests.h"
#include "worker/worker.h"

#include "support/expect.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace ostrevane::cli {
namespace {

namespace fs = std::filesystem;
using core::Json;
using namespace std::chrono_literals;

// One valid row is enough here, as these tests look at what happens to the files and not at the
// CSV content.
const core::Rows ROWS = {core::BookmarkRow{1, "Intro", 1, "#000000", false, false}};

// Given to write_staged as the maker of the request: the stage's path is chosen there and arrives
// here as the argument.
worker::Request export_rows(const fs::path& stage) { return worker::export_csv_stage_request(ROWS, stage); }

// Stages are told apart by their name prefix, so a published out.csv in the same folder is not
// counted.
std::vector<fs::path> stage_files(const fs::path& folder) {
    std::vector<fs::path> found;
    for (const auto& entry : fs::directory_iterator(folder)) {
        if (entry.path().filename().string().starts_with(".ostrevane-")) found.push_back(entry.path());
    }
    return found;
}

// A real worker that writes its stage and posts its message, whose end its parent never sees: it
// seems to run on after its message, and it stops when asked only if `stoppable`.
class EndUnseen final : public worker::Child {
public:
    EndUnseen(std::unique_ptr<worker::Child> real, bool stoppable) : real_(std::move(real)), stoppable_(stoppable) {}

    // Runs the real worker to its end before returning, so the short limit given to run_child is
    // spent on the pretended run alone. seen_ becomes true only if the message came and the
    // process ended, each within 60 s.
    bool start(std::string& error) override {
        if (!real_->start(error)) return false;
        // The stage is written and described before the parent starts to wait.
        seen_ = real_->receive(60s).has_value() && real_->join(60s);
        running_ = true;
        return true;
    }
    // The real message was already taken in start, so the parent is told that nothing has arrived,
    // and it waits until its limit is over.
    std::optional<Json> try_receive() override { return std::nullopt; }
    std::optional<Json> receive(std::chrono::milliseconds) override { return std::nullopt; }
    bool alive() override { return running_; }
    std::optional<int> exit_code() override { return std::nullopt; }
    // A stoppable child ends at the first request. The other one ignores both terminate and kill,
    // so alive stays true and join keeps answering false, at once and without waiting.
    void terminate() override { running_ = running_ && !stoppable_; }
    void kill() override { running_ = running_ && !stoppable_; }
    bool join(std::chrono::milliseconds) override { return !running_; }
    void close_channel() override { real_->close_channel(); }

    bool seen_ = false;

private:
    std::unique_ptr<worker::Child> real_;
    bool stoppable_;
    bool running_ = false;
};

TEST(StagedWrite, AStageIsRemovedOnlyOnceItsWorkerIsKnownToHaveEnded) {
    struct Case {
        const char* name;
        bool stoppable;
        const char* refusal;
        bool stage_kept;
    };
    // In the first case the worker is known to have ended, so its stage can be deleted. In the
    // second it might still be writing, so the stage must stay and the refusal is a different one.
    const Case cases[] = {
        {"stopped after its time", true, OVER_TIME, false},
        {"its end not confirmed", false, STOP_UNCONFIRMED, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        testing::TempDir dir;
        const fs::path destination = dir / "out.csv";
        bool wrote = false;
        // Takes the place of run_worker: it builds the real worker for the request, wraps it and
        // gives it 200 ms.
        const RunRequest run = [&](const worker::Request& request) {
            auto child = std::make_shared<EndUnseen>(worker::make_worker(request.operation, request.args), c.stoppable);
            try {
                return run_child(child, 200ms);
            } catch (...) {
                // The child belongs to this call, so its flag has to be copied out before the
                // exception leaves; the rethrow hands write_staged the refusal unchanged.
                wrote = child->seen_;
                throw;
            }
        };
        std::ostringstream notes;
        EXPECT_PATCH_ERROR(write_staged(export_rows, core::utf8_from_path(destination), ".csv", run, notes), c.refusal);
        // Without this check the first case would also pass if no stage had ever been written,
        // since an empty folder looks the same as one that was cleaned up.
        ASSERT_TRUE(wrote) << "the worker did not write its stage";
        EXPECT_EQ(stage_files(dir.path()).size(), c.stage_kept ? 1U : 0U);
        EXPECT_FALSE(fs::exists(destination));
        EXPECT_EQ(notes.str(), "");
    }
}

TEST(StagedWrite, AStageNameThatCannotBeRemovedAfterPublicationIsNamed) {
    testing::TempDir dir;
    const fs::path destination = dir / "out.csv";
    const RunRequest run = [](const worker::Request& request) { return run_worker(request.operation, request.args); };
    // Refuses to remove the stage's name and leaves the file where it is, so that publication
    // succeeds and only the clean-up after it fails.
    const publication::RemoveName refused = [](const fs::path&) {
        return std::make_error_code(std::errc::permission_denied);
    };
    std::ostringstream notes;
    // The failed clean-up must not turn into an exception: the file is published, so the result is
    // returned and the leftover is reported through notes only.
    const core::StageResult result =
        write_staged(export_rows, core::utf8_from_path(destination), ".csv", run, notes, refused);

    const std::vector<fs::path> left = stage_files(dir.path());
    // Asserted, not just expected, because left[0] is read below.
    ASSERT_EQ(left.size(), 1U);
    EXPECT_EQ(result.output_path, destination);
    EXPECT_EQ(testing::read_file(destination), testing::read_file(left[0]));
    // The reason is built from the same error code instead of being spelled out, because its
    // wording belongs to the system library.
    EXPECT_EQ(notes.str(), "Saved successfully, but a temporary file remains:\n" + core::utf8_from_path(left[0]) +
                               "\nTemporary file cleanup failed: " +
                               std::make_error_code(std::errc::permission_denied).message() + "\n");
}

}  // namespace
}  // namespace ostrevane::cli
