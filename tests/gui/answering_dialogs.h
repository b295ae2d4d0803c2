#pragma once

// File dialogs that give the next prepared path, for the programs that take pictures of the
// window; an error is printed, no other message box is expected.

#include "gui/dialogs.h"

#include <QString>

#include <cstdio>
#include <deque>

namespace ostrevane::testing {

class AnsweringDialogs final : public gui::Dialogs {
public:
    std::deque<QString> answers;
    QString open_file(QWidget*, const QString&, const gui::FileFilter&, const QString&) override { return next(); }
    QString save_file(QWidget*, const QString&, const gui::FileFilter&, const QString&, const QString&,
                      const QString&) override {
        return next();
    }
    bool question(QWidget*, const QString&, const QString&) override { return true; }
    void job_notice(QWidget*, const QString&, const QString&) override {}
    void end_job_boxes() override {}
    gui::UnsavedAnswer unsaved_rows(QWidget*, const QString&, const QString&) override {
        return gui::UnsavedAnswer::discard;
    }
    QString color(QWidget*, const QString&, const QString&) override { return {}; }
    void error(QWidget*, const QString&, const QString& text) override { std::printf("error: %s\n", qPrintable(text)); }
    void information(QWidget*, const QString&, const QString&) override {}
    void warning(QWidget*, const QString&, const QString&) override {}

private:
    QString next() {
        if (answers.empty()) return {};
        QString path = answers.front();
        answers.pop_front();
        return path;
    }
};

}  // namespace ostrevane::testing
