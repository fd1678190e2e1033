/*
 * Drives CommissionSchemeWindow against the test database and the recorded prompts. The add helper
 * ticks fee boxes, fills amounts and triggers the add-line action. Tests then call the scheme
 * toolbar by index to save (1), save as (2) or delete (4). prompts records every message shown and
 * returns answers queued in advance, so accept or reject must be set before the action that asks.
 * SQLite triggers that raise abort force insert and delete failures, so the tests can check that
 * the error is reported and the stored lines are kept.
 */
#include "app_frame/tests/support/test_support.h"
#include "staff/commission_scheme_window.h"
#include "storage/database.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTest>
#include <QToolBar>

namespace {

// Reads a scheme's lines from GSMX in ID order, the order in which they were written.
QStringList stored_lines(const QString& scheme)
{
    QStringList out;
    RecordSet rs;
    EXPECT_TRUE(rs.open(QStringLiteral("select GSMX from tcgs where BH=? order by ID"), {scheme}));
    while (rs.next())
        out << rs.text(0);
    return out;
}

class SchemeWindowTest : public KorvelTest {
protected:
    void exec(const QString& sql) { ASSERT_TRUE(g_database.execute(sql)) << sql.toStdString(); }
    // Ticks the fees given (term index, amount) and builds the line.
    static void add(CommissionSchemeWindow& w, std::initializer_list<std::pair<int, const char*>> fees)
    {
        for (int i = 0; i < 6; ++i) {
            w.fee_boxes()[i]->setChecked(false);
            w.amount_boxes()[i]->clear();
        }
        for (const auto& [i, amount] : fees) {
            w.fee_boxes()[i]->setChecked(true);
            w.amount_boxes()[i]->setText(QString::fromUtf8(amount));
        }
        w.edit_formula_lines(2);
    }
    static void choose(QComboBox* list, const QString& text) { list->setCurrentIndex(list->findText(text)); }
};

TEST_F(SchemeWindowTest, window_controls_and_lists_on_opening)
{
    // Removing the shipped jcxx entries leaves each list with only the rows inserted here, listed
    // in insertion order after the unused marker.
    exec(QStringLiteral("delete from jcxx where LBBM in ('2015', '2020')"));  // the shipped entries
    exec(QStringLiteral("insert into jcxx (MC, LBBM) values ('电话', '2015'), ('保修单', '2020'), ('网络', '2015')"));
    exec(QStringLiteral("insert into dqlb (MC) values ('空调')"));
    CommissionSchemeWindow w;
    EXPECT_EQ(w.windowTitle(), QStringLiteral("提成方案"));
    for (const char* name : {"组合框4", "超级列表框1", "工具条_提成", "工具条_明细", "按钮1", "外形框_底", "选择框_保修",
                             "选择框_来源", "选择框_类型", "选择框_类别", "组合框_电器类别", "编辑框直提", "选择框材料费"})
        EXPECT_TRUE(w.findChild<QWidget*>(QString::fromUtf8(name))) << name;
    const auto items = [](QComboBox* c) {
        QStringList out;
        for (int i = 0; i < c->count(); ++i)
            out << c->itemText(i);
        return out;
    };
    EXPECT_EQ(items(w.condition_lists()[1]), (QStringList{QStringLiteral("不用此项目"), QStringLiteral("电话"), QStringLiteral("网络")}));
    EXPECT_EQ(items(w.condition_lists()[2]), (QStringList{QStringLiteral("不用此项目"), QStringLiteral("保修单")}));
    // The fourth list is filled from dqlb after the unused marker.
    EXPECT_EQ(items(w.condition_lists()[3]).first(), QStringLiteral("不用此项目"));
    EXPECT_TRUE(items(w.condition_lists()[3]).contains(QStringLiteral("空调")));
    EXPECT_EQ(w.condition_lists()[4]->currentText(), QStringLiteral("1"));
    EXPECT_EQ(w.condition_lists()[5]->currentText(), QStringLiteral("维修员"));
    // Amount boxes stay disabled until their fee box is ticked.
    for (QLineEdit* box : w.amount_boxes())
        EXPECT_FALSE(box->isEnabled());
    // Switches are off in the shipped database: their lists are disabled.
    for (int i = 0; i < 4; ++i)
        EXPECT_FALSE(w.condition_lists()[i]->isEnabled());
    // The fifth list does not depend on a switch and stays enabled.
    EXPECT_TRUE(w.condition_lists()[4]->isEnabled());
}

TEST_F(SchemeWindowTest, escape_with_a_box_focused_and_the_close_button_leave_asking_only_about_unsaved_lines)
{
    // The window must be active for the key click to reach the focused box. The wait allows up to
    // 30 seconds.
    const auto escape_from = [](CommissionSchemeWindow& w, QWidget* box) {
        w.show();
        w.activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(&w, 30000));
        box->setFocus();
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    };
    {
        CommissionSchemeWindow w;
        escape_from(w, w.condition_lists()[4]);
        EXPECT_FALSE(w.isVisible());
    }
    {
        CommissionSchemeWindow w;
        // A ticked fee with no line built leaves without a question.
        w.fee_boxes()[0]->setChecked(true);
        escape_from(w, w.amount_boxes()[0]);
        EXPECT_FALSE(w.isVisible());
    }
    // A line built but not saved: the question first; No stays, Yes leaves.
    CommissionSchemeWindow w;
    add(w, {{0, "10"}});
    // The queued default answer acts as No, so the window stays open.
    prompts->answers.push_back({});
    escape_from(w, w.amount_boxes()[0]);
    EXPECT_EQ(prompts->last_text(), QStringLiteral("提成明细已修改，尚未保存，确定要关闭吗？"));
    EXPECT_TRUE(w.isVisible());
    // Queues Yes for the close action's question.
    prompts->accept();
    QAction* close = w.findChild<QToolBar*>(QStringLiteral("工具条_提成"))->findChild<QAction*>(QStringLiteral("关闭"));
    ASSERT_TRUE(close);
    close->trigger();
    EXPECT_FALSE(w.isVisible());
}

TEST_F(SchemeWindowTest, confirm_builds_lines_character_for_character)
{
    CommissionSchemeWindow w;
    const QString head = QStringLiteral("<不用此项目><不用此项目><不用此项目><不用此项目><1>");
    // With no fee ticked, the line is the slots and role alone. Choosing a new role and count
    // affects only lines added afterwards.
    add(w, {});
    add(w, {{1, "5"}});
    add(w, {{0, "10"}, {3, "30"}});
    choose(w.condition_lists()[5], QStringLiteral("受理员_销售"));
    choose(w.condition_lists()[4], QStringLiteral("2"));
    // Index 2 is ticked with an empty amount and adds no term.
    add(w, {{0, "5"}, {4, "20000"}, {5, "300"}, {2, ""}});
    EXPECT_EQ(w.lines(), (QStringList{head + QStringLiteral("<维修员>"), head + QStringLiteral("<维修员>+<检查费>×5%"),
                                      head + QStringLiteral("<维修员><收用户费>×10%+<配件利润>×30%"),
                                      QStringLiteral("<不用此项目><不用此项目><不用此项目><不用此项目><2><受理员_销售>"
                                                     "<收用户费>×5%+<维修定额>×20000+<直提金额>×300")}));
    EXPECT_TRUE(w.lines()[0].endsWith(QStringLiteral("><维修员>")));
    EXPECT_TRUE(prompts->shown.empty());

    add(w, {{1, "5"}});  // differs from line 2 only in two slots: kept
    add(w, {{1, "5"}});  // the same text twice: refused
    add(w, {{0, "abc"}});
    EXPECT_EQ(prompts->texts(), (QStringList{QStringLiteral("此提成明细已存在！"), QStringLiteral("提成金额必须是数字！")}));
    // The four earlier lines plus the one kept. The duplicate and the "abc" line were refused.
    EXPECT_EQ(w.lines().size(), 5);

    // Line delete: nothing selected, then the selected line after Yes.
    w.line_list()->clearSelection();
    // Action 3 deletes the selected line. With nothing selected it only prompts.
    w.edit_formula_lines(3);
    EXPECT_EQ(prompts->last_text(), QStringLiteral("请选择一条要删除的项目！"));
    w.line_list()->setCurrentRow(0);
    // Queues Yes for the delete confirmation.
    prompts->accept();
    w.edit_formula_lines(3);
    EXPECT_EQ(w.lines().size(), 4);
    EXPECT_EQ(w.lines()[0], head + QStringLiteral("<维修员>+<检查费>×5%"));
}

TEST_F(SchemeWindowTest, save_replaces_the_lines_in_one_transaction)
{
    exec(QStringLiteral("insert into tcgs (ID, BH, MC) values (4, '0', '标准')"));
    exec(QStringLiteral("insert into tcgs (BH, MC, GSMX) values ('4', '标准', '<保内><不用此项目><不用此项目><不用此项目><1><维修员><收用户费>×10%')"));
    CommissionSchemeWindow w;
    // The window opens on scheme 4 and loads its stored lines.
    ASSERT_EQ(w.scheme_list()->currentData().toString(), QStringLiteral("4"));
    const QStringList old = stored_lines(QStringLiteral("4"));
    EXPECT_EQ(w.lines(), old);

    // A failing insert leaves the old lines.
    add(w, {{5, "50"}});
    // From here every insert into tcgs aborts with "disk full". The message reaches the prompt,
    // and the old lines survive because the replacement is rolled back as a whole.
    exec(QStringLiteral("create trigger tcgs_fails before insert on tcgs begin select raise(abort, 'disk full'); end"));
    w.run_scheme_toolbar(1);
    EXPECT_TRUE(prompts->last_text().contains(QStringLiteral("数据新增出错啦！")));
    EXPECT_TRUE(prompts->last_text().contains(QStringLiteral("disk full")));
    EXPECT_EQ(stored_lines(QStringLiteral("4")), old);
    exec(QStringLiteral("drop trigger tcgs_fails"));

    w.run_scheme_toolbar(1);
    EXPECT_EQ(prompts->last_text(), QStringLiteral("保存成功！"));
    // The two stored lines are the old one and the direct 50 line.
    EXPECT_EQ(stored_lines(QStringLiteral("4")), w.lines());
    EXPECT_EQ(w.lines().size(), 2);

    // A line that does not parse is not saved; an empty list neither.
    w.line_list()->addItem(QStringLiteral("<保内><维修员>+<直提金额>×1"));
    w.run_scheme_toolbar(1);
    EXPECT_EQ(prompts->last_text(), QStringLiteral("提成明细格式错误，不能保存：<保内><维修员>+<直提金额>×1"));
    w.line_list()->clear();
    // Save and save as both refuse an empty list, and the two stored lines stay.
    w.run_scheme_toolbar(1);
    w.run_scheme_toolbar(2);
    EXPECT_EQ(prompts->texts().mid(prompts->texts().size() - 2),
              (QStringList{QStringLiteral("无保存提成明细"), QStringLiteral("无保存提成明细")}));
    EXPECT_EQ(stored_lines(QStringLiteral("4")).size(), 2);
}

TEST_F(SchemeWindowTest, save_as_with_an_existing_name_shows_the_new_scheme)
{
    exec(QStringLiteral("insert into tcgs (ID, BH, MC) values (4, '0', '标准')"));
    exec(QStringLiteral("insert into tcgs (BH, MC, GSMX) values ('4', '标准', '<保内><不用此项目><不用此项目><不用此项目><1><维修员>')"));
    CommissionSchemeWindow w;
    add(w, {{4, "3000"}});
    // The name given matches an existing scheme, yet a new header is created instead of
    // overwriting ID 4.
    prompts->accept(QStringLiteral("标准"));
    w.run_scheme_toolbar(2);
    EXPECT_EQ(prompts->last_text(), QStringLiteral("保存成功"));
    // The largest header ID with BH '0' is the scheme just created.
    const QString created = query_text(QStringLiteral("select max(ID) from tcgs where BH='0'"));
    EXPECT_NE(created, QStringLiteral("4"));
    EXPECT_EQ(w.scheme_list()->currentData().toString(), created);
    EXPECT_EQ(w.scheme_list()->count(), 2);
    EXPECT_EQ(w.lines(), stored_lines(created));
    EXPECT_EQ(w.lines().size(), 2);
    // Scheme 4 still holds its single line.
    EXPECT_EQ(stored_lines(QStringLiteral("4")).size(), 1);

    // Cancel writes nothing.
    prompts->reject();
    w.run_scheme_toolbar(2);
    EXPECT_EQ(query_text(QStringLiteral("select count(*) from tcgs where BH='0'")), QStringLiteral("2"));
}

TEST_F(SchemeWindowTest, delete_removes_header_and_lines_and_reports_failure)
{
    exec(QStringLiteral("insert into tcgs (ID, BH, MC) values (4, '0', '标准'), (9, '0', '其它')"));
    exec(QStringLiteral("insert into tcgs (BH, MC, GSMX) values ('4', '标准', '<保内><不用此项目><不用此项目><不用此项目><1><维修员>')"));
    CommissionSchemeWindow w;
    // Every delete on tcgs now aborts with "locked".
    exec(QStringLiteral("create trigger tcgs_kept before delete on tcgs begin select raise(abort, 'locked'); end"));
    prompts->accept();
    w.run_scheme_toolbar(4);
    EXPECT_TRUE(prompts->last_text().contains(QStringLiteral("数据删除出错啦！")));
    exec(QStringLiteral("drop trigger tcgs_kept"));
    prompts->accept();
    w.run_scheme_toolbar(4);
    // The confirmation names the scheme and comes just before the success message.
    EXPECT_EQ(prompts->texts()[prompts->texts().size() - 2], QStringLiteral("确认删除 标准 吗？"));
    EXPECT_EQ(prompts->last_text(), QStringLiteral("删除成功！"));
    // Both the header with ID 4 and its lines with BH '4' are gone, and the list falls to the
    // remaining scheme.
    EXPECT_EQ(query_text(QStringLiteral("select count(*) from tcgs where ID=4 or BH='4'")), QStringLiteral("0"));
    EXPECT_EQ(w.scheme_list()->currentText(), QStringLiteral("其它"));
}

TEST_F(SchemeWindowTest, switches_store_their_state_and_enable_their_lists)
{
    // Removing these rows makes the first click create the switch row.
    exec(QStringLiteral("delete from sysinfo where BH in ('9996_01', '9996_04')"));
    CommissionSchemeWindow w;
    QCheckBox* warranty = w.switch_boxes()[0];
    // The first switch controls condition list 0.
    warranty->click();
    EXPECT_EQ(query_text(QStringLiteral("select SZ||'|'||MC from sysinfo where BH='9996_01'")),
              QStringLiteral("真|是否启用保修提成方案"));
    EXPECT_TRUE(w.condition_lists()[0]->isEnabled());
    warranty->click();
    EXPECT_EQ(query_text(QStringLiteral("select SZ from sysinfo where BH='9996_01'")), QStringLiteral("假"));
    EXPECT_FALSE(w.condition_lists()[0]->isEnabled());
    // Toggling twice leaves a single row, so a later click updates the row and does not insert
    // another.
    EXPECT_EQ(query_text(QStringLiteral("select count(*) from sysinfo where BH='9996_01'")), QStringLiteral("1"));
}

TEST_F(SchemeWindowTest, fade_mixes_window_and_board_bytes_and_keeps_the_header)
{
    // 58 bytes: a 54-byte header of 0x42 followed by four pixel bytes of 255. The window's pixel
    // bytes are 0, 255, 100 and 200.
    QByteArray board(54 + 4, char(0x42));
    board.replace(54, 4, QByteArray(4, char(255)));
    QByteArray window(54 + 4, char(0x17));
    window[54] = char(0);
    window[55] = char(255);
    window[56] = char(100);
    window[57] = char(200);
    const QByteArray faded = fade_board_snapshot(board, window, 60);
    // The first 54 bytes are copied from the board, not mixed.
    EXPECT_EQ(faded.left(54), board.left(54));
    EXPECT_EQ(static_cast<unsigned char>(faded[54]), 101);
    EXPECT_EQ(static_cast<unsigned char>(faded[55]), 255);
    EXPECT_EQ(static_cast<unsigned char>(faded[56]), 162);  // 100 × 0.6 + 255 × 0.4
    // Equal bytes stay as they are.
    QByteArray same(60, char(77));
    EXPECT_EQ(fade_board_snapshot(same, same, 60), same);
    // A length beyond the buffers gives the same result as 60.
    EXPECT_EQ(fade_board_snapshot(board, window, 160), fade_board_snapshot(board, window, 60));

    CommissionSchemeWindow w;
    w.show();
    // Showing the panel also shows the board with a snapshot pixmap.
    w.show_switch_panel();
    EXPECT_TRUE(w.board()->isVisible());
    EXPECT_FALSE(w.board()->pixmap().isNull());
    auto* button = w.findChild<QPushButton*>(QStringLiteral("按钮1"));
    const QPoint button_pos = button->mapTo(&w, QPoint(0, 0));
    // In window coordinates, the panel's right edge sits 3 pixels right of the button's right
    // edge, and its top sits 3 pixels below the button's bottom.
    EXPECT_EQ(w.switch_panel()->geometry().right() + 1, button_pos.x() + button->width() + 3);
    EXPECT_EQ(w.switch_panel()->y(), button_pos.y() + button->height() + 3);
    w.hide_switch_panel();
    EXPECT_TRUE(w.switch_panel()->isHidden());
}

} // namespace
