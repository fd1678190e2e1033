/*
 * Shows every message, question, input and file, font or colour prompt through ask(), which hands
 * the request to the current PromptBackend. That backend is WidgetPrompts unless
 * set_prompt_backend replaced it. While any HeldMessages guard lives, plain messages are queued.
 * They are shown when the last guard ends, or just before the next prompt of another kind. Around
 * each prompt, KeyboardKept returns the keyboard to the widget or grid that had it. prompt_box
 * builds the one dialog that messages and questions both use.
 */
#include "app_frame/prompt.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QBoxLayout>
#include <QColorDialog>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QFontDialog>
#include <QGuiApplication>
#include <QInputDialog>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QStyle>
#include <QTimer>

#include <vector>

namespace {

// A box given no title says what every such box says, not the name of the
// program file.
QString title_of(const PromptRequest& r)
{
    return r.title.isEmpty() ? QStringLiteral("提示") : r.title;
}

class WidgetPrompts : public PromptBackend {
public:
    PromptAnswer ask(const PromptRequest& r, QWidget* parent) override
    {
        PromptAnswer a;
        // Each case fills accepted; text, font or colour carry the value. A Message is always
        // accepted.
        switch (r.kind) {
        case PromptKind::Message:
            prompt_box(r, parent)->exec();
            a.accepted = true;
            break;
        case PromptKind::Question: {
            // exec returns a StandardButton value, because prompt_box's buttons call done with it.
            // Escape or the title bar gives the box's closed button.
            const int result = prompt_box(r, parent)->exec();
            a.accepted = result == QDialogButtonBox::Yes || result == QDialogButtonBox::Ok;
            // "No" is kept in text so ask_yes_no_cancel can tell No (false) from Cancel (nullopt).
            // A replacement backend must do the same.
            if (result == QDialogButtonBox::No)
                a.text = QStringLiteral("No");
            break;
        }
        case PromptKind::Input: {
            bool ok = false;
            a.text = QInputDialog::getText(parent, title_of(r), r.text,
                                           r.password ? QLineEdit::Password : QLineEdit::Normal, r.initial, &ok);
            a.accepted = ok;
            break;
        }
        case PromptKind::OpenFile:
            a.text = QFileDialog::getOpenFileName(parent, r.text, r.initial, r.filter);
            // A cancelled file or folder dialog returns an empty path, which counts as not
            // accepted.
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
            // The initial font arrives as QFont::toString text from ask_font.
            initial.fromString(r.initial);
            a.font = QFontDialog::getFont(&ok, initial, parent);
            a.accepted = ok;
            break;
        }
        case PromptKind::Colour:
            a.colour = QColorDialog::getColor(QColor(r.initial), parent);
            // A cancelled colour dialog gives an invalid colour.
            a.accepted = a.colour.isValid();
            break;
        }
        return a;
    }

};

// Closing the box (Escape, the title bar) answers with the given button. The
// box takes the keyboard when it shows, on its default button, so that Return,
// Space and Escape answer it even when it has no parent window.
class PromptBox : public QDialog {
public:
    using QDialog::QDialog;
    // prompt_box sets this to Cancel, else No, else Ok, so closing a Yes/No question answers No.
    int closed = QDialogButtonBox::Ok;
    QPointer<QPushButton> first;
    void reject() override { done(closed); }

protected:
    void showEvent(QShowEvent* event) override
    {
        QDialog::showEvent(event);
        // The window is activated and focus goes to the default button, so Return answers it even
        // with no parent. first is a QPointer, so a deleted button is skipped.
        activateWindow();
        if (first)
            first->setFocus(Qt::ActiveWindowFocusReason);
    }
};

QIcon icon_of(PromptIcon icon)
{
    QStyle* style = QApplication::style();
    switch (icon) {
    case PromptIcon::Information: return style->standardIcon(QStyle::SP_MessageBoxInformation);
    case PromptIcon::Warning: return style->standardIcon(QStyle::SP_MessageBoxWarning);
    case PromptIcon::Critical: return style->standardIcon(QStyle::SP_MessageBoxCritical);
    case PromptIcon::Question: return style->standardIcon(QStyle::SP_MessageBoxQuestion);
    case PromptIcon::None: break;
    }
    return {};
}

std::shared_ptr<PromptBackend>& current()
{
    // The backend is created on first use and replaced by set_prompt_backend.
    static std::shared_ptr<PromptBackend> backend = std::make_shared<WidgetPrompts>();
    return backend;
}

struct HeldMessage {
    PromptRequest request;
    // The parent is a QPointer: if it is deleted before the message is shown, the message gets a
    // null parent.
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
    // The queue is emptied before showing, so a message held while one is on screen does not
    // disturb this loop.
    held.swap(held_messages());
    for (const HeldMessage& m : held)
        current()->ask(m.request, m.parent.data());
}

// What had the keyboard before a box gets it back once the box is answered.
// A grid's cell editor closed while the box was up (its text committed by
// the question's own road) leaves the keyboard to its grid: the window would
// give it to its first box, where the clerk's next keys went (a document's
// number).
class KeyboardKept {
public:
    // Records the focused widget and its nearest item view ancestor, the grid.
    KeyboardKept() : widget_(QApplication::focusWidget())
    {
        for (QWidget* w = widget_; w; w = w->parentWidget())
            if (auto* view = qobject_cast<QAbstractItemView*>(w)) {
                view_ = view;
                break;
            }
    }
    ~KeyboardKept()
    {
        // Focus goes back to the widget if it is still visible, else to its grid, and only if that
        // target is enabled and lacks focus.
        QWidget* back = widget_ && widget_->isVisible() ? widget_.data()
                        : view_ && view_->isVisible()   ? static_cast<QWidget*>(view_.data())
                                                        : nullptr;
        if (back && back->isEnabled() && QApplication::focusWidget() != back)
            back->setFocus(Qt::OtherFocusReason);
        if (!view_)
            return;
        // A cell editor is closed after the answer too (the current cell
        // moved while the window waited to be active again); once it is
        // gone and nothing else was given the keyboard, the grid takes it.
        QTimer::singleShot(0, view_.data(), [view = view_] {
            if (!view || !view->isVisible() || !view->isEnabled())
                return;
            const QWidget* holder = view->window()->focusWidget();
            if (!holder || !holder->isVisible())
                view->setFocus(Qt::OtherFocusReason);
        });
    }
    KeyboardKept(const KeyboardKept&) = delete;
    KeyboardKept& operator=(const KeyboardKept&) = delete;

private:
    QPointer<QWidget> widget_;
    QPointer<QAbstractItemView> view_;
};

PromptAnswer ask(const PromptRequest& r, QWidget* parent)
{
    // A held message returns a default answer with accepted false.
    if (hold_depth() > 0 && r.kind == PromptKind::Message) {
        held_messages().push_back({r, parent});
        return {};
    }
    // keyboard is declared before held messages are shown, so focus is restored after them and the
    // prompt, when ask returns.
    KeyboardKept keyboard;
    // A question comes after the messages shown before it.
    show_held_messages();
    return current()->ask(r, parent);
}

} // namespace

std::unique_ptr<QDialog> prompt_box(const PromptRequest& r, QWidget* parent)
{
    auto box = std::make_unique<PromptBox>(parent);
    box->setWindowTitle(title_of(r));
    box->setModal(true);
    auto* layout = new QVBoxLayout(box.get());
    auto* row = new QHBoxLayout;
    layout->addLayout(row);
    const PromptIcon icon =
        r.kind == PromptKind::Question && r.icon == PromptIcon::None ? PromptIcon::Question : r.icon;
    if (icon != PromptIcon::None) {
        auto* picture = new QLabel(box.get());
        const int side = box->style()->pixelMetric(QStyle::PM_MessageBoxIconSize, nullptr, box.get());
        picture->setPixmap(icon_of(icon).pixmap(side, side));
        picture->setAlignment(Qt::AlignTop);
        row->addWidget(picture);
    }
    // The text scrolls once it is taller than most of the screen.
    auto* text = new QLabel(QString(r.text).replace(QStringLiteral("\r\n"), QStringLiteral("\n")));
    text->setObjectName(QStringLiteral("text"));
    text->setTextFormat(Qt::PlainText);
    text->setTextInteractionFlags(Qt::TextSelectableByMouse);
    text->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    auto* area = new QScrollArea(box.get());
    area->setObjectName(QStringLiteral("text_area"));
    area->setWidget(text);
    area->setFrameShape(QFrame::NoFrame);
    area->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    area->setWidgetResizable(true);
    QScreen* screen = parent && parent->screen() ? parent->screen() : QGuiApplication::primaryScreen();
    // Without a screen, an 800 by 600 room is assumed.
    const QRect room = screen ? screen->availableGeometry() : QRect(0, 0, 800, 600);
    const QSize wanted = text->sizeHint();
    const int bar = area->style()->pixelMetric(QStyle::PM_ScrollBarExtent);
    const int widest = room.width() * 2 / 3;
    // Lines wider than that wrap; the box only scrolls up and down.
    text->setWordWrap(wanted.width() > widest);
    // On a 1920-wide room, widest is 1280. A text 1500 wide wraps, and its area gets a minimum
    // width of 1280. The minimum height stays at or under half the room and the maximum at two
    // thirds.
    area->setMinimumSize(std::min(wanted.width() + 2 * bar, widest), std::min(wanted.height() + 4, room.height() / 2));
    area->setMaximumSize(widest + 2 * bar, room.height() * 2 / 3);
    row->addWidget(area, 1);

    QDialogButtonBox::StandardButtons buttons = QDialogButtonBox::Ok;
    // Non-questions get Ok alone. A question gets Yes/No, Yes/No/Cancel or, by default, Ok/Cancel.
    if (r.kind == PromptKind::Question)
        buttons = r.buttons == QuestionButtons::YesNo      ? QDialogButtonBox::Yes | QDialogButtonBox::No
                  : r.buttons == QuestionButtons::YesNoCancel ? QDialogButtonBox::Yes | QDialogButtonBox::No
                                                                  | QDialogButtonBox::Cancel
                                                              : QDialogButtonBox::Ok | QDialogButtonBox::Cancel;
    auto* bar_of_buttons = new QDialogButtonBox(buttons, Qt::Horizontal, box.get());
    bar_of_buttons->setCenterButtons(true);
    layout->addWidget(bar_of_buttons);
    QDialog* dialog = box.get();
    QObject::connect(bar_of_buttons, &QDialogButtonBox::clicked, dialog, [dialog, bar_of_buttons](QAbstractButton* b) {
        dialog->done(bar_of_buttons->standardButton(b));
    });
    box->closed = (buttons & QDialogButtonBox::Cancel) ? QDialogButtonBox::Cancel
                  : (buttons & QDialogButtonBox::No)   ? QDialogButtonBox::No
                                                       : QDialogButtonBox::Ok;
    const QDialogButtonBox::StandardButton first =
        (buttons & QDialogButtonBox::Yes) ? QDialogButtonBox::Yes : QDialogButtonBox::Ok;
    if (QPushButton* button = bar_of_buttons->button(first)) {
        button->setDefault(true);
        box->first = button;
    }
    return box;
}

HeldMessages::HeldMessages()
{
    ++hold_depth();
}

HeldMessages::~HeldMessages()
{
    // Only the outermost guard shows the held messages, so nested guards hold until the last one
    // ends.
    if (--hold_depth() == 0)
        show_held_messages();
}

std::shared_ptr<PromptBackend> set_prompt_backend(std::shared_ptr<PromptBackend> backend)
{
    auto old = current();
    // A null backend restores a fresh WidgetPrompts. The previous backend is returned so the
    // caller can put it back.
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
    // Yes gives true and No gives false. Cancel, Escape and the title bar give nullopt, because
    // the box closes on Cancel.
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
    // nullopt marks a cancel, so an accepted empty text stays distinct from it.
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
    // Callers see an empty string on cancel.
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
