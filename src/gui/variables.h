#pragma once

// Observable variables: a value plus a signal that fires on every write, also when the new
// value equals the old one. The window's fields are bound to them, so a handler such as
// App::invalidate sees the program's writes exactly like the user's keystrokes.

#include <QObject>
#include <QString>

class QCheckBox;
class QLabel;
class QLineEdit;

namespace ostrevane::gui {

class TextVariable : public QObject {
    Q_OBJECT
public:
    explicit TextVariable(const QString& initial, QObject* parent = nullptr);

    const QString& get() const { return value_; }
    // Stores the value and emits `written`, whatever the old value was.
    void set(const QString& value);

    // Two-way binding with an editable field: keystrokes write the variable, and every write
    // shows in the field.
    void bind(QLineEdit* field);
    // One-way bindings for fields and labels the user cannot edit.
    void show_in(QLineEdit* field);
    void show_in(QLabel* label);

signals:
    void written(const QString& value);

private:
    QString value_;
};

class TruthVariable : public QObject {
    Q_OBJECT
public:
    explicit TruthVariable(bool initial, QObject* parent = nullptr);

    bool get() const { return value_; }
    void set(bool value);

    // Two-way binding with a check box.
    void bind(QCheckBox* box);

signals:
    void written(bool value);

private:
    bool value_;
};

}  // namespace ostrevane::gui
