/*
 * Tests for warranty-order batch settlements of kind 8: saving one, auditing it, cancelling the
 * audit, and the ledger rows each step writes or removes. They also cover the refusals that must
 * leave the database exactly as it was, the order picker dialog and the settlement window. The
 * BatchSettlementTest fixture writes orders and part lines with plain SQL, builds BatchSettlement
 * values, and reads back ledger rows, the party balance and stored state. Most tests end by
 * asserting that check_posting_invariants reports nothing. Refusal tests take a snapshot before
 * the failing call and compare it afterwards. Failures are forced with SQLite triggers that raise
 * abort, or by changing orders over a separate sqlite3 connection, to show that each save or audit
 * is one transaction and that changes made elsewhere are detected.
 */
#include "finance_fixture.h"

#include "app_frame/data_grid.h"
#include "app_frame/grid_print.h"
#include "app_frame/session.h"
#include "documents/ledger.h"
#include "documents/posting_invariants.h"
#include "finance/batch_settlement_store.h"
#include "finance/batch_settlement_window.h"
#include "finance/multi_select_condition.h"
#include "finance/multi_select_dialog.h"
#include "finance/receipt_payment.h"
#include "storage/database.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QFile>
#include <QLineEdit>
#include <QTest>
#include <QToolBar>

#include <sqlite3.h>

namespace {

// Settlement headers are stored in wxsj next to the orders; queries below tell them apart by KID,
// '8' for headers and '1' for orders.
const QString kKind = QStringLiteral("8");  // 厂家结算 of the shipped kinds
// Party 1, which SetUp turns into a 厂家结算 party; balance() reads its YE, and orders held by a
// settlement carry it as JSDWID '1'.
const QString kParty = QStringLiteral("1");

// Fixture shared by every test below: SetUp prepares the party, the operator and the fee switches,
// and the static helpers write orders and read back what a save or audit left.
class BatchSettlementTest : public FinanceTest {
protected:
    void SetUp() override
    {
        FinanceTest::SetUp();
        // A fatal failure in the base setup means the database may be half built, so the updates
        // below are skipped rather than run against it.
        if (HasFatalFailure())
            return;
        // Operator 2 is also every settlement's handler_id; the audit and cancel-audit prompts
        // name whoever audited the document.
        g_operator_id = QStringLiteral("2");
        // The party type written here is what held orders must carry in JSLB; the audit test
        // expects JSLB '厂家结算' and JSDWID '1' on each held order.
        exec(QStringLiteral("update khsj set DWLX='厂家结算', XS='' where ID=1"));
        exec(QStringLiteral("update ygsj set YWY='真', XS='' where ID=2"));
        // Totals count the inspection fee (检查费) of the orders only (a new
        // shop counts all three).
        ASSERT_TRUE(store_fee_switch(SettlementFee::Inspection, true));
        // With only the inspection switch on, an order with JCF 30 and CLF 5 totals 30, not 35;
        // several tests rely on this when they leave the total empty.
        ASSERT_TRUE(store_fee_switch(SettlementFee::Material, false));
        ASSERT_TRUE(store_fee_switch(SettlementFee::Other, false));
    }
    void TearDown() override
    {
        // The order chooser is a static hook on the window class; clearing it keeps a chooser set
        // in one test from reaching the next.
        BatchSettlementWindow::set_order_chooser(nullptr);
        FinanceTest::TearDown();
    }

    // A saved warranty repair order; returns its ID.
    static QString order(const QString& number, const QString& customer, const QString& finished, double inspection,
                         double material, double other, const QVariant& state = QStringLiteral("2"))
    {
        // KID '1' marks a repair order, and BX '保内' puts it in warranty, which the picker test
        // requires; JSBH, JSLB and JSDWID start empty, so the order belongs to no settlement and
        // no party. The default state "2" is not "3", the stamp that the audit tests check for.
        exec(QStringLiteral("insert into wxsj (KID, BH, KHXM, WGRQ, JCF, CLF, QTF, SH, DQPP, DQXH, CPBH, WXYXM, BX, "
                            "DJLX, HHZT, GMSD, JSBH, JSLB, JSDWID) values ('1', ?, ?, ?, ?, ?, ?, ?, '海尔', 'KFR-35', "
                            "'', '', '保内', '', '', '', '', '', '')"),
             {number, customer, finished, inspection, material, other, state});
        // The ID comes from the same connection's last insert, so it has to be read right after
        // the insert above.
        return QString::number(g_database.last_insert_id());
    }
    // A part used on the order, taken from stock at its cost: part 1 in
    // warehouse 1, which held 10 at the opening (at the first line's cost).
    static void part_line(const QString& order_id, double quantity, double unit_cost)
    {
        // SL is stored negated, so the line takes quantity pieces out of stock; an empty ZT marks
        // a line taken from stock, as opposed to '待用' in pending_line.
        exec(QStringLiteral("insert into wxmx (DJID, KID, PJID, KFID, SL, CBDJ, ZT) values (?, '1', '1', '1', ?, ?, '')"),
             {order_id, -quantity, unit_cost});
        // The part the line names.
        if (count(QStringLiteral("select * from pjsj where ID=1")) == 0)
            exec(QStringLiteral("insert into pjsj (ID, BH, MC) values (1, 'P1', '配件1')"));
        // The opening quantity and stock row are created only once, on the first call, priced at
        // that call's unit cost; later calls only move stock.
        if (count(QStringLiteral("select * from qc where PJID='1'")) == 0)
            exec(QStringLiteral("insert into qc (PJID, KFID, SL, JE, DJ) values ('1', '1', 10, 0, ?)"), {unit_cost});
        if (count(QStringLiteral("select * from pjkc where PJID='1' and KFID='1'")) == 0)
            exec(QStringLiteral("insert into pjkc (PJID, KFID, Qty, Price, Total, JJSL) values ('1', '1', 10, ?, ?, 0)"),
                 {unit_cost, 10 * unit_cost});
        // The part leaves at the cost its line wrote; what stays keeps its value.
        exec(QStringLiteral("update pjkc set Price=case when Qty-?1>0 then (Qty*Price-?1*?2)/(Qty-?1) else Price end, "
                            "Qty=Qty-?1 where PJID='1' and KFID='1'"),
             {quantity, unit_cost});
    }
    // A part still waiting on the order (待用): it took nothing from stock.
    static void pending_line(const QString& order_id, double quantity, double unit_cost)
    {
        // Unlike part_line this touches no stock rows, so the audit test can show that a pending
        // line adds no cost.
        exec(QStringLiteral("insert into wxmx (DJID, KID, PJID, KFID, SL, CBDJ, ZT) values (?, '1', '1', '1', ?, ?, '待用')"),
             {order_id, -quantity, unit_cost});
    }
    // Every settlement gets the same number and date; tests that store two of them give the second
    // a different number. The account defaults to kCash and the discount to empty.
    static BatchSettlement settlement(const QStringList& orders, const QString& total, const QString& settled,
                                      const QString& account = kCash, const QString& discount = QString())
    {
        BatchSettlement s;
        s.kind_id = kKind;
        s.number = QStringLiteral("JS-0001");
        s.date = QStringLiteral("2026-03-17");
        s.party_id = kParty;
        s.handler_id = QStringLiteral("2");
        s.account_id = account;
        s.total = total;
        s.settled_now = settled;
        s.discount = discount;
        s.order_ids = orders;
        return s;
    }
    // "ZHID:JE" of the settlement's ledger rows, by account.
    static QStringList ledger(const QString& id)
    {
        QStringList rows;
        RecordSet rs;
        // The cast sorts account IDs as numbers, so "39" comes before "212", where a text sort
        // would put it after; printf fixes two decimals so that 13.5 reads "13.50".
        rs.open(QStringLiteral("select ZHID, printf('%.2f', JE) from djfygl where DJID=? order by cast(ZHID as integer)"), {id});
        while (rs.next())
            rows << rs.text(0) + QLatin1Char(':') + rs.text(1);
        return rows;
    }
    static QString balance() { return value(QStringLiteral("select YE from khsj where ID=1")); }
    // Another program's plain SQL, on a connection of its own with none of
    // this program's functions.
    static void run_elsewhere(const QString& sql)
    {
        // A second connection runs outside this program's transaction and without any SQL
        // functions this program registers, as another program would.
        sqlite3* other = nullptr;
        // READWRITE without CREATE: a wrong path fails here instead of creating an empty database.
        // The ASSERT only returns from this helper.
        ASSERT_EQ(sqlite3_open_v2(QFile::encodeName(g_database.path()).constData(), &other, SQLITE_OPEN_READWRITE,
                                  nullptr),
                  SQLITE_OK);
        char* error = nullptr;
        // sqlite3_exec runs every statement in the string, so one call can take an order out and
        // put another in.
        EXPECT_EQ(sqlite3_exec(other, sql.toUtf8().constData(), nullptr, nullptr, &error), SQLITE_OK)
            << sql.toStdString() << ": " << (error ? error : "");
        // error stays null on success, and sqlite3_free of null does nothing.
        sqlite3_free(error);
        sqlite3_close(other);
    }
    // Every document and order as stored, with its membership and stamp, and
    // the ledger: what a refused save must leave as it found it.
    static QString stored_rows()
    {
        // Each order and header becomes ID:BH:JSBH:JSLB:JSDWID:BZ:HJJE:SH:XGBJ in ID order,
        // followed by the ledger row count. The ifnull calls stop a single NULL field from making
        // the whole row NULL, so any change to membership, remark, total or state alters the
        // string.
        return value(QStringLiteral(
                   "select group_concat(ID||':'||ifnull(BH,'')||':'||ifnull(JSBH,'')||':'||ifnull(JSLB,'')||':'||"
                   "ifnull(JSDWID,'')||':'||ifnull(BZ,'')||':'||ifnull(HJJE,'')||':'||ifnull(SH,'')||':'||"
                   "ifnull(XGBJ,''),';') from (select * from wxsj order by ID)"))
               + QLatin1Char('/') + value(QStringLiteral("select count(*) from djfygl"));
    }
    // The numbers of the orders a settlement holds, in order.
    static QString held_orders(const QString& id)
    {
        // The numbers are joined with group_concat's default comma; ifnull turns a settlement
        // holding no order into "" instead of NULL.
        return value(QStringLiteral("select ifnull(group_concat(BH),'') from (select BH from wxsj where JSBH=? "
                                    "order by BH)"),
                     {id});
    }
    // check_posting_invariants returns one text per disagreement it finds, so an empty list means
    // the books agree.
    static void expect_books_agree() { EXPECT_EQ(check_posting_invariants(), QStringList()); }
};

// ---- posting ---------------------------------------------------------------

struct PostingCase {
    const char* name;
    const char* total;
    const char* settled;
    // true posts to kCash; false passes account "-1", as a settlement paid nothing now.
    bool account;
    const char* discount;
    // The expected "ZHID:JE" ledger rows, in ledger()'s numeric account order.
    QStringList rows;
    // How many sfkmx rows carry the settled amount: 1 when money was received, 0 when nothing was.
    int settlement_rows;
    // The party's expected YE afterwards, i.e. what stays open.
    const char* balance;
};

TEST_F(BatchSettlementTest, audit_posts_income_cost_money_and_what_stays_open)
{
    // Orders of 100 and 200 give a total of 300, and the part line costs 3 × 4.50 = 13.50. In
    // "part settled", 200 paid leaves 100 under 19 and as the balance. With a discount of 20, 300
    // − 200 − 20 = 80 remains and 231 carries the 20. "nothing now" pays 0 to no account, so no
    // 283 row is written and 19 holds all 300.
    const QList<PostingCase> cases = {
        {"part settled", "300", "200", true, "", {"19:100.00", "39:-13.50", "212:300.00", "228:13.50", "283:200.00"}, 1,
         "100"},
        {"all settled", "300", "300", true, "", {"39:-13.50", "212:300.00", "228:13.50", "283:300.00"}, 1, "0"},
        {"discount", "300", "200", true, "20",
         {"19:80.00", "39:-13.50", "212:300.00", "228:13.50", "231:20.00", "283:200.00"}, 1, "80"},
        {"nothing now", "300", "0", false, "", {"19:300.00", "39:-13.50", "212:300.00", "228:13.50"}, 0, "300"},
    };
    for (const PostingCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Every case starts from the same database: the ledger, settlement detail rows, balances,
        // orders, lines, and part 1's opening and stock rows are cleared, so part_line rebuilds
        // stock and the cost is 13.50 again.
        exec(QStringLiteral("delete from djfygl"));
        exec(QStringLiteral("delete from sfkmx"));
        exec(QStringLiteral("update khsj set YE=0"));
        exec(QStringLiteral("delete from wxsj"));
        exec(QStringLiteral("delete from wxmx"));
        exec(QStringLiteral("delete from qc where PJID='1'"));
        exec(QStringLiteral("delete from pjkc where PJID='1'"));
        const QString a = order(QStringLiteral("WX-1"), QStringLiteral("王五"), QStringLiteral("2026-03-10"), 100, 0, 0);
        const QString b = order(QStringLiteral("WX-2"), QStringLiteral("赵六"), QStringLiteral("2026-03-11"), 200, 0, 0);
        part_line(a, 3, 4.5);  // three pieces at 4.50: 13.50, not 4.50

        // c.account picks the account: kCash when money arrives, "-1" for none.
        BatchSettlement s = settlement({a, b}, QLatin1String(c.total), QLatin1String(c.settled),
                                       c.account ? kCash : QStringLiteral("-1"), QLatin1String(c.discount));
        ASSERT_TRUE(save_batch_settlement(s));
        // Save and audit are separate calls here; a failing audit prints the prompts it showed.
        ASSERT_TRUE(audit_batch_settlement(s)) << prompts->texts().join(QLatin1Char('/')).toStdString();

        EXPECT_EQ(ledger(s.id), c.rows);
        // For "nothing now" settled_now is 0, and no sfkmx row of 0 may exist, hence the expected
        // count of 0.
        EXPECT_EQ(count(QStringLiteral("select * from sfkmx where DJID=? and JE=?"), {s.id, s.settled_now.toDouble()}), c.settlement_rows);
        EXPECT_EQ(text_to_number(balance()), text_to_number(QLatin1String(c.balance)));
        // s.id is the header's wxsj ID; the audit stamps its SH "3".
        EXPECT_EQ(value(QStringLiteral("select SH from wxsj where ID=?"), {s.id}), QStringLiteral("3"));
        // Both orders are stamped like the header and carry the membership: the settlement's ID,
        // the party type from SetUp and party 1.
        EXPECT_EQ(count(QStringLiteral("select * from wxsj where JSBH=? and SH='3' and JSLB='厂家结算' and JSDWID='1'"),
                        {s.id}),
                  2);
        expect_books_agree();
    }
}

// The second argument to save_batch_settlement saves and audits in one call; with no part line the
// cost rows are still written, with 0.00.
TEST_F(BatchSettlementTest, orders_without_part_lines_cost_nothing)
{
    const QString a = order(QStringLiteral("WX-1"), QStringLiteral("王五"), QStringLiteral("2026-03-10"), 50, 0, 0);
    BatchSettlement s = settlement({a}, QStringLiteral("50"), QStringLiteral("50"));
    ASSERT_TRUE(save_batch_settlement(s, true));
    EXPECT_EQ(ledger(s.id), (QStringList{"39:0.00", "212:50.00", "228:0.00", "283:50.00"}));
    expect_books_agree();
}

TEST_F(BatchSettlementTest, audit_cancel_audit_audit_leaves_the_balance_of_one_audit)
{
    const QString a = order(QStringLiteral("WX-1"), QStringLiteral("王五"), QStringLiteral("2026-03-10"), 300, 0, 0);
    BatchSettlement s = settlement({a}, QStringLiteral("300"), QStringLiteral("200"), kCash, QStringLiteral("20"));
    ASSERT_TRUE(save_batch_settlement(s));
    // Taken before the audit, so the cancel-audit must bring the running figures back to exactly
    // this.
    const RunningFigures before = snapshot_running_figures();
    ASSERT_TRUE(audit_stored_batch_settlement(s.id));
    // 300 − 200 paid − 20 discount = 80 left open on the party.
    EXPECT_EQ(balance().toDouble(), 80);

    // accept answers Yes to the confirmation the cancel-audit asks for.
    prompts->accept();
    ASSERT_TRUE(unaudit_batch_settlement(s.id));
    EXPECT_EQ(prompts->last_text(), QStringLiteral("单据已经由【张三】审核过 ，确定取消审核吗？"));
    // The cancel-audit removes every trace of the audit, so the figures match the snapshot taken
    // before it.
    EXPECT_EQ(compare_running_figures(before, snapshot_running_figures()), QStringList());
    EXPECT_EQ(ledger(s.id), QStringList());
    // The order is unaudited as its own cancel-audit leaves it.
    EXPECT_EQ(value(QStringLiteral("select SH from wxsj where ID=?"), {a}), QStringLiteral("1"));
    // Cancelling the audit does not release the order; it stays a member of the settlement.
    EXPECT_EQ(value(QStringLiteral("select JSBH from wxsj where ID=?"), {a}), s.id);
    expect_books_agree();
    // Not audited any more: a second cancel-audit does nothing and asks nothing.
    EXPECT_FALSE(unaudit_batch_settlement(s.id));

    // Auditing again gives 80, not 160: the earlier cancel left nothing of the first posting
    // behind to add to.
    ASSERT_TRUE(audit_stored_batch_settlement(s.id));
    EXPECT_EQ(balance().toDouble(), 80);
    expect_books_agree();
}

TEST_F(BatchSettlementTest, re_audit_is_one_transaction)
{
    const QString a = order(QStringLiteral("WX-1"), QStringLiteral("王五"), QStringLiteral("2026-03-10"), 300, 0, 0);
    BatchSettlement s = settlement({a}, QStringLiteral("300"), QStringLiteral("200"));
    // Saved and audited, giving 300 total, 200 paid and 100 open.
    ASSERT_TRUE(save_batch_settlement(s, true));
    const QStringList posted = ledger(s.id);

    // No: nothing changes.
    prompts->reject();
    // Auditing an audited settlement asks before re-auditing; reject answers No, so the call
    // returns false and writes nothing.
    EXPECT_FALSE(audit_stored_batch_settlement(s.id));
    EXPECT_EQ(prompts->last_text(), QStringLiteral("单据已经由张三审核过 ， 确定重新审核吗？"));

    // The new posting fails half-way: the old one stays whole.
    exec(QStringLiteral("create trigger no_cost before insert on djfygl when new.ZHID='228' "
                        "begin select raise(abort, 'disk full'); end"));
    prompts->accept();
    EXPECT_FALSE(audit_stored_batch_settlement(s.id));
    // The ledger, the balance of 100 and the stamp all match the first posting, so nothing the
    // re-audit did before the abort survives.
    EXPECT_EQ(ledger(s.id), posted);
    EXPECT_EQ(balance().toDouble(), 100);
    EXPECT_EQ(value(QStringLiteral("select SH from wxsj where ID=?"), {s.id}), QStringLiteral("3"));
    expect_books_agree();
}

TEST_F(BatchSettlementTest, a_failing_posting_leaves_the_database_as_before)
{
    const QString a = order(QStringLiteral("WX-1"), QStringLiteral("王五"), QStringLiteral("2026-03-10"), 300, 0, 0);
    BatchSettlement s = settlement({a}, QStringLiteral("300"), QStringLiteral("200"));
    ASSERT_TRUE(save_batch_settlement(s));
    // The audit must either complete or leave these figures untouched.
    const RunningFigures before = snapshot_running_figures();
    // The last step, the stamp of the orders, fails.
    exec(QStringLiteral("create trigger no_stamp before update of SH on wxsj when new.KID='1' "
                        "begin select raise(abort, 'locked'); end"));
    EXPECT_FALSE(audit_stored_batch_settlement(s.id));
    EXPECT_EQ(ledger(s.id), QStringList());
    EXPECT_EQ(count(QStringLiteral("select * from sfkmx")), 0);
    EXPECT_EQ(compare_running_figures(before, snapshot_running_figures()), QStringList());
    // The header is not left stamped either, even though its own SH update was allowed.
    EXPECT_NE(value(QStringLiteral("select SH from wxsj where ID=?"), {s.id}), QStringLiteral("3"));
}

TEST_F(BatchSettlementTest, auditing_a_new_settlement_only_stores_it)
{
    const QString a = order(QStringLiteral("WX-1"), QStringLiteral("王五"), QStringLiteral("2026-03-10"), 300, 0, 0);
    BatchSettlement s = settlement({a}, QStringLiteral("300"), QStringLiteral("200"));
    // Auditing a settlement that was never saved stores it, giving it an ID, but returns false and
    // does not audit it.
    EXPECT_FALSE(audit_batch_settlement(s));
    EXPECT_FALSE(s.id.isEmpty());
    // SH is empty, so the stored header is not audited, and no ledger rows exist.
    EXPECT_EQ(value(QStringLiteral("select SH from wxsj where ID=?"), {s.id}), QString());
    EXPECT_EQ(ledger(s.id), QStringList());
}

TEST_F(BatchSettlementTest, the_checker_finds_orders_that_disagree_with_their_settlement)
{
    const QString a = order(QStringLiteral("WX-1"), QStringLiteral("王五"), QStringLiteral("2026-03-10"), 300, 0, 0);
    BatchSettlement s = settlement({a}, QStringLiteral("300"), QStringLiteral("300"));
    ASSERT_TRUE(save_batch_settlement(s, true));
    expect_books_agree();
    // Three faults, each on the held order: its state cleared, its party type cleared, and its
    // party moved to 9. Each must be reported as exactly one disagreement.
    for (const char* fault : {"update wxsj set SH='' where ID=%1", "update wxsj set JSLB='' where ID=%1",
                              "update wxsj set JSDWID='9' where ID=%1"}) {
        // The savepoint lets each fault be rolled back, so the next fault starts again from the
        // audited state that agreed.
        exec(QStringLiteral("savepoint fault"));
        exec(QString::fromLatin1(fault).arg(a));
        EXPECT_EQ(check_posting_invariants().size(), 1) << fault;
        exec(QStringLiteral("rollback to fault"));
        exec(QStringLiteral("release fault"));
    }
}

TEST_F(BatchSettlementTest, the_audit_books_the_cost_out_of_stock_value_leaving_pending_parts_out)
{
    // One order of 30 with a part of 20 taken from stock and two pieces at 7
    // still waiting (待用): the cost is 20, and the stock value falls by 20.
    const QString a = order(QStringLiteral("WX-1"), QStringLiteral("王五"), QStringLiteral("2026-03-10"), 30, 0, 0);
    part_line(a, 1, 20);
    pending_line(a, 2, 7);
    // Empty total and settled amounts: the save takes the total from the orders, 30, and pays
    // nothing, to no account.
    BatchSettlement s = settlement({a}, QString(), QString(), QStringLiteral("-1"));
    ASSERT_TRUE(save_batch_settlement(s));
    const RunningFigures before = snapshot_running_figures();
    ASSERT_TRUE(audit_stored_batch_settlement(s.id));
    // Only the stock line counts as cost: 1 × 20 = 20 under 228 and −20 under 39, while the two
    // pending pieces at 7 add nothing.
    EXPECT_EQ(ledger(s.id), (QStringList{"19:30.00", "39:-20.00", "212:30.00", "228:20.00"}));
    expect_books_agree();

    prompts->accept();
    ASSERT_TRUE(unaudit_batch_settlement(s.id));
    EXPECT_EQ(ledger(s.id), QStringList());
    // Cancelling the audit removes the cost rows together with the rest of the posting.
    EXPECT_EQ(count(QStringLiteral("select * from djfygl where ZHID in ('39','228')")), 0);
    EXPECT_EQ(compare_running_figures(before, snapshot_running_figures()), QStringList());
    expect_books_agree();
}

TEST_F(BatchSettlementTest, a_list_naming_an_audited_order_is_refused_and_nothing_is_written)
{
    // WX-1 audited on its own, WX-2 held by an audited settlement of 30.
    const QString audited = order(QStringLiteral("WX-1"), QStringLiteral("王五"), QStringLiteral("2026-03-10"), 40, 0, 0,
                                  QStringLiteral("3"));
    const QString held = order(QStringLiteral("WX-2"), QStringLiteral("赵六"), QStringLiteral("2026-03-10"), 30, 0, 0);
    const QString free = order(QStringLiteral("WX-3"), QStringLiteral("孙七"), QStringLiteral("2026-03-10"), 10, 0, 0);
    BatchSettlement other = settlement({held}, QString(), QString(), QStringLiteral("-1"));
    other.number = QStringLiteral("JS-0009");
    // The other settlement is stored and audited with its order of 30, which gives the party
    // balance of 30 checked next.
    ASSERT_TRUE(save_batch_settlement(other, true));
    EXPECT_EQ(balance().toDouble(), 30);

    struct Case {
        QStringList orders;
        QString message;
    };
    const QList<Case> cases = {
        {{free, audited}, QStringLiteral("第3行：工单【WX-1】已审核或已在其它结算单中！")},
        {{free, held}, QStringLiteral("第3行：工单【WX-2】已在结算单【JS-0009】中，请先从该结算单中移除！")},
    };
    // Settlements take their numbers from this counter; a refused save must leave it where it was.
    const QString counter = value(QStringLiteral("select NO from klb where ID=8"));
    const RunningFigures figures = snapshot_running_figures();
    for (const Case& c : cases) {
        // Each list is tried with save alone and with save and audit, and both must be refused
        // before anything is written.
        for (bool post : {false, true}) {
            SCOPED_TRACE(c.message.toStdString() + (post ? " with audit" : ""));
            prompts->shown.clear();
            BatchSettlement s = settlement(c.orders, QStringLiteral("40"), QString(), QStringLiteral("-1"));
            // order_rows maps each listed order to its grid row, so the second order is named as
            // row 3; row 2 of the grid is empty.
            s.order_rows = {1, 3};  // row 2 of the grid is empty
            EXPECT_FALSE(save_batch_settlement(s, post));
            EXPECT_EQ(prompts->texts(), QStringList{c.message});
            EXPECT_TRUE(s.id.isEmpty());
            // Only the other settlement's header exists, so no header was written for the refused
            // save.
            EXPECT_EQ(count(QStringLiteral("select * from wxsj where KID='8'")), 1);
            EXPECT_EQ(value(QStringLiteral("select NO from klb where ID=8")), counter);
            // The free order listed first is not left holding a membership from the refused save.
            EXPECT_EQ(value(QStringLiteral("select ifnull(JSBH,'') from wxsj where ID=?"), {free}), QString());
            EXPECT_EQ(value(QStringLiteral("select JSBH from wxsj where ID=?"), {held}), other.id);
            // No ledger rows exist apart from the other settlement's own.
            EXPECT_EQ(count(QStringLiteral("select * from djfygl where DJID<>?"), {other.id}), 0);
            EXPECT_EQ(compare_running_figures(figures, snapshot_running_figures()), QStringList());
        }
    }
    // A stored settlement is refused the same way and keeps what it held.
    BatchSettlement s = settlement({free}, QString(), QString(), QStringLiteral("-1"));
    // A stored settlement holding only the free order and a total of 10.
    ASSERT_TRUE(save_batch_settlement(s));
    s.order_ids = {free, held};
    prompts->shown.clear();
    // Without order_rows the row is the order's place in the list, so held, listed second, is
    // named as row 2.
    EXPECT_FALSE(save_batch_settlement(s, true));
    EXPECT_EQ(prompts->texts(),
              QStringList{QStringLiteral("第2行：工单【WX-2】已在结算单【JS-0009】中，请先从该结算单中移除！")});
    EXPECT_EQ(value(QStringLiteral("select JSBH from wxsj where ID=?"), {free}), s.id);
    // The stored total stays at 10, so the refused save did not add held's 30.
    EXPECT_EQ(value(QStringLiteral("select HJJE from wxsj where ID=?"), {s.id}), QStringLiteral("10"));
    EXPECT_EQ(ledger(s.id), QStringList());
    EXPECT_EQ(balance().toDouble(), 30);
    expect_books_agree();
}

TEST_F(BatchSettlementTest, an_order_another_settlement_holds_is_refused_naming_it_audited_or_not)
{
    const QString a = order(QStringLiteral("WX-1"), QStringLiteral("王五"), QStringLiteral("2026-03-10"), 30, 0, 0);
    const QString b = order(QStringLiteral("WX-2"), QStringLiteral("赵六"), QStringLiteral("2026-03-10"), 20, 0, 0);
    const QString c = order(QStringLiteral("WX-3"), QStringLiteral("孙七"), QStringLiteral("2026-03-10"), 5, 0, 0);
    // The other settlement holds a (30) and b (20), so its stored total is 50.
    BatchSettlement other = settlement({a, b}, QString(), QString(), QStringLiteral("-1"));
    other.number = QStringLiteral("JS-0009");
    ASSERT_TRUE(save_batch_settlement(other));
    EXPECT_EQ(value(QStringLiteral("select HJJE from wxsj where ID=?"), {other.id}), QStringLiteral("50"));

    // Unaudited, audited, and audited then cancelled: b stays the other's.
    for (const char* step : {"saved", "audited", "cancel-audited"}) {
        SCOPED_TRACE(step);
        if (QLatin1String(step) == QLatin1String("audited"))
            ASSERT_TRUE(audit_stored_batch_settlement(other.id));
        if (QLatin1String(step) == QLatin1String("cancel-audited")) {
            prompts->accept();
            ASSERT_TRUE(unaudit_batch_settlement(other.id));
        }
        prompts->shown.clear();
        // The total of 999 given here plays no part, because the save is refused before it is
        // used.
        BatchSettlement s = settlement({c, b}, QStringLiteral("999"), QString(), QStringLiteral("-1"));
        EXPECT_FALSE(save_batch_settlement(s));
        EXPECT_EQ(prompts->texts(),
                  QStringList{QStringLiteral("第2行：工单【WX-2】已在结算单【JS-0009】中，请先从该结算单中移除！")});
        EXPECT_EQ(value(QStringLiteral("select JSBH from wxsj where ID=?"), {b}), other.id);
        EXPECT_EQ(value(QStringLiteral("select HJJE from wxsj where ID=?"), {other.id}), QStringLiteral("50"));
        EXPECT_EQ(count(QStringLiteral("select * from wxsj where KID='8'")), 1);
        expect_books_agree();
    }

    // Removed there first (by a window that shows it as it is now), it is free;
    // the window's figure counts for nothing.
    other.order_ids = {a};
    prompts->shown.clear();
    // This copy of the other settlement was read before its audit and cancel-audit, so saving it
    // is refused as changed elsewhere.
    EXPECT_FALSE(save_batch_settlement(other));
    EXPECT_EQ(prompts->texts(), QStringList{QStringLiteral("此单已被其他电脑修改或删除，请重新打开！")});
    ASSERT_TRUE(load_batch_settlement_record(other.id, other));
    other.order_ids = {a};
    // Reloaded and saved with only a, the settlement's total drops to 30.
    ASSERT_TRUE(save_batch_settlement(other));
    EXPECT_EQ(value(QStringLiteral("select HJJE from wxsj where ID=?"), {other.id}), QStringLiteral("30"));
    BatchSettlement s = settlement({c, b}, QStringLiteral("999"), QString(), QStringLiteral("-1"));
    // b is now free; the save replaces the 999 given with the orders' own total, 5 + 20 = 25.
    ASSERT_TRUE(save_batch_settlement(s));
    EXPECT_EQ(s.total, QStringLiteral("25"));
    ASSERT_TRUE(audit_stored_batch_settlement(other.id));
    // Auditing the other settlement, whose orders have no part lines, posts 30 with zero cost
    // rows.
    EXPECT_EQ(ledger(other.id), (QStringList{"19:30.00", "39:0.00", "212:30.00", "228:0.00"}));
    // 30 is the other settlement's audit alone; s was saved but not audited, so it adds nothing.
    EXPECT_EQ(balance().toDouble(), 30);
    EXPECT_NE(value(QStringLiteral("select SH from wxsj where ID=?"), {b}), QStringLiteral("3"));
    expect_books_agree();
}

TEST_F(BatchSettlementTest, a_form_another_window_has_overtaken_neither_audits_nor_cancels_the_audit)
{
    const QString changed = QStringLiteral("此单已被其他电脑修改或删除，请重新打开！");
    const QString a = order(QStringLiteral("WX-1"), QStringLiteral("王五"), QStringLiteral("2026-03-10"), 30, 0, 0);
    BatchSettlement s = settlement({a}, QString(), QStringLiteral("20"));
    ASSERT_TRUE(save_batch_settlement(s));
    // A snapshot of the form as this window loaded it; audit and cancel-audit check it against
    // what is stored now.
    LoadedRecord shown = loaded_settlement(s);
    // Another window changes its remark: this one's audit is refused.
    BatchSettlement elsewhere;
    ASSERT_TRUE(load_batch_settlement_record(s.id, elsewhere));
    elsewhere.remark = QStringLiteral("别的窗口");
    // Another window saves a new remark, so the stored settlement no longer matches shown.
    ASSERT_TRUE(save_batch_settlement(elsewhere));
    const RunningFigures figures = snapshot_running_figures();
    prompts->shown.clear();
    // The audit from the stale snapshot is refused before anything is posted.
    EXPECT_FALSE(audit_stored_batch_settlement(shown));
    EXPECT_EQ(prompts->texts(), QStringList{changed});
    EXPECT_EQ(ledger(s.id), QStringList());
    EXPECT_EQ(compare_running_figures(figures, snapshot_running_figures()), QStringList());

    // Audited here; another window cancels and audits again: this one's
    // cancel-audit is refused and the posting stays as it is.
    shown = loaded_settlement(elsewhere);
    ASSERT_TRUE(audit_stored_batch_settlement(shown));
    // The audit updates the snapshot's state, so shown now matches the audited record.
    EXPECT_EQ(shown.audit_state, QStringLiteral("3"));
    prompts->accept();
    ASSERT_TRUE(unaudit_batch_settlement(s.id));
    // Cancelling and auditing again by ID changes the stored record after shown was taken.
    ASSERT_TRUE(audit_stored_batch_settlement(s.id));
    const QStringList posted = ledger(s.id);
    const RunningFigures audited = snapshot_running_figures();
    prompts->accept();
    // The stale snapshot cannot cancel the audit, even though the settlement is audited, as the
    // snapshot expects.
    EXPECT_FALSE(unaudit_batch_settlement(shown));
    EXPECT_EQ(prompts->last_text(), changed);
    EXPECT_EQ(ledger(s.id), posted);
    EXPECT_EQ(compare_running_figures(audited, snapshot_running_figures()), QStringList());
    expect_books_agree();
}

// A settlement's orders are its lines. Another program moves orders with plain
// SQL while forms hold the settlements: every form that read a settlement an
// order left or joined is refused its save and writes nothing (the other
// program's change stays); read again, it saves the orders as they stand. A
// form whose settlement no order left or joined still saves.
TEST_F(BatchSettlementTest, a_held_settlement_is_refused_once_another_program_moves_its_orders)
{
    // What the save of each form answers: it saves, it is refused as changed
    // since, or (listing an order the other settlement holds now) it is
    // refused naming that settlement.
    enum Answer { Saves, Changed, HeldBySecond };
    // first_after and second_after are the numbers of the orders each settlement holds once both
    // forms have saved.
    const struct {
        const char* name;
        // %1, %2: the first and second settlement; %3: order A (held by the
        // first with K), %4: order B (held by the second), %5: order X (free).
        const char* sql;
        Answer first;
        Answer second;
        const char* first_after;
        const char* second_after;
    } cases[] = {
        {"taken out", "update wxsj set JSBH='',JSLB='',JSDWID='' where ID=%3", Changed, Saves, "K", "B"},
        {"put in", "update wxsj set JSBH='%1',JSLB='厂家结算',JSDWID='1' where ID=%5", Changed, Saves, "A,K,X", "B"},
        {"out and in at once",
         "update wxsj set JSBH=iif(ID=%3,'','%1'),JSLB=iif(ID=%3,'','厂家结算'),JSDWID=iif(ID=%3,'','1') "
         "where ID in (%3,%5)",
         Changed, Saves, "K,X", "B"},
        {"moved across", "update wxsj set JSBH='%2' where ID=%3", HeldBySecond, Changed, "K", "A,B"},
    };
    // Orders and settlements pile up across cases, so each settlement gets a new number, JS-1,
    // JS-2 and so on.
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString a = order(QStringLiteral("A"), QStringLiteral("王五"), QStringLiteral("2026-03-10"), 10, 0, 0);
        const QString k = order(QStringLiteral("K"), QStringLiteral("钱八"), QStringLiteral("2026-03-10"), 40, 0, 0);
        const QString b = order(QStringLiteral("B"), QStringLiteral("赵六"), QStringLiteral("2026-03-10"), 20, 0, 0);
        const QString x = order(QStringLiteral("X"), QStringLiteral("孙七"), QStringLiteral("2026-03-10"), 30, 0, 0);
        BatchSettlement first = settlement({a, k}, QString(), QStringLiteral("0"), QStringLiteral("-1"));
        first.number = QStringLiteral("JS-%1").arg(++n);
        ASSERT_TRUE(save_batch_settlement(first));
        BatchSettlement second = settlement({b}, QString(), QStringLiteral("0"), QStringLiteral("-1"));
        second.number = QStringLiteral("JS-%1").arg(++n);
        ASSERT_TRUE(save_batch_settlement(second));

        // The five IDs replace %1 to %5; with no more than five placeholders, %1 never matches the
        // start of a longer one.
        QString sql = QString::fromUtf8(c.sql);
        const QStringList ids{first.id, second.id, a, b, x};
        for (qsizetype i = 0; i < ids.size(); ++i)
            sql.replace(QLatin1Char('%') + QString::number(i + 1), ids[i]);
        run_elsewhere(sql);
        // The third text names row 1 because A comes first in the first settlement's list, and it
        // names the settlement that now holds A.
        const QString refusals[] = {
            QString(), QStringLiteral("此单已被其他电脑修改或删除，请重新打开！"),
            QStringLiteral("第1行：工单【A】已在结算单【%1】中，请先从该结算单中移除！").arg(second.number)};
        // The first form is saved before the second, and each form either saves at once or is
        // refused, reloaded and then saved. For "moved across", first is refused naming second and
        // then holds only K, while second was read before A joined it, so it is refused as changed
        // and then holds A and B.
        for (const auto& [form, answer] : {std::pair{&first, c.first}, std::pair{&second, c.second}}) {
            // The remark edit gives each form something to write, so a refusal can be told from a
            // save that had nothing to do.
            form->remark = QStringLiteral("表单的改动");
            prompts->shown.clear();
            if (answer != Saves) {
                // Every order and header, plus the ledger count, is compared after the refusal to
                // prove nothing was written.
                const QString before = stored_rows();
                EXPECT_FALSE(save_batch_settlement(*form));
                EXPECT_EQ(prompts->texts(), QStringList{refusals[answer]});
                EXPECT_EQ(stored_rows(), before);
                // Read again, it saves what is there now.
                ASSERT_TRUE(load_batch_settlement_record(form->id, *form));
                form->remark = QStringLiteral("表单的改动");
                prompts->shown.clear();
            }
            // After a reload every form saves without a prompt, keeping the other program's
            // change.
            EXPECT_TRUE(save_batch_settlement(*form));
            EXPECT_EQ(prompts->texts(), QStringList());
        }
        EXPECT_EQ(held_orders(first.id), QString::fromUtf8(c.first_after));
        EXPECT_EQ(held_orders(second.id), QString::fromUtf8(c.second_after));
    }
    expect_books_agree();
}

TEST_F(BatchSettlementTest, a_settlement_that_holds_no_order_is_not_audited)
{
    const QString a = order(QStringLiteral("WX-1"), QStringLiteral("王五"), QStringLiteral("2026-03-10"), 30, 0, 0);
    BatchSettlement s = settlement({a}, QString(), QStringLiteral("20"));
    ASSERT_TRUE(save_batch_settlement(s));
    // Its order went elsewhere (a database of the older program, or a delete).
    exec(QStringLiteral("update wxsj set JSBH='', JSLB='', JSDWID='' where ID=?"), {a});
    const RunningFigures figures = snapshot_running_figures();
    prompts->shown.clear();
    EXPECT_FALSE(audit_stored_batch_settlement(s.id));
    // An empty settlement is refused before any stamp, ledger row or sfkmx row is written.
    EXPECT_EQ(prompts->texts(), QStringList{QStringLiteral("此结算单没有工单，不能审核！")});
    EXPECT_NE(value(QStringLiteral("select SH from wxsj where ID=?"), {s.id}), QStringLiteral("3"));
    EXPECT_EQ(ledger(s.id), QStringList());
    EXPECT_EQ(count(QStringLiteral("select * from sfkmx")), 0);
    EXPECT_EQ(compare_running_figures(figures, snapshot_running_figures()), QStringList());
}

TEST_F(BatchSettlementTest, the_checker_finds_a_total_its_orders_do_not_give)
{
    // Only inspection counts, so the stored total is 30 and the material fee of 5 is left out.
    const QString a = order(QStringLiteral("WX-1"), QStringLiteral("王五"), QStringLiteral("2026-03-10"), 30, 5, 0);
    BatchSettlement s = settlement({a}, QString(), QString(), QStringLiteral("-1"));
    ASSERT_TRUE(save_batch_settlement(s, true));
    expect_books_agree();
    // The settlement keeps its switches: the shop's changing later does not
    // make its total wrong.
    ASSERT_TRUE(store_fee_switch(SettlementFee::Material, true));
    expect_books_agree();

    struct Fault {
        const char* sql;
        int problems;
    };
    // With HJFXX cleared, any combination of fees is accepted, and the possible totals are 0, 5,
    // 30 and 35. So 35 passes while 31 matches none, and 60 or 35 with the switches kept is wrong.
    const Fault faults[] = {
        {"update wxsj set HJJE='60' where ID=%1", 1},
        {"update wxsj set HJJE='35' where ID=%1", 1},  // the material fee, which it did not count
        {"update wxsj set HJFXX='' where ID=%1", 0},   // switches not kept: any of them will do
        {"update wxsj set HJFXX='', HJJE='35' where ID=%1", 0},
        {"update wxsj set HJFXX='', HJJE='31' where ID=%1", 1},
    };
    for (const Fault& f : faults) {
        exec(QStringLiteral("savepoint fault"));
        exec(QString::fromLatin1(f.sql).arg(s.id));
        const QStringList problems = check_posting_invariants();
        EXPECT_EQ(problems.size(), f.problems) << f.sql << " " << problems.join(QLatin1Char('/')).toStdString();
        // The problem must be the settlement's own, starting with "settlement ID=" and its ID, not
        // a complaint about the order.
        if (f.problems == 1 && problems.size() == 1)
            EXPECT_TRUE(problems[0].startsWith(QStringLiteral("settlement ID=") + s.id)) << problems[0].toStdString();
        exec(QStringLiteral("rollback to fault"));
        exec(QStringLiteral("release fault"));
    }
}

// ---- save ------------------------------------------------------------------

TEST_F(BatchSettlementTest, save_moves_the_membership_to_the_orders_now_held)
{
    const QString a = order(QStringLiteral("WX-1"), QStringLiteral("王五"), QStringLiteral("2026-03-10"), 10, 0, 0);
    const QString b = order(QStringLiteral("WX-2"), QStringLiteral("赵六"), QStringLiteral("2026-03-10"), 20, 0, 0);
    const QString c = order(QStringLiteral("WX-3"), QStringLiteral("孙七"), QStringLiteral("2026-03-10"), 30, 0, 0);

    BatchSettlement s = settlement({a}, QStringLiteral("10"), QStringLiteral("0"), QStringLiteral("-1"));
    ASSERT_TRUE(save_batch_settlement(s));
    // The header keeps the account it was saved with, here "-1", in ZHID.
    EXPECT_EQ(value(QStringLiteral("select ZHID from wxsj where ID=?"), {s.id}), QStringLiteral("-1"));
    // The counter must not move when an existing settlement is saved again.
    const QString counter = value(QStringLiteral("select NO from klb where ID=8"));

    // Saved again: a out, b and c in.
    s.order_ids = {b, c};
    ASSERT_TRUE(save_batch_settlement(s));
    EXPECT_EQ(count(QStringLiteral("select * from wxsj where KID='8'")), 1);
    EXPECT_EQ(value(QStringLiteral("select NO from klb where ID=8")), counter);
    // a's three membership fields are all cleared, leaving their concatenation empty.
    EXPECT_EQ(value(QStringLiteral("select JSBH||JSLB||JSDWID from wxsj where ID=?"), {a}), QString());
    for (const QString& id : {b, c})
        EXPECT_EQ(value(QStringLiteral("select JSBH||'|'||JSLB||'|'||JSDWID from wxsj where ID=?"), {id}),
                  s.id + QStringLiteral("|厂家结算|1"));
    // b and c give 20 + 30 = 50; a's 10 no longer counts.
    EXPECT_EQ(value(QStringLiteral("select HJJE from wxsj where ID=?"), {s.id}), QStringLiteral("50"));
    EXPECT_EQ(prompts->texts(), QStringList());
    expect_books_agree();
}

TEST_F(BatchSettlementTest, the_picker_offers_only_the_partners_warranty_orders_and_the_save_takes_no_other)
{
    // A second party; orders belonging to it must neither be offered nor taken.
    exec(QStringLiteral("insert into khsj (ID, MC, YE) values (7, '乙厂', 0)"));
    const QString free = order(QStringLiteral("WX-1"), QStringLiteral("王五"), QStringLiteral("2026-03-10"), 80, 0, 0);
    const QString other = order(QStringLiteral("WX-2"), QStringLiteral("赵六"), QStringLiteral("2026-03-10"), 100, 0, 0);
    const QString own = order(QStringLiteral("WX-3"), QStringLiteral("孙七"), QStringLiteral("2026-03-10"), 30, 0, 0);
    const QString paid_by_customer = order(QStringLiteral("WX-4"), QStringLiteral("冯一"), QStringLiteral("2026-03-10"), 40, 0, 0);
    // other belongs to party 7, own to party 1, and paid_by_customer is out of warranty, so only
    // free and own may be offered.
    exec(QStringLiteral("update wxsj set JSDWID='7' where ID=?"), {other});
    exec(QStringLiteral("update wxsj set JSDWID=? where ID=?"), {kParty, own});
    exec(QStringLiteral("update wxsj set BX='过保' where ID=?"), {paid_by_customer});

    // The filter is global and left over from earlier dialogs, so it is cleared before the dialog
    // is built.
    g_multi_select_filter.clear();
    MultiSelectDialog dialog(QStringLiteral("厂家结算"));
    dialog.set_settling_party(kParty);
    // The box starts ticked, so this click unticks it and the dates stop counting; the orders
    // dated the 10th are then found whatever the default range is.
    child<QCheckBox>(&dialog, u"选择框_完工日期")->click();
    dialog.search_orders_for_selection();
    DataGrid* grid = dialog.grid();
    QStringList offered;
    // Row 0 holds the headers, and the last column holds each order's ID.
    for (int r = 1; r < grid->rowCount(); ++r)
        offered << grid->cell_text(r, grid->last_column());
    EXPECT_EQ(offered, (QStringList{free, own}));
    ASSERT_EQ(grid->columnCount(), 15);
    EXPECT_EQ(grid->cell_text(0, 12), QStringLiteral("保修"));
    EXPECT_EQ(grid->cell_text(0, 13), QStringLiteral("结算单位"));
    EXPECT_EQ(grid->cell_text(1, 12) + QLatin1Char('|') + grid->cell_text(1, 13), QStringLiteral("保内|"));
    // Row 2 is own, which shows party 1's name, while free in row 1 shows none.
    EXPECT_EQ(grid->cell_text(2, 12) + QLatin1Char('|') + grid->cell_text(2, 13), QStringLiteral("保内|华联电器"));

    // Listed all the same, the other manufacturer's order is refused and keeps its party.
    BatchSettlement s = settlement({free, other}, QStringLiteral("180"), QStringLiteral("0"), QStringLiteral("-1"));
    EXPECT_FALSE(save_batch_settlement(s));
    EXPECT_EQ(prompts->last_text(), QStringLiteral("第2行：工单【WX-2】的结算单位不是本结算单位，不能结算！"));
    EXPECT_EQ(count(QStringLiteral("select * from wxsj where KID='8'")), 0);
    EXPECT_EQ(value(QStringLiteral("select JSDWID from wxsj where ID=?"), {other}), QStringLiteral("7"));
}

TEST_F(BatchSettlementTest, an_order_let_go_by_a_settlement_gets_back_the_party_it_had)
{
    const QString free = order(QStringLiteral("WX-1"), QStringLiteral("王五"), QStringLiteral("2026-03-10"), 80, 0, 0);
    const QString own = order(QStringLiteral("WX-2"), QStringLiteral("赵六"), QStringLiteral("2026-03-10"), 30, 0, 0);
    const QString kept = order(QStringLiteral("WX-3"), QStringLiteral("孙七"), QStringLiteral("2026-03-10"), 10, 0, 0);
    exec(QStringLiteral("update wxsj set JSDWID=? where ID=?"), {kParty, own});
    // Returns "JSBH|JSDWID", with coalesce turning NULLs into empty text so a released order reads
    // "|".
    const auto party_of = [](const QString& id) {
        return value(QStringLiteral("select coalesce(JSBH,'')||'|'||coalesce(JSDWID,'') from wxsj where ID=?"), {id});
    };

    // Taken out of an audited settlement: cancel-audit, line removed, audit.
    BatchSettlement s = settlement({free, own, kept}, QStringLiteral("120"), QStringLiteral("0"), QStringLiteral("-1"));
    // free had no party and joins with party 1; own already had party 1 before it joined.
    ASSERT_TRUE(save_batch_settlement(s, true));
    EXPECT_EQ(party_of(free), s.id + QStringLiteral("|1"));
    prompts->accept();
    ASSERT_TRUE(unaudit_batch_settlement(s.id));
    ASSERT_TRUE(load_batch_settlement_record(s.id, s));
    s.order_ids = {kept};
    // audit_batch_settlement saves the reduced list before auditing, so free and own are released
    // by this call.
    ASSERT_TRUE(audit_batch_settlement(s));
    // free goes back to having no party, while own keeps party 1, which it had before joining.
    EXPECT_EQ(party_of(free), QStringLiteral("|"));
    EXPECT_EQ(party_of(own), QStringLiteral("|1"));
    expect_books_agree();

    // The same through the delete of the whole settlement.
    prompts->accept();
    ASSERT_TRUE(unaudit_batch_settlement(s.id));
    ASSERT_TRUE(load_batch_settlement_record(s.id, s));
    s.order_ids = {own, kept};
    ASSERT_TRUE(save_batch_settlement(s));
    // The delete runs inside a document transaction, and releasing each order restores the party
    // it had before joining.
    ASSERT_TRUE(run_document_transaction([&] { return delete_batch_settlement_rows(s.id); }));
    EXPECT_EQ(party_of(own), QStringLiteral("|1"));
    EXPECT_EQ(party_of(kept), QStringLiteral("|"));
    expect_books_agree();
}

TEST_F(BatchSettlementTest, a_listed_order_another_computer_deleted_is_named_and_nothing_is_saved)
{
    const QString a = order(QStringLiteral("WX-1"), QStringLiteral("王五"), QStringLiteral("2026-03-10"), 10, 0, 0);
    const QString b = order(QStringLiteral("WX-2"), QStringLiteral("赵六"), QStringLiteral("2026-03-10"), 20, 0, 0);
    BatchSettlement s = settlement({a, b}, QStringLiteral("30"), QStringLiteral("0"), QStringLiteral("-1"));
    ASSERT_TRUE(save_batch_settlement(s));
    // b is deleted outright, as another computer would, while the form still lists it.
    exec(QStringLiteral("delete from wxsj where ID=?"), {b});
    s.remark = QStringLiteral("改");
    prompts->shown.clear();
    // The save names row 2 by the deleted order's ID, since its number is gone, and does not write
    // the remark.
    EXPECT_FALSE(save_batch_settlement(s));
    EXPECT_EQ(prompts->texts(),
              QStringList{QStringLiteral("第2行：工单（ID=%1）已被其他电脑删除，请从结算单中移除！").arg(b)});
    EXPECT_EQ(value(QStringLiteral("select coalesce(BZ,'') from wxsj where ID=?"), {s.id}), QString());
}

TEST_F(BatchSettlementTest, a_receipt_from_the_manufacturer_lists_and_settles_its_audited_settlement)
{
    const QString a = order(QStringLiteral("WX-1"), QStringLiteral("王五"), QStringLiteral("2026-03-10"), 80, 0, 0);
    const QString b = order(QStringLiteral("WX-2"), QStringLiteral("赵六"), QStringLiteral("2026-03-10"), 100, 0, 0);
    BatchSettlement s = settlement({a, b}, QStringLiteral("180"), QStringLiteral("0"), QStringLiteral("-1"));
    // Saved and audited with 180 paid to no account, so all 180 stays open for the receipt.
    ASSERT_TRUE(save_batch_settlement(s, true));
    const QString receipt_kind = QStringLiteral("4");

    bool ok = false;
    // A receipt of kind "4" for party 1 lists the audited settlement as one open document of kind
    // 8 with 180.00 open.
    QList<SettlementLine> lines = list_open_documents(load_document_kind(receipt_kind), kParty, &ok);
    ASSERT_TRUE(ok);
    ASSERT_EQ(lines.size(), 1);
    EXPECT_EQ(lines[0].settled_id + QLatin1Char('|') + lines[0].settled_kind_id + QLatin1Char('|') + lines[0].open,
              s.id + QStringLiteral("|8|180.00"));

    ReceiptPayment receipt;
    receipt.kind_id = receipt_kind;
    receipt.number = QStringLiteral("SK-1");
    receipt.date = QStringLiteral("2026-03-17");
    receipt.partner_id = kParty;
    receipt.handler_id = QStringLiteral("2");
    receipt.account_id = kCash;
    // 175 received plus a discount of 5 settles the line's full 180.
    receipt.amount = QStringLiteral("175");
    receipt.discount = QStringLiteral("5");
    lines[0].settled_now = QStringLiteral("180");
    receipt.lines = lines;
    ReceiptField field;
    ASSERT_TRUE(save_receipt_payment_record(receipt, field)) << prompts->texts().join('|').toStdString();
    // The receipt's sfkmx row points back to the settlement's ID and kind and carries the 180
    // settled.
    EXPECT_EQ(value(QStringLiteral("select SFKDID||'|'||SFKDKID||'|'||JE from sfkmx where DJID=?"), {receipt.id}),
              s.id + QStringLiteral("|8|180"));
    EXPECT_DOUBLE_EQ(settled_amount_of_document(s.id, kKind), 180);
    EXPECT_TRUE(list_open_documents(load_document_kind(receipt_kind), kParty, &ok).isEmpty());
    // The settlement's 180 is fully settled, so the party balance goes back to 0.
    EXPECT_EQ(balance().toDouble(), 0);
    expect_books_agree();

    // Settled by the receipt, the settlement keeps its audit.
    prompts->accept();
    // A settlement that a receipt has settled cannot be cancelled; the message names the receipt's
    // kind, read from klb, and its number.
    EXPECT_FALSE(unaudit_batch_settlement(s.id));
    EXPECT_EQ(prompts->last_text(), QStringLiteral("此记录已有跟进操作，不能删除或反审核！\r\n结算它的单据：")
                                        + value(QStringLiteral("select MC from klb where ID=?"), {receipt_kind})
                                        + QLatin1Char(' ') + receipt.number);
    EXPECT_EQ(value(QStringLiteral("select SH from wxsj where ID=?"), {s.id}), QStringLiteral("3"));
}

TEST_F(BatchSettlementTest, save_refuses_bad_input_and_writes_nothing)
{
    const QString a = order(QStringLiteral("WX-1"), QStringLiteral("王五"), QStringLiteral("2026-03-10"), 10, 0, 0);
    struct Case {
        BatchSettlement s;
        QString message;
    };
    // The cases are: an empty list and a list holding only an empty ID, a settled amount that is
    // not a number, one that is too large, a discount using a comma, and amounts with three
    // decimals. Each case shows exactly its one message.
    const QList<Case> cases = {
        {settlement({}, QStringLiteral("10"), QString()), QStringLiteral("无保存明细！")},
        {settlement({QString()}, QStringLiteral("10"), QString()), QStringLiteral("无保存明细！")},
        {settlement({a}, QStringLiteral("10"), QStringLiteral("abc")), QStringLiteral("金额输入有误：本次结算（不是数字）")},
        {settlement({a}, QStringLiteral("10"), QStringLiteral("1000000000")), QStringLiteral("金额输入有误：本次结算（数值过大）")},
        {settlement({a}, QStringLiteral("10"), QString(), kCash, QStringLiteral("2,0")), QStringLiteral("金额输入有误：优惠（不是数字）")},
        {settlement({a}, QStringLiteral("10"), QStringLiteral("10.005")), QStringLiteral("金额输入有误：本次结算（小数位数过多）")},
        {settlement({a}, QStringLiteral("10"), QString(), kCash, QStringLiteral("0.005")), QStringLiteral("金额输入有误：优惠（小数位数过多）")},
    };
    for (Case c : cases) {
        prompts->shown.clear();
        EXPECT_FALSE(save_batch_settlement(c.s));
        EXPECT_EQ(prompts->texts(), QStringList{c.message});
    }
    // A zero total asks first; No keeps it unsaved.
    const QString free = order(QStringLiteral("WX-2"), QStringLiteral("赵六"), QStringLiteral("2026-03-10"), 0, 0, 0);
    BatchSettlement zero = settlement({free}, QString(), QString());
    prompts->reject();
    EXPECT_FALSE(save_batch_settlement(zero));
    EXPECT_EQ(prompts->last_text(), QStringLiteral("无合计金额，是否继续保存？"));
    EXPECT_EQ(count(QStringLiteral("select * from wxsj where KID='8'")), 0);
    // a is still free after all the refusals above.
    EXPECT_EQ(value(QStringLiteral("select JSBH from wxsj where ID=?"), {a}), QString());
}

TEST_F(BatchSettlementTest, a_failing_counter_update_leaves_no_header)
{
    const QString a = order(QStringLiteral("WX-1"), QStringLiteral("王五"), QStringLiteral("2026-03-10"), 10, 0, 0);
    // The counter update is aborted, so the save fails and neither a header, a membership nor a
    // ledger row remains from it.
    exec(QStringLiteral("create trigger no_counter before update on klb begin select raise(abort, 'locked'); end"));
    BatchSettlement s = settlement({a}, QStringLiteral("10"), QString());
    EXPECT_FALSE(save_batch_settlement(s, true));
    EXPECT_TRUE(s.id.isEmpty());
    EXPECT_EQ(count(QStringLiteral("select * from wxsj where KID='8'")), 0);
    EXPECT_EQ(value(QStringLiteral("select JSBH from wxsj where ID=?"), {a}), QString());
    EXPECT_EQ(count(QStringLiteral("select * from djfygl")), 0);
}

TEST_F(BatchSettlementTest, an_audited_settlement_takes_only_its_remark)
{
    const QString a = order(QStringLiteral("WX-1"), QStringLiteral("王五"), QStringLiteral("2026-03-10"), 10, 0, 0);
    BatchSettlement s = settlement({a}, QStringLiteral("10"), QStringLiteral("10"));
    ASSERT_TRUE(save_batch_settlement(s, true));
    // The order list, the total and the remark all change, but only the remark may be stored.
    s.order_ids.clear();
    s.total = QStringLiteral("99");
    s.remark = QStringLiteral("三月保修款");
    prompts->accept();
    // The save asks first and, on Yes, reports success.
    EXPECT_TRUE(save_batch_settlement(s));
    EXPECT_EQ(prompts->texts(), (QStringList{QStringLiteral("此单已审核，只能修改[备注]栏，是否继续保存？"),
                                             QStringLiteral("保存成功！")}));
    // HJJE keeps the 10 from the audit and ignores 99, and the orders are not released.
    EXPECT_EQ(value(QStringLiteral("select HJJE||'|'||BZ from wxsj where ID=?"), {s.id}),
              QStringLiteral("10|三月保修款"));
    EXPECT_EQ(value(QStringLiteral("select JSBH from wxsj where ID=?"), {a}), s.id);
}

TEST_F(BatchSettlementTest, fee_switches_choose_the_fees_of_the_total)
{
    // Each order's fees are given as inspection, other, material. The second order's empty field
    // and its "x" count as nothing.
    const QList<OrderFees> orders = {{"10", "20", "40"}, {"1.5", "", "x"}};
    struct Case {
        FeeSwitches on;
        QString total;
    };
    // With inspection on, 10 + 1.5 = 11.5; material gives 40 and other gives 20; all three give
    // 71.5. With every switch off the total is empty rather than "0".
    const QList<Case> cases = {
        {{false, false, false}, QString()},
        {{true, false, false}, QStringLiteral("11.5")},
        {{false, true, false}, QStringLiteral("40")},
        {{false, false, true}, QStringLiteral("20")},
        {{true, true, true}, QStringLiteral("71.5")},
    };
    for (const Case& c : cases)
        EXPECT_EQ(settlement_total(orders, c.on), c.total);
    EXPECT_EQ(settlement_total({}, {true, true, true}), QString());

    ASSERT_TRUE(store_fee_switch(SettlementFee::Inspection, false));
    ASSERT_TRUE(store_fee_switch(SettlementFee::Material, true));
    ASSERT_TRUE(store_fee_switch(SettlementFee::Other, true));
    // Switching other on and then off again must not leave a second row for it.
    ASSERT_TRUE(store_fee_switch(SettlementFee::Other, false));
    const FeeSwitches read = read_fee_switches();
    EXPECT_FALSE(read.inspection);
    EXPECT_TRUE(read.material);
    EXPECT_FALSE(read.other);
    // Storing a switch twice updates its one row under its key instead of adding another.
    EXPECT_EQ(count(QStringLiteral("select * from sysinfo where BH='9995_03'")), 1);
}

// ---- selection ---------------------------------------------------------------

TEST_F(BatchSettlementTest, selection_lists_unaudited_orders_finished_in_the_range)
{
    const QString in_range = order(QStringLiteral("WX-1"), QStringLiteral("王五"), QStringLiteral("2026-03-01"), 0, 0, 0);
    // The time of day does not push an order finished on the end date out of the range.
    const QString end_day = order(QStringLiteral("WX-2"), QStringLiteral("赵六"), QStringLiteral("2026-03-17 18:30"), 0, 0, 0);
    const QString later = order(QStringLiteral("WX-3"), QStringLiteral("孙七"), QStringLiteral("2026-03-18"), 0, 0, 0);
    order(QStringLiteral("WX-4"), QStringLiteral("周八"), QStringLiteral("2026-03-05"), 0, 0, 0, QStringLiteral("3"));
    const QString null_state = order(QStringLiteral("WX-5"), QStringLiteral("吴九"), QStringLiteral("2026-03-05"), 0, 0, 0);
    // An empty state counts as unaudited.
    exec(QStringLiteral("update wxsj set SH='' where ID=?"), {null_state});
    // The customer name holds a quote, %, and _, so the search must match them as plain
    // characters.
    const QString quoted = order(QStringLiteral("WX-6"), QStringLiteral("O'Neil 50%_折"), QStringLiteral("2026-03-06"), 0, 0, 0);
    const QString lookalike = order(QStringLiteral("WX-7"), QStringLiteral("O'Neil 50xx折"), QStringLiteral("2026-03-06"), 0, 0, 0);
    const QString no_shop = order(QStringLiteral("WX-8"), QStringLiteral("郑十"), QStringLiteral("2026-03-07"), 0, 0, 0);
    // An order with a NULL GMSD is never selected.
    exec(QStringLiteral("update wxsj set GMSD=NULL where ID=?"), {no_shop});
    // Held by a settlement, audited or not (after a cancel-audit too): that
    // settlement's; an order naming a settlement that is gone is free.
    exec(QStringLiteral("insert into wxsj (KID, BH, SH) values ('8', 'JS-0007', '1')"));
    const QString holder = QString::number(g_database.last_insert_id());
    const QString held = order(QStringLiteral("WX-9"), QStringLiteral("钱一"), QStringLiteral("2026-03-08"), 0, 0, 0);
    // Held by an existing settlement, even an unaudited one, the order is not offered.
    exec(QStringLiteral("update wxsj set JSBH=?, JSLB='厂家结算', SH='' where ID=?"), {holder, held});
    const QString orphan = order(QStringLiteral("WX-10"), QStringLiteral("钱二"), QStringLiteral("2026-03-08"), 0, 0, 0);
    // Settlement 99999 does not exist, so this order counts as free.
    exec(QStringLiteral("update wxsj set JSBH='99999', JSLB='厂家结算' where ID=?"), {orphan});

    // The condition is bound SQL with parameters, so customer text never becomes part of the
    // statement.
    const auto found = [](const OrderSelection& s) {
        const BoundCondition c = order_selection_condition(s);
        QStringList ids;
        RecordSet rs;
        EXPECT_TRUE(rs.open(QStringLiteral("select ID from wxsj where ") + c.sql + QStringLiteral(" order by ID"),
                            c.params));
        while (rs.next())
            ids << rs.text(0);
        return ids;
    };
    OrderSelection s;
    s.from = QStringLiteral("2026-03-01");
    s.to = QStringLiteral("2026-03-17");
    // The audited order and the NULL-shop order never; the one of the 18th is out.
    EXPECT_EQ(found(s), (QStringList{in_range, end_day, null_state, quoted, lookalike, orphan}));
    s.customer = QStringLiteral("50%_");
    // "50%_" matches only the name containing those characters, not "50xx", so % and _ are not
    // treated as wildcards.
    EXPECT_EQ(found(s), QStringList{quoted});
    s.customer = QStringLiteral("O'Neil");
    // A name with a quote matches both O'Neil orders.
    EXPECT_EQ(found(s), (QStringList{quoted, lookalike}));

    // 完工日期 unticked: no date condition, so the later and the unfinished order come too.
    const QString unfinished = order(QStringLiteral("WX-9"), QStringLiteral("冯一"), QString(), 0, 0, 0);
    s.customer.clear();
    EXPECT_FALSE(found(s).contains(unfinished));
    s.by_finish_date = false;
    // Without a date condition the later and the unfinished orders come too, while the audited,
    // NULL-shop and held orders stay out.
    EXPECT_EQ(found(s), (QStringList{in_range, end_day, later, null_state, quoted, lookalike, orphan, unfinished}));
}

TEST_F(BatchSettlementTest, dialog_hands_back_the_ticked_orders)
{
    const QString a = order(QStringLiteral("WX-1"), QStringLiteral("王五"), QDate::currentDate().toString("yyyy-MM-dd"), 0, 0, 0);
    const QString b = order(QStringLiteral("WX-2"), QStringLiteral("赵六"), QDate::currentDate().toString("yyyy-MM-dd"), 0, 0, 0);
    const QString c = order(QStringLiteral("WX-3"), QStringLiteral("孙七"), QDate::currentDate().toString("yyyy-MM-dd"), 0, 0, 0);
    g_multi_select_filter.clear();
    MultiSelectDialog dialog(QStringLiteral("厂家结算"));
    auto* from = child<QDateEdit>(&dialog, u"日期框1");
    auto* to = child<QDateEdit>(&dialog, u"日期框2");
    ASSERT_TRUE(from && to);
    // The start date defaults to the first day of the month.
    EXPECT_EQ(from->date().day(), 1);
    // The 完工日期 tick decides whether the dates count.
    auto* by_date = child<QCheckBox>(&dialog, u"选择框_完工日期");
    ASSERT_TRUE(by_date);
    // Unticking turns off the date condition and disables the start date.
    by_date->click();
    EXPECT_FALSE(dialog.selection().by_finish_date);
    EXPECT_FALSE(from->isEnabled());
    by_date->click();
    EXPECT_TRUE(dialog.selection().by_finish_date);
    to->setDate(QDate::currentDate());
    // Every order here has brand 海尔, so the brand filter keeps all three.
    type_text(child<QLineEdit>(&dialog, u"品牌编辑框"), QStringLiteral("海尔"));

    child<QCheckBox>(&dialog, u"全选")->click();
    dialog.search_orders_for_selection();
    DataGrid* grid = child<DataGrid>(&dialog, u"高级表格1");
    // A header row and three orders, all ticked by 全选.
    ASSERT_EQ(grid->rowCount(), 4);
    EXPECT_TRUE(grid->is_checked(3, 0));
    grid->setCurrentCell(2, 1);
    // b's row leaves the grid, ticks and all, so c moves up to row 2.
    dialog.remove_current_row();  // b leaves, though ticked
    // Unticking row 1 leaves only c ticked, so the result is c's ID alone.
    grid->set_checked(1, 0, false);
    dialog.return_selected_orders();
    EXPECT_EQ(g_multi_select_result, c);
    Q_UNUSED(a);
    Q_UNUSED(b);
}

TEST_F(BatchSettlementTest, one_order_is_ticked_by_mouse_or_space_and_a_double_click_chooses_it)
{
    const QString today = QDate::currentDate().toString("yyyy-MM-dd");
    const QString a = order(QStringLiteral("WX-1"), QStringLiteral("王五"), today, 0, 0, 0);
    const QString b = order(QStringLiteral("WX-2"), QStringLiteral("赵六"), today, 0, 0, 0);
    const QString c = order(QStringLiteral("WX-3"), QStringLiteral("孙七"), today, 0, 0, 0);
    // a has no telephone, so its mobile is shown; b's telephone takes precedence over its mobile.
    exec(QStringLiteral("update wxsj set GDDH='', YDDH='13900001111' where ID=?"), {a});
    exec(QStringLiteral("update wxsj set GDDH='021-555', YDDH='13900002222' where ID=?"), {b});
    g_multi_select_filter.clear();
    MultiSelectDialog dialog(QStringLiteral("厂家结算"));
    dialog.resize(1000, 500);
    dialog.show();
    child<QDateEdit>(&dialog, u"日期框2")->setDate(QDate::currentDate());
    dialog.search_orders_for_selection();
    DataGrid* grid = dialog.grid();
    ASSERT_EQ(grid->rowCount(), 4);
    // 电话 shows the mobile where the customer gave no telephone.
    EXPECT_EQ(grid->cell_text(1, 7), QStringLiteral("13900001111"));
    EXPECT_EQ(grid->cell_text(2, 7), QStringLiteral("021-555"));

    // A click on the tick box of the first row ticks it, the space bar the third.
    const QRect first = grid->visualRect(grid->model()->index(1, 0));
    // Nine pixels from the left edge of column 0 in row 1 falls on the tick box.
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, QPoint(first.left() + 9, first.center().y()));
    EXPECT_TRUE(grid->is_checked(1, 0));
    grid->setCurrentCell(3, 0);
    // Space toggles the current row's tick, so the second press below unticks row 3 again.
    QTest::keyClick(grid, Qt::Key_Space);
    EXPECT_TRUE(grid->is_checked(3, 0));
    QTest::keyClick(grid, Qt::Key_Space);
    EXPECT_FALSE(grid->is_checked(3, 0));
    dialog.return_selected_orders();
    // Only a remains ticked.
    EXPECT_EQ(g_multi_select_result, a);

    // A double-click on a row chooses it with the ticked ones.
    MultiSelectDialog again(QStringLiteral("厂家结算"));
    again.resize(1000, 500);
    again.show();
    child<QDateEdit>(&again, u"日期框2")->setDate(QDate::currentDate());
    again.search_orders_for_selection();
    const QRect third = again.grid()->visualRect(again.grid()->model()->index(3, 2));
    // Nothing is ticked, so the double-click on row 3 chooses c alone and accepts the dialog.
    QTest::mouseDClick(again.grid()->viewport(), Qt::LeftButton, {}, third.center());
    EXPECT_EQ(g_multi_select_result, c);
    EXPECT_EQ(again.result(), QDialog::Accepted);
}

// ---- window ------------------------------------------------------------------

class BatchSettlementWindowTest : public BatchSettlementTest {
protected:
    // The window reads its document kind and ID from globals; an empty ID with the tag "新增" opens
    // a new, unsaved settlement.
    std::unique_ptr<BatchSettlementWindow> open_new()
    {
        g_batch_settlement_doc_kind = kKind;
        g_batch_settlement_doc_id.clear();
        return std::make_unique<BatchSettlementWindow>(QStringLiteral("新增"));
    }
    // Finds an action by caption on the named toolbar; when it is missing the test fails and null
    // is returned.
    static QAction* button(QWidget* window, const char16_t* bar, const QString& caption)
    {
        auto* toolbar = child<QToolBar>(window, bar);
        for (QAction* a : toolbar->actions())
            if (a->text() == caption)
                return a;
        ADD_FAILURE() << caption.toStdString();
        return nullptr;
    }
};

TEST_F(BatchSettlementWindowTest, chosen_orders_fill_the_grid_and_the_total)
{
    QStringList ids;
    // Order i has JCF 10 × i and CLF 1, so with inspection on, orders 1 to 5 give 150.
    for (int i = 1; i <= 7; ++i)
        ids << order(QStringLiteral("WX-%1").arg(i), QStringLiteral("客户%1").arg(i), QStringLiteral("2026-03-10"),
                     10 * i, 1, 0);
    // SetUp has already turned material and other off, so this leaves every switch off.
    ASSERT_TRUE(store_fee_switch(SettlementFee::Inspection, false));
    auto w = open_new();
    DataGrid* grid = child<DataGrid>(w.get(), u"高级表格1");
    auto* party = child<QComboBox>(w.get(), u"往来单位组合框");
    auto* count_box = child<QLineEdit>(w.get(), u"编辑框_数量");
    ASSERT_TRUE(grid && party && count_box);
    EXPECT_EQ(party->count(), 1);
    EXPECT_EQ(party->currentText(), QStringLiteral("华联电器"));
    EXPECT_EQ(grid->rowCount(), 16);

    // 电话 as 多项选择 showed it: the mobile where the customer gave no telephone.
    exec(QStringLiteral("update wxsj set GDDH='', YDDH='13900001111' where ID=?"), {ids[0]});
    exec(QStringLiteral("update wxsj set GDDH='021-555', YDDH='13900002222' where ID=?"), {ids[1]});
    // The IDs are joined with '#', and the first one goes to grid row 1; column 11 shows the
    // phone.
    w->take_chosen_orders(ids.mid(0, 5).join(QLatin1Char('#')), 1);
    EXPECT_EQ(grid->cell_text(1, 11), QStringLiteral("13900001111"));
    EXPECT_EQ(grid->cell_text(2, 11), QStringLiteral("021-555"));
    EXPECT_EQ(count_box->text(), QStringLiteral("5"));
    EXPECT_EQ(w->total_box()->text(), QString());  // every switch off
    EXPECT_EQ(w->total_box()->placeholderText(), QStringLiteral("请在〔设置〕中勾选要计算的费用"));

    // Switched on through the menu of 工具条_结算: stored and counted.
    w->fee_action(SettlementFee::Inspection)->trigger();
    EXPECT_EQ(value(QStringLiteral("select SZ from sysinfo where BH='9995_01'")), QStringLiteral("真"));
    EXPECT_EQ(w->total_box()->text(), QStringLiteral("150"));
    EXPECT_TRUE(w->total_box()->placeholderText().isEmpty());

    // Row 3 takes two new orders; order 1, already shown, is skipped.
    w->take_chosen_orders(ids[0] + QLatin1Char('#') + ids[5] + QLatin1Char('#') + ids[6], 3);
    EXPECT_EQ(grid_rows(grid, 0, 1).mid(0, 6),
              (QStringList{"1|WX-1", "2|WX-2", "3|WX-6", "4|WX-7", "5|WX-5", "6|"}));
    EXPECT_EQ(count_box->text(), QStringLiteral("5"));
    EXPECT_EQ(w->total_box()->text(), QStringLiteral("210"));

    // Delete empties row 2; the row stays and no longer counts.
    grid->setCurrentCell(2, 1);
    // Delete empties the row instead of removing it, so the grid keeps its rows.
    QTest::keyClick(grid, Qt::Key_Delete);
    EXPECT_EQ(grid->rowCount(), 16);
    EXPECT_EQ(grid->cell_text(2, 1), QString());
    w->recompute_settlement_totals();
    // Without WX-2's 20: four orders and 210 − 20 = 190.
    EXPECT_EQ(count_box->text(), QStringLiteral("4"));
    EXPECT_EQ(w->total_box()->text(), QStringLiteral("190"));
}

TEST_F(BatchSettlementWindowTest, save_audit_and_cancel_audit_from_the_toolbar_and_menu)
{
    const QString a = order(QStringLiteral("WX-1"), QStringLiteral("王五"), QStringLiteral("2026-03-10"), 100, 0, 0);
    const QString b = order(QStringLiteral("WX-2"), QStringLiteral("赵六"), QStringLiteral("2026-03-11"), 200, 0, 0);
    ASSERT_TRUE(store_fee_switch(SettlementFee::Inspection, true));
    auto w = open_new();
    w->take_chosen_orders(a + QLatin1Char('#') + b, 1);
    EXPECT_EQ(w->total_box()->text(), QStringLiteral("300"));
    // The account is chosen by its item data, kCash; the 200 typed in is the amount paid now.
    w->account_combo()->setCurrentIndex(w->account_combo()->findData(kCash));
    type_text(w->settled_now_combo()->lineEdit(), QStringLiteral("200"));

    // 审核 on a new settlement stores it, switches to it and audits it.
    QAction* audit = button(w.get(), u"工具条_结算1", QStringLiteral("审核"));
    ASSERT_TRUE(audit);
    // On a new settlement, the audit action saves it, switches the window to 修改, sets the global
    // ID and posts it.
    audit->trigger();
    const QString id = g_batch_settlement_doc_id;
    ASSERT_FALSE(id.isEmpty());
    EXPECT_EQ(w->tag(), QStringLiteral("修改"));
    EXPECT_EQ(count(QStringLiteral("select * from wxsj where KID='8'")), 1);
    EXPECT_EQ(w->state(), QStringLiteral("3"));
    EXPECT_EQ(ledger(id), (QStringList{"19:100.00", "39:0.00", "212:300.00", "228:0.00", "283:200.00"}));
    // An audited settlement locks its party.
    EXPECT_FALSE(w->party_combo()->isEnabled());
    expect_books_agree();

    prompts->accept();
    w->unaudit();
    // After the cancel-audit the state is "1" and the party can be changed again; the balance, 100
    // after the audit, returns to 0.
    EXPECT_EQ(w->state(), QStringLiteral("1"));
    EXPECT_TRUE(w->party_combo()->isEnabled());
    EXPECT_EQ(text_to_number(balance()), 0);
    expect_books_agree();

    // Previous and next walk the settlements of the kind.
    QAction* next = button(w.get(), u"工具条_结算", QStringLiteral("下一张"));
    ASSERT_TRUE(next);
    // Only one settlement of this kind exists, so there is no next one.
    next->trigger();
    EXPECT_EQ(prompts->last_text(), QStringLiteral("无记录了！"));
}

// The window shows a stored settlement; another program takes one of its
// orders out and puts another in. 保存 (and 审核, which saves first) is refused:
// the order taken out is not taken back, the one put in not dropped, and the
// grid keeps what it showed. Shown again, it saves the orders as they stand.
TEST_F(BatchSettlementWindowTest, a_held_settlement_does_not_save_over_another_programs_change_of_its_orders)
{
    const QString a = order(QStringLiteral("WX-1"), QStringLiteral("王五"), QStringLiteral("2026-03-10"), 10, 0, 0);
    const QString b = order(QStringLiteral("WX-2"), QStringLiteral("赵六"), QStringLiteral("2026-03-10"), 20, 0, 0);
    const QString c = order(QStringLiteral("WX-3"), QStringLiteral("孙七"), QStringLiteral("2026-03-10"), 30, 0, 0);
    BatchSettlement s = settlement({a, b}, QString(), QStringLiteral("0"), QStringLiteral("-1"));
    ASSERT_TRUE(save_batch_settlement(s));
    g_batch_settlement_doc_kind = kKind;
    g_batch_settlement_doc_id = s.id;
    // The window opens the stored settlement through the same globals that open_new clears.
    auto w = std::make_unique<BatchSettlementWindow>(QStringLiteral("修改"));
    DataGrid* grid = child<DataGrid>(w.get(), u"高级表格1");
    ASSERT_TRUE(grid);
    ASSERT_EQ(grid_rows(grid, 1, 1).mid(0, 3), (QStringList{"WX-1", "WX-2", ""}));

    // One call through the other connection takes a out and puts c in.
    run_elsewhere(QStringLiteral("update wxsj set JSBH='',JSLB='',JSDWID='' where ID=%1;"
                                 "update wxsj set JSBH='%2',JSLB='厂家结算',JSDWID='1' where ID=%3")
                      .arg(a, s.id, c));
    const QString before = stored_rows();
    prompts->shown.clear();
    EXPECT_FALSE(w->save());
    // The audit saves first, so it is refused with the same message, and nothing is posted.
    w->audit();
    EXPECT_EQ(prompts->texts(), (QStringList{QStringLiteral("此单已被其他电脑修改或删除，请重新打开！"),
                                             QStringLiteral("此单已被其他电脑修改或删除，请重新打开！")}));
    EXPECT_EQ(stored_rows(), before);
    EXPECT_EQ(held_orders(s.id), QStringLiteral("WX-2,WX-3"));
    // The grid still shows what was loaded; the refusal does not reload it.
    EXPECT_EQ(grid_rows(grid, 1, 1).mid(0, 3), (QStringList{"WX-1", "WX-2", ""}));

    prompts->shown.clear();
    ASSERT_TRUE(w->load_batch_settlement(s.id));
    EXPECT_EQ(grid_rows(grid, 1, 1).mid(0, 3), (QStringList{"WX-2", "WX-3", ""}));
    EXPECT_TRUE(w->save());
    EXPECT_EQ(held_orders(s.id), QStringLiteral("WX-2,WX-3"));
    // Reloaded, the window holds b and c, 20 + 30 = 50, and saves them as they stand.
    EXPECT_EQ(value(QStringLiteral("select HJJE from wxsj where ID=?"), {s.id}), QStringLiteral("50"));
    expect_books_agree();
}

TEST_F(BatchSettlementWindowTest, an_audited_order_is_named_by_its_grid_row)
{
    const QString a = order(QStringLiteral("WX-1"), QStringLiteral("王五"), QStringLiteral("2026-03-10"), 10, 0, 0);
    const QString b = order(QStringLiteral("WX-2"), QStringLiteral("赵六"), QStringLiteral("2026-03-10"), 20, 0, 0,
                            QStringLiteral("3"));
    auto w = open_new();
    w->take_chosen_orders(a, 1);
    // b goes to grid row 3, so the refusal names row 3 instead of its place in the list.
    w->take_chosen_orders(b, 3);
    EXPECT_FALSE(w->save());
    EXPECT_EQ(prompts->last_text(), QStringLiteral("第3行：工单【WX-2】已审核或已在其它结算单中！"));
    EXPECT_EQ(count(QStringLiteral("select * from wxsj where KID='8'")), 0);
}

TEST_F(BatchSettlementWindowTest, a_switch_that_cannot_be_stored_takes_its_mark_back)
{
    auto w = open_new();
    // The shipped switch rows exist: the update is what fails.
    exec(QStringLiteral("create trigger no_setting before update on sysinfo begin select raise(abort, 'full'); end"));
    // The update of the switch's stored row aborts, so the action is unchecked again and one
    // message is shown.
    w->fee_action(SettlementFee::Material)->trigger();
    EXPECT_FALSE(w->fee_action(SettlementFee::Material)->isChecked());
    EXPECT_EQ(prompts->texts().size(), 1);
}

TEST_F(BatchSettlementWindowTest, save_asks_for_a_party_first)
{
    auto w = open_new();
    // With no party chosen, the save stops with a balloon on the party field before anything is
    // written.
    w->party_combo()->setCurrentIndex(-1);
    EXPECT_FALSE(w->save());
    EXPECT_EQ(w->last_balloon(), QStringLiteral("往来单位：此信息不能为空,请输入！"));
    EXPECT_EQ(count(QStringLiteral("select * from wxsj where KID='8'")), 0);
}

}  // namespace

namespace {

TEST_F(BatchSettlementTest, a_failing_cancel_audit_keeps_the_posting)
{
    const QString a = order(QStringLiteral("WX-1"), QStringLiteral("王五"), QStringLiteral("2026-03-10"), 300, 0, 0);
    BatchSettlement s = settlement({a}, QStringLiteral("300"), QStringLiteral("100"));
    ASSERT_TRUE(save_batch_settlement(s, true));
    const QStringList posted = ledger(s.id);
    // Only the orders' SH update aborts, so the cancel-audit fails part-way and must leave the
    // whole posting in place.
    exec(QStringLiteral("create trigger keep_stamp before update of SH on wxsj when new.KID='1' "
                        "begin select raise(abort, 'locked'); end"));
    prompts->accept();
    EXPECT_FALSE(unaudit_batch_settlement(s.id));
    EXPECT_EQ(ledger(s.id), posted);
    // 300 − 100 paid = 200 is still open, as it was after the audit.
    EXPECT_EQ(balance().toDouble(), 200);
    EXPECT_EQ(value(QStringLiteral("select SH from wxsj where ID=?"), {s.id}), QStringLiteral("3"));
    expect_books_agree();
}

TEST_F(BatchSettlementWindowTest, print_preview_needs_the_print_right)
{
    QStringList printed;
    // The handler records each preview's title in place of showing one, and is reset at the end of
    // the test.
    set_grid_preview_handler([&](DataGrid*, const QString& title) { printed << title; });
    auto w = open_new();
    // With the first rights string the preview is refused with one message; the bare "#" lets it
    // through.
    g_operator_rights = QStringLiteral("#913806=0#");
    w->print_preview();
    EXPECT_EQ(printed, QStringList());
    EXPECT_EQ(prompts->texts().size(), 1);
    g_operator_rights = QStringLiteral("#");
    w->print_preview();
    EXPECT_EQ(printed.size(), 1);
    set_grid_preview_handler(nullptr);
}

}  // namespace
