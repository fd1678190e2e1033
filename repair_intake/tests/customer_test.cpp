/*
 * Tests how saving an order links it to a customer: registering one from the typed name, keeping
 * one that was picked, and asking through CustomerConflictDialog when the name is already
 * registered. Answers are staged with answer_conflict_with and the questions are counted in
 * conflict_dialogs. The dialog reads the name from g_conflict_name and hands its choice back in
 * g_conflict_customer_id.
 */
#include "repair_fixture.h"

#include "app_frame/data_grid.h"
#include "app_frame/session.h"
#include "repair_intake/customer_conflict_dialog.h"
#include "repair_intake/repair_order_save.h"

#include <QCloseEvent>
#include <QPushButton>

class OrderCustomer : public RepairTest {
protected:
    // Reads the customer id (DWID) stored on the saved order's wxsj row.
    QString customer_of(const RepairOrderForm& form)
    {
        return value("select DWID from wxsj where ID=?", {form.order_id});
    }
};

TEST_F(OrderCustomer, a_new_name_registers_a_customer_with_the_forms_contact_details)
{
    RepairOrderForm form = new_form();
    ASSERT_TRUE(save_repair_order(form));
    const QString id = customer_of(form);
    EXPECT_EQ(id, form.customer_id);
    EXPECT_EQ(form.customer_id, id);
    // The new khsj row takes its name and contact fields from the form, with the fixed values
    // shown for grade, ZDRQ and XT, and gets a BH as well.
    EXPECT_EQ(value("select MC||'/'||YDDH||'/'||LXDZ||'/'||LXR||'/'||LBBM||'/'||DJ||'/'||ZDRQ||'/'||XT from khsj "
                    "where ID=?",
                    {id}),
              QStringLiteral("王小明/13800000000/长安路1号/BX-001/0000000-6/客户/2026-03-05/假"));
    EXPECT_FALSE(value("select BH from khsj where ID=?", {id}).isEmpty());
    EXPECT_EQ(conflict_dialogs, 0);
}

TEST_F(OrderCustomer, short_names_and_known_customers_register_nobody)
{
    const int customers = count("select count(*) from khsj");
    RepairOrderForm form = new_form();
    form.set_field("KHXM", QStringLiteral("王"));  // two bytes
    ASSERT_TRUE(save_repair_order(form));
    EXPECT_EQ(customer_of(form), QString());

    // A picked customer keeps the order although the name was changed; its row stays.
    form = new_form();
    form.customer_id = kPartner;
    form.set_field("KHXM", QStringLiteral("另一个名字"));
    ASSERT_TRUE(save_repair_order(form));
    EXPECT_EQ(customer_of(form), kPartner);
    // The typed name is still saved on the order as KHXM, while the picked customer's row keeps
    // its own name and no row is added.
    EXPECT_EQ(value("select KHXM from wxsj where ID=?", {form.order_id}), QStringLiteral("另一个名字"));
    EXPECT_EQ(value("select MC from khsj where ID=?", {kPartner}), QStringLiteral("华联电器"));
    EXPECT_EQ(count("select count(*) from khsj"), customers);

    // A picked customer deleted meanwhile counts as a typed name.
    form = new_form();
    // No khsj row has id 999, so the save registers a new customer and links the order to that one
    // instead.
    form.customer_id = QStringLiteral("999");
    ASSERT_TRUE(save_repair_order(form));
    EXPECT_EQ(count("select count(*) from khsj"), customers + 1);
    EXPECT_NE(customer_of(form), QStringLiteral("999"));
}

TEST_F(OrderCustomer, a_name_already_registered_asks_which_customer_is_meant)
{
    // Two customers share the form's name 王小明, so the save asks which one is meant; the staged
    // answer 21 picks the second.
    exec("insert into khsj (ID, BH, MC) values (20, 'K20', '王小明'), (21, 'K21', '王小明')");
    answer_conflict_with(QStringLiteral("21"));
    RepairOrderForm form = new_form();
    ASSERT_TRUE(save_repair_order(form));
    EXPECT_EQ(conflict_dialogs, 1);
    EXPECT_EQ(g_conflict_name, QStringLiteral("王小明"));
    EXPECT_EQ(customer_of(form), QStringLiteral("21"));

    answer_conflict_with(QString());  // 新建
    form = new_form();
    ASSERT_TRUE(save_repair_order(form));
    // An empty answer registers a third 王小明 rather than reusing either of the two.
    EXPECT_EQ(count("select count(*) from khsj where MC='王小明'"), 3);
}

TEST_F(OrderCustomer, the_conflict_dialog_lists_the_name_and_ends_only_by_its_buttons)
{
    // The name carries a quote, _ and % next to the similar OxNeilx, so it has to be matched as it
    // stands; row 2 is expected to show customer 21, with phone 222 in column 2 and its id in the
    // last column.
    exec("insert into khsj (ID, BH, MC, GDDH) values (20, 'K20', 'O''Neil_%', '111'), (21, 'K21', 'O''Neil_%', '222'),"
         " (22, 'K22', 'OxNeilx', '333')");
    g_conflict_name = QStringLiteral("O'Neil_%");
    CustomerConflictDialog dialog;
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("客户名称冲突"));
    DataGrid* grid = dialog.grid();
    ASSERT_EQ(grid->rowCount(), 3);
    EXPECT_EQ(grid->cell_text(2, 2), QStringLiteral("222"));
    EXPECT_EQ(grid->cell_text(2, grid->last_column()), QStringLiteral("21"));

    dialog.show();
    // 确定 without a row, Escape and the close box leave it open.
    grid->setCurrentCell(-1, -1);
    dialog.choose_existing_customer();
    EXPECT_TRUE(dialog.isVisible());
    dialog.close();
    EXPECT_TRUE(dialog.isVisible());
    dialog.reject();
    EXPECT_TRUE(dialog.isVisible());

    grid->setCurrentCell(2, 1);
    // With row 2 current, the 确定 button closes the dialog and hands back that row's id.
    dialog.findChild<QPushButton*>(QStringLiteral("确定超级按钮1"))->click();
    EXPECT_FALSE(dialog.isVisible());
    EXPECT_EQ(g_conflict_customer_id, QStringLiteral("21"));

    CustomerConflictDialog second;
    second.show();
    // The second button closes without a choice and leaves the id empty, which the save treats as
    // registering a new customer.
    second.findChild<QPushButton*>(QStringLiteral("超级按钮2"))->click();
    EXPECT_FALSE(second.isVisible());
    EXPECT_EQ(g_conflict_customer_id, QString());
}
