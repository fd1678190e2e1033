#pragma once
// Every message box, question, input box and file, folder, font or colour dialog
// of the program goes through here, so that tests can answer them.

#include <QColor>
#include <QFont>
#include <QString>

#include <memory>
#include <optional>

class QDialog;
class QWidget;

enum class PromptIcon { None, Information, Warning, Critical, Question };
enum class QuestionButtons { YesNo, OkCancel, YesNoCancel };

// The kind of prompt, as a scripted answerer sees it.
enum class PromptKind { Message, Question, Input, OpenFile, SaveFile, Folder, Font, Colour };

struct PromptRequest {
    PromptKind kind = PromptKind::Message;
    QString text;   // message, question or input prompt; dialog caption for file dialogs
    QString title;
    PromptIcon icon = PromptIcon::None;
    QuestionButtons buttons = QuestionButtons::YesNo;
    QString initial;  // initial input text, start folder or file name
    QString filter;   // file dialogs
    bool password = false;
};

// What a prompt returns: accepted (Yes/OK, or a dialog that gave a value) and the
// value it gave.
struct PromptAnswer {
    bool accepted = false;
    QString text;
    QFont font;
    QColor colour;
};

class PromptBackend {
public:
    virtual ~PromptBackend() = default;
    virtual PromptAnswer ask(const PromptRequest& request, QWidget* parent) = 0;
};

// The box the program shows for a message or question: the icon, the text in a
// scrolling area that never makes the box taller than the screen (objects
// "text_area" and "text"), and the buttons. exec() gives the QDialogButtonBox
// button chosen; closing the box gives Cancel, No or OK, the first it has.
std::unique_ptr<QDialog> prompt_box(const PromptRequest& request, QWidget* parent = nullptr);

// Replaces the backend (tests install a scripted one); returns the previous one.
std::shared_ptr<PromptBackend> set_prompt_backend(std::shared_ptr<PromptBackend> backend);
std::shared_ptr<PromptBackend> prompt_backend();

// While one lives, message boxes wait and are shown, in order, when the last
// one ends (a question shows the waiting ones first). A write transaction holds
// them, so that no box keeps the database locked for the other computers while
// it is read.
class HeldMessages {
public:
    HeldMessages();
    ~HeldMessages();
    HeldMessages(const HeldMessages&) = delete;
    HeldMessages& operator=(const HeldMessages&) = delete;
};

// A message box with an OK button only. Without a title and icon it is the plain
// box of database errors and notices.
void show_message(const QString& text, const QString& title = QString(), PromptIcon icon = PromptIcon::None,
                  QWidget* parent = nullptr);

// A question: true only for Yes (or OK).
bool ask_question(const QString& text, const QString& title = QString(),
                  QuestionButtons buttons = QuestionButtons::YesNo, QWidget* parent = nullptr);

// A Yes/No/Cancel question: true for Yes, false for No, nothing for Cancel. The
// backend answers No as not accepted with the text "No"; not accepted without
// text is Cancel.
std::optional<bool> ask_yes_no_cancel(const QString& text, const QString& title = QString(), QWidget* parent = nullptr);

// A modal input box: the text on OK, nothing on Cancel.
std::optional<QString> ask_input(const QString& prompt, const QString& title = QString(),
                                 const QString& initial = QString(), bool password = false,
                                 QWidget* parent = nullptr);

// File and folder dialogs: the chosen path, or an empty text when cancelled.
QString ask_open_file(const QString& caption, const QString& start = QString(), const QString& filter = QString(),
                      QWidget* parent = nullptr);
QString ask_save_file(const QString& caption, const QString& start = QString(), const QString& filter = QString(),
                      QWidget* parent = nullptr);
QString ask_folder(const QString& caption, const QString& start = QString(), QWidget* parent = nullptr);

std::optional<QFont> ask_font(const QFont& initial, QWidget* parent = nullptr);
std::optional<QColor> ask_colour(const QColor& initial, QWidget* parent = nullptr);
