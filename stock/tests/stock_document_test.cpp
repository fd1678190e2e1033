#include "stock_fixture.h"

#include "app_frame/data_grid.h"
#include "app_frame/datetime.h"
#include "app_frame/module_registry.h"
#include "app_frame/money.h"
#include "app_frame/session.h"
#include "app_frame/stored_records.h"
#include "app_frame/tests/support/meanwhile_prompts.h"
#include "app_frame/unreferenced_delete.h"
#include "documents/audit.h"
#include "documents/document_kind_window.h"
#include "documents/document_routines.h"
#include "documents/posting_invariants.h"
#include "documents/posting_rules.h"
#include "documents/print_template_window.h"
#include "documents/stock_levels.h"
#include "documents/template_render.h"
#include "documents/template_table.h"
#include "storage/ini_file.h"

#include <QFileInfo>

#include <algorithm>
#include <cmath>
#include <functional>
#include <optional>
#include <random>
#include <tuple>
#include "stock/master_records.h"
#include "stock/stock_document.h"
#include "stock/stock_document_window.h"
#include "stock/stock_views.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QLabel>
#include <QLineEdit>
#include <QToolBar>
#include <QApplication>
#include <QMenu>
#include <QTest>
#include <QTimer>
#include <QToolButton>

namespace {

const QString kPurchase = QStringLiteral("2");
const QString kSale = QStringLiteral("3");
const QString kStocktake = QStringLiteral("10");
const QString kTransfer = QStringLiteral("11");

class StockDocumentTest : public StockTest {
protected:
    void SetUp() override
    {
        StockTest::SetUp();
        g_business_date = make_datetime(QDate(2026, 3, 5));
        g_operator_name = QStringLiteral("张三");
        warehouse_a = add_warehouse(QStringLiteral("K1"), QStringLiteral("一号库"));
        warehouse_b = add_warehouse(QStringLiteral("K2"), QStringLiteral("二号库"));
        exec(QStringLiteral("insert into khsj (BH, MC, DWLX, XS, YE) values ('D1', '华强电子', '进货单', '假', 0)"));
        partner = QString::number(g_database.last_insert_id());
        exec(QStringLiteral("insert into ygsj (MC, YWY, XS, QXZID) values ('李四', '真', '假', '真')"));
        staff = QString::number(g_database.last_insert_id());
        part_1 = add_part(QStringLiteral("压缩机"), QString(), false, QStringLiteral("P1"));
        part_2 = add_part(QStringLiteral("电容"), QString(), false, QStringLiteral("P2"));
    }

    void exec(const QString& sql, const QVariantList& params = {})
    {
        ASSERT_TRUE(g_database.execute(sql, params)) << g_database.last_error().toStdString();
    }

    StockDocument purchase(const QString& q1 = QStringLiteral("2"), const QString& p1 = QStringLiteral("100"))
    {
        StockDocument doc;
        doc.kind_id = kPurchase;
        doc.number = QStringLiteral("JH-1");
        doc.date = QStringLiteral("2026-03-05");
        doc.counterparty_id = partner;
        doc.warehouse_id = warehouse_a;
        doc.handler_id = staff;
        doc.account_id = QStringLiteral("-1");
        doc.remark = QStringLiteral("首批进货");
        doc.lines = {{part_1, QStringLiteral("P1"), q1, p1}, {}, {part_2, QStringLiteral("P2"), QStringLiteral("3"),
                                                                   QStringLiteral("2.5")}};
        return doc;
    }

    StockDocument transfer(const QString& from, const QString& to)
    {
        StockDocument doc = purchase();
        doc.kind_id = kTransfer;
        doc.number = QStringLiteral("DB-1");
        doc.warehouse_id = from;
        doc.counterparty_id = to;
        return doc;
    }

    double stock(const QString& part, const QString& warehouse)
    {
        return field(QStringLiteral("select Qty from pjkc where PJID=? and KFID=?"), {part, warehouse}).toDouble();
    }

    // Every row of the tables a save or audit touches.
    QString dump()
    {
        QStringList rows;
        for (const char* table : {"wxsj", "wxmx", "pjkc", "djfygl", "sfkmx", "khsj", "klb", "jggl", "czjl"}) {
            QStringList quoted;
            for (const QString& c : g_database.table_columns(QLatin1String(table)))
                quoted << QStringLiteral("quote(%1)").arg(c);
            rows << column(QStringLiteral("select %1 from %2 order by ID")
                               .arg(quoted.join(QStringLiteral("||','||")), QLatin1String(table)));
        }
        return rows.join(QLatin1Char('\n'));
    }

    QString warehouse_a, warehouse_b, partner, staff, part_1, part_2;
};

#define EXPECT_INVARIANTS_HOLD() EXPECT_EQ(check_posting_invariants(), QStringList())

TEST_F(StockDocumentTest, two_line_purchase_stores_header_lines_counter_and_stock)
{
    const QString counter_before = field(QStringLiteral("select NO from klb where ID=2"));
    StockDocument doc = purchase();
    ASSERT_TRUE(save_stock_document(doc)) << prompts->texts().join(QLatin1Char(';')).toStdString();
    EXPECT_EQ(field(QStringLiteral("select count(*) from wxsj where KID='2'")), QStringLiteral("1"));
    EXPECT_EQ(field(QStringLiteral("select SH||BY1||BY2||BH||BZ||HJJE from wxsj where ID=?"), {doc.id}),
              QStringLiteral("2FFJH-1首批进货207.5"));
    EXPECT_EQ(field(QStringLiteral("select NO from klb where ID=2")).toInt(), counter_before.toInt() + 1);
    EXPECT_EQ(column(QStringLiteral("select PJID||':'||SL from wxmx where DJID=? order by ID"), {doc.id}),
              QStringList({part_1 + QStringLiteral(":2"), part_2 + QStringLiteral(":3")}));
    EXPECT_EQ(doc.state, QStringLiteral("2"));
    EXPECT_DOUBLE_EQ(stock(part_1, warehouse_a), 2);
    EXPECT_EQ(field(QStringLiteral("select count(*) from czjl where SZ='保存单据 <进货单> 单号：JH-1'")),
              QStringLiteral("1"));
    EXPECT_INVARIANTS_HOLD();

    // Saving again replaces the lines, the stock stays.
    doc.lines[0].quantity = QStringLiteral("2");
    ASSERT_TRUE(save_stock_document(doc));
    ASSERT_TRUE(save_stock_document(doc));
    EXPECT_EQ(field(QStringLiteral("select count(*) from wxmx where DJID=?"), {doc.id}), QStringLiteral("2"));
    EXPECT_DOUBLE_EQ(stock(part_1, warehouse_a), 2);
    EXPECT_DOUBLE_EQ(stock(part_2, warehouse_a), 3);
    EXPECT_INVARIANTS_HOLD();
}


// Another copy deletes the document (its lines and their stock go with it) or
// saves it while this form still shows what it loaded.
TEST_F(StockDocumentTest, a_form_whose_document_was_deleted_or_changed_elsewhere_writes_nothing)
{
    StockDocument doc = purchase();
    ASSERT_TRUE(save_stock_document(doc));
    ASSERT_DOUBLE_EQ(stock(part_1, warehouse_a), 2);
    StockDocument stale = doc;
    ASSERT_TRUE(g_database.begin_transaction());
    ASSERT_TRUE(delete_document_lines(doc.id));
    exec(QStringLiteral("delete from wxsj where ID=?"), {doc.id});
    ASSERT_TRUE(g_database.commit_transaction());
    ASSERT_DOUBLE_EQ(stock(part_1, warehouse_a), 0);
    const QString before = dump();

    prompts->shown.clear();
    stale.lines[0].quantity = QStringLiteral("4");
    stale.audit_on_save = true;
    EXPECT_FALSE(save_stock_document(stale));
    EXPECT_EQ(prompts->texts(), QStringList{QStringLiteral("此单已被其他电脑修改或删除，请重新打开！")});
    EXPECT_EQ(dump(), before);
    EXPECT_DOUBLE_EQ(stock(part_1, warehouse_a), 0);
    EXPECT_EQ(stale.lines[0].quantity, QStringLiteral("4"));  // the form keeps what was typed
    // Its audit and cancel-audit say so too, and write nothing.
    prompts->shown.clear();
    EXPECT_FALSE(audit_stored_stock_document(loaded_document(stale)));
    EXPECT_FALSE(unaudit_stored_stock_document(loaded_document(stale)));
    EXPECT_EQ(prompts->texts(), QStringList(2, QStringLiteral("此单已被其他电脑修改或删除，请重新打开！")));
    EXPECT_EQ(dump(), before);
    EXPECT_INVARIANTS_HOLD();

    // Saved by another copy: this form's save, audit and cancel-audit are refused.
    StockDocument shown = purchase();
    shown.number = QStringLiteral("JH-2");
    ASSERT_TRUE(save_stock_document(shown));
    StockDocument other;
    ASSERT_TRUE(load_stock_document_record(shown.id, other));
    other.remark = QStringLiteral("别的电脑");
    ASSERT_TRUE(save_stock_document(other));
    const QString changed = dump();
    prompts->shown.clear();
    EXPECT_FALSE(audit_stored_stock_document(loaded_document(shown)));
    shown.remark = QStringLiteral("这台电脑");
    EXPECT_FALSE(save_stock_document(shown));
    EXPECT_EQ(prompts->texts(), QStringList(2, QStringLiteral("此单已被其他电脑修改或删除，请重新打开！")));
    EXPECT_EQ(dump(), changed);

    // The copy that saved last goes on with the stamp its save left.
    ASSERT_TRUE(audit_stored_stock_document(loaded_document(other)));
    EXPECT_EQ(field(QStringLiteral("select SH from wxsj where ID=?"), {shown.id}), QStringLiteral("3"));
    EXPECT_FALSE(unaudit_stored_stock_document(loaded_document(other)));  // the audit moved the stamp on
    ASSERT_TRUE(unaudit_stored_stock_document(read_loaded_record(QStringLiteral("wxsj"), shown.id)));
    EXPECT_INVARIANTS_HOLD();
}

TEST_F(StockDocumentTest, line_arithmetic_keeps_plain_amounts_and_two_decimal_totals)
{
    EXPECT_EQ(line_amount_text(QStringLiteral("2.5"), QStringLiteral("3")), QStringLiteral("7.5"));
    // A round million in plain decimal form, never "1e+06".
    EXPECT_EQ(line_amount_text(QStringLiteral("1000"), QStringLiteral("1000")), QStringLiteral("1000000"));
    EXPECT_EQ(money_text(stock_lines_total({{part_1, QStringLiteral("P1"), QStringLiteral("2.5"), QStringLiteral("3")},
                                            {QString(), QString(), QStringLiteral("9"), QStringLiteral("9")}})),
              QStringLiteral("7.50"));
}

TEST_F(StockDocumentTest, bad_lines_and_boxes_are_refused_and_write_nothing)
{
    const QString before = dump();
    const QString huge(10240, QLatin1Char('9'));
    struct Case {
        const char* name;
        std::function<void(StockDocument&)> change;
        QString message;
    };
    const QList<Case> cases{
        {"minus one times minus five", [](StockDocument& d) { d.lines[0].quantity = "-1"; d.lines[0].price = "-5"; },
         QStringLiteral("第1行：数量或金额不能为负数，入库失败！")},
        {"two times minus five", [](StockDocument& d) { d.lines[0].price = "-5"; },
         QStringLiteral("第1行：数量或金额不能为负数，入库失败！")},
        {"letters", [](StockDocument& d) { d.lines[2].quantity = "abc"; }, QStringLiteral("第3行：数量或单价有误，入库失败")},
        {"quote", [](StockDocument& d) { d.lines[2].price = "1'2"; }, QStringLiteral("第3行：数量或单价有误，入库失败")},
        {"10 kB number", [&](StockDocument& d) { d.lines[0].price = huge; }, QStringLiteral("第1行：数量或单价有误，入库失败")},
        {"emoji", [](StockDocument& d) { d.lines[0].quantity = QStringLiteral("2😀"); },
         QStringLiteral("第1行：数量或单价有误，入库失败")},
        {"beyond the limit", [](StockDocument& d) { d.lines[0].quantity = "1000000000"; },
         QStringLiteral("第1行：数量或单价有误，入库失败")},
        {"no quantity", [](StockDocument& d) { d.lines[0].quantity.clear(); }, QStringLiteral("第1行：数量不能为空，入库失败！")},
        {"no code", [](StockDocument& d) { d.lines[2].code.clear(); }, QStringLiteral("第3行：配件编号不能为空，入库失败！")},
        {"no lines", [](StockDocument& d) { d.lines = {{}}; }, QStringLiteral("没有找到单据明细数据！")},
        {"settled now letters", [](StockDocument& d) { d.settled_now = "abc"; }, QStringLiteral("金额输入有误：结算（不是数字）")},
        {"discount huge", [&](StockDocument& d) { d.discount = huge; }, QStringLiteral("金额输入有误：优惠（数值过大）")},
        {"settled now three decimals", [](StockDocument& d) { d.settled_now = "10.005"; },
         QStringLiteral("金额输入有误：结算（小数位数过多）")},
        {"discount three decimals", [](StockDocument& d) { d.discount = "0.005"; }, QStringLiteral("金额输入有误：优惠（小数位数过多）")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        StockDocument doc = purchase();
        c.change(doc);
        prompts->shown.clear();
        EXPECT_FALSE(save_stock_document(doc));
        EXPECT_EQ(prompts->last_text(), c.message);
    }
    EXPECT_EQ(dump(), before);
}

TEST_F(StockDocumentTest, a_stocktake_takes_negative_quantities)
{
    StockDocument doc = purchase(QStringLiteral("-1"), QStringLiteral("5"));
    doc.kind_id = kStocktake;
    exec(QStringLiteral("update khsj set DWLX='盘点单'"));
    ASSERT_TRUE(save_stock_document(doc)) << prompts->last_text().toStdString();
    EXPECT_DOUBLE_EQ(stock(part_1, warehouse_a), -1);
    EXPECT_INVARIANTS_HOLD();
}

TEST_F(StockDocumentTest, a_stocktake_needs_no_partner_and_is_audited_without_one)
{
    StockDocument doc = purchase(QStringLiteral("3"), QStringLiteral("5"));
    doc.kind_id = kStocktake;
    doc.counterparty_id = QStringLiteral("-1");
    StockDocumentField field;
    ASSERT_TRUE(save_stock_document(doc, field)) << prompts->last_text().toStdString();
    EXPECT_EQ(field, StockDocumentField::None);
    EXPECT_TRUE(audit_stored_stock_document(doc.id)) << prompts->last_text().toStdString();
    EXPECT_DOUBLE_EQ(stock(part_1, warehouse_a), 3);
    EXPECT_INVARIANTS_HOLD();
}

TEST_F(StockDocumentTest, header_checks_point_at_the_missing_box)
{
    StockDocumentField field;
    StockDocument doc = purchase();
    doc.counterparty_id = QStringLiteral("-1");
    EXPECT_FALSE(save_stock_document(doc, field));
    EXPECT_EQ(field, StockDocumentField::Counterparty);

    // Settled 0 needs no account; 0.5 does.
    doc = purchase();
    doc.settled_now = QStringLiteral("0.5");
    EXPECT_FALSE(save_stock_document(doc, field));
    EXPECT_EQ(field, StockDocumentField::Account);
    doc.settled_now = QStringLiteral("0");
    EXPECT_TRUE(save_stock_document(doc, field));

    // A kind with {往来单位:4} saves without counterparty.
    exec(QStringLiteral("update klb set SHWL=replace(SHWL,'{往来单位:1}','{往来单位:4}') where ID=2"));
    StockDocument free = purchase();
    free.number = QStringLiteral("JH-2");
    free.counterparty_id = QStringLiteral("-1");
    EXPECT_TRUE(save_stock_document(free, field)) << prompts->last_text().toStdString();
    EXPECT_TRUE(prompts->shown.empty());
    EXPECT_INVARIANTS_HOLD();
}

TEST_F(StockDocumentTest, duplicate_number_is_refused_with_the_numbering_question)
{
    StockDocument first = purchase();
    ASSERT_TRUE(save_stock_document(first));
    StockDocument second = purchase();
    prompts->reject();
    EXPECT_FALSE(save_stock_document(second));
    EXPECT_EQ(field(QStringLiteral("select count(*) from wxsj")), QStringLiteral("1"));
}

TEST_F(StockDocumentTest, transfer_writes_both_sets_refuses_same_warehouse_and_resaves_after_load)
{
    StockDocument same = transfer(warehouse_a, warehouse_a);
    EXPECT_FALSE(save_stock_document(same));
    EXPECT_EQ(prompts->last_text(), QStringLiteral("调入和调出仓库不能相同。"));

    StockDocument doc = transfer(warehouse_a, warehouse_b);
    ASSERT_TRUE(save_stock_document(doc)) << prompts->last_text().toStdString();
    EXPECT_EQ(column(QStringLiteral("select KFID||':'||SL||':'||ifnull(ZT,'') from wxmx where DJID=? order by ID"), {doc.id}),
              QStringList({warehouse_a + ":-2:", warehouse_a + ":-3:", warehouse_b + ":2:DB", warehouse_b + ":3:DB"}));
    EXPECT_DOUBLE_EQ(stock(part_1, warehouse_a), -2);
    EXPECT_DOUBLE_EQ(stock(part_1, warehouse_b), 2);

    StockDocument loaded;
    ASSERT_TRUE(load_stock_document_record(doc.id, loaded));
    EXPECT_EQ(loaded.lines.size(), 2);
    ASSERT_TRUE(save_stock_document(loaded));
    EXPECT_EQ(field(QStringLiteral("select count(*) from wxmx where DJID=?"), {doc.id}), QStringLiteral("4"));
    EXPECT_DOUBLE_EQ(stock(part_1, warehouse_b), 2);
    EXPECT_INVARIANTS_HOLD();

    // The audit of a transfer posts no money, whatever its kind's switches.
    exec(QStringLiteral("update klb set SHWL=replace(SHWL,'{核算账户金额:假}','{核算账户金额:真}') where ID=11"));
    ASSERT_TRUE(audit_stored_stock_document(doc.id));
    EXPECT_EQ(field(QStringLiteral("select count(*) from djfygl")), QStringLiteral("0"));
    ASSERT_TRUE(unaudit_stored_stock_document(doc.id));
    EXPECT_INVARIANTS_HOLD();

    // The checker sees a 'DB' set that does not mirror the lines.
    exec(QStringLiteral("update wxmx set SL='5' where ZT='DB' and PJID=?"), {part_1});
    EXPECT_FALSE(check_posting_invariants().filter(QStringLiteral("transfer")).isEmpty());
}

TEST_F(StockDocumentTest, transferred_stock_carries_its_cost_into_the_sale_and_the_stock_list)
{
    exec(QStringLiteral("update pjsj set JHJ=80 where ID=?"), {part_1});
    const auto buy = [&](const QString& warehouse, const QString& quantity, const QString& price,
                         const QString& number) {
        StockDocument doc = purchase(quantity, price);
        doc.number = number;
        doc.warehouse_id = warehouse;
        doc.lines.resize(1);
        ASSERT_TRUE(save_stock_document(doc)) << prompts->last_text().toStdString();
    };
    const auto row = [&](const QString& warehouse) {
        return field(QStringLiteral("select Qty||'@'||Price||'='||Total from pjkc where PJID=? and KFID=?"),
                     {part_1, warehouse});
    };
    buy(warehouse_a, QStringLiteral("4"), QStringLiteral("110"), QStringLiteral("JH-1"));
    buy(warehouse_b, QStringLiteral("2"), QStringLiteral("80"), QStringLiteral("JH-2"));

    // 2 of A's 110 into B's 2 at 80: B holds 4 at (2 x 80 + 2 x 110) / 4 = 95.
    StockDocument move = transfer(warehouse_a, warehouse_b);
    move.lines.resize(1);
    ASSERT_TRUE(save_stock_document(move)) << prompts->last_text().toStdString();
    EXPECT_EQ(row(warehouse_a), QStringLiteral("2@110=220"));
    EXPECT_EQ(row(warehouse_b), QStringLiteral("4@95=380"));
    EXPECT_EQ(column(QStringLiteral("select CBDJ from wxmx where DJID=? order by ID"), {move.id}),
              QStringList({QStringLiteral("110"), QStringLiteral("110")}));
    // Saved again unchanged: the goods go back and come again at the same cost.
    ASSERT_TRUE(save_stock_document(move));
    EXPECT_EQ(row(warehouse_a), QStringLiteral("2@110=220"));
    EXPECT_EQ(row(warehouse_b), QStringLiteral("4@95=380"));

    // A sale of 1 from B books B's cost, 95 (not the preset 80).
    StockDocument sale = purchase(QStringLiteral("1"), QStringLiteral("150"));
    sale.kind_id = kSale;
    sale.number = QStringLiteral("XS-1");
    sale.warehouse_id = warehouse_b;
    sale.lines.resize(1);
    sale.audit_on_save = true;
    ASSERT_TRUE(save_stock_document(sale)) << prompts->last_text().toStdString();
    EXPECT_EQ(field(QStringLiteral("select CBDJ from wxmx where DJID=?"), {sale.id}), QStringLiteral("95"));
    EXPECT_EQ(field(QStringLiteral("select group_concat(ZHID||':'||JE, ' ') from (select * from djfygl where DJID=? "
                                   "and ZHID in ('229','39') order by ID)"),
                    {sale.id}),
              QStringLiteral("229:95 39:-95"));
    EXPECT_INVARIANTS_HOLD();

    // The stock list: A 2 x 110 + B 3 x 95 = 505 over 5 pieces, 101 each.
    const StockListPage page = query_stock_list(QStringLiteral("pjsj.ID=") + part_1, QString(), QString(),
                                                QStringLiteral("Price"), 0, 10);
    ASSERT_EQ(page.rows.size(), 1);
    EXPECT_DOUBLE_EQ(page.total_quantity, 5);
    EXPECT_EQ(page.rows[0][12], QStringLiteral("101.00"));
    EXPECT_DOUBLE_EQ(page.total_amount, 505);
}

TEST_F(StockDocumentTest, parts_lent_to_staff_and_returned_carry_their_cost)
{
    const QString loan_kind = QStringLiteral("15");
    const QString return_kind = QStringLiteral("16");
    StockDocument in = purchase(QStringLiteral("4"), QStringLiteral("110"));
    in.lines.resize(1);
    ASSERT_TRUE(save_stock_document(in));
    const auto staff_row = [&] {
        return field(QStringLiteral("select Qty||'@'||Price||'='||Total from ygpjkc where PJID=? and YGID=?"),
                     {part_1, staff});
    };
    const auto stock_row = [&] {
        return field(QStringLiteral("select Qty||'@'||Price||'='||Total from pjkc where PJID=? and KFID=?"),
                     {part_1, warehouse_a});
    };
    const auto staff_document = [&](const QString& kind, const QString& number, const QString& quantity) {
        StockDocument doc = purchase(quantity, QStringLiteral("0"));
        doc.kind_id = kind;
        doc.number = number;
        doc.counterparty_id = staff;
        doc.lines.resize(1);
        return doc;
    };

    StockDocument loan = staff_document(loan_kind, QStringLiteral("JC-1"), QStringLiteral("3"));
    ASSERT_TRUE(save_stock_document(loan)) << prompts->last_text().toStdString();
    EXPECT_EQ(staff_row(), QStringLiteral("3@110=330"));
    EXPECT_EQ(stock_row(), QStringLiteral("1@110=110"));
    EXPECT_EQ(field(QStringLiteral("select CBDJ from wxmx where DJID=?"), {loan.id}), QStringLiteral("110"));

    // Meanwhile one more comes in at 170: A holds 2 at 140.
    StockDocument more = purchase(QStringLiteral("1"), QStringLiteral("170"));
    more.number = QStringLiteral("JH-2");
    more.lines.resize(1);
    ASSERT_TRUE(save_stock_document(more));
    EXPECT_EQ(stock_row(), QStringLiteral("2@140=280"));

    // One comes back at the 110 it left with: (2 x 140 + 1 x 110) / 3 = 130.
    StockDocument back = staff_document(return_kind, QStringLiteral("HJ-1"), QStringLiteral("1"));
    ASSERT_TRUE(save_stock_document(back)) << prompts->last_text().toStdString();
    EXPECT_EQ(stock_row(), QStringLiteral("3@130=390"));
    EXPECT_EQ(staff_row(), QStringLiteral("2@110=220"));
    EXPECT_EQ(field(QStringLiteral("select CBDJ from wxmx where DJID=?"), {back.id}), QStringLiteral("110"));

    // Saving the return again changes nothing.
    ASSERT_TRUE(save_stock_document(back));
    EXPECT_EQ(stock_row(), QStringLiteral("3@130=390"));
    EXPECT_EQ(staff_row(), QStringLiteral("2@110=220"));
    EXPECT_INVARIANTS_HOLD();
}

// A staff member returns, or a line takes from his holding, no more than he
// holds: the save is refused and writes nothing.
TEST_F(StockDocumentTest, a_staff_return_beyond_the_holding_is_refused_and_writes_nothing)
{
    StockDocument in = purchase(QStringLiteral("4"), QStringLiteral("30"));
    in.lines.resize(1);
    ASSERT_TRUE(save_stock_document(in));
    const auto staff_document = [&](const QString& kind, const QString& number, const QString& quantity) {
        StockDocument doc = purchase(quantity, QStringLiteral("0"));
        doc.kind_id = kind;
        doc.number = number;
        doc.counterparty_id = staff;
        doc.lines.resize(1);
        return doc;
    };
    StockDocument loan = staff_document(QStringLiteral("15"), QStringLiteral("JC-1"), QStringLiteral("1"));
    ASSERT_TRUE(save_stock_document(loan)) << prompts->texts().join('|').toStdString();
    const QString before = dump();

    // He holds 1: a return of 2 (nothing held of the second part at all).
    for (const auto& [part, quantity] : {std::pair{part_1, QStringLiteral("2")}, std::pair{part_2, QStringLiteral("1")}}) {
        SCOPED_TRACE(part.toStdString());
        StockDocument back = staff_document(QStringLiteral("16"), QStringLiteral("HJ-1"), quantity);
        back.lines[0].part_id = part;
        prompts->shown.clear();
        EXPECT_FALSE(save_stock_document(back));
        EXPECT_EQ(prompts->texts(), QStringList{QStringLiteral("第1行：员工持有数量不足！")});
        EXPECT_TRUE(back.id.isEmpty());
        EXPECT_EQ(dump(), before);
    }
    // What he holds goes back.
    StockDocument back = staff_document(QStringLiteral("16"), QStringLiteral("HJ-1"), QStringLiteral("1"));
    ASSERT_TRUE(save_stock_document(back)) << prompts->texts().join('|').toStdString();
    EXPECT_EQ(field(QStringLiteral("select Qty from ygpjkc where PJID=? and YGID=?"), {part_1, staff}),
              QStringLiteral("0"));
    // Raised afterwards beyond the holding, the return is refused as it stands.
    back.lines[0].quantity = QStringLiteral("2");
    EXPECT_FALSE(save_stock_document(back));
    EXPECT_EQ(prompts->last_text(), QStringLiteral("第1行：员工持有数量不足！"));
    EXPECT_EQ(field(QStringLiteral("select SL from wxmx where DJID=?"), {back.id}), QStringLiteral("1"));
    EXPECT_INVARIANTS_HOLD();
}

// Another computer deletes the partner or the part while this one saves a
// document naming them: whichever comes second is refused, and nothing is
// left naming a record that is gone.
using SaveWhileAsked = MeanwhilePrompts;

TEST_F(StockDocumentTest, a_partner_or_part_deleted_while_a_document_names_them_refuses_one_of_the_two)
{
    auto asked = std::make_shared<SaveWhileAsked>();
    set_prompt_backend(asked);
    prompts = asked;
    const QString count_sql = QStringLiteral("select count(*) from wxsj");
    // A delete as the list windows make it: checked, asked, then deleted (the
    // parts list through delete_master_record).
    const auto delete_record = [](const QString& table, const QString& field_name, const QString& id) {
        if (table == QLatin1String("pjsj"))
            return delete_master_record(table, field_name, id);
        return check_record_unreferenced(field_name, id) && ask_question(QStringLiteral("是否确认删除数据？"))
               && delete_unreferenced_record(table, field_name, id);
    };

    // The delete asks; meanwhile the other computer saves a purchase from the
    // partner with the part: the delete finds them used and deletes nothing.
    for (const QString table : {QStringLiteral("pjsj"), QStringLiteral("khsj")}) {
        SCOPED_TRACE(table.toStdString());
        exec(QStringLiteral("insert into khsj (BH, MC, DWLX, XS, YE) values (?, '新华电器', '进货单', '假', 0)"),
             {QStringLiteral("D-") + table});
        const QString used_partner = QString::number(g_database.last_insert_id());
        const QString used_part = add_part(QStringLiteral("风扇"), QString(), false, QStringLiteral("P-") + table);
        StockDocument doc = purchase();
        doc.number = QStringLiteral("JH-") + table;
        doc.counterparty_id = used_partner;
        doc.lines = {{used_part, QStringLiteral("P-") + table, QStringLiteral("1"), QStringLiteral("10")}};
        const bool part = table == QLatin1String("pjsj");
        const QString id = part ? used_part : used_partner;
        bool saved = false;
        asked->meanwhile = [&] { saved = save_stock_document(doc); };
        asked->accept();
        EXPECT_FALSE(delete_record(table, part ? QStringLiteral("PJID") : QStringLiteral("DWID"), id));
        EXPECT_TRUE(saved);
        EXPECT_EQ(prompts->last_text(), QStringLiteral("此记录还有相关数据，不能删除或设置期初！"));
        EXPECT_EQ(field(QStringLiteral("select count(*) from %1 where ID=?").arg(table), {id}), QStringLiteral("1"));
    }
    EXPECT_INVARIANTS_HOLD();

    // A form holds a purchase from a new partner with a new part; the other
    // computer deletes one of them first: the save is refused, naming it.
    exec(QStringLiteral("insert into khsj (BH, MC, DWLX, XS, YE) values ('D2', '新华电器', '进货单', '假', 0)"));
    const QString new_partner = QString::number(g_database.last_insert_id());
    const QString new_part = add_part(QStringLiteral("风扇"), QString(), false, QStringLiteral("P3"));
    for (const auto& [table, field_name, id, refusal] :
         {std::tuple{QStringLiteral("pjsj"), QStringLiteral("PJID"), new_part,
                     QStringLiteral("第1行的配件（ID=%1）已被其他电脑删除，不能保存！").arg(new_part)},
          std::tuple{QStringLiteral("khsj"), QStringLiteral("DWID"), new_partner,
                     QStringLiteral("往来单位（ID=%1）已被其他电脑删除，不能保存！").arg(new_partner)}}) {
        SCOPED_TRACE(table.toStdString());
        StockDocument doc = purchase();
        doc.number = QStringLiteral("JH-new-") + table;
        doc.counterparty_id = new_partner;
        doc.lines = {{new_part, QStringLiteral("P3"), QStringLiteral("1"), QStringLiteral("10")}};
        prompts->accept();
        ASSERT_TRUE(delete_record(table, field_name, id)) << prompts->texts().join('|').toStdString();
        const QString documents = field(count_sql);
        prompts->shown.clear();
        EXPECT_FALSE(save_stock_document(doc));
        EXPECT_EQ(prompts->texts(), QStringList{refusal});
        EXPECT_EQ(field(count_sql), documents);
        EXPECT_EQ(field(QStringLiteral("select count(*) from pjkc where PJID=?"), {new_part}), QStringLiteral("0"));
        EXPECT_INVARIANTS_HOLD();
        // Put back for the next case.
        if (table == QLatin1String("pjsj"))
            exec(QStringLiteral("insert into pjsj (ID, BH, MC) values (?, 'P3', '风扇')"), {new_part});
        else
            exec(QStringLiteral("insert into khsj (ID, BH, MC, DWLX, XS, YE) values (?, 'D2', '新华电器', '进货单', '假', 0)"),
                 {new_partner});
    }
}

TEST_F(StockDocumentTest, issue_beyond_stock_counts_only_this_warehouse)
{
    exec(QStringLiteral("update klb set SHWL=replace(SHWL,'{禁止零仓库出仓:假}','{禁止零仓库出仓:真}') where ID=11"));
    StockDocument in = purchase(QStringLiteral("5"));
    ASSERT_TRUE(save_stock_document(in));
    StockDocument move = transfer(warehouse_a, warehouse_b);
    move.lines = {{part_1, QStringLiteral("P1"), QStringLiteral("5"), QStringLiteral("1")}};
    ASSERT_TRUE(save_stock_document(move)) << prompts->last_text().toStdString();
    // Saved again: its own 5 come back to A, not the 'DB' set's +5 in B.
    ASSERT_TRUE(save_stock_document(move));
    move.lines[0].quantity = QStringLiteral("6");
    EXPECT_FALSE(save_stock_document(move));
    EXPECT_EQ(prompts->last_text(), QStringLiteral("第1行：库存不足！"));
    EXPECT_INVARIANTS_HOLD();
}

TEST_F(StockDocumentTest, ticked_box_stores_audited_and_a_failing_audit_stores_nothing)
{
    StockDocument doc = purchase();
    doc.audit_on_save = true;
    ASSERT_TRUE(save_stock_document(doc));
    EXPECT_EQ(doc.state, QStringLiteral("3"));
    EXPECT_EQ(field(QStringLiteral("select count(*) from wxmx where DJID=? and SH='3'"), {doc.id}), QStringLiteral("2"));
    EXPECT_INVARIANTS_HOLD();

    const QString before = dump();
    make_fail(QStringLiteral("djfygl"), QStringLiteral("insert"));
    StockDocument failing = purchase();
    failing.number = QStringLiteral("JH-2");
    failing.audit_on_save = true;
    EXPECT_FALSE(save_stock_document(failing));
    EXPECT_EQ(dump(), before);
}

TEST_F(StockDocumentTest, ticked_box_needs_the_audit_right)
{
    g_operator_rights = QStringLiteral("#913201=1#913204=0#");
    StockDocument doc = purchase();
    doc.audit_on_save = true;
    EXPECT_FALSE(save_stock_document(doc));
    EXPECT_EQ(prompts->last_text(), QStringLiteral("对不起，你无权审核/取消单据！"));
    g_operator_rights = QStringLiteral("#913201=0#");
    doc.audit_on_save = false;
    EXPECT_FALSE(save_stock_document(doc));
    EXPECT_EQ(prompts->last_text(), QStringLiteral("对不起，你无权新增单据！"));
    EXPECT_EQ(field(QStringLiteral("select count(*) from wxsj")), QStringLiteral("0"));
}

TEST_F(StockDocumentTest, a_sale_without_counterparty_audits_on_save_and_later)
{
    StockDocument in = purchase(QStringLiteral("4"), QStringLiteral("30"));
    in.lines.resize(1);
    ASSERT_TRUE(save_stock_document(in));
    exec(QStringLiteral("update klb set SHWL=replace(SHWL,'{往来单位:1}','{往来单位:4}') where ID=3"));
    const QString balances = column(QStringLiteral("select YE from khsj order by ID")).join(QLatin1Char(','));

    // Sold 2 at 50 to nobody in particular, nothing settled now: the open 100
    // stays on '19' and no partner balance moves. Cost 2 x 30.
    StockDocument sale = purchase(QStringLiteral("2"), QStringLiteral("50"));
    sale.kind_id = kSale;
    sale.number = QStringLiteral("XS-1");
    sale.counterparty_id = QStringLiteral("-1");
    sale.lines.resize(1);
    sale.audit_on_save = true;
    ASSERT_TRUE(save_stock_document(sale)) << prompts->texts().join(QLatin1Char(';')).toStdString();
    EXPECT_EQ(sale.state, QStringLiteral("3"));
    const QString rows_sql
        = QStringLiteral("select group_concat(ZHID||':'||JE||':'||DWID, ' ') from (select * from djfygl where DJID=? order by ID)");
    const QString posted = QStringLiteral("213:100:-1 229:60:-1 39:-60:-1 19:100:-1");
    EXPECT_EQ(field(rows_sql, {sale.id}), posted);
    EXPECT_EQ(column(QStringLiteral("select YE from khsj order by ID")).join(QLatin1Char(',')), balances);
    EXPECT_INVARIANTS_HOLD();

    // Cancel-audit and the audit of the stored document post the same way.
    ASSERT_TRUE(unaudit_stored_stock_document(sale.id)) << prompts->last_text().toStdString();
    EXPECT_EQ(field(QStringLiteral("select count(*) from djfygl where DJID=?"), {sale.id}), QStringLiteral("0"));
    ASSERT_TRUE(audit_stored_stock_document(sale.id)) << prompts->last_text().toStdString();
    EXPECT_EQ(field(rows_sql, {sale.id}), posted);
    EXPECT_EQ(column(QStringLiteral("select YE from khsj order by ID")).join(QLatin1Char(',')), balances);
    EXPECT_INVARIANTS_HOLD();
    EXPECT_TRUE(prompts->texts().isEmpty()) << prompts->texts().join(QLatin1Char(';')).toStdString();
}

TEST_F(StockDocumentTest, an_audit_whose_partner_row_is_missing_says_so)
{
    StockDocument sale = purchase(QStringLiteral("1"), QStringLiteral("50"));
    sale.kind_id = kSale;
    sale.number = QStringLiteral("XS-1");
    sale.lines.resize(1);
    ASSERT_TRUE(save_stock_document(sale));
    exec(QStringLiteral("delete from khsj where ID=?"), {partner});
    EXPECT_FALSE(audit_stored_stock_document(sale.id));
    // The named-record refusal, not a database error.
    EXPECT_EQ(prompts->last_text(), QStringLiteral("往来单位（ID=%1）已被其他电脑删除，不能保存！").arg(partner));
    EXPECT_EQ(field(QStringLiteral("select SH from wxsj where ID=?"), {sale.id}), QStringLiteral("2"));
}

TEST_F(StockDocumentTest, the_remark_of_an_audited_document_needs_the_change_right)
{
    StockDocument doc = purchase();
    doc.audit_on_save = true;
    ASSERT_TRUE(save_stock_document(doc));
    ASSERT_EQ(doc.state, QStringLiteral("3"));
    const qsizetype shown = prompts->texts().size();

    g_operator_rights = QStringLiteral("#913202=0#");
    doc.remark = QStringLiteral("改过的摘要");
    EXPECT_FALSE(save_stock_document(doc));
    // Refused before the question is asked; nothing changes.
    EXPECT_EQ(prompts->texts().mid(shown), QStringList{QStringLiteral("对不起，你无权修改单据！")});
    EXPECT_EQ(field(QStringLiteral("select BZ from wxsj where ID=?"), {doc.id}), QStringLiteral("首批进货"));

    g_operator_rights.clear();
    prompts->accept();
    EXPECT_TRUE(save_stock_document(doc));
    EXPECT_EQ(field(QStringLiteral("select BZ from wxsj where ID=?"), {doc.id}), QStringLiteral("改过的摘要"));
}

TEST_F(StockDocumentTest, a_failing_statement_midway_leaves_the_database_as_before)
{
    StockDocument stored = purchase();
    ASSERT_TRUE(save_stock_document(stored));
    for (const auto& [table, event] : {std::pair{"wxmx", "insert"}, std::pair{"pjkc", "update"}, std::pair{"klb", "update"}}) {
        SCOPED_TRACE(table);
        const QString before = dump();
        exec(QStringLiteral("create trigger t_fail before %2 on %1 begin select raise(abort,'refused'); end")
                 .arg(QLatin1String(table), QLatin1String(event)));
        StockDocument fresh = purchase();
        fresh.number = QStringLiteral("JH-9");
        EXPECT_FALSE(save_stock_document(fresh));
        // An existing document writes no counter.
        if (QLatin1String(table) != QLatin1String("klb")) {
            StockDocument again = stored;
            again.lines[0].quantity = QStringLiteral("7");
            EXPECT_FALSE(save_stock_document(again));
        }
        exec(QStringLiteral("drop trigger t_fail"));
        EXPECT_EQ(dump(), before);
    }
    EXPECT_INVARIANTS_HOLD();
    // Saved once more after the refused saves, its lines move once.
    StockDocument again = stored;
    again.lines[0].quantity = QStringLiteral("7");
    ASSERT_TRUE(save_stock_document(again)) << prompts->last_text().toStdString();
    EXPECT_DOUBLE_EQ(stock(part_1, warehouse_a), 7);
    EXPECT_DOUBLE_EQ(stock(part_2, warehouse_a), 3);
    EXPECT_INVARIANTS_HOLD();
}

TEST_F(StockDocumentTest, discount_is_stored_and_survives_cancel_audit_and_re_audit)
{
    StockDocument doc = purchase();
    doc.discount = QStringLiteral("7.5");
    ASSERT_TRUE(save_stock_document(doc));
    ASSERT_TRUE(audit_stored_stock_document(doc.id));
    const QString rows = QStringLiteral("select group_concat(ZHID||':'||JE) from (select * from djfygl order by ZHID)");
    const QString posted = field(rows);
    EXPECT_TRUE(posted.contains(QStringLiteral("231:-7.5"))) << posted.toStdString();
    EXPECT_DOUBLE_EQ(field(QStringLiteral("select YE from khsj where ID=?"), {partner}).toDouble(), -200);
    EXPECT_INVARIANTS_HOLD();

    ASSERT_TRUE(unaudit_stored_stock_document(doc.id));
    StockDocument loaded;
    ASSERT_TRUE(load_stock_document_record(doc.id, loaded));
    EXPECT_EQ(loaded.discount, QStringLiteral("7.5"));
    ASSERT_TRUE(audit_stored_stock_document(doc.id));
    EXPECT_EQ(field(rows), posted);

    // A re-audit is one transaction: a failing post keeps the earlier audit.
    const QString before = dump();
    make_fail(QStringLiteral("djfygl"), QStringLiteral("insert"));
    EXPECT_FALSE(audit_stored_stock_document(doc.id));
    EXPECT_EQ(dump(), before);
    EXPECT_EQ(field(rows), posted);
    EXPECT_INVARIANTS_HOLD();
}

TEST_F(StockDocumentTest, old_document_without_discount_column_value_shows_its_231_row)
{
    StockDocument doc = purchase();
    doc.discount = QStringLiteral("4");
    ASSERT_TRUE(save_stock_document(doc));
    ASSERT_TRUE(audit_stored_stock_document(doc.id));
    exec(QStringLiteral("update wxsj set YHJE=NULL"));
    StockDocument loaded;
    ASSERT_TRUE(load_stock_document_record(doc.id, loaded));
    EXPECT_EQ(loaded.discount, QStringLiteral("4"));
}

// ---------------------------------------------------------------- window

class StockWindowTest : public StockDocumentTest {
protected:
    std::unique_ptr<StockDocumentWindow> open(const QString& kind, const QString& tag = QStringLiteral("新增"),
                                              const QString& id = QString())
    {
        g_stock_doc_kind = kind;
        g_stock_doc_id = id;
        return std::make_unique<StockDocumentWindow>(tag);
    }

    // Puts a part on a row as the picker does.
    void put(StockDocumentWindow& w, int row, const QString& part, const QString& quantity, const QString& price)
    {
        w.grid()->setCurrentCell(row, 1);
        w.put_part_into_stock_grid(part);
        w.grid()->set_cell_text(row, w.field_column(QStringLiteral("SL")), quantity);
        w.grid()->set_cell_text(row, w.field_column(QStringLiteral("DJ")), price);
        w.edit_stock_line();
    }

    void fill_header(StockDocumentWindow& w)
    {
        w.counterparty_combo()->setCurrentIndex(w.counterparty_combo()->findData(partner.toLongLong()));
        w.warehouse_combo()->setCurrentIndex(w.warehouse_combo()->findData(warehouse_a.toLongLong()));
        w.handler_combo()->setCurrentIndex(w.handler_combo()->findData(staff.toLongLong()));
    }
};

TEST_F(StockWindowTest, purchase_entered_in_the_window_saves_loads_and_audits)
{
    auto w = open(kPurchase);
    EXPECT_FALSE(w->chooser_shown());
    EXPECT_EQ(w->date_box()->date(), QDate(2026, 3, 5));
    EXPECT_EQ(w->counterparty_label()->text(), QStringLiteral("往来单位"));
    ASSERT_NE(w->findChild<QToolBar*>(QStringLiteral("工具条_进销")), nullptr);
    ASSERT_NE(w->findChild<QToolBar*>(QStringLiteral("工具条_进销1")), nullptr);
    ASSERT_NE(w->findChild<QLabel*>(QStringLiteral("透明标签_关闭")), nullptr);
    EXPECT_EQ(w->findChild<DataGrid*>(QStringLiteral("高级表格1")), w->grid());
    for (const char* name : {"往来单位组合框", "大类组合框", "打印组合框"})
        EXPECT_NE(w->findChild<QComboBox*>(QString::fromUtf8(name)), nullptr) << name;
    fill_header(*w);
    // A code typed into the first column fills the row from the part.
    w->grid()->setCurrentCell(1, 1);
    w->grid()->set_cell_text(1, 1, QStringLiteral("P1"));
    w->grid()->set_cell_text(1, w->field_column(QStringLiteral("SL")), QStringLiteral("2.5"));
    w->grid()->set_cell_text(1, w->field_column(QStringLiteral("DJ")), QStringLiteral("3"));
    EXPECT_EQ(w->grid()->cell_text(1, w->grid()->last_column()), part_1);
    EXPECT_EQ(w->grid()->cell_text(1, w->field_column(QStringLiteral("MC"))), QStringLiteral("压缩机"));
    EXPECT_EQ(w->grid()->cell_text(1, w->field_column(QStringLiteral("JE"))), QStringLiteral("7.50"));
    EXPECT_EQ(w->goods_total_box()->text(), QStringLiteral("7.50"));
    type_text(w->remark_box(), QStringLiteral("华强电子送货"));
    w->discount_box()->setText(QStringLiteral("0.5"));
    ASSERT_EQ(w->save_stock_document(), 1) << prompts->texts().join(QLatin1Char(';')).toStdString();
    EXPECT_EQ(field(QStringLiteral("select BZ||'|'||HJJE||'|'||YHJE from wxsj")), QStringLiteral("华强电子送货|7.5|0.5"));

    // Audit of the saved document, then the window shows it locked.
    w->audit_stock_document();
    EXPECT_EQ(w->state(), QStringLiteral("3"));
    EXPECT_FALSE(w->counterparty_combo()->isEnabled());
    EXPECT_EQ(w->stamp()->text(), QStringLiteral("审核"));
    EXPECT_EQ(w->discount_box()->text(), QStringLiteral("0.5"));
    EXPECT_INVARIANTS_HOLD();

    // Cancel-audit after the question.
    prompts->accept();
    w->unaudit_stock_document();
    EXPECT_EQ(w->state(), QStringLiteral("1"));
    EXPECT_TRUE(w->counterparty_combo()->isEnabled());
    EXPECT_EQ(field(QStringLiteral("select count(*) from djfygl")), QStringLiteral("0"));
    EXPECT_INVARIANTS_HOLD();
}

TEST_F(StockWindowTest, a_refused_save_leaves_the_empty_rows_empty)
{
    auto w = open(kPurchase);
    put(*w, 1, part_1, QStringLiteral("10"), QStringLiteral("20"));
    // No partner: the save is refused and points at the box.
    EXPECT_EQ(w->save_stock_document(), 0);
    const int amount = w->field_column(QStringLiteral("JE"));
    EXPECT_EQ(w->grid()->cell_text(1, amount), QStringLiteral("200.00"));
    for (int row = 2; row <= w->grid()->last_row(); ++row)
        EXPECT_EQ(w->grid()->cell_text(row, amount), QString()) << row;
}

TEST_F(StockWindowTest, auto_audit_kind_changed_then_audited_posts_once)
{
    exec(QStringLiteral("update klb set SHWL=replace(SHWL,'{保存自动审核:假}','{保存自动审核:真}') where ID=2"));
    auto w = open(kPurchase);
    EXPECT_TRUE(w->audit_box()->isChecked());
    EXPECT_TRUE(w->windowTitle().endsWith(QStringLiteral(" [自动审核] ")));
    fill_header(*w);
    put(*w, 1, part_1, QStringLiteral("2"), QStringLiteral("10"));
    ASSERT_EQ(w->save_stock_document(), 1);
    // Saved with the box: stored audited. Re-opened unaudited, then changed and audited.
    ASSERT_TRUE(unaudit_stored_stock_document(w->document_id()));
    auto edit = open(kPurchase, QStringLiteral("修改"), w->document_id());
    EXPECT_EQ(edit->state(), QStringLiteral("1"));
    edit->grid()->set_cell_text(1, edit->field_column(QStringLiteral("SL")), QStringLiteral("3"));
    edit->edit_stock_line();
    ASSERT_TRUE(edit->modified());
    prompts->accept();  // 数据已改变，是否保存？
    edit->audit_stock_document();
    EXPECT_EQ(edit->state(), QStringLiteral("3"));
    EXPECT_EQ(field(QStringLiteral("select count(*) from djfygl where ZHID='39'")), QStringLiteral("1"));
    EXPECT_DOUBLE_EQ(field(QStringLiteral("select YE from khsj where ID=?"), {partner}).toDouble(), -30);
    EXPECT_INVARIANTS_HOLD();
}

TEST_F(StockWindowTest, navigation_and_loading_states)
{
    StockDocument first = purchase();
    ASSERT_TRUE(save_stock_document(first));
    ASSERT_TRUE(audit_stored_stock_document(first.id));
    StockDocument second = purchase();
    second.number = QStringLiteral("JH-2");
    second.link_text = QStringLiteral("自由文字");
    ASSERT_TRUE(save_stock_document(second));

    auto w = open(kPurchase, QStringLiteral("修改"), first.id);
    EXPECT_FALSE(w->number_box()->isEnabled());
    w->run_stock_doc_toolbar(3);
    EXPECT_EQ(prompts->last_text(), QStringLiteral("无记录了！"));
    w->run_stock_doc_toolbar(4);
    EXPECT_EQ(w->document_id(), second.id);
    EXPECT_TRUE(w->number_box()->isEnabled());
    EXPECT_EQ(w->link_combo()->currentText(), QStringLiteral("自由文字"));
    EXPECT_EQ(w->grid()->cell_text(1, w->field_column(QStringLiteral("BH"))), QStringLiteral("P1"));
    prompts->shown.clear();
    w->run_stock_doc_toolbar(4);
    EXPECT_EQ(prompts->last_text(), QStringLiteral("无记录了！"));
    EXPECT_EQ(w->document_id(), second.id);
    EXPECT_FALSE(w->modified());
}

TEST_F(StockWindowTest, transfer_labels_and_chooser)
{
    auto w = open(kTransfer);
    EXPECT_EQ(w->counterparty_label()->text(), QStringLiteral("调入库房"));
    EXPECT_EQ(w->warehouse_label()->text(), QStringLiteral("调出库房"));
    auto chooser = open(QStringLiteral("-1"));
    EXPECT_TRUE(chooser->chooser_shown());
    // 其它单据 offers the goods kinds, no money kind, and the caret waits in
    // the kind's box.
    QStringList kinds;
    for (int i = 0; i < chooser->kind_combo()->count(); ++i)
        kinds << chooser->kind_combo()->itemText(i);
    EXPECT_TRUE(kinds.contains(QStringLiteral("进货单"))) << kinds.join(',').toStdString();
    EXPECT_TRUE(kinds.contains(QStringLiteral("调拔单"))) << kinds.join(',').toStdString();
    for (const char* money : {"收款单", "付款单", "其它收入", "费用支出", "转账单", "接机登记"})
        EXPECT_FALSE(kinds.contains(QString::fromUtf8(money))) << money;
    EXPECT_EQ(chooser->focusWidget(), chooser->kind_combo());
    auto shortage = open(QStringLiteral("qjsq"));
    EXPECT_EQ(kind_id(g_stock_doc_kind_info), QStringLiteral("12"));
    EXPECT_EQ(shortage->counterparty_label()->text(), QStringLiteral("借还员工"));

    // The kind's right refused: its message, and nothing opens.
    g_operator_rights = QStringLiteral("#9132=0#");
    register_stock_document_window();
    g_stock_doc_kind = kPurchase;
    EXPECT_FALSE(open_window(QStringLiteral("StockDocumentWindow"), WindowMode::Modal, QStringLiteral("新增")));
    EXPECT_EQ(prompts->last_text(), QStringLiteral("您无权操作此模块！"));
}

// A shortage request made from a repair order and held open is saved only
// while the order is there and has no request yet.
TEST_F(StockWindowTest, a_held_shortage_request_saves_nothing_once_its_order_is_gone_or_has_a_request)
{
    const auto order = [this](const char* number) {
        exec(QStringLiteral("insert into wxsj (BH, KID, RQ) values (?, '1', '2026-03-05')"), {QString::fromUtf8(number)});
        return QString::number(g_database.last_insert_id());
    };
    const QString first = order("WX-0308");
    const QString second = order("WX-0309");
    const auto request = [this](const QString& from) {
        g_shortage_source_order_id = from;
        auto w = open(QStringLiteral("qjsq"));
        EXPECT_EQ(w->tag(), QStringLiteral("新增"));
        w->counterparty_combo()->setCurrentIndex(w->counterparty_combo()->findData(staff.toLongLong()));
        w->warehouse_combo()->setCurrentIndex(w->warehouse_combo()->findData(warehouse_a.toLongLong()));
        w->handler_combo()->setCurrentIndex(w->handler_combo()->findData(staff.toLongLong()));
        put(*w, 1, part_1, QStringLiteral("1"), QStringLiteral("100"));
        return w;
    };
    const auto requests = [this] { return column(QStringLiteral("select GDBH from wxsj where KID='12' order by ID")); };

    // Two computers make a request from the same order; the first one saved stands.
    auto here = request(first);
    auto there = request(first);
    ASSERT_EQ(there->save_stock_document(), 1) << prompts->texts().join(QLatin1Char(';')).toStdString();
    ASSERT_EQ(requests(), QStringList{QStringLiteral("WX-0308")});
    // (Both drew the same number: its question stops the first try and takes the next one.)
    prompts->accept();
    EXPECT_EQ(here->save_stock_document(), 0);
    prompts->shown.clear();
    EXPECT_EQ(here->save_stock_document(), 0);
    EXPECT_EQ(prompts->texts(), QStringList{QStringLiteral("维修单WX-0308的缺件申请单已由其他电脑保存，请重新打开！")});
    EXPECT_EQ(requests(), QStringList{QStringLiteral("WX-0308")});
    EXPECT_TRUE(here->modified());
    EXPECT_EQ(here->form_document().lines.value(0).part_id, part_1);

    // The other computer deletes the order this request was made from.
    auto orphan = request(second);
    ASSERT_TRUE(execute_on_own_connection(home_path(QStringLiteral("qz_data.wdb")),
                                          QStringLiteral("delete from wxsj where ID=?"), {second}));
    prompts->shown.clear();
    EXPECT_EQ(orphan->save_stock_document(), 0);
    EXPECT_EQ(prompts->texts(), QStringList{QStringLiteral("维修单（ID=%1）已被其他电脑删除，不能保存！").arg(second)});
    EXPECT_EQ(requests(), QStringList{QStringLiteral("WX-0308")});
    EXPECT_EQ(field(QStringLiteral("select count(*) from wxmx where KID='12'")), QStringLiteral("1"));

    // The stored request saved again from its window is no second request.
    there->remark_box()->setText(QStringLiteral("加急"));
    EXPECT_EQ(there->save_stock_document(), 1) << prompts->texts().join(QLatin1Char(';')).toStdString();
    EXPECT_INVARIANTS_HOLD();
}

TEST_F(StockWindowTest, partner_kinds_list_partners_of_their_own_type_and_returns_those_of_the_kind_they_mirror)
{
    exec(QStringLiteral("insert into khsj (BH, MC, DWLX, XS) values ('D2', '销售客户', '销售单', '假'),"
                        "('D3', '停用供应商', '进货单', '真'), ('D4', '空格供应商', '进 货单', '假')"));
    exec(QStringLiteral("insert into khsj (BH, MC, DWLX, XS) values ('D5', '退货客户', '销售退货单', '假')"));
    // A customer the repair counter registered has no type: the sales side offers him.
    exec(QStringLiteral("insert into khsj (BH, MC, DWLX, XS) values ('D6', '维修客户', '', '假'), "
                        "('D7', '老客户', null, '假')"));
    // A return also lists the partners of the kind it takes back.
    const struct {
        const char* kind;
        const char16_t* names;
    } cases[] = {{"2", u"华强电子"},
                 {"33", u"华强电子"},
                 {"3", u"销售客户,维修客户,老客户"},
                 {"34", u"销售客户,退货客户,维修客户,老客户"}};
    for (const auto& c : cases) {
        auto w = open(QLatin1String(c.kind));
        QStringList names;
        for (int i = 0; i < w->counterparty_combo()->count(); ++i)
            names << w->counterparty_combo()->itemText(i);
        EXPECT_EQ(names, QString::fromUtf16(c.names).split(QLatin1Char(','))) << c.kind;
    }
}

TEST_F(StockDocumentTest, picker_quantity_column_by_kind)
{
    const struct {
        const char* settings;
        const char* mode;
    } cases[] = {
        {"{保存表方向:进}{往来业务类别:2304}", "未还数量"},
        {"{保存表方向:出}{旧件:真}{往来业务类别:2205}", "旧件库存"},
        {"{保存表方向:出}{往来业务类别:2309}", "公布成本"},
        {"{保存表方向:出}{往来业务类别:2102}", "新件数量"},
        {"{保存表方向:进}{往来业务类别:2101}", "公布成本"},
    };
    for (const auto& c : cases) {
        exec(QStringLiteral("update klb set SHWL=? where ID=2"), {QString::fromUtf8(c.settings)});
        EXPECT_EQ(picker_quantity_mode(load_document_kind(kPurchase)), QString::fromUtf8(c.mode)) << c.settings;
    }
}

TEST_F(StockWindowTest, menu_only_buttons_open_their_menu_on_a_click_anywhere)
{
    auto w = open(kPurchase);
    w->show();
    auto* bar = w->findChild<QToolBar*>(QStringLiteral("工具条_进销"));
    ASSERT_TRUE(bar);
    for (const char16_t* caption : {u"打印", u"保存", u"审核", u"单据"}) {
        const QString name = QString::fromUtf16(caption);
        QAction* action = bar->findChild<QAction*>(name);
        ASSERT_TRUE(action && action->menu()) << name.toStdString();
        auto* button = qobject_cast<QToolButton*>(bar->widgetForAction(action));
        ASSERT_TRUE(button);
        EXPECT_EQ(button->popupMode(), QToolButton::InstantPopup) << name.toStdString();
        // A click on the caption (not the arrow) pops the menu up.
        QString shown;
        QTimer::singleShot(0, [&] {
            if (auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget())) {
                shown = menu->title();
                menu->close();
            }
        });
        QTest::mouseClick(button, Qt::LeftButton, {}, QPoint(4, button->height() / 2));
        EXPECT_EQ(shown, name);
    }
    // 新建 keeps its click (a new document) beside its arrow.
    auto* new_button = qobject_cast<QToolButton*>(bar->widgetForAction(bar->findChild<QAction*>(QStringLiteral("新建"))));
    ASSERT_TRUE(new_button);
    EXPECT_EQ(new_button->popupMode(), QToolButton::MenuButtonPopup);
}

TEST_F(StockWindowTest, document_commands)
{
    auto w = open(kPurchase);
    set_print_preview_handler([](TemplateTable&) {});
    // Unsaved: the preview asks for a save; the designer opens anyway.
    ASSERT_GE(w->template_combo()->count(), 1);
    w->template_combo()->setCurrentIndex(0);
    EXPECT_FALSE(w->commands().preview_document_print());
    EXPECT_EQ(prompts->last_text(), QStringLiteral("请先保存数据！"));
    bool designer_opened = false;
    register_window(QStringLiteral("PrintTemplateWindow"), [&](const WindowRequest&) {
        designer_opened = true;
        return nullptr;
    });
    w->commands().open_template_designer();
    EXPECT_TRUE(designer_opened);

    w->template_combo()->setCurrentIndex(-1);
    EXPECT_FALSE(w->commands().preview_document_print());
    EXPECT_EQ(prompts->last_text(), QStringLiteral("选择报表名称！"));
    EXPECT_FALSE(w->commands().open_template_designer());
    EXPECT_EQ(prompts->last_text(), QStringLiteral("选择报表名称！"));

    // 06 refused, 07 granted.
    g_operator_rights = QStringLiteral("#913206=0#913207=1#");
    w->template_combo()->setCurrentIndex(0);
    designer_opened = false;
    EXPECT_FALSE(w->commands().preview_document_print());
    EXPECT_EQ(prompts->last_text(), QStringLiteral("您无权操作此模块！"));
    w->commands().open_template_designer();
    EXPECT_TRUE(designer_opened);
    g_operator_rights.clear();

    // The habit, toggled twice, then read by a new window.
    w->commands().toggle_save_then_new();
    EXPECT_EQ(read_ini(g_config_path, QStringLiteral("jxd"), QStringLiteral("2:保存新增")), QStringLiteral("真"));
    EXPECT_TRUE(open(kPurchase)->habit_action()->isChecked());
    w->commands().toggle_save_then_new();
    EXPECT_EQ(read_ini(g_config_path, QStringLiteral("jxd"), QStringLiteral("2:保存新增")), QStringLiteral("假"));
    EXPECT_FALSE(open(kPurchase)->habit_action()->isChecked());

    // Save-and-new after a refused save keeps the document and hides the cover.
    w->date_box()->setDate(QDate(2026, 2, 1));
    put(*w, 1, part_1, QStringLiteral("1"), QStringLiteral("1"));
    w->cover()->show();
    EXPECT_FALSE(w->commands().save_and_start_new());
    EXPECT_TRUE(w->cover()->isHidden());
    EXPECT_EQ(w->grid()->cell_text(1, w->grid()->last_column()), part_1);
    EXPECT_EQ(w->last_balloon(), QStringLiteral("进出库房：") + kEmptyFieldMessage);  // the box named

    // After a successful one a new document comes up.
    fill_header(*w);
    EXPECT_TRUE(w->commands().save_and_start_new());
    EXPECT_EQ(w->tag(), QStringLiteral("新增"));
    EXPECT_TRUE(w->document_id().isEmpty());
    EXPECT_TRUE(w->grid()->cell_text(1, w->grid()->last_column()).isEmpty());
    EXPECT_EQ(field(QStringLiteral("select count(*) from wxsj")), QStringLiteral("1"));
    // A direct new keeps the date shown.
    EXPECT_EQ(w->date_box()->date(), QDate(2026, 2, 1));
    set_print_preview_handler({});
}

TEST_F(StockWindowTest, print_preview_fills_the_kinds_template_with_the_saved_document)
{
    StockDocument doc = purchase();
    ASSERT_TRUE(save_stock_document(doc));
    auto w = open(kPurchase, QStringLiteral("修改"), doc.id);
    ASSERT_GE(w->template_combo()->count(), 1);
    w->template_combo()->setCurrentIndex(0);
    QDir().mkpath(home_path(QStringLiteral("RePort")));
    QStringList cells;
    const QString pdf = home_path(QStringLiteral("print.pdf"));
    set_print_preview_handler([&](TemplateTable& table) {
        for (int r = 0; r < table.row_count(); ++r)
            for (int c = 0; c < table.column_count(); ++c)
                cells << table.text(r, c);
        render_template_pdf(table, pdf);
    });
    EXPECT_TRUE(w->commands().preview_document_print());
    set_print_preview_handler({});
    EXPECT_TRUE(cells.contains(QStringLiteral("压缩机"))) << cells.join(QLatin1Char('|')).toStdString();
    EXPECT_TRUE(cells.contains(QStringLiteral("电容")));
    EXPECT_GT(QFileInfo(pdf).size(), 0);
    EXPECT_EQ(field(QStringLiteral("select count(*) from czjl where SZ like '打印{%}：JH-1'")), QStringLiteral("1"));
}

TEST_F(StockWindowTest, closing_a_changed_form_offers_to_save_and_keys_add_rows)
{
    auto w = open(kPurchase);
    w->show();
    put(*w, 1, part_1, QStringLiteral("1"), QStringLiteral("5"));
    prompts->shown.clear();
    prompts->answers.push_back({});  // Cancel
    w->run_stock_doc_toolbar(23);
    EXPECT_EQ(prompts->last_text(), QStringLiteral("内容已改变，是否保存？"));
    EXPECT_TRUE(w->isVisible());

    // Delete on the last row empties it and appends a free row.
    const int rows = w->grid()->rowCount();
    w->grid()->setCurrentCell(rows - 1, 1);
    w->handle_stock_grid_key(Qt::Key_Delete);
    EXPECT_EQ(w->grid()->rowCount(), rows + 1);
    w->grid()->setCurrentCell(1, 1);
    w->handle_stock_grid_key(Qt::Key_Delete);
    EXPECT_TRUE(w->grid()->cell_text(1, w->grid()->last_column()).isEmpty());
    EXPECT_EQ(w->goods_total_box()->text(), QStringLiteral("0.00"));

    prompts->answers.push_back({false, QStringLiteral("No")});  // close without saving
    w->run_stock_doc_toolbar(23);
    EXPECT_FALSE(w->isVisible());
    EXPECT_EQ(field(QStringLiteral("select count(*) from wxsj")), QStringLiteral("0"));
}

} // namespace

TEST_F(StockWindowTest, escape_on_a_changed_form_asks_as_closing_does)
{
    auto w = open(kPurchase);
    w->show();
    // Unchanged: Escape closes without a question.
    QTest::keyClick(w.get(), Qt::Key_Escape);
    EXPECT_FALSE(w->isVisible());
    EXPECT_TRUE(prompts->shown.empty());

    w->show();
    QTest::keyClicks(w->remark_box(), QStringLiteral("March"));
    prompts->answers.push_back({});  // Cancel
    QTest::keyClick(w.get(), Qt::Key_Escape);
    EXPECT_EQ(prompts->last_text(), QStringLiteral("内容已改变，是否保存？"));
    EXPECT_TRUE(w->isVisible());
    EXPECT_EQ(w->remark_box()->text(), QStringLiteral("March"));
    // The window frame's close asks the same.
    prompts->answers.push_back({});
    EXPECT_FALSE(w->close());
    EXPECT_EQ(prompts->shown.size(), 2u);
    prompts->answers.push_back({false, QStringLiteral("No")});
    QTest::keyClick(w.get(), Qt::Key_Escape);
    EXPECT_FALSE(w->isVisible());
    EXPECT_EQ(field(QStringLiteral("select count(*) from wxsj")), QStringLiteral("0"));
}

TEST_F(StockWindowTest, choosing_the_document_kind_shows_the_kind_chooser)
{
    auto w = open(kPurchase);
    ASSERT_FALSE(w->chooser_shown());
    QAction* choose = nullptr;
    for (QAction* a : w->findChildren<QAction*>())
        if (a->text() == QStringLiteral("选择单据类型"))
            choose = a;
    ASSERT_TRUE(choose);
    // A changed document is offered for saving first; Cancel stays on it.
    QTest::keyClicks(w->remark_box(), QStringLiteral("x"));
    prompts->answers.push_back({});
    choose->trigger();
    EXPECT_EQ(prompts->last_text(), QStringLiteral("内容已改变，是否保存？"));
    EXPECT_FALSE(w->chooser_shown());
    prompts->answers.push_back({false, QStringLiteral("No")});
    choose->trigger();
    EXPECT_TRUE(w->chooser_shown());
    EXPECT_GE(w->kind_combo()->count(), 1);
    EXPECT_EQ(prompts->shown.size(), 2u);
}

namespace {

const QString kSalesReturn = QStringLiteral("34");
const QString kOldPartsIn = QStringLiteral("37");
const QString kOldPartsBack = QStringLiteral("27");

// Goods moving at cost and the ledger booking what they moved, worked by hand
// on warehouse A: documents of one line each.
class StockCostTest : public StockDocumentTest {
protected:
    // A document of the kind with one line of the part (part_1 unless given).
    StockDocument goods(const QString& kind, const QString& quantity, const QString& price,
                        const QString& of = QString(), const QString& counterparty = QString())
    {
        StockDocument doc = purchase();
        doc.kind_id = kind;
        doc.number = QStringLiteral("D-%1").arg(++documents);
        if (!counterparty.isEmpty())
            doc.counterparty_id = counterparty;
        const QString which = of.isEmpty() ? part_1 : of;
        doc.lines = {{which, which == part_1 ? QStringLiteral("P1") : QStringLiteral("P2"), quantity, price}};
        return doc;
    }

    StockDocument saved(const QString& kind, const QString& quantity, const QString& price,
                        const QString& of = QString(), const QString& counterparty = QString())
    {
        StockDocument doc = goods(kind, quantity, price, of, counterparty);
        EXPECT_TRUE(save_stock_document(doc)) << prompts->last_text().toStdString();
        return doc;
    }

    StockDocument audited(const QString& kind, const QString& quantity, const QString& price,
                          const QString& of = QString())
    {
        StockDocument doc = saved(kind, quantity, price, of);
        EXPECT_TRUE(audit_stored_stock_document(doc.id)) << prompts->last_text().toStdString();
        return doc;
    }

    // The stock row in warehouse A as "Qty@Price=Total".
    QString row(const QString& of = QString())
    {
        return field(QStringLiteral("select Qty||'@'||Price||'='||Total from pjkc where PJID=? and KFID=?"),
                     {of.isEmpty() ? part_1 : of, warehouse_a});
    }

    // The document's ledger rows as "account amount", in the order written.
    QStringList ledger(const QString& document)
    {
        return column(QStringLiteral("select ZHID||' '||JE from djfygl where DJID=? order by ID"), {document});
    }

    int documents = 0;
};

} // namespace

TEST_F(StockCostTest, a_sale_audited_after_the_average_moved_books_the_cost_its_goods_left_at)
{
    audited(kPurchase, QStringLiteral("10"), QStringLiteral("10"));
    const StockDocument sale = saved(kSale, QStringLiteral("2"), QStringLiteral("30"));
    // The purchase moves the average: (8 x 10 + 8 x 25) / 16 = 17.5.
    audited(kPurchase, QStringLiteral("8"), QStringLiteral("25"));
    EXPECT_EQ(row(), QStringLiteral("16@17.5=280"));
    EXPECT_INVARIANTS_HOLD();

    ASSERT_TRUE(audit_stored_stock_document(sale.id));
    const QStringList booked{"213 60", "229 20", "39 -20", "19 60"};
    EXPECT_EQ(ledger(sale.id), booked);
    // 39: 100 - 20 + 200 = 280, the 16 at 17.5 on hand.
    EXPECT_INVARIANTS_HOLD();

    ASSERT_TRUE(unaudit_stored_stock_document(sale.id));
    EXPECT_TRUE(ledger(sale.id).isEmpty());
    EXPECT_INVARIANTS_HOLD();
    ASSERT_TRUE(audit_stored_stock_document(sale.id));
    EXPECT_EQ(ledger(sale.id), booked);
    // Audited again while audited: the same rows once.
    ASSERT_TRUE(audit_stored_stock_document(sale.id));
    EXPECT_EQ(ledger(sale.id), booked);
    EXPECT_INVARIANTS_HOLD();
}

TEST_F(StockCostTest, a_sales_return_takes_its_goods_back_at_cost)
{
    audited(kPurchase, QStringLiteral("10"), QStringLiteral("10"));
    const StockDocument sale = audited(kSale, QStringLiteral("2"), QStringLiteral("30"));
    audited(kPurchase, QStringLiteral("10"), QStringLiteral("16"));
    EXPECT_EQ(field(QStringLiteral("select Qty||'@'||round(Price,4) from pjkc where PJID=?"), {part_1}),
              QStringLiteral("18@13.3333"));

    // Naming the sale: the goods come back at the 10 they left at,
    // (18 x 13.3333 + 10) / 19, and the sale's revenue and cost go back.
    StockDocument named = goods(kSalesReturn, QStringLiteral("1"), QStringLiteral("30"));
    named.link_text = sale.number;
    ASSERT_TRUE(save_stock_document(named)) << prompts->last_text().toStdString();
    EXPECT_EQ(field(QStringLiteral("select CBDJ from wxmx where DJID=?"), {named.id}), QStringLiteral("10"));
    EXPECT_EQ(field(QStringLiteral("select Qty||'@'||round(Price,4)||'='||Total from pjkc where PJID=?"), {part_1}),
              QStringLiteral("19@13.1579=250"));
    ASSERT_TRUE(audit_stored_stock_document(named.id));
    EXPECT_EQ(ledger(named.id), QStringList({"213 -30", "229 -10", "39 10", "101 30"}));
    EXPECT_INVARIANTS_HOLD();

    // No sale named: they come back at the average, which stays (the row
    // holds cents: 250 + 13.16).
    const StockDocument plain = audited(kSalesReturn, QStringLiteral("1"), QStringLiteral("30"));
    EXPECT_EQ(field(QStringLiteral("select Qty||'@'||round(Price,4)||'='||Total from pjkc where PJID=?"), {part_1}),
              QStringLiteral("20@13.158=263.16"));
    EXPECT_EQ(ledger(plain.id), QStringList({"213 -30", "229 -13.16", "39 13.16", "101 30"}));
    EXPECT_INVARIANTS_HOLD();
}

TEST_F(StockCostTest, removing_lines_undoes_exactly_what_they_did_to_the_stock_row)
{
    saved(kPurchase, QStringLiteral("10"), QStringLiteral("13"));
    StockDocument back = saved(kSalesReturn, QStringLiteral("1"), QStringLiteral("20"));
    EXPECT_EQ(row(), QStringLiteral("11@13=143"));
    // 143 + 5 x 20 = 243 over 16.
    saved(kPurchase, QStringLiteral("5"), QStringLiteral("20"));
    EXPECT_EQ(row(), QStringLiteral("16@15.1875=243"));
    EXPECT_INVARIANTS_HOLD();

    // Saved again unchanged: the return goes out and comes back at its 13.
    ASSERT_TRUE(save_stock_document(back));
    EXPECT_EQ(row(), QStringLiteral("16@15.1875=243"));
    EXPECT_EQ(field(QStringLiteral("select CBDJ from wxmx where DJID=?"), {back.id}), QStringLiteral("13"));
    EXPECT_INVARIANTS_HOLD();

    // A sale saved again after the average moved leaves the row too.
    StockDocument sale = saved(kSale, QStringLiteral("4"), QStringLiteral("30"));
    saved(kPurchase, QStringLiteral("4"), QStringLiteral("40"));
    const QString before = row();
    ASSERT_TRUE(save_stock_document(sale));
    EXPECT_EQ(row(), before);
    EXPECT_INVARIANTS_HOLD();

    // Deleted, the return's one goes out at 13: 243 - 13 = 230 before the sale and purchase.
    ASSERT_TRUE(delete_document_lines(sale.id));
    ASSERT_TRUE(delete_document_lines(back.id));
    EXPECT_EQ(field(QStringLiteral("select Qty||'@'||round(Price,4)||'='||Total from pjkc where PJID=?"), {part_1}),
              QStringLiteral("19@20.5263=390"));
    EXPECT_INVARIANTS_HOLD();
}

TEST_F(StockCostTest, old_parts_change_the_old_part_count_only)
{
    audited(kPurchase, QStringLiteral("7"), QStringLiteral("56"));
    EXPECT_EQ(row(), QStringLiteral("7@56=392"));
    exec(QStringLiteral("insert into dqpp (MC) values ('海尔')"));
    const QString maker = QString::number(g_database.last_insert_id());

    StockDocument in = saved(kOldPartsIn, QStringLiteral("2"), QStringLiteral("0"), QString(), staff);
    EXPECT_EQ(row(), QStringLiteral("7@56=392"));
    const StockDocument back = saved(kOldPartsBack, QStringLiteral("1"), QStringLiteral("0"), QString(), maker);
    EXPECT_EQ(row(), QStringLiteral("7@56=392"));
    EXPECT_EQ(field(QStringLiteral("select JJSL from pjkc where PJID=?"), {part_1}), QStringLiteral("1"));
    EXPECT_INVARIANTS_HOLD();

    ASSERT_TRUE(save_stock_document(in));
    ASSERT_TRUE(delete_document_lines(back.id));
    EXPECT_EQ(row(), QStringLiteral("7@56=392"));
    EXPECT_EQ(field(QStringLiteral("select JJSL from pjkc where PJID=?"), {part_1}), QStringLiteral("2"));
    // A part first met as an old part gets a row of old parts alone.
    saved(kOldPartsIn, QStringLiteral("3"), QStringLiteral("0"), part_2, staff);
    EXPECT_EQ(field(QStringLiteral("select Qty||'@'||Price||'='||Total||' old '||JJSL from pjkc where PJID=?"), {part_2}),
              QStringLiteral("0@0=0 old 3"));
    EXPECT_INVARIANTS_HOLD();
}

TEST_F(StockCostTest, a_stocktakes_gain_and_loss_reach_the_ledger)
{
    audited(kPurchase, QStringLiteral("10"), QStringLiteral("10"));
    audited(kPurchase, QStringLiteral("5"), QStringLiteral("4"), part_2);

    // Two found of the one (20), one missing of the other (-4).
    StockDocument count = goods(kStocktake, QStringLiteral("2"), QStringLiteral("10"));
    count.lines << StockLine{part_2, QStringLiteral("P2"), QStringLiteral("-1"), QStringLiteral("4")};
    ASSERT_TRUE(save_stock_document(count)) << prompts->last_text().toStdString();
    EXPECT_EQ(row(), QStringLiteral("12@10=120"));
    EXPECT_EQ(row(part_2), QStringLiteral("4@4=16"));
    EXPECT_INVARIANTS_HOLD();

    const QString subject = field(QStringLiteral("select ID from kjkm where BH='1901'"));
    ASSERT_FALSE(subject.isEmpty());
    const QString balance = field(QStringLiteral("select YE from khsj where ID=?"), {partner});
    ASSERT_TRUE(audit_stored_stock_document(count.id));
    EXPECT_EQ(ledger(count.id), QStringList({"39 16", subject + QStringLiteral(" 16")}));
    // Nobody owes anything for it.
    EXPECT_EQ(field(QStringLiteral("select YE from khsj where ID=?"), {partner}), balance);
    EXPECT_INVARIANTS_HOLD();

    ASSERT_TRUE(unaudit_stored_stock_document(count.id));
    EXPECT_TRUE(ledger(count.id).isEmpty());
    EXPECT_INVARIANTS_HOLD();

    // A chart of an older release lacks the subject: the audit adds it.
    exec(QStringLiteral("delete from kjkm where BH='1901'"));
    ASSERT_TRUE(audit_stored_stock_document(count.id));
    EXPECT_EQ(field(QStringLiteral("select MC||' '||XT from kjkm where BH='1901'")), QStringLiteral("盘盈盘亏 1"));
    const QString added = field(QStringLiteral("select ID from kjkm where BH='1901'"));
    EXPECT_EQ(ledger(count.id), QStringList({"39 16", added + QStringLiteral(" 16")}));
    EXPECT_INVARIANTS_HOLD();
}

namespace {

const QString kStaffLoan = QStringLiteral("15");
const QString kStaffReturn = QStringLiteral("16");

// Goods moved between warehouses and to a staff member and back: part 1's
// purchase price is 25, warehouse B holds 1 000 at 30, warehouse A none.
class CarriedCostTest : public StockCostTest {
protected:
    void SetUp() override
    {
        StockCostTest::SetUp();
        exec(QStringLiteral("update pjsj set JHJ=25 where ID=?"), {part_1});
        StockDocument in = goods(kPurchase, QStringLiteral("1000"), QStringLiteral("30"));
        in.warehouse_id = warehouse_b;
        ASSERT_TRUE(save_stock_document(in)) << prompts->last_text().toStdString();
    }

    QString row_in(const QString& warehouse)
    {
        return field(QStringLiteral("select Qty||'@'||printf('%g',Price)||'='||Total from pjkc where PJID=? and KFID=?"),
                     {part_1, warehouse});
    }
    // The staff member's holding rows of part 1 as "warehouse:Qty@Price=Total".
    QStringList holding()
    {
        return column(QStringLiteral("select KFID||':'||Qty||'@'||Price||'='||Total from ygpjkc where PJID=? and YGID=? "
                                     "order by ID"),
                      {part_1, staff});
    }
    // What the stock rows (warehouses and holdings) are worth at cost.
    double value_on_hand()
    {
        return field(QStringLiteral("select (select total(Qty*Price) from pjkc)+(select total(Qty*Price) from ygpjkc)"))
            .toDouble();
    }
    // Deletes the document as the document query does: in its own transaction.
    bool delete_as_the_query_does(const QString& id)
    {
        // Goods take the common routines; the program fills the rest of the table.
        finish_document_routine_registration();
        return run_checked_transaction(QStringLiteral("wxsj"), QStringLiteral("数据删除出错啦！"),
                                       [&] { return delete_stored_document(id); });
    }
};

} // namespace

// 2 x part 1 out of A, which holds none, into B's 1 000 at 30: the goods leave
// A at the purchase price, 25, and B takes them at 25. Saved again with 4, 1
// and 3 the value on hand stays 30 000 every time.
TEST_F(CarriedCostTest, a_transfer_out_of_an_empty_warehouse_makes_no_value_however_often_it_is_saved)
{
    StockDocument move = goods(kTransfer, QStringLiteral("2"), QStringLiteral("0"), QString(), warehouse_b);
    for (const int quantity : {2, 4, 1, 3}) {
        SCOPED_TRACE(quantity);
        move.lines[0].quantity = QString::number(quantity);
        ASSERT_TRUE(save_stock_document(move)) << prompts->last_text().toStdString();
        EXPECT_EQ(row_in(warehouse_a), QStringLiteral("%1@25=%2").arg(-quantity).arg(-25 * quantity));
        EXPECT_EQ(field(QStringLiteral("select Qty||'='||Total from pjkc where PJID=? and KFID=?"), {part_1, warehouse_b}),
                  QStringLiteral("%1=%2").arg(1000 + quantity).arg(30000 + 25 * quantity));
        EXPECT_EQ(column(QStringLiteral("select CBDJ from wxmx where DJID=? order by ID"), {move.id}),
                  QStringList({QStringLiteral("25"), QStringLiteral("25")}));
        EXPECT_NEAR(value_on_hand(), 30000, 1e-6);
        EXPECT_INVARIANTS_HOLD();
    }
    ASSERT_TRUE(delete_as_the_query_does(move.id));
    EXPECT_EQ(row_in(warehouse_a), QStringLiteral("0@0=0"));
    EXPECT_EQ(row_in(warehouse_b), QStringLiteral("1000@30=30000"));
    EXPECT_INVARIANTS_HOLD();
}

// Lent out of A, which holds none, the two carry the purchase price, 25, into
// the holding; given back at B they leave the holding (in A) and come into
// B's stock at 25. Saved again and deleted, everything is as before it.
TEST_F(CarriedCostTest, a_loan_out_of_an_empty_warehouse_given_back_at_another_moves_its_value_there)
{
    const StockDocument loan = saved(kStaffLoan, QStringLiteral("2"), QStringLiteral("0"), QString(), staff);
    EXPECT_EQ(row_in(warehouse_a), QStringLiteral("-2@25=-50"));
    EXPECT_EQ(holding(), QStringList{warehouse_a + QStringLiteral(":2@25=50")});
    EXPECT_EQ(field(QStringLiteral("select CBDJ from wxmx where DJID=?"), {loan.id}), QStringLiteral("25"));
    EXPECT_NEAR(value_on_hand(), 30000, 1e-6);

    StockDocument back = goods(kStaffReturn, QStringLiteral("2"), QStringLiteral("0"), QString(), staff);
    back.warehouse_id = warehouse_b;
    ASSERT_TRUE(save_stock_document(back)) << prompts->texts().join('|').toStdString();
    EXPECT_EQ(holding(), QStringList{warehouse_a + QStringLiteral(":0@0=0")});
    EXPECT_EQ(field(QStringLiteral("select Qty||'='||Total from pjkc where PJID=? and KFID=?"), {part_1, warehouse_b}),
              QStringLiteral("1002=30050"));
    EXPECT_EQ(row_in(warehouse_a), QStringLiteral("-2@25=-50"));
    EXPECT_EQ(field(QStringLiteral("select KFID||' '||YGKFID||' '||CBDJ from wxmx where DJID=?"), {back.id}),
              warehouse_b + QLatin1Char(' ') + warehouse_a + QStringLiteral(" 25"));
    EXPECT_NEAR(value_on_hand(), 30000, 1e-6);
    EXPECT_INVARIANTS_HOLD();

    ASSERT_TRUE(save_stock_document(back)) << prompts->texts().join('|').toStdString();
    EXPECT_EQ(holding(), QStringList{warehouse_a + QStringLiteral(":0@0=0")});
    EXPECT_EQ(field(QStringLiteral("select Qty||'='||Total from pjkc where PJID=? and KFID=?"), {part_1, warehouse_b}),
              QStringLiteral("1002=30050"));
    ASSERT_TRUE(delete_as_the_query_does(back.id));
    EXPECT_EQ(holding(), QStringList{warehouse_a + QStringLiteral(":2@25=50")});
    EXPECT_EQ(row_in(warehouse_b), QStringLiteral("1000@30=30000"));
    EXPECT_NEAR(value_on_hand(), 30000, 1e-6);
    EXPECT_INVARIANTS_HOLD();
}

// Lent 3, given 2 back: the loan can no longer be lowered to 1 or deleted
// (from the window or the query), and the 2 that came back are not put into
// the warehouse a second time. Lowered to 2 it is his 1 no more.
TEST_F(CarriedCostTest, a_loan_whose_parts_came_back_is_not_lowered_or_deleted_below_the_holding)
{
    saved(kPurchase, QStringLiteral("4"), QStringLiteral("30"));
    StockDocument loan = saved(kStaffLoan, QStringLiteral("3"), QStringLiteral("0"), QString(), staff);
    saved(kStaffReturn, QStringLiteral("2"), QStringLiteral("0"), QString(), staff);
    ASSERT_EQ(holding(), QStringList{warehouse_a + QStringLiteral(":1@30=30")});
    ASSERT_EQ(row_in(warehouse_a), QStringLiteral("3@30=90"));
    const QString before = dump() + holding().join(QLatin1Char(';'));

    loan.lines[0].quantity = QStringLiteral("1");
    prompts->shown.clear();
    EXPECT_FALSE(save_stock_document(loan));
    EXPECT_EQ(prompts->texts(), QStringList{QStringLiteral("第1行：员工持有数量不足！")});
    EXPECT_EQ(dump() + holding().join(QLatin1Char(';')), before);

    prompts->shown.clear();
    EXPECT_FALSE(delete_as_the_query_does(loan.id));
    EXPECT_EQ(prompts->texts().value(0), QStringLiteral("第1行：员工持有数量不足！"));
    EXPECT_EQ(dump() + holding().join(QLatin1Char(';')), before);

    loan.lines[0].quantity = QStringLiteral("2");
    ASSERT_TRUE(save_stock_document(loan)) << prompts->texts().join('|').toStdString();
    EXPECT_EQ(holding(), QStringList{warehouse_a + QStringLiteral(":0@0=0")});
    EXPECT_EQ(row_in(warehouse_a), QStringLiteral("4@30=120"));
    EXPECT_INVARIANTS_HOLD();
}

// With issuing beyond the stock forbidden, 3 + 3 of a part of which 5 are in
// stock are refused as one line of 6 is, at the line that goes beyond.
TEST_F(CarriedCostTest, lines_of_one_part_are_checked_together_against_the_stock)
{
    saved(kPurchase, QStringLiteral("5"), QStringLiteral("30"));
    exec(QStringLiteral("update klb set SHWL=replace(SHWL,'{禁止零仓库出仓:假}','{禁止零仓库出仓:真}') where ID in (3, 11)"));
    const QString before = dump();
    for (const auto& [kind, counterparty] : {std::pair{kTransfer, warehouse_b}, std::pair{kSale, partner}}) {
        SCOPED_TRACE(kind.toStdString());
        StockDocument doc = goods(kind, QStringLiteral("3"), QStringLiteral("40"), QString(), counterparty);
        doc.lines << doc.lines[0];
        prompts->shown.clear();
        EXPECT_FALSE(save_stock_document(doc));
        EXPECT_EQ(prompts->texts(), QStringList{QStringLiteral("第2行：库存不足！")});
        EXPECT_TRUE(doc.id.isEmpty());
        EXPECT_EQ(dump(), before);
    }
    // 3 + 2 fit, and saved again they still do.
    StockDocument doc = goods(kSale, QStringLiteral("3"), QStringLiteral("40"));
    doc.lines << doc.lines[0];
    doc.lines[1].quantity = QStringLiteral("2");
    ASSERT_TRUE(save_stock_document(doc)) << prompts->texts().join('|').toStdString();
    ASSERT_TRUE(save_stock_document(doc)) << prompts->texts().join('|').toStdString();
    EXPECT_EQ(row_in(warehouse_a), QStringLiteral("0@0=0"));
}

namespace {

const QString kPurchaseReturn = QStringLiteral("33");
const QString kMakerLoan = QStringLiteral("13");

// Rows below zero and crossing it, worked by hand on warehouse A (empty, part
// 1's purchase price 25), with B holding 1 000 at 30. Each figure here is
// what the valuation rule gives; 232 is 成本调整 (6405), 39 the stock value.
class StockValueTest : public CarriedCostTest {
protected:
    // The document's cost-adjustment rows as "account amount".
    QStringList adjustment(const QString& document)
    {
        return column(QStringLiteral("select ZHID||' '||JE from djfygl where DJID=? and (BZ=? or BZ like ?||'：%') "
                                     "order by ID"),
                      {document, kStockAdjustmentNote, kStockAdjustmentNote});
    }
    // The remainders booked for single rows, as "document account amount note".
    QStringList remainders()
    {
        return column(QStringLiteral("select DJID||' '||ZHID||' '||JE||' '||BZ from djfygl where BZ like '%（配件%' "
                                     "order by ID"));
    }
    StockDocument moved(const QString& kind, const QString& quantity, const QString& price,
                        const QString& warehouse, const QString& counterparty = QString())
    {
        StockDocument doc = goods(kind, quantity, price, QString(), counterparty);
        doc.warehouse_id = warehouse;
        EXPECT_TRUE(save_stock_document(doc)) << prompts->last_text().toStdString();
        return doc;
    }
};

} // namespace

TEST_F(StockValueTest, goods_into_a_row_below_zero_fill_it_at_its_price_and_book_the_difference)
{
    // A purchase of 3 at 50 into -3 at 25: the row holds nothing, the 75
    // between goes to 6405; deleted, everything is as before it.
    saved(kSale, QStringLiteral("3"), QStringLiteral("60"));
    EXPECT_EQ(row_in(warehouse_a), QStringLiteral("-3@25=-75"));
    const StockDocument in = audited(kPurchase, QStringLiteral("3"), QStringLiteral("50"));
    EXPECT_EQ(row_in(warehouse_a), QStringLiteral("0@0=0"));
    EXPECT_EQ(adjustment(in.id), QStringList({"39 -75", "232 -75"}));
    EXPECT_INVARIANTS_HOLD();
    // Taken back by an un-audit and audited again, the adjustment stays the save's.
    ASSERT_TRUE(unaudit_stored_stock_document(in.id));
    EXPECT_EQ(adjustment(in.id), QStringList({"39 -75", "232 -75"}));
    EXPECT_INVARIANTS_HOLD();
    ASSERT_TRUE(delete_as_the_query_does(in.id));
    EXPECT_EQ(row_in(warehouse_a), QStringLiteral("-3@25=-75"));
    EXPECT_EQ(adjustment(in.id), QStringList());
    EXPECT_INVARIANTS_HOLD();

    // A transfer of 3 from B (at 30) into -3 at 25: to exactly zero, 15 booked.
    const StockDocument to_zero = moved(kTransfer, QStringLiteral("3"), QStringLiteral("0"), warehouse_b, warehouse_a);
    EXPECT_EQ(row_in(warehouse_a), QStringLiteral("0@0=0"));
    EXPECT_EQ(adjustment(to_zero.id), QStringList({"39 -15", "232 -15"}));
    EXPECT_INVARIANTS_HOLD();

    // Across zero: 5 sold more, 6 brought at 30 fill -5 at 25 and 1 stays at 30.
    saved(kSale, QStringLiteral("5"), QStringLiteral("60"));
    const StockDocument across = moved(kTransfer, QStringLiteral("6"), QStringLiteral("0"), warehouse_b, warehouse_a);
    EXPECT_EQ(row_in(warehouse_a), QStringLiteral("1@30=30"));
    EXPECT_EQ(adjustment(across.id), QStringList({"39 -25", "232 -25"}));
    EXPECT_INVARIANTS_HOLD();
}

TEST_F(StockValueTest, a_sale_saved_again_or_deleted_across_zero_keeps_the_books_equal_to_the_shelf)
{
    audited(kPurchase, QStringLiteral("3"), QStringLiteral("50"));
    StockDocument sale = saved(kSale, QStringLiteral("1"), QStringLiteral("60"));
    audited(kPurchase, QStringLiteral("1"), QStringLiteral("20"));
    EXPECT_EQ(row_in(warehouse_a), QStringLiteral("3@40=120"));
    // Saved again for all four the warehouse holds: the row is empty.
    sale.lines[0].quantity = QStringLiteral("4");
    ASSERT_TRUE(save_stock_document(sale)) << prompts->last_text().toStdString();
    EXPECT_EQ(row_in(warehouse_a), QStringLiteral("0@0=0"));
    EXPECT_INVARIANTS_HOLD();

    // Another sale takes 3 from the empty row at 25; deleting the first gives
    // back exactly the 170 its goods left at (50 and the row's 120): the row
    // holds 1 at 95, and nothing is booked.
    saved(kSale, QStringLiteral("3"), QStringLiteral("60"));
    EXPECT_EQ(row_in(warehouse_a), QStringLiteral("-3@25=-75"));
    ASSERT_TRUE(delete_as_the_query_does(sale.id));
    EXPECT_EQ(row_in(warehouse_a), QStringLiteral("1@95=95"));
    EXPECT_EQ(column(QStringLiteral("select ZHID||' '||JE from djfygl where DJID='' order by ID")), QStringList());
    EXPECT_INVARIANTS_HOLD();
}

TEST_F(StockValueTest, a_document_saved_again_unchanged_moves_no_row_and_no_book)
{
    // A purchase whose goods were partly sold and the row bought into again:
    // saved again with only its remark changed, nothing moves.
    StockDocument in = saved(kPurchase, QStringLiteral("7"), QStringLiteral("20"));
    saved(kSale, QStringLiteral("2"), QStringLiteral("60"));
    audited(kPurchase, QStringLiteral("2"), QStringLiteral("34"));
    const RunningFigures before = snapshot_running_figures();
    const QString books = column(QStringLiteral("select DJID||' '||ZHID||' '||JE from djfygl order by 1")).join(u';');
    in.remark = QStringLiteral("改了备注");
    ASSERT_TRUE(save_stock_document(in)) << prompts->last_text().toStdString();
    EXPECT_EQ(compare_running_figures(before, snapshot_running_figures()), QStringList());
    EXPECT_EQ(column(QStringLiteral("select DJID||' '||ZHID||' '||JE from djfygl order by 1")).join(u';'), books);

    // A sales return naming a sale whose goods left at 20, into -2 at 25: it
    // fills one at the row's 25 and books the 5 between (the sale's goods
    // cost less than the row now says); saved again unchanged it moves
    // nothing.
    audited(kSale, QStringLiteral("7"), QStringLiteral("60"));
    audited(kPurchase, QStringLiteral("1"), QStringLiteral("20"));
    const StockDocument sold = audited(kSale, QStringLiteral("1"), QStringLiteral("60"));
    EXPECT_EQ(field(QStringLiteral("select CBDJ from wxmx where DJID=?"), {sold.id}), QStringLiteral("20"));
    audited(kSale, QStringLiteral("2"), QStringLiteral("60"));
    EXPECT_EQ(row_in(warehouse_a), QStringLiteral("-2@25=-50"));
    StockDocument back = goods(kSalesReturn, QStringLiteral("1"), QStringLiteral("60"));
    back.link_text = sold.number;
    ASSERT_TRUE(save_stock_document(back)) << prompts->last_text().toStdString();
    EXPECT_EQ(row_in(warehouse_a), QStringLiteral("-1@25=-25"));
    EXPECT_EQ(field(QStringLiteral("select CBDJ||' '||CBTZ from wxmx where DJID=?"), {back.id}), QStringLiteral("20 -5"));
    EXPECT_EQ(adjustment(back.id), QStringList({"39 5", "232 5"}));
    const RunningFigures returned = snapshot_running_figures();
    ASSERT_TRUE(save_stock_document(back)) << prompts->last_text().toStdString();
    EXPECT_EQ(compare_running_figures(returned, snapshot_running_figures()), QStringList());
    EXPECT_EQ(adjustment(back.id), QStringList({"39 5", "232 5"}));
    ASSERT_TRUE(audit_stored_stock_document(back.id));
    EXPECT_INVARIANTS_HOLD();
}

TEST_F(StockValueTest, free_parts_enter_at_nothing_and_a_purchase_averages_with_them)
{
    saved(kPurchase, QStringLiteral("3"), QStringLiteral("20"));
    saved(kSale, QStringLiteral("3"), QStringLiteral("60"));
    saved(kPurchase, QStringLiteral("3"), QStringLiteral("0"));
    EXPECT_EQ(row_in(warehouse_a), QStringLiteral("3@0=0"));
    saved(kPurchase, QStringLiteral("2"), QStringLiteral("50"));
    EXPECT_EQ(row_in(warehouse_a), QStringLiteral("5@20=100"));
    EXPECT_INVARIANTS_HOLD();
}

TEST_F(StockValueTest, a_holding_is_taken_from_the_documents_warehouse_first_then_any_other)
{
    // One lent from B and given back there leaves an empty holding row at B;
    // two lent from A. A return of 2 at A on a kind that forbids emptying
    // stock takes them from A's row.
    exec(QStringLiteral("update klb set SHWL=replace(SHWL,'{禁止零仓库出仓:假}','{禁止零仓库出仓:真}') where ID=16"));
    moved(kStaffLoan, QStringLiteral("1"), QStringLiteral("0"), warehouse_b, staff);
    moved(kStaffReturn, QStringLiteral("1"), QStringLiteral("0"), warehouse_b, staff);
    moved(kStaffLoan, QStringLiteral("2"), QStringLiteral("0"), warehouse_a, staff);
    moved(kStaffReturn, QStringLiteral("2"), QStringLiteral("0"), warehouse_a, staff);
    EXPECT_EQ(holding(), QStringList({warehouse_b + QStringLiteral(":0@0=0"), warehouse_a + QStringLiteral(":0@0=0")}));

    // Held as 1 + 1 in two warehouses: one line of 2 says so; two lines of 1
    // take one from each.
    moved(kStaffLoan, QStringLiteral("1"), QStringLiteral("0"), warehouse_b, staff);
    moved(kStaffLoan, QStringLiteral("1"), QStringLiteral("0"), warehouse_a, staff);
    StockDocument both = goods(kStaffReturn, QStringLiteral("2"), QStringLiteral("0"), QString(), staff);
    const QString before = dump();
    EXPECT_FALSE(save_stock_document(both));
    EXPECT_EQ(prompts->last_text(), QStringLiteral("第1行：员工持有的此配件分在几个仓库，请按仓库分行填写！"));
    EXPECT_EQ(dump(), before);
    both.lines = {{part_1, QStringLiteral("P1"), QStringLiteral("1"), QStringLiteral("0")},
                  {part_1, QStringLiteral("P1"), QStringLiteral("1"), QStringLiteral("0")}};
    ASSERT_TRUE(save_stock_document(both)) << prompts->last_text().toStdString();
    EXPECT_EQ(holding(), QStringList({warehouse_b + QStringLiteral(":0@0=0"), warehouse_a + QStringLiteral(":0@0=0")}));
    EXPECT_INVARIANTS_HOLD();
}

// Part B 5 at 10 and part A 3 at 10; an unaudited purchase of B and of 2 A
// at 40; 3 A sold; the purchase saved again without its A line: A's row
// cannot keep -36 (44 - 80) and the 36 is booked on the purchase for A's row.
// Deleting the purchase, or lowering its B line, gives B back exactly the 10
// a piece its line put in; A's 36 stays with A's row, apart once deleted.
TEST_F(StockValueTest, what_a_removed_line_cannot_give_back_stays_with_its_row)
{
    for (const bool lower : {false, true}) {
        SCOPED_TRACE(lower ? "lowering the B line" : "deleting the purchase");
        const StockDocument b = audited(kPurchase, QStringLiteral("5"), QStringLiteral("10"), part_2);
        const StockDocument a = audited(kPurchase, QStringLiteral("3"), QStringLiteral("10"));
        StockDocument in = goods(kPurchase, lower ? QStringLiteral("2") : QStringLiteral("1"), QStringLiteral("10"), part_2);
        in.lines << StockLine{part_1, QStringLiteral("P1"), QStringLiteral("2"), QStringLiteral("40")};
        ASSERT_TRUE(save_stock_document(in)) << prompts->last_text().toStdString();
        const StockDocument sale = saved(kSale, QStringLiteral("3"), QStringLiteral("60"));
        EXPECT_EQ(row(), QStringLiteral("2@22=44"));
        in.lines.removeLast();
        ASSERT_TRUE(save_stock_document(in)) << prompts->last_text().toStdString();
        EXPECT_EQ(row(), QStringLiteral("0@0=0"));
        const QString a_row = QStringLiteral("库存成本调整（配件") + part_1 + QStringLiteral(" 仓库") + warehouse_a
                              + QStringLiteral("）");
        EXPECT_EQ(column(QStringLiteral("select ZHID||' '||JE||' '||BZ from djfygl where DJID=? and BZ like '%（配件%' "
                                        "order by ID"),
                         {in.id}),
                  QStringList({QStringLiteral("39 36 ") + a_row + QStringLiteral("：进货单") + in.number,
                               QStringLiteral("232 36 ") + a_row + QStringLiteral("：进货单") + in.number}));
        EXPECT_INVARIANTS_HOLD();
        if (lower) {
            in.lines[0].quantity = QStringLiteral("1");
            ASSERT_TRUE(save_stock_document(in)) << prompts->last_text().toStdString();
            EXPECT_EQ(row(part_2), QStringLiteral("6@10=60"));
            EXPECT_INVARIANTS_HOLD();
        }
        ASSERT_TRUE(delete_as_the_query_does(in.id));
        EXPECT_EQ(row(part_2), QStringLiteral("5@10=50"));
        EXPECT_EQ(row(), QStringLiteral("0@0=0"));
        // Apart once deleted: no document, partner, handler or warehouse.
        EXPECT_EQ(column(QStringLiteral("select ZHID||' '||JE||' '||DJID||'|'||DWID||'|'||YGID||'|'||KFID||'|'||BZ "
                                        "from djfygl where BZ like ? order by ID"),
                         {QStringLiteral("已删除进货单") + in.number + QLatin1Char('%')}),
                  QStringList({QStringLiteral("39 36 ||||已删除进货单") + in.number + QStringLiteral("：") + a_row,
                               QStringLiteral("232 36 ||||已删除进货单") + in.number + QStringLiteral("：") + a_row}));
        EXPECT_INVARIANTS_HOLD();
        for (const StockDocument& d : {sale, a, b}) {
            ASSERT_TRUE(delete_as_the_query_does(d.id));
            EXPECT_INVARIANTS_HOLD();
        }
    }
    // The rows the deleted documents left apart name no partner: once no
    // document names the purchases' partner, it may be deleted.
    ASSERT_TRUE(delete_as_the_query_does(field(QStringLiteral("select ID from wxsj where DWID=?"), {partner})));
    EXPECT_NE(field(QStringLiteral("select count(*) from djfygl where DJID=''")), QStringLiteral("0"));
    EXPECT_TRUE(check_record_unreferenced(QStringLiteral("DWID"), partner)) << prompts->last_text().toStdString();
    EXPECT_INVARIANTS_HOLD();
}

// Opening 2 at 10; a purchase of 2 at 20, a sale of 3, a purchase of 3 at 25
// and a sale of 4, all audited: deleted oldest first or newest first, each
// gives back exactly what it put in and the shop is at its opening again,
// the row, the books and no 成本调整.
TEST_F(StockValueTest, four_documents_deleted_in_either_order_leave_the_opening)
{
    const StockDocument opening = audited(kPurchase, QStringLiteral("2"), QStringLiteral("10"));
    const QString books = field(QStringLiteral("select total(JE) from djfygl where ZHID='39'"));
    for (const bool oldest_first : {true, false}) {
        SCOPED_TRACE(oldest_first ? "oldest first" : "newest first");
        QList<StockDocument> four{audited(kPurchase, QStringLiteral("2"), QStringLiteral("20")),
                                  audited(kSale, QStringLiteral("3"), QStringLiteral("60")),
                                  audited(kPurchase, QStringLiteral("3"), QStringLiteral("25")),
                                  audited(kSale, QStringLiteral("4"), QStringLiteral("60"))};
        EXPECT_EQ(row(), QStringLiteral("0@0=0"));
        if (!oldest_first)
            std::reverse(four.begin(), four.end());
        for (const StockDocument& d : four) {
            ASSERT_TRUE(delete_as_the_query_does(d.id));
            EXPECT_INVARIANTS_HOLD();
        }
        EXPECT_EQ(row(), QStringLiteral("2@10=20"));
        EXPECT_EQ(field(QStringLiteral("select total(JE) from djfygl where ZHID='39'")), books);
        EXPECT_EQ(field(QStringLiteral("select count(*) from djfygl where ZHID='232'")), QStringLiteral("0"));
    }
}

// A purchase of 2 at 25 in A; 2 brought over from B at 30; all 4 sold. The
// transfer deleted first takes its 60 out of A and gives it back to B; the
// sale deleted then gives A back the 110 it took: A holds its 2 at 25 again.
TEST_F(StockValueTest, a_transfer_and_the_sale_after_it_deleted_transfer_first_leave_both_rows_as_before)
{
    audited(kPurchase, QStringLiteral("2"), QStringLiteral("25"));
    const StockDocument move = moved(kTransfer, QStringLiteral("2"), QStringLiteral("0"), warehouse_b, warehouse_a);
    EXPECT_EQ(row_in(warehouse_a), QStringLiteral("4@27.5=110"));
    const StockDocument sale = audited(kSale, QStringLiteral("4"), QStringLiteral("60"));
    ASSERT_TRUE(delete_as_the_query_does(move.id));
    EXPECT_EQ(row_in(warehouse_a), QStringLiteral("-2@30=-60"));
    EXPECT_EQ(row_in(warehouse_b), QStringLiteral("1000@30=30000"));
    EXPECT_INVARIANTS_HOLD();
    ASSERT_TRUE(delete_as_the_query_does(sale.id));
    EXPECT_EQ(row_in(warehouse_a), QStringLiteral("2@25=50"));
    EXPECT_EQ(field(QStringLiteral("select count(*) from djfygl where ZHID='232'")), QStringLiteral("0"));
    EXPECT_INVARIANTS_HOLD();
}

// 50 times a purchase of 1 at 1 and 2 at 2 (3 at 5) and three sales of 1,
// all audited: each sale moves the row by the very cents it books (1.67,
// 1.67, and what the emptied row holds, 1.66): the shelf, the stock-value
// account and the cost of sales agree to the cent.
TEST_F(StockValueTest, goods_sold_a_third_at_a_time_leave_the_shelf_and_the_books_equal)
{
    for (int cycle = 0; cycle < 50; ++cycle) {
        SCOPED_TRACE(cycle);
        StockDocument in = goods(kPurchase, QStringLiteral("1"), QStringLiteral("1"));
        in.lines << StockLine{part_1, QStringLiteral("P1"), QStringLiteral("2"), QStringLiteral("2")};
        ASSERT_TRUE(save_stock_document(in)) << prompts->last_text().toStdString();
        ASSERT_TRUE(audit_stored_stock_document(in.id));
        for (int sale = 0; sale < 3; ++sale)
            audited(kSale, QStringLiteral("1"), QStringLiteral("3"));
        EXPECT_EQ(row(), QStringLiteral("0@0=0"));
    }
    EXPECT_EQ(field(QStringLiteral("select printf('%.2f',total(JE)) from djfygl where ZHID='39'")), QStringLiteral("0.00"));
    EXPECT_EQ(field(QStringLiteral("select printf('%.2f',total(JE)) from djfygl where ZHID='229'")), QStringLiteral("250.00"));
    EXPECT_EQ(column(QStringLiteral("select distinct SL*CBDJ from wxmx where KID=? order by 1"), {kSale}),
              QStringList({"-1.67", "-1.66"}));
    EXPECT_INVARIANTS_HOLD();
}

// A quantity typed with three decimals is stored as the line shows it, two
// decimals, in the line and its row alike.
TEST_F(StockValueTest, a_quantity_of_three_decimals_is_stored_as_the_line_shows_it)
{
    const StockDocument in = saved(kPurchase, QStringLiteral("1.235"), QStringLiteral("10"));
    EXPECT_EQ(field(QStringLiteral("select SL||' '||JE from wxmx where DJID=?"), {in.id}), QStringLiteral("1.24 12.4"));
    EXPECT_EQ(row_in(warehouse_a), QStringLiteral("1.24@10=12.4"));
    const StockDocument out = saved(kSale, QStringLiteral("0.125"), QStringLiteral("20"));
    EXPECT_EQ(field(QStringLiteral("select SL from wxmx where DJID=?"), {out.id}), QStringLiteral("-0.13"));
    EXPECT_EQ(row_in(warehouse_a), QStringLiteral("1.11@10=11.1"));
    EXPECT_INVARIANTS_HOLD();
}

// Free parts sold come back, named by their sale, at the 0 they left at:
// into an empty row at 0, into a row of 10 at 40 at the average.
TEST_F(StockValueTest, free_goods_sold_and_returned_come_back_at_nothing)
{
    exec(QStringLiteral("update pjsj set JHJ=25"));
    for (const bool into_stock : {false, true}) {
        SCOPED_TRACE(into_stock ? "into 10 at 40" : "into an empty row");
        const QString part = into_stock ? part_2 : part_1;
        const QString pieces = into_stock ? QStringLiteral("2") : QStringLiteral("3");
        audited(kPurchase, pieces, QStringLiteral("0"), part);
        const StockDocument sale = audited(kSale, pieces, QStringLiteral("60"), part);
        EXPECT_EQ(field(QStringLiteral("select CBDJ from wxmx where DJID=?"), {sale.id}), QStringLiteral("0"));
        if (into_stock)
            audited(kPurchase, QStringLiteral("10"), QStringLiteral("40"), part);
        StockDocument back = goods(kSalesReturn, pieces, QStringLiteral("60"), part);
        back.link_text = sale.number;
        ASSERT_TRUE(save_stock_document(back)) << prompts->last_text().toStdString();
        EXPECT_EQ(field(QStringLiteral("select CBDJ from wxmx where DJID=?"), {back.id}), QStringLiteral("0"));
        EXPECT_EQ(row(part), into_stock ? QStringLiteral("12@33.3333333333333=400") : QStringLiteral("3@0=0"));
        ASSERT_TRUE(audit_stored_stock_document(back.id));
        EXPECT_EQ(field(QStringLiteral("select JE from djfygl where DJID=? and ZHID='229'"), {back.id}), QStringLiteral("0"));
        EXPECT_INVARIANTS_HOLD();
    }
}

// Every row on 成本调整 names its document: a purchase return sent back
// for more than its goods cost books the difference under its kind and
// number.
TEST_F(StockValueTest, a_purchase_returns_cost_adjustment_names_it)
{
    audited(kPurchase, QStringLiteral("2"), QStringLiteral("10"));
    const StockDocument back = audited(kPurchaseReturn, QStringLiteral("1"), QStringLiteral("15"));
    EXPECT_EQ(column(QStringLiteral("select JE||' '||BZ from djfygl where DJID=? and ZHID='232'"), {back.id}),
              QStringList({QStringLiteral("5 ") + field(QStringLiteral("select MC from klb where ID=?"), {kPurchaseReturn})
                           + back.number}));
    EXPECT_INVARIANTS_HOLD();
}

// Two lines of one row give their goods back last first: the row passes back
// through the states it passed, to -1 at -25 exactly, and nothing is booked
// apart, on a delete and on a save that drops them alike.
TEST_F(StockValueTest, two_lines_of_one_row_are_given_back_last_written_first)
{
    saved(kSale, QStringLiteral("1"), QStringLiteral("60"));
    ASSERT_EQ(row_in(warehouse_a), QStringLiteral("-1@25=-25"));
    for (const bool deleted : {true, false}) {
        SCOPED_TRACE(deleted ? "deleted" : "saved without them");
        StockDocument in = goods(kPurchase, QStringLiteral("1"), QStringLiteral("30"));
        in.lines << StockLine{part_1, QStringLiteral("P1"), QStringLiteral("2"), QStringLiteral("0")};
        ASSERT_TRUE(save_stock_document(in)) << prompts->last_text().toStdString();
        EXPECT_EQ(row_in(warehouse_a), QStringLiteral("2@0=0"));
        EXPECT_EQ(adjustment(in.id), QStringList({"39 -5", "232 -5"}));
        if (deleted) {
            ASSERT_TRUE(delete_as_the_query_does(in.id));
        } else {
            in.lines = {{part_2, QStringLiteral("P2"), QStringLiteral("1"), QStringLiteral("10")}};
            ASSERT_TRUE(save_stock_document(in)) << prompts->last_text().toStdString();
            EXPECT_EQ(adjustment(in.id), QStringList());
        }
        EXPECT_EQ(row_in(warehouse_a), QStringLiteral("-1@25=-25"));
        EXPECT_EQ(remainders(), QStringList());
        EXPECT_INVARIANTS_HOLD();
    }
}

// A purchase whose quantity alone changes holds in its row exactly what its
// audit books, quantity x price to the cent, after every save: raised a piece
// at a time, lowered, and at a price of three decimals or a quantity of two.
TEST_F(StockValueTest, a_purchase_whose_quantity_alone_changes_holds_what_its_audit_books)
{
    struct Case {
        const char* price;
        QList<const char*> quantities;  // the first saved, the rest saved over it
        QList<const char*> totals;      // the row after each save
    };
    const QList<Case> cases{
        {"33.333", {"1", "2", "3", "4", "5"}, {"33.33", "66.67", "100", "133.33", "166.67"}},
        {"33.333", {"5", "4"}, {"166.67", "133.33"}},
        {"12.5", {"2.5", "1.67"}, {"31.25", "20.88"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.price);
        StockDocument in = goods(kPurchase, QString::fromLatin1(c.quantities[0]), QString::fromLatin1(c.price), part_2);
        for (qsizetype i = 0; i < c.quantities.size(); ++i) {
            in.lines[0].quantity = QString::fromLatin1(c.quantities[i]);
            ASSERT_TRUE(save_stock_document(in)) << prompts->last_text().toStdString();
            EXPECT_NEAR(field(QStringLiteral("select Total from pjkc where PJID=? and KFID=?"), {part_2, warehouse_a})
                            .toDouble(),
                        text_to_number(QString::fromLatin1(c.totals[i])), 1e-9);
            EXPECT_EQ(field(QStringLiteral("select CBDJ from wxmx where DJID=?"), {in.id}), QString::fromLatin1(c.price));
            EXPECT_INVARIANTS_HOLD();
        }
        ASSERT_TRUE(audit_stored_stock_document(in.id));
        EXPECT_NEAR(field(QStringLiteral("select total(JE) from djfygl where DJID=? and ZHID='39'"), {in.id}).toDouble(),
                    text_to_number(QString::fromLatin1(c.totals.last())), 1e-9);
        EXPECT_INVARIANTS_HOLD();
        ASSERT_TRUE(delete_as_the_query_does(in.id));
        EXPECT_EQ(field(QStringLiteral("select Qty||'='||Total from pjkc where PJID=? and KFID=?"), {part_2, warehouse_a}),
                  QStringLiteral("0=0"));
    }
    // Fifty of them, audited: the shelf is the stock-value account to the cent.
    for (int n = 0; n < 50; ++n) {
        StockDocument in = goods(kPurchase, n % 2 ? QStringLiteral("1") : QStringLiteral("2.5"),
                                 n % 2 ? QStringLiteral("33.333") : QStringLiteral("12.5"), part_2);
        ASSERT_TRUE(save_stock_document(in)) << prompts->last_text().toStdString();
        in.lines[0].quantity = n % 2 ? QStringLiteral("5") : QStringLiteral("1.67");
        ASSERT_TRUE(save_stock_document(in)) << prompts->last_text().toStdString();
        ASSERT_TRUE(audit_stored_stock_document(in.id));
    }
    EXPECT_NEAR(field(QStringLiteral("select Total from pjkc where PJID=? and KFID=?"), {part_2, warehouse_a}).toDouble(),
                25 * 166.67 + 25 * 20.88, 1e-6);
    EXPECT_NEAR(field(QStringLiteral("select total(JE) from djfygl where ZHID='39'")).toDouble(), 25 * 166.67 + 25 * 20.88,
                1e-6);
    EXPECT_INVARIANTS_HOLD();
}

// Goods lent by the maker enter and leave the shelf at value 0: sold with the
// shop's own, the cost of the sale is what the shop paid; given back, the
// shelf holds what it held.
TEST_F(StockValueTest, goods_lent_by_the_maker_move_at_no_value)
{
    exec(QStringLiteral("insert or ignore into dqpp (ID, MC) values (1, '格力')"));
    audited(kPurchase, QStringLiteral("10"), QStringLiteral("30"));
    const auto loan = [&](const QString& quantity) {
        StockDocument doc = goods(kMakerLoan, quantity, QStringLiteral("30"), QString(), QStringLiteral("1"));
        EXPECT_TRUE(save_stock_document(doc)) << prompts->last_text().toStdString();
        return doc;
    };
    StockDocument lent = loan(QStringLiteral("2"));
    EXPECT_EQ(row_in(warehouse_a), QStringLiteral("12@25=300"));
    EXPECT_INVARIANTS_HOLD();
    // Given back: the loan lowered, then deleted.
    lent.lines[0].quantity = QStringLiteral("1");
    ASSERT_TRUE(save_stock_document(lent)) << prompts->last_text().toStdString();
    EXPECT_EQ(field(QStringLiteral("select Qty||'='||Total from pjkc where PJID=? and KFID=?"), {part_1, warehouse_a}),
              QStringLiteral("11=300"));
    ASSERT_TRUE(delete_as_the_query_does(lent.id));
    EXPECT_EQ(row_in(warehouse_a), QStringLiteral("10@30=300"));
    EXPECT_INVARIANTS_HOLD();

    // Lent again, and all twelve sold: the shelf is empty, so is 1405, and
    // the sale cost what the shop's ten cost.
    lent = loan(QStringLiteral("2"));
    const StockDocument sale = audited(kSale, QStringLiteral("12"), QStringLiteral("50"));
    EXPECT_EQ(row_in(warehouse_a), QStringLiteral("0@0=0"));
    EXPECT_EQ(field(QStringLiteral("select total(JE) from djfygl where ZHID='39' and DJID<>''")).toDouble(), 0);
    EXPECT_EQ(field(QStringLiteral("select total(JE) from djfygl where ZHID='229' and DJID=?"), {sale.id}).toDouble(), 300);
    EXPECT_INVARIANTS_HOLD();
}

// Random documents of every goods kind across two warehouses and a holding,
// of one line or two, saved, saved again changed (a line dropped, say) or
// unchanged, audited, un-audited and deleted, with rows crossing zero both
// ways and prices of 0: after every step the checker finds nothing, and the
// test's own model of every row (quantity, value) agrees: each document is
// what it put into each row (what its saves moved there, less what a save
// booked as a remainder for that row); an audit, an un-audit, an unchanged
// or refused save moves no row; a delete takes out of each row exactly what
// the document put in, and only a row left at 0 with a value, or with a value
// of the other sign, holds 0 instead.
// KORVEL_STOCK_STEPS asks for more steps, KORVEL_STOCK_SEED for another sequence.
TEST_F(StockValueTest, random_documents_keep_the_books_equal_to_the_shelf)
{
    const int steps = qEnvironmentVariableIsSet("KORVEL_STOCK_STEPS") ? qEnvironmentVariableIntValue("KORVEL_STOCK_STEPS")
                                                                      : 150;
    const QList<unsigned> seeds = qEnvironmentVariableIsSet("KORVEL_STOCK_SEED")
                                      ? QList<unsigned>{unsigned(qEnvironmentVariableIntValue("KORVEL_STOCK_SEED"))}
                                      : QList<unsigned>{7u, 2026u, 5u};
    // Every stock row and holding as "table part warehouse [staff]" -> quantity, value.
    struct Held {
        double quantity = 0;
        double value = 0;
    };
    using Rows = QHash<QString, Held>;
    const auto read_rows = [&] {
        Rows rows;
        for (const QString& table : {QStringLiteral("pjkc"), QStringLiteral("ygpjkc")}) {
            RecordSet rs;
            EXPECT_TRUE(rs.open(QStringLiteral("select PJID,KFID,%1,Qty,Qty*Price from %2")
                                    .arg(table == QLatin1String("pjkc") ? QStringLiteral("''") : QStringLiteral("YGID"), table)));
            while (rs.next())
                rows[table + QLatin1Char(' ') + rs.text(0) + QLatin1Char(' ') + rs.text(1) + QLatin1Char(' ') + rs.text(2)] =
                    {rs.number(3), round_money(rs.number(4))};
        }
        return rows;
    };
    // The remainders the document booked for single rows, by row.
    const auto remainders_of = [&](const QString& document) {
        QHash<QString, double> booked;
        RecordSet rs;
        EXPECT_TRUE(rs.open(QStringLiteral("select BZ,JE from djfygl where DJID=? and ZHID='39' and BZ like '%（配件%'"),
                            {document}));
        while (rs.next()) {
            QString table;
            StockRowKey key;
            if (stock_row_of_note(rs.text(0), table, key))
                booked[table + QLatin1Char(' ') + key.part_id + QLatin1Char(' ') + key.warehouse_id + QLatin1Char(' ')
                       + (table == QLatin1String("ygpjkc") ? key.staff_id : QString())] += rs.number(1);
        }
        return booked;
    };
    const auto compare = [](const Rows& wanted, const Rows& found, const QString& what) {
        QStringList names = wanted.keys() + found.keys();
        names.removeDuplicates();
        names.sort();
        QStringList differ;
        for (const QString& name : names) {
            const Held w = wanted.value(name);
            const Held f = found.value(name);
            if (std::fabs(w.quantity - f.quantity) > 1e-6 || std::fabs(w.value - f.value) >= 0.001)
                differ << QStringLiteral("%1: model %2@%3, file %4@%5")
                              .arg(name)
                              .arg(w.quantity)
                              .arg(w.value)
                              .arg(f.quantity)
                              .arg(f.value);
        }
        EXPECT_TRUE(differ.isEmpty()) << what.toStdString() << "\n" << differ.join(u'\n').toStdString();
    };
    for (const unsigned seed : seeds) {
        SCOPED_TRACE(seed);
        const Rows opening = read_rows();
        const QStringList opening_books =
            column(QStringLiteral("select DJID||' '||ZHID||' '||JE||' '||BZ from djfygl where DJID<>'' order by ID"));
        std::mt19937 random(seed);
        const auto pick = [&](int n) { return static_cast<int>(random() % static_cast<unsigned>(n)); };
        QList<StockDocument> stored;
        QHash<QString, Rows> put_in;  // per document: what it put into each row
        const QStringList kinds{kPurchase, kSale, kPurchaseReturn, kSalesReturn, kTransfer, kStaffLoan,
                                kStaffReturn, kMakerLoan, kStocktake};
        const QStringList prices{QStringLiteral("0"), QStringLiteral("12.5"), QStringLiteral("30"),
                                 QStringLiteral("47.3"), QStringLiteral("33.333")};
        // Whole pieces mostly, now and then a fraction.
        const auto quantity = [&](int most) {
            return pick(4) ? QString::number(1 + pick(most)) : QStringList{"2.5", "1.67", "0.33"}[pick(3)];
        };
        for (int step = 0; step < steps; ++step) {
            SCOPED_TRACE(step);
            prompts->shown.clear();
            const int action = stored.isEmpty() ? 0 : pick(6);
            const Rows before = read_rows();
            QString what;
            // The rows as the step leaves them in the model; none: what the file holds (a save).
            std::optional<Rows> wanted = before;
            QString saved_id;
            QHash<QString, double> booked_before;
            if (action <= 1) {
                const QString kind = kinds[pick(static_cast<int>(kinds.size()))];
                const QString warehouse = pick(2) ? warehouse_a : warehouse_b;
                QString counterparty;
                if (kind == kTransfer)
                    counterparty = warehouse == warehouse_a ? warehouse_b : warehouse_a;
                else if (kind == kStaffLoan || kind == kStaffReturn)
                    counterparty = staff;
                else if (kind == kMakerLoan)
                    counterparty = QString();
                const QString part = pick(3) ? part_1 : part_2;
                StockDocument doc = goods(kind, quantity(4), prices[pick(5)], part, counterparty);
                doc.warehouse_id = warehouse;
                if (kind == kStocktake && pick(2))
                    doc.lines[0].quantity = QStringLiteral("-") + doc.lines[0].quantity;
                // A second line of the other part, or of the same one.
                if (pick(3) == 0) {
                    const QString other = pick(3) ? (part == part_1 ? part_2 : part_1) : part;
                    doc.lines << StockLine{other, other == part_1 ? QStringLiteral("P1") : QStringLiteral("P2"),
                                           quantity(3), prices[pick(5)]};
                }
                if (kind == kMakerLoan) {
                    exec(QStringLiteral("insert or ignore into dqpp (ID, MC) values (1, '格力')"));
                    doc.counterparty_id = QStringLiteral("1");
                }
                what = QStringLiteral("save ") + kind;
                if (save_stock_document(doc)) {
                    stored << doc;
                    saved_id = doc.id;
                    wanted.reset();
                }
            } else {
                const int i = pick(static_cast<int>(stored.size()));
                StockDocument& doc = stored[i];
                // What the file holds now (its state and stamp); the lines stay as last saved.
                StockDocument fresh;
                if (!load_stock_document_header(doc.id, fresh)) {
                    stored.removeAt(i);
                    continue;
                }
                doc.state = fresh.state;
                doc.stamp = fresh.stamp;
                if (action == 2) {
                    what = QStringLiteral("unchanged ") + doc.kind_id;
                    if (doc.state != QStringLiteral("3")) {
                        const RunningFigures figures = snapshot_running_figures();
                        const QString books = column(QStringLiteral("select DJID||' '||ZHID||' '||JE from djfygl order by 1")).join(u';');
                        doc.remark = QStringLiteral("再存 %1").arg(step);
                        if (save_stock_document(doc)) {
                            EXPECT_EQ(compare_running_figures(figures, snapshot_running_figures()), QStringList()) << doc.kind_id.toStdString();
                            EXPECT_EQ(column(QStringLiteral("select DJID||' '||ZHID||' '||JE from djfygl order by 1")).join(u';'), books);
                        }
                    }
                } else if (action == 3) {
                    what = QStringLiteral("changed ") + doc.kind_id + QStringLiteral(" #") + doc.id;
                    if (doc.state != QStringLiteral("3")) {
                        const StockDocument kept = doc;
                        // Its quantity alone, or its price too, or a line dropped.
                        doc.lines[0].quantity = quantity(5);
                        if (pick(2)) {
                            doc.lines[0].price = prices[pick(5)];
                            if (doc.lines.size() > 1 && pick(2))
                                doc.lines.removeLast();
                        }
                        booked_before = remainders_of(doc.id);
                        if (save_stock_document(doc)) {
                            saved_id = doc.id;
                            wanted.reset();
                            // Undone last among what is stored now: its save is the newest.
                            stored.move(i, stored.size() - 1);
                        } else {
                            doc = kept;
                        }
                    }
                } else if (action == 4) {
                    what = QStringLiteral("audit ") + doc.kind_id + QStringLiteral(" #") + doc.id;
                    if (doc.state == QStringLiteral("3"))
                        unaudit_stored_stock_document(doc.id);
                    else
                        audit_stored_stock_document(doc.id);
                } else {
                    what = QStringLiteral("delete ") + doc.kind_id + QStringLiteral(" #") + doc.id;
                    const QString id = doc.id;
                    // Two lines of one part give their goods back last first:
                    // the last line's share (its quantity at its cost), then
                    // the rest, each step on its own.
                    struct Line {
                        QString part;
                        double quantity;
                        double cost;
                    };
                    QList<Line> lines;
                    {
                        RecordSet rs;
                        EXPECT_TRUE(rs.open(QStringLiteral("select PJID,SL,CBDJ from wxmx where DJID=? order by ID"), {id}));
                        while (rs.next())
                            lines << Line{rs.text(0), rs.number(1), rs.number(2)};
                    }
                    const bool one_part_twice = lines.size() == 2 && lines[0].part == lines[1].part
                                                && std::fabs(lines[0].quantity + lines[1].quantity) > 1e-9;
                    if (delete_as_the_query_does(id)) {
                        stored.removeAt(i);
                        const auto give_back = [](Held& row, double quantity, double value) {
                            row.quantity = round_decimals(row.quantity - quantity, 2);
                            row.value = round_money(row.value - value);
                            if (row.quantity == 0 || row.quantity * row.value < 0)
                                row.value = 0;
                        };
                        // Each row gives back exactly what the document put in.
                        for (auto it = put_in[id].cbegin(); it != put_in[id].cend(); ++it) {
                            Held& row = (*wanted)[it.key()];
                            const Held mine = it.value();
                            if (one_part_twice && it.key().section(u' ', 1, 1) == lines[1].part) {
                                const double side = mine.quantity / (lines[0].quantity + lines[1].quantity);
                                const double last_quantity = round_decimals(side * lines[1].quantity, 2);
                                const double last_value = round_money(last_quantity * lines[1].cost);
                                give_back(row, last_quantity, last_value);
                                give_back(row, mine.quantity - last_quantity, mine.value - last_value);
                            } else {
                                give_back(row, mine.quantity, mine.value);
                            }
                        }
                        put_in.remove(id);
                    }
                }
            }
            const Rows after = read_rows();
            if (wanted) {
                compare(*wanted, after, what);
            } else {
                // A save: what it moved is the document's, less the remainders
                // it booked for single rows, which are no line's.
                QStringList names = before.keys() + after.keys();
                names.removeDuplicates();
                const QHash<QString, double> booked = remainders_of(saved_id);
                Rows& mine = put_in[saved_id];
                for (const QString& name : names) {
                    const double remainder = booked.value(name) - booked_before.value(name);
                    mine[name].quantity += after.value(name).quantity - before.value(name).quantity;
                    mine[name].value += after.value(name).value - before.value(name).value - remainder;
                }
            }
            const QStringList problems = check_posting_invariants();
            ASSERT_EQ(problems, QStringList()) << what.toStdString();
            ASSERT_FALSE(HasFailure()) << what.toStdString();
        }
        // Every document deleted newest first (by its last save): every row is back at the
        // opening, every book of a document is gone, and what deleted
        // documents booked apart for single rows nets to nothing. A loan
        // whose goods the staff gave back by a return saved before it (the
        // loan it answered deleted in between) waits until that return is gone.
        QList<StockDocument> left;
        for (qsizetype i = stored.size() - 1; i >= 0; --i) {
            StockDocument fresh;
            if (load_stock_document_header(stored[i].id, fresh))
                left << stored[i];
        }
        while (!left.isEmpty()) {
            QList<StockDocument> refused;
            for (const StockDocument& doc : std::as_const(left)) {
                if (!delete_as_the_query_does(doc.id)) {
                    ASSERT_TRUE(prompts->last_text().contains(QStringLiteral("员工持有数量不足"))) << prompts->last_text().toStdString();
                    refused << doc;
                }
                ASSERT_EQ(check_posting_invariants(), QStringList()) << "deleting " << doc.id.toStdString();
            }
            ASSERT_LT(refused.size(), left.size()) << prompts->last_text().toStdString();
            left = refused;
        }
        compare(opening, read_rows(), QStringLiteral("every document deleted"));
        EXPECT_EQ(column(QStringLiteral("select DJID||' '||ZHID||' '||JE||' '||BZ from djfygl where DJID<>'' order by ID")),
                  opening_books);
        EXPECT_EQ(column(QStringLiteral("select ZHID||' '||round(total(JE),2) from djfygl where DJID='' group by ZHID "
                                        "having abs(total(JE))>0.001")),
                  QStringList());
    }
}

// A save refused after it removed the stored lines leaves nothing behind for
// the next save: the transfer's receiving set is not given back twice.
TEST_F(StockValueTest, a_save_refused_midway_leaves_nothing_for_the_next_save)
{
    StockDocument move = moved(kTransfer, QStringLiteral("3"), QStringLiteral("0"), warehouse_b, warehouse_a);
    exec(QStringLiteral("create trigger t_fail before insert on wxmx when new.ZT is not 'DB' "
                        "begin select raise(abort,'refused'); end"));
    move.lines[0].quantity = QStringLiteral("4");
    EXPECT_FALSE(save_stock_document(move));
    exec(QStringLiteral("drop trigger t_fail"));
    ASSERT_TRUE(save_stock_document(move)) << prompts->last_text().toStdString();
    EXPECT_EQ(row_in(warehouse_a), QStringLiteral("4@30=120"));
    EXPECT_EQ(row_in(warehouse_b), QStringLiteral("996@30=29880"));
    EXPECT_INVARIANTS_HOLD();
}
