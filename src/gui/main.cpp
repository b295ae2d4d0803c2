// The program entry.
#include "gui/app.h"
#include "gui/main_window.h"
#include "worker/worker.h"

#include <QApplication>

int main(int argc, char** argv) {
    // A worker child takes its own path before anything else runs.
    if (const auto code = ostrevane::worker::run_if_worker_child(argc, argv)) return *code;

    // The distribution self-check's command-line branch goes here.

    QApplication application(argc, argv);
    auto* root = new ostrevane::gui::MainWindow();
    ostrevane::gui::App app(root);
    root->show();
    QApplication::exec();
    return 0;
}
