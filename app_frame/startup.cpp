#include "app_frame/startup.h"

#include "app_frame/combo_helpers.h"
#include "app_frame/inherited_recording.h"
#include "app_frame/session.h"

#include <QApplication>
#include <QFont>
#include <QPointer>
#include <QThread>

#include <cstdlib>

namespace {

void release_at_exit()
{
    release_globals();
}

void exit_message_loop(int code)
{
    // Without a running loop there is nothing to end, and Qt would keep the
    // request: every event loop started later (a modal dialog's) would return
    // at once.
    if (QThread::currentThread()->loopLevel() > 0)
        QCoreApplication::exit(code);
}

EndProgramHandler& end_handler()
{
    static EndProgramHandler handler = exit_message_loop;
    return handler;
}

ModuleOpener& module_opener()
{
    static ModuleOpener opener;
    return opener;
}

struct SessionWindows {
    std::function<void()> open_login;
    std::function<void()> open_main;
    QPointer<QWidget> main;
    std::function<void()> close_main;
};

SessionWindows& session_windows()
{
    static SessionWindows windows;
    return windows;
}

int& program_windows()
{
    static int count = 0;
    return count;
}

} // namespace

void end_program(int code)
{
    end_handler()(code);
}

EndProgramHandler set_end_program_handler(EndProgramHandler handler)
{
    EndProgramHandler old = end_handler();
    end_handler() = handler ? std::move(handler) : EndProgramHandler(exit_message_loop);
    return old;
}

void keep_program_running_while(QWidget* window)
{
    ++program_windows();
    QObject::connect(window, &QObject::destroyed, [] {
        if (--program_windows() == 0)
            end_program(0);
    });
}

ModuleOpener set_module_opener(ModuleOpener opener)
{
    ModuleOpener old = module_opener();
    module_opener() = std::move(opener);
    return old;
}

void request_module(const QString& code)
{
    if (module_opener())
        module_opener()(code);
}

void set_session_window_openers(std::function<void()> open_login, std::function<void()> open_main)
{
    session_windows().open_login = std::move(open_login);
    session_windows().open_main = std::move(open_main);
}

void open_login_window()
{
    if (session_windows().open_login)
        session_windows().open_login();
}

void open_main_window()
{
    if (session_windows().open_main)
        session_windows().open_main();
}

void register_main_window(QWidget* window, std::function<void()> close_without_asking)
{
    session_windows().main = window;
    session_windows().close_main = std::move(close_without_asking);
}

bool main_window_open()
{
    return !session_windows().main.isNull();
}

void close_main_window()
{
    if (main_window_open() && session_windows().close_main)
        session_windows().close_main();
}

int run_program(int argc, char** argv)
{
    // Started by itself to record what an older file brought, beside the shop's work.
    if (argc == 3 && qstrcmp(argv[1], kRecordInheritedArgument) == 0) {
        QCoreApplication app(argc, argv);
        return record_inherited_beside(QString::fromLocal8Bit(argv[2]));
    }
    QApplication app(argc, argv);
    set_inherited_recording_program(QCoreApplication::applicationFilePath());
    // Chinese must never be drawn with Japanese glyph forms.
    QApplication::setFont(QFont(QStringLiteral("Noto Sans CJK SC"), 10));
    // The main window is loaded hidden while the login window closes: the loop
    // ends when no window of the program is left, not when none is visible.
    QApplication::setQuitOnLastWindowClosed(false);
    init_globals();
    keep_escape_in_combos();
    std::atexit(release_at_exit);

    open_login_window();
    const int code = QApplication::exec();

    // Windows still there after the program was ended from inside one of them.
    QList<QPointer<QWidget>> left;
    for (QWidget* w : QApplication::topLevelWidgets())
        left << w;
    for (const QPointer<QWidget>& w : left)
        delete w.data();
    release_globals();
    return code;
}
