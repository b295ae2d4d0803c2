// The entry of the test programs that build windows (the window tests, the self-check tests):
// a worker child started by a test takes its own path first, and windows are built without a
// screen (the full self-check run is where a real display is needed).
#include "worker/worker.h"

#include <QApplication>
#include <gtest/gtest.h>

int main(int argc, char** argv) {
    if (const auto code = ostrevane::worker::run_if_worker_child(argc, argv)) return *code;
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
