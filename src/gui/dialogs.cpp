/*
 * Puts Qt's modal dialogs in front of the user and reduces each outcome to a plain value: a path,
 * a colour text, a yes or no, or an `UnsavedAnswer`. Every call blocks in a nested event loop
 * until its dialog closes, so timers, and with them a job's poll, can still run underneath.
 * `question` and `job_notice` register their box in `job_box_`, which lets `end_job_boxes` close
 * it from inside that loop. The other dialogs are not registered and stay open when a job ends.
 */
#include "gui/dialogs.h"

#include <QColorDialog>
#include <QFileDialog>
#include <QMessageBox>
#include <QPushButton>

namespace ostrevane::gui {
namespace {

void message_box(QWidget* owner, QMessageBox::Icon icon, const QString& title, const QString& text) {
    QMessageBox box(icon, title, text, QMessageBox::Ok, owner);
    box.exec();
}

}  // namespace

QString QtDialogs::open_file(QWidget* owner, const QString& title, const FileFilter& filter, const QString& folder) {
    return QFileDialog::getOpenFileName(owner, title, folder, filter.text());
}

QString QtDialogs::save_file(QWidget* owner, const QString& title, const FileFilter& filter,
                             const QString& default_suffix, const QString& folder, const QString& initial_name) {
    QFileDialog dialog(owner, title, folder, filter.text());
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    // The name may belong to a file that does not exist yet.
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setDefaultSuffix(default_suffix);
    // An existing name is refused afterwards with our own sentence; the dialog must not offer
    // to replace it.
    dialog.setOption(QFileDialog::DontConfirmOverwrite, true);
    if (!initial_name.isEmpty()) dialog.selectFile(initial_name);
    if (dialog.exec() != QDialog::Accepted) return {};
    const QStringList chosen = dialog.selectedFiles();
    return chosen.isEmpty() ? QString() : chosen.front();
}

bool QtDialogs::question(QWidget* owner, const QString& title, const QString& text) {
    QMessageBox box(QMessageBox::Question, title, text, QMessageBox::Yes | QMessageBox::No, owner);
    box.setDefaultButton(QMessageBox::No);
    // The box lives on the stack; the `QPointer` turns null by itself when the box is destroyed on
    // return.
    job_box_ = &box;
    // Only Yes gives true; No, Escape and the `Cancel` code from `end_job_boxes` all give false.
    return box.exec() == QMessageBox::Yes;
}

void QtDialogs::job_notice(QWidget* owner, const QString& title, const QString& text) {
    QMessageBox box(QMessageBox::Information, title, text, QMessageBox::Ok, owner);
    job_box_ = &box;
    box.exec();
}

void QtDialogs::end_job_boxes() {
    // As if closed by its window's close button: a question then answers "no".
    if (job_box_) job_box_->done(QMessageBox::Cancel);
    // `done` ends the box's loop, but the box exists until its caller returns; clearing now makes
    // a second call do nothing.
    job_box_.clear();
}

UnsavedAnswer QtDialogs::unsaved_rows(QWidget* owner, const QString& title, const QString& text) {
    QMessageBox box(QMessageBox::Warning, title, text, QMessageBox::NoButton, owner);
    QPushButton* save = box.addButton(QString::fromUtf8(SAVE_AS_CSV), QMessageBox::AcceptRole);
    QPushButton* discard = box.addButton(QString::fromUtf8(DISCARD), QMessageBox::DestructiveRole);
    QPushButton* cancel = box.addButton(QString::fromUtf8(CANCEL), QMessageBox::RejectRole);
    box.setDefaultButton(save);
    // Escape and the window's close button count as a click on this button.
    box.setEscapeButton(cancel);
    box.exec();
    // With custom buttons the answer is read from the clicked button, not from what `exec`
    // returns.
    if (box.clickedButton() == save) return UnsavedAnswer::save_csv;
    if (box.clickedButton() == discard) return UnsavedAnswer::discard;
    return UnsavedAnswer::cancel;
}

QString QtDialogs::color(QWidget* owner, const QString& title, const QString& initial) {
    const QColor chosen = QColorDialog::getColor(QColor(initial), owner, title);
    // A cancelled dialog returns an invalid colour. `HexRgb` leaves out alpha, and "#ff8000"
    // becomes "#FF8000".
    return chosen.isValid() ? chosen.name(QColor::HexRgb).toUpper() : QString();
}

void QtDialogs::error(QWidget* owner, const QString& title, const QString& text) {
    message_box(owner, QMessageBox::Critical, title, text);
}

void QtDialogs::information(QWidget* owner, const QString& title, const QString& text) {
    message_box(owner, QMessageBox::Information, title, text);
}

void QtDialogs::warning(QWidget* owner, const QString& title, const QString& text) {
    message_box(owner, QMessageBox::Warning, title, text);
}

}  // namespace ostrevane::gui
