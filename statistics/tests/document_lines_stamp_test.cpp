// A document is its header and its lines: a change of a line, by whatever
// writes it, refuses every form that read the document before. A repair
// order's automatic 旧件入库单 belongs to the order: the stock window only shows
// it, the document query does not delete it while the order exists, and the
// order's unchanged re-save moves nothing.

#include "app_frame/data_grid.h"
#include "app_frame/session.h"
#include "app_frame/tests/support/shop/new_repair_order.h"
#include "app_frame/tests/support/test_support.h"
#include "documents/numbering.h"
#include "documents/posting_invariants.h"
#include "finance/opening_balance_store.h"
#include "repair_intake/repair_order_save.h"
#include "statistics/all_document_routines.h"
#include "statistics/document_query.h"
#include "stock/stock_document.h"
#include "stock/stock_document_window.h"
#include "storage/database.h"

#include <QAction>
#include <QMenu>
#include <QDate>
#include <QToolBar>

namespace {

const QString kWarehouse = QStringLiteral("1");
const QString kStaff = QStringLiteral("2");
const QString kCustomer = QStringLiteral("1");
const QString kCash = QStringLiteral("283");
const QString kPart = QStringLiteral("1");

class DocumentLines : public KorvelTest {
protected:
    void SetUp() override
    {
        KorvelTest::SetUp();
        if (HasFatalFailure())
            return;
        start_full_rights_session(kStaff, QDate(2026, 3, 5));
        register_all_document_routines();
        exec("insert or replace into kfsj (ID, BH, MC) values (1, 'K1', '总仓')");
        exec("insert into khsj (ID, BH, MC, DWLX, XS, YE) values (1, 'K0001', '王小明', '销售单', '', 0)");
        exec("insert into ygsj (ID, BH, MC, YWY, XS) values (2, '001', '李四', '真', '')");
        exec("insert into pjsj (ID, BH, MC, JHJ) values (1, 'P1', '配件1', 20)");
        OpeningEntry stock{.kind = OpeningKind::Part, .record_id = kPart, .warehouse_id = kWarehouse};
        stock.new_quantity = QStringLiteral("10");
        stock.cost_price = QStringLiteral("20");
        ASSERT_EQ(save_opening_balance(stock).outcome, OpeningOutcome::Saved);
    }

    static void exec(const QString& sql, const QVariantList& params = {})
    {
        if (!g_database.execute(sql, params))
            ADD_FAILURE() << sql.toStdString() << ": " << g_database.last_error().toStdString();
    }
    static void exec(const char* sql) { exec(QString::fromUtf8(sql)); }
    // Another program's plain SQL, on a connection of its own.
    void exec_elsewhere(const QString& sql, const QVariantList& params = {})
    {
        EXPECT_TRUE(execute_on_own_connection(home_path(QStringLiteral("qz_data.wdb")), sql, params)) << sql.toStdString();
    }
    // Every row a save of a document or an order may write.
    static QString rows()
    {
        QString all;
        for (const char* table : {"wxsj", "wxmx", "pjkc", "ygpjkc", "djfygl", "wxyg"}) {
            RecordSet rs;
            EXPECT_TRUE(rs.open(QStringLiteral("select * from %1 order by ID").arg(QLatin1String(table))));
            while (rs.next()) {
                for (int c = 0; c < rs.column_count(); ++c)
                    all += rs.text(c) + QLatin1Char('|');
                all += QLatin1Char('\n');
            }
        }
        return all;
    }

    // A repair order saved with one part used (2) of which the old part comes
    // back into the warehouse: its save makes the 旧件入库单.
    RepairOrderForm order_with_old_part(const QString& quantity = QStringLiteral("2"))
    {
        RepairOrderForm order = new_repair_order(kStaff);
        order.set_field("KFID", kWarehouse);
        order.set_field("YJYGID", kStaff);
        OrderPartRow row = used_part_row(kPart, QStringLiteral("P1"), QStringLiteral("配件1"), quantity);
        row.old_part = true;
        order.parts = {row};
        EXPECT_TRUE(save_repair_order(order)) << prompts->texts().join('|').toStdString();
        reopen(order);
        return order;
    }
    // The form after a committed save, as the window reloads it.
    static void reopen(RepairOrderForm& order)
    {
        order.mode = QStringLiteral("修改");
        order.audit_state = query_text(QStringLiteral("select SH from wxsj where ID=?"), {order.order_id});
        order.stamp = query_text(QStringLiteral("select XGBJ from wxsj where ID=?"), {order.order_id}).toLongLong();
        order.loaded = order.fields;
    }
    static QString receipt_of(const RepairOrderForm& order)
    {
        return query_text(QStringLiteral("select ID from wxsj where ZDYGID=? and KID='37'"), {order.order_id});
    }
    static QString old_part_count()
    {
        return query_text(QStringLiteral("select JJSL from pjkc where PJID='1' and KFID='1'"));
    }
};

} // namespace

// The three stale forms: each is refused with the one message and writes nothing.
// 1. The stock window's form of the 旧件入库单, read before the order's save
//    rewrote the receipt's lines (3 old parts in place of 2).
// 2. A held order form, after the receipt's line was changed (5 typed by
//    another program).
// 3. A sale's form, after another program corrected a line's price.
TEST_F(DocumentLines, a_form_read_before_a_change_of_the_documents_lines_alone_is_refused)
{
    RepairOrderForm order = order_with_old_part();
    const QString receipt = receipt_of(order);
    ASSERT_FALSE(receipt.isEmpty());
    EXPECT_EQ(old_part_count(), QStringLiteral("2"));

    StockDocument receipt_form;
    ASSERT_TRUE(load_stock_document_record(receipt, receipt_form));
    RepairOrderForm held = order;
    order.parts[0].cells.insert(QStringLiteral("SL"), QStringLiteral("3"));
    ASSERT_TRUE(save_repair_order(order)) << prompts->texts().join('|').toStdString();
    EXPECT_EQ(old_part_count(), QStringLiteral("3"));
    reopen(order);

    prompts->shown.clear();
    const QString before = rows();
    EXPECT_FALSE(save_stock_document(receipt_form));
    EXPECT_EQ(prompts->texts(), QStringList{QStringLiteral("此单已被其他电脑修改或删除，请重新打开！")});
    EXPECT_EQ(rows(), before);
    EXPECT_EQ(old_part_count(), QStringLiteral("3"));

    // The form the order's save left is the one that may save; the one read
    // before it is refused once the receipt's line changed under it.
    exec_elsewhere(QStringLiteral("update wxmx set SL=5 where DJID=?"), {receipt});
    for (RepairOrderForm* form : {&held, &order}) {
        prompts->shown.clear();
        const QString unchanged = rows();
        EXPECT_FALSE(save_repair_order(*form));
        EXPECT_EQ(prompts->texts(), QStringList{QStringLiteral("此单已被其他电脑修改或删除，请重新打开！")});
        EXPECT_EQ(rows(), unchanged);
    }
    EXPECT_EQ(query_text(QStringLiteral("select SL from wxmx where DJID=?"), {receipt}), QStringLiteral("5"));

    StockDocument sale;
    sale.kind_id = QStringLiteral("3");
    sale.number = next_document_number(sale.kind_id);
    sale.date = QStringLiteral("2026-03-05");
    sale.counterparty_id = kCustomer;
    sale.warehouse_id = kWarehouse;
    sale.handler_id = kStaff;
    sale.account_id = kCash;
    sale.settled_now = QStringLiteral("0");
    sale.discount = QStringLiteral("0");
    sale.lines = {{kPart, QStringLiteral("P1"), QStringLiteral("1"), QStringLiteral("90"), {}, false}};
    ASSERT_TRUE(save_stock_document(sale)) << prompts->texts().join('|').toStdString();
    StockDocument stale;
    ASSERT_TRUE(load_stock_document_record(sale.id, stale));
    exec_elsewhere(QStringLiteral("update wxmx set DJ=80 where DJID=?"), {sale.id});
    prompts->shown.clear();
    const QString corrected = rows();
    EXPECT_FALSE(save_stock_document(stale));
    EXPECT_EQ(prompts->texts(), QStringList{QStringLiteral("此单已被其他电脑修改或删除，请重新打开！")});
    EXPECT_EQ(rows(), corrected);
    EXPECT_EQ(query_text(QStringLiteral("select DJ from wxmx where DJID=?"), {sale.id}), QStringLiteral("80"));
}

// Every road that changes a line moves its document's stamp: an insert, an
// update, a delete, a line moved to another document (both move), an INSERT
// OR REPLACE over a line of another document (both move).
TEST_F(DocumentLines, every_write_of_a_line_moves_its_documents_stamp)
{
    exec("insert into wxsj (ID, KID, BH) values (70, '3', 'A'), (71, '3', 'B')");
    const auto stamps = [] {
        return query_text(QStringLiteral("select group_concat(XGBJ, ',') from (select XGBJ from wxsj where ID in (70, 71) "
                                         "order by ID)"));
    };
    struct Case {
        const char* sql;
        bool first_moves;
        bool second_moves;
    } cases[] = {
        {"insert into wxmx (ID, DJID, SL) values (500, '70', 1)", true, false},
        {"update wxmx set SL=2 where ID=500", true, false},
        {"update wxmx set DJID='71' where ID=500", true, true},
        {"insert or replace into wxmx (ID, DJID, SL) values (500, '70', 3)", true, true},
        {"delete from wxmx where ID=500", true, false},
        {"insert into djfygl (DJID, JE) values ('71', 4)", false, true},
        {"insert into wxyg (DJID, YGID) values ('70', '2')", true, false},
        {"insert into cg_sfkmx (DJID, JE) values ('71', 1)", false, true},
        {"insert into gzmx (DJID, YGID) values ('70', '2')", true, false},
    };
    for (const Case& c : cases) {
        const QStringList before = stamps().split(QLatin1Char(','));
        exec(QString::fromLatin1(c.sql));
        const QStringList after = stamps().split(QLatin1Char(','));
        ASSERT_EQ(after.size(), 2) << c.sql;
        EXPECT_EQ(after[0] != before[0], c.first_moves) << c.sql;
        EXPECT_EQ(after[1] != before[1], c.second_moves) << c.sql;
    }
}

// The 旧件入库单 belongs to its order: shown read-only in the stock window,
// refused by every write there and by the query's delete (naming the order),
// so that the order's unchanged re-save moves no row. Once the order is
// deleted it goes with it.
TEST_F(DocumentLines, an_orders_old_part_receipt_is_only_shown_and_never_deleted_apart)
{
    RepairOrderForm order = order_with_old_part();
    const QString receipt = receipt_of(order);
    const QString number = query_text(QStringLiteral("select BH from wxsj where ID=?"), {order.order_id});
    ASSERT_FALSE(number.isEmpty());

    g_stock_doc_kind = QStringLiteral("37");
    g_stock_doc_id = receipt;
    prompts->shown.clear();
    StockDocumentWindow window(QStringLiteral("修改"));
    EXPECT_TRUE(prompts->texts().isEmpty()) << prompts->texts().join('|').toStdString();
    EXPECT_EQ(window.form_document().id, receipt);
    for (QToolBar* bar : {window.main_toolbar(), window.line_toolbar()})
        for (QAction* action : bar->actions())
            if (action->text() == QStringLiteral("保存") || action->text() == QStringLiteral("审核")) {
                EXPECT_FALSE(action->isEnabled()) << action->text().toStdString();
                for (QAction* command : action->menu() ? action->menu()->actions() : QList<QAction*>())
                    EXPECT_FALSE(command->isEnabled()) << command->text().toStdString();
            }
    const int quantity = window.field_column(QStringLiteral("SL"));
    ASSERT_GT(quantity, 0);
    EXPECT_TRUE(window.grid()->is_read_only(1, quantity));

    const QString before = rows();
    const QString refused_change = QStringLiteral("此单是维修单%1的旧件入库单，不能修改！").arg(number);
    StockDocument form;
    ASSERT_TRUE(load_stock_document_record(receipt, form));
    form.lines[0].quantity = QStringLiteral("5");
    prompts->shown.clear();
    EXPECT_FALSE(save_stock_document(form));
    EXPECT_EQ(prompts->texts(), QStringList{refused_change});

    prompts->shown.clear();
    EXPECT_FALSE(delete_document_from_query(receipt, QStringLiteral("37")));
    EXPECT_EQ(prompts->texts(), QStringList{QStringLiteral("此单是维修单%1的旧件入库单，不能删除！").arg(number)});
    EXPECT_EQ(rows(), before);

    // Saved again as it stands, the order moves no stock, ledger or line row.
    const auto moving_rows = [] {
        return query_text(QStringLiteral("select group_concat(r, ';') from (select PJID||'/'||KFID||'/'||Qty||'/'||"
                                         "ifnull(JJSL,'')||'/'||Total r from pjkc union all select PJID||'/'||Qty||'/'||"
                                         "Total from ygpjkc union all select ZHID||'/'||JE from djfygl union all "
                                         "select DJID||'/'||PJID||'/'||SL||'/'||ifnull(CBDJ,'') from wxmx)"));
    };
    const QString moved_before = moving_rows();
    ASSERT_TRUE(save_repair_order(order)) << prompts->texts().join('|').toStdString();
    EXPECT_EQ(moving_rows(), moved_before);
    EXPECT_EQ(receipt_of(order), receipt);
    EXPECT_EQ(check_posting_invariants(), QStringList()) << check_posting_invariants().join('\n').toStdString();
}
