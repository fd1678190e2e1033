/*
 * Checks how a document kind's settings are written as text and that the document kinds stored in
 * klb agree with that text. KindSettings::text() writes fifteen "{key:value}" items.
 * money_direction derives the third item from the category code and the stock direction. The code
 * lookups turn counterparty and stock codes into table names. The shipped-kind tests read klb
 * through RecordSet and parse its SHWL column with a pattern built from kind_setting_key. They
 * also use load_document_kind and SQL LIKE searches on that same text.
 */
#include "app_frame/document_kind.h"
#include "app_frame/stored_records.h"
#include "app_frame/tests/support/test_support.h"
#include "documents/kind_settings.h"
#include "storage/database.h"

#include <QRegularExpression>

namespace {

class KindSettingsTest : public KorvelTest {};

// The money item is never set on s, yet text() writes 财务方向:出: money_direction("2101", "进") gives
// "出", as the next test lists. Unset flags come out as 假.
TEST_F(KindSettingsTest, saved_settings_hold_all_items_in_order)
{
    KindSettings s;
    s.name = QStringLiteral("进货单");
    s.stock_direction = QStringLiteral("进");
    s.counts_quantity = true;
    s.business_category = 2101;
    s.counterparty = 1;
    s.stock_table = 1;
    // Zero is written as 0, unlike the -1 that an unset list gets.
    s.linked_table = 0;
    s.enabled = true;
    EXPECT_EQ(s.text(), QStringLiteral("{单据名称:进货单}{保存表方向:进}{财务方向:出}{核算数量:真}{旧件:假}{核算成本:假}"
                                       "{核算账户金额:假}{禁止零仓库出仓:假}{往来业务类别:2101}{往来单位:1}{保存表:1}"
                                       "{联动表:0}{启用单据:真}{保存自动审核:假}{单号不能修改:假}"));

    // An editor without selections writes -1 for the lists.
    EXPECT_TRUE(KindSettings().text().contains(QStringLiteral("{往来业务类别:-1}{往来单位:-1}{保存表:-1}{联动表:-1}")));
}

// Per the cases, categories beginning 3, 4 or 7 keep the stock direction, while those beginning 1
// or 2, and the unset "-1", reverse it. For example, 2102 with 出 gives 进.
TEST_F(KindSettingsTest, money_direction_follows_the_category_family)
{
    // The fields are UTF-8 char literals, so each one goes through QString::fromUtf8 before the
    // call.
    struct Case {
        const char* category;
        const char* direction;
        const char* money;
    } const cases[] = {
        {"4101", "进", "进"}, {"4101", "出", "出"}, {"3101", "出", "出"}, {"7101", "进", "进"},
        {"2101", "进", "出"}, {"2102", "出", "进"}, {"1100", "出", "进"}, {"-1", "进", "出"},
    };
    // Streaming the category and direction names the failing row, because several rows share a
    // category.
    for (const Case& c : cases)
        EXPECT_EQ(money_direction(QString::fromUtf8(c.category), QString::fromUtf8(c.direction)),
                  QString::fromUtf8(c.money))
            << c.category << c.direction;
}

TEST_F(KindSettingsTest, codes_name_their_tables)
{
    EXPECT_EQ(business_categories().size(), 15);
    // Code 4 maps to an empty name, so only four of the five counterparty codes name a table.
    const QStringList counterparties = {QStringLiteral("khsj"), QStringLiteral("dqpp"), QStringLiteral("ygsj"),
                                        QString(), QStringLiteral("kfsj")};
    for (int code = 1; code <= 5; ++code)
        EXPECT_EQ(counterparty_table(code), counterparties[code - 1]) << code;
    EXPECT_TRUE(counterparty_table(0).isEmpty());
    // Only stock codes 1 and 2 name a table. Codes 0, 3 and 4 give an empty name.
    const QStringList stock = {QString(), QStringLiteral("pjkc"), QStringLiteral("ygpjkc"), QString(), QString()};
    for (int code = 0; code <= 4; ++code)
        EXPECT_EQ(stock_table_name(code), stock[code]) << code;
    // -1, the value written for an unset stock table, gives an empty name rather than a failure.
    EXPECT_TRUE(stock_table_name(-1).isEmpty());
}

// The shipped kinds: every one has its fifteen items in order, a derived money
// direction that follows the rule, FX equal to its stock direction, and is enabled.
TEST_F(KindSettingsTest, shipped_kinds_are_complete_and_consistent)
{
    // Item i becomes capture group i+1, so captured(1) is the name, 2 the stock direction, 3 the
    // money direction, 9 the category and 13 the enabled flag.
    QStringList keys;
    for (int i = 0; i < kKindSettingCount; ++i)
        keys << QRegularExpression::escape(kind_setting_key(static_cast<KindSettingItem>(i))) + QStringLiteral(":([^}]*)");
    // The ^ and $ anchors and the "}{" joins force SHWL to hold exactly the fifteen items in key
    // order, with nothing before, between or after them.
    const QRegularExpression shape(QStringLiteral("^\\{") + keys.join(QStringLiteral("\\}\\{")) + QStringLiteral("\\}$"));

    RecordSet rs;
    // The columns come back as 0 ID, 1 MC, 2 FX, 3 SHWL, 4 XS, and the indices below rely on that
    // order.
    ASSERT_TRUE(rs.open(QStringLiteral("select ID, MC, FX, SHWL, XS from klb where XT='1' or XT='3'")));
    QStringList ids;
    while (rs.next()) {
        const QString id = rs.text(0);
        ids << id;
        EXPECT_LT(rs.number(0), 100);
        const QRegularExpressionMatch m = shape.match(rs.text(3));
        // ASSERT ends the test at the first malformed row, because the captures read below would
        // be empty.
        ASSERT_TRUE(m.hasMatch()) << id.toStdString();
        EXPECT_EQ(m.captured(1), rs.text(1));
        EXPECT_EQ(m.captured(2), rs.text(2));
        // The stored money direction must equal what money_direction derives from the row's own
        // category and stock direction.
        EXPECT_EQ(m.captured(3), money_direction(m.captured(9), m.captured(2))) << id.toStdString();
        EXPECT_EQ(m.captured(13), QStringLiteral("真"));
        EXPECT_EQ(rs.text(4), QStringLiteral("真"));
    }
    for (const char* id : {"1", "2", "3", "4", "5", "7", "8", "14", "15", "16", "21", "27", "33", "34", "35", "36",
                           "37", "39"})
        EXPECT_TRUE(ids.contains(QString::fromLatin1(id))) << id;
    // Kinds 9 and 20 must not be among the rows selected.
    EXPECT_FALSE(ids.contains(QStringLiteral("9")));
    EXPECT_FALSE(ids.contains(QStringLiteral("20")));
}

TEST_F(KindSettingsTest, shipped_kinds_cover_the_categories_code_names)
{
    // read_field_value is given a named QString, not a temporary, here and in the prefix test
    // below. It returns the ID of a matching klb row, and an empty result is read as "no such
    // kind".
    const auto kind_of = [](const QString& condition) {
        QString c = condition;
        return read_field_value(QStringLiteral("klb"), QStringLiteral("ID"), c);
    };
    EXPECT_EQ(load_document_kind(QStringLiteral("1"))[9], QStringLiteral("1100"));
    EXPECT_EQ(kind_of(QStringLiteral("KMC='wxsj'")), QStringLiteral("1"));
    const QString shortage = kind_of(QStringLiteral("KMC='qjsq'"));
    EXPECT_EQ(load_document_kind(shortage)[9], QStringLiteral("2309"));
    // The closing "}" in the pattern makes each code match whole, so 2108 cannot match a longer
    // code that starts with it.
    for (const char* category : {"2108", "2506", "2205", "2304", "5401", "6401", "7101", "4101", "3101"})
        EXPECT_FALSE(kind_of(QStringLiteral("SHWL like '%{往来业务类别:") + QString::fromLatin1(category) + QStringLiteral("}%'"))
                         .isEmpty())
            << category;
    const DocumentKind borrow = load_document_kind(QStringLiteral("15"));
    EXPECT_EQ(borrow[1], QStringLiteral("出"));
    EXPECT_EQ(borrow[13], QStringLiteral("pjkc"));
    EXPECT_EQ(borrow[14], QStringLiteral("ygpjkc"));
    EXPECT_EQ(load_document_kind(QStringLiteral("37"))[12], QStringLiteral("旧"));
    for (const char* table : {"khsj", "pjsj", "kfsj", "ygsj", "dqxh"})
        EXPECT_FALSE(kind_of(QStringLiteral("KMC='") + QString::fromLatin1(table) + QLatin1Char('\'')).isEmpty()) << table;
}

TEST_F(KindSettingsTest, category_prefix_search_finds_a_whole_family)
{
    RecordSet rs;
    ASSERT_TRUE(rs.open(QStringLiteral("select ID, SHWL from klb where SHWL like ?"),
                        {QStringLiteral("%{往来业务类别:2%")}));
    int found = 0;
    while (rs.next()) {
        // Index 9 of a loaded kind holds its category code, as the 1100 check above also shows.
        EXPECT_TRUE(load_document_kind(rs.text(0))[9].startsWith(QLatin1Char('2')));
        ++found;
    }
    EXPECT_GE(found, 10);
    // The first kind whose category begins with 11 is kind 1, whose category is 1100.
    QString eleven = QStringLiteral("SHWL like '%{往来业务类别:11%'");
    EXPECT_EQ(read_field_value(QStringLiteral("klb"), QStringLiteral("ID"), eleven), QStringLiteral("1"));
}

} // namespace
