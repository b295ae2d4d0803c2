// Saves pictures of the working cycle for a person to look at: the window after a real
// preview of the revised sample, and the notice shown after the new PDF was saved, over the
// window. Run by hand under a display server: gui_save_snapshot OUTPUT_FOLDER
// The file dialogs answer by themselves; the message boxes are the toolkit's own.
#include "gui/app.h"
#include "gui/pump.h"
#include "gui/main_window.h"
#include "worker/worker.h"

#include <QApplication>
#include <QCheckBox>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QTemporaryDir>
#include <QTimer>

#include <cstdio>
#include <deque>
#include <filesystem>

namespace {

using ostrevane::gui::FileFilter;

// Real message boxes; file dialogs that give the next prepared path.
class AnsweringDialogs final : public ostrevane::gui::Dialogs {
public:
    // Open and save dialogs draw from this one queue, so its order must match the order in which
    // the dialogs appear; one extra dialog would take the path meant for the next.
    std::deque<QString> answers;
    QString open_file(QWidget*, const QString&, const FileFilter&, const QString&) override { return next(); }
    QString save_file(QWidget*, const QString&, const FileFilter&, const QString&, const QString&,
                      const QString&) override {
        return next();
    }
    bool question(QWidget* owner, const QString& title, const QString& text) override {
        return real.question(owner, title, text);
    }
    void job_notice(QWidget* owner, const QString& title, const QString& text) override {
        real.job_notice(owner, title, text);
    }
    void end_job_boxes() override { real.end_job_boxes(); }
    ostrevane::gui::UnsavedAnswer unsaved_rows(QWidget* owner, const QString& title, const QString& text) override {
        return real.unsaved_rows(owner, title, text);
    }
    QString color(QWidget* owner, const QString& title, const QString& initial) override {
        return real.color(owner, title, initial);
    }
    void error(QWidget* owner, const QString& title, const QString& text) override { real.error(owner, title, text); }
    void information(QWidget* owner, const QString& title, const QString& text) override {
        real.information(owner, title, text);
    }
    void warning(QWidget* owner, const QString& title, const QString& text) override {
        real.warning(owner, title, text);
    }

private:
    QString next() {
        // With no path left the caller gets a null string; front() on an empty deque would be
        // undefined behaviour.
        if (answers.empty()) return {};
        QString path = answers.front();
        answers.pop_front();
        return path;
    }
    // One object receives all the forwarded calls, so whatever it keeps between job_notice and
    // end_job_boxes stays together.
    ostrevane::gui::QtDialogs real;
};

// One limit of 30000 for each wait in main; a false result there ends the program with code 1
// instead of leaving it hanging.
bool pump_until(const std::function<bool()>& done) { return ostrevane::testing::pump_until(done, 30000); }

}  // namespace

int main(int argc, char** argv) {
    // Stays first: when a code comes back the process ends with it here, before a QApplication or
    // a window is built.
    if (const auto code = ostrevane::worker::run_if_worker_child(argc, argv)) return *code;
    QApplication application(argc, argv);
    const QString folder = argc > 1 ? QString(argv[1]) : QString(".");
    // The folder and its contents are removed when main returns. The inputs are copied into it and
    // the new PDF is saved there, so the samples themselves are not written to.
    QTemporaryDir work;
    const std::filesystem::path samples = std::filesystem::path(OSTREVANE_SOURCE_ROOT) / "output" / "pdf";
    const QString source = work.filePath("source-report.pdf");
    const QString target = work.filePath("revised-report.pdf");
    // This form of copy_file throws when a sample is missing, so such a run stops before a window
    // appears.
    std::filesystem::copy_file(samples / "source-report.pdf", source.toStdString());
    std::filesystem::copy_file(samples / "revised-report.pdf", target.toStdString());

    auto dialogs = std::make_unique<AnsweringDialogs>();
    // Taken before the pointer is moved into the services. Moving a unique_ptr leaves the object
    // where it is, so the answers can still be filled in through this reference.
    AnsweringDialogs& answering = *dialogs;
    ostrevane::gui::Services services;
    services.dialogs = std::move(dialogs);
    auto* root = new ostrevane::gui::MainWindow();
    ostrevane::gui::App app(root, std::move(services));
    root->show();

    // One path for each dialog, in the order of the clicks below: open source, open target, save.
    answering.answers = {source, target, work.filePath("revised-report-bookmarked.pdf")};
    app.open_source_button->click();
    if (!pump_until([&] { return !app.job; })) return 1;
    app.open_target_button->click();
    // Set before the preview, because the plan is made with the offset.
    app.offset.set("1");
    app.preview_button->click();
    // The end of the job does not prove success: a preview that failed leaves no plan, and there
    // would be nothing to picture.
    if (!pump_until([&] { return !app.job; }) || !app.plan) return 1;
    app.check->click();
    QApplication::processEvents();
    app.root->grab().save(folder + "/after-preview.png");
    std::printf("after-preview.png: %s | %s\n", qPrintable(app.mapping.get()), qPrintable(app.status.get()));

    // The notice is modal: it is pictured from a timer while it is open, then closed.
    bool pictured = false;
    QTimer watcher;
    watcher.setInterval(50);
    QObject::connect(&watcher, &QTimer::timeout, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        // The cast gives null both when no modal window is open and when the open one is not a
        // message box; the timer then simply tries again 50 milliseconds later.
        if (!box || pictured) return;
        QApplication::processEvents();
        // Window 0 stands for the whole screen, which shows the notice over the main window; the
        // next picture holds the box alone.
        QGuiApplication::primaryScreen()->grabWindow(0).save(folder + "/after-save-notice.png");
        box->grab().save(folder + "/save-notice-box.png");
        std::printf("notice: %s | %s\n", qPrintable(box->windowTitle()), qPrintable(box->text()));
        pictured = true;
        // Ends the box's own event loop, so the code that opened it can go on and the wait in main
        // can finish.
        box->accept();
    });
    // Running before the click, since the notice may hold up the code that follows while timer
    // events still arrive.
    watcher.start();
    app.save_button->click();
    if (!pump_until([&] { return !app.job && pictured; })) return 1;
    QApplication::processEvents();
    app.root->grab().save(folder + "/after-save.png");
    std::printf("after-save.png: %s\n", qPrintable(app.status.get()));
    return 0;
}
