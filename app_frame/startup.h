#pragma once
// The program entry: runtime, globals, the start window, the message loop; and
// the ways the program ends.

#include <QString>

#include <functional>

class QWidget;

int run_program(int argc, char** argv);

// Ends the program at once with the given exit code. Callers close what they
// own first (the connection); the windows still open are destroyed afterwards.
void end_program(int code = 0);
// Tests: replaces what end_program does; returns the handler in force before.
using EndProgramHandler = std::function<void(int)>;
EndProgramHandler set_end_program_handler(EndProgramHandler handler);

// The program runs as long as one of the windows handed here (the login window,
// the main window) exists; when the last of them is destroyed the message loop
// ends.
void keep_program_running_while(QWidget* window);

// Opens a module by its code. The module dispatcher installs itself here; until
// it does, a request opens nothing.
using ModuleOpener = std::function<void(const QString&)>;
ModuleOpener set_module_opener(ModuleOpener opener);
void request_module(const QString& code);

// The two windows of a session, for the code below them that must not include
// them (the program entry, the login, the log-off, a restore). The frame
// installs how they open (install_session_windows); the main window registers
// itself while it exists. Without openers nothing opens.
void set_session_window_openers(std::function<void()> open_login, std::function<void()> open_main);
// A new login window, shown.
void open_login_window();
// The main window after a login, loaded hidden: it shows itself.
void open_main_window();
void register_main_window(QWidget* window, std::function<void()> close_without_asking);
bool main_window_open();
// Closes the main window, if there is one, without asking the exit dialog.
void close_main_window();
