#include "gui/variables.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>

namespace ostrevane::gui {

TextVariable::TextVariable(const QString& initial, QObject* parent) : QObject(parent), value_(initial) {}

void TextVariable::set(const QString& value) {
    value_ = value;
    emit written(value_);
}

void TextVariable::bind(QLineEdit* field) {
    show_in(field);
    // textEdited fires for the user's edits only, so a write from the program never echoes.
    connect(field, &QLineEdit::textEdited, this, &TextVariable::set);
}

void TextVariable::show_in(QLineEdit* field) {
    field->setText(value_);
    connect(this, &TextVariable::written, field, [field](const QString& value) {
        // Leave the cursor alone while the user types; only a different text is pushed.
        if (field->text() != value) field->setText(value);
    });
}

void TextVariable::show_in(QLabel* label) {
    label->setText(value_);
    connect(this, &TextVariable::written, label, &QLabel::setText);
}

TruthVariable::TruthVariable(bool initial, QObject* parent) : QObject(parent), value_(initial) {}

void TruthVariable::set(bool value) {
    value_ = value;
    emit written(value_);
}

void TruthVariable::bind(QCheckBox* box) {
    box->setChecked(value_);
    connect(box, &QCheckBox::toggled, this, [this](bool checked) {
        if (checked != value_) set(checked);
    });
    connect(this, &TruthVariable::written, box, [box](bool value) {
        if (box->isChecked() != value) box->setChecked(value);
    });
}

}  // namespace ostrevane::gui
