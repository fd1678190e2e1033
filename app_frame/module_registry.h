#pragma once
// The windows the module dispatcher, the main menu and open_document can open,
// known by name ("RepairOrderWindow", "StockListWindow", ...). Each subsystem's
// library registers a factory for every window it offers; opening a name nobody
// has registered shows an error box and opens nothing.

#include <QString>
#include <QStringList>

#include <functional>

class QObject;
class QWidget;

// How a window is opened.
enum class WindowMode {
    Modal,          // modal, without owner; closed and destroyed when open_window returns
    Modeless,       // non-modal, without owner (docking windows dock themselves)
    ModelessOwned,  // non-modal, owned by the main window, not docked
};

// What the opener hands to the window it creates.
struct WindowRequest {
    QString name;
    QString tag;  // "新增", "修改", a list key, or empty
    WindowMode mode = WindowMode::Modal;
    QWidget* owner = nullptr;  // the main window for ModelessOwned, otherwise none
};

// Creates the window for a request; the window reads the tag and its hand-over
// globals in its constructor. It may return nullptr when it has nothing to show.
using WindowFactory = std::function<QWidget*(const WindowRequest&)>;

// Registers (or replaces) the factory of a window name. An empty factory removes it.
void register_window(const QString& name, WindowFactory factory);
bool window_registered(const QString& name);
// Removes every registration (tests).
void clear_window_registry();

// Creates the named window and shows it as the mode says. A modal window has
// been closed and destroyed when this returns. False when the name is not
// registered: an error box names it and nothing opens.
bool open_window(const QString& name, WindowMode mode, const QString& tag = QString());

// Once the object is destroyed (a window closed), the memory the allocator
// keeps free goes back to the system.
void give_memory_back_when_destroyed(QObject* object);

// Work begun once a main window is built and shown after a login, ended with
// it (a window built ahead between events): each registered work is run for
// every main window, which runs them.
void when_main_window_built(std::function<void(QWidget* main_window)> work);
void run_main_window_built_work(QWidget* main_window);

// The owner of ModelessOwned windows; the main window sets itself here.
void set_window_owner(QWidget* owner);
QWidget* window_owner();
