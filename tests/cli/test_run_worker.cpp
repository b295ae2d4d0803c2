// The command line's runner: an operation's result, its refusal, and a worker over its limit.

#include "cli/run_worker.h"
#include "core/files.h"

#include "support/expect.h"
#include "support/pdf_builder.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

namespace ostrevane::cli {
namespace {

using core::Json;
using namespace std::chrono_literals;

TEST(RunWorker, GivesTheResultOrTheOperationsOwnSentence) {
    testing::TempDir dir;
    auto pdf = dir.write("a.pdf", testing::simple_pdf(2).build());
    EXPECT_EQ(run_worker("read_pdf", Json::array({pdf.string()}))["pages"], 2);
    EXPECT_PATCH_ERROR(run_worker("read_pdf", Json::array({(dir / "missing.pdf").string()})), core::NOT_A_FILE);
}

TEST(RunWorker, AWorkerOverItsLimitIsStoppedAndRefused) {
    testing::TempDir dir;
    auto pdf = dir.write("a.pdf", testing::simple_pdf(2).build());
    // No child starts, reads and answers within a millisecond.
    EXPECT_PATCH_ERROR(run_worker("read_pdf", Json::array({pdf.string()}), 1ms), OVER_TIME);
}

}  // namespace
}  // namespace ostrevane::cli
