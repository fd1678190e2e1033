/*
 * Tests the password change dialog and the date range dialog against the session fixture's
 * database. Each dialog is driven by setting its child widgets and then calling its accept handler
 * directly, and the test checks the return value, QDialog::result(), the prompts the fixture
 * records, the stored rows and the range globals. The range tests fix g_business_date, because the
 * dialog proposes its default range from it and not from the computer's clock.
 */
#include "app_frame/date_range_dialog.h"
#include "app_frame/datetime.h"
#include "app_frame/password.h"
#include "app_frame/password_change_dialog.h"
#include "app_frame/session.h"
#include "storage/ini_file.h"
#include "session_fixture.h"

#include <QFocusEvent>
#include <QApplication>
#include <QTest>
#include <QCheckBox>
#include <QDateEdit>
#include <QLineEdit>

namespace {

class PasswordChangeTest : public SessionTest {
protected:
    void SetUp() override
    {
        SessionTest::SetUp();
        // The operator name is set before any dialog is built, because the dialog's header label
        // reads it.
        g_operator_name = QStringLiteral("张三");
        g_operator_id = add_operator(g_operator_name, QStringLiteral("old"));
    }

    // Counts as success only when change_operator_password returns true and the dialog was also
    // accepted.
    bool change(const QString& old_password, const QString& new_password, const QString& confirmation)
    {
        PasswordChangeDialog dialog;
        dialog.old_password()->setText(old_password);
        dialog.new_password()->setText(new_password);
        dialog.confirmation()->setText(confirmation);
        return dialog.change_operator_password() && dialog.result() == QDialog::Accepted;
    }

    // Reads the raw MM column, so a test can tell plain text from a hash.
    QString stored() { return query_text(QStringLiteral("select MM from ygsj where ID=?"), {g_operator_id}); }
};

TEST_F(PasswordChangeTest, new_password_is_stored_as_a_hash_keeping_its_blanks)
{
    // The confirmation ab is accepted for the new password a b, yet the hash matches only a b, so
    // blanks are kept in what is stored.
    EXPECT_TRUE(change(QStringLiteral("old"), QStringLiteral("a b"), QStringLiteral("ab")));
    EXPECT_EQ(prompts->last_text(), QStringLiteral("保存成功"));
    EXPECT_TRUE(is_password_hash(stored()));
    EXPECT_TRUE(check_password(stored(), QStringLiteral("a b")).match);
    EXPECT_FALSE(check_password(stored(), QStringLiteral("ab")).match);

    // The hash is the old password now; both may be empty.
    EXPECT_TRUE(change(QStringLiteral("a b"), QString(), QString()));
    EXPECT_TRUE(check_password(stored(), QString()).match);
}

TEST_F(PasswordChangeTest, wrong_old_password_or_confirmation_changes_nothing)
{
    // A trailing blank on the old password is refused, so the old-password check keeps blanks.
    // After both refusals the plain stored value old is unchanged.
    EXPECT_FALSE(change(QStringLiteral("old "), QStringLiteral("new"), QStringLiteral("new")));
    EXPECT_EQ(prompts->last_text(), QStringLiteral("旧密码错误"));
    EXPECT_FALSE(change(QStringLiteral("old"), QStringLiteral("new"), QStringLiteral("neu")));
    EXPECT_EQ(prompts->last_text(), QStringLiteral("确认密码错误"));
    EXPECT_EQ(stored(), QStringLiteral("old"));
}

TEST_F(PasswordChangeTest, an_operator_deleted_since_the_login_is_told_so)
{
    ASSERT_TRUE(g_database.execute(QStringLiteral("delete from ygsj where ID=?"), {g_operator_id}));
    EXPECT_FALSE(change(QStringLiteral("old"), QStringLiteral("new"), QStringLiteral("new")));
    // The row is deleted after login, so the only prompt is the not-exist message.
    EXPECT_EQ(prompts->texts(), QStringList{QStringLiteral("当前操作员已不存在，不能修改密码！")});
}

TEST_F(PasswordChangeTest, header_names_the_operator)
{
    PasswordChangeDialog dialog;
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("操作员密码修改"));
    EXPECT_EQ(dialog.findChild<QLabel*>(QStringLiteral("标签1"))->text(), QStringLiteral("当前将修改< 张三 >的密码"));
}

class DateRangeTest : public SessionTest {
protected:
    void SetUp() override
    {
        SessionTest::SetUp();
        // Fixing the business date at 2026-03-17 makes the proposed range 03-01 to 03-17.
        g_business_date = make_datetime(QDate(2026, 3, 17));
    }
};

TEST_F(DateRangeTest, proposes_the_business_month_and_remembers_a_saved_range)
{
    {
        DateRangeDialog dialog;
        EXPECT_EQ(dialog.start_date()->date(), QDate(2026, 3, 1));
        EXPECT_EQ(dialog.end_date()->date(), QDate(2026, 3, 17));
        EXPECT_FALSE(dialog.remember()->isChecked());
        dialog.start_date()->setDate(QDate(2026, 2, 3));
        dialog.end_date()->setDate(QDate(2026, 2, 9));
        dialog.remember()->setChecked(true);
        // On OK the start is kept as date text and the end as the date plus 23:59. With remember
        // checked, the range is also written to the config file.
        dialog.accept_range();
        EXPECT_EQ(dialog.result(), QDialog::Accepted);
    }
    EXPECT_EQ(g_date_range_from, QStringLiteral("2026-02-03"));
    EXPECT_EQ(g_date_range_to, QStringLiteral("2026-02-09 23:59"));

    DateRangeDialog again;
    // Building a dialog empties g_date_range_from, and it reloads the remembered range with the
    // box already checked.
    EXPECT_TRUE(g_date_range_from.isEmpty());
    EXPECT_EQ(again.start_date()->date(), QDate(2026, 2, 3));
    EXPECT_EQ(again.end_date()->date(), QDate(2026, 2, 9));
    EXPECT_TRUE(again.remember()->isChecked());

    // Unchecked on OK: the remembered range is cleared.
    again.remember()->setChecked(false);
    again.accept_range();
    // OK with the box unchecked clears the 条件日期_小 key in the 日期 section, so the next dialog
    // proposes the business month again.
    EXPECT_TRUE(read_ini(g_config_path, QStringLiteral("日期"), QStringLiteral("条件日期_小")).isEmpty());
    DateRangeDialog third;
    EXPECT_EQ(third.start_date()->date(), QDate(2026, 3, 1));
}

// Logged in on a day the computer's clock has not reached: "today" is the
// business date, so the range the ledgers (明细帐本) propose ends on it.
TEST_F(DateRangeTest, the_proposed_range_ends_on_the_business_date_not_the_clock)
{
    // The business date is two days past the clock, so a default taken from the clock would fail
    // every check here.
    const QDate business = QDate::currentDate().addDays(2);
    g_business_date = make_datetime(business);
    DateRangeDialog dialog;
    EXPECT_EQ(dialog.end_date()->date(), business);
    EXPECT_EQ(dialog.start_date()->date(), QDate(business.year(), business.month(), 1));
    dialog.accept_range();
    EXPECT_EQ(g_date_range_to, business.toString(QStringLiteral("yyyy-MM-dd")) + QStringLiteral(" 23:59"));
    EXPECT_EQ(business_day(), business);
}

TEST_F(DateRangeTest, a_day_typed_into_a_date_box_reached_by_the_keyboard_is_taken)
{
    // December 17 is chosen so that typing 05 into the day section moves only the day.
    g_business_date = make_datetime(QDate(2026, 12, 17));
    DateRangeDialog dialog;
    dialog.show();
    // The dialog is made the active window so that the focus actually lands in the date box.
    QApplication::setActiveWindow(&dialog);
    QDateEdit* to = dialog.end_date();
    // Reached by Tab, the box takes typed digits as the day.
    QFocusEvent in(QEvent::FocusIn, Qt::TabFocusReason);
    to->setFocus(Qt::TabFocusReason);
    QApplication::sendEvent(to, &in);
    // The day is selected from the event loop: wait for it.
    const QLineEdit* text = to->findChild<QLineEdit*>();
    ASSERT_NE(text, nullptr);
    // The wait allows up to 30 seconds for the day section to be selected.
    ASSERT_TRUE(QTest::qWaitFor([&] { return text->selectedText() == to->sectionText(QDateTimeEdit::DaySection); }, 30000))
        << text->selectedText().toStdString();
    QTest::keyClicks(to, QStringLiteral("05"));
    EXPECT_EQ(to->date(), QDate(2026, 12, 5));
}

TEST_F(DateRangeTest, cancel_leaves_the_range_empty)
{
    g_date_range_from = QStringLiteral("2026-01-01");
    DateRangeDialog dialog;
    // Reject clears both range globals, including a value set before the dialog was opened.
    dialog.reject();
    EXPECT_TRUE(g_date_range_from.isEmpty());
    EXPECT_TRUE(g_date_range_to.isEmpty());
}

} // namespace
