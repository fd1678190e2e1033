/*
 * Exercises the storage layer through the shared test fixture, which supplies the open connection
 * g_database and a recorder, prompts, that captures every message box instead of showing it. Most
 * checks go through the free helpers (normalize_condition, read_field_value, save_record,
 * check_record_unreferenced and others). These build SQL from table and column names plus a
 * caller's condition, run it through RecordSet or Connection, and report failures only as recorded
 * prompts. Later tests cover GB18030 text and stray bytes, statement reuse and its cache,
 * transactions, file opening and compaction. The last group checks that read_ini and write_ini
 * leave untouched bytes of an ini file as they were. The tests assume each one starts from the
 * shipped database, since some expect an empty czjl table with no setup.
 */
#include "app_frame/session.h"
#include "app_frame/stored_records.h"
#include "storage/codec.h"
#include "storage/database.h"
#include "storage/schema_upgrade.h"
#include "storage/ini_file.h"
#include "support/test_support.h"

#include <QDir>
#include <QDateTime>
#include <QFile>
#include <QFileInfo>

#include <sqlite3.h>

namespace {

QString first_text(const QString& sql, const QVariantList& params = {})
{
    RecordSet rs;
    if (!rs.open(sql, params) || !rs.next())
        return QStringLiteral("<none>");
    return rs.text(0);
}

// Returns -1 when the query fails; otherwise rewind_and_count gives the total number of rows and
// leaves the set at its start again.
int row_count(const QString& sql, const QVariantList& params = {})
{
    RecordSet rs;
    if (!rs.open(sql, params))
        return -1;
    return rs.rewind_and_count();
}

} // namespace

using Database = KorvelTest;

// ---------------------------------------------------------------- shipped database

TEST_F(Database, shipped_database_carries_version_defaults_and_administrator)
{
    EXPECT_TRUE(database_version_ok(g_database));
    // The settings row with ID 1 must hold exactly the text built from kDefaultSettings.
    EXPECT_EQ(first_text(QStringLiteral("select SZ from sysinfo where ID='1'")), settings_text(kDefaultSettings));
    // Each of these flag rows is looked up by its BH code, bound as a parameter, and must hold the
    // text 假.
    for (const char* key : {"9997_01", "9997_02", "9997_03", "9997_60", "9997_61"})
        EXPECT_EQ(first_text(QStringLiteral("select SZ from sysinfo where BH=?"), {QString::fromLatin1(key)}),
                  QStringLiteral("假"))
            << key;
    // The login's operator list and query find the administrator.
    RecordSet rs;
    // The flag values are bound rather than spliced. Operators with CZY 真 count, and rows whose XS
    // is 真 are left out.
    ASSERT_TRUE(rs.open(QStringLiteral("select * from ygsj where CZY=? and XS<>?"),
                        {QStringLiteral("真"), QStringLiteral("真")}));
    ASSERT_TRUE(rs.next());
    EXPECT_EQ(rs.text("MC"), QStringLiteral("系统管理员"));
    EXPECT_EQ(rs.text("XT"), QStringLiteral("1"));
    // The administrator ships with an empty MM.
    EXPECT_EQ(rs.text("MM"), QString());
    // Exactly one operator qualifies in the shipped file.
    EXPECT_FALSE(rs.next());
}

// ---------------------------------------------------------------- normalize_condition

TEST_F(Database, normalize_condition_turns_and_chains_into_where_clauses)
{
    // Traced: a leading " and" (after an ASCII or ideographic space) becomes " where", and the
    // space after it stays, giving two spaces. A bare condition gets " where " in front. A
    // condition that already starts with " where" or " order by" is kept. Upper-case "WHERE" is
    // not recognised and gets prefixed again. Empty stays empty. Only the leading "and" is
    // replaced, never one inside a quoted value or later in the text.
    const struct {
        const char16_t* in;
        const char16_t* out;
    } cases[] = {
        {u" and MC='a'", u" where  MC='a'"},
        {u"　and MC='a'", u" where  MC='a'"},
        {u"MC='a'", u" where MC='a'"},
        {u" where MC='a'", u" where MC='a'"},
        {u" order by ID", u" order by ID"},
        {u"WHERE MC='a'", u" where WHERE MC='a'"},
        {u"", u""},
        {u"BH='d1'", u" where BH='d1'"},
        {u" and MC='and' and BH='1'", u" where  MC='and' and BH='1'"},
    };
    for (const auto& c : cases) {
        QString condition = QString::fromUtf16(c.in);
        // normalize_condition rewrites its argument in place and also returns the result; both are
        // checked.
        const QString copy = normalize_condition(condition);
        EXPECT_EQ(condition, QString::fromUtf16(c.out)) << QString::fromUtf16(c.in).toStdString();
        EXPECT_EQ(copy, condition);
    }
}

TEST_F(Database, read_field_value_normalizes_the_callers_condition)
{
    QString condition = QStringLiteral(" and BH='9997_60'");
    // The condition passed by reference comes back normalized, so a caller reusing it sees the
    // where form.
    EXPECT_EQ(read_field_value(QStringLiteral("sysinfo"), QStringLiteral("SZ"), condition), QStringLiteral("假"));
    EXPECT_EQ(condition, QStringLiteral(" where  BH='9997_60'"));
    QString none = QStringLiteral("BH='nothing'");
    // A condition that matches no row gives an empty string and shows no prompt.
    EXPECT_EQ(read_field_value(QStringLiteral("sysinfo"), QStringLiteral("SZ"), none), QString());
    EXPECT_TRUE(prompts->shown.empty());

    QString any;
    // An unknown column makes the query fail. The result is still empty, but the failure shows an
    // error box whose text starts with the table name in brackets.
    EXPECT_EQ(read_field_value(QStringLiteral("sysinfo"), QStringLiteral("NOSUCH"), any), QString());
    EXPECT_TRUE(prompts->last_text().startsWith(QStringLiteral("  [sysinfo] 数据查询失败！")));
}

TEST_F(Database, read_field_by_key_binds_the_value)
{
    // Without a key column the value is matched against ID: the administrator's row is found by
    // "1", and later tests read fresh rows by last_insert_id the same way.
    EXPECT_EQ(read_field_by_key(QStringLiteral("ygsj"), QStringLiteral("MC"), QStringLiteral("1")),
              QStringLiteral("系统管理员"));
    EXPECT_EQ(read_field_by_key(QStringLiteral("sysinfo"), QStringLiteral("SZ"), QStringLiteral("9997_61"),
                                QStringLiteral("BH")),
              QStringLiteral("假"));
    // A quote in the value is a value, not SQL.
    EXPECT_EQ(read_field_by_key(QStringLiteral("ygsj"), QStringLiteral("MC"), QStringLiteral("1' or '1'='1"),
                                QStringLiteral("BH")),
              QString());
    EXPECT_TRUE(prompts->shown.empty());
}

// ---------------------------------------------------------------- save_record

TEST_F(Database, save_record_inserts_unless_the_id_reads_as_a_number)
{
    // Quotes, "=", commas and spaces all appear in the value, so any splicing into SQL or
    // splitting on "name=value," would corrupt it.
    const QString tricky = QStringLiteral("O'Brien = 张三, 李四 'x'");
    // Non-numeric, empty and "0" ids all lead to an insert; each pass adds exactly one row.
    for (const QString& id : {QStringLiteral("新增"), QString(), QStringLiteral("0")}) {
        const int before = row_count(QStringLiteral("select ID from czjl"));
        ASSERT_TRUE(save_record(QStringLiteral("czjl"),
                                {{QStringLiteral("MC"), tricky}, {QStringLiteral("SZ"), QStringLiteral("a=b,c")}}, id))
            << id.toStdString();
        EXPECT_EQ(row_count(QStringLiteral("select ID from czjl")), before + 1) << id.toStdString();
        // The fresh row's ID comes from the connection's last insert, which lets the values be
        // read back by key.
        const QString new_id = QString::number(g_database.last_insert_id());
        EXPECT_EQ(read_field_by_key(QStringLiteral("czjl"), QStringLiteral("MC"), new_id), tricky);
        EXPECT_EQ(read_field_by_key(QStringLiteral("czjl"), QStringLiteral("SZ"), new_id), QStringLiteral("a=b,c"));
    }
    EXPECT_TRUE(prompts->shown.empty());
}

TEST_F(Database, save_record_updates_the_row_of_a_numeric_id)
{
    // Fixed IDs 12 and 13 give a row to update and a neighbour that must stay as it is.
    ASSERT_TRUE(g_database.execute(QStringLiteral("insert into czjl (ID, MC, SZ) values (12, 'old', 'keep')")));
    ASSERT_TRUE(g_database.execute(QStringLiteral("insert into czjl (ID, MC) values (13, 'other')")));
    const int before = row_count(QStringLiteral("select ID from czjl"));
    // Only the listed column is written: SZ of row 12 keeps "keep", and the row count stays the
    // same.
    ASSERT_TRUE(save_record(QStringLiteral("czjl"), {{QStringLiteral("MC"), QStringLiteral("new 'one', =")}},
                            QStringLiteral("12")));
    EXPECT_EQ(row_count(QStringLiteral("select ID from czjl")), before);
    EXPECT_EQ(read_field_by_key(QStringLiteral("czjl"), QStringLiteral("MC"), QStringLiteral("12")),
              QStringLiteral("new 'one', ="));
    EXPECT_EQ(read_field_by_key(QStringLiteral("czjl"), QStringLiteral("SZ"), QStringLiteral("12")),
              QStringLiteral("keep"));
    EXPECT_EQ(read_field_by_key(QStringLiteral("czjl"), QStringLiteral("MC"), QStringLiteral("13")),
              QStringLiteral("other"));
}

TEST_F(Database, save_record_refuses_unknown_columns_with_the_error_box)
{
    // An empty id takes the insert path, so the failure is reported with the insert wording.
    EXPECT_FALSE(save_record(QStringLiteral("czjl"), {{QStringLiteral("NOSUCH"), QStringLiteral("x")}}, QString()));
    EXPECT_TRUE(prompts->last_text().startsWith(QStringLiteral("  [czjl] 数据新增出错啦！")));
    // A name such as "MC=1,SZ" is refused as a column rather than being spliced into the update's
    // set list. With id "1" the update wording is shown.
    EXPECT_FALSE(save_record(QStringLiteral("czjl"), {{QStringLiteral("MC=1,SZ"), QStringLiteral("x")}},
                             QStringLiteral("1")));
    EXPECT_TRUE(prompts->last_text().startsWith(QStringLiteral("  [czjl] 数据更新出错啦！")));
    // Neither failed call left a row behind.
    EXPECT_EQ(row_count(QStringLiteral("select ID from czjl")), 0);
}

// ---------------------------------------------------------------- lookups

TEST_F(Database, count_other_records_leaves_out_the_own_record)
{
    // Three rows share MC 'same' so the count can show which of them is left out.
    for (int id : {5, 6, 7})
        ASSERT_TRUE(g_database.execute(QStringLiteral("insert into khsj (ID, MC) values (?, 'same')"), {id}));
    const struct {
        const char* own;
        int expected;
    } cases[] = {{"", 3}, {"5", 2}, {"5.0", 2}, {"9", 3}};
    for (const auto& c : cases) {
        QString condition = QStringLiteral(" and MC='same'");
        EXPECT_EQ(count_other_records(QStringLiteral("khsj"), QString::fromLatin1(c.own), condition), c.expected)
            << c.own;
        EXPECT_EQ(condition, QStringLiteral(" where  MC='same'"));
    }
}

TEST_F(Database, has_child_codes_needs_a_longer_code)
{
    // The table is emptied first so that only the codes inserted here count.
    ASSERT_TRUE(g_database.execute(QStringLiteral("delete from kjkm")));
    ASSERT_TRUE(g_database.execute(QStringLiteral("insert into kjkm (BH, MC) values ('1001', '现金')")));
    EXPECT_FALSE(has_child_codes(QStringLiteral("kjkm"), QStringLiteral("1001")));
    ASSERT_TRUE(g_database.execute(QStringLiteral("insert into kjkm (BH, MC) values ('1002', '银行')")));
    // A sibling of the same length, such as 1002 beside 1001, is not a child.
    EXPECT_FALSE(has_child_codes(QStringLiteral("kjkm"), QStringLiteral("1001")));
    ASSERT_TRUE(g_database.execute(QStringLiteral("insert into kjkm (BH, MC) values ('1001001', '备用金')")));
    // 1001001 starts with 1001 and is longer, which makes it a child.
    EXPECT_TRUE(has_child_codes(QStringLiteral("kjkm"), QStringLiteral("1001")));
    // A code is matched literally, not as a pattern.
    EXPECT_FALSE(has_child_codes(QStringLiteral("kjkm"), QStringLiteral("100_")));
    EXPECT_TRUE(prompts->shown.empty());
}

TEST_F(Database, sum_quantity_or_amount_reads_both_sums)
{
    ASSERT_TRUE(g_database.execute(
        QStringLiteral("insert into pjkc (PJID, KFID, Qty, Price) values ('1','1','2.5','3'), ('1','2','1.5','4')")));
    // Default mode sums Qty: 2.5 + 1.5 = 4.
    EXPECT_EQ(text_to_number(sum_quantity_or_amount(QStringLiteral("pjkc"), QStringLiteral("PJID='1'"))), 4.0);
    // Mode 1 gives 7, which is Price 3 + 4 summed over the rows, not the sum of Qty times Price
    // (13.5).
    EXPECT_EQ(text_to_number(sum_quantity_or_amount(QStringLiteral("pjkc"), QStringLiteral("PJID='1'"), 1)), 7.0);
    // With no matching rows the result is an empty string, not "0".
    EXPECT_EQ(sum_quantity_or_amount(QStringLiteral("pjkc"), QStringLiteral("PJID='2'")), QString());
}

// ---------------------------------------------------------------- reference check

TEST_F(Database, check_record_unreferenced_finds_rows_that_name_the_record)
{
    // Every refused case must show this one message exactly once.
    const QString refused = QStringLiteral("此记录还有相关数据，不能删除或设置期初！");
    const struct {
        const char* insert;
        const char* field;
        const char* id;
        bool free;
    } cases[] = {
        {nullptr, "PJID", "7", true},
        {"insert into pjkc (PJID, KFID, Qty) values ('7', '1', '0')", "PJID", "7", false},
        {"insert into ygpjkc (PJID, KFID, YGID, Qty) values ('7', '1', '3', '1')", "YGID", "3", false},
        {"insert into wxsj (KID, DWID, JSDWID) values ('1', '4', '9')", "DWID", "9", false},
        {"insert into wxsj (KID, DWID, JSDWID) values ('1', '4', '9')", "DWID", "4", false},
        {"insert into djfygl (DJID, ZHID, DWID, JE) values ('1', '19', '8', '5')", "DWID", "8", false},
        {"insert into qc (ZHID, SL) values ('101', '5')", "ZHID", "101", false},
        {"insert into wxyg (DJID, YGID) values ('1', '3')", "KFID", "3", true},
        // Draft rows of cancel-audited vouchers keep their accounts and partners.
        {"insert into cg_djfygl (DJID, ZHID, JE) values ('1', '284', '5')", "ZHID", "284", false},
        {"insert into cg_sfkmx (DJID, DWID, JE) values ('1', '6', '5')", "DWID", "6", false},
        // The tables that lack the column are passed over silently.
        {nullptr, "KFID", "1", true},
    };
    // Each case clears every table that the cases write to, so only its own insert can hold a
    // reference.
    for (const auto& c : cases) {
        ASSERT_TRUE(g_database.execute(QStringLiteral("delete from pjkc")));
        ASSERT_TRUE(g_database.execute(QStringLiteral("delete from ygpjkc")));
        ASSERT_TRUE(g_database.execute(QStringLiteral("delete from wxsj")));
        ASSERT_TRUE(g_database.execute(QStringLiteral("delete from djfygl")));
        ASSERT_TRUE(g_database.execute(QStringLiteral("delete from qc")));
        ASSERT_TRUE(g_database.execute(QStringLiteral("delete from wxyg")));
        ASSERT_TRUE(g_database.execute(QStringLiteral("delete from cg_djfygl")));
        ASSERT_TRUE(g_database.execute(QStringLiteral("delete from cg_sfkmx")));
        if (c.insert)
            ASSERT_TRUE(g_database.execute(QString::fromLatin1(c.insert)));
        // Prompts are cleared per case so that the single-message check sees only this call.
        prompts->shown.clear();
        // Traced through the cases: a wxsj row is refused for DWID 9, which stands only in JSDWID,
        // so DWID also covers that column there. wxyg has no KFID, so it blocks nothing for KFID.
        EXPECT_EQ(check_record_unreferenced(QString::fromLatin1(c.field), QString::fromLatin1(c.id)), c.free)
            << c.field << " " << c.id << " " << (c.insert ? c.insert : "");
        if (c.free)
            EXPECT_TRUE(prompts->shown.empty());
        else
            EXPECT_EQ(prompts->texts(), QStringList{refused});
    }
}

TEST_F(Database, check_record_unreferenced_counts_a_failing_query_as_a_reference)
{
    // Nothing names part 7, but the stock table cannot be read: the delete is refused.
    ASSERT_TRUE(g_database.execute(QStringLiteral("drop table pjkc")));
    // Reading PJID of this stand-in overflows an integer at run time.
    ASSERT_TRUE(g_database.execute(
        QStringLiteral("create view pjkc as select 1 as ID, abs(-9223372036854775807 - 1) as PJID")));
    // The query error is treated like a found row: the record is kept and the usual refusal is
    // shown.
    EXPECT_FALSE(check_record_unreferenced(QStringLiteral("PJID"), QStringLiteral("7")));
    EXPECT_EQ(prompts->last_text(), QStringLiteral("此记录还有相关数据，不能删除或设置期初！"));

    // So is a field that is not a plain column name.
    prompts->shown.clear();
    // A field text that is not a column name fails the check, with exactly one prompt.
    EXPECT_FALSE(check_record_unreferenced(QStringLiteral("PJID='1' or 1=1 --"), QStringLiteral("7")));
    EXPECT_EQ(prompts->texts().size(), 1);
}

// ---------------------------------------------------------------- version and opening

TEST_F(Database, version_check_refuses_wrong_build_missing_table_and_non_database)
{
    // Traced: a different build, the right build with a trailing space, an empty xt and a missing
    // xt each make the check fail.
    const struct {
        const char* sql;
    } changes[] = {
        {"update xt set build='10.1117'"},
        {"update xt set build='10.1118 '"},
        {"delete from xt"},
        {"drop table xt"},
    };
    for (const auto& c : changes) {
        // Each change works on a fresh copy, so one case's damage cannot leak into the next or
        // into g_database.
        const QString copy = home_path(QStringLiteral("copy.wdb"));
        ASSERT_TRUE(copy_shipped_database(copy));
        Connection db;
        ASSERT_TRUE(db.open(copy));
        ASSERT_TRUE(db.execute(QString::fromLatin1(c.sql)));
        EXPECT_FALSE(database_version_ok(db)) << c.sql;
    }

    const QString junk = home_path(QStringLiteral("junk.wdb"));
    write_file(junk, QByteArray("this is not a database file, just some text\n").repeated(200));
    Connection db;
    // Opening a file that is not a database fails at open time and leaves an error text.
    EXPECT_FALSE(db.open(junk));
    EXPECT_FALSE(db.last_error().isEmpty());
    EXPECT_FALSE(database_version_ok(db));
    // Neither the failed open nor the version check shows a prompt.
    EXPECT_TRUE(prompts->shown.empty());
}

TEST_F(Database, open_system_database_reports_a_missing_or_unreadable_file)
{
    const QString file = home_path(QStringLiteral("qz_data.wdb"));
    // The shared connection is closed first so that the file can be removed.
    g_database.close();
    ASSERT_TRUE(QFile::remove(file));
    // A missing file makes opening fail with one connection-failure prompt.
    EXPECT_FALSE(open_system_database());
    EXPECT_FALSE(g_database.is_open());
    EXPECT_EQ(prompts->texts(), QStringList{QStringLiteral("数据连接失败！")});
    // Opening must not create an empty file in place of the missing one.
    EXPECT_FALSE(QFile::exists(file)) << "the program never creates the database";

    // Not a database.
    write_file(file, QByteArray(8192, '\x5a'));
    EXPECT_FALSE(open_system_database());
    EXPECT_FALSE(g_database.is_open());
    ASSERT_TRUE(QFile::remove(file));

    // A folder in its place.
    ASSERT_TRUE(QDir(home_path()).mkdir(QStringLiteral("qz_data.wdb")));
    // The directory case gives the third failure, which makes three identical prompts in all.
    EXPECT_FALSE(open_system_database());
    EXPECT_EQ(prompts->texts(), QStringList(3, QStringLiteral("数据连接失败！")));

    // Queries on the closed connection fail with the error box, not a crash.
    QString condition;
    // Helpers on the closed connection report a query failure and return empty.
    EXPECT_EQ(read_field_value(QStringLiteral("ygsj"), QStringLiteral("MC"), condition), QString());
    EXPECT_TRUE(prompts->last_text().startsWith(QStringLiteral("  [ygsj] 数据查询失败！")));

    ASSERT_TRUE(QDir(home_path()).rmdir(QStringLiteral("qz_data.wdb")));
    // Restoring a shipped copy lets the same call succeed and pass the version check.
    ASSERT_TRUE(copy_shipped_database(file));
    EXPECT_TRUE(open_system_database());
    EXPECT_TRUE(database_version_ok(g_database));
}

TEST_F(Database, opening_waits_for_another_process_writing)
{
    // Another connection holds the file exclusively for a moment, as a second
    // copy of the program does while it saves.
    Connection second;
    bool opened = false;
    {
        // holding() confirms that the other writer has the file before the open starts, so the
        // open has to wait.
        OtherWriter writer(g_database.path(), "insert into czjl (MC, SZ) values ('w', 'written')", 300);
        ASSERT_TRUE(writer.holding());
        // The second argument asks the open to wait. The call runs while the writer is still in
        // scope.
        opened = second.open(g_database.path(), true);
    }
    ASSERT_TRUE(opened) << second.last_error().toStdString();
    RecordSet rs(second);
    // The writer's row is visible, so the open ended after that write was committed.
    ASSERT_TRUE(rs.open(QStringLiteral("select SZ from czjl where MC='w'")) && rs.next());
    EXPECT_EQ(rs.text(0), QStringLiteral("written"));
}

TEST_F(Database, deleted_and_replaced_values_do_not_stay_in_the_file)
{
    // Both marker values exist only in rows that are deleted or overwritten below.
    ASSERT_TRUE(g_database.execute(QStringLiteral("insert into czjl (MC, SZ) values ('gone', 'clear-secret-4711')")));
    ASSERT_TRUE(g_database.execute(QStringLiteral("insert into czjl (MC, SZ) values ('kept', 'old-value-0815')")));
    ASSERT_TRUE(g_database.execute(QStringLiteral("delete from czjl where MC='gone'")));
    ASSERT_TRUE(g_database.execute(QStringLiteral("update czjl set SZ='new' where MC='kept'")));
    // The raw file bytes are searched, so the old content must be overwritten in the file, not
    // just unlinked from the table.
    const QByteArray file = read_file(g_database.path());
    EXPECT_FALSE(file.contains("clear-secret-4711"));
    EXPECT_FALSE(file.contains("old-value-0815"));
}

TEST_F(Database, compact_database_reports_done_or_the_failure)
{
    // On success the only prompt is the completion message.
    compact_database();
    EXPECT_EQ(prompts->texts(), QStringList{QStringLiteral("完成！")});

    // VACUUM cannot run inside a transaction: that is reported, not "完成！".
    ASSERT_TRUE(g_database.begin_transaction());
    // Inside the open transaction compaction fails, which gives a second prompt carrying the
    // detail section.
    compact_database();
    ASSERT_EQ(prompts->texts().size(), 2);
    EXPECT_NE(prompts->last_text(), QStringLiteral("完成！"));
    EXPECT_TRUE(prompts->last_text().contains(QStringLiteral("详细提示：")));
}

// VACUUM moves the schema's cookie on: the compact keeps the mark of a schema
// found current, so that the next start compares no kept table.
TEST_F(Database, compact_database_keeps_the_schema_mark)
{
    // Precondition: the schema is marked current, either from earlier or by marking it now.
    ASSERT_TRUE(schema_marked_current(g_database) || mark_schema_if_current(g_database));
    const QString cookie = query_text(QStringLiteral("PRAGMA schema_version"));
    compact_database();
    EXPECT_EQ(prompts->texts(), QStringList{QStringLiteral("完成！")});
    EXPECT_NE(query_text(QStringLiteral("PRAGMA schema_version")), cookie);
    EXPECT_TRUE(schema_marked_current(g_database));
    // With the mark kept, the next comparison skips the kept tables.
    EXPECT_FALSE(compare_with_shipped_schema(g_database).compare_kept_tables);
}

// ---------------------------------------------------------------- errors, text, bytes

TEST_F(Database, show_db_error_shows_context_message_and_database_error)
{
    RecordSet rs;
    // The failed open leaves the connection's error text, which show_db_error then reads.
    EXPECT_FALSE(rs.open(QStringLiteral("select * from nosuch")));
    // show_db_error always returns false, so callers can return its result directly.
    EXPECT_FALSE(show_db_error(QStringLiteral("nosuch"), QStringLiteral("数据查询出错啦！")));
    ASSERT_EQ(prompts->shown.size(), 1u);
    // Layout: two spaces, the context in brackets and the message, three CRLFs, the detail label,
    // two CRLFs, then the database's own error text.
    EXPECT_EQ(prompts->shown[0].text,
              QStringLiteral("  [nosuch] 数据查询出错啦！\r\n\r\n\r\n详细提示：\r\n\r\nno such table: nosuch"));
    EXPECT_EQ(prompts->shown[0].title, QString());
    EXPECT_EQ(prompts->shown[0].icon, PromptIcon::None);
}

TEST_F(Database, like_compares_whole_gbk_characters)
{
    const struct {
        const char16_t* text;
        const char16_t* pattern;
        int match;
    } cases[] = {
        {u"数据连接失败！", u"%失败%", 1},
        {u"中", u"%数%", 0},
        {u"数据连接失败！", u"数据%", 1},
        {u"Korvel", u"korVEL", 1},
    };
    // like is checked alone on bound values. A pattern must match whole characters, so one
    // character's bytes never match inside another's. ASCII letters match regardless of case.
    for (const auto& c : cases)
        EXPECT_EQ(first_text(QStringLiteral("select ? like ?"),
                             {QString::fromUtf16(c.text), QString::fromUtf16(c.pattern)}),
                  QString::number(c.match))
            << QString::fromUtf16(c.pattern).toStdString();

    ASSERT_TRUE(save_record(QStringLiteral("czjl"), {{QStringLiteral("MC"), QStringLiteral("数据连接失败！")}},
                            QString()));
    ASSERT_TRUE(save_record(QStringLiteral("czjl"), {{QStringLiteral("MC"), QStringLiteral("中")}}, QString()));
    // Through stored rows only the text containing the searched character matches.
    EXPECT_EQ(row_count(QStringLiteral("select ID from czjl where MC like '%失败%'")), 1);
    EXPECT_EQ(row_count(QStringLiteral("select ID from czjl where MC like '%数%'")), 1);
    // like_escape turns "%" into a literal for the escape clause. No stored name holds a percent
    // sign, so nothing matches.
    EXPECT_EQ(row_count(QStringLiteral("select ID from czjl where MC like ? escape '\\'"),
                        {QStringLiteral("%") + like_escape(QStringLiteral("%")) + QStringLiteral("%")}),
              0);
}

TEST_F(Database, text_outside_gbk_is_stored_and_read_back_unchanged)
{
    const QString text = QStringLiteral("😀 • 维修 ① ™");
    ASSERT_TRUE(save_record(QStringLiteral("czjl"), {{QStringLiteral("MC"), text}}, QString()));
    const QString id = QString::number(g_database.last_insert_id());
    EXPECT_EQ(read_field_by_key(QStringLiteral("czjl"), QStringLiteral("MC"), id), text);
    // Found again by the same text, also through like.
    EXPECT_EQ(first_text(QStringLiteral("select ID from czjl where MC=?"), {text}), id);
    EXPECT_EQ(first_text(QStringLiteral("select ID from czjl where MC like ?"), {QStringLiteral("%•%")}), id);
    // Stored as GB18030 bytes.
    RecordSet rs;
    ASSERT_TRUE(rs.open(QStringLiteral("select MC from czjl where ID=?"), {id}));
    ASSERT_TRUE(rs.next());
    // bytes() returns the stored value undecoded, which must equal the encoding of the text.
    EXPECT_EQ(rs.bytes(QStringLiteral("MC")), to_gbk(text));
}

TEST_F(Database, stored_bytes_that_are_no_character_survive_a_read_and_a_write)
{
    // An older program's text: 李, a stray 0x80, a stray lead byte before "=".
    const QByteArray legacy("\xc0\xee\x80 \x81=1");
    // The cast stores the bytes as text, as the older program had them.
    ASSERT_TRUE(g_database.execute(QStringLiteral("insert into czjl (MC) values (cast(? as text))"), {legacy}));
    const QString id = QString::number(g_database.last_insert_id());
    // Reading must not fail or drop the bytes it cannot decode. The plain tail "=1" comes through.
    const QString text = read_field_by_key(QStringLiteral("czjl"), QStringLiteral("MC"), id);
    EXPECT_TRUE(text.endsWith(QStringLiteral("=1")));
    // Written back unedited, the bytes are the same; the text finds its row.
    ASSERT_TRUE(save_record(QStringLiteral("czjl"), {{QStringLiteral("MC"), text}}, id));
    RecordSet rs;
    ASSERT_TRUE(rs.open(QStringLiteral("select MC from czjl where ID=?"), {id}));
    ASSERT_TRUE(rs.next());
    // Saving the unedited text writes back byte for byte what was stored.
    EXPECT_EQ(rs.bytes(QStringLiteral("MC")), legacy);
    EXPECT_EQ(first_text(QStringLiteral("select ID from czjl where MC=?"), {text}), id);
    // A like pattern built from the decoded characters still finds the row.
    EXPECT_EQ(first_text(QStringLiteral("select ID from czjl where MC like ?"), {QStringLiteral("李%=1")}), id);
}

TEST_F(Database, known_columns_follow_schema_changes_and_their_rollback)
{
    EXPECT_FALSE(g_database.table_has_column(QStringLiteral("xt"), QStringLiteral("NEWCOL")));
    ASSERT_TRUE(g_database.execute(QStringLiteral("alter table xt add column NEWCOL TEXT")));
    // table_has_column sees a column added after the connection opened.
    EXPECT_TRUE(g_database.table_has_column(QStringLiteral("xt"), QStringLiteral("NEWCOL")));

    ASSERT_TRUE(g_database.begin_transaction());
    ASSERT_TRUE(g_database.execute(QStringLiteral("create table scratch (ID INTEGER PRIMARY KEY, MC TEXT)")));
    EXPECT_TRUE(g_database.table_exists(QStringLiteral("scratch")));
    // After the rollback the created table is no longer reported.
    ASSERT_TRUE(g_database.rollback_transaction());
    EXPECT_FALSE(g_database.table_exists(QStringLiteral("scratch")));
}

TEST_F(Database, statements_run_again_bind_afresh_and_follow_the_schema)
{
    ASSERT_TRUE(g_database.execute(QStringLiteral("create table scratch (ID INTEGER PRIMARY KEY, MC TEXT, BZ TEXT)")));
    const QString insert = QStringLiteral("insert into scratch (MC, BZ) values (?, ?)");
    ASSERT_TRUE(g_database.execute(insert, {QStringLiteral("一"), QStringLiteral("备注")}));
    // The second run passes one value for two placeholders. BZ must become NULL, not the value
    // bound on the first run.
    ASSERT_TRUE(g_database.execute(insert, {QStringLiteral("二")}));
    EXPECT_EQ(row_count(QStringLiteral("select ID from scratch where BZ is null")), 1)
        << "a value not given is NULL, not the one of the run before";

    // Two readers of one text at once each step their own rows.
    const QString names = QStringLiteral("select MC from scratch order by ID");
    RecordSet outer;
    RecordSet inner;
    ASSERT_TRUE(outer.open(names));
    ASSERT_TRUE(outer.next());
    // The same text is opened twice while outer is still mid-way, so the two readers need separate
    // statements.
    ASSERT_TRUE(inner.open(names));
    ASSERT_TRUE(inner.next());
    ASSERT_TRUE(inner.next());
    EXPECT_EQ(inner.text(0), QStringLiteral("二"));
    EXPECT_EQ(outer.text(0), QStringLiteral("一"));
    inner.close();
    // After inner closes, outer goes on from its own second row.
    ASSERT_TRUE(outer.next());
    EXPECT_EQ(outer.text(0), QStringLiteral("二"));
    outer.close();

    // A text run before meets the table as it is now.
    ASSERT_TRUE(g_database.execute(QStringLiteral("drop table scratch")));
    // The insert fails while the table is missing, instead of running a statement prepared against
    // the dropped table.
    EXPECT_FALSE(g_database.execute(insert, {QStringLiteral("三"), QString()}));
    ASSERT_TRUE(g_database.execute(QStringLiteral("create table scratch (ID INTEGER PRIMARY KEY, BZ TEXT, MC TEXT)")));
    // The recreated table puts BZ before MC. The insert names its columns, so "三" still lands in
    // MC.
    ASSERT_TRUE(g_database.execute(insert, {QStringLiteral("三"), QString()}));
    EXPECT_EQ(first_text(names), QStringLiteral("三"));

    // A rolled-back column is no longer known; a rolled-back write keeps the rest.
    ASSERT_TRUE(g_database.begin_transaction());
    ASSERT_TRUE(g_database.execute(QStringLiteral("alter table scratch add column SL TEXT")));
    // Column names are matched regardless of case.
    EXPECT_TRUE(g_database.table_has_column(QStringLiteral("scratch"), QStringLiteral("sl")));
    ASSERT_TRUE(g_database.rollback_transaction());
    EXPECT_FALSE(g_database.table_has_column(QStringLiteral("scratch"), QStringLiteral("SL")));
    ASSERT_TRUE(g_database.begin_transaction());
    ASSERT_TRUE(g_database.execute(insert, {QStringLiteral("四"), QString()}));
    ASSERT_TRUE(g_database.rollback_transaction());
    // Rolling back the insert keeps the table and its existing row, so the count stays 1.
    EXPECT_TRUE(g_database.table_has_column(QStringLiteral("scratch"), QStringLiteral("mc")));
    EXPECT_EQ(row_count(names), 1);

    // A reader open while the connection closes and opens again ends cleanly.
    const QString path = g_database.path();
    RecordSet across;
    ASSERT_TRUE(across.open(names));
    g_database.close();
    ASSERT_TRUE(g_database.open(path));
    // Closing a reader whose connection was closed and reopened in between must not disturb the
    // new connection.
    across.close();
    EXPECT_EQ(first_text(names), QStringLiteral("三"));
}


TEST_F(Database, a_full_statement_cache_lets_go_of_the_least_recently_run_text)
{
    // Texts run all the time stay while hundreds of one-shot texts come and
    // go; the cache never holds more than its share.
    const QString hot[] = {QStringLiteral("select MC from ygsj where ID = ?"),
                           QStringLiteral("select SZ from sysinfo where BH = ?")};
    // Each round runs a new one-shot text and then both hot texts, so the hot ones are always the
    // most recently run.
    for (int i = 0; i < 600; ++i) {
        ASSERT_NE(first_text(QStringLiteral("select %1").arg(i)), QStringLiteral("<none>"));
        for (const QString& sql : hot)
            first_text(sql, {i});
    }
    for (const QString& sql : hot)
        EXPECT_TRUE(g_database.keeps_statement(sql)) << sql.toStdString();
    // At most 200 statements are kept, though 602 texts were run.
    EXPECT_LE(g_database.kept_statement_count(), 200);
    // Traced: the newest one-shot text is kept, and the oldest, run 600 rounds earlier, has been
    // let go.
    EXPECT_TRUE(g_database.keeps_statement(QStringLiteral("select 599")));
    EXPECT_FALSE(g_database.keeps_statement(QStringLiteral("select 0")));
}
TEST_F(Database, table_object_writes_bytes_inside_the_callers_transaction)
{
    ASSERT_TRUE(g_database.execute(QStringLiteral("create table tpl (ID INTEGER PRIMARY KEY, MC TEXT, BZ BLOB)")));
    ASSERT_TRUE(g_database.execute(QStringLiteral("insert into tpl (ID, MC, BZ) values (3, '模板', x'00')")));
    // The explicit length keeps the embedded NULs; the 256 appended values cover every byte.
    QByteArray bytes("\x00\xff\x80'\"\x00", 6);
    for (int i = 0; i < 256; ++i)
        bytes.append(static_cast<char>(i));

    TableObject table(g_database);
    ASSERT_TRUE(table.open(QStringLiteral("tpl")));
    ASSERT_TRUE(g_database.begin_transaction());
    // move_to looks the row up by its ID.
    ASSERT_TRUE(table.move_to(QStringLiteral("3")));
    ASSERT_TRUE(table.set_field(QStringLiteral("BZ"), bytes));
    // An unknown field is refused and leaves the pending value for BZ in place.
    EXPECT_FALSE(table.set_field(QStringLiteral("NOSUCH"), bytes));
    // post writes inside the caller's transaction, so the rollback below undoes it.
    ASSERT_TRUE(table.post());
    ASSERT_TRUE(g_database.rollback_transaction());
    // read_bytes reads the stored value, which is again the single zero byte.
    EXPECT_EQ(table.read_bytes(QStringLiteral("BZ")), QByteArray(1, '\0')) << "rolled back with the transaction";

    ASSERT_TRUE(g_database.begin_transaction());
    ASSERT_TRUE(table.set_field(QStringLiteral("BZ"), bytes));
    ASSERT_TRUE(table.post());
    ASSERT_TRUE(g_database.commit_transaction());
    // After the commit the bytes come back unchanged, and MC is untouched.
    EXPECT_EQ(table.read_bytes(QStringLiteral("BZ")), bytes);
    EXPECT_EQ(table.read_text(QStringLiteral("MC")), QStringLiteral("模板"));
    RecordSet rs;
    ASSERT_TRUE(rs.open(QStringLiteral("select BZ from tpl where ID=3")));
    ASSERT_TRUE(rs.next());
    EXPECT_EQ(rs.bytes(QStringLiteral("BZ")), bytes);

    // A missing ID or table makes these calls return false.
    EXPECT_FALSE(table.move_to(QStringLiteral("4")));
    EXPECT_FALSE(table.open(QStringLiteral("nosuch")));
}

TEST_F(Database, record_set_stays_at_its_end_and_refuses_a_second_statement)
{
    RecordSet rs;
    ASSERT_TRUE(rs.open(QStringLiteral("select ID from ygsj")));
    // Counting rewinds, so the first next() returns the first row again.
    EXPECT_EQ(rs.rewind_and_count(), 1);
    EXPECT_TRUE(rs.next());
    EXPECT_FALSE(rs.next());
    // Past the end next() keeps returning false instead of running the query again.
    EXPECT_FALSE(rs.next()) << "the rows must not start again";
    EXPECT_EQ(rs.rewind_and_count(), 1);
    EXPECT_TRUE(rs.next());

    // Opening runs the query once: its first row is the one next() hands out, not
    // a second run of the whole query (a sort or a sum over a large table).
    int runs = 0;
    // A function with no arguments that counts its calls through the user-data pointer shows how
    // often the query really runs.
    ASSERT_EQ(sqlite3_create_function(
                  g_database.handle(), "count_run", 0, SQLITE_UTF8, &runs,
                  [](sqlite3_context* ctx, int, sqlite3_value**) {
                      ++*static_cast<int*>(sqlite3_user_data(ctx));
                      sqlite3_result_int(ctx, 1);
                  },
                  nullptr, nullptr),
              SQLITE_OK);
    ASSERT_TRUE(rs.open(QStringLiteral("select sum(count_run()) as n from ygsj")));
    ASSERT_TRUE(rs.next());
    EXPECT_EQ(rs.text(QStringLiteral("n")), QStringLiteral("1"));
    EXPECT_FALSE(rs.next());
    // One call shows that open and the first next() shared a single run of the query.
    EXPECT_EQ(runs, 1);
    ASSERT_TRUE(rs.open(QStringLiteral("select ID from ygsj where 0")));
    // An empty result gives a count of 0, and next() is false at once.
    EXPECT_EQ(rs.row_count(), 0);
    EXPECT_FALSE(rs.next());

    // Only one statement per text: a second one is not silently dropped.
    EXPECT_FALSE(g_database.execute(QStringLiteral("delete from czjl; delete from ygsj")));
    EXPECT_EQ(row_count(QStringLiteral("select ID from ygsj")), 1);
    // Trailing semicolons and blanks count as one statement.
    EXPECT_TRUE(g_database.execute(QStringLiteral("delete from czjl;  ")));
}

// ---------------------------------------------------------------- sys.ini

using IniFile = KorvelTest;

TEST_F(IniFile, read_write_and_delete_keys)
{
    const QString ini = g_config_path;
    // A missing file or key returns the given default.
    EXPECT_EQ(read_ini(ini, QStringLiteral("登录"), QStringLiteral("操作员"), QStringLiteral("无")),
              QStringLiteral("无"));
    ASSERT_TRUE(write_ini(ini, QStringLiteral("登录"), QStringLiteral("操作员"), QStringLiteral("系统管理员")));
    ASSERT_TRUE(write_ini(ini, QStringLiteral("单价名称"), QStringLiteral("1"), QStringLiteral("最近维修价")));
    // Everything after the first "=" is the value, so "a=b" comes back whole.
    ASSERT_TRUE(write_ini(ini, QStringLiteral("登录"), QStringLiteral("日期"), QStringLiteral("a=b")));
    EXPECT_EQ(read_ini(ini, QStringLiteral("登录"), QStringLiteral("操作员")), QStringLiteral("系统管理员"));
    EXPECT_EQ(read_ini(ini, QStringLiteral("登录"), QStringLiteral("日期")), QStringLiteral("a=b"));
    EXPECT_EQ(read_ini(ini, QStringLiteral("单价名称"), QStringLiteral("1")), QStringLiteral("最近维修价"));
    // A key that exists in another section is not found here, so the default is returned.
    EXPECT_EQ(read_ini(ini, QStringLiteral("单价名称"), QStringLiteral("操作员"), QStringLiteral("d")),
              QStringLiteral("d"));

    ASSERT_TRUE(write_ini(ini, QStringLiteral("登录"), QStringLiteral("操作员"), QStringLiteral("张三")));
    EXPECT_EQ(read_ini(ini, QStringLiteral("登录"), QStringLiteral("操作员")), QStringLiteral("张三"));

    ASSERT_TRUE(delete_ini_key(ini, QStringLiteral("登录"), QStringLiteral("操作员")));
    EXPECT_EQ(read_ini(ini, QStringLiteral("登录"), QStringLiteral("操作员"), QStringLiteral("无")),
              QStringLiteral("无"));
    EXPECT_EQ(read_ini(ini, QStringLiteral("登录"), QStringLiteral("日期")), QStringLiteral("a=b"));
    // Deleting a key that is not there still succeeds.
    EXPECT_TRUE(delete_ini_key(ini, QStringLiteral("登录"), QStringLiteral("nosuch")));

    // On disk: GB18030 bytes with CRLF line ends, as older programs wrote them.
    const QByteArray disk = read_file(ini);
    EXPECT_TRUE(disk.contains(to_gbk(QStringLiteral("[单价名称]\r\n1=最近维修价\r\n"))));
    // Nothing is written as UTF-8.
    EXPECT_FALSE(disk.contains(QStringLiteral("单价").toUtf8()));
}

TEST_F(IniFile, reads_files_of_older_programs)
{
    const QString ini = home_path(QStringLiteral("old.ini"));
    // Blanks around "=" and after the value are trimmed when reading.
    write_file(ini, to_gbk(QStringLiteral("[其它设置]\r\n超期弹出=真\r\n\r\n[登录]\r\n操作员 = 李四 \r\n")));
    EXPECT_EQ(read_ini(ini, QStringLiteral("其它设置"), QStringLiteral("超期弹出")), QStringLiteral("真"));
    EXPECT_EQ(read_ini(ini, QStringLiteral("登录"), QStringLiteral("操作员")), QStringLiteral("李四"));

    // Text outside GBK survives a round trip through the file.
    ASSERT_TRUE(write_ini(ini, QStringLiteral("其它设置"), QStringLiteral("标记"), QStringLiteral("•😀")));
    EXPECT_EQ(read_ini(ini, QStringLiteral("其它设置"), QStringLiteral("标记")), QStringLiteral("•😀"));
    // Writing the new key leaves the existing values readable.
    EXPECT_EQ(read_ini(ini, QStringLiteral("其它设置"), QStringLiteral("超期弹出")), QStringLiteral("真"));
    EXPECT_EQ(read_ini(ini, QStringLiteral("登录"), QStringLiteral("操作员")), QStringLiteral("李四"));
}

TEST_F(IniFile, writing_one_key_keeps_every_other_byte)
{
    // Lines of an older program: a stray byte, a stray lead byte before "=", LF
    // line ends in one section, blanks around "=", and no line end at the close.
    const QString ini = home_path(QStringLiteral("legacy.ini"));
    // The file is built from three byte strings so that later checks can compare exact slices of
    // it.
    const QByteArray other = QByteArray("[\xc6\xe4\xcb\xfc]\r\n") + "a=\x80\r\n" + "b\x81=1\n" + "c = \xd5\xc5 \n";
    const QByteArray login = QByteArray("[\xb5\xc7\xc2\xbc]\r\n") + "\xb2\xd9\xd7\xf7\xd4\xb1=\xd5\xc5\x80\r\n";
    const QByteArray tail = QByteArray("[\xc8\xd5\xc6\xda]\r\nx=1");
    write_file(ini, other + login + tail);

    // The lone stray byte reads back as the single character kEscapedByteFirst.
    EXPECT_EQ(read_ini(ini, QStringLiteral("其它"), QStringLiteral("a")), QString(QChar(kEscapedByteFirst)));
    // The key holding the stray lead byte is looked up by the character the reader gives that
    // byte.
    EXPECT_EQ(read_ini(ini, QStringLiteral("其它"), QString(QLatin1Char('b')) + QChar(0xF781)), QStringLiteral("1"));
    const QString operator_name = read_ini(ini, QStringLiteral("登录"), QStringLiteral("操作员"));
    // The decoded value keeps the trailing stray byte as kEscapedByteFirst, so writing it back can
    // restore it.
    EXPECT_EQ(operator_name, QStringLiteral("张") + QChar(kEscapedByteFirst));

    // The same value again: the file is not written at all.
    const QDateTime long_ago(QDate(2001, 2, 3), QTime(4, 5, 6));
    {
        QFile f(ini);
        // The modification time is set back so that any write would show as a changed time.
        ASSERT_TRUE(f.open(QIODevice::ReadWrite) && f.setFileTime(long_ago, QFileDevice::FileModificationTime));
    }
    // Writing the value already there succeeds but changes neither the bytes nor the time.
    EXPECT_TRUE(write_ini(ini, QStringLiteral("登录"), QStringLiteral("操作员"), operator_name));
    EXPECT_EQ(read_file(ini), other + login + tail);
    EXPECT_EQ(QFileInfo(ini).lastModified(), long_ago);

    // A new value changes that line only; a new key goes into its section, a new
    // section after the last line, with the file's own line end.
    ASSERT_TRUE(write_ini(ini, QStringLiteral("登录"), QStringLiteral("操作员"), QStringLiteral("李四")));
    ASSERT_TRUE(write_ini(ini, QStringLiteral("日期"), QStringLiteral("y"), QStringLiteral("2")));
    ASSERT_TRUE(write_ini(ini, QStringLiteral("新"), QStringLiteral("k"), QStringLiteral("v")));
    // Only the value of the changed line is rewritten. The last section had no line end, so one is
    // added before y=2, and the new section follows a blank line, all with CRLF.
    EXPECT_EQ(read_file(ini), other + QByteArray("[\xb5\xc7\xc2\xbc]\r\n\xb2\xd9\xd7\xf7\xd4\xb1=\xc0\xee\xcb\xc4\r\n")
                                  + tail + "\r\ny=2\r\n\r\n[\xd0\xc2]\r\nk=v\r\n");
    ASSERT_TRUE(delete_ini_key(ini, QStringLiteral("新"), QStringLiteral("k")));
    // Deleting the new key leaves the first section's bytes unchanged.
    EXPECT_TRUE(read_file(ini).startsWith(other));
}
