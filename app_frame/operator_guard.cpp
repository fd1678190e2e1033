#include "app_frame/operator_guard.h"

#include "app_frame/database.h"
#include "app_frame/login_window.h"
#include "app_frame/rights.h"
#include "app_frame/session.h"

#include <QApplication>
#include <QEvent>
#include <QObject>
#include <QPointer>
#include <QSet>

namespace {

bool g_guard_on = false;
// The return to the login window is on its way.
bool g_refused = false;
// The rights granted since the current command started.
QSet<QString> g_rights_used;

// Forgets the rights of the previous command when the operator starts another.
class CommandStartWatcher : public QObject {
public:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        const QEvent::Type type = event->type();
        if ((type == QEvent::MouseButtonPress || type == QEvent::KeyPress) && !g_rights_used.isEmpty()
            && !QApplication::activeModalWidget() && !QApplication::activePopupWidget())
            g_rights_used.clear();
        return QObject::eventFilter(watched, event);
    }
};

QPointer<CommandStartWatcher> g_watcher;

// The check stays on until the login window replaces the main window: a
// window closing on the way may still try to write, and is refused silently.
bool refuse(const QString& message)
{
    if (!g_refused) {
        g_refused = true;
        return_to_login_window(message);
    }
    return false;
}

} // namespace

void start_operator_guard()
{
    g_rights_used.clear();
    g_guard_on = true;
    g_refused = false;
    g_database.set_write_guard(operator_may_still_write);
    if (!g_watcher && qApp) {
        g_watcher = new CommandStartWatcher;
        g_watcher->setParent(qApp);
        qApp->installEventFilter(g_watcher);
    }
}

void stop_operator_guard()
{
    g_guard_on = false;
    g_refused = false;
    g_rights_used.clear();
    g_database.set_write_guard({});
    delete g_watcher;  // removes its event filter
}

void note_right_granted(const QString& code)
{
    if (g_guard_on)
        g_rights_used.insert(code);
}

bool operator_may_still_write()
{
    RecordSet rs;
    if (!rs.open(QStringLiteral("select CZY, XS, XT, QX from ygsj where ID = ?"), {g_operator_id})) {
        show_db_error(QStringLiteral("ygsj"), QStringLiteral("数据查询出错啦！"));
        return false;
    }
    if (!rs.next() || rs.text(0) != QStringLiteral("真") || rs.text(1) == QStringLiteral("真"))
        return refuse(QStringLiteral("当前操作员已不存在或已无登录系统的权力，请重新登录！"));
    const QString rights = rs.text(2) == QLatin1String("1") ? full_rights_text() : rs.text(3);
    rs.close();
    for (const QString& code : std::as_const(g_rights_used))
        if (!check_right(code, false, rights))
            return refuse(QStringLiteral("当前操作员的权限已被修改，请重新登录！"));
    return true;
}
