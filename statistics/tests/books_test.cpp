// The books of a new shop worked by hand through the library, on the shipped
// database and its shipped kinds: the opening values in the subjects' balances
// (stock value 39, receivables 19, payables 101) wherever a balance is shown,
// and the business summary's sales net of returns as the sales subjects hold
// them.

#include "app_frame/data_grid.h"
#include "app_frame/session.h"
#include "app_frame/tests/support/shop/new_repair_order.h"
#include "app_frame/tests/support/test_support.h"
#include "documents/numbering.h"
#include "documents/posting_invariants.h"
#include "finance/account_books.h"
#include "finance/account_ledger_window.h"
#include "finance/chart_of_accounts_window.h"
#include "finance/opening_balance_store.h"
#include "repair_intake/repair_order_audit.h"
#include "repair_intake/repair_order_save.h"
#include "statistics/business_summary.h"
#include "stock/stock_document.h"
#include "storage/database.h"

#include <QDate>
#include <QLabel>
#include <QTabBar>
#include <QTreeWidget>

namespace {

const QString kPurchase = QStringLiteral("2");
const QString kPurchaseReturn = QStringLiteral("33");
const QString kSale = QStringLiteral("3");
const QString kSalesReturn = QStringLiteral("34");
const QString kWarehouse = QStringLiteral("1");
const QString kWarehouse2 = QStringLiteral("2");
const QString kCustomer = QStringLiteral("1");  // opening receivable 100
const QString kSupplier = QStringLiteral("2");  // opening payable 80
const QString kStaff = QStringLiteral("2");
const QString kCash = QStringLiteral("283");

class Books : public KorvelTest {
protected:
    void SetUp() override
    {
        KorvelTest::SetUp();
        if (HasFatalFailure())
            return;
        start_full_rights_session(kStaff, QDate(2026, 3, 2));
        exec("insert or replace into kfsj (ID, BH, MC) values (1, 'K1', '总仓'), (2, 'K2', '分仓')");
        exec("insert into khsj (ID, BH, MC, DWLX, XS, YE) values (1, 'K0001', '王小明', '销售单', '', 0), "
             "(2, 'K0002', '华联电器', '进货单', '', 0)");
        exec("insert into ygsj (ID, BH, MC, YWY, XS) values (2, '001', '李四', '真', '')");
        for (const char* part : {"1", "2"})
            exec(QStringLiteral("insert into pjsj (ID, BH, MC, JHJ) values (?, ?, ?, 20)"),
                 {QString::fromLatin1(part), QStringLiteral("P") + QLatin1String(part),
                  QStringLiteral("配件") + QLatin1String(part)});
    }

    static void exec(const QString& sql, const QVariantList& params = {})
    {
        if (!g_database.execute(sql, params))
            ADD_FAILURE() << sql.toStdString() << ": " << g_database.last_error().toStdString();
    }
    static void exec(const char* sql) { exec(QString::fromUtf8(sql)); }
    static double number(const QString& sql, const QVariantList& params = {})
    {
        return text_to_number(query_text(sql, params));
    }

    static void opening_stock(const QString& part, const QString& warehouse, const QString& quantity,
                              const QString& cost)
    {
        OpeningEntry e{.kind = OpeningKind::Part, .record_id = part, .warehouse_id = warehouse};
        e.new_quantity = quantity;
        e.cost_price = cost;
        ASSERT_EQ(save_opening_balance(e).outcome, OpeningOutcome::Saved);
    }
    static void opening_partner(const QString& partner, const QString& receivable, const QString& payable)
    {
        OpeningEntry e{.kind = OpeningKind::Partner, .record_id = partner};
        e.receivable = receivable;
        e.payable = payable;
        ASSERT_EQ(save_opening_balance(e).outcome, OpeningOutcome::Saved);
    }
    // A goods document saved and audited at once; returns its ID.
    static QString goods(const QString& kind, const QString& date, const QString& partner, const QString& warehouse,
                         const QList<StockLine>& lines, const QString& settled = QStringLiteral("0"),
                         const QString& discount = QStringLiteral("0"))
    {
        StockDocument doc;
        doc.kind_id = kind;
        doc.number = next_document_number(kind);
        doc.date = date;
        doc.counterparty_id = partner;
        doc.warehouse_id = warehouse;
        doc.handler_id = kStaff;
        doc.account_id = kCash;
        doc.settled_now = settled;
        doc.discount = discount;
        doc.audit_on_save = true;
        doc.lines = lines;
        EXPECT_TRUE(save_stock_document(doc)) << kind.toStdString();
        EXPECT_EQ(doc.state, QStringLiteral("3")) << kind.toStdString();
        return doc.id;
    }
    // A repair order of 150 (100 settled) taken in on 03-06, finished on 03-07,
    // using one of the part from the warehouse, saved and audited.
    static void audited_repair_order(const QString& part, const QString& warehouse)
    {
        RepairOrderForm order = new_repair_order(kStaff);
        const auto set = [&](const char* column, const QString& value) { order.set_field(column, value); };
        set("RQ", QStringLiteral("2026-03-06 09:30"));
        set("KHXM", QStringLiteral("赵先生"));
        set("YDDH", QStringLiteral("13900000001"));
        set("HHZT", QStringLiteral("已完工"));
        set("WGRQ", QStringLiteral("2026-03-07 16:00"));
        set("FJRQ", QStringLiteral("2026-03-07 17:00"));
        set("KFID", warehouse);
        set("YJYGID", kStaff);
        set("JSDWID", kCustomer);
        set("ZHID", kCash);
        set("HJJE", QStringLiteral("150"));
        set("BCJS", QStringLiteral("100"));
        order.parts = {used_part_row(part, QStringLiteral("P") + part, QStringLiteral("配件") + part, QStringLiteral("1"))};
        ASSERT_TRUE(save_repair_order(order));
        order.mode = QStringLiteral("修改");
        order.audit_state = query_text(QStringLiteral("select SH from wxsj where ID=?"), {order.order_id});
        order.stamp = query_text(QStringLiteral("select XGBJ from wxsj where ID=?"), {order.order_id}).toLongLong();
        order.loaded = order.fields;
        ASSERT_TRUE(audit_repair_order(order).done);
    }
    // The net of the period's rows on the subject of the code (kjkm.BH).
    static double subject_net(const QString& code, const QString& from, const QString& to)
    {
        return number(QStringLiteral("select total(JE) from djfygl d join kjkm k on k.ID=d.ZHID "
                                     "where k.BH=? and d.RQ>=? and d.RQ<=?"),
                      {code, from, to});
    }
    // The profit the books hold for the period: revenue (6001, 6002), cost
    // adjustment (6405) and stocktake (1901) less costs (6401, 6403) and
    // discounts (6603).
    static double books_profit(const QString& from, const QString& to)
    {
        double profit = 0;
        for (const char* code : {"6001", "6002", "6405", "1901"})
            profit += subject_net(QString::fromLatin1(code), from, to);
        for (const char* code : {"6401", "6403", "6603"})
            profit -= subject_net(QString::fromLatin1(code), from, to);
        return profit;
    }
    static StockLine line(const QString& part, const QString& quantity, const QString& price)
    {
        return {part, QStringLiteral("P") + part, quantity, price, {}, false};
    }

    // Stock on hand at cost, warehouses and staff holdings.
    static double stock_at_cost()
    {
        return number(QStringLiteral("select total(Qty*Price) from pjkc"))
               + number(QStringLiteral("select total(Qty*Price) from ygpjkc"));
    }
    static double partners_balance()
    {
        return number(QStringLiteral("select total(YE) from khsj"));
    }
    static double balance(const QString& subject) { return text_to_number(subject_balance(subject)); }

    // The balance the chart of accounts shows for the subject (on its class's tab).
    static QString chart_balance(const QString& subject, int tab)
    {
        ChartOfAccountsWindow window;
        window.show();
        window.tabs()->setCurrentIndex(tab);
        QTreeWidgetItem* item = window.find_item(subject);
        if (!item)
            return QStringLiteral("<no item>");
        window.tree()->setCurrentItem(item);
        return window.findChild<QLineEdit*>(QStringLiteral("编辑框1"))->text();
    }
    // What the account ledger (流水帐) of the subject shows for the period:
    // the balance before it and the period's net.
    static QStringList ledger_labels(const QString& subject, const QString& from, const QString& to)
    {
        g_date_range_from = from;
        g_date_range_to = to;
        hand_over_ledger(subject);
        AccountLedgerWindow window;
        window.show();
        return {window.findChild<QLabel*>(QStringLiteral("标签1"))->text(),
                window.findChild<QLabel*>(QStringLiteral("标签2"))->text()};
    }
};

} // namespace

// Opening stock of two parts in two warehouses (5 at 2.50 and 3 at 10: 42.50)
// and a purchase of 4 at 3: 39 holds 54.50, the stock on hand at cost, in the
// chart, in its ledger (42.50 before March, 12.00 in it) and for the checker.
TEST_F(Books, opening_stock_is_the_opening_figure_of_the_stock_value_account)
{
    opening_stock(QStringLiteral("1"), kWarehouse, QStringLiteral("5"), QStringLiteral("2.5"));
    opening_stock(QStringLiteral("2"), kWarehouse2, QStringLiteral("3"), QStringLiteral("10"));
    EXPECT_EQ(subject_opening_text(QStringLiteral("39")), QStringLiteral("42.5"));
    goods(kPurchase, QStringLiteral("2026-03-03"), kSupplier, kWarehouse, {line(QStringLiteral("1"), "4", "3")});

    EXPECT_DOUBLE_EQ(stock_at_cost(), 54.5);
    EXPECT_DOUBLE_EQ(balance(QStringLiteral("39")), 54.5);
    EXPECT_EQ(chart_balance(QStringLiteral("39"), 0), QStringLiteral("54.5"));
    EXPECT_EQ(ledger_labels(QStringLiteral("39"), QStringLiteral("2026-03-01"), QStringLiteral("2026-03-31 23:59")),
              (QStringList{QStringLiteral("此前余额：42.50"), QStringLiteral("合计金额：12.00")}));
    EXPECT_EQ(check_posting_invariants(), QStringList());
    EXPECT_TRUE(prompts->texts().isEmpty()) << prompts->texts().join(QLatin1Char('|')).toStdString();
}

// An opening receivable of 100 and an opening payable of 80, then a sale of 60
// on credit to the customer: 19 holds the customer's 160, 101 the supplier's
// 80, in the chart and in the ledger.
TEST_F(Books, opening_receivables_and_payables_are_the_opening_figures_of_19_and_101)
{
    opening_partner(kCustomer, QStringLiteral("100"), QString());
    opening_partner(kSupplier, QString(), QStringLiteral("80"));
    opening_stock(QStringLiteral("1"), kWarehouse, QStringLiteral("5"), QStringLiteral("20"));
    goods(kSale, QStringLiteral("2026-03-04"), kCustomer, kWarehouse, {line(QStringLiteral("1"), "2", "30")});

    EXPECT_DOUBLE_EQ(number(QStringLiteral("select YE from khsj where ID=1")), 160);
    EXPECT_DOUBLE_EQ(number(QStringLiteral("select YE from khsj where ID=2")), -80);
    EXPECT_DOUBLE_EQ(balance(QStringLiteral("19")), 160);
    EXPECT_DOUBLE_EQ(balance(QStringLiteral("101")), 80);
    EXPECT_EQ(chart_balance(QStringLiteral("19"), 0), QStringLiteral("160"));
    EXPECT_EQ(chart_balance(QStringLiteral("101"), 1), QStringLiteral("80"));
    EXPECT_EQ(ledger_labels(QStringLiteral("19"), QStringLiteral("2026-03-01"), QStringLiteral("2026-03-31 23:59")),
              (QStringList{QStringLiteral("此前余额：100.00"), QStringLiteral("合计金额：60.00")}));
    EXPECT_EQ(ledger_labels(QStringLiteral("101"), QStringLiteral("2026-03-01"), QStringLiteral("2026-03-31 23:59")),
              (QStringList{QStringLiteral("此前余额：80.00"), QStringLiteral("合计金额：0.00")}));
    EXPECT_EQ(check_posting_invariants(), QStringList());
}

// A sale of 540 (6 at 90, cost 51.10 each: 306.60) and a return of one at 100
// ten days later (back at 51.10): the business summary of the return's day and
// of the month hold what the sales revenue (213) and sales cost (229) subjects
// hold for them (-100 / -51.10 and 440 / 255.50), whether it reads the kept day
// sums or the documents.
TEST_F(Books, business_summary_sales_are_net_of_returns_as_213_and_229)
{
    opening_stock(QStringLiteral("1"), kWarehouse, QStringLiteral("10"), QStringLiteral("51.1"));
    goods(kSale, QStringLiteral("2026-03-03"), kCustomer, kWarehouse, {line(QStringLiteral("1"), "6", "90")},
          QStringLiteral("540"));
    goods(kSalesReturn, QStringLiteral("2026-03-13"), kCustomer, kWarehouse, {line(QStringLiteral("1"), "1", "100")},
          QStringLiteral("100"));
    const auto subject = [](const QString& account, const QString& from, const QString& to) {
        return number(QStringLiteral("select total(JE) from djfygl where ZHID=? and RQ>=? and RQ<=?"),
                      {account, from, to});
    };
    struct Period {
        const char* what;
        QString from;
        QString to;
        double revenue;
        double cost;
    };
    const Period periods[] = {
        {"the day of the return", QStringLiteral("2026-03-13"), QStringLiteral("2026-03-13 23:59"), -100, -51.1},
        {"its month", QStringLiteral("2026-03-01"), QStringLiteral("2026-03-31 23:59"), 440, 255.5},
        {"the return in the days between", QStringLiteral("2026-03-02"), QStringLiteral("2026-03-20 23:59"), 440,
         255.5},
    };
    for (const Period& p : periods) {
        SCOPED_TRACE(p.what);
        const BusinessFigures f = compute_business_figures(p.from, p.to, QStringLiteral("RQ"));
        EXPECT_NEAR(subject(QStringLiteral("213"), p.from, p.to), p.revenue, 1e-9);
        EXPECT_NEAR(subject(QStringLiteral("229"), p.from, p.to), p.cost, 1e-9);
        EXPECT_NEAR(f.sales_revenue, p.revenue, 1e-9);
        EXPECT_NEAR(f.sales_parts_cost, p.cost, 1e-9);
        const auto rows = business_summary_rows(f);
        EXPECT_EQ(rows[2].second, money_text(p.revenue));
        EXPECT_EQ(rows[11].second, money_text(p.cost));
        EXPECT_EQ(rows[15].second, money_text(p.revenue - p.cost));
    }
    // The kept day sums hold the return as a fresh fill gives it.
    EXPECT_EQ(number(QStringLiteral("select HJJE from wxsj_rhz where KID='34' and LM='RQ' and RQ='2026-03-13'")), 100);
    EXPECT_EQ(check_posting_invariants(), QStringList());
}

// A new shop's first week: opening stock in two warehouses, an opening
// receivable and payable, purchases at two prices, a return to the supplier
// above the average cost, a sale on credit and a repair order with a part.
// At the end 39 is the stock on hand at cost, 19 and 101 are the partners'
// balances, and the checker finds nothing.
TEST_F(Books, a_first_week_ends_with_the_subjects_equal_to_stock_and_partners)
{
    opening_stock(QStringLiteral("1"), kWarehouse, QStringLiteral("10"), QStringLiteral("20"));
    opening_stock(QStringLiteral("2"), kWarehouse2, QStringLiteral("4"), QStringLiteral("12.5"));
    opening_partner(kCustomer, QStringLiteral("100"), QString());
    opening_partner(kSupplier, QString(), QStringLiteral("80"));

    goods(kPurchase, QStringLiteral("2026-03-02"), kSupplier, kWarehouse, {line(QStringLiteral("1"), "10", "26")},
          QStringLiteral("100"));  // 20 at 23
    goods(kPurchase, QStringLiteral("2026-03-03"), kSupplier, kWarehouse2, {line(QStringLiteral("2"), "4", "13.5")});
    const QString back = goods(kPurchaseReturn, QStringLiteral("2026-03-04"), kSupplier, kWarehouse,
                               {line(QStringLiteral("1"), "2", "26")});
    EXPECT_DOUBLE_EQ(number(QStringLiteral("select total(JE) from djfygl where DJID=? and ZHID='39'"), {back}), -46);
    EXPECT_DOUBLE_EQ(number(QStringLiteral("select total(JE) from djfygl d join kjkm k on k.ID=d.ZHID "
                                           "where d.DJID=? and k.BH='6405'"),
                            {back}),
                     6);
    goods(kSale, QStringLiteral("2026-03-05"), kCustomer, kWarehouse, {line(QStringLiteral("1"), "3", "40")},
          QStringLiteral("50"));
    audited_repair_order(QStringLiteral("2"), kWarehouse2);

    // Worked by hand: part 1 at 20 x 10 + 26 x 10 = 23 average, 2 back at 23,
    // 3 sold: 15 at 23 (345); part 2: 4 at 12.5 + 4 at 13.5 = 13 average, 1 used:
    // 7 at 13 (91). Stock 436.
    EXPECT_DOUBLE_EQ(stock_at_cost(), 436);
    EXPECT_DOUBLE_EQ(balance(QStringLiteral("39")), 436);
    EXPECT_EQ(chart_balance(QStringLiteral("39"), 0), QStringLiteral("436"));
    // Customer: 100 + 120 - 50 + 150 - 100 = 220; supplier: -80 - 160 - 54 + 52 = -242.
    EXPECT_DOUBLE_EQ(number(QStringLiteral("select YE from khsj where ID=1")), 220);
    EXPECT_DOUBLE_EQ(number(QStringLiteral("select YE from khsj where ID=2")), -242);
    EXPECT_DOUBLE_EQ(balance(QStringLiteral("19")) - balance(QStringLiteral("101")), partners_balance());
    EXPECT_DOUBLE_EQ(balance(QStringLiteral("19")), 100 + 70 + 50 + 52);
    EXPECT_DOUBLE_EQ(balance(QStringLiteral("101")), 80 + 160 + 54);
    EXPECT_EQ(check_posting_invariants(), QStringList());
}

// Parts bought at 0 go out at their stored cost, 0: a sale of two and a repair
// order using one cost nothing in 经营状况, as 6403 and 6401 hold them, whether
// it reads the documents or the kept day sums; never the part's purchase
// price (20).
TEST_F(Books, business_summary_costs_a_line_of_cost_0_at_0)
{
    goods(kPurchase, QStringLiteral("2026-03-03"), kSupplier, kWarehouse, {line(QStringLiteral("1"), "3", "0")});
    goods(kSale, QStringLiteral("2026-03-04"), kCustomer, kWarehouse, {line(QStringLiteral("1"), "2", "30")},
          QStringLiteral("60"));
    audited_repair_order(QStringLiteral("1"), kWarehouse);
    EXPECT_EQ(query_text(QStringLiteral("select group_concat(CBDJ) from wxmx where PJID='1' and SL<0")),
              QStringLiteral("0,0"));
    struct Period {
        const char* what;
        QString from;
        QString to;
    };
    const Period periods[] = {
        {"the days of the documents", QStringLiteral("2026-03-04"), QStringLiteral("2026-03-06 23:59")},
        {"the month, through the kept day sums", QStringLiteral("2026-03-01"), QStringLiteral("2026-03-31 23:59")},
    };
    for (const Period& p : periods) {
        SCOPED_TRACE(p.what);
        const BusinessFigures f = compute_business_figures(p.from, p.to, QStringLiteral("RQ"));
        EXPECT_EQ(subject_net(QStringLiteral("6403"), p.from, p.to), 0);
        EXPECT_EQ(subject_net(QStringLiteral("6401"), p.from, p.to), 0);
        EXPECT_EQ(f.sales_parts_cost, 0);
        EXPECT_EQ(f.repair_parts_cost, 0);
        const auto rows = business_summary_rows(f);
        EXPECT_EQ(rows[11].second, QStringLiteral("0.00"));
        EXPECT_EQ(rows[9].second, QStringLiteral("0.00"));
    }
    EXPECT_EQ(number(QStringLiteral("select total(CBJE) from wxsj_rhz where LM='RQ'")), 0);
    EXPECT_EQ(check_posting_invariants(), QStringList());
}

// Fifty purchases of 1 at 1 and 2 at 2, each sold a piece at a time: every
// sale costs 1.67 or 1.66, the shelf ends at 0 and 经营状况's 销售配件成本 is
// the 250.00 the books hold on 6403, by the documents and by the kept day sums.
TEST_F(Books, goods_sold_a_third_at_a_time_cost_the_same_in_the_summary_and_the_books)
{
    for (int cycle = 0; cycle < 50; ++cycle) {
        goods(kPurchase, QStringLiteral("2026-03-03"), kSupplier, kWarehouse,
              {line(QStringLiteral("1"), "1", "1"), line(QStringLiteral("1"), "2", "2")});
        for (int sale = 0; sale < 3; ++sale)
            goods(kSale, QStringLiteral("2026-03-04"), kCustomer, kWarehouse, {line(QStringLiteral("1"), "1", "3")});
    }
    EXPECT_EQ(stock_at_cost(), 0);
    const QString from = QStringLiteral("2026-03-01");
    for (const QString& to : {QStringLiteral("2026-03-04 23:59"), QStringLiteral("2026-03-31 23:59")}) {
        SCOPED_TRACE(to.toStdString());
        const BusinessFigures f = compute_business_figures(from, to, QStringLiteral("RQ"));
        EXPECT_EQ(money_text(subject_net(QStringLiteral("6403"), from, to)), QStringLiteral("250.00"));
        EXPECT_EQ(business_summary_rows(f)[11].second, QStringLiteral("250.00"));
    }
    EXPECT_EQ(check_posting_invariants(), QStringList());
}

// What only the books hold is in 经营状况 too: a purchase with a discount of 4
// received, its return above the average cost (成本调整 +6), a sale with a
// discount of 10 given and a stocktake that finds one missing (-23). Its rows
// show each, and its 利润 is the books' for the day and the month.
TEST_F(Books, business_summary_shows_cost_adjustment_discounts_and_stocktake_with_the_books_profit)
{
    opening_stock(QStringLiteral("1"), kWarehouse, QStringLiteral("10"), QStringLiteral("20"));
    goods(kPurchase, QStringLiteral("2026-03-02"), kSupplier, kWarehouse, {line(QStringLiteral("1"), "10", "26")},
          QStringLiteral("100"), QStringLiteral("4"));  // 20 at 23
    goods(kPurchaseReturn, QStringLiteral("2026-03-04"), kSupplier, kWarehouse, {line(QStringLiteral("1"), "2", "26")});
    goods(kSale, QStringLiteral("2026-03-05"), kCustomer, kWarehouse, {line(QStringLiteral("1"), "3", "40")},
          QStringLiteral("50"), QStringLiteral("10"));
    goods(QStringLiteral("10"), QStringLiteral("2026-03-06"), kCustomer, kWarehouse,
          {line(QStringLiteral("1"), "-1", "23")});

    const QString from = QStringLiteral("2026-03-01");
    const QString to = QStringLiteral("2026-03-31 23:59");
    EXPECT_DOUBLE_EQ(subject_net(QStringLiteral("6405"), from, to), 6);
    EXPECT_DOUBLE_EQ(subject_net(QStringLiteral("6603"), from, to), 6);
    EXPECT_DOUBLE_EQ(subject_net(QStringLiteral("1901"), from, to), -23);
    // 120 of sales at a cost of 69, +6, -6, -23.
    EXPECT_DOUBLE_EQ(books_profit(from, to), 28);

    const auto rows = business_summary_rows(compute_business_figures(from, to, QStringLiteral("RQ")));
    const QList<QPair<QString, QString>> expected{
        {QStringLiteral("【收入类】"), QStringLiteral("103.00")},
        {QStringLiteral("    [安装维修收入]"), QStringLiteral("0.00")},
        {QStringLiteral("    [销售收入]"), QStringLiteral("120.00")},
        {QStringLiteral("    [投诉员工罚款]"), QStringLiteral("0.00")},
        {QStringLiteral("    [多次维修员工罚款]"), QStringLiteral("0.00")},
        {QStringLiteral("    [日常收入]"), QStringLiteral("0.00")},
        {QStringLiteral("    [成本调整]"), QStringLiteral("6.00")},
        {QStringLiteral("    [盘盈盘亏]"), QStringLiteral("-23.00")},
        {QStringLiteral("【支出类】"), QStringLiteral("75.00")},
        {QStringLiteral("    [维修配件成本]"), QStringLiteral("0.00")},
        {QStringLiteral("    [维修其它支出]"), QStringLiteral("0.00")},
        {QStringLiteral("    [销售配件成本]"), QStringLiteral("69.00")},
        {QStringLiteral("    [员工工资支出]"), QStringLiteral("0.00")},
        {QStringLiteral("    [日常支出]"), QStringLiteral("0.00")},
        {QStringLiteral("    [优惠]"), QStringLiteral("6.00")},
        {QStringLiteral("【利润】"), QStringLiteral("28.00")},
    };
    EXPECT_EQ(rows, expected);
    // A day holds what the books hold of it: the sale with its discount.
    const QString day = QStringLiteral("2026-03-05");
    const QString day_end = day + QStringLiteral(" 23:59");
    const auto of_day = business_summary_rows(compute_business_figures(day, day_end, QStringLiteral("RQ")));
    EXPECT_EQ(of_day[15].second, money_text(books_profit(day, day_end)));
    EXPECT_EQ(of_day[15].second, QStringLiteral("41.00"));
    EXPECT_EQ(check_posting_invariants(), QStringList());
}
