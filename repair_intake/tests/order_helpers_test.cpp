/*
 * Checks the order form's helper functions against rows inserted into the test database. It covers
 * the padded text of a customer list item, the customer lookup, and the conditions that find past
 * orders by name, phone or serial. It also covers the start date of the serial history, the phrase
 * lists filtered by class, brand and category, and the HTML details text built from the column
 * layout. Each history condition is run through numbers_found, which returns the BH of every
 * matching wxsj row in ID order, so each expected list follows insertion order.
 */
#include "repair_fixture.h"

#include "app_frame/column_definition.h"
#include "repair_intake/order_helpers.h"
#include "storage/database.h"

#include <QDate>

namespace {

// The BH of the orders a condition finds, in ID order.
QStringList numbers_found(const SqlCondition& c)
{
    RecordSet rs;
    // The condition's text follows "where" and its values are bound to the statement. If the open
    // fails, the database's last error is printed with the failed expectation.
    EXPECT_TRUE(rs.open(QStringLiteral("select BH from wxsj where ") + c.text + QStringLiteral(" order by ID"), c.values))
        << g_database.last_error().toStdString();
    QStringList found;
    while (rs.next())
        found << rs.text(0);
    return found;
}

// Six Han characters, one more than fits in the ten bytes a customer item allows, as the first
// case shows.
const QString kSixCharacters = QStringLiteral("欧阳建国平安");

} // namespace

using OrderHelpers = RepairTest;

// The name is cut to the longest whole-character prefix of at most ten bytes, with a Han character
// counting two and an ASCII one. It is then padded with spaces to twelve columns, followed by the
// landline, a comma and the mobile. For example, "A欧阳建国平" is 11 bytes, so 平 is dropped, leaving 9
// bytes plus 3 spaces.
TEST_F(OrderHelpers, customer_item_cuts_or_pads_the_name_to_ten_bytes)
{
    const struct {
        QString name, expected;
    } cases[] = {
        {kSixCharacters, QStringLiteral("欧阳建国平  0571-1,139")},
        {QStringLiteral("王五"), QStringLiteral("王五        0571-1,139")},
        {QStringLiteral("Li王"), QStringLiteral("Li王        0571-1,139")},
        {QStringLiteral("ABCDEFGHIJKL"), QStringLiteral("ABCDEFGHIJ  0571-1,139")},
        {QStringLiteral("A欧阳建国平"), QStringLiteral("A欧阳建国   0571-1,139")},  // no half character
    };
    for (const auto& c : cases)
        EXPECT_EQ(customer_helper_text(c.name, QStringLiteral("0571-1"), QStringLiteral("139")), c.expected) << c.name.toStdString();
}

TEST_F(OrderHelpers, customer_helper_lists_at_most_100_customers_holding_the_text)
{
    // 120 names holding 王, so the cap of 100 entries shows.
    for (int i = 0; i < 120; ++i)
        exec("insert into khsj (MC, GDDH, YDDH) values (?, '', '')", {QStringLiteral("王客户%1").arg(i)});
    // Each pair differs only where the sought text has % or _. Finding just one of a pair shows
    // those characters match only themselves.
    exec("insert into khsj (MC, GDDH, YDDH) values ('100%纯', '1', '2'), ('100x纯', '', ''), ('a_b', '', ''), ('axb', '', '')");
    QList<HelperEntry> entries;
    ASSERT_TRUE(customer_helper_entries(QStringLiteral("王"), entries));
    EXPECT_EQ(entries.size(), 100);
    ASSERT_TRUE(customer_helper_entries(QStringLiteral("0%"), entries));
    ASSERT_EQ(entries.size(), 1);
    // Built as customer_helper_text builds it: '100%纯' is 6 bytes, padded to 12, then the landline
    // 1, a comma and the mobile 2.
    EXPECT_EQ(entries[0].text, QStringLiteral("100%纯      1,2"));
    ASSERT_TRUE(customer_helper_entries(QStringLiteral("a_"), entries));
    ASSERT_EQ(entries.size(), 1);
    // A pasted 10 kB name is sought like any other.
    ASSERT_TRUE(customer_helper_entries(QString(10000, QChar(u'王')), entries));
    EXPECT_TRUE(entries.isEmpty());
}

TEST_F(OrderHelpers, history_conditions_find_exactly_the_orders_holding_the_text)
{
    // 'O''Brien' is the SQL quoting of O'Brien. Each wildcard row has a twin with x in its place,
    // and the emoji rows hold a character outside the 16-bit range, which must match as one unit.
    exec("insert into wxsj (KID, BH, KHXM, GDDH, YDDH) values "
         "('1', 'Q', 'O''Brien', '021-5_1', ''), ('1', 'P', '100%纯', '', '139%88'), ('1', 'X', '100x纯', '021-5x1', '13988'),"
         "('1', 'U', 'a_b', '', ''), ('1', 'V', 'axb', '', ''), ('1', 'E', '😀李', '', '😀1'), ('1', 'L', '李', '', '')");
    const struct {
        SqlCondition condition;
        QStringList expected;
    } cases[] = {
        {history_by_name(QStringLiteral("'")), {"Q"}},
        {history_by_name(QStringLiteral("0%")), {"P"}},
        {history_by_name(QStringLiteral("a_")), {"U"}},
        {history_by_name(QStringLiteral("😀")), {"E"}},
        {history_by_name(QStringLiteral("李")), {"E", "L"}},
        {history_by_phone(QStringLiteral("5_")), {"Q"}},
        {history_by_phone(QStringLiteral("9%")), {"P"}},
        {history_by_phone(QStringLiteral("988")), {"X"}},  // the mobile
        {history_by_phone(QStringLiteral("5x")), {"X"}},   // the landline
        {history_by_phone(QStringLiteral("😀")), {"E"}},
        {history_by_name(QString(10000, QChar(u'李'))), {}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(numbers_found(c.condition), c.expected) << c.condition.values.value(0).toString().left(8).toStdString();
}

TEST_F(OrderHelpers, serial_history_starts_the_setting_days_before_the_business_date)
{
    // The business date as days since 1899-12-30 plus half a day. A setting of 30 gives 30 days
    // earlier, 2026-02-03; a setting that is no number, or none, gives the business date itself.
    const double day = static_cast<double>(QDate(1899, 12, 30).daysTo(QDate(2026, 3, 5))) + 0.5;
    EXPECT_EQ(serial_history_start(day, QStringLiteral("30")), QStringLiteral("2026-02-03"));
    EXPECT_EQ(serial_history_start(day, QStringLiteral("自定义")), QStringLiteral("2026-03-05"));
    EXPECT_EQ(serial_history_start(day, QString()), QStringLiteral("2026-03-05"));

    // A lies on the start date and is found, and B falls the day before. C is the order asked from
    // and is left out. D has another kind and SN1 in both serial columns yet is listed once, and
    // E's SN10 is no match for SN1.
    exec("insert into wxsj (KID, BH, JH1, JH2, RQ) values ('1', 'A', 'SN1', '', '2026-02-03 08:00'),"
         " ('1', 'B', 'SN1', '', '2026-02-02 18:00'), ('1', 'C', 'SN1', '', '2026-03-01 10:00'),"
         " ('2', 'D', 'SN1', 'SN1', '2026-03-01 10:00'), ('1', 'E', 'SN10', '', '2026-03-01 10:00')");
    EXPECT_EQ(numbers_found(history_by_serial(false, QStringLiteral("SN1"), QStringLiteral("C"), QStringLiteral("2026-02-03"))),
              (QStringList{"A", "D"}));
    // With the flag set, only D remains.
    EXPECT_EQ(numbers_found(history_by_serial(true, QStringLiteral("SN1"), QStringLiteral("C"), QStringLiteral("2026-02-03"))),
              (QStringList{"D"}));
}

TEST_F(OrderHelpers, phrase_lists_follow_the_class_and_the_allowed_brand_and_category)
{
    // Emptied first, so the lists hold only the five rows below.
    exec("delete from wxxm");
    exec("insert into wxxm (ID, MC, LBBM, PPID, LBID) values (1, '不制冷', '1030', '7', '3'), (2, '不制热', '1030', '8', '3'),"
         " (3, '不开机', '1030', '7', '4'), (4, '不通电', '1015', '7', '3'), (5, '不锈', '1035', '8', '4')");
    const HelperMember& symptom = kHelperMembers[3];
    const HelperMember& overdue = kHelperMembers[6];
    const auto names = [](const HelperMember& m, const SqlCondition& c) {
        QList<HelperEntry> entries;
        EXPECT_TRUE(helper_entries(QString::fromUtf16(m.table), c, entries));
        QStringList out;
        for (const HelperEntry& e : entries)
            out << e.text;
        return out;
    };
    // The symptom member lists only class 1030, so the 1015 and 1035 rows stay out. Asking brand 7
    // with the first flag drops the brand-8 row; setting both flags also drops the category-4 row.
    EXPECT_EQ(names(symptom, helper_condition(symptom, QStringLiteral("不"))), (QStringList{"不制冷", "不制热", "不开机"}));
    EXPECT_EQ(names(symptom, helper_condition(symptom, QStringLiteral("不"), "7", "3", true, false)),
              (QStringList{"不制冷", "不开机"}));
    EXPECT_EQ(names(symptom, helper_condition(symptom, QStringLiteral("不"), "7", "3", true, true)), (QStringList{"不制冷"}));
    EXPECT_EQ(names(symptom, helper_condition(symptom, QStringLiteral("不"), "", "", true, true)).size(), 3);  // none chosen
    // The member at index 6 lists its class-1035 row even though brand 7 and category 3 are asked
    // and the row has 8 and 4, so that member applies neither filter.
    EXPECT_EQ(names(overdue, helper_condition(overdue, QStringLiteral("不"), "7", "3", true, true)), (QStringList{"不锈"}));
    EXPECT_TRUE(names(symptom, helper_condition(symptom, QStringLiteral("无此"))).isEmpty());
}

TEST_F(OrderHelpers, details_list_the_layout_fields_five_to_a_line_with_the_staff_name)
{
    // The layout key of wxsj. Its existing rows are taken out of the details first, so only the
    // six rows marked '*' below appear, in PX order.
    const QString set = column_set_key(QStringLiteral("wxsj"));
    ASSERT_FALSE(set.isEmpty());
    exec("update zdylm set LPZXS='' where KID=?", {set});
    const char* layout[][2] = {{"单号", "BH"}, {"客户", "KHXM"}, {"受理", "YGID"}, {"品牌", "DQPP"}, {"类别", "DQLB"}, {"机号", "JH1"}};
    int px = 0;
    for (auto& [caption, column] : layout)
        exec("insert into zdylm (KID, YMC, LM, SZMC, LK, XS, PX, LPZXS) values (?, ?, ?, ?, '80', '', ?, '*')",
             {set, QString::fromUtf8(column), QString::fromUtf8(column), QString::fromUtf8(caption), ++px});
    // Order 112 shares the digits of 12, so only an exact ID match keeps its fields out of the
    // text.
    exec("insert into wxsj (ID, KID, BH, KHXM, YGID, DQPP, DQLB, JH1) values (12, '1', 'WX12', '<陈>', '2', '海鸥', '冰箱', 'S9'),"
         " (112, '1', 'WX112', '别人', '', '', '', '')");
    QString text;
    ASSERT_TRUE(order_details_text(QStringLiteral("12"), text));
    // Each field is its caption, a full-width colon and its bold value followed by four spaces,
    // with a double break after the fifth. The staff ID 2 shows as its name, and <陈> is
    // HTML-escaped.
    EXPECT_EQ(text, QStringLiteral("单据详细信息（双击退出）：<br><br><hr color=red><br>"
                                   "单号：<b>WX12</b>    客户：<b>&lt;陈&gt;</b>    受理：<b>李四</b>    品牌：<b>海鸥</b>    "
                                   "类别：<b>冰箱</b>    <br><br>机号：<b>S9</b>    "));
}
