/*
 * Tests load_document_kind, which reads one klb row by ID and returns a record of numbered text
 * fields. Field 0 is the kind's name, 11 its ID and 16 the raw settings text, and the other fields
 * are derived from {item:value} entries in that text. It also checks that an unknown ID gives an
 * all-empty record, with a prompt only when reporting is requested, and that a failed query gives
 * a prompt naming the table.
 */
#include "app_frame/document_kind.h"
#include "storage/database.h"
#include "support/test_support.h"

namespace {

class DocumentKindTest : public KorvelTest {
protected:
    // A kind row with the given settings text; returns its ID.
    QString add_kind(const QString& settings)
    {
        // Each row gets the name 测试单, the given settings in SHWL and XT set to 1. The new row's ID
        // is returned as text.
        EXPECT_TRUE(g_database.execute(QStringLiteral("insert into klb (MC, SHWL, XT) values ('测试单', ?, '1')"),
                                       {settings}))
            << g_database.last_error().toStdString();
        return QString::number(g_database.last_insert_id());
    }
};

struct KindCase {
    const char* settings;
    int field;
    const char* expected;
};

TEST_F(DocumentKindTest, record_fields_follow_the_settings_text)
{
    // Fields 1 and 2 are a pair: with no direction item they give 出 and 进, and the item's value
    // picks field 1 while field 2 takes the other. Flags such as fields 3 to 6, 8 and 15 copy 真
    // and are otherwise empty. 保存表 and 联动表 codes 1 and 2 give the table names shown, and the other
    // codes tried give empty text.
    const KindCase cases[] = {
        {"{保存表方向:出}", 1, "出"},
        {"{保存表方向:出}", 2, "进"},
        {"{单据名称:x}", 1, "出"},          // no direction item
        {"{单据名称:x}", 2, "进"},
        {"{保存表方向:进}", 1, "进"},
        {"{保存表方向:进}", 2, "出"},
        {"{核算数量:假}", 3, ""},
        {"{核算数量:真}", 3, "真"},
        {"{核算成本:真}", 4, "真"},
        {"{禁止零仓库出仓:真}", 5, "真"},
        {"{保存自动审核:真}", 6, "真"},
        {"{核算账户金额:真}", 8, "真"},
        {"{单号不能修改:真}", 15, "真"},
        {"{往来业务类别:2101}{往来单位:1}", 9, "2101"},
        {"{往来业务类别:-1}{往来单位:-1}", 9, "-1}{"},
        {"{单据名称:x}", 9, ""},
        {"{旧件:真}", 12, "旧"},
        {"{旧件:假}", 12, ""},
        {"{保存表:1}{联动表:2}", 13, "pjkc"},
        {"{保存表:1}{联动表:2}", 14, "ygpjkc"},
        {"{保存表:3}{联动表:4}", 13, ""},
        {"{保存表:4}{联动表:3}", 14, ""},
        {"{保存表:0}", 13, ""},
    };
    for (const KindCase& c : cases) {
        const QString settings = QString::fromUtf8(c.settings);
        const QString id = add_kind(settings);
        const DocumentKind kind = load_document_kind(id);
        EXPECT_EQ(kind[c.field], QString::fromUtf8(c.expected)) << c.settings << " field " << c.field;
        EXPECT_EQ(kind[0], QStringLiteral("测试单"));
        EXPECT_EQ(kind[11], id);
        EXPECT_EQ(kind[16], settings);
    }
    EXPECT_TRUE(prompts->shown.empty());
}

TEST_F(DocumentKindTest, reserved_fields_stay_empty_for_every_kind)
{
    // Adds a row rich in items, then checks every row in klb, including rows already there.
    add_kind(QStringLiteral("{保存表方向:进}{核算数量:真}{往来业务类别:2101}{保存表:1}{联动表:2}"));
    RecordSet rs;
    ASSERT_TRUE(rs.open(QStringLiteral("select ID from klb")));
    int kinds = 0;
    while (rs.next()) {
        const DocumentKind kind = load_document_kind(rs.text(0));
        EXPECT_TRUE(kind[7].isEmpty() && kind[10].isEmpty()) << rs.text(0).toStdString();
        ++kinds;
    }
    // More than one kind must be checked, so the loop has covered rows beyond the one just added.
    EXPECT_GT(kinds, 1);
}

TEST_F(DocumentKindTest, missing_kind_gives_empty_record)
{
    for (const QString& id : {QStringLiteral("99999"), QString()}) {
        const DocumentKind kind = load_document_kind(id);
        for (const QString& f : kind.field)
            EXPECT_TRUE(f.isEmpty());
    }
    EXPECT_TRUE(prompts->shown.empty());

    // The second argument asks for a missing kind to be reported, which gives the single 传送数据出错
    // prompt.
    const DocumentKind reported = load_document_kind(QStringLiteral("99999"), 1);
    EXPECT_TRUE(reported[1].isEmpty());
    EXPECT_EQ(prompts->texts(), QStringList{QStringLiteral("传送数据出错!-单据类型")});
}

TEST_F(DocumentKindTest, failed_query_shows_error_and_gives_empty_record)
{
    // Dropping klb makes the query fail. The result is one prompt naming the table and an empty
    // record.
    ASSERT_TRUE(g_database.execute(QStringLiteral("drop table klb")));
    const DocumentKind kind = load_document_kind(QStringLiteral("1"));
    EXPECT_TRUE(kind[0].isEmpty() && kind[1].isEmpty());
    ASSERT_EQ(prompts->shown.size(), 1u);
    EXPECT_TRUE(prompts->last_text().startsWith(QStringLiteral("  [klb] 数据查询出错啦！")));
}

} // namespace
