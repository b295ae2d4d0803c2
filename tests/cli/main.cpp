#include "worker/test_children.h"
#include "worker/worker.h"

#include <QCoreApplication>

#include <gtest/gtest.h>

int main(int argc, char** argv) {
    // The runner's own tests start workers of this very program, and children that misbehave.
    if (auto code = ostrevane::worker::run_if_worker_child(argc, argv)) return *code;
    if (auto code = ostrevane::testing::run_if_test_child(argc, argv)) return *code;
    QCoreApplication application(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
