#pragma once
// What a form's boxes hold, to tell whether the user changed anything since.

#include <QHash>
#include <QString>

class QWidget;

class FormSnapshot {
public:
    // Remembers the text, choice or tick of every box inside the form.
    void take(const QWidget* form);
    // True when some box now holds something else than when taken; false
    // while none was taken.
    bool changed(const QWidget* form) const;

private:
    static QHash<const QWidget*, QString> read(const QWidget* form);
    QHash<const QWidget*, QString> values_;
    bool taken_ = false;
};

// Closing a form by Escape or its close button: true when it may close, that
// is when nothing changed since the snapshot or the user agrees to drop it.
bool may_close_changed_form(const FormSnapshot& snapshot, QWidget* form);
