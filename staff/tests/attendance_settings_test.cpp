/*
 * Drives AttendanceSettingsWindow through run_attendance_settings_command and then checks both the
 * widgets and the kqsz rows. In these tests, command 1 starts a new entry, 2 saves and 3 deletes
 * after asking "确定要删除设置吗?". The prompts fixture records every message and answers the questions
 * with accept or reject. Tab 0 edits shifts (LX '0'), which have an editable name and masked
 * times. Tab 1 edits brackets (LX '1'), which have a fixed list of reasons and plain numbers.
 */
#include "attendance_fixture.h"
#include "staff/attendance_settings_window.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QTabBar>
#include <QTest>
#include <QToolBar>
#include <QTreeWidget>

namespace {

using SettingsWindowTest = AttendanceTest;

// Returns the first-column texts of the top-level rows, in order.
QStringList list_names(QTreeWidget* list)
{
    QStringList out;
    for (int i = 0; i < list->topLevelItemCount(); ++i)
        out << list->topLevelItem(i)->text(0);
    return out;
}

TEST_F(SettingsWindowTest, opening_without_shifts_starts_a_new_entry)
{
    AttendanceSettingsWindow w;
    EXPECT_EQ(w.windowTitle(), QStringLiteral("考勤设置"));
    // The widgets are found by object name, so renaming a widget breaks this check.
    for (const char* name : {"工具条1", "高级选择夹1", "名称组合框", "时编辑框1", "时间编辑框1", "延迟编辑框2", "超级列表框1"})
        EXPECT_TRUE(w.findChild<QObject*>(QString::fromUtf8(name))) << name;
    EXPECT_EQ(w.tabs()->tabText(0), QStringLiteral(" 考勤设置－班次 "));
    EXPECT_EQ(w.mode(), QStringLiteral("新增"));
    EXPECT_EQ(w.list()->topLevelItemCount(), 0);
    EXPECT_EQ(w.from_box()->text(), QStringLiteral("00:00"));
    EXPECT_EQ(w.to_box()->text(), QStringLiteral("00:00"));
    EXPECT_EQ(w.third_label()->text(), QStringLiteral("延迟："));
    EXPECT_TRUE(w.name_box()->isEditable());

    // Saving without a name is refused.
    w.run_attendance_settings_command(2);
    EXPECT_EQ(prompts->texts(), QStringList{QStringLiteral("请输入名称!")});
    // The refused save wrote no row.
    EXPECT_EQ(query_text(QStringLiteral("select count(*) from kqsz")), QStringLiteral("0"));
}

TEST_F(SettingsWindowTest, saves_show_the_first_row_and_edits_update_it)
{
    add_shift(QStringLiteral("早班"), QStringLiteral("07:00"), QStringLiteral("11:00"), QStringLiteral("10"));
    AttendanceSettingsWindow w;
    EXPECT_EQ(w.mode(), QStringLiteral("修改"));
    EXPECT_EQ(w.name_box()->currentText(), QStringLiteral("早班"));

    w.run_attendance_settings_command(1);
    w.name_box()->setEditText(QStringLiteral("午班"));
    // Times are typed over in place and keep their colon.
    w.from_box()->setFocus();
    w.from_box()->setCursorPosition(0);
    // Typing "1330" from position 0 over the "00:00" mask gives "13:30", because the colon is kept
    // in place.
    QTest::keyClicks(w.from_box(), QStringLiteral("1330"));
    EXPECT_EQ(w.from_box()->text(), QStringLiteral("13:30"));
    w.to_box()->setText(QStringLiteral("17:00"));
    w.third_box()->setText(QStringLiteral("5"));
    w.run_attendance_settings_command(2);
    EXPECT_EQ(list_names(w.list()), (QStringList{QStringLiteral("早班"), QStringLiteral("午班")}));
    // Back on the first row, not on the one just added.
    EXPECT_EQ(w.mode(), QStringLiteral("修改"));
    EXPECT_EQ(w.name_box()->currentText(), QStringLiteral("早班"));
    // YCSJ and LX are concatenated with no separator: grace "5" plus LX "0" reads as "50".
    EXPECT_EQ(query_text(QStringLiteral("select RQ || '-' || RQ1 || '-' || YCSJ || LX from kqsz where MC='午班'")),
              QStringLiteral("13:30-17:00-50"));

    // An edit with a quote in the name is stored as typed.
    w.name_box()->setEditText(QStringLiteral("早'班"));
    w.run_attendance_settings_command(2);
    EXPECT_EQ(list_names(w.list()).first(), QStringLiteral("早'班"));

    w.run_attendance_settings_command(1);
    // The deletion question is answered no, so the list still has both rows; after accept, the
    // same delete removes 午班.
    prompts->reject();
    w.list()->setCurrentItem(w.list()->topLevelItem(1));
    w.edit_attendance_setting();
    w.run_attendance_settings_command(3);
    EXPECT_EQ(w.list()->topLevelItemCount(), 2);
    prompts->accept();
    w.list()->setCurrentItem(w.list()->topLevelItem(1));
    w.run_attendance_settings_command(3);
    EXPECT_EQ(list_names(w.list()), QStringList{QStringLiteral("早'班")});
    // Both delete attempts asked the question, the refused one included.
    EXPECT_EQ(prompts->texts(), (QStringList{QStringLiteral("确定要删除设置吗?"), QStringLiteral("确定要删除设置吗?")}));
}

TEST_F(SettingsWindowTest, bracket_tab_takes_a_fixed_reason_and_plain_numbers)
{
    add_bracket(QStringLiteral("加班"), QStringLiteral("1"), QStringLiteral("10"), QStringLiteral("5"));
    AttendanceSettingsWindow w;
    w.tabs()->setCurrentIndex(1);
    EXPECT_EQ(w.third_label()->text(), QStringLiteral("扣款："));
    EXPECT_EQ(w.list()->headerItem()->text(1), QStringLiteral("从(分钟)"));
    // Bracket names come only from the fixed list, so the name box cannot be edited.
    EXPECT_FALSE(w.name_box()->isEditable());
    // A stored reason outside the fixed five loads with no name; saving it asks for one.
    ASSERT_EQ(w.list()->topLevelItemCount(), 1);
    // A stored 加班 matches no entry in that list, so no name is selected and saving it asks for a
    // name.
    EXPECT_EQ(w.name_box()->currentIndex(), -1);
    w.run_attendance_settings_command(2);
    EXPECT_EQ(prompts->last_text(), QStringLiteral("请输入名称!"));

    w.run_attendance_settings_command(1);
    EXPECT_EQ(w.from_box()->text(), QStringLiteral("0"));
    w.name_box()->setCurrentIndex(w.name_box()->findText(QStringLiteral("事假")));
    // No time mask here: the bounds are typed as plain numbers.
    w.from_box()->clear();
    QTest::keyClicks(w.from_box(), QStringLiteral("15"));
    EXPECT_EQ(w.from_box()->text(), QStringLiteral("15"));
    w.to_box()->setText(QStringLiteral("30"));
    w.third_box()->setText(QStringLiteral("50"));
    w.run_attendance_settings_command(2);
    EXPECT_EQ(query_text(QStringLiteral("select RQ + RQ1 + YCSJ from kqsz where MC='事假' and LX='1'")),
              QStringLiteral("95"));
    EXPECT_EQ(list_names(w.list()), (QStringList{QStringLiteral("加班"), QStringLiteral("事假")}));
}

// A shift's times are read as times: the input method's full-width colon is a
// colon, "24:00" the end of the day; anything else is refused, naming the box.
TEST_F(SettingsWindowTest, shift_times_are_stored_as_times_or_refused)
{
    AttendanceSettingsWindow w;
    const auto save = [&](const char* name, const char* from, const char* to) {
        w.run_attendance_settings_command(1);
        w.name_box()->setEditText(QString::fromUtf8(name));
        w.from_box()->setText(QString::fromUtf8(from));
        w.to_box()->setText(QString::fromUtf8(to));
        w.third_box()->setText(QStringLiteral("5"));
        w.run_attendance_settings_command(2);
    };
    // "08：00" is typed with a full-width colon and is stored as "08:00".
    save("早班", "08：00", "12:00");
    save("中班", "16:00", "24:00");
    EXPECT_TRUE(prompts->shown.empty()) << prompts->last_text().toStdString();
    EXPECT_EQ(query_rows(QStringLiteral("select MC, RQ, RQ1 from kqsz where LX='0' order by ID")),
              (QStringList{QStringLiteral("早班|08:00|12:00"), QStringLiteral("中班|16:00|24:00")}));

    // The three refused saves, in order, are an hour past 24, text that is not a time, and an
    // empty start. Each is named in its own message, and kqsz keeps its 2 rows.
    save("晚班", "25:00", "08:00");
    save("晚班", "18:00", "8点");
    save("晚班", "", "08:00");
    EXPECT_EQ(prompts->texts(), (QStringList{QStringLiteral("上班时间错误，不能保存！"), QStringLiteral("下班时间错误，不能保存！"),
                                             QStringLiteral("上班时间错误，不能保存！")}));
    EXPECT_EQ(query_text(QStringLiteral("select count(*) from kqsz")), QStringLiteral("2"));

    // An edit is read the same way.
    w.list()->setCurrentItem(w.list()->topLevelItem(0));
    w.edit_attendance_setting();
    // An edit accepts the full-width colon too and stores "12:30".
    w.to_box()->setText(QStringLiteral("12：30"));
    w.run_attendance_settings_command(2);
    EXPECT_EQ(query_text(QStringLiteral("select RQ1 from kqsz where MC='早班'")), QStringLiteral("12:30"));
}

} // namespace
