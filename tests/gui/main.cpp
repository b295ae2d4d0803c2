// The window tests' entry: a worker child started by a test takes its own path first.
#include "worker/worker.h"

#include <QApplication>
#include <gtest/gtest.h>

int main(int argc, char** argv) {
    if (const auto code = ostrevane::worker::run_if_worker_child(argc, argv)) return *code;
    // The window tests never need a screen; listing the tests at build time has none.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
