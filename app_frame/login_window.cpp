#include "app_frame/login_window.h"

#include "app_frame/combo_helpers.h"
#include "app_frame/date_range_dialog.h"
#include "app_frame/datetime.h"
#include "app_frame/keeping_roads.h"
#include "app_frame/operation_log.h"
#include "app_frame/operator_guard.h"
#include "app_frame/password.h"
#include "app_frame/prompt.h"
#include "app_frame/rights.h"
#include "app_frame/session.h"
#include "app_frame/startup.h"
#include "app_frame/stored_records.h"
#include "app_frame/wait_cursor.h"
#include "app_frame/work_window.h"
#include "storage/database.h"
#include "storage/environment_faults.h"
#include "storage/ini_file.h"
#include "storage/instance_lock.h"
#include "storage/program_folder.h"
#include "storage/schema_upgrade.h"
#include "storage/upgrade_journal.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QCompleter>
#include <QDialog>
#include <QDateEdit>
#include <QDir>
#include <QEventLoop>
#include <QFileInfo>
#include <QTimer>
#include <QKeyEvent>
#include <QFormLayout>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QStandardPaths>
#include <QStyle>
#include <QThreadPool>
#include <QVBoxLayout>

#include <functional>
#include <memory>

namespace {

QPointer<LoginWindow> g_login_window;

const QString kWebAddress = QStringLiteral("http://www.example.com/korvel");

QLabel* named_label(const QString& name, const QString& text, QWidget* parent)
{
    auto* l = new QLabel(text, parent);
    l->setObjectName(name);
    return l;
}

void show_new_login_window()
{
    g_database.close();
    g_relogin_marker = -100;
    (new LoginWindow)->show();
}

// Lets what waits run (the paints, the timers due) before the caller goes
// on, so that its next step begins a turn of its own. Typed keys and clicks
// wait until the caller's steps are over.
void let_a_turn_pass()
{
    QEventLoop loop;
    QTimer next;
    next.setSingleShot(true);
    QObject::connect(&next, &QTimer::timeout, &loop, &QEventLoop::quit);
    next.start(0);
    loop.exec(QEventLoop::ExcludeUserInputEvents);
}

// Ends the innermost modal window, lets its event loop return, and goes on until
// none is left (a window that will not go is given up on); then runs the rest.
void close_modal_windows_then(std::function<void()> then, int tries = 50)
{
    QTimer::singleShot(0, qApp, [then = std::move(then), tries]() mutable {
        QWidget* modal = QApplication::activeModalWidget();
        if (modal && tries > 0) {
            // done(), not reject(): a window's own reject may ask to save first.
            if (auto* dialog = qobject_cast<QDialog*>(modal))
                dialog->done(QDialog::Rejected);
            else
                modal->hide();
            close_modal_windows_then(std::move(then), tries - 1);
            return;
        }
        then();
    });
}

} // namespace

LoginWindow::LoginWindow()
{
    // A login refused at its last step left its window hidden until this one
    // replaces it.
    QPointer<LoginWindow> replaced(g_login_window);
    g_login_window = this;
    setObjectName(QStringLiteral("LoginWindow"));
    setWindowTitle(QStringLiteral("登录"));
    setAttribute(Qt::WA_DeleteOnClose);
    keep_program_running_while(this);
    if (replaced && replaced->refused_at_its_end_)
        replaced->close();

    auto* banner = new QFrame(this);
    banner->setObjectName(QStringLiteral("画板1"));
    banner->setFrameShape(QFrame::StyledPanel);
    auto* title = named_label(QStringLiteral("标签4"), QStringLiteral("Korvel家电维修管理系统"), banner);
    QFont big = title->font();
    big.setPointSize(big.pointSize() + 6);
    big.setBold(true);
    title->setFont(big);
    version_ = named_label(QStringLiteral("标签9"), QString(), banner);
    auto* banner_layout = new QHBoxLayout(banner);
    banner_layout->addWidget(title, 1);
    banner_layout->addWidget(version_, 0, Qt::AlignBottom);

    operators_ = new QComboBox(this);
    operators_->setObjectName(QStringLiteral("组合框2"));
    operators_->setEditable(true);
    operators_->setInsertPolicy(QComboBox::NoInsert);
    // Completing a typed name never turns it into another operator's: "abc"
    // stays "abc" beside "Abc" (also when Return looks the text up in the
    // list), and "王" stays "王" beside "王五" (the names that begin with it are
    // offered in a list, taken only when chosen).
    operators_->completer()->setCaseSensitivity(Qt::CaseSensitive);
    operators_->completer()->setCompletionMode(QCompleter::PopupCompletion);
    // The list of names leaves 系统密码 uncovered and closes when the focus
    // leaves the name box: a click elsewhere in the window takes the focus
    // there at once, never only closing the list (the password typed next
    // would land in the name).
    operators_->completer()->popup()->installEventFilter(this);
    operators_->completer()->popup()->viewport()->installEventFilter(this);
    connect(qApp, &QApplication::focusChanged, this, [this](QWidget*, QWidget* now) {
        QAbstractItemView* names = operators_->completer()->popup();
        if (now && names->isVisible() && now != operators_ && now != operators_->lineEdit() && now != names
            && !names->isAncestorOf(now))
            names->hide();
    });
    password_ = new QLineEdit(this);
    password_->setObjectName(QStringLiteral("密码编辑框"));
    password_->setEchoMode(QLineEdit::Password);
    date_ = new QDateEdit(business_day(), this);
    date_->setObjectName(QStringLiteral("日期框1"));
    date_->setCalendarPopup(true);
    date_->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
    take_typed_date(date_);
    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("操作员号："), operators_);
    form->addRow(QStringLiteral("系统密码："), password_);
    form->addRow(QStringLiteral("系统日期："), date_);

    auto* login = new QPushButton(QStringLiteral("登录"), this);
    login->setObjectName(QStringLiteral("按钮1"));
    auto* cancel = new QPushButton(QStringLiteral("取消"), this);
    cancel->setObjectName(QStringLiteral("按钮2"));
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(login);
    buttons->addWidget(cancel);

    status_ = named_label(QStringLiteral("透明标签1"), QString(), this);
    status_->setAttribute(Qt::WA_TranslucentBackground);
    link_ = named_label(QStringLiteral("超级链接框1"), QString(), this);
    link_->setOpenExternalLinks(true);
    link_->setAlignment(Qt::AlignCenter);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(banner);
    layout->addLayout(form);
    layout->addLayout(buttons);
    layout->addWidget(status_);
    layout->addStretch();
    // The maker's link stays at the bottom edge.
    layout->addWidget(link_);

    connect(login, &QPushButton::clicked, this, &LoginWindow::log_in_operator);
    connect(cancel, &QPushButton::clicked, this, &LoginWindow::cancel_login);
    connect(password_, &QLineEdit::returnPressed, this, &LoginWindow::log_in_operator);
    // Return logs in from the name and the date boxes as from the password.
    for (QObject* box : {static_cast<QObject*>(operators_), static_cast<QObject*>(operators_->lineEdit()),
                         static_cast<QObject*>(date_)})
        box->installEventFilter(this);
    startup_timer_.setObjectName(QStringLiteral("时钟1"));
    startup_timer_.setSingleShot(true);
    connect(&startup_timer_, &QTimer::timeout, this, &LoginWindow::connect_system_database);

    // prepare_login_window
    stop_operator_guard();
    if (main_window_open()) {
        close_main_window();
        g_open_pages.clear();
    }
    // Nobody is logged in until the next login: nothing is done or logged in
    // the previous operator's name.
    g_operator_name.clear();
    g_operator_id.clear();
    g_operator_rights.clear();
    g_default_settings = kDefaultSettings;
    link_->setText(QStringLiteral("<a href=\"%1\">%1</a>").arg(kWebAddress));
    version_->setText(QStringLiteral("4.6"));
    g_config_path = program_path(QStringLiteral("sys.ini"));
    g_login_failures = 0;
    resize(420, 300);
    // The start-up compares the file with the shipped schema, which is read
    // into memory the first time in a process: read aside meanwhile, it is
    // there when the start-up needs it (the start-up waits for it otherwise).
    QThreadPool::globalInstance()->start([] { shipped_business_tables(); });
    startup_timer_.start(100);
}

LoginWindow::~LoginWindow()
{
    if (g_login_window == this)
        g_login_window = nullptr;
    // A window refused at its end leaves the connection to the one that
    // replaces it.
    if (!main_window_open() && !refused_at_its_end_)
        g_database.close();
}

LoginWindow* LoginWindow::instance()
{
    return g_login_window;
}

void LoginWindow::connect_system_database()
{
    status_->setText(QStringLiteral("正在连接系统数据库，请稍候.....     "));
    startup_timer_.stop();
    // One start at a time on the file: another copy's start is waited for,
    // and what it left is what this one sees.
    const DatabaseStartHold hold(this);
    if (!hold.held()) {
        status_->setText(QStringLiteral("连接系统数据库失败     "));
        end_program(0);
        return;
    }
    WaitCursor wait;
    // Work that could not be saved is not begun: a read-only database or
    // folder ends the program before anything is written.
    if (!system_database_files_writable()) {
        status_->setText(QStringLiteral("连接系统数据库失败     "));
        end_program(0);
        return;
    }
    // An upgrade that was ended while it replaced the program's files: the
    // files in place may be of two releases until it is finished.
    if (finish_interrupted_upgrade() == UnfinishedUpgrade::Finished) {
        end_program(0);
        return;
    }
    // A log taken in is checked whole before the file is used: a window says
    // so while that takes more than a moment.
    WorkWindow checking(this, QStringLiteral("数据库检查"));
    set_long_check_indicator([&](bool done) {
        if (done)
            checking.close();
        else
            checking.show(QStringLiteral("正在检查数据库是否完好，请稍候……"));
    });
    const bool opened = open_system_database();
    set_long_check_indicator({});
    checking.close();
    if (!opened) {
        status_->setText(QStringLiteral("连接系统数据库失败     "));
        return;
    }
    fill_combo(QStringLiteral("ygsj"), operators_, QStringLiteral("MC"),
               QStringLiteral("CZY='真' and XS<>'真'"));
    // The operator who last logged in on this computer is proposed, his name
    // matched whole (case and blanks as stored): a name that only begins like
    // it is another person's, whose password would fail. With no name
    // remembered the first operator is proposed.
    const QString last = read_ini(last_operator_file(), QStringLiteral("登录"), QStringLiteral("操作员"));
    operators_->setCurrentIndex(last.isEmpty() ? (operators_->count() > 0 ? 0 : -1)
                                               : operators_->findText(last, Qt::MatchExactly | Qt::MatchCaseSensitive));
    status_->setText(QStringLiteral("连接系统数据库成功    "));
    if (!database_version_ok(g_database)) {
        show_message(QStringLiteral("连接数据库版本错误!"));
        g_database.close();
        end_program(0);
        return;
    }
    // A damaged file takes no more writes: not the upgrade's, not the login's.
    if (!system_database_whole()) {
        g_database.close();
        end_program(0);
        return;
    }
    // A database of the older program or of an earlier release: a window
    // names each step of the backup and upgrade, and it and the login window
    // keep being painted meanwhile (input waits until it is done).
    WorkWindow progress(this, QStringLiteral("数据库升级"));
    const auto upgrading = [&](const QString& name) {
        if (!progress.shown())
            status_->setText(QStringLiteral("正在备份并升级数据库，请稍候.....     "));
        progress.show(name);
    };
    // Before it, the comparison of the file's schema (when the file is not
    // marked current) runs aside while this window is painted.
    const bool upgraded = upgrade_system_database_at_login(
        upgrading, [] { QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents); });
    progress.close();
    if (!upgraded) {
        g_database.close();
        end_program(0);
        return;
    }
    status_->setText(QStringLiteral("连接系统数据库成功    "));
    password_->setFocus();
    if (g_relogin_marker != -100 && !ensure_single_instance())
        return;
    read_first_icons_aside();
}

void LoginWindow::read_first_icons_aside()
{
    // The first icon of a process loads the image format plugins, the first
    // icon of the theme reads the theme: done while the operator types, a turn
    // each, they are not done in the turn of the login (the main window's
    // menu bar and toolbar, its rolling menu).
    QTimer::singleShot(0, this, [this] {
        QApplication::style()->standardIcon(QStyle::SP_ToolBarHorizontalExtensionButton);
        QTimer::singleShot(0, this, [] { QApplication::style()->standardIcon(QStyle::SP_DirIcon); });
    });
}

bool LoginWindow::ensure_single_instance()
{
    QString condition = QStringLiteral("BH = '9997_60'");
    if (read_field_value(QStringLiteral("sysinfo"), QStringLiteral("SZ"), condition) != QStringLiteral("真"))
        return true;
    QString refusal;
    g_instance_count = hold_instance_lock(&refusal) ? 1 : 2;
    if (g_instance_count < 2)
        return true;
    show_message(refusal.isEmpty() ? QStringLiteral("Korvel家电维修管理系统已运行！") : refusal);
    g_database.close();
    end_program(0);
    return false;
}

QString last_operator_file()
{
    return QDir(QStandardPaths::writableLocation(QStandardPaths::AppConfigLocation))
        .filePath(QStringLiteral("login.ini"));
}

void LoginWindow::log_in_operator()
{
    g_full_rights_text = full_rights_text();
    // The name is matched exactly as typed, case and blanks included: a name
    // that only resembles another operator's is not his.
    const QString typed_name = operators_->currentText();
    const QString& name = typed_name;
    if (name.trimmed().isEmpty()) {
        show_message(QStringLiteral("没有输入操作员，请输入操作员名称!"), QStringLiteral("输入错误"),
                     PromptIcon::Warning);
        return;
    }
    RecordSet rs;
    if (!rs.open(QStringLiteral("select * from ygsj where MC=? and CZY=? and XS<>?"),
                 {name, QStringLiteral("真"), QStringLiteral("真")})) {
        show_db_error(QStringLiteral("ygsj"), QString());
        return;
    }
    // Failed attempts are logged under the business date typed in the window,
    // with the name as typed: nobody is logged in.
    const auto log_failure = [&](const QString& what) {
        g_business_date = make_datetime(date_->date());
        write_failed_login_log(typed_name, what);
    };
    if (!rs.next()) {
        rs.close();
        log_failure(QStringLiteral("登录失败：无此操作员或无登录系统的权力"));
        show_message(QStringLiteral("没有检测到当前操作员或该操作员无登录系统的权力，请重新输入！"),
                     QStringLiteral("输入错误"), PromptIcon::Warning);
        return;
    }
    QString stored;
    if (!rs.read(QStringLiteral("MM"), stored))
        return;
    const QString id = rs.text(QStringLiteral("ID"));
    const QString operator_name = rs.text(QStringLiteral("MC"));
    const QString rights =
        rs.text(QStringLiteral("XT")) == QLatin1String("1") ? g_full_rights_text : rs.text(QStringLiteral("QX"));
    rs.close();
    // The window keeps painting while the password is checked, and takes no
    // input meanwhile but a close, which ends the login.
    QPointer<LoginWindow> self(this);
    QPointer<QWidget> focus = QApplication::focusWidget();
    QString new_hash;
    checking_ = true;
    closed_while_checking_ = false;
    setEnabled(false);
    const PasswordCheck check = check_password_aside(stored, password_->text(), new_hash);
    if (!self)
        return;
    if (closed_while_checking_) {
        checking_ = false;
        close();  // deleted once this handler has returned
        return;
    }
    if (!check.match) {
        checking_ = false;
        setEnabled(true);
        if (focus)
            focus->setFocus();
        if (g_login_failures > 2) {
            log_failure(QStringLiteral("密码错误次数已达到三次，暂时不能登录系统"));
            show_message(QStringLiteral("你的密码输入错误次数已达到三次，您暂时不能登录系统！"),
                         QStringLiteral("密码错误"), PromptIcon::Warning);
            close();
            return;
        }
        log_failure(QStringLiteral("登录失败：密码第%1次验证失败").arg(g_login_failures + 1));
        show_message(QStringLiteral("密码第%1次验证失败，请重新输入!").arg(g_login_failures + 1),
                     QStringLiteral("密码错误"), PromptIcon::Warning);
        ++g_login_failures;
        return;
    }
    g_operator_name = operator_name;
    g_operator_id = id;
    g_operator_rights = rights;
    g_business_date = make_datetime(date_->date());
    // The login's writes and the main window each take a turn of their own:
    // each of the writes waits for the disk, and the window paints and the
    // timers run between them. The window stays as it is (a close is put off)
    // until the main window's creation closes it.
    // Each write is checked as every later write of his is: another computer
    // may have deleted him or taken his login right since his row was read.
    // Refused, the way back to a new login window is on its way: this one
    // hides, and the new one closes it.
    start_operator_guard();
    const auto refused = [this] {
        if (!return_to_login_under_way())
            return false;
        checking_ = false;
        refused_at_its_end_ = true;
        hide();
        return true;
    };
    // An old clear password is replaced by its hash once it has been accepted,
    // unless another computer changed it since it was read.
    if (check.needs_hash) {
        if (new_hash.isEmpty()
            || !g_database.execute(QStringLiteral("update ygsj set MM=? where ID=? and coalesce(MM,'')=?"),
                                   {new_hash, id, stored})) {
            if (refused())
                return;
            show_db_error(QStringLiteral("ygsj"), QStringLiteral("数据更新出错啦！"));
        }
        let_a_turn_pass();
    }
    if (read_ini(last_operator_file(), QStringLiteral("登录"), QStringLiteral("操作员")) != g_operator_name) {
        QDir().mkpath(QFileInfo(last_operator_file()).absolutePath());
        write_ini(last_operator_file(), QStringLiteral("登录"), QStringLiteral("操作员"), g_operator_name);
        let_a_turn_pass();
    }
    // The row names him as stored, whatever was typed around the name. It is
    // written before any window acts for him.
    if (!write_operation_log(QStringLiteral("操作员 <") + operator_name + QStringLiteral("> 登录系统"), QString())
        && refused())
        return;
    let_a_turn_pass();
    if (!self)
        return;
    checking_ = false;
    open_main_window();  // hidden; its creation closes this window
}

void LoginWindow::keep_password_uncovered(QWidget* names) const
{
    // The list opens under the name box, where 系统密码 lies: it opens above
    // the box instead, or beside it where the screen has no room above.
    const QRect password(password_->mapToGlobal(QPoint(0, 0)), password_->size());
    const QRect list = names->geometry();
    if (!list.intersects(password))
        return;
    const QRect box(operators_->mapToGlobal(QPoint(0, 0)), operators_->size());
    const QScreen* screen = operators_->screen();
    const QRect room = screen ? screen->availableGeometry() : QRect();
    QPoint at(list.left(), box.top() - list.height());
    if (room.isValid() && at.y() < room.top())
        at = QPoint(box.right() + 1, box.top());
    if (at != list.topLeft())
        names->move(at);
}

bool LoginWindow::eventFilter(QObject* watched, QEvent* event)
{
    QAbstractItemView* names = operators_->completer()->popup();
    if (watched == names && (event->type() == QEvent::Show || event->type() == QEvent::Move
                             || event->type() == QEvent::Resize))
        keep_password_uncovered(names);
    // A press anywhere while the list is open reaches the list (its viewport).
    if ((watched == names || watched == names->viewport()) && event->type() == QEvent::MouseButtonPress) {
        const QPoint at = static_cast<QMouseEvent*>(event)->globalPosition().toPoint();
        QWidget* target = names->rect().contains(names->mapFromGlobal(at)) ? nullptr : QApplication::widgetAt(at);
        if (target && isAncestorOf(target) && (target->focusPolicy() & Qt::ClickFocus)) {
            names->hide();
            target->setFocus(Qt::MouseFocusReason);
            return true;
        }
    }
    if (event->type() == QEvent::KeyPress
        && (watched == operators_ || watched == operators_->lineEdit() || watched == date_)) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            // After the box's own handling is over: the login may close this window.
            QTimer::singleShot(0, this, &LoginWindow::log_in_operator);
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void LoginWindow::closeEvent(QCloseEvent* event)
{
    if (checking_) {
        closed_while_checking_ = true;
        hide();
        event->ignore();
        return;
    }
    QWidget::closeEvent(event);
}

void LoginWindow::cancel_login()
{
    g_database.close();
    close();
}

void destroy_login_window()
{
    if (LoginWindow* w = LoginWindow::instance())
        w->close();
}

void log_out_operator()
{
    if (!ask_question(QStringLiteral("是否注销系统？")))
        return;
    show_new_login_window();
}

void return_to_login_window(const QString& message)
{
    close_modal_windows_then([message] {
        show_message(message, QStringLiteral("操作员"), PromptIcon::Warning);
        show_new_login_window();
    });
}
