#include "posting_fixture.h"

#include "app_frame/database.h"
#include "documents/audit.h"
#include "documents/posting_invariants.h"

namespace {

class RunningFiguresTest : public PostingTest {
protected:
    AuditRequest sale_request(const QString& document)
    {
        return audit_request(document, QStringLiteral("100"), QStringLiteral("60"), QStringLiteral("10"));
    }
};

TEST_F(RunningFiguresTest, audit_then_unaudit_restores_every_running_figure)
{
    const QString part = add_part(QStringLiteral("15"));
    set_opening_stock(part, kWarehouse, QStringLiteral("5"), QStringLiteral("20"));
    exec(QStringLiteral("update khsj set YE=25 where ID=?"), {kPartner});
    exec(QStringLiteral("insert into qc (DWID, SL) values (?, 25)"), {kPartner});
    exec(QStringLiteral("update kjkm set YE=7.5 where ID=?"), {kAccount});
    exec(QStringLiteral("insert into qc (ZHID, SL) values (?, 7.5)"), {kAccount});
    const QString sale = add_document(kSale, QStringLiteral("100"), QStringLiteral("60"));
    ASSERT_TRUE(save_line(sale, kSale, part, QStringLiteral("2"), QStringLiteral("50")));

    const RunningFigures before = snapshot_running_figures();
    EXPECT_EQ(before.value(QStringLiteral("khsj ID=1 YE")), 25);
    EXPECT_EQ(before.value(QStringLiteral("kjkm ID=1 YE")), 7.5);
    EXPECT_EQ(before.value(QStringLiteral("pjkc PJID=%1 KFID=1 Qty").arg(part)), 3);

    ASSERT_TRUE(audit_document(sale_request(sale)));
    EXPECT_INVARIANTS_HOLD();
    // The audit moved the partner's balance by what stays open (100 - 60 - 10).
    EXPECT_EQ(compare_running_figures(before, snapshot_running_figures()),
              QStringList{QStringLiteral("khsj ID=1 YE: before 25, after 55")});

    ASSERT_TRUE(unaudit_document(sale));
    EXPECT_INVARIANTS_HOLD();
    EXPECT_EQ(compare_running_figures(before, snapshot_running_figures()), QStringList());
    EXPECT_TRUE(prompts->texts().isEmpty());
}

TEST_F(RunningFiguresTest, comparison_names_changed_new_and_vanished_rows)
{
    const QString part = add_part(QStringLiteral("15"));
    set_opening_stock(part, kWarehouse, QStringLiteral("5"), QStringLiteral("20"));
    exec(QStringLiteral("update kjkm set YE=12 where ID=283"));
    const RunningFigures before = snapshot_running_figures();

    exec(QStringLiteral("update pjkc set Total=Total+0.01 where PJID=?"), {part});
    exec(QStringLiteral("insert into ygpjkc (YGID, PJID, KFID, Qty, Price) values (?, ?, ?, 1, 20)"),
         {kStaff, part, kWarehouse});
    exec(QStringLiteral("delete from kjkm where ID=283"));
    const QStringList differences = compare_running_figures(before, snapshot_running_figures());
    EXPECT_EQ(differences, (QStringList{
                               QStringLiteral("kjkm ID=283 YE: before 12, after 0"),
                               QStringLiteral("pjkc PJID=%1 KFID=1 Total: before 100, after 100.01").arg(part),
                               QStringLiteral("ygpjkc PJID=%1 KFID=1 YGID=2 Price: before 0, after 20").arg(part),
                               QStringLiteral("ygpjkc PJID=%1 KFID=1 YGID=2 Qty: before 0, after 1").arg(part),
                           }));
    // A half-cent drift is within the stored precision.
    RunningFigures drifted = before;
    drifted[QStringLiteral("khsj ID=1 YE")] += 0.004;
    EXPECT_TRUE(compare_running_figures(before, drifted).isEmpty());
}

// The money checks read the ledger rows of transfer kinds (category 5) alone:
// a transfer whose rows do not sum to 0 is named, and its rows move the
// accounts' balances; the rows of a receipt on the same accounts move neither.
TEST_F(RunningFiguresTest, transfer_rows_are_checked_and_other_kinds_left_out)
{
    exec(QStringLiteral("insert into djfygl (DJID, KID, ZHID, JE) values ('900', '17', '1', 10), "
                        "('900', '17', '283', -7), ('901', '4', '1', 50), ('901', '4', '283', -50)"));
    const QStringList problems = check_posting_invariants();
    EXPECT_TRUE(problems.contains(QStringLiteral("transfer DJID=900: rows sum to 3"))) << problems.join('\n').toStdString();
    EXPECT_TRUE(problems.contains(QStringLiteral("kjkm ID=1 YE: stored 0, postings say 10")));
    EXPECT_TRUE(problems.contains(QStringLiteral("kjkm ID=283 YE: stored 0, postings say -7")));
    EXPECT_TRUE(problems.filter(QStringLiteral("901")).isEmpty());

    exec(QStringLiteral("update djfygl set JE=-10 where DJID='900' and ZHID='283'"));
    exec(QStringLiteral("update kjkm set YE=10 where ID=1"));
    exec(QStringLiteral("update kjkm set YE=-10 where ID=283"));
    EXPECT_TRUE(check_posting_invariants().filter(QStringLiteral("kjkm")).isEmpty());
    EXPECT_TRUE(check_posting_invariants().filter(QStringLiteral("transfer")).isEmpty());
}

// Lines, and the stock they moved, left behind by a document whose header is
// gone (a save that wrote lines after another copy deleted the document).
TEST_F(RunningFiguresTest, lines_whose_document_is_gone_are_named)
{
    const QString part = add_part(QStringLiteral("10"));
    set_opening_stock(part, kWarehouse, QStringLiteral("5"), QStringLiteral("10"));
    const QString kept = add_document(kSale, QStringLiteral("40"));
    ASSERT_TRUE(save_line(kept, kSale, part, QStringLiteral("1"), QStringLiteral("40")));
    const QString gone = add_document(kSale, QStringLiteral("80"));
    ASSERT_TRUE(save_line(gone, kSale, part, QStringLiteral("2"), QStringLiteral("40")));
    ASSERT_TRUE(save_line(gone, kSale, part, QStringLiteral("1"), QStringLiteral("40")));
    EXPECT_INVARIANTS_HOLD();

    exec(QStringLiteral("delete from wxsj where ID=?"), {gone});
    EXPECT_EQ(check_posting_invariants(),
              QStringList{QStringLiteral("wxmx DJID=%1: 2 lines (quantity -3) without their document").arg(gone)});
}

// An order marked as held by a settlement that is gone (deleted without
// giving its orders back): named, while one its stored settlement holds passes.
TEST_F(RunningFiguresTest, orders_held_by_a_settlement_that_does_not_exist_are_named)
{
    exec(QStringLiteral("insert into wxsj (ID, KID, BH, DWID, SH) values (700, '8', 'JS700', '1', '')"));
    exec(QStringLiteral("insert into wxsj (ID, KID, BH, JSBH, JSLB, JSDWID, SH) values "
                        "(601, '1', 'WX601', '700', '厂家结算', '1', ''), "
                        "(602, '1', 'WX602', '', '', '', '2'), "
                        "(603, '1', 'WX603', '799', '厂家结算', '1', '3'), "
                        "(604, '1', 'WX604', '', '厂家结算', '', '3')"));
    const QStringList problems = check_posting_invariants();
    EXPECT_EQ(problems.filter(QStringLiteral("does not exist")),
              (QStringList{QStringLiteral("wxsj ID=603: held by a settlement that does not exist (JSBH '799', JSLB '厂家结算')"),
                           QStringLiteral("wxsj ID=604: held by a settlement that does not exist (JSBH '', JSLB '厂家结算')")}));
    exec(QStringLiteral("update wxsj set JSBH='', JSLB='', JSDWID='' where ID in (603, 604)"));
    EXPECT_TRUE(check_posting_invariants().filter(QStringLiteral("does not exist")).isEmpty());
}

// The tables the triggers keep from the orders: a figure written behind the
// triggers' back is named; the check itself leaves every table as it was.
TEST_F(RunningFiguresTest, kept_tables_out_of_step_with_the_orders_are_named)
{
    add_document(kSale, QStringLiteral("40"));
    add_document(kSale, QStringLiteral("80"));
    // A takings document of the shop's own sales kind, which the business
    // summary keeps by day; an amount changed and changed back leaves dust.
    exec(QStringLiteral("insert into wxsj (ID, BH, KID, RQ, HJJE) values (700, 'XS700', '3', ?, 120)"), {kDate});
    exec(QStringLiteral("update wxsj set HJJE=120.1 where ID=700"));
    exec(QStringLiteral("update wxsj set HJJE=120 where ID=700"));
    EXPECT_INVARIANTS_HOLD();

    exec(QStringLiteral("update wxsj_zt set N = N + 1 where KID = ?"), {kSale});
    exec(QStringLiteral("update wxsj_rhz set HJJE = HJJE + 5 where KID = '3' and LM = 'RQ'"));
    EXPECT_EQ(check_posting_invariants(),
              (QStringList{QStringLiteral("wxsj_rhz KID=3 LM=RQ RQ=%1 HJJE: kept 125, the rows give 120").arg(kDate),
                           QStringLiteral("wxsj_zt KID=%1 HHZT= N: kept 3, the rows give 2").arg(kSale)}));
    EXPECT_EQ(number(QStringLiteral("select total(HJJE) from wxsj_rhz where KID = '3' and LM = 'RQ'")), 125);
}
} // namespace
