/*
 * Tests the stock views against a fresh database: the stock ledger query and window, the
 * stock-on-hand list with its filters, price columns and sliced totals, the staff-held stock list
 * and window, a part's spread over its holders, and part movement statistics. StockViewsTest seeds
 * two warehouses, two parts, a supplier, two staff members and document 7, which every added line
 * belongs to; StockListTest adds a helper that builds the list's condition and having clause from
 * a filter. Tests write wxmx, pjkc and ygpjkc rows directly and compare each view with expected
 * figures or with one plain statement over the same rows. Several tests swap globals such as the
 * preview handler, window registrations and page size.
 */
#include "app_frame/combo_helpers.h"
#include "app_frame/data_grid.h"
#include "app_frame/document_kind.h"
#include "app_frame/grid_print.h"
#include "app_frame/module_registry.h"
#include "app_frame/session.h"
#include "app_frame/tests/support/list_counts.h"
#include "app_frame/tests/support/window_recorder.h"
#include "documents/posting_invariants.h"
#include "documents/stock_levels.h"
#include "formats/xls_reader.h"
#include "stock/part_detail_stats_window.h"
#include "stock/staff_loan_stock_window.h"
#include "stock/stock_ledger_window.h"
#include "stock/stock_list_window.h"
#include "stock/stock_panels.h"
#include "stock/stock_views.h"
#include "stock_fixture.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScopeGuard>
#include <QTest>
#include <QTreeWidget>

#include <cmath>
#include <tuple>

namespace {

// Shipped kinds: 2 进货单, 3 销售单, 11 调拔单, 14 申请到货单 (no quantity),
// 15 员工借出 (pjkc, linked ygpjkc), 16 员工还件, 27 旧件还回 (old parts).
const QString kPurchase = QStringLiteral("2");
const QString kSale = QStringLiteral("3");
const QString kTransfer = QStringLiteral("11");
const QString kArrival = QStringLiteral("14");
const QString kStaffLoan = QStringLiteral("15");
const QString kStaffReturn = QStringLiteral("16");
const QString kOldPartReturn = QStringLiteral("27");

// One wxmx line as add_line writes it. The defaults let a brace list stop after the quantity; the
// default date falls inside the ledger's default range.
struct Line {
    QString kind;
    QString part;
    QString warehouse;
    // Decreases are written negative (a sale of 3 as -3), increases positive; the ledger shows
    // sizes, without sign, on the side a line falls on.
    double quantity = 0;
    QString date = QStringLiteral("2026-03-10 09:00");
    QString partner;  // TDWID
    QString staff;    // TYGID
    QString state;    // ZT
    // Written to DJ.
    double price = 0;
};

class StockViewsTest : public StockTest {
protected:
    void SetUp() override
    {
        StockTest::SetUp();
        // Set first, so the seeded rows and every window see the same day.
        g_business_date = 46091;  // 2026-03-10
        north = add_warehouse(QStringLiteral("01"), QStringLiteral("北库"));
        south = add_warehouse(QStringLiteral("02"), QStringLiteral("南库"));
        // Both part numbers share the prefix "P-00", which the number filter tests rely on.
        fan = add_part(QStringLiteral("风扇电机"), QString(), false, QStringLiteral("P-001"));
        board = add_part(QStringLiteral("电源板"), QString(), false, QStringLiteral("P-002"));
        // The supplier's name is what the ledger shows for lines whose TDWID names it.
        supplier = insert(QStringLiteral("insert into khsj (MC) values ('华南电子')"));
        // Inserted before li, so wang has the smaller staff ID; the per-member lists ordered by
        // staff ID put wang first.
        wang = insert(QStringLiteral("insert into ygsj (MC, XS) values ('王师傅', '假')"));
        li = insert(QStringLiteral("insert into ygsj (MC, XS) values ('李师傅', '假')"));
        // The document the lines belong to.
        insert(QStringLiteral("insert into wxsj (ID, KID, BH) values (7, '2', 'JH-7')"));
    }
    void TearDown() override
    {
        // Resets the hook some tests replace, so the next test starts from the default.
        set_ledger_range_asker({});
        StockTest::TearDown();
    }

    QString insert(const QString& sql, const QVariantList& params = {})
    {
        // Also used for updates, whose returned ID is ignored.
        EXPECT_TRUE(g_database.execute(sql, params)) << g_database.last_error().toStdString();
        return QString::number(g_database.last_insert_id());
    }
    QString add_line(const Line& l)
    {
        // The document ID is fixed at 7, the wxsj row seeded in SetUp, so the ledger window can
        // open the line's document.
        return insert(QStringLiteral("insert into wxmx (DJID, KID, PJID, KFID, SL, RQ, TDWID, TYGID, ZT, DJ) "
                                     "values ('7',?,?,?,?,?,?,?,?,?)"),
                      {l.kind, l.part, l.warehouse, l.quantity, l.date, l.partner, l.staff, l.state, l.price});
    }
    void add_stock(const QString& part, const QString& warehouse, double quantity, double price = 0)
    {
        // JJSL is always 0 here; only quantity and price vary.
        insert(QStringLiteral("insert into pjkc (PJID, KFID, Qty, JJSL, Price) values (?,?,?,0,?)"),
               {part, warehouse, quantity, price});
    }
    // A list's count and the page it reads go on between events: until both
    // are done, its label no longer showing "…".
    static bool counted(const QLabel* label)
    {
        // Waits up to 60 s and is false on timeout, which the callers assert.
        return QTest::qWaitFor([label] { return !label->text().contains(QStringLiteral("…")); }, 60000);
    }
    void add_staff_stock(const QString& part, const QString& staff, double quantity, const QString& warehouse = {})
    {
        // Price is fixed at 2, so a holding of 3 is worth 6, as the spread test expects. The
        // warehouse defaults to north.
        insert(QStringLiteral("insert into ygpjkc (PJID, YGID, KFID, Qty, Price) values (?,?,?,?,2)"),
               {part, staff, warehouse.isEmpty() ? north : warehouse, quantity});
    }
    StockLedger ledger(const QString& table, const QString& warehouse = {}, const QString& staff = {},
                       const QString& from = QStringLiteral("2026-03-01"),
                       const QString& to = QStringLiteral("2026-03-10 23:59"), const QString& part = {})
    {
        // The default range ends at 23:59 on the business date, so a line at 18:30 that day counts
        // and one dated 2026-03-11 does not.
        return query_stock_ledger({part.isEmpty() ? fan : part, table, warehouse, staff, from, to});
    }
    static QStringList sides(const StockLedger& l)
    {
        QStringList out;
        for (const StockLedgerRow& r : l.rows)
            out << r.name + QLatin1Char('|') + r.increase_kind + QLatin1Char('|') + r.increase_quantity
                       + QLatin1Char('|') + r.decrease_kind + QLatin1Char('|') + r.decrease_quantity;
        return out;
    }
    static QStringList grid_column(const DataGrid* grid, int column)
    {
        QStringList out;
        // Data rows run from 1 to last_row; an empty grid has last_row 0.
        for (int r = 1; r <= grid->last_row(); ++r)
            out << grid->cell_text(r, column);
        return out;
    }

    QString north, south, fan, board, supplier, wang, li;
};

// --- stock ledger

TEST_F(StockViewsTest, ledger_puts_each_counted_line_on_its_side_and_nets_the_total)
{
    add_line({kSale, fan, north, -3, QStringLiteral("2026-03-02 10:00"), supplier});
    add_line({kPurchase, fan, north, 5, QStringLiteral("2026-03-10 18:30"), supplier});  // last day counts
    add_line({kPurchase, fan, north, 0, QStringLiteral("2026-03-03 10:00")});            // 0 is an increase
    add_line({kPurchase, fan, north, 9, QStringLiteral("2026-03-11 08:00")});            // after the range
    add_line({kPurchase, board, north, 4});                                               // another part
    add_line({kOldPartReturn, fan, north, -1});                                           // old parts never
    add_line({kArrival, fan, north, 6});                                                  // counts no quantity
    // Kind 1 in state 待用 is only reserved and is expected to stay out of the ledger.
    add_line({QStringLiteral("1"), fan, north, -2, QStringLiteral("2026-03-04 10:00"), supplier, wang,
              QStringLiteral("待用")});  // reserved only: moved nothing
    // Of the eight lines only three count: the sale, the purchase of 5 and the purchase of 0. The
    // total is 5 + 0 - 3 = 2.
    const StockLedger l = ledger(QStringLiteral("pjkc"));
    ASSERT_TRUE(l.ok);
    // The expected order follows the order the lines were written, not their dates: the 03-10
    // purchase comes before the 03-03 one.
    EXPECT_EQ(sides(l), (QStringList{QStringLiteral("华南电子|||销售单|3"), QStringLiteral("华南电子|进货单|5||"),
                                     QStringLiteral("|进货单|0||")}));
    EXPECT_EQ(l.rows[0].date, QStringLiteral("2026-03-02"));
    EXPECT_TRUE(l.rows[0].key.endsWith(QStringLiteral("|3")));
    EXPECT_EQ(l.total_text(), QStringLiteral("合计数量：2"));

    // With no line in the range, the total text ends at the colon rather than showing 0.
    EXPECT_EQ(ledger(QStringLiteral("pjkc"), {}, {}, QStringLiteral("2026-04-01"), QStringLiteral("2026-04-30 23:59"))
                  .total_text(),
              QStringLiteral("合计数量："));
}

TEST_F(StockViewsTest, a_staff_loan_leaves_the_warehouse_and_reaches_the_staff_member)
{
    add_line({kStaffLoan, fan, north, -2, QStringLiteral("2026-03-05 10:00"), {}, wang});
    add_line({kStaffLoan, fan, north, -4, QStringLiteral("2026-03-05 11:00"), {}, li});
    add_line({kStaffReturn, fan, north, 1, QStringLiteral("2026-03-06 10:00"), {}, wang});

    const StockLedger warehouse = ledger(QStringLiteral("pjkc"));
    EXPECT_EQ(sides(warehouse).first(), QStringLiteral("王师傅|||员工借出|2"));
    // Warehouse side: -2 - 4 + 1 = -5.
    EXPECT_EQ(warehouse.total_text(), QStringLiteral("合计数量：-5"));

    // In the staff table the same lines change sides: a loan is an increase for the member.
    const StockLedger held = ledger(QStringLiteral("ygpjkc"));
    EXPECT_EQ(sides(held), (QStringList{QStringLiteral("王师傅|员工借出|2||"), QStringLiteral("李师傅|员工借出|4||"),
                                        QStringLiteral("王师傅|||员工还件|1")}));
    // 2 + 4 - 1 = 5.
    EXPECT_EQ(held.total_text(), QStringLiteral("合计数量：5"));
    // Named staff member: only that member's lines, agreeing with the member's stock.
    EXPECT_EQ(ledger(QStringLiteral("ygpjkc"), {}, wang).total_text(), QStringLiteral("合计数量：1"));
}

TEST_F(StockViewsTest, a_repair_part_fitted_from_a_holding_is_in_the_staff_ledger_not_the_warehouses)
{
    add_line({kStaffLoan, fan, north, -2, QStringLiteral("2026-03-05 10:00"), {}, wang});
    const QString fitted = add_line({QStringLiteral("1"), fan, north, -1, QStringLiteral("2026-03-06 10:00"), {}, wang,
                                     QStringLiteral("已用")});
    // KCB points the fitted line at the staff holding rather than the warehouse.
    insert(QStringLiteral("update wxmx set KCB='ygpjkc' where ID=?"), {fitted});

    // Only the loan reaches the warehouse; the fitted line does not.
    EXPECT_EQ(ledger(QStringLiteral("pjkc")).total_text(), QStringLiteral("合计数量：-2"));
    const StockLedger held = ledger(QStringLiteral("ygpjkc"), {}, wang);
    EXPECT_EQ(held.rows.size(), 2);
    // wang's rows are the loan of 2 and the fitted 1: 2 - 1 = 1.
    EXPECT_EQ(held.total_text(), QStringLiteral("合计数量：1"));
}

TEST_F(StockViewsTest, a_kind_moving_one_table_both_ways_fills_both_sides_and_leaves_the_total)
{
    // A kind defined in klb, with both 保存表 and 联动表 set to 1 in its SHWL text.
    const QString both = insert(QStringLiteral(
        "insert into klb (MC, XT, SHWL) values ('库内调整', '1', '{单据名称:库内调整}{保存表方向:进}{核算数量:真}"
        "{旧件:假}{往来业务类别:2108}{往来单位:1}{保存表:1}{联动表:1}')"));
    // The line's kind is the new klb row's ID.
    add_line({both, fan, north, 3});
    const StockLedger l = ledger(QStringLiteral("pjkc"));
    // One row carrying 3 on both sides, so in and out cancel and the total stays 0.
    EXPECT_EQ(sides(l), QStringList{QStringLiteral("|库内调整|3|库内调整|3")});
    EXPECT_EQ(l.total_text(), QStringLiteral("合计数量：0"));
}

TEST_F(StockViewsTest, a_named_warehouse_keeps_its_own_lines_and_a_transfer_nets_to_zero_without_one)
{
    add_line({kPurchase, fan, north, 5});
    add_line({kPurchase, fan, south, 7});
    add_line({kTransfer, fan, north, -4});
    add_line({kTransfer, fan, south, 4, QStringLiteral("2026-03-10 09:00"), {}, {}, QStringLiteral("DB")});
    // North: +5 - 4 = 1.
    EXPECT_EQ(ledger(QStringLiteral("pjkc"), north).total_text(), QStringLiteral("合计数量：1"));
    // South: +7 + 4 = 11.
    EXPECT_EQ(ledger(QStringLiteral("pjkc"), south).total_text(), QStringLiteral("合计数量：11"));
    EXPECT_EQ(ledger(QStringLiteral("pjkc"), north).rows.size(), 2);
    // Without a warehouse the transfer's -4 and +4 cancel: 5 + 7 = 12.
    EXPECT_EQ(ledger(QStringLiteral("pjkc")).total_text(), QStringLiteral("合计数量：12"));
}

TEST_F(StockViewsTest, opening_stock_plus_the_ledger_over_all_dates_is_the_stock_of_the_warehouse)
{
    // Opening stock of 10 in qc, matched by a pjkc row of 10, so stock and opening start equal.
    insert(QStringLiteral("insert into qc (PJID, KFID, SL, JE, DJ) values (?,?,10,0,2)"), {fan, north});
    add_stock(fan, north, 10, 2);
    // The lines span several years, so only the all-dates range below covers them.
    const QList<Line> lines{{kPurchase, fan, north, 6, QStringLiteral("2021-05-01 10:00"), supplier, {}, {}, 3},
                            {kSale, fan, north, -4, QStringLiteral("2023-01-01 10:00"), supplier},
                            {kStaffLoan, fan, north, -3, QStringLiteral("2024-01-01 10:00"), {}, wang},
                            {kStaffReturn, fan, north, 1, QStringLiteral("2025-01-01 10:00"), {}, wang},
                            {kPurchase, fan, south, 8, QStringLiteral("2025-02-01 10:00"), supplier}};
    for (const Line& l : lines) {
        add_line(l);
        const DocumentKind kind = load_document_kind(l.kind);
        const StockRowKey key{l.part, l.warehouse, l.staff};
        StockValuation moved;
        // Posts the line to stock as the kind directs: by the quantity under the kind's entry 13
        // and, when entry 14 is set, by the negated quantity under that entry. The stock tables
        // then reach the figures checked against the ledger below.
        ASSERT_TRUE(move_stock(kind[13], key, kind, l.quantity, l.price, moved));
        if (!kind[14].isEmpty())
            ASSERT_TRUE(move_stock(kind[14], key, kind, -l.quantity, l.price, moved));
    }
    // The lines here are written without their cost, so only the quantities
    // are the checker's concern.
    QStringList quantity_problems;
    // Value problems are dropped because the lines carry no cost.
    for (const QString& problem : check_posting_invariants())
        if (!problem.startsWith(QStringLiteral("stock value ")) && !problem.contains(QStringLiteral(" value: ")))
            quantity_problems << problem;
    ASSERT_EQ(quantity_problems, QStringList());
    const QString all_from = QStringLiteral("1900-01-01");
    const QString all_to = QStringLiteral("9999-12-31 23:59");
    for (const QString& warehouse : {north, south}) {
        // total() gives 0 for south, which has no qc row, where sum() would give null.
        const double opening = text_to_number(field(QStringLiteral("select total(SL) from qc where PJID=? and KFID=?"),
                                                    {fan, warehouse}));
        const double stock = text_to_number(field(QStringLiteral("select Qty from pjkc where PJID=? and KFID=?"),
                                                  {fan, warehouse}));
        // North: 10 + (6 - 4 - 3 + 1) = 10. South: 0 + 8 = 8.
        EXPECT_DOUBLE_EQ(opening + ledger(QStringLiteral("pjkc"), warehouse, {}, all_from, all_to).total, stock);
    }
    // wang's holding: loan of 3 minus return of 1 = 2, both in the ledger and in ygpjkc.
    EXPECT_DOUBLE_EQ(ledger(QStringLiteral("ygpjkc"), {}, wang, all_from, all_to).total,
                     text_to_number(field(QStringLiteral("select Qty from ygpjkc where YGID=?"), {wang})));
}

TEST_F(StockViewsTest, ledger_window_shows_the_handed_over_range_and_clears_its_globals)
{
    add_line({kStaffLoan, fan, north, -2, QStringLiteral("2026-03-05 10:00"), {}, wang});
    // These globals are what the window reads on construction.
    g_date_range_from = QStringLiteral("2026-03-01");
    g_date_range_to = QStringLiteral("2026-03-10 23:59");
    g_ledger_part_id = fan;
    g_ledger_stock_table = QStringLiteral("ygpjkc");
    g_ledger_staff_id = wang;
    g_ledger_warehouse_id = north;
    {
        StockLedgerWindow w;
        EXPECT_EQ(w.windowTitle(), QStringLiteral("库存流水帐   风扇电机"));
        EXPECT_EQ(w.findChild<QLabel*>(QStringLiteral("标签1"))->text(),
                  QStringLiteral("查询日期：2026-03-01至2026-03-10            员  工：王师傅           仓  库：北库"));
        DataGrid* grid = w.findChild<DataGrid*>(QStringLiteral("高级表格1"));
        ASSERT_EQ(grid->last_row(), 1);
        EXPECT_EQ(grid->cell_text(1, 0), QStringLiteral("1"));
        EXPECT_EQ(grid->cell_text(1, 3), QStringLiteral("2"));
        EXPECT_EQ(grid->cell_text(1, 6), QStringLiteral("2026-03-05"));
        // Column 7 is hidden (width 0).
        EXPECT_EQ(grid->column_width(7), 0);
        EXPECT_EQ(w.findChild<QLabel*>(QStringLiteral("标签2"))->text(), QStringLiteral("合计数量：2"));

        // 查看单据 opens the line's document in its kind's window.
        WindowRecorder recorder({QStringLiteral("StockDocumentWindow")});
        // Nothing is opened yet, because there is no current row.
        w.open_ledger_line_document();  // no current row: nothing
        EXPECT_TRUE(recorder.opened.empty());
        grid->setCurrentCell(1, 1);
        w.open_ledger_line_document();
        ASSERT_EQ(recorder.opened.size(), 1u);
        EXPECT_EQ(recorder.opened[0].stock_doc_id, QStringLiteral("7"));
        EXPECT_EQ(recorder.opened[0].stock_doc_kind, kStaffLoan);

        // The print holds what the window shows around its grid: period, staff, warehouse and total.
        QString printed;
        const QString pdf = home_path(QStringLiteral("ledger.pdf"));
        // The handler replaces the preview: it records the heading title and row count and renders
        // the grid to a PDF.
        set_grid_preview_handler([&](DataGrid* g, const GridPrintHeading& heading) {
            printed = heading.title + QLatin1Char('/') + QString::number(g->last_row());
            EXPECT_TRUE(render_grid_pdf(*g, pdf, heading));
        });
        w.print_ledger();
        set_grid_preview_handler({});
        EXPECT_EQ(printed, QStringLiteral("库存流水帐   风扇电机/1"));
        // When the PDF text cannot be read back, the content check is skipped.
        if (const std::optional<QString> text = pdf_text(pdf)) {
            for (const QString& part : {QStringLiteral("查询日期：2026-03-01至2026-03-10"), QStringLiteral("员工：王师傅"),
                                        QStringLiteral("仓库：北库"), QStringLiteral("合计数量：2")})
                EXPECT_TRUE(text->contains(part)) << part.toStdString() << " missing in " << text->toStdString();
        }
    }
    // After the window is gone, the part, staff and warehouse IDs are cleared, but the stock table
    // is left as it was.
    EXPECT_TRUE(g_ledger_part_id.isEmpty());
    EXPECT_TRUE(g_ledger_staff_id.isEmpty());
    EXPECT_TRUE(g_ledger_warehouse_id.isEmpty());
    EXPECT_EQ(g_ledger_stock_table, QStringLiteral("ygpjkc"));
}

// --- stock on hand

class StockListTest : public StockViewsTest {
protected:
    StockListPage list(const StockListFilter& filter, const QString& price = {}, int offset = 0, int size = 500)
    {
        // Defaults to the first page of 500 rows at stock cost, when no price column is named.
        return query_stock_list(stock_list_condition(filter), stock_list_having(filter.display),
                                filter.warehouse_id, price, offset, size);
    }
    static QStringList names(const StockListPage& page)
    {
        QStringList out;
        for (const QStringList& r : page.rows)
            out << r[4];
        return out;
    }
    static StockListFilter showing(StockDisplay display)
    {
        StockListFilter f;
        f.display = display;
        return f;
    }
};

TEST_F(StockListTest, only_parts_with_stock_rows_are_listed_filtered_by_their_sum)
{
    add_part(QStringLiteral("无库存件"), QString());
    add_stock(fan, north, 2);
    add_stock(fan, south, -2);
    add_stock(board, north, 3);
    // All lists every part that has pjkc rows: fan (2 - 2 = 0) and board, but not the part without
    // stock. Zero keeps fan; NonZero keeps board.
    EXPECT_EQ(names(list(showing(StockDisplay::All))), (QStringList{QStringLiteral("风扇电机"), QStringLiteral("电源板")}));
    EXPECT_EQ(names(list(showing(StockDisplay::Zero))), QStringList{QStringLiteral("风扇电机")});
    EXPECT_EQ(names(list(showing(StockDisplay::NonZero))), QStringList{QStringLiteral("电源板")});

    StockListFilter in_north = showing(StockDisplay::All);
    in_north.warehouse_id = north;
    const StockListPage page = list(in_north);
    // Column 8 is the stock in the chosen warehouse: 2 for fan, not its overall 0.
    EXPECT_EQ(page.rows[0][8], QStringLiteral("2"));  // that warehouse's stock only
    // North only: fan 2 + board 3 = 5.
    EXPECT_EQ(page.total_quantity, 5);
}

TEST_F(StockListTest, the_boxes_filter_by_substring_and_the_root_category_removes_the_category)
{
    const QString motors = add_category(QStringLiteral("电机"));
    // Puts fan in the 电机 category and gives it a maker code and a class for the filters below.
    g_database.execute(QStringLiteral("update pjsj set LBBM=?, PJCB='MK-9', PJFL='空调配件' where ID=?"),
                       {part_key(motors), fan});
    const QString percent = add_part(QStringLiteral("50%电容"), QString());
    add_stock(fan, north, 1);
    add_stock(board, north, 1);
    add_stock(percent, north, 1);
    StockListFilter f;
    f.category_code = motors;
    EXPECT_EQ(names(list(f)), QStringList{QStringLiteral("风扇电机")});
    // The root code "-1" lifts the category filter: all three parts show.
    f.category_code = QStringLiteral("-1");
    EXPECT_EQ(list(f).count, 3);
    f = {};
    f.name = QStringLiteral("50%");
    EXPECT_EQ(names(list(f)), QStringList{QStringLiteral("50%电容")});
    // The ideographic space and the plain blank are trimmed, and "电机" matches fan only.
    f.name = QStringLiteral("　电机 ");  // full-width and plain blanks trimmed
    EXPECT_EQ(list(f).count, 1);
    f = {};
    // Lower-case "mk-9" still finds MK-9.
    f.maker_code = QStringLiteral("mk-9");
    EXPECT_EQ(list(f).count, 1);
    f = {};
    f.number = QStringLiteral("P-00");
    EXPECT_EQ(list(f).count, 2);
    // Both parts match "P-00"; adding the class leaves fan alone.
    f.part_class = QStringLiteral("空调配件");
    EXPECT_EQ(names(list(f)), QStringList{QStringLiteral("风扇电机")});
    f = {};
    // The quote is matched as text, so nothing is listed.
    f.name = QStringLiteral("x' or '1'='1");
    EXPECT_EQ(list(f).count, 0);
}

TEST_F(StockListTest, staff_held_stock_and_the_price_columns)
{
    add_stock(fan, north, 1, 10);
    add_stock(fan, south, 3, 20);
    add_stock(board, north, 2, 4);
    add_staff_stock(fan, wang, 2);
    add_staff_stock(fan, li, 1, south);
    add_staff_stock(board, wang, -3);
    g_database.execute(QStringLiteral("update pjsj set XSJ=50, JHJ=8 where ID=?"), {fan});

    StockListPage page = list({});
    ASSERT_EQ(page.rows.size(), 2);
    // Column 10 sums what fan has lent out: 2 (wang) + 1 (li) = 3. Board's -3 shows as 3 in column
    // 11.
    EXPECT_EQ(page.rows[0][10], QStringLiteral("3"));  // 借出
    EXPECT_EQ(page.rows[0][11], QString());
    EXPECT_EQ(page.rows[1][10], QString());
    EXPECT_EQ(page.rows[1][11], QStringLiteral("3"));  // 借入
    // At cost: the rows' value over their quantity, (1 x 10 + 3 x 20) / 4, and the
    // total is the value of every row.
    EXPECT_EQ(page.rows[0][12], QStringLiteral("17.50"));
    // The amount sums every row at its own price: 10 + 60 + 8 = 78.
    EXPECT_DOUBLE_EQ(page.total_amount, 1 * 10 + 3 * 20 + 2 * 4);
    StockListFilter south_only;
    south_only.warehouse_id = south;
    // South only: li's 1 borrowed from south.
    EXPECT_EQ(list(south_only).rows[0][10], QStringLiteral("1"));

    // With XSJ as the price, fan shows its preset 50.
    EXPECT_EQ(list({}, QStringLiteral("XSJ")).rows[0][12], QStringLiteral("50.00"));
    // Newest purchase price from the price memory of purchase kinds, else the stock cost.
    insert(QStringLiteral("insert into jggl (PJID, DWID, KID, XJRQ, XJHJ) values (?,?,?,?,?)"),
           {fan, supplier, kPurchase, QStringLiteral("2026-01-05"), 11});
    // A newer purchase record from another partner: 12.5 on 2026-02-05 beats 11 on 2026-01-05.
    insert(QStringLiteral("insert into jggl (PJID, DWID, KID, XJRQ, XJHJ) values (?,'99',?,?,?)"),
           {fan, kPurchase, QStringLiteral("2026-02-05"), 12.5});
    // The sale record is newer still, but its kind is not a purchase kind, so 99 is never picked.
    insert(QStringLiteral("insert into jggl (PJID, DWID, KID, XJRQ, XJHJ) values (?,?,?,?,?)"),
           {fan, supplier, kSale, QStringLiteral("2026-03-05"), 99});
    page = list({}, QStringLiteral("XJHJ"));
    EXPECT_EQ(page.rows[0][12], QStringLiteral("12.50"));
    // Board has no purchase record, so it falls back to its stock cost of 4.
    EXPECT_EQ(page.rows[1][12], QStringLiteral("4.00"));
    // fan 12.5 x 4 + board 4 x 2 = 58.
    EXPECT_DOUBLE_EQ(page.total_amount, 12.5 * 4 + 4 * 2);
}

// The totals read every stock row: a page turned takes them as they were
// counted for the condition, but any write, on this connection or another
// computer's, has them counted again.
TEST_F(StockListTest, totals_kept_for_a_condition_follow_every_write)
{
    add_stock(fan, north, 2, 3);
    add_stock(board, north, 1, 5);
    const StockListFilter all = showing(StockDisplay::All);
    // A page of one row still counts both parts.
    EXPECT_EQ(list(all, {}, 0, 1).count, 2);
    const StockListPage second = list(all, {}, 1, 1);
    EXPECT_EQ(names(second), QStringList{QStringLiteral("电源板")});
    EXPECT_EQ(second.count, 2);
    // fan 2 x 3 + board 1 x 5 = 11.
    EXPECT_DOUBLE_EQ(second.total_amount, 11);

    // A new part with 4 @ 1 gives count 3, quantity 2 + 1 + 4 = 7 and amount 11 + 4 = 15.
    add_stock(add_part(QStringLiteral("压缩机"), QString()), south, 4, 1);
    StockListPage page = list(all, {}, 1, 1);
    EXPECT_EQ(page.count, 3);
    EXPECT_DOUBLE_EQ(page.total_quantity, 7);
    EXPECT_DOUBLE_EQ(page.total_amount, 15);

    {
        // A second connection to the same file writes fan's quantity to 0, standing for another
        // computer's write.
        Connection other;
        ASSERT_TRUE(other.open(g_database.path()));
        ASSERT_TRUE(other.execute(QStringLiteral("update pjkc set Qty=0 where PJID=?"), {fan}));
    }
    page = list(all, {}, 1, 1);
    // Quantity is now 0 + 1 + 4 = 5; fan drops out of the NonZero list, leaving 2 parts.
    EXPECT_DOUBLE_EQ(page.total_quantity, 5);
    EXPECT_EQ(list(showing(StockDisplay::NonZero)).count, 2);
}

// Read a part at a time between events (parts in the order of their stored
// IDs, "10" before "9"), the count and totals end with the figures of one
// reading of the whole, at cost and at a preset price, the parts a slice
// leaves out by the display included; a write between slices has them read
// again from the first part.
TEST_F(StockListTest, totals_read_in_slices_are_those_of_one_reading)
{
    QString press;
    // Adds parts until press has an ID of at least 10, so the text order and the numeric order of
    // the IDs differ.
    while (press.toLongLong() < 10)
        press = add_part(QStringLiteral("压缩机"), QString());
    ASSERT_TRUE(g_database.execute(QStringLiteral("update pjsj set XSJ = 7 where ID = ?"), {press}));
    add_stock(fan, north, 2, 3);
    // Fan sums to 0, so the All, NonZero and Zero displays differ.
    add_stock(fan, south, -2, 3);
    add_stock(board, north, 1, 5);
    add_stock(press, south, 4, 1.5);
    // One reading of the whole, as a single statement.
    const auto whole = [](StockDisplay display, const QString& price) {
        RecordSet rs;
        EXPECT_TRUE(rs.open(QStringLiteral("select count(*), total(q), total(a) from (select sum(pjkc.Qty) as q, ")
                            + (price.isEmpty() ? QStringLiteral("total(pjkc.Qty * pjkc.Price)")
                                               : QStringLiteral("sum(pjkc.Qty) * pjsj.XSJ"))
                            + QStringLiteral(" as a from pjkc join pjsj on pjkc.PJID = pjsj.ID group by pjkc.PJID")
                            + stock_list_having(display) + QLatin1Char(')'))
                    && rs.next());
        return std::tuple<qint64, double, double>{static_cast<qint64>(rs.number(0)), rs.number(1), rs.number(2)};
    };
    struct OnePartASlice {
        // Width 1 makes each part its own slice; the destructor restores 0 even when an assertion
        // leaves the test early.
        OnePartASlice() { SlicedCount::set_slice_width(1); }
        ~OnePartASlice() { SlicedCount::set_slice_width(0); }
    } one_part_a_slice;
    for (const QString& price : {QString(), QStringLiteral("XSJ")})
        for (const StockDisplay display : {StockDisplay::All, StockDisplay::NonZero, StockDisplay::Zero}) {
            SCOPED_TRACE(static_cast<int>(display));
            SlicedCount sliced(g_database);
            int slices = 0;
            QObject::connect(&sliced, &SlicedCount::progressed, [&] { ++slices; });
            const QString condition = stock_list_condition(showing(display));
            ASSERT_TRUE(start_stock_list_count(sliced, condition, stock_list_having(display), price));
            // Right after the start the count is not final: slices remain for later events.
            ASSERT_FALSE(sliced.is_final());
            // Writes between slices for All must restart the count from the first part. The
            // reference below is read afterwards, so it includes them.
            if (display == StockDisplay::All)
                for (const QString& part : {fan, board, press})
                    add_stock(part, south, 2, 5);
            ASSERT_TRUE(QTest::qWaitFor([&] { return sliced.is_final(); }, 10000));
            const auto [count, quantity, amount] = whole(display, price);
            EXPECT_EQ(sliced.count(), count);
            // Two sums: quantity first, then amount.
            ASSERT_EQ(sliced.sums().size(), 2);
            EXPECT_DOUBLE_EQ(sliced.sums()[0], quantity);
            EXPECT_DOUBLE_EQ(sliced.sums()[1], amount);
            // Kept for the unchanged database: the list's page takes them.
            const StockListPage page = list(showing(display), price);
            EXPECT_EQ(page.count, count);
            EXPECT_DOUBLE_EQ(page.total_amount, amount);
        }
}

// The window shows its page at once: 共计 the parts counted so far with "…",
// 合计 blank until the count ends; a print takes the rest first and its
// heading holds the final figures.
TEST_F(StockListTest, window_counts_between_events_and_a_print_finishes_the_count)
{
    for (int i = 0; i < 4; ++i)
        add_stock(add_part(QStringLiteral("件%1").arg(i), QString()), north, 2, 1.5);
    struct OnePartASlice {
        OnePartASlice() { SlicedCount::set_slice_width(1); }
        ~OnePartASlice() { SlicedCount::set_slice_width(0); }
    } one_part_a_slice;
    g_page_size = 2;
    // The page reads the slices up to its parts in its own turn.
    SlicedCount::set_page_read_ms(60000);
    // Restores the page read delay when the test ends, however it ends.
    const auto read_in_turn = qScopeGuard([] { SlicedCount::set_page_read_ms(-1); });
    const QString final_totals = QStringLiteral("合计新件：8 条      总金额：12.00");
    {
        StockListWindow w;
        EXPECT_FALSE(w.totals().is_final());
        // Counted so far: the page's rows at least.
        EXPECT_EQ(w.info_label()->text(), QStringLiteral("共计： 2… 条  每页显示： 2 条"));
        EXPECT_TRUE(w.totals_label()->text().isEmpty());
        QString printed;
        set_grid_preview_handler([&](DataGrid*, const GridPrintHeading& heading) { printed = heading.total; });
        // Printing finishes the count first, so the heading gets the final totals.
        w.findChild<QPushButton*>(QStringLiteral("打印"))->click();
        set_grid_preview_handler({});
        EXPECT_EQ(printed, final_totals);
        EXPECT_EQ(w.info_label()->text(), QStringLiteral("共计： 4 条  每页显示： 2 条"));
    }
    // Drops the kept counts, so the second window counts from scratch instead of reusing them.
    g_database.forget_counts();
    {
        StockListWindow w;
        ASSERT_TRUE(QTest::qWaitFor([&] { return w.totals().is_final(); }, 10000));
        EXPECT_EQ(w.info_label()->text(), QStringLiteral("共计： 4 条  每页显示： 2 条"));
        EXPECT_EQ(w.totals_label()->text(), final_totals);
    }
}

// A stored quantity shows without its sign exactly as the number it reads
// as is written, whether or not its text is a plain whole number.
TEST(AbsoluteQuantityText, is_the_quantity_text_of_the_number_read)
{
    // Covers signs, leading zeros, decimals, exponents, blanks, trailing junk and empty text. Each
    // expectation is built from quantity_text of the absolute parsed number.
    for (const char* stored : {"-3", "3", "0", "-0", "-123456789", "999999999", "-1234567890", "12345678901234567",
                               "-007", "00", "-2.5", "2.50", "-0.0000004", "1e3", "-1.5E+2", "+5", " -4", "12abc",
                               "-", "", "abc", "--3"}) {
        const QString text = QString::fromLatin1(stored);
        EXPECT_EQ(absolute_quantity_text(text).toStdString(),
                  quantity_text(std::fabs(text_to_number(text))).toStdString())
            << stored;
    }
    // A plain case: "-42" gives "42".
    EXPECT_EQ(absolute_quantity_text(QStringLiteral("-42")), QStringLiteral("42"));
}

// A million parts in stock: shown and exported as 1000000, a number the
// spreadsheet sums, never "1e+06".
TEST_F(StockListTest, a_million_in_stock_is_shown_and_exported_as_a_plain_number)
{
    add_stock(fan, north, 1000000, 1);
    add_stock(board, north, 2000000, 1);
    StockListWindow w;
    ASSERT_TRUE(wait_until_counted(&w)) << w.info_label()->text().toStdString();
    // 1000000 + 2000000 = 3000000, written out in full.
    EXPECT_TRUE(w.totals_label()->text().startsWith(QStringLiteral("合计新件：3000000 条 ")))
        << w.totals_label()->text().toStdString();
    DataGrid* grid = w.findChild<DataGrid*>(QStringLiteral("高级表格1"));
    ASSERT_EQ(grid->last_row(), 2);
    const QString path = home_path(QStringLiteral("库存.xls"));
    // Answers the save dialog with the path, so the export runs without a prompt.
    prompts->accept(path);
    w.findChild<QPushButton*>(QStringLiteral("导出"))->click();
    EXPECT_EQ(prompts->last_text(), QStringLiteral("导出成功"));
    XlsReader reader;
    XlsRows rows;
    ASSERT_TRUE(reader.open(path) && reader.read_sheet(0, rows));
    ASSERT_EQ(rows.size(), 3u);
    bool found = false;
    for (size_t c = 0; c < rows[1].size(); ++c)
        if (rows[1][c].type == XlsValue::Type::Number && rows[1][c].number == 1000000) {
            found = true;
            EXPECT_EQ(rows[1][c].to_text(), QStringLiteral("1000000"));
        }
    EXPECT_TRUE(found) << "no number 1000000 in the exported row";
}

TEST_F(StockListTest, window_pages_hands_the_warehouse_to_the_ledger_and_offers_every_class)
{
    for (int i = 0; i < 3; ++i)
        add_stock(add_part(QStringLiteral("件%1").arg(i), QString()), north, 1);
    g_page_size = 2;
    StockListWindow w;
    ASSERT_TRUE(wait_until_counted(&w)) << w.info_label()->text().toStdString();
    QComboBox* classes = w.findChild<QComboBox*>(QStringLiteral("货品分类"));
    EXPECT_EQ(classes->itemText(0), QStringLiteral("全部"));
    EXPECT_EQ(classes->count(), 5);
    // The default display hides parts with zero stock.
    EXPECT_EQ(w.display_combo()->currentText(), QStringLiteral("显示库存不为零"));
    DataGrid* grid = w.findChild<DataGrid*>(QStringLiteral("高级表格1"));
    auto* previous = w.findChild<QPushButton*>(QStringLiteral("上一条按钮"));
    auto* next = w.findChild<QPushButton*>(QStringLiteral("下一条按钮"));
    EXPECT_EQ(grid->last_row(), 2);
    EXPECT_FALSE(previous->isEnabled());
    EXPECT_TRUE(next->isEnabled());
    EXPECT_EQ(w.info_label()->text(), QStringLiteral("共计： 3 条  每页显示： 2 条"));
    // Price is 0, so the amount is 0.00.
    EXPECT_EQ(w.totals_label()->text(), QStringLiteral("合计新件：3 条      总金额：0.00"));
    next->click();
    ASSERT_TRUE(counted(w.info_label()));
    EXPECT_EQ(grid->last_row(), 1);
    EXPECT_TRUE(previous->isEnabled());
    EXPECT_FALSE(next->isEnabled());
    EXPECT_EQ(grid->column_width(9), 0);
    EXPECT_EQ(grid->column_width(11), 0);

    // The ledger: nothing without a row; a cancelled range opens nothing.
    WindowRecorder recorder({QStringLiteral("StockLedgerWindow")});
    // The asker clears the start date, which counts as cancelled; neither call opens a ledger, the
    // first also having no current row.
    set_ledger_range_asker([] { g_date_range_from.clear(); });
    w.open_stock_ledger();
    grid->setCurrentCell(1, 2);
    w.open_stock_ledger();
    EXPECT_TRUE(recorder.opened.empty());
    QString handed;
    // The registration captures the handed globals and returns no window.
    register_window(QStringLiteral("StockLedgerWindow"), [&](const WindowRequest&) {
        handed = g_ledger_part_id + QLatin1Char('/') + g_ledger_stock_table + QLatin1Char('/') + g_ledger_warehouse_id;
        return nullptr;
    });
    set_ledger_range_asker([] { g_date_range_from = QStringLiteral("2026-03-01"); });
    w.warehouse_combo()->setCurrentIndex(w.warehouse_combo()->findText(QStringLiteral("南库")));
    w.open_stock_ledger();
    // Column 13 holds the part ID; the chosen warehouse, south, is handed with the pjkc table.
    EXPECT_EQ(handed, grid->cell_text(1, 13) + QStringLiteral("/pjkc/") + south);

    // Price panel: the stored kind ticked, 确定 stores the choice.
    w.price_panel()->choose_price_mode();
    EXPECT_TRUE(w.price_panel()->button(QStringLiteral("库存成本价"))->isChecked());
    w.price_panel()->button(QStringLiteral("预设维修价"))->setChecked(true);
    w.price_panel()->apply_price_mode();
    // Choosing 预设维修价 stores WXJ as the price setting.
    EXPECT_EQ(stock_price_setting(), QStringLiteral("WXJ"));
    EXPECT_FALSE(w.price_panel()->isVisible());
}

// --- stock held by staff

TEST_F(StockViewsTest, staff_stock_sums_per_part_or_per_member_and_keeps_the_member)
{
    // A maker code that the lower-case "mk-7" filter must still find.
    g_database.execute(QStringLiteral("update pjsj set PJCB='MK-7' where ID=?"), {board});
    add_staff_stock(fan, li, 3);
    add_staff_stock(fan, wang, 2);
    add_staff_stock(board, wang, 1);
    // Board's +1 in north and -1 in south sum to 0, so board is hidden by default but listed by
    // Zero.
    add_staff_stock(board, wang, -1, south);  // returned: sums to 0

    StaffStockFilter f;
    StaffStockPage page = query_staff_stock(f, 0, 500);
    // Per part: fan 3 + 2 = 5 is the only non-zero row.
    ASSERT_EQ(page.total, 1);
    EXPECT_EQ(page.rows[0][2], QStringLiteral("风扇电机"));
    EXPECT_EQ(page.rows[0][6], QStringLiteral("5"));
    // Per part there is no member, so the ID is empty.
    EXPECT_TRUE(page.staff_ids[0].isEmpty());

    f.group_by_staff = true;
    page = query_staff_stock(f, 0, 500);
    // Per member: fan/wang 2 and fan/li 3; board/wang sums to 0 and is left out.
    ASSERT_EQ(page.total, 2);
    EXPECT_EQ(page.rows[0][7], QStringLiteral("王师傅"));  // ordered by staff ID
    EXPECT_EQ(page.rows[0][6], QStringLiteral("2"));
    EXPECT_EQ(page.staff_ids[0], wang);
    EXPECT_EQ(page.staff_ids[1], li);

    f = {};
    f.display = StockDisplay::Zero;
    page = query_staff_stock(f, 0, 500);
    ASSERT_EQ(page.total, 1);
    EXPECT_EQ(page.rows[0][2], QStringLiteral("电源板"));
    f.display = StockDisplay::All;
    for (const QString& code : {QStringLiteral("P-002"), QStringLiteral("mk-7")}) {
        // Number and maker code each match board alone under All.
        f.code = code;
        EXPECT_EQ(query_staff_stock(f, 0, 500).total, 1) << code.toStdString();
    }
    f = {};
    f.staff_id = li;
    page = query_staff_stock(f, 0, 500);
    ASSERT_EQ(page.total, 1);
    EXPECT_EQ(page.staff_ids[0], li);  // the filter's member names the ledger's
}

TEST_F(StockViewsTest, staff_window_opens_the_ledger_of_the_row_member_and_shows_the_spread)
{
    add_staff_stock(fan, li, 3);
    add_staff_stock(fan, wang, 2);
    // A second 王师傅 with its own ID: the ledger must take the row's member ID, not look the name
    // up.
    insert(QStringLiteral("insert into ygsj (MC, XS) values ('王师傅', '假')"));  // a namesake
    StaffLoanStockWindow w;
    ASSERT_TRUE(counted(w.page_label()));
    DataGrid* grid = w.findChild<DataGrid*>(QStringLiteral("高级表格1"));
    ASSERT_EQ(grid->last_row(), 1);
    // The member column is hidden per part and shown 80 wide when grouped by member.
    EXPECT_EQ(grid->column_width(7), 0);
    EXPECT_EQ(w.staff_combo()->itemText(0), QStringLiteral("--全部--"));
    w.group_box()->setChecked(true);
    // Enter in the name box runs the search again with grouping on.
    press_enter(w.name_box());
    ASSERT_TRUE(counted(w.page_label()));
    ASSERT_EQ(grid->last_row(), 2);
    EXPECT_EQ(grid->column_width(7), 80);

    QStringList handed;
    register_window(QStringLiteral("StockLedgerWindow"), [&](const WindowRequest&) {
        handed << g_ledger_stock_table + QLatin1Char('/') + g_ledger_staff_id;
        return nullptr;
    });
    set_ledger_range_asker([] { g_date_range_from = QStringLiteral("2026-03-01"); });
    grid->setCurrentCell(1, 0);
    w.open_staff_stock_ledger();
    // The first row is wang's (smaller ID), so the ledger gets wang's ID with ygpjkc.
    EXPECT_EQ(handed, QStringList{QStringLiteral("ygpjkc/") + wang});

    w.show_part_distribution();
    QTreeWidget* spread = w.spread_panel()->list();
    ASSERT_EQ(spread->topLevelItemCount(), 2);
    EXPECT_EQ(w.spread_panel()->title()->text(), QStringLiteral("当前配件名称 {  风扇电机  }"));
    EXPECT_EQ(spread->topLevelItem(1)->text(0), QStringLiteral("李师傅"));
    EXPECT_EQ(spread->topLevelItem(1)->text(1), QStringLiteral("3"));
    // li holds 3 at the fixed price 2: 3 x 2 = 6.
    EXPECT_EQ(spread->topLevelItem(1)->text(2), QStringLiteral("6"));

    w.price_panel()->choose_price_mode();
    w.price_panel()->button(QStringLiteral("最近进货价"))->setChecked(true);
    w.price_panel()->apply_price_mode();
    EXPECT_EQ(stock_price_setting(), QStringLiteral("XJHJ"));

    // One row a page: the page buttons at both ends.
    g_page_size = 1;
    w.query_staff_stock(0);
    ASSERT_TRUE(counted(w.page_label()));
    auto* previous = w.findChild<QPushButton*>(QStringLiteral("上一条按钮"));
    auto* next = w.findChild<QPushButton*>(QStringLiteral("下一条按钮"));
    EXPECT_EQ(w.page_label()->text(), QStringLiteral("共计： 2 条  每页显示： 1 条"));
    EXPECT_FALSE(previous->isEnabled());
    EXPECT_TRUE(next->isEnabled());
    next->click();
    ASSERT_TRUE(counted(w.page_label()));
    EXPECT_EQ(grid->cell_text(1, 7), QStringLiteral("李师傅"));
    EXPECT_TRUE(previous->isEnabled());
    EXPECT_FALSE(next->isEnabled());
}

// 王师傅 holds the fan at two costs, borrowed from two warehouses: 1 @ 30 and
// 2 @ 15, worth 60 (not 3 x the average 22.5 = 67.5). 李师傅 holds 1 @ 30 and
// has given back all he took from the other warehouse (0 @ 15): worth 30 (not
// 1 x 22.5).
TEST_F(StockViewsTest, the_spread_values_each_stock_row_at_its_own_cost)
{
    const auto hold = [&](const QString& staff, const QString& warehouse, double quantity, double price) {
        insert(QStringLiteral("insert into ygpjkc (PJID, YGID, KFID, Qty, Price) values (?,?,?,?,?)"),
               {fan, staff, warehouse, quantity, price});
    };
    hold(wang, north, 1, 30);
    hold(wang, south, 2, 15);
    hold(li, north, 1, 30);
    hold(li, south, 0, 15);
    bool ok = false;
    const QList<StockSpreadRow> rows = query_stock_spread(QStringLiteral("ygpjkc"), fan, &ok);
    ASSERT_TRUE(ok);
    QStringList shown;
    for (const StockSpreadRow& r : rows)
        shown << r.owner + QLatin1Char(' ') + r.quantity + QLatin1Char(' ') + r.amount;
    // wang: 1 x 30 + 2 x 15 = 60; li: 1 x 30 + 0 x 15 = 30.
    EXPECT_EQ(shown, (QStringList{QStringLiteral("王师傅 3 60"), QStringLiteral("李师傅 1 30")}));

    // The warehouse page alike.
    add_stock(fan, north, 4, 12.5);
    const QList<StockSpreadRow> warehouses = query_stock_spread(QStringLiteral("pjkc"), fan, &ok);
    ASSERT_TRUE(ok);
    ASSERT_EQ(warehouses.size(), 1);
    // 4 x 12.5 = 50.
    EXPECT_EQ(warehouses[0].amount, QStringLiteral("50"));
}

// --- movement totals

TEST_F(StockViewsTest, movements_sum_per_part_with_the_latest_price)
{
    add_line({kPurchase, fan, north, 3, QStringLiteral("2026-03-02 10:00"), {}, {}, {}, 10});
    add_line({kPurchase, board, north, 1, QStringLiteral("2026-03-03 10:00"), {}, {}, {}, 7});
    add_line({kSale, fan, north, 2, QStringLiteral("2026-03-10 20:00"), {}, {}, {}, 12});
    // A reserved kind-1 line in state 待用: left out of the movements.
    add_line({QStringLiteral("1"), fan, north, 4, QStringLiteral("2026-03-04 10:00"), {}, {}, QStringLiteral("待用"), 1});
    add_line({kPurchase, fan, north, 0.1, QStringLiteral("2026-02-01 10:00"), {}, {}, {}, 1});  // before the range
    bool ok = false;
    const QList<PartMovement> all =
        query_part_movements(QStringLiteral("2026-03-01"), QStringLiteral("2026-03-10 23:59"), {}, QStringLiteral("0"), &ok);
    ASSERT_TRUE(ok);
    ASSERT_EQ(all.size(), 2);
    EXPECT_EQ(all[0].name, QStringLiteral("风扇电机"));
    // fan: purchase 3 + sale 2 = 5. The 0.1 before the range and the reserved line are excluded.
    EXPECT_DOUBLE_EQ(all[0].quantity, 5);
    // The latest line, the sale at 2026-03-10 20:00, gives the price of 12.
    EXPECT_DOUBLE_EQ(all[0].price, 12);
    const QList<PartMovement> sales =
        query_part_movements(QStringLiteral("2026-03-01"), QStringLiteral("2026-03-10 23:59"), fan, kSale);
    ASSERT_EQ(sales.size(), 1);
    // Restricted to sales of fan: only the 2.
    EXPECT_DOUBLE_EQ(sales[0].quantity, 2);
}

TEST_F(StockViewsTest, statistics_window_lists_kinds_and_queries_on_demand)
{
    add_line({kPurchase, fan, north, 3, QStringLiteral("2026-03-02 10:00"), {}, {}, {}, 10});
    add_line({kSale, fan, north, 2, QStringLiteral("2026-03-09 10:00"), {}, {}, {}, 12});
    PartDetailStatsWindow w;
    EXPECT_EQ(w.end_date()->date(), QDate(2026, 3, 10));
    // Start is 30 days before the business date: 2026-03-10 minus 30 days is 2026-02-08.
    EXPECT_EQ(w.start_date()->date(), QDate(2026, 2, 8));
    QComboBox* kinds = w.findChild<QComboBox*>(QStringLiteral("组合框表名"));
    EXPECT_EQ(kinds->itemText(0), QStringLiteral("所有明细单据"));
    EXPECT_GE(kinds->findText(QStringLiteral("进货单明细")), 1);
    EXPECT_EQ(kinds->findText(QStringLiteral("收款单明细")), -1);
    DataGrid* grid = w.findChild<DataGrid*>(QStringLiteral("高级表格1"));
    // Nothing is read until a query runs.
    EXPECT_EQ(grid->last_row(), 0);
    // Toolbar action 1 queries. The row shows 5 at the latest price 12, amount 5 x 12 = 60.00, and
    // fan's ID in column 8.
    w.run_part_stats_toolbar(1);
    ASSERT_EQ(grid->last_row(), 1);
    EXPECT_EQ(grid->cell_text(1, 5), QStringLiteral("5"));
    EXPECT_EQ(grid->cell_text(1, 6), QStringLiteral("12.00"));
    EXPECT_EQ(grid->cell_text(1, 7), QStringLiteral("60.00"));
    EXPECT_EQ(grid->cell_text(1, 8), fan);

    w.show_part(board);
    EXPECT_EQ(w.findChild<QComboBox*>(QStringLiteral("组合框货品"))->currentText(), QStringLiteral("电源板"));
    w.query_part_movements();
    // Board has no lines, so the query for it shows nothing.
    EXPECT_EQ(grid->last_row(), 0);
}

// The print states the period the list was searched for: boxes moved to
// April without 查询 do not reach March's condition line.
TEST_F(StockViewsTest, statistics_print_states_the_searched_condition_not_the_boxes)
{
    add_line({kPurchase, fan, north, 3, QStringLiteral("2026-03-02 10:00"), {}, {}, {}, 10});
    PartDetailStatsWindow w;
    w.start_date()->setDate(QDate(2026, 3, 1));
    w.end_date()->setDate(QDate(2026, 3, 31));
    // The search is for March; the boxes are then moved to April and board is chosen without
    // searching again.
    w.run_part_stats_toolbar(1);
    DataGrid* grid = w.findChild<DataGrid*>(QStringLiteral("高级表格1"));
    ASSERT_EQ(grid->last_row(), 1);
    w.start_date()->setDate(QDate(2026, 4, 1));
    w.end_date()->setDate(QDate(2026, 4, 30));
    w.show_part(board);
    const QString pdf = home_path(QStringLiteral("stats.pdf"));
    QFile::remove(pdf);
    set_grid_preview_handler([&](DataGrid* g, const GridPrintHeading& heading) {
        EXPECT_TRUE(render_grid_pdf(*g, pdf, heading));
    });
    // Toolbar action 3 prints through the handler above.
    w.run_part_stats_toolbar(3);
    set_grid_preview_handler({});
    const std::optional<QString> text = pdf_text(pdf);
    if (!text)
        GTEST_SKIP() << "poppler-utils not installed: PDF not read back";
    EXPECT_TRUE(text->contains(QStringLiteral("日期范围：2026-03-01至2026-03-31单据类型：所有明细单据")))
        << text->toStdString();
    EXPECT_FALSE(text->contains(QStringLiteral("2026-04-01")));
    EXPECT_FALSE(text->contains(QStringLiteral("电源板")));
    EXPECT_TRUE(text->contains(QStringLiteral("风扇电机")));
}

} // namespace
