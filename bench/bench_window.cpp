// What a user waits for in the window on one real document: opening it (its bookmarks read in a
// worker and shown), previewing its own bookmarks as the mapping onto itself (a plan built in a
// worker) and saving the new file (written, verified and published), each timed from the click
// to the result on the status line. The window runs as it does for a user, its workers children
// of this program as they are children of the window's; only the file dialogs answer by
// themselves. Each round also times `qpdf IN OUT` on the same file, just before, for a ratio that
// holds on a shared machine. Run by hand, in a release build:
//   bench_window [--rounds N] FILE.pdf
// It runs without a display (the offscreen platform) unless one is chosen; under
// `xvfb-run -a` with QT_QPA_PLATFORM=xcb it paints through X as a desktop would.

#include "gui/app.h"
#include "gui/main_window.h"
#include "render/poppler_render.h"
#include "worker/worker.h"

#include <QApplication>
#include <QCheckBox>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QPushButton>
#include <QTemporaryDir>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>
#include <utility>
#include <vector>

using namespace ostrevane;

namespace {

// The file dialogs of a user who picks the same files every time.
class Answers final : public gui::Dialogs {
public:
    QString open;
    QString save;
    QString failure;

    QString open_file(QWidget*, const QString&, const gui::FileFilter&, const QString&) override { return open; }
    QString save_file(QWidget*, const QString&, const gui::FileFilter&, const QString&, const QString&,
                      const QString&) override {
        return save;
    }
    bool question(QWidget*, const QString&, const QString&) override { return true; }
    void job_notice(QWidget*, const QString&, const QString&) override {}
    void end_job_boxes() override {}
    ostrevane::gui::UnsavedAnswer unsaved_rows(QWidget*, const QString&, const QString&) override {
        return ostrevane::gui::UnsavedAnswer::discard;
    }
    QString color(QWidget*, const QString&, const QString&) override { return {}; }
    void error(QWidget*, const QString&, const QString& text) override { failure = text; }
    void information(QWidget*, const QString&, const QString&) override {}
    void warning(QWidget*, const QString&, const QString& text) override { failure = text; }
};

// Clicks `button` and lets the event loop run until the status line says `done` (at its start);
// seconds from the click. A refusal or a minute without the result ends the benchmark.
double until(gui::App& app, Answers& answers, QPushButton* button, const QString& done) {
    answers.failure.clear();
    QElapsedTimer clock;
    clock.start();
    button->click();
    while (!app.status.get().startsWith(done)) {
        if (!answers.failure.isEmpty()) throw std::runtime_error(answers.failure.toStdString());
        if (clock.elapsed() > 120000) throw std::runtime_error("no result within two minutes");
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return static_cast<double>(clock.nsecsElapsed()) / 1e9;
}

double qpdf_rewrite(const QString& pdf, const QString& out) {
    QFile::remove(out);
    QElapsedTimer clock;
    clock.start();
    if (QProcess::execute(QStringLiteral("qpdf"), {pdf, out}) != 0) throw std::runtime_error("qpdf failed");
    const double seconds = static_cast<double>(clock.nsecsElapsed()) / 1e9;
    QFile::remove(out);
    return seconds;
}

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

double load_average() {
    double load = 0;
    return getloadavg(&load, 1) == 1 ? load : -1;
}

}  // namespace

int main(int argc, char** argv) {
    if (const auto code = worker::run_if_worker_child(argc, argv, render::operations())) return *code;
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    int rounds = 3;
    QString pdf;
    for (int i = 1; i < argc; ++i) {
        if (std::string(argv[i]) == "--rounds" && i + 1 < argc) {
            rounds = std::atoi(argv[++i]);
        } else {
            pdf = QString::fromLocal8Bit(argv[i]);
        }
    }
    if (pdf.isEmpty() || rounds < 1) {
        std::fprintf(stderr, "usage: bench_window [--rounds N] FILE.pdf\n");
        return 2;
    }
    QTemporaryDir folder;
    const QString out = folder.filePath("saved.pdf");

    auto owned = std::make_unique<Answers>();
    Answers& answers = *owned;
    gui::Services services;
    services.dialogs = std::move(owned);
    auto* root = new gui::MainWindow();
    gui::App app(root, std::move(services));
    root->show();
    QCoreApplication::processEvents();

    std::printf("%s, load average %.1f at the start\n", qPrintable(pdf), load_average());
    // Each step's own time and its ratio to the rewrite of the same round.
    std::vector<double> qpdf, open, preview, save, open_ratio, preview_ratio, save_ratio;
    for (int round = 0; round <= rounds; ++round) {
        const double q = qpdf_rewrite(pdf, folder.filePath("qpdf.pdf"));
        answers.open = pdf;
        const double o = until(app, answers, app.open_source_button, "Loaded locally.");
        const double p = until(app, answers, app.preview_button, "Preview ready.");
        if (!app.check->isChecked()) app.check->click();
        QFile::remove(out);
        answers.save = out;
        const double s = until(app, answers, app.save_button, "Saved ");
        if (round == 0) continue;  // warm-up: the file and the programs in the page cache
        std::printf("  round %d: qpdf IN OUT %.2f s, open %.2f s, preview %.2f s, save %.2f s\n", round, q, o, p, s);
        qpdf.push_back(q);
        open.push_back(o);
        preview.push_back(p);
        save.push_back(s);
        open_ratio.push_back(o / q);
        preview_ratio.push_back(p / q);
        save_ratio.push_back(s / q);
    }
    std::printf("medians of %d rounds: qpdf IN OUT %.2f s; open %.2f s (x%.2f), preview %.2f s (x%.2f), "
                "save %.2f s (x%.2f); load average %.1f at the end\n",
                rounds, median(qpdf), median(open), median(open_ratio), median(preview), median(preview_ratio),
                median(save), median(save_ratio), load_average());
    return 0;
}
