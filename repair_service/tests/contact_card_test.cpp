/*
 * Tests the customer contact card. `ContactCardEditWindow` edits one khlx card of the order named
 * by `g_contact_card_order_id`, picks the card through `g_contact_card_id`, and steps between that
 * order's cards from its toolbar. `ContactCardWindow` lists the cards of
 * `g_contact_card_list_order_id`; its toolbar opens the editor through the window registry or
 * deletes a card. Both are gated by operator rights. SetUp adds order W001 with staff 3 and grants
 * rights 2201 to 2204.
 */
#include "complaint_fixture.h"

#include "app_frame/data_grid.h"
#include "app_frame/module_registry.h"
#include "app_frame/session.h"
#include "repair_service/contact_card_window.h"
#include "storage/database.h"

#include <QAction>
#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QToolBar>

#include <memory>

class ContactCardTest : public ComplaintTest {
protected:
    void SetUp() override
    {
        ComplaintTest::SetUp();
        order = add_order("W001", "3 ");
        g_operator_rights = QStringLiteral("#2201=1#2202=1#2203=1#2204=1#");
    }
    // The notice date is fixed, the reply date is the zero text, and the staff member defaults to
    // 3. Returns the new card's ID.
    QString add_card(const QString& notice, const QString& staff = QStringLiteral("3"))
    {
        exec("insert into khlx (DJID, TZRQ, TZNR, HFRQ, HFNR, YGID) values (?, '2026-03-01 08:00', ?, "
             "'0000-00-00 00:00', '', ?)",
             {order, notice, staff});
        return QString::number(g_database.last_insert_id());
    }
    // The globals are set before the window is built, so it opens on this order and, for 修改, on
    // the given card.
    std::unique_ptr<ContactCardEditWindow> editor(const QString& tag, const QString& id = QString())
    {
        g_contact_card_id = id;
        g_contact_card_order_id = order;
        return std::make_unique<ContactCardEditWindow>(tag);
    }
    // 编辑框2 holds the notice text, which must not be empty for a save.
    static QPlainTextEdit* notice(QWidget* w) { return w->findChild<QPlainTextEdit*>(QStringLiteral("编辑框2")); }
    QString order;
};

TEST_F(ContactCardTest, new_card_from_the_order_form_without_handler_stores_minus_one)
{
    // No handler is picked in a new card, so YGID is stored as -1.
    auto w = editor(QStringLiteral("新增"));
    EXPECT_EQ(w->windowTitle(), QStringLiteral("客户联系卡 - 新增"));
    EXPECT_EQ(w->findChild<QLineEdit*>(QStringLiteral("接机时间编辑框"))->text(), "0000-00-00 00:00");
    EXPECT_FALSE(w->save_contact_card());
    EXPECT_EQ(prompts->texts(), QStringList({"请输入通知内容!"}));
    notice(w.get())->setPlainText(QStringLiteral("配件已到 it's 50% 🔧"));
    ASSERT_TRUE(w->save_contact_card());
    EXPECT_EQ(value("select DJID || '|' || TZNR || '|' || YGID from khlx"),
              order + QStringLiteral("|配件已到 it's 50% 🔧|-1"));

    // The list shows an empty 通知人员 for it.
    g_contact_card_list_order_id = order;
    // The list is given the order through its own global; a YGID of -1 shows as an empty name.
    ContactCardWindow list;
    ASSERT_EQ(list.grid()->last_row(), 1);
    EXPECT_EQ(list.grid()->cell_text(1, 2), "");
    EXPECT_EQ(list.findChild<QLineEdit*>(QStringLiteral("维修单号编辑框"))->text(), "W001");
}

TEST_F(ContactCardTest, a_notice_or_reply_date_that_is_no_date_is_refused_and_nothing_is_stored)
{
    const QString card = add_card(QStringLiteral("旧"));
    const QString stored = value("select TZRQ || '|' || HFRQ from khlx where ID = ?", {card});
    // Both a new and an edited card refuse either bad date. khlx keeps its single card with the
    // stored dates.
    for (const QString& tag : {QStringLiteral("新增"), QStringLiteral("修改")}) {
        auto w = editor(tag, tag == QStringLiteral("修改") ? card : QString());
        notice(w.get())->setPlainText(QStringLiteral("配件已到"));
        auto* notice_date = w->findChild<QLineEdit*>(QStringLiteral("接机时间编辑框1"));
        auto* reply_date = w->findChild<QLineEdit*>(QStringLiteral("接机时间编辑框"));
        prompts->shown.clear();
        notice_date->setText(QStringLiteral("2026-02-30 10:00"));
        EXPECT_FALSE(w->save_contact_card());
        notice_date->setText(QStringLiteral("2026-03-01 08:00"));
        reply_date->setText(QStringLiteral("2026-02-00 10:00"));
        EXPECT_FALSE(w->save_contact_card());
        EXPECT_EQ(prompts->texts(), QStringList({"通知日期错误，不能保存！", "回复日期错误，不能保存！"}));
        EXPECT_EQ(count("select count(*) from khlx"), 1);
        EXPECT_EQ(value("select TZRQ || '|' || HFRQ from khlx where ID = ?", {card}), stored);
    }
}

TEST_F(ContactCardTest, stepping_back_from_a_new_card_reaches_the_end)
{
    const QString first = add_card(QStringLiteral("通知一"));
    auto w = editor(QStringLiteral("新增"));
    // A new card stands after the order's one existing card, at position 1 counted from 0.
    EXPECT_EQ(g_contact_card_position, 1);
    // Action 3 steps back onto card one. The window switches to 修改 and its edit title and shows
    // staff 3 as 王五.
    w->run_contact_card_form_toolbar(3);
    EXPECT_EQ(notice(w.get())->toPlainText(), QStringLiteral("通知一"));
    EXPECT_EQ(w->tag(), QStringLiteral("修改"));
    EXPECT_EQ(w->windowTitle(), QStringLiteral("客户联系卡 - 编辑"));
    EXPECT_EQ(w->findChild<QComboBox*>(QStringLiteral("经手人组合框"))->currentText(), QStringLiteral("王五"));
    // Action 3 from the first card and action 4 from the last both report 无记录了 and stay on the
    // first card.
    w->run_contact_card_form_toolbar(3);
    w->run_contact_card_form_toolbar(4);
    EXPECT_EQ(prompts->texts(), QStringList({"无记录了！", "无记录了！"}));
    EXPECT_EQ(g_contact_card_id, first);

    // Editing rewrites the card and keeps its order.
    notice(w.get())->setPlainText(QStringLiteral("通知一改"));
    ASSERT_TRUE(w->save_contact_card());
    EXPECT_EQ(value("select TZNR || '|' || DJID from khlx"), QStringLiteral("通知一改|") + order);
}

TEST_F(ContactCardTest, editing_one_of_three_cards_opens_and_saves_that_card)
{
    const QString first = add_card(QStringLiteral("通知一"));
    const QString second = add_card(QStringLiteral("通知二"));
    const QString third = add_card(QStringLiteral("通知三"));
    // A card of another order between them counts for nothing.
    exec("insert into khlx (DJID, TZNR) values ('999', '别单')");
    const QString fourth = add_card(QStringLiteral("通知四"));
    const struct {
        QString id;
        int position;
        QString notice;
    } cards[] = {{first, 0, QStringLiteral("通知一")}, {second, 1, QStringLiteral("通知二")},
                 {third, 2, QStringLiteral("通知三")}, {fourth, 3, QStringLiteral("通知四")}};
    for (const auto& card : cards) {
        auto w = editor(QStringLiteral("修改"), card.id);
        EXPECT_EQ(g_contact_card_position, card.position);
        EXPECT_EQ(g_contact_card_id, card.id);
        EXPECT_EQ(notice(w.get())->toPlainText(), card.notice);
    }

    auto w = editor(QStringLiteral("修改"), first);
    notice(w.get())->setPlainText(QStringLiteral("通知一改"));
    ASSERT_TRUE(w->save_contact_card());
    EXPECT_EQ(value("select group_concat(TZNR, '|') from (select TZNR from khlx where DJID=? order by ID)", {order}),
              QStringLiteral("通知一改|通知二|通知三|通知四"));
    // From the first card 下一张 reaches the second.
    auto next = editor(QStringLiteral("修改"), first);
    next->run_contact_card_form_toolbar(4);
    EXPECT_EQ(g_contact_card_id, second);
    EXPECT_TRUE(prompts->texts().isEmpty());
}

TEST_F(ContactCardTest, list_edit_and_delete_follow_rights_and_answers)
{
    add_card(QStringLiteral("通知一"));
    const QString second = add_card(QStringLiteral("通知二"), "7");
    g_contact_card_list_order_id = order;
    QStringList opened;
    // The registered opener records the tag, card ID and order it was asked for and opens nothing.
    register_window(QStringLiteral("ContactCardEditWindow"), [&](const WindowRequest& r) -> QWidget* {
        opened << r.tag + "|" + g_contact_card_id + "|" + g_contact_card_order_id;
        return nullptr;
    });
    ContactCardWindow list;
    DataGrid* grid = list.grid();
    ASSERT_EQ(grid->last_row(), 2);
    grid->setCurrentCell(2, 0);
    // Action 2 edits the selected row (row 2, the second card); action 1 asks for a new card with
    // an empty ID.
    list.run_contact_card_toolbar(2);
    list.run_contact_card_toolbar(1);
    EXPECT_EQ(opened, QStringList({QStringLiteral("修改|") + second + "|" + order, QStringLiteral("新增||") + order}));

    // A declined delete keeps both cards. An accepted one removes the selected card, shrinks the
    // grid to one row, and its prompt carries the title 警告.
    prompts->reject();
    list.run_contact_card_toolbar(3);
    EXPECT_EQ(count("select count(*) from khlx"), 2);
    prompts->accept();
    list.run_contact_card_toolbar(3);
    EXPECT_EQ(count("select count(*) from khlx where ID=?", {second}), 0);
    EXPECT_EQ(grid->last_row(), 1);
    EXPECT_EQ(prompts->shown.back().title, QStringLiteral("警告"));

    // Without 2203 and 2204: refused with the message; the editor cannot step.
    g_operator_rights = QStringLiteral("#2201=1#2202=1#");
    prompts->shown.clear();
    grid->setCurrentCell(1, 0);
    list.run_contact_card_toolbar(2);
    list.run_contact_card_toolbar(3);
    EXPECT_EQ(prompts->texts(), QStringList({"您无权操作此模块！", "您无权操作此模块！"}));
    EXPECT_EQ(opened.size(), 2);
    auto w = editor(QStringLiteral("新增"));
    const QList<QAction*> actions = w->findChild<QToolBar*>(QStringLiteral("工具条_联系卡编"))->actions();
    EXPECT_FALSE(actions[3]->isEnabled());
    EXPECT_FALSE(actions[4]->isEnabled());

    // 输入新单据 needs 2201, unlike 新增 of the list (2202).
    g_operator_rights = QStringLiteral("#2202=1#");
    prompts->shown.clear();
    // Action 1 of the editor, 输入新单据, is refused with only 2202 granted.
    w->run_contact_card_form_toolbar(1);
    EXPECT_EQ(prompts->texts(), QStringList({"您无权操作此模块！"}));
}
