/*
 * Tests the exit flow. Closing the main window opens an ExitDialog, whose answer is kept in
 * g_exit_choice (3 for cancel, 1 for backup then exit), and finish_exit acts on that choice. A
 * backup goes to exit_backup_path for the business day inside the folder in g_settings[16]. The
 * folder falls back to one under the program's home when that setting is empty. A failed or
 * cancelled exit keeps both the main window and the database connection.
 */
#include "app_frame/datetime.h"
#include "app_frame/exit_dialog.h"
#include "app_frame/main_window.h"
#include "app_frame/session.h"
#include "app_frame/startup.h"
#include "storage/backup.h"
#include "session_fixture.h"
#include "app_frame/backup_commands.h"

#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QTest>
#include <QTimer>
#include <QPointer>
#include <QPushButton>

namespace {

// The prompt for a missing folder at backup time. Its bracket style differs from the label text
// the dialog shows.
const QString kMissingFolder = QStringLiteral("备份目录不存在！请在〔系统管理〕－〔系统设置〕里设置备份目录");

class ExitTest : public SessionTest {
protected:
    void SetUp() override
    {
        SessionTest::SetUp();
        g_operator_name = QStringLiteral("系统管理员");
        // Held in a QPointer, so a test can see whether closing it deleted it.
        main = new MainWindow;
    }

    // Gives the path the dialog is expected to show and write, for the business day.
    QString exit_backup_today(const QString& folder)
    {
        return exit_backup_path(folder, business_day());
    }

    QPointer<MainWindow> main;
};

TEST_F(ExitTest, cancel_keeps_the_main_window_and_the_connection)
{
    answer_exit_dialog(QStringLiteral("取消"));
    main->close();
    flush_deletes();
    EXPECT_FALSE(main.isNull());
    // Cancel leaves choice 3. The main window survives the pending deletes and the connection
    // stays open.
    EXPECT_EQ(g_exit_choice, 3);
    EXPECT_TRUE(g_database.is_open());

    // The choice stays: a later dialog closed by its close box does nothing.
    ExitDialog again;
    // Because choice 3 is kept, closing a later dialog by its close box is refused.
    EXPECT_FALSE(again.close());
    EXPECT_TRUE(g_database.is_open());
}

TEST_F(ExitTest, escape_cancels_and_only_the_close_box_ends_without_asking)
{
    // The zero-delay timer runs once the dialog's event loop is spinning and presses Escape on the
    // visible ExitDialog.
    QTimer::singleShot(0, [] {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* d = qobject_cast<ExitDialog*>(w); d && d->isVisible())
                QTest::keyClick(d, Qt::Key_Escape);
    });
    main->close();
    flush_deletes();
    EXPECT_FALSE(main.isNull());
    EXPECT_EQ(g_exit_choice, 3);
    EXPECT_TRUE(g_database.is_open());
    EXPECT_TRUE(prompts->texts().isEmpty());
}

TEST_F(ExitTest, exit_without_backup_closes_the_connection_and_the_main_window)
{
    answer_exit_dialog(QStringLiteral("不备份退出"));
    main->close();
    flush_deletes();
    EXPECT_TRUE(main.isNull());
    EXPECT_FALSE(g_database.is_open());
}

TEST_F(ExitTest, close_box_on_the_first_exit_ends_without_backup)
{
    // On a first exit the close box is accepted, and finish_exit ends without a backup or any
    // prompt.
    ExitDialog dialog;
    EXPECT_TRUE(dialog.close());
    EXPECT_TRUE(finish_exit());
    EXPECT_FALSE(g_database.is_open());
    EXPECT_TRUE(prompts->texts().isEmpty());
}

TEST_F(ExitTest, missing_backup_folder_shows_the_link_and_a_backup_exit_keeps_running)
{
    // The backup folder points to a path that does not exist.
    g_settings[16] = home_path(QStringLiteral("nowhere"));
    {
        ExitDialog dialog;
        EXPECT_EQ(dialog.findChild<QLabel*>(QStringLiteral("标签3"))->text(),
                  QStringLiteral("备份目录不存在！请在[系统管理][系统设置]里设置退出备份目录"));
        // The 超级按钮1 button that opens the settings is shown only while the folder is missing.
        EXPECT_FALSE(dialog.findChild<QPushButton*>(QStringLiteral("超级按钮1"))->isHidden());
    }
    QString opened;
    set_module_opener([&](const QString& code) { opened = code; });
    ExitDialog dialog;
    // Opens module 1121 and asks for its settings tab 5.
    dialog.open_backup_settings();
    EXPECT_EQ(opened, QStringLiteral("1121"));
    EXPECT_EQ(g_settings_start_tab, 5);

    // Backing up with no folder shows kMissingFolder and keeps everything running.
    answer_exit_dialog(QStringLiteral("备份后退出"));
    main->close();
    flush_deletes();
    EXPECT_FALSE(main.isNull());
    EXPECT_TRUE(g_database.is_open());
    EXPECT_EQ(prompts->texts(), QStringList{kMissingFolder});
}

TEST_F(ExitTest, backup_then_exit_writes_the_day_backup_into_the_folder)
{
    ASSERT_TRUE(QDir().mkpath(home_path(QStringLiteral("bak"))));
    g_settings[16] = home_path(QStringLiteral("bak"));
    const QString target = exit_backup_today(g_settings[16]);
    ExitDialog dialog;
    EXPECT_EQ(dialog.findChild<QLabel*>(QStringLiteral("标签3"))->text(), QStringLiteral("备份位置：") + target);
    // With the folder present, the label names the target file and the settings button is hidden.
    EXPECT_TRUE(dialog.findChild<QPushButton*>(QStringLiteral("超级按钮1"))->isHidden());

    answer_exit_dialog(QStringLiteral("备份后退出"));
    main->close();
    flush_deletes();
    EXPECT_TRUE(main.isNull());
    EXPECT_FALSE(g_database.is_open());
    EXPECT_EQ(prompts->texts(), QStringList{QStringLiteral("备份成功！")});
    // The written copy must pass the database file check.
    EXPECT_EQ(check_database_file(target), DatabaseFileCheck::Ok);
    // The name is the folder, the platform separator, an underscore, the date, and obrn.wak.
    EXPECT_TRUE(target.startsWith(QDir::toNativeSeparators(g_settings[16]) + QDir::separator() + QLatin1Char('_')));
    EXPECT_TRUE(target.endsWith(QStringLiteral("日obrn.wak")));
}

TEST_F(ExitTest, a_fresh_shop_without_a_backup_folder_backs_up_into_the_program_folder)
{
    g_settings[16].clear();
    const QString folder = home_path(QStringLiteral("backup"));
    ASSERT_FALSE(QFileInfo::exists(folder));
    ExitDialog dialog;
    const QString target = exit_backup_today(folder);
    EXPECT_EQ(dialog.findChild<QLabel*>(QStringLiteral("标签3"))->text(), QStringLiteral("备份位置：") + target);
    // Building the dialog already creates the fallback folder under the program's home.
    EXPECT_TRUE(QFileInfo(folder).isDir());

    answer_exit_dialog(QStringLiteral("备份后退出"));
    main->close();
    flush_deletes();
    EXPECT_TRUE(main.isNull());
    EXPECT_EQ(prompts->texts(), QStringList{QStringLiteral("备份成功！")});
    EXPECT_EQ(check_database_file(target), DatabaseFileCheck::Ok);
}

// The folder is there: the backup's own failure is the one message.
TEST_F(ExitTest, failed_exit_backup_says_why_once_and_keeps_running)
{
    ASSERT_TRUE(QDir().mkpath(home_path(QStringLiteral("bak"))));
    g_settings[16] = home_path(QStringLiteral("bak"));
    // A folder where the backup file should go: the copy cannot be put there.
    ASSERT_TRUE(QDir().mkpath(exit_backup_today(g_settings[16])));
    g_exit_choice = 1;
    EXPECT_FALSE(finish_exit());
    EXPECT_EQ(prompts->texts(), QStringList{QStringLiteral("备份失败！请重新起动再试。")});
    EXPECT_TRUE(g_database.is_open());
    EXPECT_EQ(g_exit_choice, 1);
    // The folder holds no files afterwards, so a failed backup leaves nothing behind.
    EXPECT_TRUE(QDir(g_settings[16]).entryList(QDir::Files).isEmpty());  // no partial copy left
}

TEST_F(ExitTest, program_end_outside_the_message_loop_leaves_later_dialogs_waiting_for_an_answer)
{
    // The real ending, as when the last window goes after the loop has ended.
    set_end_program_handler(nullptr);
    // Ends the program with no handler set, as happens after the message loop has ended.
    end_program(0);
    answer_exit_dialog(QStringLiteral("取消"));
    // The dialog still waits for an answer: the queued Cancel gives false and choice 3, and the
    // connection stays open.
    EXPECT_FALSE(ask_exit_choice());
    EXPECT_EQ(g_exit_choice, 3);
    EXPECT_TRUE(g_database.is_open());
}

TEST_F(ExitTest, exit_backup_name_uses_the_platform_separator)
{
    const QString name = exit_backup_path(QStringLiteral("D:/bak"), QDate(2026, 3, 5));
    // D:/bak becomes native separators, then _2026年3月5日obrn.wak follows, with month and day
    // unpadded.
    EXPECT_EQ(name, QDir::toNativeSeparators(QStringLiteral("D:/bak/")) + QStringLiteral("_2026年3月5日obrn.wak"));
}

} // namespace
