#include "posting_fixture.h"

#include "app_frame/keeping_roads.h"
#include "app_frame/tests/support/test_support.h"
#include "documents/audit.h"
#include "documents/posting_invariants.h"
#include "storage/business_day_sums.h"
#include "storage/database.h"
#include "storage/schema_upgrade.h"

#include <QFile>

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

// While the day sums are being filled after an upgrade, they are checked as
// far as they are filled: the documents beyond are no fault, a figure changed
// behind the triggers' back below the mark is.
TEST_F(RunningFiguresTest, day_sums_being_filled_are_checked_as_far_as_they_are_filled)
{
    exec(QStringLiteral("insert into wxsj (ID, BH, KID, RQ, HJJE) values (700, 'XS700', '3', ?1, 120), "
                        "(701, 'XS701', '3', ?1, 30)"),
         {kDate});
    ASSERT_TRUE(g_database.begin_transaction());
    for (const QString& sql : business_day_sums_fill_later_sql())
        ASSERT_TRUE(g_database.execute(sql)) << sql.toStdString();
    ASSERT_TRUE(g_database.commit_transaction());
    ASSERT_FALSE(fill_business_day_sums_slice(g_database, number(QStringLiteral("select count(*) from wxsj where ID <= 700"))).failed);
    ASSERT_EQ(number(QStringLiteral("select ID from wxsj_rhz_tc")), 700);
    EXPECT_INVARIANTS_HOLD();
    exec(QStringLiteral("update wxsj_rhz set HJJE = HJJE + 5 where KID = '3' and LM = 'RQ'"));
    EXPECT_EQ(check_posting_invariants(),
              QStringList{QStringLiteral("wxsj_rhz KID=3 LM=RQ RQ=%1 HJJE: kept 125, the rows give 120").arg(kDate)});
}
// A file of the previous release whose audits left its stock rows 0.43 above
// the stock-value account: the start-up upgrade records that as an opening
// adjustment, the checker passes right after it, and a change of 0.43 made
// afterwards is named.
TEST_F(RunningFiguresTest, an_older_files_stock_value_difference_is_recorded_at_its_upgrade_and_a_new_one_is_named)
{
    g_database.close();
    ASSERT_TRUE(make_older_database(database_file_path()));
    ASSERT_TRUE(g_database.open(database_file_path()));
    const QString part = add_part(QStringLiteral("10"));
    set_opening_stock(part, kWarehouse, QStringLiteral("1"), QStringLiteral("10"));
    exec(QStringLiteral("update pjkc set Price=10.43 where PJID=?"), {part});
    // The sum and the row.
    ASSERT_EQ(check_posting_invariants().size(), 2);

    record_inherited_stock_value_at_upgrade();
    ASSERT_TRUE(upgrade_system_database());
    EXPECT_INVARIANTS_HOLD();
    EXPECT_EQ(value(QStringLiteral("select JE from kcjz_tz")), QStringLiteral("0.43"));
    EXPECT_TRUE(prompts->texts().isEmpty());

    exec(QStringLiteral("update pjkc set Price=10.86 where PJID=?"), {part});
    const QStringList problems = check_posting_invariants();
    ASSERT_EQ(problems.size(), 1);
    EXPECT_TRUE(problems[0].startsWith(QStringLiteral("stock value 10.86:"))) << problems[0].toStdString();
    EXPECT_TRUE(problems[0].contains(QStringLiteral("0.43 of it inherited from an older release")));
    EXPECT_NEAR(unexplained_stock_value_difference(), 0.43, 1e-9);

    // An up-to-date file is not upgraded again: nothing more is recorded.
    ASSERT_TRUE(upgrade_system_database());
    EXPECT_EQ(count(QStringLiteral("select count(*) from kcjz_tz")), 1);
}

// A backup of the previous release (no schema generation recorded) whose
// stock rows stand 0.43 above the stock-value account and whose staff holding
// is below zero, brought up as a restore does and started: what it brought is
// recorded once, item by item, and named as inherited; a fault made after is
// named as new, and a later upgrade records nothing more.
TEST_F(RunningFiguresTest, a_restored_previous_release_backup_has_what_it_brought_recorded_once_as_inherited)
{
    const QString part = add_part(QStringLiteral("10"));
    set_opening_stock(part, kWarehouse, QStringLiteral("1"), QStringLiteral("10"));
    exec(QStringLiteral("update pjkc set Price=10.43 where PJID=?"), {part});
    exec(QStringLiteral("insert into ygpjkc (YGID, PJID, KFID, Qty, Price) values (?, ?, ?, -2, 0)"),
         {kStaff, part, kWarehouse});
    exec(QStringLiteral("drop table sjjg"));
    const QStringList brought = check_posting_invariants();
    ASSERT_GE(brought.size(), 3);
    g_database.close();
    const QString backup = home_path(QStringLiteral("previous.wak"));
    ASSERT_TRUE(QFile::copy(database_file_path(), backup));
    ASSERT_TRUE(upgrade_database_file(backup).done());
    ASSERT_TRUE(QFile::remove(database_file_path()));
    ASSERT_TRUE(QFile::copy(backup, database_file_path()));
    ASSERT_TRUE(g_database.open(database_file_path()));

    record_inherited_stock_value_at_upgrade();
    ASSERT_TRUE(upgrade_system_database());
    EXPECT_TRUE(prompts->texts().isEmpty()) << prompts->texts().join(QLatin1Char('/')).toStdString();
    EXPECT_EQ(value(QStringLiteral("select JE from kcjz_tz")), QStringLiteral("0.43"));
    const QStringList inherited = check_posting_invariants();
    // The stock value and its row's value are the inherited difference; the rest is named as inherited.
    ASSERT_EQ(inherited.size(), brought.size() - 2) << inherited.join(QStringLiteral(" | ")).toStdString();
    for (const QString& problem : inherited)
        EXPECT_TRUE(problem.startsWith(QStringLiteral("inherited from an older release: "))) << problem.toStdString();
    const int recorded = count(QStringLiteral("select WT from jcwt"));
    EXPECT_EQ(recorded, inherited.size());

    // A new fault, then an upgrade: the fault is named as new, nothing more is recorded.
    exec(QStringLiteral("update ygpjkc set Qty=-3 where PJID=?"), {part});
    exec(QStringLiteral("drop index pjkc_KFID"));
    ASSERT_TRUE(upgrade_system_database());
    EXPECT_EQ(value(QStringLiteral("select count(*) from sqlite_master where name='pjkc_KFID'")), QStringLiteral("1"));
    EXPECT_EQ(count(QStringLiteral("select WT from jcwt")), recorded);
    EXPECT_EQ(value(QStringLiteral("select JE from kcjz_tz")), QStringLiteral("0.43"));
    const QStringList after = check_posting_invariants();
    EXPECT_FALSE(after.filter(QStringLiteral("Qty: -3, below zero")).isEmpty());
    for (const QString& problem : after.filter(QStringLiteral("Qty: -3")))
        EXPECT_FALSE(problem.startsWith(QStringLiteral("inherited"))) << problem.toStdString();
}

// Sixty purchases of 1 at 0.333: each moves its row by the 0.33 its audit
// books, so the rows and the books agree to the cent with no allowance, and
// a cent added to one booked row is named.
TEST_F(RunningFiguresTest, the_stock_value_rule_allows_not_a_cent)
{
    const QString part = add_part(QStringLiteral("0.333"));
    for (int i = 0; i < 60; ++i) {
        const QString purchase = add_document(kPurchase, QStringLiteral("0.33"), QStringLiteral("0"));
        ASSERT_TRUE(save_line(purchase, kPurchase, part, QStringLiteral("1"), QStringLiteral("0.333")));
        ASSERT_TRUE(audit_document(audit_request(purchase, QStringLiteral("0.33"), QStringLiteral("0"), QStringLiteral("0"))));
    }
    ASSERT_NEAR(number(QStringLiteral("select total(JE) from djfygl where ZHID='39'")), 19.80, 1e-6);
    ASSERT_NEAR(number(QStringLiteral("select Total from pjkc where PJID=?"), {part}), 19.80, 1e-6);
    EXPECT_INVARIANTS_HOLD();
    exec(QStringLiteral("update djfygl set JE=JE+0.01 where ID=(select max(ID) from djfygl where ZHID='39')"));
    // The stock-value rule names it (and so does the rule that holds the
    // purchase's rows to its amount).
    const QStringList problems = check_posting_invariants();
    ASSERT_EQ(problems.filter(QStringLiteral("stock value 19.80:")).size(), 1)
        << problems.join(QStringLiteral(" | ")).toStdString();
    EXPECT_TRUE(prompts->texts().isEmpty());
}

// Value moved from one stock row into another, the sums unchanged: the rule
// that compares every row with what its lines put in names both rows.
TEST_F(RunningFiguresTest, value_moved_between_rows_is_named_though_the_sums_agree)
{
    const QString a = add_part(QStringLiteral("10"));
    const QString b = add_part(QStringLiteral("10"));
    for (const QString& part : {a, b})
        ASSERT_TRUE(save_line(add_document(kPurchase), kPurchase, part, QStringLiteral("4"), QStringLiteral("10")));
    EXPECT_INVARIANTS_HOLD();
    exec(QStringLiteral("update pjkc set Price=Price+2.5,Total=Total+10 where PJID=?"), {a});
    exec(QStringLiteral("update pjkc set Price=Price-2.5,Total=Total-10 where PJID=?"), {b});
    EXPECT_EQ(check_posting_invariants(),
              QStringList({QStringLiteral("pjkc PJID=%1 KFID=%2 value: 10.00 apart from what its lines and booked rows put in")
                               .arg(a, kWarehouse),
                           QStringLiteral("pjkc PJID=%1 KFID=%2 value: -10.00 apart from what its lines and booked rows put in")
                               .arg(b, kWarehouse)}));
}

} // namespace
