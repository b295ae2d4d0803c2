#pragma once

// The modal dialogs and message boxes the window shows, behind one small interface so that a
// test can answer them. Every dialog is owned by the main window given to each call.

#include "gui/session.h"

#include <QPointer>
#include <QString>

class QMessageBox;
class QWidget;

namespace ostrevane::gui {

struct FileFilter {
    QString name;     // "PDF"
    QString pattern;  // "*.pdf"
    QString text() const { return name + " (" + pattern + ")"; }
};

inline const FileFilter PDF_FILTER{QStringLiteral("PDF"), QStringLiteral("*.pdf")};
inline const FileFilter CSV_FILTER{QStringLiteral("CSV"), QStringLiteral("*.csv")};

class Dialogs {
public:
    virtual ~Dialogs() = default;
    // The chosen path, or an empty text when the user cancelled. The dialog starts in
    // `folder`, or where the toolkit chooses when it is empty.
    virtual QString open_file(QWidget* owner, const QString& title, const FileFilter& filter, const QString& folder) = 0;
    // `default_suffix` without its full stop ("pdf"); `initial_name` may be empty.
    virtual QString save_file(QWidget* owner, const QString& title, const FileFilter& filter,
                              const QString& default_suffix, const QString& folder, const QString& initial_name) = 0;
    // A yes-or-no question about the running job; true for yes. It closes as a "no" when
    // end_job_boxes() runs meanwhile.
    virtual bool question(QWidget* owner, const QString& title, const QString& text) = 0;
    // A notice about the running job; it closes when end_job_boxes() runs meanwhile.
    virtual void job_notice(QWidget* owner, const QString& title, const QString& text) = 0;
    // Closes the question or notice about a job that is open now: the job has ended, so what
    // it asked or said no longer applies.
    virtual void end_job_boxes() = 0;
    // Asked before rows with unsaved edits are replaced or the window closes: save them as a
    // CSV first, discard them, or cancel the command.
    virtual UnsavedAnswer unsaved_rows(QWidget* owner, const QString& title, const QString& text) = 0;
    // The chosen colour as "#RRGGBB", or an empty text when the user cancelled.
    virtual QString color(QWidget* owner, const QString& title, const QString& initial) = 0;
    virtual void error(QWidget* owner, const QString& title, const QString& text) = 0;
    virtual void information(QWidget* owner, const QString& title, const QString& text) = 0;
    virtual void warning(QWidget* owner, const QString& title, const QString& text) = 0;
};

// The real dialogs of the desktop toolkit.
class QtDialogs final : public Dialogs {
public:
    QString open_file(QWidget* owner, const QString& title, const FileFilter& filter, const QString& folder) override;
    QString save_file(QWidget* owner, const QString& title, const FileFilter& filter, const QString& default_suffix,
                      const QString& folder, const QString& initial_name) override;
    bool question(QWidget* owner, const QString& title, const QString& text) override;
    void job_notice(QWidget* owner, const QString& title, const QString& text) override;
    void end_job_boxes() override;
    UnsavedAnswer unsaved_rows(QWidget* owner, const QString& title, const QString& text) override;
    QString color(QWidget* owner, const QString& title, const QString& initial) override;
    void error(QWidget* owner, const QString& title, const QString& text) override;
    void information(QWidget* owner, const QString& title, const QString& text) override;
    void warning(QWidget* owner, const QString& title, const QString& text) override;

private:
    // The open question or notice about a job, if any.
    QPointer<QMessageBox> job_box_;
};

// The buttons of the unsaved-rows question.
inline constexpr const char* SAVE_AS_CSV = "Save as CSV";
inline constexpr const char* DISCARD = "Discard";
inline constexpr const char* CANCEL = "Cancel";

}  // namespace ostrevane::gui
