#include "repair_fixture.h"

#include "app_frame/session.h"
#include "app_frame/stored_records.h"
#include "documents/detail_lines.h"
#include "documents/document_routines.h"
#include "documents/posting_invariants.h"
#include "documents/stock_levels.h"
#include "repair_intake/order_part_sources.h"
#include "repair_intake/repair_fees.h"
#include "repair_intake/repair_order_audit.h"
#include "repair_intake/repair_order_save.h"
#include "storage/database.h"

#include <sqlite3.h>

class SaveOrder : public RepairTest {
protected:
    QString stock(const QString& part) { return value("select Qty from pjkc where PJID=? and KFID='1'", {part}); }
    QString order(const char* column, const QString& id)
    {
        return value(QStringLiteral("select %1 from wxsj where ID=?").arg(QLatin1String(column)), {id});
    }
    // A goods document of the kind (15 a loan to the staff member in the
    // parties' second slot, 2 a purchase) moving the part in the warehouse.
    bool write_goods(const QString& part, const QString& id, const QString& kind_id, const QString& quantity,
                     const QString& price, const QString& parties)
    {
        exec("insert into wxsj (ID, BH, KID, RQ, SH) values (?, ?, ?, '2026-03-04', '2')", {id, id, kind_id});
        DocumentKind kind = load_document_kind(kind_id);
        return write_order_transaction([&] {
            return write_detail_rows({{part, quantity, price, QString()}},
                                     {id, QStringLiteral("2026-03-04"), parties, kRepairman, QStringLiteral("-1"),
                                      kWarehouse, QString(), QString(), kind_id},
                                     kind, 1)
                   && finish_document_lines(id);
        });
    }
    QString held(const QString& part, const QString& staff = kRepairman)
    {
        return value("select Qty||'@'||Price from ygpjkc where PJID=? and YGID=?", {part, staff});
    }
};

TEST_F(SaveOrder, a_new_order_is_inserted_then_updated_in_place_and_counts_its_number_once)
{
    const double counter = number("select NO from klb where ID=1");
    RepairOrderForm form = new_form();
    form.set_field("HJJE", QStringLiteral("12345.67"));
    form.set_field("BCJS", QStringLiteral("100"));
    ASSERT_TRUE(save_repair_order(form));
    const QString id = form.order_id;
    EXPECT_FALSE(id.isEmpty());
    EXPECT_EQ(order("KID", id), QStringLiteral("1"));
    EXPECT_EQ(order("SH", id), QStringLiteral("2"));
    EXPECT_EQ(order("HFJG", id), QStringLiteral("未回访"));
    EXPECT_EQ(order("ZDYG", id), QStringLiteral("张三"));
    EXPECT_EQ(order("HJJE", id), QStringLiteral("12345.67"));
    // Money is written with two decimals; the NUMERIC column keeps the number.
    EXPECT_EQ(order("BCJS", id), QStringLiteral("100"));
    EXPECT_EQ(order("CLF", id), QStringLiteral("0"));
    // No repairman, no warehouse, no parts.
    for (const char* column : {"WXYID", "WXYXM", "WXYTC", "WXYQTTC"})
        EXPECT_EQ(order(column, id), QString()) << column;
    EXPECT_EQ(count("select count(*) from wxyg where DJID=?", {id}), 0);
    EXPECT_EQ(order("KFID", id), QStringLiteral("-1"));
    EXPECT_EQ(order("QJRQ", id), QString());
    EXPECT_DOUBLE_EQ(number("select NO from klb where ID=1"), counter + 1);
    // The quick search's index holds the order; nothing is left for it to take in.
    EXPECT_GT(count("select count(*) from wxsj_cx where ID=?", {id}), 0);
    EXPECT_EQ(count("select count(*) from wxsj_cx_dd"), 0);

    // Saved again as the reloaded form: same row, counter unchanged, visit result kept.
    // (The visit, written elsewhere, moved the stamp: the form is opened after it.)
    exec("update wxsj set HFJG='已回访' where ID=?", {id});
    reopen(form);
    form.set_field("HHZT", QStringLiteral("取消"));
    ASSERT_TRUE(save_repair_order(form));
    EXPECT_EQ(form.order_id, id);
    EXPECT_EQ(count("select count(*) from wxsj where KID='1'"), 1);
    EXPECT_DOUBLE_EQ(number("select NO from klb where ID=1"), counter + 1);
    EXPECT_EQ(order("QJRQ", id), QStringLiteral("2026-03-05"));
    EXPECT_EQ(order("HFJG", id), QStringLiteral("已回访"));
    form.set_field("HHZT", QStringLiteral("在修"));
    form.set_field("BZ", QStringLiteral("改过的备注"));
    ASSERT_TRUE(save_repair_order(form));
    EXPECT_EQ(order("QJRQ", id), QString());
    EXPECT_EQ(count("select count(*) from wxsj_cx_dd"), 0);
}

// Another program wrote an order under the largest ID there is: a new order
// takes a free ID no order ever held; with none left the save is refused,
// saying that the table has no free ID.
TEST_F(SaveOrder, an_order_at_the_largest_id_leaves_new_orders_a_free_id_or_says_there_is_none)
{
    exec("insert into wxsj (ID, BH, KID, RQ) values (9223372036854775807, 'OTHER', '1', '2026-03-04')");
    RepairOrderForm form = new_form();
    ASSERT_TRUE(save_repair_order(form)) << prompts->texts().join('|').toStdString();
    EXPECT_NE(form.order_id, QStringLiteral("9223372036854775807"));
    EXPECT_EQ(order("KID", form.order_id), QStringLiteral("1"));

    // Every ID above the mark of deleted orders is taken.
    exec("insert or replace into idgw (BM, ZDID) values ('wxsj', 9223372036854775806)");
    prompts->shown.clear();
    RepairOrderForm refused = new_form();
    EXPECT_FALSE(save_repair_order(refused));
    EXPECT_TRUE(prompts->last_text().contains(QStringLiteral("没有可用的新ID"))) << prompts->last_text().toStdString();
    EXPECT_EQ(count("select count(*) from wxsj where KID='1'"), 2);
}

// Another copy deleted the order (its lines and their stock went with it) while
// this form still showed it: the save writes nothing and says so.
TEST_F(SaveOrder, an_order_deleted_elsewhere_is_not_saved_over_with_or_without_parts)
{
    for (const bool with_parts : {true, false}) {
        SCOPED_TRACE(with_parts ? "with parts" : "without parts");
        const QString part = add_part(with_parts ? QStringLiteral("A1") : QStringLiteral("B1"));
        RepairOrderForm form = with_parts ? parts_form() : new_form();
        if (with_parts)
            form.parts = {part_row(part, QStringLiteral("A1"), QStringLiteral("1"), QStringLiteral("50"))};
        ASSERT_TRUE(save_repair_order(form));
        reopen(form);
        const QString id = form.order_id;
        ASSERT_TRUE(g_database.begin_transaction());
        ASSERT_TRUE(delete_document_lines(id));
        exec("delete from wxsj where ID=?", {id});
        exec("delete from wxyg where DJID=?", {id});
        ASSERT_TRUE(g_database.commit_transaction());
        ASSERT_EQ(stock(part), QStringLiteral("10"));
        const QString before = dump();

        prompts->shown.clear();
        repair_order_hand_over_id() = id;
        form.set_field("BZ", QStringLiteral("这台电脑改的"));
        if (with_parts)
            form.parts[0].cells.insert(QStringLiteral("SL"), QStringLiteral("4"));
        EXPECT_FALSE(save_repair_order(form));
        EXPECT_EQ(prompts->texts(), QStringList{QStringLiteral("此单已被其他电脑修改或删除，请重新打开！")});
        EXPECT_EQ(dump(), before);
        EXPECT_EQ(stock(part), QStringLiteral("10"));
        EXPECT_EQ(count("select count(*) from wxmx where DJID=? or GDID=?", {id, id}), 0);
        EXPECT_EQ(form.field("BZ"), QStringLiteral("这台电脑改的"));  // kept as typed
        EXPECT_EQ(form.order_id, id);
        EXPECT_INVARIANTS_HOLD();
    }
}

// Two forms show the same order; the one that saves first wins, the other is
// told and writes nothing, also for its remark once the order is audited.
TEST_F(SaveOrder, a_form_loaded_before_another_save_is_refused)
{
    RepairOrderForm form = new_form();
    ASSERT_TRUE(save_repair_order(form));
    reopen(form);
    RepairOrderForm other = form;
    other.set_field("BZ", QStringLiteral("别的电脑"));
    ASSERT_TRUE(save_repair_order(other));
    ASSERT_TRUE(save_repair_order(other));  // the saving form keeps the stamp its save left
    const QString before = dump();
    prompts->shown.clear();
    form.set_field("BZ", QStringLiteral("这台电脑"));
    EXPECT_FALSE(save_repair_order(form));
    EXPECT_EQ(prompts->texts(), QStringList{QStringLiteral("此单已被其他电脑修改或删除，请重新打开！")});
    EXPECT_EQ(dump(), before);

    exec("update wxsj set SH='3' where ID=?", {form.order_id});
    reopen(other);
    exec("update wxsj set XGBJ=XGBJ+1 where ID=?", {form.order_id});
    prompts->shown.clear();
    prompts->accept();  // only the remark of an audited order
    EXPECT_FALSE(save_repair_order(other));
    EXPECT_EQ(prompts->last_text(), QStringLiteral("此单已被其他电脑修改或删除，请重新打开！"));
    EXPECT_EQ(order("BZ", form.order_id), QStringLiteral("别的电脑"));
}

TEST_F(SaveOrder, the_save_works_the_fees_out_from_the_lines_whatever_the_boxes_showed)
{
    const QString a = add_part(QStringLiteral("A1"));
    RepairOrderForm form = parts_form();
    // The boxes still show the charge as inspection fee and no material.
    form.set_field("HJJE", QStringLiteral("130"));
    form.set_field("JCF", QStringLiteral("130"));
    form.set_field("CLF", QStringLiteral("0"));
    form.parts = {part_row(a, QStringLiteral("A1"), QStringLiteral("1"), QStringLiteral("50"))};
    form.other_fees = {{QStringLiteral("上门费"), QStringLiteral("20")}};
    ASSERT_TRUE(save_repair_order(form));
    EXPECT_EQ(value("select printf('%.2f+%.2f+%.2f=%.2f', JCF, CLF, QTF, HJJE) from wxsj where ID=?", {form.order_id}),
              QStringLiteral("60.00+50.00+20.00=130.00"));
}

TEST_F(SaveOrder, parts_staff_and_confirmed_rows_make_lines_material_and_one_old_part_receipt)
{
    const QString a = add_part(QStringLiteral("A1"));
    const QString b = add_part(QStringLiteral("B2"));
    exec("insert into ygsj (ID, MC) select 3, '赵六' where not exists (select 1 from ygsj where ID=3)");
    RepairOrderForm form = parts_form();
    form.staff = {{kRepairman, QStringLiteral("李四"), QStringLiteral("20"), QStringLiteral("1")},
                  {QStringLiteral("3"), QStringLiteral("赵六"), QString(), QString()}};
    form.parts = {part_row(a, QStringLiteral("A1"), QStringLiteral("2"), QStringLiteral("50"), QStringLiteral("已用"), true),
                  part_row(b, QStringLiteral("B2"), QStringLiteral("1"), QStringLiteral("12345.67"),
                           QStringLiteral("已确认"), true),
                  part_row(QString(), QStringLiteral("C3"), QStringLiteral("9"), QStringLiteral("9"))};
    ASSERT_TRUE(save_repair_order(form));
    const QString id = form.order_id;
    EXPECT_EQ(order("CLF", id), QStringLiteral("12445.67"));
    EXPECT_EQ(order("SYPJ", id), QStringLiteral("A1:配件A1 B2:配件B2 "));
    EXPECT_EQ(order("WXYID", id), QStringLiteral("2 3 "));
    EXPECT_EQ(order("WXYTC", id), QStringLiteral("20  "));
    EXPECT_EQ(count("select count(*) from wxyg where DJID=?", {id}), 2);
    // One line for the used row; the confirmed row has none of its own.
    EXPECT_EQ(count("select count(*) from wxmx where DJID=? and KID='1'", {id}), 1);
    EXPECT_EQ(stock(a), QStringLiteral("8"));
    EXPECT_EQ(stock(b), QStringLiteral("10"));
    EXPECT_EQ(form.parts[0].cell("JE"), QStringLiteral("100.00"));
    const QString receipt = value("select ID from wxsj where ZDYGID=? and KID='37'", {id});
    const QString receipt_number = order("BH", receipt);
    EXPECT_EQ(count("select count(*) from wxmx where DJID=? and ZT='旧件' and SH='3'", {receipt}), 2);

    // Second save: the same receipt, its lines from this save.
    reopen(form);
    form.parts[1].old_part = false;
    ASSERT_TRUE(save_repair_order(form));
    EXPECT_EQ(count("select count(*) from wxsj where KID='37'"), 1);
    EXPECT_EQ(order("BH", receipt), receipt_number);
    EXPECT_EQ(value("select group_concat(PJID) from wxmx where DJID=?", {receipt}), a);
    EXPECT_EQ(stock(a), QStringLiteral("8"));
    EXPECT_EQ(count("select count(*) from wxyg where DJID=?", {id}), 2);
    // No old parts left: the receipt keeps its header without lines.
    form.parts[0].old_part = false;
    ASSERT_TRUE(save_repair_order(form));
    EXPECT_EQ(count("select count(*) from wxsj where KID='37'"), 1);
    EXPECT_EQ(count("select count(*) from wxmx where DJID=?", {receipt}), 0);
    EXPECT_INVARIANTS_HOLD();
}

TEST_F(SaveOrder, pending_lines_move_nothing_until_used_and_confirmed_lines_survive_resaves)
{
    exec("update sysinfo set SZ='真' where BH='9997_03'");
    const QString a = add_part(QStringLiteral("A1"));
    const QString b = add_part(QStringLiteral("B2"));
    RepairOrderForm form = parts_form();
    finish(form, QStringLiteral("2026-03-06 10:00"));
    form.parts = {part_row(a, QStringLiteral("A1"), QStringLiteral("2"), QStringLiteral("50"), QStringLiteral("待用")),
                  part_row(b, QStringLiteral("B2"), QStringLiteral("1"), QStringLiteral("40"))};
    const int prices = count("select count(*) from jggl");
    ASSERT_TRUE(save_repair_order(form));
    const QString id = form.order_id;
    EXPECT_EQ(value("select ZT from wxmx where DJID=? and PJID=?", {id, a}), QStringLiteral("待用"));
    EXPECT_EQ(stock(a), QStringLiteral("10"));
    EXPECT_EQ(order("CLF", id), QStringLiteral("40"));
    EXPECT_EQ(order("SYPJ", id), QStringLiteral("B2:配件B2 "));
    EXPECT_EQ(count("select count(*) from jggl where PJID=?", {a}), 0);
    EXPECT_EQ(count("select count(*) from jggl"), prices + 1);
    EXPECT_INVARIANTS_HOLD();

    // The audit refuses while a pending line is stored.
    reopen(form);
    AuditOutcome outcome = audit_repair_order(form);
    EXPECT_FALSE(outcome.done);
    EXPECT_EQ(prompts->last_text(), QStringLiteral("还有配件未确认，不能审核/取消审核！"));

    // Set to used and saved: the stock moves once. B2 is confirmed meanwhile
    // (a change of the order's line: the form reads the order again).
    exec("update wxmx set ZT='已确认' where DJID=? and PJID=?", {id, b});
    reopen(form);
    form.parts[0].cells[QStringLiteral("ZT")] = QStringLiteral("已用");
    form.parts[1].cells[QStringLiteral("ZT")] = QStringLiteral("已确认");
    ASSERT_TRUE(save_repair_order(form));
    ASSERT_TRUE(save_repair_order(form));
    EXPECT_EQ(stock(a), QStringLiteral("8"));
    EXPECT_EQ(stock(b), QStringLiteral("9"));
    EXPECT_EQ(count("select count(*) from wxmx where DJID=? and PJID=? and ZT='已确认'", {id, b}), 1);
    EXPECT_EQ(count("select count(*) from wxmx where DJID=?", {id}), 2);
    EXPECT_INVARIANTS_HOLD();
}

TEST_F(SaveOrder, fee_rows_post_positive_amounts_and_a_resave_leaves_no_stale_posting)
{
    RepairOrderForm form = new_form();
    form.set_field("PPID", QStringLiteral("7"));
    form.set_field("KFID", kWarehouse);
    form.fee_rows = {{kSubjectA, QStringLiteral("上门费"), QStringLiteral("30")},
                     {kSubjectB, QStringLiteral("保内维修费"), QStringLiteral("20.5")}};
    ASSERT_TRUE(save_repair_order(form));
    const QString id = form.order_id;
    EXPECT_EQ(value("select group_concat(ZHID||':'||JE||':'||DWID) from djfygl where DJID=? and KID='1'", {id}),
              QStringLiteral("501:30:7,502:20.5:7"));

    // Brand changed: its subject is no longer offered; zero and negative post nothing.
    reopen(form);
    form.set_field("PPID", QStringLiteral("8"));
    form.fee_rows = {{kSubjectA, QStringLiteral("上门费"), QStringLiteral("-5")}};
    ASSERT_TRUE(save_repair_order(form));
    EXPECT_EQ(count("select count(*) from djfygl where DJID=?", {id}), 0);
    form.fee_rows = {{kSubjectA, QStringLiteral("上门费"), QStringLiteral("0")}};
    ASSERT_TRUE(save_repair_order(form));
    EXPECT_EQ(count("select count(*) from djfygl where DJID=?", {id}), 0);
}

TEST_F(SaveOrder, an_audited_order_saves_only_its_remark_when_agreed)
{
    const QString a = add_part(QStringLiteral("A1"));
    RepairOrderForm form = parts_form();
    form.parts = {part_row(a, QStringLiteral("A1"), QStringLiteral("1"), QStringLiteral("50"))};
    ASSERT_TRUE(save_repair_order(form));
    exec("update wxsj set SH='3' where ID=?", {form.order_id});
    reopen(form);
    form.set_field("BZ", QStringLiteral("客户'自取%_"));
    form.set_field("KHXM", QStringLiteral("别人"));
    form.parts[0].cells[QStringLiteral("SL")] = QStringLiteral("3");
    form.fee_rows[0].amount = QStringLiteral("80");

    prompts->reject();
    EXPECT_FALSE(save_repair_order(form));
    const QString before = dump();
    const QString stamp_before = order("XGBJ", form.order_id);
    prompts->accept();
    ASSERT_TRUE(save_repair_order(form));
    EXPECT_EQ(prompts->last_text(), QStringLiteral("此单已审核，只能修改[备注]栏，是否继续保存？"));
    EXPECT_EQ(order("BZ", form.order_id), QStringLiteral("客户'自取%_"));
    EXPECT_EQ(order("KHXM", form.order_id), QStringLiteral("王小明"));
    // Besides the remark only the change stamp moved on.
    EXPECT_NE(order("XGBJ", form.order_id), stamp_before);
    exec("update wxsj set XGBJ=? where ID=?", {stamp_before, form.order_id});
    QString after = dump();
    after.replace(QStringLiteral("客户'自取%_"), QString());
    EXPECT_EQ(after, before);
}

TEST_F(SaveOrder, bad_input_is_refused_before_anything_is_written)
{
    const QString a = add_part(QStringLiteral("A1"));
    struct Case {
        const char* what;
        std::function<void(RepairOrderForm&)> change;
        QString message;
    };
    const QString bad_quantity = QStringLiteral("第1行：数量或单价有误，入库失败");
    const Case cases[] = {
        {"no name", [](RepairOrderForm& f) { f.set_field("KHXM", QStringLiteral("  ")); }, QStringLiteral("姓名未输入！")},
        {"intake date", [](RepairOrderForm& f) { f.set_field("RQ", QStringLiteral("2024-13-45 25:61")); },
         QStringLiteral("接机日期错误，不能保存！")},
        {"charge text", [](RepairOrderForm& f) { f.set_field("HJJE", QStringLiteral("12元")); },
         QStringLiteral("金额输入有误：收费金额（不是数字）")},
        {"discount too large", [](RepairOrderForm& f) { f.set_field("YH", QStringLiteral("1000000000")); },
         QStringLiteral("金额输入有误：优    惠（数值过大）")},
        {"fee row", [](RepairOrderForm& f) { f.fee_rows[0].amount = QStringLiteral("abc"); },
         QStringLiteral("金额输入有误：上门费（不是数字）")},
        {"charge three decimals", [](RepairOrderForm& f) { f.set_field("HJJE", QStringLiteral("100.005")); },
         QStringLiteral("金额输入有误：收费金额（小数位数过多）")},
        {"fee row three decimals", [](RepairOrderForm& f) { f.fee_rows[0].amount = QStringLiteral("0.005"); },
         QStringLiteral("金额输入有误：上门费（小数位数过多）")},
        {"quantity text", [a](RepairOrderForm& f) { f.parts = {part_row(a, QStringLiteral("A1"), QStringLiteral("两"), QStringLiteral("5"))}; },
         bad_quantity},
        {"quantity zero", [a](RepairOrderForm& f) { f.parts = {part_row(a, QStringLiteral("A1"), QStringLiteral("0"), QStringLiteral("5"))}; },
         bad_quantity},
        {"negative quantity", [a](RepairOrderForm& f) { f.parts = {part_row(a, QStringLiteral("A1"), QStringLiteral("-2"), QStringLiteral("5"))}; },
         bad_quantity},
        {"price too large", [a](RepairOrderForm& f) { f.parts = {part_row(a, QStringLiteral("A1"), QStringLiteral("1"), QStringLiteral("1e12"))}; },
         bad_quantity},
        {"no code", [a](RepairOrderForm& f) { f.parts = {part_row(a, QString(), QStringLiteral("1"), QStringLiteral("5"))}; },
         QStringLiteral("第1行：配件编号不能为空，入库失败")},
        {"no quantity", [a](RepairOrderForm& f) { f.parts = {part_row(a, QStringLiteral("A1"), QString(), QStringLiteral("5"))}; },
         QStringLiteral("第1行：数量不能为空，入库失败")},
        {"no warehouse", [a](RepairOrderForm& f) {
             f.set_field("KFID", QStringLiteral("-1"));
             f.parts = {part_row(a, QStringLiteral("A1"), QStringLiteral("1"), QStringLiteral("5"))};
         }, QStringLiteral("必须选择库房信息！")},
        {"no state", [](RepairOrderForm& f) { f.set_field("HHZT", QString()); }, QStringLiteral("请选择工单状态")},
    };
    const QString before = dump();
    for (const Case& c : cases) {
        RepairOrderForm form = parts_form();
        c.change(form);
        prompts->shown.clear();
        EXPECT_FALSE(save_repair_order(form)) << c.what;
        EXPECT_EQ(prompts->last_text(), c.message) << c.what;
        EXPECT_EQ(dump(), before) << c.what;
        EXPECT_TRUE(form.order_id.isEmpty());
    }
}

TEST_F(SaveOrder, a_hand_back_before_the_finish_is_saved_only_when_the_operator_agrees)
{
    RepairOrderForm form = parts_form();
    form.set_field("WGRQ", QStringLiteral("2026-03-06 16:00"));
    form.set_field("FJRQ", QStringLiteral("2026-03-06 15:59"));
    const QString before = dump();
    prompts->reject();
    EXPECT_FALSE(save_repair_order(form));
    EXPECT_EQ(prompts->texts(), QStringList{QStringLiteral("发件时间早于完工时间，确定要保存吗？")});
    EXPECT_EQ(dump(), before);

    prompts->accept();
    ASSERT_TRUE(save_repair_order(form));
    EXPECT_EQ(value("select FJRQ from wxsj where ID=?", {form.order_id}), QStringLiteral("2026-03-06 15:59"));
    reopen(form);

    // A hand-back at or after the finish, on its day with no time, or with
    // either time empty, asks nothing.
    prompts->shown.clear();
    for (const auto& [finished, handed_back] :
         {std::pair{"2026-03-06 16:00", "2026-03-06 16:00"}, {"2026-03-06 16:00", "2026-03-06"},
          {"2026-03-06 16:00", ""}, {"", "2026-03-01 09:00"}}) {
        form.set_field("WGRQ", QLatin1String(finished));
        form.set_field("FJRQ", QLatin1String(handed_back));
        EXPECT_TRUE(save_repair_order(form)) << finished << handed_back;
        reopen(form);
    }
    EXPECT_TRUE(prompts->texts().isEmpty());
}

TEST_F(SaveOrder, a_new_customer_chosen_as_the_settlement_party_is_written_as_the_customer_registered)
{
    RepairOrderForm form = new_form();
    form.set_field("JSDWID", kOrderCustomerParty);
    ASSERT_TRUE(save_repair_order(form)) << prompts->texts().join(QLatin1Char('/')).toStdString();
    const QString customer = value("select DWID from wxsj where ID=?", {form.order_id});
    EXPECT_EQ(value("select MC from khsj where ID=?", {customer}), QStringLiteral("王小明"));
    EXPECT_EQ(value("select JSDWID from wxsj where ID=?", {form.order_id}), customer);
}

TEST_F(SaveOrder, odd_names_round_trip)
{
    const QString long_name = QString(5000, QChar(0x738B));  // 10 kB in GBK
    for (const QString& name : {QStringLiteral("O'Brien 100%_x"), QStringLiteral("王😀小明"), long_name}) {
        RepairOrderForm form = new_form();
        form.set_field("KHXM", name);
        form.set_field("BZ", name);
        ASSERT_TRUE(save_repair_order(form));
        EXPECT_EQ(order("KHXM", form.order_id), name);
        EXPECT_EQ(order("BZ", form.order_id), name);
        EXPECT_EQ(value("select MC from khsj where ID=?", {form.customer_id}), name);
    }
}

// A failure anywhere inside the save leaves every table and the form's IDs as they were.
TEST_F(SaveOrder, a_failure_inside_the_transaction_leaves_everything_as_before)
{
    const QString a = add_part(QStringLiteral("A1"));
    const auto form_with_parts = [&] {
        RepairOrderForm form = parts_form();
        form.staff = {{kRepairman, QStringLiteral("李四"), {}, {}}};
        form.parts = {part_row(a, QStringLiteral("A1"), QStringLiteral("1"), QStringLiteral("50"), QStringLiteral("已用"), true)};
        form.fee_rows[0].amount = QStringLiteral("10");
        return form;
    };
    const QString before = dump();

    // A statement after the header refuses.
    exec("create trigger refuse_staff before insert on wxyg begin select raise(abort, 'refused'); end");
    RepairOrderForm form = form_with_parts();
    EXPECT_FALSE(save_repair_order(form));
    exec("drop trigger refuse_staff");
    EXPECT_EQ(dump(), before);

    // The commit refuses.
    sqlite3_commit_hook(g_database.handle(), [](void*) { return 1; }, nullptr);
    form = form_with_parts();
    EXPECT_FALSE(save_repair_order(form));
    sqlite3_commit_hook(g_database.handle(), nullptr, nullptr);
    EXPECT_EQ(dump(), before);

    // BEGIN refuses (a transaction is already open).
    ASSERT_TRUE(g_database.begin_transaction());
    form = form_with_parts();
    EXPECT_FALSE(save_repair_order(form));
    ASSERT_TRUE(g_database.rollback_transaction());
    EXPECT_EQ(dump(), before);

    EXPECT_EQ(form.customer_id, form_with_parts().customer_id);
    EXPECT_TRUE(form.order_id.isEmpty());
    const QStringList texts = prompts->texts();
    EXPECT_EQ(texts.filter(QStringLiteral("详细提示")).size(), 3);
}

TEST_F(SaveOrder, an_order_in_a_batch_settlement_refuses_money_changes_only)
{
    const QString a = add_part(QStringLiteral("A1"));
    RepairOrderForm form = parts_form();
    form.set_field("HJJE", QStringLiteral("100"));
    form.set_field("JSDWID", kPartner);
    form.parts = {part_row(a, QStringLiteral("A1"), QStringLiteral("1"), QStringLiteral("50"))};
    form.fee_rows[0].amount = QStringLiteral("10");
    form.other_fees = {{QStringLiteral("运费"), QStringLiteral("5")}};
    ASSERT_TRUE(save_repair_order(form));
    exec("insert into wxsj (KID, BH) values ('8', 'JS-HOLD')");
    exec("update wxsj set JSBH=(select max(ID) from wxsj where KID='8'), JSLB='厂家结算' where ID=?", {form.order_id});
    reopen(form);

    form.set_field("BZ", QStringLiteral("已通知"));
    ASSERT_TRUE(save_repair_order(form));  // nothing of the money changed
    const QString refusal = QStringLiteral("此单已进入批量结算，不能修改金额！");
    const std::function<void(RepairOrderForm&)> changes[] = {
        [](RepairOrderForm& f) { f.set_field("HJJE", QStringLiteral("120")); },
        [](RepairOrderForm& f) { f.parts[0].cells[QStringLiteral("SL")] = QStringLiteral("2"); },
        [](RepairOrderForm& f) { f.fee_rows[0].amount = QStringLiteral("11"); },
        [](RepairOrderForm& f) { f.other_fees[0].amount = QStringLiteral("6"); },
        [](RepairOrderForm& f) { f.set_field("JSDWID", QStringLiteral("-1")); },
        [](RepairOrderForm& f) { f.set_field("YH", QStringLiteral("3")); },
    };
    const QString before = dump();
    for (const auto& change : changes) {
        RepairOrderForm changed = form;
        change(changed);
        prompts->shown.clear();
        EXPECT_FALSE(save_repair_order(changed));
        EXPECT_EQ(prompts->last_text(), refusal);
    }
    EXPECT_EQ(dump(), before);
}

TEST_F(SaveOrder, a_committed_save_refreshes_the_open_list_and_logs_the_change)
{
    QStringList refreshed;
    set_repair_list_refresh_hook(
        [&](const QString& id, const QString& mode) { refreshed << id + QLatin1Char('/') + mode; });
    RepairOrderForm form = new_form();
    ASSERT_TRUE(save_repair_order(form));
    reopen(form);
    ASSERT_TRUE(save_repair_order(form));
    EXPECT_EQ(refreshed, QStringList({form.order_id + QStringLiteral("/新增"), form.order_id + QStringLiteral("/修改")}));
    EXPECT_EQ(count("select count(*) from czjl where DJID=?", {form.order_id}), 2);
}

TEST_F(SaveOrder, the_change_log_row_is_committed_with_the_order_or_not_at_all)
{
    exec("create trigger czjl_refused before insert on czjl begin select raise(abort, 'log refused'); end");
    RepairOrderForm form = new_form();
    const QString before = dump();
    EXPECT_FALSE(save_repair_order(form));
    EXPECT_FALSE(prompts->shown.empty());
    EXPECT_EQ(dump(), before);  // no order, no counter step, no log

    exec("drop trigger czjl_refused");
    prompts->shown.clear();
    ASSERT_TRUE(save_repair_order(form));
    EXPECT_EQ(count("select count(*) from wxsj where KID='1'"), 1);
    EXPECT_EQ(value("select SZ from czjl where DJID=?", {form.order_id}).left(3), QStringLiteral("新增："));

    // An edit whose log cannot be written leaves the stored order as it was.
    exec("create trigger czjl_refused before insert on czjl begin select raise(abort, 'log refused'); end");
    reopen(form);
    form.set_field("BZ", QStringLiteral("改了"));
    const QString saved = dump();
    EXPECT_FALSE(save_repair_order(form));
    EXPECT_EQ(dump(), saved);
}

TEST_F(SaveOrder, a_number_another_order_holds_is_refused_and_a_fresh_one_offered)
{
    RepairOrderForm first = new_form();
    ASSERT_TRUE(save_repair_order(first));
    RepairOrderForm second = new_form();
    second.set_field("BH", first.field("BH"));
    prompts->accept();  // use the automatic number
    EXPECT_FALSE(save_repair_order(second));
    EXPECT_EQ(prompts->last_text(), QStringLiteral("编号不能重复，请重新输入唯一的编号！\r\n\r\n是否使用系统自动编号功能？"));
    EXPECT_NE(second.field("BH"), first.field("BH"));
    ASSERT_TRUE(save_repair_order(second));
    EXPECT_EQ(count("select count(*) from wxsj where KID='1'"), 2);
    // Its own number is no duplicate on a re-save.
    reopen(first);
    EXPECT_TRUE(save_repair_order(first));
}

TEST_F(SaveOrder, a_part_fitted_from_the_repairmans_holding_leaves_it_and_books_its_cost)
{
    // The repairman borrowed two at 30; one more came in at 60, so the warehouse holds 9 at 33.33.
    const QString a = add_part(QStringLiteral("A1"));
    ASSERT_TRUE(write_goods(a, QStringLiteral("900"), QStringLiteral("15"), QStringLiteral("2"), QStringLiteral("0"),
                            QStringLiteral("|2||")));
    ASSERT_TRUE(write_goods(a, QStringLiteral("901"), QStringLiteral("2"), QStringLiteral("1"), QStringLiteral("60"),
                            QStringLiteral("1|||")));
    ASSERT_EQ(value("select Qty||'@'||round(Price,2) from pjkc where PJID=?", {a}), QStringLiteral("9@33.33"));
    const auto holding = [&] { return held(a); };
    ASSERT_EQ(holding(), QStringLiteral("2@30"));

    RepairOrderForm form = parts_form();
    finish(form, QStringLiteral("2026-03-06 10:00"));
    form.parts = {part_row(a, QStringLiteral("A1"), QStringLiteral("1"), QStringLiteral("50"))};
    form.set_field("HJJE", QStringLiteral("50"));  // the part's price is the whole charge
    ASSERT_TRUE(save_repair_order(form));
    EXPECT_EQ(holding(), QStringLiteral("1@30"));
    EXPECT_EQ(stock(a), QStringLiteral("9"));
    EXPECT_INVARIANTS_HOLD();

    // Saved again it takes the same part; audited it books the 30 it left at.
    reopen(form);
    ASSERT_TRUE(save_repair_order(form));
    EXPECT_EQ(holding(), QStringLiteral("1@30"));
    EXPECT_EQ(stock(a), QStringLiteral("9"));
    reopen(form);
    ASSERT_TRUE(audit_repair_order(form).done) << prompts->last_text().toStdString();
    EXPECT_EQ(value("select group_concat(ZHID||' '||JE, ', ') from djfygl where DJID=? and ZHID in ('228','39')",
                    {form.order_id}),
              QStringLiteral("228 30, 39 -30"));
    EXPECT_INVARIANTS_HOLD();
}

TEST_F(SaveOrder, with_empty_stock_forbidden_a_part_only_the_repairman_holds_is_checked_against_his_holding)
{
    exec("update klb set SHWL=replace(SHWL,'{禁止零仓库出仓:假}','{禁止零仓库出仓:真}') where ID=1");
    exec("insert into ygsj (ID, MC) values (3, '王五')");
    // The warehouse's two went on loan to the repairman: the warehouse holds none.
    const QString a = add_part(QStringLiteral("A1"), QStringLiteral("2"));
    ASSERT_TRUE(write_goods(a, QStringLiteral("900"), QStringLiteral("15"), QStringLiteral("2"), QStringLiteral("0"),
                            QStringLiteral("|2||")));
    ASSERT_EQ(stock(a), QStringLiteral("0"));
    ASSERT_EQ(held(a), QStringLiteral("2@30"));

    RepairOrderForm form = parts_form();
    ASSERT_EQ(form.kind[5], QStringLiteral("真"));
    form.parts = {part_row(a, QStringLiteral("A1"), QStringLiteral("1"), QStringLiteral("50"))};
    ASSERT_TRUE(save_repair_order(form)) << prompts->last_text().toStdString();
    EXPECT_EQ(held(a), QStringLiteral("1@30"));
    EXPECT_EQ(stock(a), QStringLiteral("0"));
    EXPECT_EQ(value("select KCB from wxmx where DJID=?", {form.order_id}), QStringLiteral("ygpjkc"));

    // Saved again, what the order took comes back to his holding first: two fit, three do not.
    reopen(form);
    form.parts[0].cells.insert(QStringLiteral("SL"), QStringLiteral("2"));
    ASSERT_TRUE(save_repair_order(form)) << prompts->last_text().toStdString();
    EXPECT_EQ(held(a), QStringLiteral("0@0"));
    EXPECT_EQ(stock(a), QStringLiteral("0"));
    reopen(form);
    form.parts[0].cells.insert(QStringLiteral("SL"), QStringLiteral("3"));
    prompts->shown.clear();
    EXPECT_FALSE(save_repair_order(form));
    EXPECT_EQ(prompts->last_text(), QStringLiteral("第1行：库存不足！"));
    EXPECT_EQ(held(a), QStringLiteral("0@0"));
    EXPECT_EQ(value("select SL||' '||KCB from wxmx where DJID=?", {form.order_id}), QStringLiteral("-2 ygpjkc"));
}

TEST_F(SaveOrder, with_empty_stock_forbidden_a_part_neither_the_warehouse_nor_the_repairman_holds_is_refused)
{
    exec("update klb set SHWL=replace(SHWL,'{禁止零仓库出仓:假}','{禁止零仓库出仓:真}') where ID=1");
    exec("insert into ygsj (ID, MC) values (3, '王五')");
    // B1's one went to another repairman; C1's one to this repairman, who can cover one row of it, not two.
    const QString b = add_part(QStringLiteral("B1"), QStringLiteral("1"));
    const QString c = add_part(QStringLiteral("C1"), QStringLiteral("1"));
    ASSERT_TRUE(write_goods(b, QStringLiteral("900"), QStringLiteral("15"), QStringLiteral("1"), QStringLiteral("0"),
                            QStringLiteral("|3||")));
    ASSERT_TRUE(write_goods(c, QStringLiteral("901"), QStringLiteral("15"), QStringLiteral("1"), QStringLiteral("0"),
                            QStringLiteral("|2||")));
    const QString none = add_part(QStringLiteral("D1"), QStringLiteral("0"));
    struct Case {
        const char* what;
        QList<OrderPartRow> rows;
        QString message;
    };
    const Case cases[] = {
        {"nobody holds it", {part_row(none, QStringLiteral("D1"), QStringLiteral("1"), QStringLiteral("5"))},
         QStringLiteral("第1行：库存不足！")},
        {"another repairman holds it", {part_row(b, QStringLiteral("B1"), QStringLiteral("1"), QStringLiteral("5"))},
         QStringLiteral("第1行：库存不足！")},
        {"he holds one, the rows take two",
         {part_row(c, QStringLiteral("C1"), QStringLiteral("1"), QStringLiteral("5")),
          part_row(c, QStringLiteral("C1"), QStringLiteral("1"), QStringLiteral("5"))},
         QStringLiteral("第2行：库存不足！")},
    };
    const QString before = dump();
    for (const Case& k : cases) {
        RepairOrderForm form = parts_form();
        form.parts = k.rows;
        prompts->shown.clear();
        EXPECT_FALSE(save_repair_order(form)) << k.what;
        EXPECT_EQ(prompts->last_text(), k.message) << k.what;
        EXPECT_EQ(dump(), before) << k.what;
    }
    EXPECT_EQ(held(b, QStringLiteral("3")), QStringLiteral("1@30"));
    EXPECT_EQ(held(c), QStringLiteral("1@30"));
}

// The order took two from the warehouse at 30; then two came in at 42 and the
// repairman borrowed two at the new 36. Saved again unchanged, the order's
// line keeps the two it took at 30 from the warehouse: no row moves, his
// holding stays his.
TEST_F(SaveOrder, an_order_saved_again_unchanged_after_its_repairman_borrowed_the_part_moves_nothing)
{
    const QString a = add_part(QStringLiteral("A1"), QStringLiteral("4"), QStringLiteral("30"));
    RepairOrderForm form = parts_form();
    form.parts = {part_row(a, QStringLiteral("A1"), QStringLiteral("2"), QStringLiteral("50"))};
    form.set_field("HJJE", QStringLiteral("100"));
    ASSERT_TRUE(save_repair_order(form)) << prompts->last_text().toStdString();
    ASSERT_EQ(value("select SL||' '||ifnull(KCB,'')||' '||CBDJ from wxmx where DJID=?", {form.order_id}),
              QStringLiteral("-2  30"));
    ASSERT_TRUE(write_goods(a, QStringLiteral("901"), QStringLiteral("2"), QStringLiteral("2"), QStringLiteral("42"),
                            QStringLiteral("1|||")));
    ASSERT_TRUE(write_goods(a, QStringLiteral("900"), QStringLiteral("15"), QStringLiteral("2"), QStringLiteral("0"),
                            QStringLiteral("|2||")));
    ASSERT_EQ(held(a), QStringLiteral("2@36"));

    const RunningFigures before = snapshot_running_figures();
    reopen(form);
    ASSERT_TRUE(save_repair_order(form)) << prompts->last_text().toStdString();
    EXPECT_EQ(value("select SL||' '||ifnull(KCB,'')||' '||CBDJ from wxmx where DJID=?", {form.order_id}),
              QStringLiteral("-2  30"));
    EXPECT_EQ(held(a), QStringLiteral("2@36"));
    EXPECT_EQ(compare_running_figures(before, snapshot_running_figures()), QStringList());
    EXPECT_INVARIANTS_HOLD();
}

// His holding is his wherever he borrowed it: a part lent from 总仓 and
// fitted on an order of 分仓 leaves the holding at its cost, and neither
// warehouse's shelf moves.
TEST_F(SaveOrder, a_held_part_fitted_on_an_order_of_another_warehouse_leaves_the_holding_not_the_shelf)
{
    exec("insert into kfsj (ID, MC) values (2, '分仓')");
    const QString a = add_part(QStringLiteral("A1"), QStringLiteral("4"), QStringLiteral("30"));
    ASSERT_TRUE(write_goods(a, QStringLiteral("900"), QStringLiteral("15"), QStringLiteral("2"), QStringLiteral("0"),
                            QStringLiteral("|2||")));
    RepairOrderForm form = parts_form();
    form.set_field("KFID", QStringLiteral("2"));
    form.parts = {part_row(a, QStringLiteral("A1"), QStringLiteral("1"), QStringLiteral("50"))};
    form.set_field("HJJE", QStringLiteral("50"));
    for (int save = 0; save < 2; ++save) {
        SCOPED_TRACE(save);
        ASSERT_TRUE(save_repair_order(form)) << prompts->last_text().toStdString();
        EXPECT_EQ(value("select KFID||' '||YGKFID||' '||KCB||' '||CBDJ from wxmx where DJID=?", {form.order_id}),
                  QStringLiteral("2 1 ygpjkc 30"));
        EXPECT_EQ(held(a), QStringLiteral("1@30"));
        EXPECT_EQ(stock(a), QStringLiteral("2"));
        EXPECT_EQ(value("select count(*) from pjkc where PJID=? and KFID='2'", {a}), QStringLiteral("0"));
        EXPECT_INVARIANTS_HOLD();
        reopen(form);
    }
}

// An order whose part came from the repairman's holding, moved to another
// warehouse where nothing is on the shelf: its 取自 still names his holding,
// and the save, on a kind that forbids emptying stock, takes the part from
// there without asking the new warehouse's shelf.
TEST_F(SaveOrder, an_order_moved_to_another_warehouse_keeps_taking_the_part_from_the_holding)
{
    exec("insert into kfsj (ID, MC) values (2, '分仓')");
    exec("update klb set SHWL=replace(SHWL,'{禁止零仓库出仓:假}','{禁止零仓库出仓:真}') where ID=1");
    const QString a = add_part(QStringLiteral("A1"), QStringLiteral("4"), QStringLiteral("30"));
    ASSERT_TRUE(write_goods(a, QStringLiteral("900"), QStringLiteral("15"), QStringLiteral("2"), QStringLiteral("0"),
                            QStringLiteral("|2||")));
    RepairOrderForm form = parts_form();
    form.parts = {part_row(a, QStringLiteral("A1"), QStringLiteral("1"), QStringLiteral("50"))};
    form.set_field("HJJE", QStringLiteral("50"));
    ASSERT_TRUE(save_repair_order(form)) << prompts->last_text().toStdString();
    ASSERT_EQ(held(a), QStringLiteral("1@30"));

    reopen(form);
    form.set_field("KFID", QStringLiteral("2"));
    form.shown.remove(QStringLiteral("KFID"));
    QStringList sources;
    ASSERT_TRUE(part_row_sources(form, sources));
    EXPECT_TRUE(sources.value(0).endsWith(QStringLiteral("持有"))) << sources.value(0).toStdString();
    ASSERT_TRUE(save_repair_order(form)) << prompts->last_text().toStdString();
    EXPECT_EQ(value("select KFID||' '||YGKFID||' '||KCB||' '||CBDJ from wxmx where DJID=?", {form.order_id}),
              QStringLiteral("2 1 ygpjkc 30"));
    EXPECT_EQ(held(a), QStringLiteral("1@30"));
    EXPECT_EQ(stock(a), QStringLiteral("2"));
    EXPECT_EQ(value("select count(*) from pjkc where PJID=? and KFID='2'", {a}), QStringLiteral("0"));
    reopen(form);
    ASSERT_TRUE(part_row_sources(form, sources));
    EXPECT_TRUE(sources.value(0).endsWith(QStringLiteral("持有"))) << sources.value(0).toStdString();
    EXPECT_INVARIANTS_HOLD();
}

// 取自 as the form shows it before a save is what the save then does: each
// line leaves the stock the row named, and the stock rows move so. Each case
// has a part of its own, 10 @ 30 on the shelf, and an order saved with one of
// it by 李四, then saved again: handed over to 王五 (the order's repairman
// and its parts staff member both changed), his stored row kept, a row added;
// or not handed over, the row raised after he borrowed the part.
TEST_F(SaveOrder, the_source_each_row_shows_is_the_stock_the_save_then_takes_it_from)
{
    exec("insert into ygsj (ID, MC) values (3, '王五')");
    struct Case {
        const char* what;
        const char* borrowed_before;  // by 李四 before the order's first save
        const char* borrowed_after;   // by 李四 after it
        const char* borrowed_by_wang;
        bool handed_over;
        QStringList quantities;  // saved again: the stored row's, then the rows added
        QStringList shown;
        QString shelf, li, wang;  // Qty after the save again
    };
    const QString li = QStringLiteral("李四持有");
    const QString wang = QStringLiteral("王五持有");
    const QString shelf = QStringLiteral("总仓");
    const QString none = QStringLiteral("<none>");
    const Case cases[] = {
        {"handed over, 王五 holds none: his row gives 李四 his part back and takes the shelf's", "2", "0", "0", true,
         {"1"}, {shelf}, "7", "2", none},
        {"handed over, 王五 holds none, a row added", "2", "0", "0", true, {"1", "1"}, {shelf, shelf}, "6", "2", none},
        {"handed over, 王五 holds one, a row added: the first row takes it", "2", "0", "1", true, {"1", "1"},
         {wang, shelf}, "6", "2", "0"},
        {"not handed over, a row added: both leave 李四's holding", "2", "0", "0", false, {"1", "1"}, {li, li}, "8",
         "0", none},
        {"not handed over, the shelf's row raised after 李四 borrowed: the shelf gives the difference", "0", "2", "0",
         false, {"2"}, {shelf}, "6", "2", none},
    };
    const auto lend = [&](const QString& part, const char* quantity, const QString& staff) {
        if (QLatin1String(quantity) != QLatin1String("0"))
            ASSERT_TRUE(write_goods(part, value("select ifnull(max(ID), 0) + 1 from wxsj"), QStringLiteral("15"),
                                    QLatin1String(quantity), QStringLiteral("0"),
                                    QLatin1Char('|') + staff + QStringLiteral("||")));
    };
    int n = 0;
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        const QString code = QStringLiteral("H") + QString::number(++n);
        const QString part = add_part(code);
        lend(part, k.borrowed_before, kRepairman);
        lend(part, k.borrowed_by_wang, QStringLiteral("3"));
        RepairOrderForm form = parts_form();
        form.staff = {{kRepairman, QStringLiteral("李四"), QString(), QString()}};
        form.parts = {part_row(part, code, QStringLiteral("1"), QStringLiteral("50"))};
        ASSERT_TRUE(save_repair_order(form)) << prompts->last_text().toStdString();
        lend(part, k.borrowed_after, kRepairman);

        reopen(form);
        if (k.handed_over) {
            form.staff = {{QStringLiteral("3"), QStringLiteral("王五"), QString(), QString()}};
            form.set_field("YJYGID", QStringLiteral("3"));
        }
        form.parts[0].cells.insert(QStringLiteral("SL"), k.quantities[0]);
        for (int r = 1; r < k.quantities.size(); ++r)
            form.parts << part_row(part, code, k.quantities[r], QStringLiteral("50"));
        QStringList shown;
        ASSERT_TRUE(part_row_sources(form, shown));
        EXPECT_EQ(shown, k.shown);
        ASSERT_TRUE(save_repair_order(form)) << prompts->last_text().toStdString();
        // Each line as it moved its part, named as the form names a source.
        EXPECT_EQ(value("select group_concat(source, ',') from (select case m.KCB when 'ygpjkc' then y.MC || '持有' "
                        "else k.MC end as source from wxmx m left join ygsj y on y.ID=m.TYGID "
                        "left join kfsj k on k.ID=m.KFID where m.DJID=? order by m.ID)",
                        {form.order_id}),
                  shown.join(QLatin1Char(',')));
        EXPECT_EQ(stock(part), k.shelf);
        EXPECT_EQ(value("select Qty from ygpjkc where PJID=? and YGID=?", {part, kRepairman}), k.li);
        EXPECT_EQ(value("select Qty from ygpjkc where PJID=? and YGID='3'", {part}), k.wang);
        EXPECT_INVARIANTS_HOLD();
    }
}

// With issuing beyond the stock forbidden, two rows of 3 of a part of which 5
// are in stock are refused as one row of 6 is.
TEST_F(SaveOrder, with_empty_stock_forbidden_two_rows_of_one_part_are_checked_together)
{
    exec("update klb set SHWL=replace(SHWL,'{禁止零仓库出仓:假}','{禁止零仓库出仓:真}') where ID=1");
    const QString a = add_part(QStringLiteral("A1"), QStringLiteral("5"), QStringLiteral("30"));
    const QString before = dump();
    RepairOrderForm form = parts_form();
    form.parts = {part_row(a, QStringLiteral("A1"), QStringLiteral("3"), QStringLiteral("50")),
                  part_row(a, QStringLiteral("A1"), QStringLiteral("3"), QStringLiteral("50"))};
    prompts->shown.clear();
    EXPECT_FALSE(save_repair_order(form));
    EXPECT_EQ(prompts->texts(), QStringList{QStringLiteral("第2行：库存不足！")});
    EXPECT_EQ(dump(), before);
}

// The order took the shelf's two at 30; a sale then took two more from the
// empty shelf at the purchase price, 25. Saved again without its parts, the
// order gives back its 60: the shelf at 0 cannot keep the 10 left, which is
// booked on the order itself, on its date, for that row.
TEST_F(SaveOrder, an_order_saved_again_without_its_parts_books_what_the_shelf_cannot_keep_on_itself)
{
    const QString a = add_part(QStringLiteral("A1"), QStringLiteral("2"), QStringLiteral("30"));
    exec("update pjsj set JHJ=25 where ID=?", {a});
    RepairOrderForm form = parts_form();
    form.parts = {part_row(a, QStringLiteral("A1"), QStringLiteral("2"), QStringLiteral("50"))};
    ASSERT_TRUE(save_repair_order(form)) << prompts->last_text().toStdString();
    ASSERT_TRUE(write_goods(a, QStringLiteral("901"), QStringLiteral("3"), QStringLiteral("2"), QStringLiteral("60"),
                            QStringLiteral("1|||")));
    ASSERT_EQ(value("select Qty||'@'||Total from pjkc where PJID=?", {a}), QStringLiteral("-2@-50"));
    reopen(form);
    form.parts.clear();
    ASSERT_TRUE(save_repair_order(form)) << prompts->last_text().toStdString();
    EXPECT_EQ(value("select Qty||'@'||Total from pjkc where PJID=?", {a}), QStringLiteral("0@0"));
    EXPECT_EQ(value("select group_concat(DJID||' '||RQ||' '||ZHID||' '||JE, ', ') from djfygl where BZ like '%（配件%'"),
              form.order_id + QLatin1Char(' ') + order("RQ", form.order_id) + QStringLiteral(" 39 -10, ") + form.order_id
                  + QLatin1Char(' ') + order("RQ", form.order_id) + QStringLiteral(" 232 -10"));
    EXPECT_INVARIANTS_HOLD();

    // What the order booked for that row stays with it through every later
    // save, audit and cancel-audit, and goes apart with its delete: no book
    // moves while no row does.
    const auto booked = [&](const QString& document) {
        return value("select group_concat(ZHID||' '||JE, ', ') from djfygl where DJID=? and BZ like '%（配件%'",
                     {document});
    };
    const auto books = [&] { return value("select group_concat(ZHID||' '||JE||' '||BZ, ', ') from djfygl order by ID"); };
    ASSERT_EQ(booked(form.order_id), QStringLiteral("39 -10, 232 -10"));
    const QString shelf = value("select Qty||'@'||Total from pjkc where PJID=?", {a});

    // A remark alone, twice: no row and no book moves.
    for (const QString& remark : {QStringLiteral("客户来电催修"), QStringLiteral("已通知取机")}) {
        reopen(form);
        const QString before = books();
        form.set_field("BZ", remark);
        ASSERT_TRUE(save_repair_order(form)) << prompts->last_text().toStdString();
        EXPECT_EQ(books(), before);
        EXPECT_EQ(value("select Qty||'@'||Total from pjkc where PJID=?", {a}), shelf);
        EXPECT_INVARIANTS_HOLD();
    }
    // Audited and taken back: the booking is still the order's.
    reopen(form);
    finish(form, QStringLiteral("2026-03-05 10:00"));
    ASSERT_TRUE(save_repair_order(form)) << prompts->last_text().toStdString();
    reopen(form);
    ASSERT_TRUE(audit_repair_order(form).done) << prompts->last_text().toStdString();
    reopen(form);
    prompts->accept();
    ASSERT_TRUE(unaudit_repair_order(form).done) << prompts->last_text().toStdString();
    EXPECT_EQ(booked(form.order_id), QStringLiteral("39 -10, 232 -10"));
    EXPECT_INVARIANTS_HOLD();

    // Deleted: the booking goes apart, naming the order and the row.
    register_repair_intake_document_routines();
    finish_document_routine_registration();
    ASSERT_TRUE(run_checked_transaction(QStringLiteral("wxsj"), QStringLiteral("数据删除出错啦！"),
                                        [&] { return delete_stored_document(form.order_id); }))
        << prompts->last_text().toStdString();
    EXPECT_EQ(booked(form.order_id), QString());
    EXPECT_EQ(booked(QString()), QStringLiteral("39 -10, 232 -10"));
    EXPECT_EQ(value("select Qty||'@'||Total from pjkc where PJID=?", {a}), shelf);
    EXPECT_INVARIANTS_HOLD();
}

// The repairman holds the part as 1 + 1 in two warehouses: an order of 2 is
// refused as a goods document refuses it, and nothing is written.
TEST_F(SaveOrder, a_part_held_one_and_one_in_two_warehouses_is_refused)
{
    exec("insert into kfsj (ID, MC) values (2, '分仓')");
    const QString a = add_part(QStringLiteral("A1"), QStringLiteral("4"), QStringLiteral("30"));
    exec("insert into ygpjkc (PJID, KFID, YGID, Qty, Price, Total) values (?, '1', ?, 1, 30, 30), (?, '2', ?, 1, 30, 30)",
         {a, kRepairman, a, kRepairman});
    const QString before = dump();
    RepairOrderForm form = parts_form();
    form.parts = {part_row(a, QStringLiteral("A1"), QStringLiteral("2"), QStringLiteral("50"))};
    prompts->shown.clear();
    EXPECT_FALSE(save_repair_order(form));
    EXPECT_EQ(prompts->last_text(), QStringLiteral("第1行：员工持有的此配件分在几个仓库，请按仓库分行填写！"));
    EXPECT_EQ(dump(), before);
    EXPECT_EQ(stock(a), QStringLiteral("4"));
}
