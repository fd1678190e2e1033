// Another program writes the orders, their lines and the parts through a plain
// SQLite connection (none of this program's functions registered): whatever
// conflict policy its statements use, the tables the triggers keep (kind
// counts, state totals, the business summary's day sums) stay what filling
// them afresh gives, its upserts go through, and every change of an order's
// row moves its change stamp.

#include "posting_fixture.h"

#include "app_frame/database.h"
#include "documents/posting_invariants.h"

#include <QFile>

#include <sqlite3.h>

namespace {

class OtherTool : public PostingTest {
protected:
    void SetUp() override
    {
        PostingTest::SetUp();
        if (HasFatalFailure())
            return;
        exec(QStringLiteral("insert into pjsj (ID, BH, MC, JHJ) values (801, 'P801', '电机', 5), (802, 'P802', '电容', 7)"));
        exec(QStringLiteral(
            "insert into wxsj (ID, BH, KID, HHZT, JCF, HJJE, QTF, RQ, PGRQ, KHXM) values "
            "(701, 'WX701', '1', '待修', 10, 120, 5, '2026-03-05 10:00', '2026-03-06 09:00', '张三'), "
            "(702, 'WX702', '1', '在修', 20, 220, 0, '2026-03-07 10:00', '', '李四'), "
            "(703, 'XS703', '3', '', 0, 50, 0, '2026-03-07 11:00', '', '王五')"));
        exec(QStringLiteral("insert into wxmx (ID, DJID, PJID, SL, CBDJ, ZT) values (901, '701', '801', 2, 0, ''), "
                            "(902, '702', '802', 1, 3, ''), (903, '703', '801', 4, 0, '')"));
        ASSERT_EQ(kept_table_problems(), QStringList());
        ASSERT_EQ(sqlite3_open(QFile::encodeName(g_database.path()).constData(), &other_), SQLITE_OK);
        sqlite3_busy_timeout(other_, 5000);
    }
    void TearDown() override
    {
        sqlite3_close(other_);
        PostingTest::TearDown();
    }

    // The other program's statement; its error text when it failed.
    QString run_other(const char* sql)
    {
        char* error = nullptr;
        const int rc = sqlite3_exec(other_, sql, nullptr, nullptr, &error);
        const QString text = rc == SQLITE_OK ? QString() : QString::fromUtf8(error ? error : "failed");
        sqlite3_free(error);
        return text;
    }

    static QStringList kept_table_problems()
    {
        QStringList kept;
        for (const QString& problem : check_posting_invariants())
            if (problem.startsWith(QStringLiteral("wxsj_")))
                kept << problem;
        return kept;
    }

    sqlite3* other_ = nullptr;
};

TEST_F(OtherTool, replaced_renumbered_and_upserted_rows_are_counted_once)
{
    // One after another, on the same rows: each leaves the kept tables right.
    const char* const statements[] = {
        // an order written over whole, another renumbered onto it, then upserted and an insert ignored
        "INSERT OR REPLACE INTO wxsj (ID, BH, KID, HHZT, JCF, HJJE, RQ, KHXM) "
        "VALUES (701, 'WX701', '1', '完工', 30, 330, '2026-03-08 10:00', '赵六')",
        "UPDATE OR REPLACE wxsj SET ID = 701 WHERE ID = 702",
        "INSERT INTO wxsj (ID, KID, HHZT, HJJE, RQ) VALUES (701, '1', '取机', 99, '2026-03-09') "
        "ON CONFLICT(ID) DO UPDATE SET HHZT = excluded.HHZT, HJJE = excluded.HJJE",
        "INSERT INTO wxsj (ID, KID, HHZT, HJJE, RQ) VALUES (704, '1', '待修', 60, '2026-03-09') "
        "ON CONFLICT(ID) DO UPDATE SET HJJE = excluded.HJJE",
        "INSERT OR IGNORE INTO wxsj (ID, KID, HHZT, HJJE, RQ) VALUES (701, '3', '待修', 1, '2026-03-10')",
        "REPLACE INTO wxsj (ID, KID, HHZT, HJJE, RQ) VALUES (703, '3', '', 70, '2026-03-11 08:00')",
        // lines
        "INSERT OR REPLACE INTO wxmx (ID, DJID, PJID, SL, CBDJ, ZT) VALUES (901, '701', '802', 5, 0, '')",
        "UPDATE OR REPLACE wxmx SET ID = 901 WHERE ID = 903",
        "INSERT INTO wxmx (ID, DJID, PJID, SL) VALUES (901, '701', '801', 6) ON CONFLICT(ID) DO UPDATE SET SL = excluded.SL",
        "INSERT OR IGNORE INTO wxmx (ID, DJID, PJID, SL) VALUES (901, '703', '802', 9)",
        // parts
        "INSERT OR REPLACE INTO pjsj (ID, BH, MC, JHJ) VALUES (801, 'P801', '电机', 9)",
        "INSERT INTO pjsj (ID, JHJ) VALUES (801, 4) ON CONFLICT(ID) DO UPDATE SET JHJ = excluded.JHJ",
        "UPDATE OR REPLACE pjsj SET ID = 801 WHERE ID = 802",
    };
    for (const char* sql : statements) {
        SCOPED_TRACE(sql);
        EXPECT_EQ(run_other(sql), QString());
        EXPECT_EQ(kept_table_problems(), QStringList());
    }
    // The repair list counts the orders there are.
    EXPECT_EQ(number(QStringLiteral("select total(N) from wxsj_js where KID = '1'")), 2);
}

TEST_F(OtherTool, a_change_of_an_order_moves_its_change_stamp_once)
{
    const auto stamp = [] { return number(QStringLiteral("select XGBJ from wxsj where ID = 701")); };
    const double before = stamp();
    EXPECT_EQ(run_other("UPDATE wxsj SET HHZT = '在修', PGRQ = '2026-03-06 10:00' WHERE ID = 701"), QString());
    EXPECT_EQ(stamp(), before + 1);
    // A writer that moves it itself moves it once.
    EXPECT_EQ(run_other("UPDATE wxsj SET BZ = '别的程序', XGBJ = XGBJ + 1 WHERE ID = 701"), QString());
    EXPECT_EQ(stamp(), before + 2);
    EXPECT_EQ(run_other("INSERT INTO wxsj (ID, KID, HHZT) VALUES (701, '1', '完工') "
                        "ON CONFLICT(ID) DO UPDATE SET HHZT = excluded.HHZT"),
              QString());
    EXPECT_EQ(stamp(), before + 3);
}

} // namespace
