// The master records a document names: a save refuses one that is gone, and
// the checker names rows left naming one, and holdings below zero.

#include "posting_fixture.h"

#include "documents/named_records.h"
#include "documents/posting_invariants.h"
#include "storage/database.h"

namespace {

// Adds nothing to PostingTest. The tests use its part, stock, document and line helpers.
class NamedRecords : public PostingTest {};

TEST_F(NamedRecords, a_save_is_refused_naming_the_first_record_that_is_gone)
{
    const QString part = add_part(QStringLiteral("10"));
    set_opening_stock(part, kWarehouse, QStringLiteral("5"), QStringLiteral("10"));
    const QString sale = add_document(kSale, QStringLiteral("40"));
    ASSERT_TRUE(save_line(sale, kSale, part, QStringLiteral("1"), QStringLiteral("40")));
    const QString second = add_part(QStringLiteral("20"));
    set_opening_stock(second, kWarehouse, QStringLiteral("5"), QStringLiteral("20"));
    ASSERT_TRUE(save_line(sale, kSale, second, QStringLiteral("1"), QStringLiteral("40")));
    // With every named record present, the check passes silently.
    EXPECT_TRUE(document_records_exist(sale));
    EXPECT_TRUE(prompts->texts().isEmpty());

    struct Case {
        QString gone;  // the delete another computer made
        QString refusal;
    };
    const Case cases[] = {
        {QStringLiteral("delete from pjsj where ID=%1").arg(second),
         QStringLiteral("第2行的配件（ID=%1）已被其他电脑删除，不能保存！").arg(second)},
        {QStringLiteral("delete from kfsj where ID=%1").arg(kWarehouse),
         QStringLiteral("仓库（ID=%1）已被其他电脑删除，不能保存！").arg(kWarehouse)},
        {QStringLiteral("delete from khsj where ID=%1").arg(kPartner),
         QStringLiteral("往来单位（ID=%1）已被其他电脑删除，不能保存！").arg(kPartner)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.gone.toStdString());
        // Each deletion runs inside a savepoint and is rolled back afterwards, so every case
        // starts from the complete set of records. Release then ends the savepoint.
        exec(QStringLiteral("savepoint gone"));
        exec(c.gone);
        // Earlier boxes are cleared so that exactly this case's single refusal is compared.
        prompts->shown.clear();
        EXPECT_FALSE(document_records_exist(sale));
        EXPECT_EQ(prompts->texts(), QStringList{c.refusal});
        exec(QStringLiteral("rollback to gone"));
        exec(QStringLiteral("release gone"));
    }
}

// check_posting_invariants returns one text per problem. Only the presence of the expected lines
// is checked, so other entries may also be present.
TEST_F(NamedRecords, the_checker_names_rows_of_records_that_are_gone_and_holdings_below_zero)
{
    const QString part = add_part(QStringLiteral("10"));
    set_opening_stock(part, kWarehouse, QStringLiteral("5"), QStringLiteral("10"));
    const QString sale = add_document(kSale, QStringLiteral("40"));
    ASSERT_TRUE(save_line(sale, kSale, part, QStringLiteral("2"), QStringLiteral("40")));
    // A hand-written djfygl row gives the account a referencing row, so deleting the account below
    // leaves a row the checker can name.
    exec(QStringLiteral("insert into djfygl (DJID, ZHID, DWID, KID, RQ, JE) values (?, ?, ?, ?, ?, 0)"),
         {sale, kAccount, kPartner, QString::number(kSale), kDate});
    EXPECT_INVARIANTS_HOLD();

    exec(QStringLiteral("delete from pjsj where ID=?"), {part});
    exec(QStringLiteral("delete from kjkm where ID=?"), {kAccount});
    exec(QStringLiteral("delete from khsj where ID=?"), {kPartner});
    // This stock row holds -2, which the checker must report with its PJID, KFID and YGID keys.
    exec(QStringLiteral("insert into ygpjkc (YGID, PJID, KFID, Qty, Price) values (?, '1', ?, -2, 0)"),
         {kStaff, kWarehouse});
    exec(QStringLiteral("insert into qc (PJID, KFID, SL) values ('1', ?, 0)"), {kWarehouse});
    // The checker runs once after all the damage, so one list must carry every problem.
    const QStringList problems = check_posting_invariants();
    for (const QString& expected :
         {QStringLiteral("wxmx PJID=%1: 1 rows name a pjsj row that does not exist").arg(part),
          QStringLiteral("pjkc PJID=%1: 1 rows name a pjsj row that does not exist").arg(part),
          QStringLiteral("djfygl ZHID=%1: 1 rows name a kjkm row that does not exist").arg(kAccount),
          QStringLiteral("wxsj DWID=%1: 1 rows name a khsj row that does not exist").arg(kPartner),
          QStringLiteral("ygpjkc PJID=1 KFID=%1 YGID=%2 Qty: -2, below zero").arg(kWarehouse, kStaff)})
        EXPECT_TRUE(problems.contains(expected)) << expected.toStdString() << " not in " << problems.join('\n').toStdString();
}

TEST_F(NamedRecords, the_checker_names_rows_of_a_staff_member_who_is_gone_by_the_kind_of_counterparty)
{
    const QString part = add_part(QStringLiteral("10"));
    set_opening_stock(part, kWarehouse, QStringLiteral("5"), QStringLiteral("10"));
    // A loan to the staff member: he is its counterparty, its line's staff member and holds the parts.
    const QString loan = add_document(kStaffLoan, QString(), QString(), kStaff);
    ASSERT_TRUE(save_line(loan, kStaffLoan, part, QStringLiteral("2"), QStringLiteral("10")));
    EXPECT_INVARIANTS_HOLD();

    exec(QStringLiteral("delete from ygsj where ID=?"), {kStaff});
    // The filter keeps only missing-record problems. The exact list comparison then also fixes
    // their order.
    const QStringList problems = check_posting_invariants().filter(QStringLiteral("does not exist"));
    EXPECT_EQ(problems, (QStringList{QStringLiteral("wxmx TYGID=%1: 1 rows name a ygsj row that does not exist").arg(kStaff),
                                     QStringLiteral("wxsj DWID=%1: 1 rows name a ygsj row that does not exist").arg(kStaff),
                                     QStringLiteral("ygpjkc YGID=%1: 1 rows name a ygsj row that does not exist").arg(kStaff)}));
}

} // namespace
