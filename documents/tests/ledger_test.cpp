/*
 * Checks the ledger helpers on the PostingTest fixture: the shipped chart of accounts in kjkm,
 * adjust_balance and add_ledger_row. Each test writes through the fixture's exec and reads back
 * with value and count. It uses the fixture's constants such as kPartner and kDate. The prompts
 * recorder shows which message boxes the helpers raised.
 */
#include "posting_fixture.h"

#include "documents/ledger.h"
#include "storage/database.h"

using Ledger = PostingTest;

TEST_F(Ledger, shipped_chart_holds_the_fixed_accounts_and_the_classes)
{
    // Each of the nine fixed accounts must exist with XT '1'. The account ID is streamed so a
    // failure names it.
    for (FixedAccount account : {FixedAccount::PartnerIn, FixedAccount::PartnerOut, FixedAccount::Discount,
                                 FixedAccount::RepairRevenue, FixedAccount::RepairCost, FixedAccount::SalesRevenue,
                                 FixedAccount::SalesCost, FixedAccount::StockValue, FixedAccount::SalaryExpense})
        EXPECT_EQ(value(QStringLiteral("select XT from kjkm where ID=?"), {fixed_account_id(account)}),
                  QStringLiteral("1"))
            << fixed_account_id(account).toStdString();
    // Each of these BH codes must appear exactly once, so a lookup by code finds a single account.
    for (const char* code : {"1001", "1002", "6051", "6402"})
        EXPECT_EQ(count(QStringLiteral("select ID from kjkm where BH=?"), {QString::fromLatin1(code)}), 1) << code;
    // No fixed account is offered as a cash or bank account or as a subject; below
    // the classes stand the cash account 1001001 and a few ordinary income and
    // expense categories.
    EXPECT_EQ(value(QStringLiteral("select group_concat(ID||' '||BH) from kjkm where (BH like '1001%' or "
                                   "BH like '1002%' or BH like '6051%' or BH like '6402%') and ID > 4")),
              QStringLiteral("240 6051001,241 6051002,260 6402001,261 6402002,262 6402003,263 6402004,264 6402005,"
                             "283 1001001"));
    // No row with XT '1' may have FXMBH 3 or 4.
    EXPECT_EQ(count(QStringLiteral("select ID from kjkm where FXMBH in ('3', '4') and XT = '1'")), 0);
}

TEST_F(Ledger, balance_moves_in_the_given_direction)
{
    struct Case {
        const char* old_balance;
        const char* amount;
        const char* direction;
        double expected;
    };
    // 进 adds and 出 subtracts. An empty old balance counts as zero, so 出 30 leaves -30. The 0.1 +
    // 0.2 case checks the decimal result.
    const Case cases[] = {
        {"100", "30", "进", 130},
        {"100", "30", "出", 70},
        {"", "30", "出", -30},
        {"0.1", "0.2", "进", 0.3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.direction);
        // The balance is reset before each case, so the cases do not build on one another.
        exec(QStringLiteral("update khsj set YE=? where ID=?"), {QString::fromUtf8(c.old_balance), kPartner});
        ASSERT_TRUE(adjust_balance(QStringLiteral("khsj"), kPartner, QStringLiteral("YE"),
                                   QString::fromUtf8(c.amount), QString::fromUtf8(c.direction)));
        EXPECT_DOUBLE_EQ(partner_balance(), c.expected);
    }
    // The stored text is "0.3", not the long form of the binary double sum.
    EXPECT_EQ(value(QStringLiteral("select YE from khsj where ID=?"), {kPartner}), QStringLiteral("0.3"));
    // A successful adjustment raises no message box.
    EXPECT_TRUE(prompts->texts().isEmpty());
}

TEST_F(Ledger, balance_of_a_missing_row_or_column_fails_with_its_box)
{
    // Partner 999 has no row, so the call returns false and names the partner's ID instead of
    // reporting a query error.
    EXPECT_FALSE(adjust_balance(QStringLiteral("khsj"), QStringLiteral("999"), QStringLiteral("YE"),
                                QStringLiteral("30"), QStringLiteral("进")));
    // The partner another computer deleted is named, not reported as a database error.
    EXPECT_EQ(prompts->last_text(), QStringLiteral("往来单位（ID=999）已被其他电脑删除，不能保存！"));
    // kfsj row 1 has no usable YE for this update, so the failure surfaces as a query-error box
    // headed by the table name in brackets. Only that start is compared.
    EXPECT_FALSE(adjust_balance(QStringLiteral("kfsj"), QStringLiteral("1"), QStringLiteral("YE"),
                                QStringLiteral("30"), QStringLiteral("进")));
    EXPECT_TRUE(prompts->last_text().startsWith(QStringLiteral("  [kfsj] 数据查询出错啦！")));
}

TEST_F(Ledger, ledger_row_goes_to_the_ledger_or_to_the_drafts)
{
    const DocumentKind sale = load_document_kind(QString::number(kSale));
    // With no table argument, the row goes to djfygl. The negative amount is stored as given.
    ASSERT_TRUE(add_ledger_row(sale, QStringLiteral("7"), kDate, kPartner, kStaff, kAccount, kWarehouse,
                               QStringLiteral("-12.5"), QStringLiteral("备注")));
    ASSERT_TRUE(add_ledger_row(sale, QStringLiteral("7"), kDate, kPartner, kStaff, kAccount, kWarehouse,
                               QStringLiteral("3"), QString(), QStringLiteral("cg_djfygl")));
    // The columns follow the argument order: account, partner, staff and warehouse. KID comes from
    // the kind, not from an argument.
    EXPECT_EQ(value(QStringLiteral("select DJID||'|'||ZHID||'|'||DWID||'|'||YGID||'|'||KFID||'|'||KID||'|'||RQ||'|'||"
                                   "BZ||'|'||JE from djfygl")),
              QStringLiteral("7|1|1|2|1|902|2026-03-05|备注|-12.5"));
    // Only one row is in djfygl, because the second call, which named cg_djfygl, wrote there
    // instead.
    EXPECT_EQ(count(QStringLiteral("select ID from djfygl")), 1);
    EXPECT_EQ(value(QStringLiteral("select JE from cg_djfygl where DJID='7'")), QStringLiteral("3"));
}
