// A database of the older program, opened by this one: once brought up to the
// program's schema, goods documents and batch settlements save and audit.

#include "app_frame/inherited_recording.h"
#include "app_frame/keeping_roads.h"
#include "app_frame/session.h"
#include "app_frame/tests/support/test_support.h"
#include "documents/posting_invariants.h"
#include "finance/batch_settlement_store.h"
#include "stock/stock_document.h"
#include "storage/database.h"
#include "storage/program_folder.h"
#include "storage/schema_upgrade.h"

#include "app_frame/tests/support/shop/test_shop.h"

#include <QDir>
#include <QFile>

#include <algorithm>

namespace {

class OlderDatabaseTest : public KorvelTest {};

TEST_F(OlderDatabaseTest, goods_documents_and_batch_settlements_save_and_audit_once_it_is_brought_up)
{
    g_database.close();
    ASSERT_TRUE(make_older_database(database_file_path()));
    ASSERT_TRUE(g_database.open(database_file_path()));
    ASSERT_TRUE(test_shop::prepare()) << g_database.last_error().toStdString();
    test_shop::start_session();
    StockDocument doc = test_shop::goods_document(test_shop::kPurchaseKind, test_shop::kParts[0], QStringLiteral("3"),
                                                  QStringLiteral("20"));
    doc.number = QStringLiteral("JH-1");
    doc.account_id = test_shop::kCash;
    doc.settled_now = QStringLiteral("50");
    doc.discount = QStringLiteral("5");
    // As it comes from the older program, the save fails on what it lacks.
    EXPECT_FALSE(save_stock_document(doc));
    EXPECT_TRUE(prompts->last_text().contains(QStringLiteral("YHJE"))) << prompts->last_text().toStdString();
    prompts->shown.clear();

    // As the program does, the first start records what the file brought;
    // the window names that check while it runs, after the upgrade's steps.
    record_inherited_stock_value_at_upgrade();
    QStringList told;
    ASSERT_TRUE(upgrade_system_database([&told](const QString& step) {
        if (told.isEmpty() || told.last() != step)
            told << step;
    }));
    EXPECT_TRUE(prompts->texts().isEmpty()) << prompts->texts().join(QLatin1Char('/')).toStdString();
    ASSERT_FALSE(told.isEmpty());
    EXPECT_EQ(told.last(), QStringLiteral("正在检查数据库，请稍候……"));
    EXPECT_TRUE(told.first().startsWith(QStringLiteral("正在备份数据库"))) << told.first().toStdString();
    EXPECT_EQ(query_text(QStringLiteral("select JC from sjjg")), QStringLiteral("1"));

    EXPECT_EQ(QDir(program_folder()).entryList({QStringLiteral("数据库升级前*.wdb")}, QDir::Files).size(), 1);

    ASSERT_TRUE(save_stock_document(doc)) << prompts->texts().join(QLatin1Char('/')).toStdString();
    ASSERT_TRUE(audit_stored_stock_document(doc.id)) << prompts->texts().join(QLatin1Char('/')).toStdString();
    EXPECT_EQ(query_text(QStringLiteral("select SH||'|'||HJJE||'|'||YHJE from wxsj where ID=?"), {doc.id}),
              QStringLiteral("3|60|5"));
    EXPECT_EQ(query_text(QStringLiteral("select Qty from pjkc where PJID=? and KFID=?"),
                         {test_shop::kParts[0], test_shop::kWarehouse}),
              QStringLiteral("1000003"));

    BatchSettlement s = test_shop::settlement(
        QStringLiteral("JS-1"), {query_text(QStringLiteral("select ID from wxsj where BH='BN0001'")),
                                 query_text(QStringLiteral("select ID from wxsj where BH='BN0002'"))});
    s.discount = QStringLiteral("10");
    ASSERT_TRUE(save_batch_settlement(s)) << prompts->texts().join(QLatin1Char('/')).toStdString();
    ASSERT_TRUE(audit_batch_settlement(s)) << prompts->texts().join(QLatin1Char('/')).toStdString();
    EXPECT_EQ(query_text(QStringLiteral("select SH||'|'||YHJE from wxsj where ID=?"), {s.id}), QStringLiteral("3|10"));
    EXPECT_EQ(query_text(QStringLiteral("select count(*) from wxsj where JSBH=? and SH='3'"), {s.id}),
              QStringLiteral("2"));
    const QStringList books = check_posting_invariants();
    EXPECT_TRUE(books.isEmpty()) << books.join(QLatin1Char('\n')).toStdString();
}

// At the login the upgrade leaves the check of what the file brought out: it
// runs after the login beside the program, in the program's own process for
// it, and a write of the program waits until it is done, so that what is
// recorded is the file as the upgrade left it. Should that process not start,
// the program records itself at the first write.
TEST_F(OlderDatabaseTest, what_the_file_brought_is_recorded_after_the_login_before_the_first_write)
{
    const struct {
        const char* name;
        QString program;
    } cases[] = {
        {"beside the program", QStringLiteral(KORVEL_PROGRAM)},
        {"the process does not start", home_path(QStringLiteral("no-such-program"))},
    };
    record_inherited_stock_value_at_upgrade();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        g_database.close();
        ASSERT_TRUE(QFile::remove(database_file_path()) || !QFile::exists(database_file_path()));
        ASSERT_TRUE(make_older_database(database_file_path()));
        ASSERT_TRUE(g_database.open(database_file_path()));
        ASSERT_TRUE(test_shop::prepare()) << g_database.last_error().toStdString();
        // A staff holding below zero: a fault the file brings.
        ASSERT_TRUE(g_database.execute(
            QStringLiteral("insert into ygpjkc (YGID, PJID, KFID, Qty, Price) values (?, ?, ?, -2, 0)"),
            {test_shop::kStaff, test_shop::kParts[1], test_shop::kWarehouse}));

        set_inherited_recording_program(c.program);
        QStringList told;
        ASSERT_TRUE(upgrade_system_database_at_login([&told](const QString& step) { told << step; }));
        EXPECT_FALSE(told.contains(QStringLiteral("正在检查数据库，请稍候……")));
        EXPECT_TRUE(inherited_recording_needed());
        test_shop::start_session();
        start_inherited_recording(nullptr);

        // The shop's first write: a fault of its own, which must not be taken
        // for one the file brought.
        ASSERT_TRUE(g_database.execute(QStringLiteral("update ygpjkc set Qty=-3 where YGID=? and PJID=?"),
                                       {test_shop::kStaff, test_shop::kParts[1]}))
            << g_database.last_error().toStdString();
        EXPECT_FALSE(inherited_recording_running());
        EXPECT_TRUE(prompts->texts().isEmpty()) << prompts->texts().join(QLatin1Char('/')).toStdString();
        EXPECT_EQ(query_text(QStringLiteral("select JC from sjjg")), QStringLiteral("1"));
        EXPECT_NE(query_text(QStringLiteral("select count(*) from jcwt where WT like '%-2%'")), QStringLiteral("0"));
        EXPECT_EQ(query_text(QStringLiteral("select count(*) from jcwt where WT like '%-3%'")), QStringLiteral("0"));
        const QStringList problems = check_posting_invariants();
        EXPECT_TRUE(std::any_of(problems.begin(), problems.end(), [](const QString& p) {
            return !p.startsWith(QStringLiteral("inherited")) && p.contains(QStringLiteral("-3"));
        })) << problems.join(QLatin1Char('\n')).toStdString();
        set_inherited_recording_program({});
    }
}

} // namespace
