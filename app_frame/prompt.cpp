#include "app_frame/prompt.h"

#include <QColorDialog>
#include <QFileDialog>
#include <QFontDialog>
#include <QInputDialog>
#include <QMessageBox>
#include <QPointer>

#include <vector>

namespace {

class WidgetPrompts : public PromptBackend {
public:
    PromptAnswer ask(const PromptRequest& r, QWidget* parent) override
    {
        PromptAnswer a;
        switch (r.kind) {
        case PromptKind::Message: {
            QMessageBox box(icon_of(r.icon), r.title, r.text, QMessageBox::Ok, parent);
            box.exec();
            a.accepted = true;
            break;
        }
        case PromptKind::Question: {
            const auto buttons = r.buttons == QuestionButtons::YesNo      ? QMessageBox::Yes | QMessageBox::No
                                 : r.buttons == QuestionButtons::YesNoCancel ? QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel
                                                                             : QMessageBox::Ok | QMessageBox::Cancel;
            QMessageBox box(icon_of(r.icon == PromptIcon::None ? PromptIcon::Question : r.icon), r.title, r.text,
                            buttons, parent);
            const int result = box.exec();
            a.accepted = result == QMessageBox::Yes || result == QMessageBox::Ok;
            if (result == QMessageBox::No)
                a.text = QStringLiteral("No");
            break;
        }
        case PromptKind::Input: {
            bool ok = false;
            a.text = QInputDialog::getText(parent, r.title, r.text,
                                           r.password ? QLineEdit::Password : QLineEdit::Normal, r.initial, &ok);
            a.accepted = ok;
            break;
        }
        case PromptKind::OpenFile:
            a.text = QFileDialog::getOpenFileName(parent, r.text, r.initial, r.filter);
            a.accepted = !a.text.isEmpty();
            break;
        case PromptKind::SaveFile:
            a.text = QFileDialog::getSaveFileName(parent, r.text, r.initial, r.filter);
            a.accepted = !a.text.isEmpty();
            break;
        case PromptKind::Folder:
            a.text = QFileDialog::getExistingDirectory(parent, r.text, r.initial);
            a.accepted = !a.text.isEmpty();
            break;
        case PromptKind::Font: {
            bool ok = false;
            QFont initial;
            initial.fromString(r.initial);
            a.font = QFontDialog::getFont(&ok, initial, parent);
            a.accepted = ok;
            break;
        }
        case PromptKind::Colour:
            a.colour = QColorDialog::getColor(QColor(r.initial), parent);
            a.accepted = a.colour.isValid();
            break;
        }
        return a;
    }

private:
    static QMessageBox::Icon icon_of(PromptIcon icon)
    {
        switch (icon) {
        case PromptIcon::Information: return QMessageBox::Information;
        case PromptIcon::Warning: return QMessageBox::Warning;
        case PromptIcon::Critical: return QMessageBox::Critical;
        case PromptIcon::Question: return QMessageBox::Question;
        case PromptIcon::None: break;
        }
        return QMessageBox::NoIcon;
    }
};

std::shared_ptr<PromptBackend>& current()
{
    static std::shared_ptr<PromptBackend> backend = std::make_shared<WidgetPrompts>();
    return backend;
}

struct HeldMessage {
    PromptRequest request;
    QPointer<QWidget> parent;
};

int& hold_depth()
{
    static int depth = 0;
    return depth;
}

std::vector<HeldMessage>& held_messages()
{
    static std::vector<HeldMessage> held;
    return held;
}

void show_held_messages()
{
    std::vector<HeldMessage> held;
    held.swap(held_messages());
    for (const HeldMessage& m : held)
        current()->ask(m.request, m.parent.data());
}

PromptAnswer ask(const PromptRequest& r, QWidget* parent)
{
    if (hold_depth() > 0 && r.kind == PromptKind::Message) {
        held_messages().push_back({r, parent});
        return {};
    }
    // A question comes after the messages shown before it.
    show_held_messages();
    return current()->ask(r, parent);
}

} // namespace

HeldMessages::HeldMessages()
{
    ++hold_depth();
}

HeldMessages::~HeldMessages()
{
    if (--hold_depth() == 0)
        show_held_messages();
}

std::shared_ptr<PromptBackend> set_prompt_backend(std::shared_ptr<PromptBackend> backend)
{
    auto old = current();
    current() = backend ? std::move(backend) : std::make_shared<WidgetPrompts>();
    return old;
}

std::shared_ptr<PromptBackend> prompt_backend()
{
    return current();
}

void show_message(const QString& text, const QString& title, PromptIcon icon, QWidget* parent)
{
    PromptRequest r;
    r.kind = PromptKind::Message;
    r.text = text;
    r.title = title;
    r.icon = icon;
    ask(r, parent);
}

bool ask_question(const QString& text, const QString& title, QuestionButtons buttons, QWidget* parent)
{
    PromptRequest r;
    r.kind = PromptKind::Question;
    r.text = text;
    r.title = title;
    r.buttons = buttons;
    return ask(r, parent).accepted;
}

std::optional<bool> ask_yes_no_cancel(const QString& text, const QString& title, QWidget* parent)
{
    PromptRequest r;
    r.kind = PromptKind::Question;
    r.text = text;
    r.title = title;
    r.buttons = QuestionButtons::YesNoCancel;
    const PromptAnswer a = ask(r, parent);
    if (a.accepted)
        return true;
    if (a.text == QLatin1String("No"))
        return false;
    return std::nullopt;
}

std::optional<QString> ask_input(const QString& prompt, const QString& title, const QString& initial, bool password,
                                 QWidget* parent)
{
    PromptRequest r;
    r.kind = PromptKind::Input;
    r.text = prompt;
    r.title = title;
    r.initial = initial;
    r.password = password;
    PromptAnswer a = ask(r, parent);
    if (!a.accepted)
        return std::nullopt;
    return a.text;
}

namespace {
QString ask_path(PromptKind kind, const QString& caption, const QString& start, const QString& filter,
                 QWidget* parent)
{
    PromptRequest r;
    r.kind = kind;
    r.text = caption;
    r.initial = start;
    r.filter = filter;
    PromptAnswer a = ask(r, parent);
    return a.accepted ? a.text : QString();
}
} // namespace

QString ask_open_file(const QString& caption, const QString& start, const QString& filter, QWidget* parent)
{
    return ask_path(PromptKind::OpenFile, caption, start, filter, parent);
}

QString ask_save_file(const QString& caption, const QString& start, const QString& filter, QWidget* parent)
{
    return ask_path(PromptKind::SaveFile, caption, start, filter, parent);
}

QString ask_folder(const QString& caption, const QString& start, QWidget* parent)
{
    return ask_path(PromptKind::Folder, caption, start, QString(), parent);
}

std::optional<QFont> ask_font(const QFont& initial, QWidget* parent)
{
    PromptRequest r;
    r.kind = PromptKind::Font;
    r.initial = initial.toString();
    PromptAnswer a = ask(r, parent);
    if (!a.accepted)
        return std::nullopt;
    return a.font;
}

std::optional<QColor> ask_colour(const QColor& initial, QWidget* parent)
{
    PromptRequest r;
    r.kind = PromptKind::Colour;
    r.initial = initial.name();
    PromptAnswer a = ask(r, parent);
    if (!a.accepted)
        return std::nullopt;
    return a.colour;
}
