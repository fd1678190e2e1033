#include "app_frame/module_registry.h"

#include "app_frame/operator_guard.h"
#include "app_frame/prompt.h"
#include "app_frame/rights.h"
#include "app_frame/window_rights.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDialog>
#include <QEvent>
#include <QEventLoop>
#include <QHash>
#include <QPointer>
#include <QWidget>

#include <vector>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace {

QHash<QString, WindowFactory>& factories()
{
    static QHash<QString, WindowFactory> map;
    return map;
}

QPointer<QWidget>& owner_window()
{
    static QPointer<QWidget> owner;
    return owner;
}

// Ends a modal loop when its window is hidden (closed). Minimising the window
// also hides it, but spontaneously: the window stays open.
class CloseWatch : public QObject {
public:
    explicit CloseWatch(QEventLoop* loop) : loop_(loop) {}
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Hide && !event->spontaneous())
            loop_->quit();
        return false;
    }

private:
    QEventLoop* loop_;
};

// A list left open (a combo's, a date box's) holds the keyboard and the next
// click; a window opened over it, or closed under it, takes it down first.
void close_open_popups()
{
    for (int guard = 0; guard < 8; ++guard) {
        QWidget* popup = QApplication::activePopupWidget();
        if (!popup)
            return;
        popup->close();
    }
}

// Runs a window modally until it is closed, then destroys it.
void run_modal(QWidget* window)
{
    QPointer<QWidget> guard(window);
    if (auto* dialog = qobject_cast<QDialog*>(window)) {
        dialog->setAttribute(Qt::WA_DeleteOnClose, false);
        dialog->exec();
    } else {
        window->setAttribute(Qt::WA_DeleteOnClose, false);
        window->setWindowModality(Qt::ApplicationModal);
        QEventLoop loop;
        CloseWatch watch(&loop);
        window->installEventFilter(&watch);
        QObject::connect(window, &QObject::destroyed, &loop, &QEventLoop::quit);
        window->show();
        loop.exec();
        if (guard)
            window->removeEventFilter(&watch);
    }
    delete guard.data();
    close_open_popups();
}

} // namespace

void register_window(const QString& name, WindowFactory factory)
{
    if (factory)
        factories().insert(name, std::move(factory));
    else
        factories().remove(name);
}

bool window_registered(const QString& name)
{
    return factories().contains(name);
}

namespace {

std::vector<std::function<void(QWidget*)>>& main_window_built_work()
{
    static std::vector<std::function<void(QWidget*)>> work;
    return work;
}

} // namespace

void clear_window_registry()
{
    factories().clear();
    main_window_built_work().clear();
}

void when_main_window_built(std::function<void(QWidget* main_window)> work)
{
    main_window_built_work().push_back(std::move(work));
}

void run_main_window_built_work(QWidget* main_window)
{
    for (const auto& work : main_window_built_work())
        work(main_window);
}

void set_window_owner(QWidget* owner)
{
    owner_window() = owner;
}

QWidget* window_owner()
{
    return owner_window();
}

bool open_window(const QString& name, WindowMode mode, const QString& tag)
{
    const auto it = factories().constFind(name);
    if (it == factories().constEnd()) {
        // A window the program does not know is a fault of the program, never
        // something to pass over in silence.
        show_message(QStringLiteral("程序中没有窗口“%1”，无法打开！").arg(name), QString(), PromptIcon::Critical);
        return false;
    }
    // Every button that opens a window asks what the window's menu road asks
    // (window_rights.h); refused, nothing opens.
    if (!window_rights_granted(name, tag))
        return false;
    close_open_popups();
    WindowRequest request;
    request.name = name;
    request.tag = tag;
    request.mode = mode;
    request.owner = mode == WindowMode::ModelessOwned ? window_owner() : nullptr;
    // Copy: the factory may register windows itself.
    const WindowFactory factory = it.value();
    QWidget* window = factory(request);
    if (!window)
        return true;
    give_memory_back_when_destroyed(window);
    switch (mode) {
    case WindowMode::Modal:
        run_modal(window);
        break;
    case WindowMode::ModelessOwned:
        if (request.owner && !window->parent())
            window->setParent(request.owner, window->windowFlags() | Qt::Window);
        [[fallthrough]];
    case WindowMode::Modeless:
        keep_page_opening_right(window);
        window->setAttribute(Qt::WA_DeleteOnClose);
        window->show();
        // In front of the windows already open, and ready for the keyboard.
        window->raise();
        window->activateWindow();
        break;
    }
    return true;
}

void give_memory_back_when_destroyed(QObject* object)
{
#if defined(__GLIBC__)
    QObject::connect(object, &QObject::destroyed, QCoreApplication::instance(), [] { malloc_trim(0); },
                     Qt::QueuedConnection);
#else
    Q_UNUSED(object);
#endif
}
