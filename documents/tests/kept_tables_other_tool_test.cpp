// Another program writes the orders, their lines and the parts through a plain
// SQLite connection (none of this program's functions registered): whatever
// conflict policy its statements use, the tables the triggers keep (kind
// counts, state totals, the business summary's day sums) stay what filling
// them afresh gives, its upserts go through, and every change of an order's
// row moves its change stamp.

#include "posting_fixture.h"

#include "app_frame/keeping_roads.h"
#include "app_frame/prompt.h"
#include "documents/posting_invariants.h"
#include "documents/write_guard.h"
#include "storage/database.h"
#include "storage/quick_search_index.h"
#include "storage/schema_upgrade.h"

#include <QFile>
#include <QHash>

#include <sqlite3.h>

#include <random>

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

// A document is its header and its lines, and some documents hold other
// documents by a column of theirs: a factory batch settlement the repair orders
// that name it in JSBH, a repair order its 旧件入库单 (KID '37', ZDYGID the
// order). Whatever another program's statement does to such a member (its
// column changed, inserted, deleted, renumbered, written over), the documents
// it leaves and joins have their stamps moved, and no other: a change of an
// order's fees moves no settlement's stamp.
TEST_F(OtherTool, a_member_that_leaves_or_joins_a_holding_document_moves_the_stamps_of_both)
{
    const struct {
        const char* statement;
        const char* moved;  // of the settlements 721, 722 and the orders 703, 704 (owners of receipts)
    } cases[] = {
        {"UPDATE wxsj SET JSBH = '', JSLB = '', JSDWID = '' WHERE ID = 701", "721"},
        {"UPDATE wxsj SET JSBH = '721', JSLB = '厂家结算', JSDWID = '1' WHERE ID = 705", "721"},
        {"UPDATE wxsj SET JSBH = '722' WHERE ID = 701", "721,722"},
        {"INSERT INTO wxsj (ID, BH, KID, JSBH) VALUES (706, 'WX706', '1', '721')", "721"},
        {"DELETE FROM wxsj WHERE ID = 701", "721"},
        {"UPDATE wxsj SET ID = 707 WHERE ID = 701", "721"},
        {"INSERT OR REPLACE INTO wxsj (ID, BH, KID, JSBH) VALUES (701, 'WX701', '1', '722')", "721,722"},
        {"UPDATE OR REPLACE wxsj SET ID = 701 WHERE ID = 705", "721"},
        {"UPDATE wxsj SET JCF = 99, HJJE = 99 WHERE ID = 701", ""},
        {"UPDATE wxsj SET ZDYGID = '704' WHERE ID = 731", "703,704"},
        {"UPDATE wxsj SET KID = '3' WHERE ID = 731", "703"},
        {"INSERT OR REPLACE INTO wxsj (ID, BH, KID) VALUES (731, 'XS731', '3')", "703"},
        {"UPDATE OR REPLACE wxsj SET ID = 731 WHERE ID = 705", "703"},
    };
    const QString stamps = QStringLiteral("select group_concat(ID || ':' || XGBJ) from wxsj where ID in (703, 704, 721, 722)");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.statement);
        exec(QStringLiteral("delete from wxsj where ID between 700 and 799"));
        exec(QStringLiteral("insert into wxsj (ID, BH, KID, JSBH, JSLB, JSDWID, ZDYGID, JCF, HJJE) values "
                            "(721, 'JS721', '8', '', '', '', '', 0, 0), (722, 'JS722', '8', '', '', '', '', 0, 0), "
                            "(701, 'WX701', '1', '721', '厂家结算', '1', '', 10, 10), "
                            "(702, 'WX702', '1', '722', '厂家结算', '1', '', 20, 20), "
                            "(703, 'WX703', '1', '', '', '', '', 0, 0), (704, 'WX704', '1', '', '', '', '', 0, 0), "
                            "(705, 'WX705', '1', '', '', '', '', 30, 30), (731, 'RK731', '37', '', '', '', '703', 0, 0)"));
        QHash<QString, QString> before;
        for (const QString& pair : value(stamps).split(QLatin1Char(',')))
            before.insert(pair.section(QLatin1Char(':'), 0, 0), pair);
        ASSERT_EQ(run_other(c.statement), QString());
        QStringList moved;
        for (const QString& pair : value(stamps).split(QLatin1Char(',')))
            if (before.value(pair.section(QLatin1Char(':'), 0, 0)) != pair)
                moved << pair.section(QLatin1Char(':'), 0, 0);
        moved.sort();
        EXPECT_EQ(moved.join(QLatin1Char(',')), QString::fromLatin1(c.moved));
    }
    EXPECT_EQ(kept_table_problems(), QStringList());
}

// A form's save behind the write guard: its row as the form read it, one
// change of a column; true when the write went through.
bool form_saves(LoadedRecord loaded, const QString& column, const QString& value)
{
    return run_guarded_write(loaded, loaded.table, QStringLiteral("数据更新出错啦！"), [&] {
        return g_database.execute(QStringLiteral("update %1 set %2=? where ID=?").arg(loaded.table, column),
                                  {value, loaded.id});
    });
}

// Another program writes a row over whole, with the very stamp the form read:
// the stamp moves above it all the same, and the form is refused.
TEST_F(OtherTool, a_form_that_read_a_row_another_program_writes_over_is_refused)
{
    exec(QStringLiteral("insert into ts (ID, BH, KID, BZ) values (601, 'TS601', '35', '投诉')"));
    const struct {
        const char* table;
        const char* id;
        const char* overwrite;
    } cases[] = {
        {"wxsj", "701", "INSERT OR REPLACE INTO wxsj SELECT * FROM wxsj WHERE ID = 701"},
        {"wxsj", "702", "REPLACE INTO wxsj (ID, BH, KID, HHZT, HJJE, XGBJ, BZ) SELECT ID, BH, KID, '完工', HJJE, XGBJ, BZ "
                        "FROM wxsj WHERE ID = 702"},
        {"ts", "601", "INSERT OR REPLACE INTO ts SELECT * FROM ts WHERE ID = 601"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.overwrite);
        const QString table = QString::fromLatin1(c.table);
        const LoadedRecord form = read_loaded_record(table, QString::fromLatin1(c.id));
        ASSERT_TRUE(form.found);
        ASSERT_EQ(run_other(c.overwrite), QString());
        EXPECT_GT(read_loaded_record(table, form.id).stamp, form.stamp);
        prompts->shown.clear();
        EXPECT_FALSE(form_saves(form, QStringLiteral("BZ"), QStringLiteral("表单的改动")));
        EXPECT_EQ(prompts->last_text(), record_changed_message());
        EXPECT_NE(value(QStringLiteral("select BZ from %1 where ID=?").arg(table), {form.id}),
                  QStringLiteral("表单的改动"));
    }
    EXPECT_EQ(kept_table_problems(), QStringList());
}

// The newest order is deleted while a form still shows it; another program's
// insert with no ID given takes the freed ID. The form's save is refused and
// the new order stays as that program wrote it.
TEST_F(OtherTool, a_form_on_a_deleted_order_is_refused_once_another_program_takes_its_id)
{
    const LoadedRecord form = read_loaded_record(QStringLiteral("wxsj"), QStringLiteral("703"));
    ASSERT_TRUE(form.found);
    exec(QStringLiteral("delete from wxsj where ID = 703"));
    ASSERT_EQ(run_other("INSERT INTO wxsj (BH, KID, HJJE, RQ) VALUES ('XS-new', '3', 80, '2026-03-12')"), QString());
    ASSERT_EQ(value(QStringLiteral("select ID from wxsj where BH = 'XS-new'")), QStringLiteral("703"));
    EXPECT_FALSE(form_saves(form, QStringLiteral("HJJE"), QStringLiteral("50")));
    EXPECT_EQ(prompts->last_text(), record_changed_message());
    EXPECT_EQ(value(QStringLiteral("select BH || ' ' || HJJE from wxsj where ID = 703")), QStringLiteral("XS-new 80"));
}

// The counter is not the other program's to empty: with it emptied, an order
// renumbered onto a deleted order's ID would get the deleted order's stamp
// (and a form still open on that order would write over the new one).
TEST_F(OtherTool, the_change_stamp_counter_refuses_to_be_emptied_so_a_renumbered_order_gets_a_new_stamp)
{
    const LoadedRecord form = read_loaded_record(QStringLiteral("wxsj"), QStringLiteral("703"));
    ASSERT_TRUE(form.found);
    exec(QStringLiteral("delete from wxsj where ID = 703"));
    EXPECT_NE(run_other("DELETE FROM xgbj_gw"), QString());
    EXPECT_NE(run_other("UPDATE xgbj_gw SET N = 0"), QString());
    ASSERT_EQ(run_other("UPDATE wxsj SET ID = 703 WHERE ID = 702"), QString());
    EXPECT_GT(read_loaded_record(QStringLiteral("wxsj"), QStringLiteral("703")).stamp, form.stamp);
    EXPECT_FALSE(form_saves(form, QStringLiteral("HJJE"), QStringLiteral("50")));
    EXPECT_EQ(prompts->last_text(), record_changed_message());
    EXPECT_EQ(kept_table_problems(), QStringList());
}

// The bookkeeping tables hold integers only: another program's text or real
// in the change-stamp counter or in the schema generation is refused as its
// delete is, so that orders are still saved and the start still goes through.
TEST_F(OtherTool, text_in_the_stamp_counter_or_the_schema_generation_is_refused)
{
    const QString counter = value(QStringLiteral("select N from xgbj_gw where BM = 'wxsj'"));
    const QString generation = value(QStringLiteral("select SD || '|' || JC from sjjg"));
    for (const char* sql : {"UPDATE xgbj_gw SET N = 'abc' WHERE BM = 'wxsj'", "UPDATE xgbj_gw SET N = N + 0.5",
                            "INSERT OR REPLACE INTO xgbj_gw (BM, N) VALUES ('wxsj', 'zzz')",
                            "INSERT INTO xgbj_gw (BM, N) VALUES ('other', 'abc')", "UPDATE sjjg SET SD = 'abc'",
                            "UPDATE sjjg SET JC = 'x'", "INSERT INTO sjjg (SD, BB, JC) VALUES ('9', 'x', 'y')",
                            "INSERT INTO sjjg (SD, BB, JC) VALUES ('abc', 'x', 0)"}) {
        SCOPED_TRACE(sql);
        EXPECT_NE(run_other(sql), QString());
    }
    EXPECT_EQ(value(QStringLiteral("select N from xgbj_gw where BM = 'wxsj'")), counter);
    EXPECT_EQ(value(QStringLiteral("select count(*) from xgbj_gw where typeof(N) <> 'integer'")), QStringLiteral("0"));
    EXPECT_EQ(value(QStringLiteral("select SD || '|' || JC from sjjg")), generation);
    // Integers that raise them still go in.
    EXPECT_EQ(run_other("UPDATE xgbj_gw SET N = N + 1 WHERE BM = 'wxsj'"), QString());
    const LoadedRecord form = read_loaded_record(QStringLiteral("wxsj"), QStringLiteral("701"));
    ASSERT_TRUE(form.found);
    EXPECT_TRUE(form_saves(form, QStringLiteral("BZ"), QStringLiteral("仍可保存")));
    EXPECT_TRUE(upgrade_system_database());
    EXPECT_EQ(value(QStringLiteral("select SD || '|' || JC from sjjg")), generation);
    EXPECT_EQ(kept_table_problems(), QStringList());
}

// Another program drops the triggers that keep the kept tables, writes orders
// and lines, and creates the same triggers again with plain SQL: the checker
// names the rows the tables missed, and after the next start's upgrade it
// names none, and the quick search finds the orders written meanwhile.
TEST_F(OtherTool, kept_tables_missed_while_triggers_were_dropped_and_put_back_are_refilled_at_the_next_start)
{
    ASSERT_TRUE(sync_quick_search_index(g_database));
    ASSERT_TRUE(upgrade_system_database());
    ASSERT_TRUE(schema_marked_current(g_database));
    QStringList triggers;
    {
        RecordSet rs;
        ASSERT_TRUE(rs.open(QStringLiteral("select sql from sqlite_master where type = 'trigger' and (name like "
                                           "'wxsj\\_js\\_%' escape '\\' or name like 'wxsj\\_zt\\_%' escape '\\' "
                                           "or name like 'wxsj\\_rhz\\_%' escape '\\' or name like 'wxsj\\_cx\\_%' "
                                           "escape '\\')")));
        while (rs.next())
            triggers << rs.text(0);
    }
    ASSERT_GE(triggers.size(), 12);
    for (const QString& sql : std::as_const(triggers)) {
        const QString name = sql.section(QLatin1Char(' '), 2, 2);
        ASSERT_EQ(run_other(QStringLiteral("DROP TRIGGER %1").arg(name).toUtf8().constData()), QString()) << name.toStdString();
    }
    for (const char* sql : {"INSERT INTO wxsj (ID, BH, KID, HHZT, HJJE, RQ, KHXM) VALUES (705, 'WX705', '1', '待修', 80, "
                            "'2026-03-08 10:00', 'meanwhile')",
                            "INSERT INTO wxsj (ID, BH, KID, HHZT, HJJE, RQ) VALUES (706, 'XS706', '3', '', 40, '2026-03-08')",
                            "INSERT INTO wxmx (ID, DJID, PJID, SL, CBDJ, ZT) VALUES (905, '706', '802', 2, 0, '')",
                            "UPDATE wxsj SET HHZT = '完工', HJJE = 300 WHERE ID = 701"})
        ASSERT_EQ(run_other(sql), QString()) << sql;
    for (const QString& sql : std::as_const(triggers))
        ASSERT_EQ(run_other(sql.toUtf8().constData()), QString());
    EXPECT_TRUE(compare_with_shipped_schema(g_database).up_to_date());
    EXPECT_FALSE(kept_table_problems().isEmpty());

    prompts->shown.clear();
    ASSERT_TRUE(upgrade_system_database());
    EXPECT_TRUE(prompts->texts().isEmpty()) << prompts->texts().join(QLatin1Char('/')).toStdString();
    EXPECT_EQ(kept_table_problems(), QStringList());
    EXPECT_TRUE(schema_marked_current(g_database));
    // The quick search's index is filled again after the login, in slices.
    EXPECT_TRUE(quick_search_candidates(g_database, QStringLiteral("meanwhile")).isEmpty());
    ASSERT_TRUE(finish_quick_search_filling(g_database));
    const QString candidates = quick_search_candidates(g_database, QStringLiteral("meanwhile"));
    ASSERT_FALSE(candidates.isEmpty());
    EXPECT_EQ(value(QStringLiteral("select group_concat(ID) from wxsj where ") + candidates), QStringLiteral("705"));
}

// One unchanged INSERT OR REPLACE of a document's header, of its line and of
// the line's part, for every kind the day sums keep (sales returns among them):
// the kept tables stay what a fresh fill gives.
TEST_F(OtherTool, an_unchanged_replace_of_a_header_line_and_part_of_every_kept_kind_leaves_the_kept_tables)
{
    QStringList kinds;
    {
        RecordSet rs;
        ASSERT_TRUE(rs.open(QStringLiteral("select distinct KID from wxsj_rhz_lm")));
        while (rs.next())
            kinds << rs.text(0);
    }
    ASSERT_TRUE(kinds.contains(QStringLiteral("34")));
    int id = 710;
    for (const QString& kind : kinds) {
        SCOPED_TRACE(kind.toStdString());
        ++id;
        exec(QStringLiteral("insert into wxsj (ID, KID, HHZT, HJJE, QTF, RQ, PGRQ, WGRQ, FJRQ, GJRQ) values (?, ?, '', "
                            "100, 5, '2026-03-15 10:00', '2026-03-16', '2026-03-17', '2026-03-18', '2026-03-19')"),
             {id, kind});
        exec(QStringLiteral("insert into wxmx (ID, DJID, PJID, SL, CBDJ, ZT) values (?, ?, '801', 4, 5, '')"),
             {id + 200, QString::number(id)});
        const QByteArray header = QStringLiteral("INSERT OR REPLACE INTO wxsj SELECT * FROM wxsj WHERE ID = %1").arg(id).toUtf8();
        const QByteArray line =
            QStringLiteral("INSERT OR REPLACE INTO wxmx SELECT * FROM wxmx WHERE ID = %1").arg(id + 200).toUtf8();
        for (const char* sql : {header.constData(), line.constData(), "INSERT OR REPLACE INTO pjsj SELECT * FROM pjsj WHERE ID = 801"}) {
            SCOPED_TRACE(sql);
            EXPECT_EQ(run_other(sql), QString());
            EXPECT_EQ(kept_table_problems(), QStringList());
        }
    }
    // 经营状况's figures of the return: its amount once, its cost once.
    EXPECT_EQ(value(QStringLiteral("select HJJE || ' ' || CBJE from wxsj_rhz where KID = '34' and LM = 'RQ' and "
                                   "RQ = '2026-03-15'")),
              QStringLiteral("100.0 20.0"));
}

// Another program's statements drawn at random (inserts, replaces, upserts,
// ignored inserts, updates, renumberings and deletes of headers of every kind
// the day sums keep and of one they do not, of lines and of parts): after
// each, the kept tables are what a fresh fill gives. KORVEL_OTHER_TOOL_SEED
// repeats a run.
TEST_F(OtherTool, random_statements_of_another_program_over_every_kept_kind_leave_the_kept_tables_right)
{
    QStringList kinds{QStringLiteral("2")};
    {
        RecordSet rs;
        ASSERT_TRUE(rs.open(QStringLiteral("select distinct KID from wxsj_rhz_lm")));
        while (rs.next())
            kinds << rs.text(0);
    }
    ASSERT_TRUE(kinds.contains(QStringLiteral("34")));
    const QByteArray env = qgetenv("KORVEL_OTHER_TOOL_SEED");
    const unsigned seed = env.isEmpty() ? std::random_device{}() : env.toUInt();
    SCOPED_TRACE("KORVEL_OTHER_TOOL_SEED=" + std::to_string(seed));
    std::mt19937 rng(seed);
    const auto pick = [&](int n) { return std::uniform_int_distribution<int>(0, n - 1)(rng); };
    const auto date = [&]() -> QString {
        const char* const dates[] = {"'2026-03-05 10:00'", "'2026-03-06'", "'2026-03-07 08:00'", "''", "NULL"};
        return QString::fromLatin1(dates[pick(5)]);
    };
    const auto header_id = [&] { return QString::number(700 + pick(12)); };
    const auto line_id = [&] { return QString::number(900 + pick(12)); };
    const QString pending = QStringLiteral("CAST(X'B4FDD3C3' AS TEXT)");
    for (int i = 0; i < 400; ++i) {
        const QString kind = kinds[pick(int(kinds.size()))];
        const QString values = QStringLiteral("(%1, '%2', '%3', %4, %5, %6, %7, %8)")
                                   .arg(header_id(), kind, pick(2) ? QStringLiteral("待修") : QString())
                                   .arg(pick(300))
                                   .arg(pick(10))
                                   .arg(date(), date(), date());
        const QString line = QStringLiteral("(%1, '%2', '%3', %4, %5, %6)")
                                 .arg(line_id(), header_id(), pick(2) ? QStringLiteral("801") : QStringLiteral("802"))
                                 .arg(pick(7) - 1)
                                 .arg(pick(2) ? pick(9) : 0)
                                 .arg(pick(5) ? QStringLiteral("''") : pending);
        const QString head = QStringLiteral("wxsj (ID, KID, HHZT, HJJE, QTF, RQ, PGRQ, WGRQ) VALUES ");
        const QString lines = QStringLiteral("wxmx (ID, DJID, PJID, SL, CBDJ, ZT) VALUES ");
        QString sql;
        switch (pick(14)) {
        case 0: sql = QStringLiteral("INSERT OR REPLACE INTO ") + head + values; break;
        case 1: sql = QStringLiteral("REPLACE INTO wxsj SELECT * FROM wxsj WHERE ID = ") + header_id(); break;
        case 2: sql = QStringLiteral("INSERT OR IGNORE INTO ") + head + values; break;
        case 3:
            sql = QStringLiteral("INSERT INTO ") + head + values
                  + QStringLiteral(" ON CONFLICT(ID) DO UPDATE SET KID = excluded.KID, HJJE = excluded.HJJE, RQ = excluded.RQ");
            break;
        case 4:
            sql = QStringLiteral("UPDATE wxsj SET KID = '%1', HJJE = %2, HHZT = '完工' WHERE ID = %3").arg(kind).arg(pick(300)).arg(header_id());
            break;
        case 5: sql = QStringLiteral("UPDATE OR REPLACE wxsj SET ID = %1 WHERE ID = %2").arg(header_id(), header_id()); break;
        case 6: sql = QStringLiteral("DELETE FROM wxsj WHERE ID = ") + header_id(); break;
        case 7: sql = QStringLiteral("INSERT OR REPLACE INTO ") + lines + line; break;
        case 8: sql = QStringLiteral("REPLACE INTO wxmx SELECT * FROM wxmx WHERE ID = ") + line_id(); break;
        case 9:
            sql = QStringLiteral("INSERT INTO ") + lines + line + QStringLiteral(" ON CONFLICT(ID) DO UPDATE SET SL = excluded.SL, DJID = excluded.DJID");
            break;
        case 10: sql = QStringLiteral("UPDATE OR REPLACE wxmx SET ID = %1 WHERE ID = %2").arg(line_id(), line_id()); break;
        case 11: sql = QStringLiteral("DELETE FROM wxmx WHERE ID = ") + line_id(); break;
        case 12: sql = QStringLiteral("INSERT OR REPLACE INTO pjsj (ID, BH, JHJ) VALUES (%1, 'P', %2)").arg(801 + pick(2)).arg(pick(9)); break;
        default: sql = QStringLiteral("UPDATE OR REPLACE pjsj SET ID = %1 WHERE ID = %2").arg(801 + pick(2)).arg(801 + pick(2)); break;
        }
        SCOPED_TRACE(sql.toStdString());
        run_other(sql.toUtf8().constData());  // a plain insert onto a taken ID fails, as it would there
        const QStringList problems = kept_table_problems();
        ASSERT_EQ(problems, QStringList());
    }
}

} // namespace
