// The program entry.
#include "app/child_operations.h"
#include "diagnostics/self_check.h"
#include "gui/app.h"
#include "gui/main_window.h"
#include "worker/worker.h"

#include <QApplication>

#include <cstdio>
#include <cstdlib>
#include <exception>
#include <string>
#include <vector>

namespace {

// The toolkit ends the process when it cannot start (no display): the self-check still ends
// with its failure code, not with an abort.
void fatal_is_failure(QtMsgType type, const QMessageLogContext&, const QString& message) {
    std::fprintf(stderr, "%s\n", message.toLocal8Bit().constData());
    if (type == QtFatalMsg) std::_Exit(1);
}

// The self-check ends the program: 0 when every check passed, 1 otherwise, also when the
// folder could not be made or the report not written (then there is no report to read, so
// the reason goes to standard error).
int self_check(const std::string& dir, int argc, char** argv) {
    try {
        // The window check needs the toolkit; nothing else in the run does.
        qInstallMessageHandler(fatal_is_failure);
        QApplication application(argc, argv);
        return ostrevane::diagnostics::run(dir) ? 0 : 1;
    } catch (const std::exception& failure) {
        std::fprintf(stderr, "%s\n", failure.what());
    } catch (...) {
    }
    return 1;
}

}  // namespace

int main(int argc, char** argv) {
    // A worker child takes its own path before anything else runs. This executable's children
    // also render pages and read page text for the window.
    if (const auto code = ostrevane::worker::run_if_worker_child(argc, argv, ostrevane::app::child_operations())) {
        return *code;
    }

    if (const auto dir = ostrevane::diagnostics::self_check_dir(std::vector<std::string>(argv + 1, argv + argc))) {
        return self_check(*dir, argc, argv);
    }

    QApplication application(argc, argv);
    auto* root = new ostrevane::gui::MainWindow();
    ostrevane::gui::App app(root);
    root->show();
    QApplication::exec();
    return 0;
}
