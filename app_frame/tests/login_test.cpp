#include "app_frame/datetime.h"
#include "app_frame/login_window.h"
#include "app_frame/main_window.h"
#include "app_frame/module_dispatcher.h"
#include "app_frame/module_registry.h"
#include "app_frame/operation_log.h"
#include "app_frame/operator_guard.h"
#include "app_frame/password.h"
#include "app_frame/rights.h"
#include "app_frame/session.h"
#include "storage/codec.h"
#include "storage/database.h"
#include "storage/environment_faults.h"
#include "storage/ini_file.h"
#include "storage/instance_lock.h"
#include "storage/program_folder.h"
#include "session_fixture.h"
#include "app_frame/stored_records.h"

#include <QApplication>
#include <QAbstractItemView>
#include <QComboBox>
#include <QCompleter>
#include <QCoreApplication>
#include <QDateEdit>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPointer>
#include <QPushButton>
#include <QSysInfo>
#include <QTest>
#include <QTimer>
#include <QWindow>

#include <sodium.h>

// The window system's report of a press on a window's close box, as a platform
// plugin makes it: queued with the other window-system events (Qt's platform
// interface, which has no public header).
class QWindowSystemInterface {
public:
    class AsynchronousDelivery;
    template <typename Delivery>
    static bool handleCloseEvent(QWindow* window);
};

#include <sqlite3.h>

#include <functional>

namespace {


// Rows enough to spread over many pages: 300 log rows of 3000 characters.
constexpr const char* kManyLogRows =
    "with recursive n(i) as (select 1 union all select i+1 from n where i<300) "
    "insert into czjl (MC, SZ) select 'bulk', hex(randomblob(1500)) from n";

// The files a foreign journal is set aside as, beside the database.
QStringList set_aside(const QString& folder, const QString& pattern)
{
    return QDir(folder).entryList({pattern}, QDir::Files);
}

class LoginTest : public SessionTest {
protected:
    // A login window past its start-up.
    LoginWindow* open_login()
    {
        auto* w = new LoginWindow;
        w->connect_system_database();
        return w;
    }

    void type_login(LoginWindow* w, const QString& name, const QString& password)
    {
        w->operator_combo()->setEditText(name);
        w->password_edit()->setText(password);
        w->log_in_operator();
    }

    QStringList operator_names(LoginWindow* w)
    {
        QStringList names;
        for (int i = 0; i < w->operator_combo()->count(); ++i)
            names << w->operator_combo()->itemText(i);
        return names;
    }

    // A write cut off half way beside the database: the journal
    // copy_in_the_middle_of_a_transaction left at mid + "-journal" is put
    // beside the database file as its hot journal. Returns its bytes.
    QByteArray put_journal_beside_database(const QString& mid)
    {
        const QByteArray journal = read_file(mid + QStringLiteral("-journal"));
        write_file(database_file_path() + QStringLiteral("-journal"), journal);
        return journal;
    }
    // A start past a hot journal beside the database that opened the file
    // whole with one box: the file passes its check and holds the staff member
    // `kept`; closed, it is byte for byte `file`; the journal is gone from
    // beside it and set aside once as it was, under `aside`.
    void expect_opened_whole_with_journal_aside(const QString& kept, const QByteArray& file,
                                                const QByteArray& journal, QString& aside)
    {
        ASSERT_EQ(prompts->texts().size(), 1) << prompts->texts().join(QStringLiteral(" | ")).toStdString();
        EXPECT_FALSE(ended.has_value());
        ASSERT_TRUE(g_database.is_open());
        EXPECT_EQ(query_text(QStringLiteral("pragma quick_check")), QStringLiteral("ok"));
        EXPECT_EQ(query_text(QStringLiteral("select count(*) from ygsj where MC=?"), {kept}), QStringLiteral("1"));
        g_database.close();
        EXPECT_EQ(read_file(database_file_path()), file);
        EXPECT_FALSE(QFileInfo::exists(database_file_path() + QStringLiteral("-journal")));
        const QStringList names = set_aside(home_path(), QStringLiteral("qz_data.wdb-journal.2*"));
        ASSERT_EQ(names.size(), 1);
        aside = names.first();
        EXPECT_EQ(read_file(home_path(aside)), journal);
    }
    // Another database of the shop's page size, smaller than the shop's
    // file (the connection is closed first), and what a write cut off half
    // way in it leaves: a copy at mid with its journal, which fits the shop's
    // file by its header.
    void make_other_database(const QString& other, const QString& mid)
    {
        const int page_size = query_text(QStringLiteral("pragma page_size")).toInt();
        g_database.close();
        ASSERT_TRUE(QDir().mkpath(QFileInfo(other).path()));
        const QByteArray sql = "PRAGMA page_size=" + QByteArray::number(page_size)
                               + "; create table t (x); insert into t select randomblob(500) from "
                                 "(with recursive n(i) as (select 1 union all select i+1 from n where i<100) select i from n);";
        ASSERT_TRUE(run_sql(other, sql.constData()));
        ASSERT_LT(QFileInfo(other).size(), QFileInfo(database_file_path()).size());
        ASSERT_TRUE(copy_in_the_middle_of_a_transaction(other, "update t set x = randomblob(500)", mid));
    }
    // Removes what an earlier round set aside beside the database.
    void remove_set_aside_files()
    {
        for (const QString& name : set_aside(home_path(), QStringLiteral("qz_data.wdb*.2*")))
            ASSERT_TRUE(QFile::remove(home_path(name)));
    }
};

// The rules hold for a stored hash and for an old clear password alike.
class PasswordFormTest : public LoginTest, public ::testing::WithParamInterface<bool> {
protected:
    QString stored(const QString& password) { return GetParam() ? hash_password(password) : password; }
};

INSTANTIATE_TEST_SUITE_P(StoredAs, PasswordFormTest, ::testing::Values(true, false),
                         [](const auto& info) { return info.param ? "hash" : "clear_text"; });

// A typed name is matched exactly: blanks at its ends make it another name,
// never the operator it resembles (an older database may hold "张三 " beside
// "张三", each with his own password).
TEST_P(PasswordFormTest, name_is_matched_exactly_as_typed_and_the_log_names_him_as_stored)
{
    const QString id = add_operator(QStringLiteral("张三"), stored(QStringLiteral("abc")), QStringLiteral("真"),
                                    QStringLiteral("假"), QString(), QStringLiteral("#2=1#"));
    const QString blank_id = add_operator(QStringLiteral("张三 "), stored(QStringLiteral("xyz")));
    QPointer<LoginWindow> w = open_login();
    type_login(w, QStringLiteral(" 张三\u3000"), QStringLiteral("abc"));
    EXPECT_EQ(prompts->last_text(), QStringLiteral("没有检测到当前操作员或该操作员无登录系统的权力，请重新输入！"));
    type_login(w, QStringLiteral("张三 "), QStringLiteral("abc"));
    EXPECT_EQ(prompts->last_text(), QStringLiteral("密码第1次验证失败，请重新输入!"));
    EXPECT_EQ(MainWindow::instance(), nullptr);
    EXPECT_FALSE(blank_id.isEmpty());
    prompts->shown.clear();
    w->date_edit()->setDate(QDate(2026, 3, 5));
    type_login(w, QStringLiteral("张三"), QStringLiteral("abc"));

    EXPECT_TRUE(prompts->texts().isEmpty()) << prompts->last_text().toStdString();
    EXPECT_EQ(g_operator_name, QStringLiteral("张三"));
    EXPECT_EQ(g_operator_id, id);
    EXPECT_EQ(g_operator_rights, QStringLiteral("#2=1#"));
    EXPECT_EQ(datetime_date(g_business_date), QDate(2026, 3, 5));
    EXPECT_EQ(read_ini(last_operator_file(), QStringLiteral("登录"), QStringLiteral("操作员")), QStringLiteral("张三"));
    EXPECT_EQ(query_text(QStringLiteral("select SZ from czjl order by ID desc")), QStringLiteral("操作员 <张三> 登录系统"));
    ASSERT_NE(MainWindow::instance(), nullptr);
    EXPECT_FALSE(MainWindow::instance()->isVisible());  // shown by its own timer
    flush_deletes();
    EXPECT_TRUE(w.isNull());
    EXPECT_TRUE(g_database.is_open());
}

// The password is checked on a thread of its own while the window keeps
// painting; a window closed meanwhile logs nobody in.
TEST_P(PasswordFormTest, a_window_closed_while_the_password_is_checked_logs_nobody_in)
{
    add_operator(QStringLiteral("张三"), stored(QStringLiteral("abc")));
    QPointer<LoginWindow> w = open_login();
    QMetaObject::invokeMethod(w, [w] { w->close(); }, Qt::QueuedConnection);
    type_login(w, QStringLiteral("张三"), QStringLiteral("abc"));
    flush_deletes();
    EXPECT_TRUE(w.isNull());
    EXPECT_TRUE(g_operator_name.isEmpty());
    EXPECT_EQ(MainWindow::instance(), nullptr);
    EXPECT_TRUE(prompts->texts().isEmpty()) << prompts->last_text().toStdString();
}

// The close box pressed while the password is checked, the login started by a
// click and by Return in the password box: nobody is logged in, and the window
// goes only once the handler that started the check has returned (clean under
// valgrind or AddressSanitizer).
TEST_F(LoginTest, the_close_box_pressed_while_the_password_is_checked_logs_nobody_in)
{
    // A hash that takes a while to check, so that the press comes meanwhile.
    char hash[crypto_pwhash_STRBYTES];
    ASSERT_EQ(crypto_pwhash_str(hash, "abc", 3, 3, 16u << 20), 0);
    add_operator(QStringLiteral("张三"), QString::fromLatin1(hash));
    for (const bool by_return : {false, true}) {
        SCOPED_TRACE(by_return ? "Return" : "click");
        QPointer<LoginWindow> w = open_login();
        w->show();
        w->operator_combo()->setEditText(QStringLiteral("张三"));
        w->password_edit()->setText(QStringLiteral("abc"));
        QMetaObject::invokeMethod(
            w, [w] { QWindowSystemInterface::handleCloseEvent<QWindowSystemInterface::AsynchronousDelivery>(w->windowHandle()); },
            Qt::QueuedConnection);
        if (by_return)
            QTest::keyClick(w->password_edit(), Qt::Key_Return);
        else
            QTest::mouseClick(w->findChild<QPushButton*>(QStringLiteral("按钮1")), Qt::LeftButton);
        // The close event comes through the event loop: wait for the window to go.
        ASSERT_TRUE(QTest::qWaitFor([&] { return w.isNull(); }, 30000));
        flush_deletes();
        EXPECT_TRUE(w.isNull());
        EXPECT_TRUE(g_operator_name.isEmpty());
        EXPECT_EQ(MainWindow::instance(), nullptr);
        EXPECT_TRUE(prompts->texts().isEmpty()) << prompts->last_text().toStdString();
        if (!g_database.is_open())  // the window took the connection with it
            ASSERT_TRUE(g_database.open(program_path(QStringLiteral("qz_data.wdb"))));
        EXPECT_EQ(query_text(QStringLiteral("select count(*) from czjl where SZ like '%登录系统'")), QStringLiteral("0"));
    }
}

// The name box takes any name the staff editor stores; the log row names the
// operator as stored, whatever was typed around the name.
TEST_F(LoginTest, a_long_name_logs_in_and_the_log_names_the_stored_name)
{
    const QString long_name(40, QChar(u'名'));
    const QString id = add_operator(long_name, QStringLiteral("a"));
    add_operator(QStringLiteral("张三"), QStringLiteral("a"));
    const struct {
        QString typed;
        QString stored;
    } cases[] = {
        {long_name, long_name},
        {QStringLiteral("张三"), QStringLiteral("张三")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed.toStdString());
        LoginWindow* w = LoginWindow::instance() ? LoginWindow::instance() : new LoginWindow;
        w->connect_system_database();
        w->operator_combo()->setEditText(c.typed);
        EXPECT_EQ(w->operator_combo()->currentText(), c.typed);
        w->password_edit()->setText(QStringLiteral("a"));
        w->log_in_operator();
        EXPECT_EQ(g_operator_name, c.stored);
        EXPECT_EQ(query_text(QStringLiteral("select SZ from czjl order by ID desc")),
                  QStringLiteral("操作员 <") + c.stored + QStringLiteral("> 登录系统"));
        flush_deletes();
        prompts->accept();  // 是否注销系统？
        log_out_operator();
        flush_deletes();
    }
    LoginWindow::instance()->connect_system_database();
    EXPECT_EQ(query_text(QStringLiteral("select count(*) from czjl where SZ like '%登录系统'")), QStringLiteral("2"));
    EXPECT_FALSE(id.isEmpty());
}

// Typing a name and leaving the box with Tab keeps the name as typed: the
// completion never turns it into another listed name, whatever its case or
// whatever longer name begins with it.
TEST_F(LoginTest, a_typed_name_stays_as_typed_beside_names_that_resemble_it)
{
    add_operator(QStringLiteral("Abc"), QStringLiteral("1"));
    const QString abc = add_operator(QStringLiteral("abc"), QStringLiteral("2"));
    add_operator(QStringLiteral("王五"), QStringLiteral("1"));
    add_operator(QStringLiteral("王"), QStringLiteral("3"));
    LoginWindow* w = open_login();
    w->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(w, 30000));
    QLineEdit* name = w->operator_combo()->lineEdit();
    for (const QString& typed : {QStringLiteral("abc"), QStringLiteral("王")}) {
        SCOPED_TRACE(typed.toStdString());
        w->activateWindow();
        name->setFocus();
        name->clear();
        for (const QChar ch : typed)
            QTest::sendKeyEvent(QTest::Click, name, Qt::Key_unknown, ch, Qt::NoModifier);
        QTest::keyClick(name, Qt::Key_Tab);
        EXPECT_EQ(w->operator_combo()->currentText(), typed);
    }
    w->operator_combo()->setEditText(QStringLiteral("abc"));
    QTest::keyClick(w->operator_combo()->lineEdit(), Qt::Key_Tab);
    w->password_edit()->setText(QStringLiteral("2"));
    w->log_in_operator();
    EXPECT_TRUE(prompts->texts().isEmpty()) << prompts->last_text().toStdString();
    EXPECT_EQ(g_operator_id, abc);
}

// A newcomer types the start of his name and the completion list opens over
// 系统密码. His click into 系统密码, as the window system delivers it (to the
// window, where an open list takes it first), closes the list and puts the
// focus there: what he types then lands in 系统密码, not in the name.
TEST_F(LoginTest, a_click_into_the_password_while_the_name_s_completion_is_shown_lands_there)
{
    add_operator(QStringLiteral("王五"), QStringLiteral("1"));
    add_operator(QStringLiteral("王六"), QStringLiteral("2"));
    LoginWindow* w = open_login();
    w->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(w, 30000));
    w->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(w, 30000));
    QLineEdit* name = w->operator_combo()->lineEdit();
    QLineEdit* password = w->password_edit();
    name->setFocus();
    name->clear();
    password->clear();
    QTest::sendKeyEvent(QTest::Click, name, Qt::Key_unknown, QChar(u'王'), Qt::NoModifier);
    QAbstractItemView* list = w->operator_combo()->completer()->popup();
    // Shown as the window system shows a list: it holds the keyboard.
    ASSERT_TRUE(QTest::qWaitFor([&] { return list->isVisible() && QGuiApplication::focusWindow() == list->windowHandle(); }, 30000));

    QTest::mouseClick(w->windowHandle(), Qt::LeftButton, Qt::NoModifier, password->mapTo(w, password->rect().center()));
    EXPECT_TRUE(QTest::qWaitFor([&] { return !list->isVisible() && password->hasFocus(); }, 30000));
    for (const Qt::Key key : {Qt::Key_X, Qt::Key_1})
        QTest::keyClick(w->windowHandle(), key);
    EXPECT_EQ(password->text(), QStringLiteral("x1"));
    EXPECT_EQ(name->text(), QStringLiteral("王"));
    EXPECT_FALSE(list->isVisible());
}

TEST_P(PasswordFormTest, password_with_trailing_blank_is_wrong)
{
    add_operator(QStringLiteral("张三"), stored(QStringLiteral("abc")));
    LoginWindow* w = open_login();
    type_login(w, QStringLiteral("张三"), QStringLiteral("abc "));
    EXPECT_EQ(prompts->last_text(), QStringLiteral("密码第1次验证失败，请重新输入!"));
    EXPECT_EQ(prompts->shown.back().title, QStringLiteral("密码错误"));
    type_login(w, QStringLiteral("张三"), QStringLiteral("ABC"));
    EXPECT_EQ(prompts->last_text(), QStringLiteral("密码第2次验证失败，请重新输入!"));
    EXPECT_EQ(MainWindow::instance(), nullptr);
}

TEST_P(PasswordFormTest, three_wrong_passwords_are_answered_and_the_fourth_closes_the_window)
{
    add_operator(QStringLiteral("张三"), stored(QStringLiteral("abc")));
    QPointer<LoginWindow> w = open_login();
    for (int i = 0; i < 3; ++i)
        type_login(w, QStringLiteral("张三"), QStringLiteral("x"));
    EXPECT_EQ(prompts->texts(), QStringList({QStringLiteral("密码第1次验证失败，请重新输入!"),
                                             QStringLiteral("密码第2次验证失败，请重新输入!"),
                                             QStringLiteral("密码第3次验证失败，请重新输入!")}));
    type_login(w, QStringLiteral("张三"), QStringLiteral("x"));
    EXPECT_EQ(prompts->last_text(), QStringLiteral("你的密码输入错误次数已达到三次，您暂时不能登录系统！"));
    flush_deletes();
    EXPECT_TRUE(w.isNull());
    EXPECT_FALSE(g_database.is_open());
    EXPECT_EQ(MainWindow::instance(), nullptr);

    // Each failure and the lock-out left a log row.
    ASSERT_TRUE(g_database.open(home_path(QStringLiteral("qz_data.wdb"))));
    RecordSet rs;
    ASSERT_TRUE(rs.open(QStringLiteral("select SZ from czjl where SZ like '输入的操作员 <张三>%' order by ID")));
    QStringList logged;
    while (rs.next())
        logged << rs.text(0);
    EXPECT_EQ(logged, QStringList({QStringLiteral("输入的操作员 <张三> 登录失败：密码第1次验证失败"),
                                   QStringLiteral("输入的操作员 <张三> 登录失败：密码第2次验证失败"),
                                   QStringLiteral("输入的操作员 <张三> 登录失败：密码第3次验证失败"),
                                   QStringLiteral("输入的操作员 <张三> 密码错误次数已达到三次，暂时不能登录系统")}));
}

TEST_P(PasswordFormTest, right_password_after_wrong_ones_still_logs_in)
{
    add_operator(QStringLiteral("张三"), stored(QStringLiteral("abc")));
    LoginWindow* w = open_login();
    for (int i = 0; i < 3; ++i)
        type_login(w, QStringLiteral("张三"), QStringLiteral("x"));
    type_login(w, QStringLiteral("张三"), QStringLiteral("abc"));
    EXPECT_EQ(g_operator_name, QStringLiteral("张三"));
    EXPECT_NE(MainWindow::instance(), nullptr);
}

TEST_F(LoginTest, clear_password_is_replaced_by_its_hash_at_the_first_login)
{
    const QString id = add_operator(QStringLiteral("张三"), QStringLiteral("abc"));
    type_login(open_login(), QStringLiteral("张三"), QStringLiteral("abc"));
    const QString now = query_text(QStringLiteral("select MM from ygsj where ID=?"), {id});
    EXPECT_TRUE(is_password_hash(now));
    EXPECT_TRUE(check_password(now, QStringLiteral("abc")).match);
    EXPECT_FALSE(check_password(now, QStringLiteral("abc")).needs_hash);
}

TEST_F(LoginTest, legacy_operator_named_with_a_byte_outside_gbk_logs_in_and_keeps_its_bytes)
{
    // An older program's data: "张" and a stray 0x80 as the name, a clear password,
    // and a sys.ini with such bytes in other sections, LF line ends included.
    const QByteArray raw_name("\xd5\xc5\x80");
    ASSERT_TRUE(g_database.execute(
        QStringLiteral("insert into ygsj (MC, MM, CZY, XS) values (cast(? as text), ?, ?, ?)"),
        {raw_name, QStringLiteral("abc"), QStringLiteral("真"), QStringLiteral("假")}));
    const QString id = QString::number(g_database.last_insert_id());
    const QByteArray other = QByteArray("[\xc6\xe4\xcb\xfc\xc9\xe8\xd6\xc3]\r\n") + "a=\x80\xd5\r\n" + "b=\x81 1\n";
    const QByteArray login_line = QByteArray("[\xb5\xc7\xc2\xbc]\r\n\xb2\xd9\xd7\xf7\xd4\xb1=");
    const QString ini = program_path(QStringLiteral("sys.ini"));
    write_file(ini, other + login_line + "x\r\n");

    LoginWindow* w = open_login();
    const int index = w->operator_combo()->findData(id);
    ASSERT_GE(index, 0);
    EXPECT_EQ(to_gbk(w->operator_combo()->itemText(index)), raw_name);
    w->operator_combo()->setCurrentIndex(index);
    w->password_edit()->setText(QStringLiteral("abc"));
    w->log_in_operator();

    EXPECT_TRUE(prompts->texts().isEmpty()) << prompts->last_text().toStdString();
    EXPECT_EQ(g_operator_id, id);
    EXPECT_EQ(to_gbk(g_operator_name), raw_name);
    const QString stored = query_text(QStringLiteral("select MM from ygsj where ID=?"), {id});
    EXPECT_TRUE(is_password_hash(stored));
    // sys.ini as it was (the main window adds its own keys after it); the
    // operator's name, bytes and all, goes to this computer's own file.
    const QByteArray after = read_file(ini);
    EXPECT_TRUE(after.startsWith(other + login_line + "x\r\n")) << after.toHex(' ').constData();
    EXPECT_TRUE(read_file(last_operator_file()).contains(login_line + raw_name + "\r\n"))
        << read_file(last_operator_file()).toHex(' ').constData();
    EXPECT_EQ(query_text(QStringLiteral("select count(*) from ygsj where MC=cast(? as text)"), {raw_name}),
              QStringLiteral("1"));

    // The next login window proposes him; logging in again leaves sys.ini alone.
    flush_deletes();
    const QDateTime long_ago(QDate(2001, 2, 3), QTime(4, 5, 6));
    {
        QFile f(ini);
        ASSERT_TRUE(f.open(QIODevice::ReadWrite) && f.setFileTime(long_ago, QFileDevice::FileModificationTime));
    }
    LoginWindow* again = open_login();
    EXPECT_EQ(again->operator_combo()->currentIndex(), again->operator_combo()->findData(id));
    again->password_edit()->setText(QStringLiteral("abc"));
    again->log_in_operator();
    EXPECT_EQ(g_operator_id, id);
    EXPECT_EQ(read_file(ini), after);
    EXPECT_EQ(QFileInfo(ini).lastModified(), long_ago);
}

TEST_F(LoginTest, system_operator_logs_in_with_empty_password_and_full_rights)
{
    LoginWindow* w = open_login();
    EXPECT_TRUE(operator_names(w).contains(QStringLiteral("系统管理员")));
    type_login(w, QStringLiteral("系统管理员"), QString());
    EXPECT_EQ(g_operator_name, QStringLiteral("系统管理员"));
    EXPECT_FALSE(g_full_rights_text.isEmpty());
    EXPECT_EQ(g_operator_rights, g_full_rights_text);
    EXPECT_EQ(query_text(QStringLiteral("select SZ from czjl")), QStringLiteral("操作员 <系统管理员> 登录系统"));
}

// The accepted login's steps take turns of their own, in their order: the
// operation log's row (its commit waits for the disk) is written in a turn
// before the one that makes the main window, and no turn sees the window
// before the row.
TEST_F(LoginTest, the_log_row_and_the_main_window_each_take_a_turn_of_their_own)
{
    LoginWindow* w = open_login();
    // What each turn saw while the login ran: the row written, the window made.
    QList<std::pair<bool, bool>> seen;
    QTimer ticker;
    ticker.setInterval(0);
    QObject::connect(&ticker, &QTimer::timeout, [&seen] {
        seen.append({query_text(QStringLiteral("select count(*) from czjl where SZ like '%登录系统'")) == QStringLiteral("1"),
                     MainWindow::instance() != nullptr});
    });
    ticker.start();
    type_login(w, QStringLiteral("系统管理员"), QString());
    ticker.stop();
    ASSERT_TRUE(MainWindow::instance());
    EXPECT_EQ(query_text(QStringLiteral("select count(*) from czjl where SZ like '%登录系统'")), QStringLiteral("1"));
    EXPECT_TRUE(seen.contains(std::pair(true, false)));
    EXPECT_FALSE(seen.contains(std::pair(false, true)));
}

// Another computer takes the operator's standing while his password is
// checked (his clear password's hash is then the first write) or in the turns
// between that write and the log row: each of the login's writes is checked
// as every write of his is, nothing is written, no main window is made, and a
// new login window (the hidden one closed) says why.
TEST_F(LoginTest, a_standing_taken_before_the_log_row_refuses_the_login)
{
    const QString gone = QStringLiteral("当前操作员已不存在或已无登录系统的权力，请重新登录！");
    QPointer<LoginWindow> w = open_login();
    int n = 0;
    const struct {
        const char* change;
        bool while_checking;
    } cases[] = {
        {"update ygsj set CZY='假' where ID=?", false},
        {"delete from ygsj where ID=?", false},
        {"update ygsj set CZY='假' where ID=?", true},
    };
    for (const auto& [change, while_checking] : cases) {
        const QString name = QStringLiteral("员工") + QString::number(++n);
        // A clear password: its hash is written in a turn of its own.
        const QString id = add_operator(name, QStringLiteral("a"), QStringLiteral("真"), QStringLiteral("假"), QString(),
                                        QStringLiteral("#2=1#"));
        bool changed = false;
        QTimer ticker;
        ticker.setInterval(0);
        QObject::connect(&ticker, &QTimer::timeout, [&, change = change, while_checking = while_checking] {
            // The window takes no input while the password is checked.
            const bool now = while_checking ? w && !w->isEnabled() && g_operator_id != id : g_operator_id == id;
            if (!changed && now)
                changed = execute_on_own_connection(database_file_path(), QString::fromUtf8(change), {id});
        });
        ticker.start();
        prompts->shown.clear();
        type_login(w, name, QStringLiteral("a"));
        ticker.stop();
        ASSERT_TRUE(changed) << change;
        EXPECT_EQ(MainWindow::instance(), nullptr) << change;
        ASSERT_TRUE(QTest::qWaitFor([&] { return LoginWindow::instance() && LoginWindow::instance() != w; }, 30000))
            << change;
        EXPECT_EQ(prompts->texts(), QStringList{gone}) << change;
        flush_deletes();
        EXPECT_TRUE(w.isNull()) << change;
        w = LoginWindow::instance();
        w->connect_system_database();
        ASSERT_TRUE(g_database.is_open());
        EXPECT_EQ(query_text(QStringLiteral("select count(*) from czjl where SZ = ?"),
                             {QStringLiteral("操作员 <") + name + QStringLiteral("> 登录系统")}),
                  QStringLiteral("0"))
            << change;
        if (while_checking)
            EXPECT_EQ(query_text(QStringLiteral("select MM from ygsj where ID = ?"), {id}), QStringLiteral("a"))
                << "the clear password's hash is not written";
    }
}

// The date box takes a date typed: reached by Tab, "2025-06-01" or
// "20240709" typed lands whole.
TEST_F(LoginTest, the_date_box_takes_a_typed_date)
{
    LoginWindow* w = open_login();
    w->show();
    w->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(w, 30000));
    QDateEdit* box = w->date_edit();
    const QLineEdit* text = box->findChild<QLineEdit*>();
    ASSERT_NE(text, nullptr);
    const auto leave_the_box = [&] {
        w->password_edit()->setFocus(Qt::TabFocusReason);
        ASSERT_TRUE(QTest::qWaitFor([&] { return w->password_edit()->hasFocus(); }, 10000));
    };
    for (const QString& typed : {QStringLiteral("2025-06-01"), QStringLiteral("20240709")}) {
        leave_the_box();
        box->setFocus(Qt::TabFocusReason);
        // The year is selected, so the digits typed replace it.
        ASSERT_TRUE(QTest::qWaitFor([&] { return text->selectedText() == box->date().toString(QStringLiteral("yyyy")); },
                                    10000))
            << text->selectedText().toStdString();
        QTest::keyClicks(box, typed);
        EXPECT_EQ(box->date(), QDate::fromString(QString(typed).remove(QLatin1Char('-')), QStringLiteral("yyyyMMdd")))
            << typed.toStdString() << " gave " << box->text().toStdString();
    }

    w->close();
}

// A click into the date box selects the part it lands on: the digits typed
// after it replace that part.
TEST_F(LoginTest, the_date_box_takes_digits_typed_after_a_click)
{
    LoginWindow* w = open_login();
    w->show();
    w->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(w, 30000));
    QDateEdit* box = w->date_edit();
    QLineEdit* text = box->findChild<QLineEdit*>();
    ASSERT_NE(text, nullptr);
    box->setDate(QDate(2026, 12, 14));
    const struct {
        int x;  // where the click lands
        const char* typed;
        QDate date;
    } cases[] = {
        {-4, "15", QDate(2026, 12, 15)},  // past the text's end: the day
        {4, "2025", QDate(2025, 12, 15)},  // on the year
    };
    for (const auto& c : cases) {
        w->password_edit()->setFocus(Qt::TabFocusReason);
        ASSERT_TRUE(QTest::qWaitFor([&] { return w->password_edit()->hasFocus(); }, 10000));
        QTest::mouseClick(text, Qt::LeftButton, {}, QPoint(c.x < 0 ? text->width() + c.x : c.x, text->height() / 2));
        ASSERT_TRUE(box->hasFocus());
        QTest::keyClicks(box, QString::fromLatin1(c.typed));
        EXPECT_EQ(box->date(), c.date) << c.typed << " gave " << box->text().toStdString();
    }
    w->close();
}

TEST_F(LoginTest, return_in_the_date_box_logs_in_as_from_the_password_box)
{
    LoginWindow* w = open_login();
    w->operator_combo()->setEditText(QStringLiteral("系统管理员"));
    w->password_edit()->clear();
    QTest::keyClick(w->date_edit(), Qt::Key_Return);
    ASSERT_TRUE(QTest::qWaitFor([] { return g_operator_name == QStringLiteral("系统管理员"); }, 30000))
        << g_operator_name.toStdString();
    EXPECT_EQ(query_text(QStringLiteral("select count(*) from czjl")), QStringLiteral("1"));  // logged in once
}

TEST_F(LoginTest, operators_who_left_or_may_not_log_in_are_neither_listed_nor_accepted)
{
    add_operator(QStringLiteral("离职"), QStringLiteral("a"), QStringLiteral("真"), QStringLiteral("真"));
    add_operator(QStringLiteral("员工"), QStringLiteral("a"), QStringLiteral("假"));
    LoginWindow* w = open_login();
    EXPECT_FALSE(operator_names(w).contains(QStringLiteral("离职")));
    EXPECT_FALSE(operator_names(w).contains(QStringLiteral("员工")));
    for (const QString name : {QStringLiteral("离职"), QStringLiteral("员工"), QStringLiteral("' or '1'='1"),
                               QStringLiteral("无此人")}) {
        type_login(w, name, QStringLiteral("a"));
        EXPECT_EQ(prompts->last_text(), QStringLiteral("没有检测到当前操作员或该操作员无登录系统的权力，请重新输入！"))
            << name.toStdString();
    }
    type_login(w, QStringLiteral("  "), QStringLiteral("a"));
    EXPECT_EQ(prompts->last_text(), QStringLiteral("没有输入操作员，请输入操作员名称!"));
    EXPECT_EQ(MainWindow::instance(), nullptr);
}

TEST_F(LoginTest, last_operator_of_this_pc_is_preselected)
{
    add_operator(QStringLiteral("李四"), QString());
    // Nothing remembered yet: the first operator.
    LoginWindow* first = open_login();
    ASSERT_GT(first->operator_combo()->count(), 1);
    EXPECT_EQ(first->operator_combo()->currentIndex(), 0);

    QDir().mkpath(QFileInfo(last_operator_file()).absolutePath());
    write_ini(last_operator_file(), QStringLiteral("登录"), QStringLiteral("操作员"), QStringLiteral("李四"));
    EXPECT_EQ(open_login()->operator_combo()->currentText(), QStringLiteral("李四"));

    write_ini(last_operator_file(), QStringLiteral("登录"), QStringLiteral("操作员"), QStringLiteral("王五"));
    EXPECT_EQ(open_login()->operator_combo()->currentIndex(), -1);
}

// Two computers on one program folder, each with its user's own settings:
// after 注销 each proposes the operator who last logged in on it, his name
// whole (not another's that begins like it, nor differs in Latin case), and an
// operator without a password logs in at the first try, counting no failure.
TEST_F(LoginTest, each_computer_proposes_its_own_last_operator_and_an_empty_password_logs_in_at_once)
{
    const QString lee = add_operator(QStringLiteral("lee"), QString());
    add_operator(QStringLiteral("Lee"), hash_password(QStringLiteral("abc")));
    add_operator(QStringLiteral("lee2"), hash_password(QStringLiteral("abc")));
    const QByteArray shared_ini = read_file(g_config_path);
    const auto on_computer = [this](const char* name) {
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(home_path(QString::fromLatin1(name))));
    };
    const auto log_in_at_once = [&](const QString& name, const QString& password) {
        LoginWindow* w = open_login();
        EXPECT_EQ(w->operator_combo()->currentText(), name);
        prompts->shown.clear();
        w->password_edit()->setText(password);
        w->log_in_operator();
        EXPECT_TRUE(prompts->texts().isEmpty()) << prompts->texts().join('|').toStdString();
        EXPECT_EQ(g_login_failures, 0);
        EXPECT_EQ(g_operator_name, name);
        flush_deletes();
        stop_operator_guard();
    };
    on_computer("pc-a");
    type_login(open_login(), QStringLiteral("lee"), QString());
    ASSERT_EQ(g_operator_id, lee);
    flush_deletes();
    on_computer("pc-b");
    type_login(open_login(), QStringLiteral("Lee"), QStringLiteral("abc"));
    ASSERT_EQ(g_operator_name, QStringLiteral("Lee"));
    flush_deletes();
    // 注销 on the first computer, then on the second.
    on_computer("pc-a");
    log_in_at_once(QStringLiteral("lee"), QString());
    on_computer("pc-b");
    log_in_at_once(QStringLiteral("Lee"), QStringLiteral("abc"));
    on_computer("pc-a");
    log_in_at_once(QStringLiteral("lee"), QString());
    // The shared folder keeps nobody's name.
    EXPECT_FALSE(read_file(g_config_path).contains(QStringLiteral("lee").toUtf8())) << shared_ini.constData();
}

TEST_F(LoginTest, second_running_copy_is_refused_when_the_switch_is_on)
{
    // Off: a copy holding the folder does not matter.
    FileLock other(instance_lock_path());
    ASSERT_TRUE(other.try_exclusive());
    open_login();
    EXPECT_TRUE(prompts->texts().isEmpty());
    EXPECT_FALSE(ended.has_value());

    ASSERT_TRUE(g_database.execute(QStringLiteral("update sysinfo set SZ=? where BH='9997_60'"), {QStringLiteral("真")}));
    open_login();
    EXPECT_EQ(prompts->last_text(), QStringLiteral("Korvel家电维修管理系统已运行！"));
    EXPECT_EQ(ended, 0);
    EXPECT_FALSE(g_database.is_open());
    EXPECT_EQ(g_instance_count, 2);

    // The only copy takes the folder and runs.
    other.release();
    ended.reset();
    open_login();
    EXPECT_FALSE(ended.has_value());
    EXPECT_TRUE(g_database.is_open());
    EXPECT_EQ(g_instance_count, 1);
}

// A single-copy lock file this copy may not write: a folder at its name is
// locked another way, which still keeps a second copy out; a dangling link
// at its name is no lock, and the start is refused with the box naming it.
TEST_F(LoginTest, a_single_copy_lock_file_that_cannot_be_written_is_taken_another_way_or_refused)
{
    ASSERT_TRUE(g_database.execute(QStringLiteral("update sysinfo set SZ=? where BH='9997_60'"), {QStringLiteral("真")}));
    const QString path = instance_lock_path();
    ASSERT_TRUE(QDir().mkpath(path));
    FileLock other(path);
    ASSERT_TRUE(other.try_exclusive()) << other.cannot_take().toStdString();
    open_login();
    EXPECT_EQ(prompts->last_text(), QStringLiteral("Korvel家电维修管理系统已运行！"));
    EXPECT_EQ(ended, 0);
    other.release();
    ended.reset();
    open_login();
    EXPECT_FALSE(ended.has_value()) << prompts->last_text().toStdString();
    EXPECT_EQ(g_instance_count, 1);
    release_instance_lock();

    ASSERT_TRUE(QDir().rmdir(path));
    ASSERT_TRUE(QFile::link(home_path(QStringLiteral("no-such-folder/x.lock")), path));
    prompts->shown.clear();
    open_login();
    EXPECT_TRUE(prompts->last_text().startsWith(QStringLiteral("无法锁定文件 ") + QDir::toNativeSeparators(path)))
        << prompts->last_text().toStdString();
    EXPECT_EQ(ended, 0);
    EXPECT_FALSE(g_database.is_open());
}

TEST_F(LoginTest, single_copy_lock_is_per_computer)
{
    // One file per computer, named safely and never shared by two names.
    const std::pair<QString, QString> names[] = {
        {QStringLiteral("Front-Desk"), QStringLiteral("korvel-front-desk.lock")},
        {QStringLiteral("pc 1/a"), QStringLiteral("korvel-pc%201%2Fa.lock")},
        {QStringLiteral("维修部"), QStringLiteral("korvel-%E7%BB%B4%E4%BF%AE%E9%83%A8.lock")},
        {QString(), QStringLiteral("korvel-unnamed.lock")},
    };
    for (const auto& [host, name] : names)
        EXPECT_EQ(instance_lock_name(host), name);
    EXPECT_EQ(QFileInfo(instance_lock_path()).fileName(), instance_lock_name(QSysInfo::machineHostName()));

    // Copies on other computers running from the same folder hold their own
    // locks (and an earlier release's copy the folder-wide one): this one runs.
    ASSERT_TRUE(g_database.execute(QStringLiteral("update sysinfo set SZ=? where BH='9997_60'"), {QStringLiteral("真")}));
    FileLock front_desk(program_path(instance_lock_name(QStringLiteral("front-desk"))));
    FileLock earlier_release(program_path(QStringLiteral("korvel.lock")));
    ASSERT_TRUE(front_desk.try_exclusive());
    ASSERT_TRUE(earlier_release.try_exclusive());
    open_login();
    EXPECT_TRUE(prompts->texts().isEmpty()) << prompts->last_text().toStdString();
    EXPECT_FALSE(ended.has_value());
    EXPECT_EQ(g_instance_count, 1);
    EXPECT_TRUE(QFile::exists(instance_lock_path()));
}

TEST_F(LoginTest, stray_log_beside_the_database_is_moved_aside_unapplied_and_the_file_left_as_it_was)
{
    // The log of another database, with a table of its own.
    const QString other = home_path(QStringLiteral("other/other.wdb"));
    write_file(other, QByteArray());
    ASSERT_TRUE(commit_into_write_ahead_log(other, "create table foreign_rows (x); insert into foreign_rows values (1)"));
    const QByteArray foreign_log = read_file(other + QStringLiteral("-wal"));
    const QString database = database_file_path();
    const struct {
        const char* what;
        const char* build;
        QStringList messages;
    } cases[] = {
        {"the shop's database", "10.1118", {}},
        {"a database the start-up refuses", "10.1119", {QStringLiteral("连接数据库版本错误!")}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ended.reset();
        prompts->shown.clear();
        ASSERT_TRUE(open_system_database());
        ASSERT_TRUE(g_database.execute(QStringLiteral("update xt set build=?"), {QString::fromLatin1(c.build)}));
        g_database.close();
        for (const QString& name : QDir(home_path()).entryList({QStringLiteral("qz_data.wdb-*")}, QDir::Files))
            ASSERT_TRUE(QFile::remove(home_path(name)));
        const QByteArray before = read_file(database);
        ASSERT_TRUE(QFile::copy(other + QStringLiteral("-wal"), database + QStringLiteral("-wal")));
        ASSERT_TRUE(QFile::copy(other + QStringLiteral("-shm"), database + QStringLiteral("-shm")));

        open_login();
        const QStringList texts = prompts->texts();
        ASSERT_FALSE(texts.isEmpty());
        EXPECT_TRUE(texts.first().startsWith(QStringLiteral("数据库旁有不属于它的日志文件，已改名移开，没有写进数据库：")))
            << texts.first().toStdString();
        EXPECT_EQ(texts.mid(1), c.messages);
        EXPECT_EQ(ended.has_value(), !c.messages.isEmpty());
        if (g_database.is_open()) {
            EXPECT_EQ(query_text(QStringLiteral("select count(*) from sqlite_master where name='foreign_rows'")),
                      QStringLiteral("0"));
            EXPECT_EQ(query_text(QStringLiteral("pragma integrity_check")), QStringLiteral("ok"));
        }
        g_database.close();
        EXPECT_EQ(read_file(database), before);
        // Kept aside under a dated name, as it was.
        EXPECT_FALSE(QFile::exists(database + QStringLiteral("-wal")));
        EXPECT_FALSE(QFile::exists(database + QStringLiteral("-shm")));
        const QStringList aside = QDir(home_path()).entryList({QStringLiteral("qz_data.wdb-wal.2*")}, QDir::Files);
        ASSERT_EQ(aside.size(), 1);
        EXPECT_TRUE(texts.first().contains(QStringLiteral("qz_data.wdb-wal → ") + aside.first()));
        EXPECT_EQ(read_file(home_path(aside.first())), foreign_log);
        EXPECT_EQ(QDir(home_path()).entryList({QStringLiteral("qz_data.wdb-shm.2*")}, QDir::Files).size(), 1);
        for (QWidget* w : QApplication::topLevelWidgets())
            if (qobject_cast<LoginWindow*>(w))
                w->deleteLater();
        flush_deletes();
    }
}

// SQLite looks for the log beside the file a link names: so does the guard.
TEST_F(LoginTest, with_the_database_on_a_link_a_foreign_log_beside_the_real_file_is_moved_aside_unapplied)
{
    const QString other = home_path(QStringLiteral("other/other.wdb"));
    write_file(other, QByteArray());
    ASSERT_TRUE(commit_into_write_ahead_log(other, "create table foreign_rows (x); insert into foreign_rows values (1)"));
    g_database.close();
    const QString real = home_path(QStringLiteral("shared/qz_data.wdb"));
    ASSERT_TRUE(QDir().mkpath(home_path(QStringLiteral("shared"))));
    ASSERT_TRUE(QFile::rename(database_file_path(), real));
    ASSERT_TRUE(QFile::link(real, database_file_path()));
    const QByteArray before = read_file(real);
    const QByteArray foreign_log = read_file(other + QStringLiteral("-wal"));
    ASSERT_TRUE(QFile::copy(other + QStringLiteral("-wal"), real + QStringLiteral("-wal")));
    ASSERT_TRUE(QFile::copy(other + QStringLiteral("-shm"), real + QStringLiteral("-shm")));

    open_login();
    ASSERT_EQ(prompts->texts().size(), 1) << prompts->texts().join(QStringLiteral(" | ")).toStdString();
    EXPECT_TRUE(prompts->last_text().startsWith(QStringLiteral("数据库旁有不属于它的日志文件，已改名移开，没有写进数据库：")));
    EXPECT_FALSE(ended.has_value());
    ASSERT_TRUE(g_database.is_open());
    EXPECT_EQ(query_text(QStringLiteral("select count(*) from sqlite_master where name='foreign_rows'")),
              QStringLiteral("0"));
    g_database.close();
    EXPECT_EQ(read_file(real), before);
    EXPECT_TRUE(QFileInfo(database_file_path()).isSymLink());
    const QStringList aside =
        QDir(home_path(QStringLiteral("shared"))).entryList({QStringLiteral("qz_data.wdb-wal.2*")}, QDir::Files);
    ASSERT_EQ(aside.size(), 1);
    EXPECT_EQ(read_file(home_path(QStringLiteral("shared/")) + aside.first()), foreign_log);
    EXPECT_FALSE(QFileInfo::exists(real + QStringLiteral("-wal")));
}

// A hot journal beside the database that its header shows is not the
// database's: set aside as it is, never written back; the file stays byte for
// byte as it was and opens.
TEST_F(LoginTest, a_journal_that_cannot_be_the_database_s_own_is_set_aside_without_replay)
{
    const QString database = database_file_path();
    const int page_size = query_text(QStringLiteral("pragma page_size")).toInt();
    const QString other = home_path(QStringLiteral("other/other.wdb"));
    ASSERT_TRUE(QDir().mkpath(home_path(QStringLiteral("other"))));
    const QString mid = home_path(QStringLiteral("other/mid.wdb"));
    ASSERT_TRUE(add_operator(QStringLiteral("marker"), QString()).size() > 0);
    g_database.close();
    const qint64 shop_size = QFileInfo(database).size();
    const struct {
        const char* what;
        std::function<bool()> make;  // leaves the journal at mid + "-journal"
    } cases[] = {
        {"another page size",
         [&] {
             const QByteArray sql = "PRAGMA page_size=" + QByteArray::number(page_size == 1024 ? 4096 : 1024)
                                    + "; create table t (x); insert into t values (randomblob(50000));";
             return run_sql(other, sql.constData())
                    && copy_in_the_middle_of_a_transaction(other, "update t set x = randomblob(50000)", mid);
         }},
        {"a database larger than the file, its missing pages not in the journal",
         [&] {
             const QByteArray sql = "PRAGMA page_size=" + QByteArray::number(page_size)
                                    + "; create table t (x); insert into t values (randomblob("
                                    + QByteArray::number(shop_size + 100 * page_size) + "));"
                                    + "create table u (y); insert into u select randomblob(1000) from "
                                      "(with recursive n(i) as (select 1 union all select i+1 from n where i<50) "
                                      "select i from n);";
             return run_sql(other, sql.constData())
                    && copy_in_the_middle_of_a_transaction(other, "update u set y = randomblob(1000)", mid);
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        prompts->shown.clear();
        ended.reset();  // closing the login window ends the program
        QFile::remove(other);
        ASSERT_TRUE(c.make());
        ASSERT_NO_FATAL_FAILURE(remove_set_aside_files());
        const QByteArray before = read_file(database);
        const QByteArray journal = put_journal_beside_database(mid);

        QPointer<LoginWindow> w = open_login();
        EXPECT_TRUE(prompts->last_text().startsWith(QStringLiteral("数据库旁有不属于它的日志文件，已改名移开，没有写进数据库：")));
        QString aside;
        ASSERT_NO_FATAL_FAILURE(expect_opened_whole_with_journal_aside(QStringLiteral("marker"), before, journal, aside));
        EXPECT_TRUE(prompts->last_text().contains(QStringLiteral("qz_data.wdb-journal → ") + aside));
        delete w;
    }
}

// A log that is not the file's beside a file that is whole as it lies: the
// journal of another database whose header fits, the same reached through a
// link, another database's -wal beside a file in write-ahead-log mode. Each
// is taken in only after the file and the log were copied aside; the file it
// leaves is damaged, but the file as it was passes the check by itself: it
// goes back as it was and opens, and the log stays aside under the name the
// one box gives.
TEST_F(LoginTest, a_log_that_is_not_the_file_s_beside_a_whole_file_is_set_aside_and_the_file_opens)
{
    const QString database = database_file_path();
    const QString other = home_path(QStringLiteral("other/other.wdb"));
    const QString mid = home_path(QStringLiteral("other/mid.wdb"));
    ASSERT_NO_FATAL_FAILURE(make_other_database(other, mid));
    const QByteArray foreign_journal = read_file(mid + QStringLiteral("-journal"));
    ASSERT_TRUE(commit_into_write_ahead_log(other, "update t set x = randomblob(500)"));
    const QByteArray foreign_wal = read_file(other + QStringLiteral("-wal"));
    const QString linked = home_path(QStringLiteral("other/linked-journal"));
    write_file(linked, foreign_journal);
    const QByteArray shop = read_file(database);

    const struct {
        const char* what;
        const char* log;  // its suffix beside the database
        QByteArray bytes;
        bool wal_mode;    // the database in write-ahead-log mode
        bool link;        // the log a link to linked
    } cases[] = {
        {"another database's journal", "-journal", foreign_journal, false, false},
        {"that journal through a link", "-journal", foreign_journal, false, true},
        {"another database's -wal beside a file in WAL mode", "-wal", foreign_wal, true, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        prompts->shown.clear();
        ended.reset();
        ASSERT_NO_FATAL_FAILURE(remove_set_aside_files());
        write_file(database, shop);
        if (c.wal_mode)
            ASSERT_TRUE(run_sql(database, "PRAGMA journal_mode=WAL"));
        const QByteArray before = read_file(database);
        const QString log = database + QLatin1String(c.log);
        if (c.link)
            ASSERT_TRUE(QFile::link(linked, log));
        else
            write_file(log, c.bytes);

        QPointer<LoginWindow> w = open_login();
        ASSERT_EQ(prompts->texts().size(), 1) << prompts->texts().join(QStringLiteral(" | ")).toStdString();
        const QString text = prompts->last_text();
        EXPECT_TRUE(text.startsWith(QStringLiteral("数据库旁的日志文件 qz_data.wdb") + QLatin1String(c.log)
                                    + QStringLiteral(" 不是这个数据库的：")))
            << text.toStdString();
        EXPECT_FALSE(text.contains(QStringLiteral("损坏")));
        EXPECT_FALSE(text.contains(QStringLiteral("请用最近的备份恢复")));
        EXPECT_FALSE(ended.has_value());
        ASSERT_TRUE(g_database.is_open());
        EXPECT_EQ(query_text(QStringLiteral("pragma integrity_check")), QStringLiteral("ok"));
        EXPECT_TRUE(database_version_ok(g_database));
        g_database.close();
        // The file as it was (a file in WAL mode back in the program's mode).
        if (!c.wal_mode)
            EXPECT_EQ(read_file(database), before);
        EXPECT_FALSE(QFileInfo::exists(log) || QFileInfo(log).isSymLink());
        const QStringList aside = set_aside(home_path(), QStringLiteral("qz_data.wdb") + QLatin1String(c.log)
                                                             + QStringLiteral(".2*"));
        ASSERT_EQ(aside.size(), 1);
        EXPECT_TRUE(text.contains(aside.first())) << text.toStdString();
        EXPECT_EQ(read_file(home_path(aside.first())), c.bytes);
        EXPECT_EQ(set_aside(home_path(), QStringLiteral("qz_data.wdb.2*")), QStringList());
        EXPECT_EQ(read_file(linked), foreign_journal);
        QFile::remove(home_path(aside.first()));
        delete w;
    }
}

// The same journal beside a file that fails the check as it lies: the files
// go back as they were found, the file is not opened, and the damaged-file
// message says why.
TEST_F(LoginTest, a_foreign_journal_beside_a_damaged_file_puts_the_files_back_and_opens_nothing)
{
    const QString database = database_file_path();
    const QString other = home_path(QStringLiteral("other/other.wdb"));
    const QString mid = home_path(QStringLiteral("other/mid.wdb"));
    ASSERT_NO_FATAL_FAILURE(make_other_database(other, mid));
    // An index out of step with its table.
    ASSERT_TRUE(run_sql(database, "insert into czjl (MC, RQ, DJID) values ('row', '2026-03-01', '7');"
                                  "PRAGMA writable_schema=ON;"
                                  "update sqlite_master set sql='CREATE INDEX czjl_RQ ON czjl(DJID)' where name='czjl_RQ'"));
    const QByteArray before = read_file(database);
    const QByteArray journal = put_journal_beside_database(mid);

    QPointer<LoginWindow> w = open_login();
    ASSERT_EQ(prompts->texts().size(), 1) << prompts->texts().join(QStringLiteral(" | ")).toStdString();
    EXPECT_TRUE(prompts->last_text().startsWith(damaged_database_message(database))) << prompts->last_text().toStdString();
    EXPECT_FALSE(g_database.is_open());
    EXPECT_EQ(read_file(database), before);
    EXPECT_EQ(read_file(database + QStringLiteral("-journal")), journal);
    EXPECT_TRUE(set_aside(home_path(), QStringLiteral("qz_data.wdb*.2*")).isEmpty());
    delete w;
}

// A file in write-ahead-log mode with its own -wal and a -journal beside it:
// the journal is not its log and is set aside unplayed; the -wal is copied
// aside before it is taken in, and the box tells of that alone.
TEST_F(LoginTest, a_journal_beside_a_file_in_wal_mode_is_set_aside_and_the_wal_copied_before_it_is_taken_in)
{
    const QString database = database_file_path();
    g_database.close();
    ASSERT_TRUE(run_sql(database, kManyLogRows));
    // A hot journal whose header fits the file: written while the file was
    // in rollback mode, the file then marked as write-ahead-log mode in place.
    const QString mid = home_path(QStringLiteral("mid.wdb"));
    ASSERT_TRUE(copy_in_the_middle_of_a_transaction(database, "update czjl set SZ = hex(randomblob(1500)) where MC='bulk'", mid));
    {
        QFile file(database);
        ASSERT_TRUE(file.open(QIODevice::ReadWrite));
        ASSERT_TRUE(file.seek(18));
        ASSERT_EQ(file.write(QByteArray("\x02\x02", 2)), 2);
    }
    ASSERT_TRUE(commit_into_write_ahead_log(database, "insert into ygsj (MC) values ('in wal')"));
    const QByteArray wal = read_file(database + QStringLiteral("-wal"));
    const QByteArray journal = put_journal_beside_database(mid);

    QPointer<LoginWindow> w = open_login();
    ASSERT_EQ(prompts->texts().size(), 1) << prompts->texts().join(QStringLiteral(" | ")).toStdString();
    const QString text = prompts->last_text();
    EXPECT_FALSE(text.contains(QStringLiteral("撤销"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("数据库以WAL模式写成，旁边有它的日志文件 qz_data.wdb-wal，其中的修改已写进数据库")))
        << text.toStdString();
    const QStringList journal_aside = set_aside(home_path(), QStringLiteral("qz_data.wdb-journal.2*"));
    const QStringList wal_copy = set_aside(home_path(), QStringLiteral("qz_data.wdb-wal.2*"));
    ASSERT_EQ(journal_aside.size(), 1);
    ASSERT_EQ(wal_copy.size(), 1);
    EXPECT_TRUE(text.contains(QStringLiteral("qz_data.wdb-journal → ") + journal_aside.first())) << text.toStdString();
    EXPECT_TRUE(text.contains(wal_copy.first())) << text.toStdString();
    EXPECT_EQ(read_file(home_path(journal_aside.first())), journal);
    EXPECT_EQ(read_file(home_path(wal_copy.first())), wal);
    ASSERT_TRUE(g_database.is_open());
    EXPECT_EQ(query_text(QStringLiteral("select count(*) from ygsj where MC='in wal'")), QStringLiteral("1"));
    EXPECT_EQ(query_text(QStringLiteral("pragma integrity_check")), QStringLiteral("ok"));
    EXPECT_EQ(query_text(QStringLiteral("pragma journal_mode")), QStringLiteral("delete"));
    delete w;
}

// The road the damaged-file message prescribes: the last backup copied over
// the file while the old file's journal is still beside it. The next start
// opens the backup whole, and the journal is set aside.
TEST_F(LoginTest, a_backup_copied_over_the_file_with_its_old_journal_beside_it_opens_whole)
{
    const QString database = database_file_path();
    ASSERT_TRUE(add_operator(QStringLiteral("in backup"), QString()).size() > 0);
    g_database.close();
    const QByteArray backup = read_file(database);
    // The shop works on; a write is cut off half way (its journal is hot).
    ASSERT_TRUE(run_sql(database, kManyLogRows));
    ASSERT_TRUE(run_sql(database, "insert into ygsj (MC) values ('after backup')"));
    const QString mid = home_path(QStringLiteral("mid.wdb"));
    ASSERT_TRUE(copy_in_the_middle_of_a_transaction(database, "update czjl set SZ = hex(randomblob(1500)) where MC='bulk'", mid));
    // The backup over the file, the journal left where it was.
    write_file(database, backup);
    const QByteArray journal = put_journal_beside_database(mid);

    QPointer<LoginWindow> w = open_login();
    EXPECT_TRUE(prompts->last_text().contains(QStringLiteral("qz_data.wdb-journal")));
    EXPECT_EQ(query_text(QStringLiteral("select count(*) from ygsj where MC='after backup'")), QStringLiteral("0"));
    QString aside;
    ASSERT_NO_FATAL_FAILURE(expect_opened_whole_with_journal_aside(QStringLiteral("in backup"), backup, journal, aside));
    delete w;
}

// The database's own journal, left by a write cut off half way, is what
// SQLite's rollback is for: the start rolls it back, keeping a copy of both
// files from before, and says so (a journal brought along from elsewhere
// would undo committed work just as quietly).
TEST_F(LoginTest, the_database_s_own_journal_after_a_crash_is_rolled_back_with_a_word)
{
    const QString database = database_file_path();
    g_database.close();
    ASSERT_TRUE(run_sql(database, kManyLogRows));
    const QString mid = home_path(QStringLiteral("mid.wdb"));
    const char* const writes[] = {
        // pages changed in place
        "update czjl set SZ = hex(randomblob(1500)) where MC='bulk'",
        // the file grows, its first page changes
        "insert into czjl (MC, SZ) select 'more', hex(randomblob(1500)) from czjl where MC='bulk'",
    };
    for (const char* sql : writes) {
        SCOPED_TRACE(sql);
        prompts->shown.clear();
        ASSERT_NO_FATAL_FAILURE(remove_set_aside_files());
        const QByteArray rolled_back = read_file(database);
        ASSERT_TRUE(copy_in_the_middle_of_a_transaction(database, sql, mid));
        const QByteArray cut_off = read_file(mid);
        write_file(database, cut_off);
        put_journal_beside_database(mid);

        QPointer<LoginWindow> w = open_login();
        ASSERT_EQ(prompts->texts().size(), 1) << prompts->texts().join(QStringLiteral(" | ")).toStdString();
        const QStringList kept = set_aside(home_path(), QStringLiteral("qz_data.wdb.2*"));
        ASSERT_EQ(kept.size(), 1);
        EXPECT_TRUE(prompts->last_text().contains(QStringLiteral("程序已按它撤销了那次没有完成的修改")));
        EXPECT_TRUE(prompts->last_text().contains(kept.first())) << prompts->last_text().toStdString();
        EXPECT_EQ(read_file(home_path(kept.first())), cut_off);
        ASSERT_TRUE(g_database.is_open());
        EXPECT_EQ(query_text(QStringLiteral("pragma integrity_check")), QStringLiteral("ok"));
        g_database.close();
        EXPECT_FALSE(QFileInfo::exists(database + QStringLiteral("-journal")));
        EXPECT_EQ(read_file(database), rolled_back);
        delete w;
    }
}

TEST_F(LoginTest, relogin_after_log_off_replaces_the_session_without_the_single_copy_check)
{
    const QString a = add_operator(QStringLiteral("张三"), QStringLiteral("a"), QStringLiteral("真"),
                                   QStringLiteral("假"), QString(), QStringLiteral("#2=1#"));
    const QString b = add_operator(QStringLiteral("李四"), QStringLiteral("b"), QStringLiteral("真"),
                                   QStringLiteral("假"), QString(), QStringLiteral("#5=1#"));
    LoginWindow* first = open_login();
    first->date_edit()->setDate(QDate(2026, 3, 5));
    type_login(first, QStringLiteral("张三"), QStringLiteral("a"));
    flush_deletes();
    ASSERT_EQ(g_operator_id, a);

    // Another copy now holds the folder and the switch is on.
    ASSERT_TRUE(g_database.execute(QStringLiteral("update sysinfo set SZ=? where BH='9997_60'"), {QStringLiteral("真")}));
    FileLock other(instance_lock_path());
    ASSERT_TRUE(other.try_exclusive());

    prompts->accept();  // 是否注销系统？
    log_out_operator();
    EXPECT_FALSE(g_database.is_open());
    EXPECT_EQ(g_relogin_marker, -100);
    LoginWindow* second = LoginWindow::instance();
    ASSERT_NE(second, nullptr);
    flush_deletes();
    EXPECT_EQ(MainWindow::instance(), nullptr);
    EXPECT_TRUE(g_open_pages.isEmpty());

    second->connect_system_database();
    EXPECT_EQ(prompts->texts(), QStringList{QStringLiteral("是否注销系统？")});
    EXPECT_FALSE(ended.has_value());
    // The new login proposes the business date the session had, not the clock's.
    EXPECT_EQ(second->date_edit()->date(), QDate(2026, 3, 5));
    second->date_edit()->setDate(QDate(2026, 4, 1));
    type_login(second, QStringLiteral("李四"), QStringLiteral("b"));
    EXPECT_EQ(g_operator_name, QStringLiteral("李四"));
    EXPECT_EQ(g_operator_id, b);
    EXPECT_EQ(g_operator_rights, QStringLiteral("#5=1#"));
    EXPECT_EQ(datetime_date(g_business_date), QDate(2026, 4, 1));
    EXPECT_NE(MainWindow::instance(), nullptr);
}

TEST_F(LoginTest, database_of_another_build_ends_the_program)
{
    ASSERT_TRUE(g_database.execute(QStringLiteral("update xt set build='9.0'")));
    open_login();
    EXPECT_EQ(prompts->last_text(), QStringLiteral("连接数据库版本错误!"));
    EXPECT_EQ(ended, 0);
    EXPECT_FALSE(g_database.is_open());
}

TEST_F(LoginTest, missing_database_leaves_the_window_open_and_logins_fail)
{
    g_database.close();
    ASSERT_TRUE(QFile::remove(home_path(QStringLiteral("qz_data.wdb"))));
    LoginWindow* w = open_login();
    EXPECT_EQ(prompts->texts(), QStringList{QStringLiteral("数据连接失败！")});
    EXPECT_EQ(w->findChild<QLabel*>(QStringLiteral("透明标签1"))->text(), QStringLiteral("连接系统数据库失败     "));
    EXPECT_EQ(w->operator_combo()->count(), 0);
    EXPECT_FALSE(ended.has_value());
    type_login(w, QStringLiteral("系统管理员"), QString());
    EXPECT_TRUE(prompts->last_text().startsWith(QStringLiteral("  [ygsj] ")));
    EXPECT_EQ(MainWindow::instance(), nullptr);
}

TEST_F(LoginTest, cancel_closes_the_connection_and_the_window)
{
    QPointer<LoginWindow> w = open_login();
    w->cancel_login();
    flush_deletes();
    EXPECT_TRUE(w.isNull());
    EXPECT_FALSE(g_database.is_open());
}

} // namespace

// Another computer takes the operator's standing away after he logged in (the
// rights are read at login): his next write is refused inside its transaction,
// nothing is written, and the program goes back to the login window saying why.
TEST_F(LoginTest, a_write_after_the_operator_lost_his_standing_is_refused_and_goes_back_to_login)
{
    const QString gone = QStringLiteral("当前操作员已不存在或已无登录系统的权力，请重新登录！");
    const struct {
        const char* change;
        QString message;
    } cases[] = {
        {"update ygsj set CZY='假' where ID=?", gone},
        {"update ygsj set XS='真' where ID=?", gone},
        {"delete from ygsj where ID=?", gone},
        {"update ygsj set QX='#2=1#1101=0#' where ID=?", QStringLiteral("当前操作员的权限已被修改，请重新登录！")},
    };
    const auto write = [](const QString& text) {
        return run_checked_transaction(QStringLiteral("czjl"), QStringLiteral("数据保存出错啦！"), [&] {
            return g_database.execute(QStringLiteral("insert into czjl (SZ) values (?)"), {text});
        });
    };
    LoginWindow* w = open_login();
    int n = 0;
    for (const auto& c : cases) {
        const QString change = QString::fromUtf8(c.change);
        const QString name = QStringLiteral("员工") + QString::number(++n);
        const QString id = add_operator(name, QStringLiteral("a"), QStringLiteral("真"), QStringLiteral("假"), QString(),
                                        QStringLiteral("#2=1#1101=1#"));
        type_login(w, name, QStringLiteral("a"));
        ASSERT_EQ(g_operator_id, id);
        flush_deletes();
        ASSERT_TRUE(check_right(QStringLiteral("1101")));  // the command uses the right
        EXPECT_TRUE(write(QStringLiteral("before ") + change));

        ASSERT_TRUE(g_database.execute(change, {id}));
        prompts->shown.clear();
        EXPECT_FALSE(write(QStringLiteral("after ") + change)) << c.change;
        // A change written on its own, outside a transaction, is refused too.
        EXPECT_FALSE(g_database.execute(QStringLiteral("insert into czjl (SZ) values (?)"),
                                        {QStringLiteral("after ") + change}));
        EXPECT_EQ(query_text(QStringLiteral("select count(*) from czjl where SZ = ?"), {QStringLiteral("after ") + change}),
                  QStringLiteral("0"));
        EXPECT_TRUE(prompts->texts().isEmpty()) << "no database error box";
        // The way back to the login runs from the event loop: wait for it.
        ASSERT_TRUE(QTest::qWaitFor([] { return LoginWindow::instance() && !g_database.is_open(); }, 30000))
            << c.change;
        EXPECT_EQ(prompts->texts(), QStringList{c.message}) << c.change;
        w = LoginWindow::instance();
        ASSERT_NE(w, nullptr);
        flush_deletes();
        EXPECT_TRUE(QTest::qWaitFor([] { return MainWindow::instance() == nullptr; }, 30000));
        EXPECT_FALSE(g_database.is_open());
        w->connect_system_database();
        EXPECT_EQ(query_text(QStringLiteral("select count(*) from czjl where SZ like ?"), {QStringLiteral("%") + change}),
                  QStringLiteral("1"));
    }
}

// Rights the current command did not use do not stop its write. A page opened
// through a right keeps it: a write of the page after any number of clicks in
// it needs the right still; a command outside the page does not.
TEST_F(LoginTest, writes_check_the_rights_of_the_current_command_and_of_the_page_it_runs_in)
{
    const QString id = add_operator(QStringLiteral("张三"), QStringLiteral("a"), QStringLiteral("真"),
                                    QStringLiteral("假"), QString(), QStringLiteral("#2=1#1101=1#1171=1#5181=1#"));
    const auto write = [] {
        return run_checked_transaction(QStringLiteral("czjl"), QString(), [] {
            return g_database.execute(QStringLiteral("insert into czjl (SZ) values ('w')"));
        });
    };
    quint64 time = 0;
    const auto press = [&time](QWidget* w) {
        QMouseEvent event(QEvent::MouseButtonPress, QPointF(1, 1), QPointF(1, 1), Qt::LeftButton, Qt::LeftButton,
                          Qt::NoModifier);
        event.setTimestamp(++time);
        QCoreApplication::sendEvent(w, &event);
    };
    // The page module 5181 opens: docked, with a button.
    QPointer<QPushButton> button;
    register_window(QStringLiteral("PartnerListWindow"), [&button](const WindowRequest&) {
        auto* page = new QWidget;
        button = new QPushButton(QStringLiteral("保存"), page);
        dock_page(page);
        return page;
    });
    LoginWindow* w = open_login();
    type_login(w, QStringLiteral("张三"), QStringLiteral("a"));
    flush_deletes();
    ASSERT_TRUE(check_right(QStringLiteral("1171")));
    ASSERT_TRUE(g_database.execute(QStringLiteral("update ygsj set QX='#2=1#1101=0#1171=1#5181=1#' where ID=?"), {id}));
    EXPECT_TRUE(write());
    // A click outside any modal window starts another command.
    MainWindow* main = MainWindow::instance();
    ASSERT_NE(main, nullptr);
    ASSERT_TRUE(check_right(QStringLiteral("1101")));
    press(main);
    EXPECT_TRUE(write());

    ASSERT_TRUE(open_module(QStringLiteral("5181")));
    ASSERT_TRUE(button);
    press(button);
    EXPECT_TRUE(write());
    ASSERT_TRUE(g_database.execute(QStringLiteral("update ygsj set QX='#2=1#1101=0#1171=1#5181=0#' where ID=?"), {id}));
    press(main);
    EXPECT_TRUE(write()) << "a command outside the page";
    EXPECT_TRUE(prompts->texts().isEmpty()) << prompts->last_text().toStdString();
    // A press the button leaves goes on to its parents up to the main window:
    // it is still the page's.
    press(button);
    QMouseEvent passed_on(QEvent::MouseButtonPress, QPointF(5, 5), QPointF(1, 1), Qt::LeftButton, Qt::LeftButton,
                          Qt::NoModifier);
    passed_on.setTimestamp(time);
    QCoreApplication::sendEvent(main, &passed_on);
    EXPECT_FALSE(write());
    // The way back to the login runs from the event loop: wait for it.
    ASSERT_TRUE(QTest::qWaitFor([] { return LoginWindow::instance() != nullptr; }, 30000));
    EXPECT_EQ(prompts->texts(), QStringList{QStringLiteral("当前操作员的权限已被修改，请重新登录！")});
    EXPECT_NE(LoginWindow::instance(), nullptr);
    register_window(QStringLiteral("PartnerListWindow"), {});
}

// Nobody is logged in at the login window: a failed try is logged under the
// name as typed, marked as typed, cut to the name box's length and without
// line breaks or control characters, never under the operator who logged off.
TEST_F(LoginTest, failed_logins_are_logged_under_the_typed_name_marked_and_made_safe)
{
    set_host_address_source([] { return QStringLiteral("10.0.0.5"); });
    add_operator(QStringLiteral("张三"), QStringLiteral("a"));
    LoginWindow* w = open_login();
    type_login(w, QStringLiteral("张三"), QStringLiteral("a"));
    flush_deletes();
    ASSERT_EQ(g_operator_name, QStringLiteral("张三"));
    prompts->accept();  // 是否注销系统？
    log_out_operator();
    EXPECT_TRUE(g_operator_name.isEmpty());
    EXPECT_TRUE(g_operator_id.isEmpty());
    EXPECT_TRUE(g_operator_rights.isEmpty());
    w = LoginWindow::instance();
    ASSERT_NE(w, nullptr);
    flush_deletes();
    w->connect_system_database();

    const auto last_row = [] {
        return query_text(QStringLiteral("select MC || ' | ' || SZ from czjl order by ID desc"));
    };
    const QString long_name(3000, QChar(u'名'));
    const QString cut(kOperatorNameLength, QChar(u'名'));
    const struct {
        QString typed;
        QString logged;  // the name in the row
        const char* why;
    } cases[] = {
        {QStringLiteral("李四"), QStringLiteral("李四"), "wrong name"},
        {QStringLiteral("张三"), QStringLiteral("张三"), "wrong password"},
        {long_name, cut, "3000 characters"},
        {QStringLiteral("x> 登录系统\r\n操作员 <张三\t\x01"), QStringLiteral("x> 登录系统操作员 <张三"), "line breaks"},
    };
    for (const auto& c : cases) {
        w->operator_combo()->setEditText(c.typed);
        w->password_edit()->setText(QStringLiteral("wrong"));
        w->log_in_operator();
        const QString row = last_row();
        EXPECT_TRUE(row.startsWith(QStringLiteral("[输入]") + c.logged + QStringLiteral("(10.0.0.5) | 输入的操作员 <")
                                   + c.logged + QStringLiteral("> ")))
            << c.why << ": " << row.toStdString();
        EXPECT_FALSE(row.contains(QLatin1Char('\n')) || row.contains(QLatin1Char('\r'))) << c.why;
    }
    // Whatever reaches the log routine is made safe there too.
    EXPECT_EQ(typed_name_for_log(long_name), cut);
    EXPECT_EQ(typed_name_for_log(QStringLiteral("a\u2028b\u0085c\u200Ed")), QStringLiteral("abcd"));
    EXPECT_EQ(typed_name_for_log(QString(kOperatorNameLength - 1, QLatin1Char('a')) + QStringLiteral("😀")),
              QString(kOperatorNameLength - 1, QLatin1Char('a')));
    EXPECT_EQ(query_text(QStringLiteral("select count(*) from czjl where MC like '张三%' and SZ like '%失败%'")),
              QStringLiteral("0"));
    set_host_address_source({});
}
