// The entry of the render tests: its children render pages, as the window's executable's do.
#include "render/poppler_render.h"
#include "worker/worker.h"

#include <QCoreApplication>

#include <gtest/gtest.h>

int main(int argc, char** argv) {
    if (auto code = ostrevane::worker::run_if_worker_child(argc, argv, ostrevane::render::operations())) return *code;
    QCoreApplication application(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
