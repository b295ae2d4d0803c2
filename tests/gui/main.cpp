// The entry of the window tests: a worker child started by a test takes its own path first,
// and renders pages and reads page text as the window's executable does; windows are built
// without a screen.
#include "app/child_operations.h"
#include "worker/worker.h"

#include <QApplication>
#include <gtest/gtest.h>

int main(int argc, char** argv) {
    if (const auto code = ostrevane::worker::run_if_worker_child(argc, argv, ostrevane::app::child_operations())) {
        return *code;
    }
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
