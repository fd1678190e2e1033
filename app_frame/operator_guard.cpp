#include "app_frame/operator_guard.h"

#include "app_frame/login_window.h"
#include "app_frame/rights.h"
#include "app_frame/session.h"
#include "app_frame/stored_records.h"
#include "storage/database.h"
#include "storage/file_gate.h"

#include <QApplication>
#include <QEvent>
#include <QList>
#include <QMouseEvent>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QWidget>

namespace {

bool g_guard_on = false;
// The return to the login window is on its way.
bool g_refused = false;
// The rights granted since the current command started.
QSet<QString> g_rights_used;

// The pages opened through a right, with that right.
struct OpenedPage {
    QPointer<QWidget> page;
    QString right;
};
QList<OpenedPage> g_pages;
// The right the window being opened is opened through.
QString g_opening_right;

// The last mouse press a widget received.
struct Press {
    QPointer<QWidget> widget;
    quint64 timestamp = 0;
    QPointF global;
};
Press g_last_press;

// A press a widget does not take goes on to its parents, with the time and
// place of the press: it still belongs where it was made.
bool passed_on_to_parent(QWidget* receiver, QEvent* event)
{
    if (event->type() != QEvent::MouseButtonPress)
        return false;
    const auto* press = static_cast<QMouseEvent*>(event);
    const bool passed_on = g_last_press.widget && receiver->isAncestorOf(g_last_press.widget)
                           && press->timestamp() == g_last_press.timestamp
                           && press->globalPosition() == g_last_press.global;
    if (!passed_on)
        g_last_press = {receiver, press->timestamp(), press->globalPosition()};
    return passed_on;
}

// The widget a press is meant for: a key goes to the widget with the focus.
QWidget* pressed_widget(QWidget* receiver, QEvent* event)
{
    if (event->type() == QEvent::KeyPress) {
        QWidget* focus = QApplication::focusWidget();
        return focus && receiver->isAncestorOf(focus) ? focus : receiver;
    }
    return receiver;
}

// Forgets the rights of the previous command when the operator starts another;
// a command in a page opened through a right starts with that right.
class CommandStartWatcher : public QObject {
public:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        const QEvent::Type type = event->type();
        // The window's own copy of the press reaches a widget next.
        auto* widget = qobject_cast<QWidget*>(watched);
        if ((type == QEvent::MouseButtonPress || type == QEvent::KeyPress) && widget
            && !QApplication::activeModalWidget() && !QApplication::activePopupWidget()
            && !passed_on_to_parent(widget, event)) {
            g_rights_used.clear();
            const QString right = page_opening_right(pressed_widget(widget, event));
            if (!right.isEmpty())
                g_rights_used.insert(right);
        }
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
    set_file_writes_guarded(true);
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
    set_file_writes_guarded(false);
    g_refused = false;
    g_rights_used.clear();
    g_pages.clear();
    g_database.set_write_guard({});
    delete g_watcher;  // removes its event filter
}

bool return_to_login_under_way()
{
    return g_guard_on && g_refused;
}

void note_right_granted(const QString& code)
{
    if (g_guard_on)
        g_rights_used.insert(code);
}

QStringList rights_granted_to_command()
{
    QStringList codes(g_rights_used.begin(), g_rights_used.end());
    codes.sort();
    return codes;
}

KeptCommand KeptCommand::current()
{
    KeptCommand command;
    command.operator_id_ = g_operator_id;
    command.rights_ = rights_granted_to_command();
    return command;
}

bool KeptCommand::resume() const
{
    if (g_operator_id != operator_id_)
        return false;
    for (const QString& code : rights_)
        note_right_granted(code);
    return true;
}

bool operator_may_still_write()
{
    return operator_may_still_write_with(QString());
}

bool operator_may_still_write_with(const QString& right)
{
    return StoredOperator().may_still_write(right);
}

StoredOperator::StoredOperator(bool show_read_error)
{
    if (!g_guard_on)
        return;
    RecordSet rs;
    if (!rs.open(QStringLiteral("select CZY, XS, XT, QX, MC from ygsj where ID = ?"), {g_operator_id})) {
        if (show_read_error)
            show_db_error(QStringLiteral("ygsj"), QStringLiteral("数据查询出错啦！"));
        return;
    }
    read_ = true;
    found_ = rs.next();
    if (!found_)
        return;
    may_log_in_ = rs.text(0) == QStringLiteral("真") && rs.text(1) != QStringLiteral("真");
    rights_ = rs.text(2) == QLatin1String("1") ? full_rights_text() : rs.text(3);
    name_ = rs.text(4);
}

bool StoredOperator::grants(const QString& code) const
{
    return check_right(code, false, found_ ? rights_ : g_operator_rights);
}

QString StoredOperator::name() const
{
    if (!read_)
        return g_operator_name;
    return found_ ? name_ : QString();
}

bool StoredOperator::may_still_write(const QString& right) const
{
    if (!g_guard_on)
        return true;
    if (!read_)
        return false;  // the failed read was shown
    if (!found_ || !may_log_in_)
        return refuse(QStringLiteral("当前操作员已不存在或已无登录系统的权力，请重新登录！"));
    QSet<QString> needed = g_rights_used;
    if (!right.isEmpty())
        needed.insert(right);
    for (const QString& code : std::as_const(needed))
        if (!check_right(code, false, rights_))
            return refuse(QStringLiteral("当前操作员的权限已被修改，请重新登录！"));
    return true;
}

bool may_print_now(const QWidget* page)
{
    return operator_may_still_write_with(page_opening_right(page));
}

FileGate::FileGate(const QString& right) : passed_(operator_may_still_write_with(right))
{
    if (passed_)
        open_file_writes();
}

FileGate::~FileGate()
{
    if (passed_)
        close_file_writes();
}

bool stored_rights_grant(const QString& code)
{
    return StoredOperator(false).grants(code);
}

QString own_orders_condition(const QString& operator_id, const QString& operator_name)
{
    return QStringLiteral("names_person(WXYID, WXYXM, ") + sql_text(operator_id) + QStringLiteral(", ")
           + sql_text(operator_name) + QLatin1Char(')');
}

bool limited_to_own_orders()
{
    return stored_rights_grant(QStringLiteral("90010"));
}

QString own_orders_condition_now()
{
    return own_orders_condition(g_operator_id, StoredOperator(false).name());
}

QString own_orders_clause()
{
    const StoredOperator stored(false);
    return stored.grants(QStringLiteral("90010"))
               ? QStringLiteral(" and ") + own_orders_condition(g_operator_id, stored.name())
               : QString();
}

PageOpeningRight::PageOpeningRight(const QString& code) : previous_(g_opening_right)
{
    g_opening_right = code;
}

PageOpeningRight::~PageOpeningRight()
{
    g_opening_right = previous_;
}

void keep_page_opening_right(QWidget* page)
{
    if (!page || g_opening_right.isEmpty())
        return;
    g_pages.removeIf([](const OpenedPage& p) { return p.page.isNull(); });
    g_pages.append({page, g_opening_right});
}

QString page_opening_right(const QWidget* widget)
{
    for (const QWidget* w = widget; w; w = w->parentWidget())
        for (const OpenedPage& p : std::as_const(g_pages))
            if (p.page == w)
                return p.right;
    return {};
}
