// The entry of the page-text tests: its children read page text, as the command line's do.
#include "pagetext/text_operations.h"
#include "worker/worker.h"

#include <gtest/gtest.h>

int main(int argc, char** argv) {
    if (auto code = ostrevane::worker::run_if_worker_child(argc, argv, ostrevane::pagetext::operations())) return *code;
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
