// The entry of the worker and command-line test programs. Their tests start children of this
// very program, so it recognises a worker child before anything else, exactly as the
// application does; it also plays a few misbehaving children on cue (see test_children.h).

#include "worker/test_children.h"
#include "worker/worker.h"

#include <gtest/gtest.h>

int main(int argc, char** argv) {
    // One operation of the tests' own: a result that JSON cannot carry, which no operation of
    // the program is known to give.
    const ostrevane::worker::ExtraOperations extra{
        {"result_not_text", [](const ostrevane::core::Json&) -> ostrevane::core::Json { return "caf\xE9"; }}};
    if (auto code = ostrevane::worker::run_if_worker_child(argc, argv, extra)) return *code;
    if (auto code = ostrevane::testing::run_if_test_child(argc, argv)) return *code;
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
