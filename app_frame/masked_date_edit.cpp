#include "app_frame/masked_date_edit.h"

#include <QEvent>
#include <QKeyEvent>
#include <QLineEdit>

namespace {

bool is_separator(QChar c)
{
    return c == QLatin1Char('-') || c == QLatin1Char(' ') || c == QLatin1Char(':');
}

// The key code of a key press for masked_date_key, or 0 when the key is left to
// the box.
int date_key_code(const QKeyEvent* event)
{
    const bool keypad = event->modifiers() & Qt::KeypadModifier;
    switch (event->key()) {
    case Qt::Key_Left:
        return date_key::kLeft;
    case Qt::Key_Right:
        return date_key::kRight;
    case Qt::Key_Backspace:
        return date_key::kBackspace;
    case Qt::Key_Delete:
        return date_key::kDelete;
    case Qt::Key_Minus:
    case Qt::Key_Underscore:  // shifted "-": the same key
        if (!keypad)
            return date_key::kMinus;
        break;
    default:
        break;
    }
    if (event->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier))
        return 0;
    const QString text = event->text();
    if (text.isEmpty() || !text.at(0).isPrint())
        return 0;
    return text.at(0).unicode();
}

class MaskedDateFilter : public QObject {
public:
    MaskedDateFilter(QObject* parent, std::function<bool()> active) : QObject(parent), active_(std::move(active)) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() != QEvent::KeyPress)
            return false;
        auto* edit = qobject_cast<QLineEdit*>(watched);
        const int code = date_key_code(static_cast<QKeyEvent*>(event));
        if (!edit || code == 0 || (active_ && !active_()))
            return false;
        return !masked_date_key(edit, code);
    }

private:
    std::function<bool()> active_;
};

} // namespace

// Typing over the box's fixed layout: a digit replaces the digit at the caret
// (the one after a separator), a separator typed moves past the box's own, a
// text typed over a selection is written from the selection's start;
// Backspace and Delete clear (to "0") the digit they reach, or every digit of
// the selection. Nothing but digits enters, so the layout is never broken.
bool masked_date_key(QLineEdit* edit, int key)
{
    // Positions count characters; a date or time box holds ASCII only, where
    // characters and bytes are the same.
    const QString text = edit->text();
    const int length = static_cast<int>(text.size());
    if (length == 0)
        return true;  // no layout yet: the box takes what is typed
    const auto clear = [edit](int start, int count) {
        QString part = edit->text().mid(start, count);
        for (QChar& c : part)
            if (c.isDigit())
                c = QLatin1Char('0');
        edit->setSelection(start, count);
        edit->insert(part);
    };
    int position = edit->cursorPosition();
    if (edit->hasSelectedText()) {
        position = edit->selectionStart();
        const int count = static_cast<int>(edit->selectedText().size());
        if (key == date_key::kBackspace || key == date_key::kDelete) {
            clear(position, count);
            edit->setCursorPosition(position);
            return false;
        }
        if (key != date_key::kLeft && key != date_key::kRight)
            edit->setCursorPosition(position);
    }
    switch (key) {
    case date_key::kLeft:
    case date_key::kRight:
        return true;
    case date_key::kBackspace: {
        int at = position - 1;
        while (at >= 0 && is_separator(text.at(at)))
            --at;
        if (at >= 0) {
            clear(at, 1);
            edit->setCursorPosition(at);
        }
        return false;
    }
    case date_key::kDelete: {
        int at = position;
        while (at < length && is_separator(text.at(at)))
            ++at;
        if (at < length) {
            clear(at, 1);
            edit->setCursorPosition(at + 1);
        }
        return false;
    }
    default:
        break;
    }
    const QChar typed = key == date_key::kMinus ? QLatin1Char('-') : QChar(key);
    if (position >= length)
        return false;
    if (is_separator(typed) || typed == QLatin1Char('/')) {
        // The separator typed in the form the box shows steps over the box's own.
        if (is_separator(text.at(position)))
            edit->setCursorPosition(position + 1);
        return false;
    }
    if (!typed.isDigit())
        return false;
    if (is_separator(text.at(position)))
        ++position;
    if (position >= length)
        return false;
    edit->setSelection(position, 1);
    return true;
}

void install_masked_date_keys(QLineEdit* edit, std::function<bool()> active)
{
    edit->installEventFilter(new MaskedDateFilter(edit, std::move(active)));
}
