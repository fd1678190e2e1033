/*
 * Tests write_operation_log against the czjl table. Each row's MC is the operator name with the
 * host address in parentheses, SZ the action text, DJID the document id, and RQ the business date
 * joined with the clock time. The fixture fixes the operator, the business date and the address
 * source, and log() reads back the newest row. A failed insert must show one error box, and
 * host_address is checked for a dotted form.
 */
#include "app_frame/datetime.h"
#include "app_frame/operation_log.h"
#include "app_frame/session.h"
#include "app_frame/tests/support/test_support.h"
#include "storage/database.h"

#include <gtest/gtest.h>

namespace {

class OperationLog : public KorvelTest {
protected:
    void SetUp() override
    {
        KorvelTest::SetUp();
        g_operator_name = QStringLiteral("张三");
        g_business_date = make_datetime(QDate(2026, 3, 4));
        // The address comes from a replaceable source, so every test sees a fixed value instead of
        // the machine's; TearDown resets it with an empty function.
        set_address(QStringLiteral("192.168.1.20"));
    }
    void TearDown() override
    {
        set_host_address_source({});
        KorvelTest::TearDown();
    }
    static void set_address(const QString& address)
    {
        set_host_address_source([address] { return address; });
    }

    struct Row {
        QString mc, sz, rq, djid;
    };
    // Writes a row and reads it back; times around the write are kept.
    Row log(const QString& action, const QString& document_id)
    {
        // The minute is read before and after the write because the write can cross a minute
        // boundary; RQ is accepted if it matches either reading.
        before_ = QTime::currentTime().toString(QStringLiteral("HH:mm"));
        write_operation_log(action, document_id);
        after_ = QTime::currentTime().toString(QStringLiteral("HH:mm"));
        RecordSet rs;
        // The row just written is taken as the one with the highest ID.
        EXPECT_TRUE(rs.open(QStringLiteral("select MC, SZ, RQ, DJID from czjl order by ID desc limit 1")));
        EXPECT_TRUE(rs.next());
        return {rs.text(QStringLiteral("MC")), rs.text(QStringLiteral("SZ")), rs.text(QStringLiteral("RQ")),
                rs.text(QStringLiteral("DJID"))};
    }
    bool is_business_date_with_clock_time(const QString& rq) const
    {
        const QString date = QStringLiteral("2026-03-04 ");
        // The date part is the fixed business date, not today's date, so actions after midnight
        // still carry the date of the login.
        return rq == date + before_ || rq == date + after_;
    }

    QString before_, after_;
};

} // namespace

TEST_F(OperationLog, login_row_carries_operator_address_and_business_date)
{
    const Row row = log(QStringLiteral("操作员 <张三> 登录系统"), QString());
    EXPECT_EQ(row.mc, QStringLiteral("张三(192.168.1.20)"));
    EXPECT_EQ(row.sz, QStringLiteral("操作员 <张三> 登录系统"));
    EXPECT_EQ(row.djid, QString());
    // Logged in on the 4th: after midnight the row still carries that date.
    EXPECT_TRUE(is_business_date_with_clock_time(row.rq)) << row.rq.toStdString();
    EXPECT_TRUE(prompts->shown.empty());
}

TEST_F(OperationLog, without_an_address_the_parentheses_stay)
{
    set_address(QString());
    const Row row = log(QStringLiteral("单据:{WX0001}被审核"), QStringLiteral("15"));
    EXPECT_EQ(row.mc, QStringLiteral("张三()"));
    EXPECT_EQ(row.djid, QStringLiteral("15"));
}

TEST_F(OperationLog, texts_with_quotes_are_stored_intact)
{
    // Quotes in the name, the action and the document id must each be stored exactly as written
    // and raise no prompt.
    g_operator_name = QStringLiteral("O'Neil");
    const QString action = QStringLiteral("打印{O'Brien's 报表}：WX0001");
    const Row row = log(action, QStringLiteral("7'"));
    EXPECT_EQ(row.mc, QStringLiteral("O'Neil(192.168.1.20)"));
    EXPECT_EQ(row.sz, action);
    EXPECT_EQ(row.djid, QStringLiteral("7'"));
    EXPECT_TRUE(prompts->shown.empty()) << prompts->last_text().toStdString();
}

TEST_F(OperationLog, failed_insert_shows_the_error_box)
{
    // Without the table the insert fails, and the one box it shows begins with the table name in
    // brackets.
    ASSERT_TRUE(g_database.execute(QStringLiteral("drop table czjl")));
    write_operation_log(QStringLiteral("系统重建：单据"), QString());
    ASSERT_EQ(prompts->shown.size(), 1u);
    EXPECT_TRUE(prompts->last_text().startsWith(QStringLiteral("  [czjl] 数据新增出错啦！")))
        << prompts->last_text().toStdString();
}

TEST(HostAddress, is_empty_or_a_dotted_ipv4_address)
{
    // The machine's own address may be empty; otherwise it must have four dot-separated parts and
    // must not be a 127. loopback address.
    const QString address = host_address();
    if (!address.isEmpty()) {
        EXPECT_EQ(address.split(QLatin1Char('.')).size(), 4) << address.toStdString();
        EXPECT_FALSE(address.startsWith(QStringLiteral("127.")));
    }
}
