/*
 * Tests the account book functions against the finance fixture's database, recording message boxes
 * in prompts. They cover balances (opening amount plus every posting), period ledgers with their
 * opening balance, lines and net, sums of subject postings, the ledger hand-over globals, refusing
 * accounts by the 912 rights, the money-kind rule for category 4101, and the parsing of money and
 * number inputs. Several cases pass text containing SQL fragments and expect an empty result and
 * no message.
 */
#include "finance_fixture.h"

#include "app_frame/session.h"
#include "finance/account_books.h"
#include "storage/database.h"

namespace {

using AccountBooks = FinanceTest;

TEST_F(AccountBooks, balance_is_opening_amount_plus_every_ledger_row)
{
    // An account code with neither an opening amount nor postings gives "0", whereas the opening
    // sum alone returns an empty string when no qc row matches.
    EXPECT_EQ(account_balance(QStringLiteral("1001001")), QStringLiteral("0"));
    EXPECT_EQ(sum_opening_field(QStringLiteral("SL"), QStringLiteral("ZHID"), kCash), QString());

    set_opening(kCash, 500);
    post(kCash, 200, QStringLiteral("2026-01-05"));
    // Balances ignore dates: 500 opening + 200 - 50 = 650, and the 999 posted to account "1" is
    // excluded.
    post(kCash, -50, QStringLiteral("2027-01-05"));  // no date limit
    post(QStringLiteral("1"), 999, QStringLiteral("2026-01-05"));
    EXPECT_EQ(sum_opening_field(QStringLiteral("SL"), QStringLiteral("ZHID"), kCash), QStringLiteral("500"));
    EXPECT_EQ(account_balance(QStringLiteral("1001001")), QStringLiteral("650"));
    EXPECT_EQ(subject_balance(kCash), QStringLiteral("650"));

    // Large amounts to the cent, and sums of cents without binary residue.
    post(kCash, 1234567.89 - 650, QStringLiteral("2026-02-01"));
    EXPECT_EQ(account_balance(QStringLiteral("1001001")), QStringLiteral("1234567.89"));
    const QString other = FinanceTest::add_subject(QStringLiteral("1001002"), QStringLiteral("零钱"), QStringLiteral("1"));
    post(other, 0.1, QStringLiteral("2026-02-01"));
    post(other, 0.2, QStringLiteral("2026-02-01"));
    EXPECT_EQ(subject_balance(other), QStringLiteral("0.3"));
    EXPECT_TRUE(prompts->texts().isEmpty());
}

TEST_F(AccountBooks, opening_field_takes_only_columns_of_qc)
{
    set_opening(kCash, 500);
    // A value with a quote, a field name carrying SQL, and a condition column that is an
    // expression are each refused with an empty result instead of being summed, and no message box
    // appears.
    EXPECT_EQ(sum_opening_field(QStringLiteral("SL"), QStringLiteral("ZHID"), QStringLiteral("283' or '1'='1")), QString());
    EXPECT_EQ(sum_opening_field(QStringLiteral("SL) from qc --"), QStringLiteral("ZHID"), kCash), QString());
    EXPECT_EQ(sum_opening_field(QStringLiteral("SL"), QStringLiteral("ZHID=ZHID or ZHID"), kCash), QString());
    EXPECT_TRUE(prompts->texts().isEmpty());
}

TEST_F(AccountBooks, ledger_gives_the_balance_before_the_period_lines_and_net)
{
    exec(QStringLiteral("insert into wxsj (ID, BH, KID, YGID) values (40, 'SK0001', '96', '2')"));
    exec(QStringLiteral("insert into klb (ID, MC, XT) values (96, '收款单', '1')"));
    post(kCash, 200, QStringLiteral("2026-02-27"));
    post(kCash, -50, QStringLiteral("2026-02-28 18:00"));
    const QString first = post(kCash, 300, QStringLiteral("2026-03-01"), QStringLiteral("40"), QStringLiteral("96"));
    post(QStringLiteral("1"), 77, QStringLiteral("2026-03-02"));
    post(kCash, -120, QStringLiteral("2026-03-31 23:59"), QStringLiteral("41"));  // document missing
    post(kCash, 5, QStringLiteral("2026-04-01"));                                 // after the period

    const AccountLedger ledger =
        read_account_ledger(kCash, QStringLiteral("2026-03-01"), QStringLiteral("2026-03-31 23:59"), QStringLiteral("1000"));
    // balance_before is the given opening "1000" plus the postings before the period (200 - 50),
    // giving 1150; the total is the period's net, 300 - 120 = 180.
    EXPECT_DOUBLE_EQ(ledger.balance_before, 1150);
    EXPECT_DOUBLE_EQ(ledger.total, 180);
    // The 77 on account "1" and the 5 on April 1 are excluded; the posting at 23:59 on the end
    // date is included.
    ASSERT_EQ(ledger.lines.size(), 2);
    EXPECT_EQ(ledger.lines[0].id, first);
    EXPECT_EQ((QStringList{ledger.lines[0].date, ledger.lines[0].number, ledger.lines[0].kind, ledger.lines[0].account,
                           ledger.lines[0].handler}),
              (QStringList{"2026-03-01", "SK0001", "收款单", "现金", "李四"}));
    // A line whose document (41) has no wxsj row still appears with its amount, but its number,
    // kind and handler are empty.
    EXPECT_EQ((QStringList{ledger.lines[1].number, ledger.lines[1].kind, ledger.lines[1].handler}),
              (QStringList{"", "", ""}));
    EXPECT_DOUBLE_EQ(ledger.lines[1].amount, -120);

    const AccountLedger empty = read_account_ledger(kCash, QStringLiteral("2026-05-01"),
                                                    QStringLiteral("2026-05-31 23:59"), QString());
    // For May, with no opening: 200 - 50 + 300 - 120 + 5 = 335 before the period, and no lines.
    EXPECT_DOUBLE_EQ(empty.balance_before, 335);
    EXPECT_TRUE(empty.lines.isEmpty());
    EXPECT_DOUBLE_EQ(empty.total, 0);
}

TEST_F(AccountBooks, subject_postings_cover_the_end_day_and_are_empty_without_rows)
{
    const QString subject = add_subject(QStringLiteral("6051001"), QStringLiteral("维修收入"), QStringLiteral("3"));
    const QString from = QStringLiteral("2026-03-01");
    const QString to = QStringLiteral("2026-03-31 23:59");
    EXPECT_EQ(sum_subject_postings(subject, from, to), QString());
    post(subject, 50, QStringLiteral("2026-02-28"));
    post(subject, 12.5, QStringLiteral("2026-03-01"));
    post(subject, 30, QStringLiteral("2026-03-31 23:59"));
    post(subject, 7, QStringLiteral("2026-04-01"));
    // Only the March postings, 12.5 and 30 (the latter at the end day's 23:59), are summed; the 50
    // in February and the 7 in April are excluded.
    EXPECT_EQ(sum_subject_postings(subject, from, to), QStringLiteral("42.5"));
    EXPECT_EQ(sum_subject_postings(subject + QStringLiteral("' or '1'='1"), from, to), QString());
}

TEST_F(AccountBooks, ledger_hand_over_carries_account_range_and_opening)
{
    set_opening(kCash, 80);
    g_date_range_from = QStringLiteral("2026-03-01");
    g_date_range_to = QStringLiteral("2026-03-31 23:59");
    hand_over_ledger(kCash);
    EXPECT_EQ(g_ledger_account_id, kCash);
    EXPECT_EQ(g_ledger_opening_amount, QStringLiteral("80"));
    // The hand-over writes the account, its qc opening amount and a condition combining the global
    // date range with the account ID, for the ledger window to read.
    EXPECT_EQ(g_ledger_condition, QStringLiteral("RQ>='2026-03-01' and RQ<='2026-03-31 23:59' and ZHID ='283'"));
}

TEST_F(AccountBooks, accounts_refused_by_their_912_right)
{
    // The family limited, an account the text does not carry is refused too:
    // the boxes the rights editor writes for every account, two of them unticked.
    RecordSet rs;
    ASSERT_TRUE(rs.open(QStringLiteral("select ID from kjkm")));
    QString ticked = QStringLiteral("#");
    while (rs.next())
        ticked += QStringLiteral("912") + rs.text(0)
                  + (rs.text(0) == QLatin1String("283") || rs.text(0) == QLatin1String("19") ? QStringLiteral("=0#")
                                                                                            : QStringLiteral("=1#"));
    rs.close();
    g_operator_rights = ticked;
    EXPECT_EQ(refused_account_ids(), (QSet<QString>{QStringLiteral("283"), QStringLiteral("19")}));
}

TEST_F(AccountBooks, money_kinds_of_category_4101_must_post_account_amounts)
{
    struct Case {
        const char16_t* category;
        const char16_t* posts;
        bool ok;
    };
    for (const Case& c : {Case{u"4101", u"真", true}, Case{u"4101", u"假", false}, Case{u"4101", u"", false},
                          Case{u"3101", u"假", true}, Case{u"7101", u"", true}}) {
        prompts->shown.clear();
        DocumentKind kind;
        // Only fields 8 (posts account amounts) and 9 (category) are set; a kind of category 4101
        // passes only when field 8 is "真", while other categories pass regardless.
        kind[8] = QString::fromUtf16(c.posts);
        kind[9] = QString::fromUtf16(c.category);
        EXPECT_EQ(validate_money_kind(kind), c.ok) << QString::fromUtf16(c.category).toStdString();
        if (c.ok) {
            EXPECT_TRUE(prompts->texts().isEmpty());
        } else {
            ASSERT_EQ(prompts->shown.size(), 1u);
            EXPECT_EQ(prompts->shown[0].text, QStringLiteral("收付类单据，必须核算帐户金额！"));
            EXPECT_EQ(prompts->shown[0].title, QStringLiteral("单据设置出错"));
        }
    }
}

TEST_F(AccountBooks, money_input_takes_plain_amounts_within_a_billion)
{
    struct Case {
        QString text;
        std::optional<double> value;
        QString fault;  // why a refused text is refused
    };
    // Accepted amounts are plain decimals below one billion in absolute value, with at most two
    // significant decimals (trailing zeros allowed, so "100.010" is 100.01) and leading or
    // trailing spaces trimmed; an empty text reads as 0.
    const QList<Case> cases{
        {"", 0.0},
        {" 12.5 ", 12.5},
        {"-3", -3.0},
        {"999999999.99", 999999999.99},
        {"-999999999.99", -999999999.99},
        {".5", 0.5},
        {"5.", 5.0},
        {"100.010", 100.01},
        {"100.005", std::nullopt, "小数位数过多"},
        {"0.005", std::nullopt, "小数位数过多"},
        {"-0.001", std::nullopt, "小数位数过多"},
        {".", std::nullopt, "不是数字"},
        {"1000000000", std::nullopt, "数值过大"},
        {"abc", std::nullopt, "不是数字"},
        {"12a", std::nullopt, "不是数字"},
        {"1e5", std::nullopt, "不是数字"},
        {"1,000", std::nullopt, "不是数字"},
        {"'", std::nullopt, "不是数字"},
        {"nan", std::nullopt, "不是数字"},
        {QStringLiteral("😀"), std::nullopt, "不是数字"},
        {QString(10240, QLatin1Char('9')), std::nullopt, "数值过大"},
    };
    for (const Case& c : cases) {
        prompts->shown.clear();
        // Each refusal shows one message naming the field and the reason; an accepted text shows
        // nothing.
        const std::optional<double> got = read_money_input(c.text, QStringLiteral("收款金额"));
        EXPECT_EQ(got, c.value) << c.text.left(20).toStdString();
        EXPECT_EQ(prompts->texts(),
                  c.value ? QStringList()
                          : QStringList{QStringLiteral("金额输入有误：收款金额（") + c.fault + QStringLiteral("）")})
            << c.text.left(20).toStdString();
    }
    // Quantities and unit prices take more decimals, within the same limits.
    prompts->shown.clear();
    // read_number_input takes the third decimal that read_money_input refuses, but still rejects
    // exponent notation with the same message format.
    EXPECT_EQ(read_number_input(QStringLiteral("1.005"), QStringLiteral("成本单价")), 1.005);
    EXPECT_EQ(read_number_input(QStringLiteral("1e5"), QStringLiteral("成本单价")), std::nullopt);
    EXPECT_EQ(prompts->texts(), QStringList{QStringLiteral("金额输入有误：成本单价（不是数字）")});
}

} // namespace
