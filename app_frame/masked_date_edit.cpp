#include "app_frame/masked_date_edit.h"

#include <QEvent>
#include <QKeyEvent>
#include <QLineEdit>

namespace {

// The selection length last set through this routine; the box keeps it.
constexpr const char* kSelectionLength = "masked_date_selection_length";

int remembered_length(const QLineEdit* edit)
{
    return edit->property(kSelectionLength).toInt();
}

void select(QLineEdit* edit, int start, int length)
{
    edit->setSelection(start, length);
    edit->setProperty(kSelectionLength, length);
}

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

bool masked_date_key(QLineEdit* edit, int key)
{
    // Positions count characters; a date or time box holds ASCII only, where
    // characters and bytes are the same.
    const int length = static_cast<int>(edit->text().size());
    if (edit->selectedText().size() > 1) {
        const int start = edit->selectionStart();
        edit->setSelection(start, remembered_length(edit));
    }
    switch (key) {
    case date_key::kMinus:
    case date_key::kBackspace:
    case date_key::kDelete:
        return false;
    case date_key::kLeft:
    case date_key::kRight:
        return true;
    default:
        break;
    }
    const int position = edit->cursorPosition();
    if (position >= length)
        return false;
    select(edit, position, 1);
    if (is_separator(edit->text().at(position)))
        select(edit, position + 1, 1);
    return true;
}

void install_masked_date_keys(QLineEdit* edit, std::function<bool()> active)
{
    edit->installEventFilter(new MaskedDateFilter(edit, std::move(active)));
}
