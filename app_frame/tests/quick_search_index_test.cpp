// The quick-search index of wxsj against the plain like scan it narrows: the
// same orders over random GBK texts, through inserts, updates, renumbering and
// deletes, written by this program or by another one that has none of its SQL
// functions, before and after the index is brought up to date; the schema
// upgrade that builds it for a file without it or replaces the triggers of an
// older program; and the kept count of each kind's rows.

#include "app_frame/quick_search_filler.h"
#include "app_frame/tests/support/test_support.h"
#include "documents/tests/query_plans.h"
#include "storage/codec.h"
#include "storage/database.h"
#include "storage/quick_search_filling.h"
#include "storage/quick_search_index.h"
#include "storage/schema_upgrade.h"
#include "storage/sliced_count.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QLabel>
#include <QTimer>

#include <sqlite3.h>

#include <functional>
#include <map>
#include <limits>
#include <random>

namespace {

constexpr int kCountWaitMs = 120000;

// Writes a statement with its values (stored bytes; a null one for NULL).
using Writer = std::function<void(const QString& sql, const QList<QByteArray>& values)>;

class QuickSearchIndex : public KorvelTest {
protected:
    void TearDown() override
    {
        if (other_)
            sqlite3_close(other_);
        KorvelTest::TearDown();
    }

    // Pieces whose bytes overlap: 0x95 0x5C and 0x81 0x41 hold "\" and "A" as
    // trail bytes, 0x81 alone is half a character, 0x81 0x30 0x81 0x30 is a
    // four-byte character; "%", "_" and "\" are like's own.
    QByteArray random_bytes(int max)
    {
        static const QByteArray pieces[] = {"a", "A", "b", "B", "\\", "%", "_", "\x95\x5c", "\x81\x41", "\x81",
                                            "\xd6\xd0", "\xca\xfd", "\xce\xc4", "1", "3", "\x81\x30\x81\x30",
                                            "\x41\x81", " "};
        QByteArray t;
        for (int n = std::uniform_int_distribution<int>(0, max)(rng); n > 0; --n)
            t += pieces[std::uniform_int_distribution<int>(0, static_cast<int>(std::size(pieces)) - 1)(rng)];
        return t;
    }

    QString random_text(int max) { return from_gbk(random_bytes(max)); }

    // The program's own connection.
    Writer program_writer()
    {
        return [](const QString& sql, const QList<QByteArray>& values) {
            QVariantList params;
            for (const QByteArray& v : values)
                params << (v.isNull() ? QVariant() : QVariant(from_gbk(v)));
            ASSERT_TRUE(g_database.execute(sql, params)) << g_database.last_error().toStdString();
        };
    }

    // Another program on the same file: a plain connection without this
    // program's like or text_grams, as the sqlite3 shell has it.
    Writer other_program_writer()
    {
        if (!other_)
            EXPECT_EQ(sqlite3_open(QFile::encodeName(g_database.path()).constData(), &other_), SQLITE_OK);
        return [this](const QString& sql, const QList<QByteArray>& values) {
            sqlite3_stmt* stmt = nullptr;
            ASSERT_EQ(sqlite3_prepare_v2(other_, sql.toUtf8().constData(), -1, &stmt, nullptr), SQLITE_OK)
                << sqlite3_errmsg(other_);
            for (int i = 0; i < values.size(); ++i)
                if (values[i].isNull())
                    sqlite3_bind_null(stmt, i + 1);
                else
                    sqlite3_bind_text(stmt, i + 1, values[i].constData(), static_cast<int>(values[i].size()),
                                      SQLITE_TRANSIENT);
            const int rc = sqlite3_step(stmt);
            sqlite3_finalize(stmt);
            ASSERT_EQ(rc, SQLITE_DONE) << sqlite3_errmsg(other_) << " in " << sql.toStdString();
        };
    }

    // Random texts in random columns of the quick search, the others NULL.
    void write_order(const Writer& write, qint64 id)
    {
        QStringList sets;
        QList<QByteArray> values;
        for (const QString& column : quick_search_columns()) {
            sets << column + QStringLiteral("=?");
            values << (std::uniform_int_distribution<int>(0, 2)(rng) ? random_bytes(6) : QByteArray());
        }
        values << QByteArray::number(id);
        write(QStringLiteral("update wxsj set ") + sets.join(QLatin1Char(',')) + QStringLiteral(" where ID=?"),
              values);
    }

    // Every kind of write: new orders, changed ones (some twice), renumbered
    // and deleted ones, and a deleted order's ID given to a new row.
    void write_orders(const Writer& write)
    {
        for (int i = 0; i < 300; ++i)
            write(QStringLiteral("insert into wxsj (KID, BH) values ('1', ?)"), {random_bytes(5)});
        const QList<qint64> orders = ids(QStringLiteral("KID='1'"));
        for (const qint64 id : orders)
            write_order(write, id);
        sync();
        for (int i = 0; i < 100; ++i)
            write_order(write, orders[i % 60]);
        write(QStringLiteral("update wxsj set ID = ID + 100000 where ID in (select ID from wxsj where KID='1' "
                             "order by ID limit 20)"),
              {});
        write(QStringLiteral("update wxsj set KHXM = KHXM where KID='1'"), {});  // nothing changes
        write(QStringLiteral("delete from wxsj where ID in (select ID from wxsj where KID='1' order by ID desc "
                             "limit 50)"),
              {});
        for (int i = 0; i < 5; ++i)
            write(QStringLiteral("insert into wxsj (ID, KID, KHXM, BZ) values (?, '1', ?, ?)"),
                  {QByteArray::number(orders[orders.size() - 1 - i]), random_bytes(6), random_bytes(6)});
    }

    void sync() { ASSERT_TRUE(sync_quick_search_index(g_database)) << g_database.last_error().toStdString(); }

    QList<qint64> ids(const QString& condition, const QVariantList& params = {})
    {
        QList<qint64> found;
        RecordSet rs;
        EXPECT_TRUE(rs.open(QStringLiteral("select ID from wxsj where ") + condition + QStringLiteral(" order by ID"),
                            params))
            << g_database.last_error().toStdString();
        while (rs.next())
            found << static_cast<qint64>(rs.number(0));
        return found;
    }

    // Every text looked for: the index finds what the scan finds, the
    // candidates of a longer text walked through all its keys together, or
    // driven by the rarest key when the walk would take too long, or by the
    // key likely rarest when every key is common (past the limit), those of
    // a shorter text through each key that starts with it; and a page's
    // range of IDs alone gives the same orders of that range.
    void expect_index_finds_what_the_scan_finds(int searches)
    {
        int narrowed = 0, found = 0;
        for (int i = 0; i < searches; ++i) {
            const QString text = random_text(i % 2 ? 3 : 5);
            if (text.isEmpty())
                continue;
            const QString scan = any_column_contains(quick_search_columns(), text);
            const QList<qint64> expected = ids(scan);
            found += !expected.isEmpty();
            for (const auto& [steps, common] : {std::pair<qint64, qint64>(-1, 0), {0, 0}, {3, 0}, {64, 0}, {0, 3}}) {
                set_quick_search_walk_steps(steps);
                set_quick_search_common_rows(common);
                const QString candidates = quick_search_candidates(g_database, text);
                set_quick_search_walk_steps(-1);
                set_quick_search_common_rows(0);
                if (candidates.isEmpty())
                    continue;
                narrowed += steps < 0;
                ASSERT_EQ(ids(candidates + QStringLiteral(" and ") + scan), expected)
                    << to_gbk(text).toHex().toStdString() << " steps " << steps;
                // A short text's candidates, up to date, need no scan.
                ASSERT_EQ(ids(candidates + QStringLiteral(" and ") + quick_search_candidate_test(text, scan)), expected)
                    << to_gbk(text).toHex().toStdString() << " steps " << steps;
                if (expected.size() < 2)
                    continue;
                const qint64 from = expected[expected.size() / 2], to = expected.back() + 1;
                ASSERT_EQ(ids(QLatin1Char('(') + quick_search_in_range(candidates) + QStringLiteral(") and ") + scan,
                              {from, to}),
                          expected.mid(expected.size() / 2))
                    << to_gbk(text).toHex().toStdString() << " steps " << steps;
            }
        }
        EXPECT_GT(narrowed, searches / 2);
        EXPECT_GT(found, searches / 4);
    }

    QString noted() { return query_text(QStringLiteral("select count(*) from wxsj_cx_dd")); }

    // Brought up to date, the index holds the keys of every order's present
    // texts and nothing else: what filling it afresh gives.
    void expect_index_exact()
    {
        EXPECT_EQ(noted(), QStringLiteral("0"));
        ASSERT_TRUE(g_database.execute(QStringLiteral("create temp table kept as select GRAM, ID from wxsj_cx")));
        ASSERT_TRUE(g_database.execute(QStringLiteral("delete from wxsj_cx")));
        ASSERT_TRUE(g_database.execute(quick_search_fill_sql())) << g_database.last_error().toStdString();
        EXPECT_EQ(query_text(QStringLiteral("select count(*) from (select * from kept except select * from "
                                            "wxsj_cx)")),
                  QStringLiteral("0"));
        EXPECT_EQ(query_text(QStringLiteral("select count(*) from (select * from wxsj_cx except select * from "
                                            "kept)")),
                  QStringLiteral("0"));
        ASSERT_TRUE(g_database.execute(QStringLiteral("drop table kept")));
    }

    // Orders with random texts (the first one's its name alone, if given), the
    // index up to date; then the index emptied and left to be filled in
    // slices, as an upgrade leaves it.
    void orders_left_to_fill(int orders, const QString& first_name = {})
    {
        for (int i = 0; i < orders; ++i)
            program_writer()(QStringLiteral("insert into wxsj (KID, BH) values ('1', ?)"), {random_bytes(5)});
        for (const qint64 id : ids(QStringLiteral("KID='1'")))
            write_order(program_writer(), id);
        sync();
        if (!first_name.isEmpty())
            save_name_alone(first_order(), first_name);
        for (const QString& sql : quick_search_fill_later_sql())
            ASSERT_TRUE(g_database.execute(sql)) << g_database.last_error().toStdString();
        ASSERT_FALSE(quick_search_index_ready(g_database));
    }

    QuickSearchIndexFilling::Slice fill_slice(QuickSearchIndexFilling& filling)
    {
        const QuickSearchIndexFilling::Slice slice = filling.fill_slice();
        EXPECT_FALSE(slice.filling.failed) << g_database.last_error().toStdString();
        return slice;
    }

    // The next slices to the index whole; false when they never get there.
    bool fill_to_the_end(QuickSearchIndexFilling& filling)
    {
        for (int i = 0; i < 100000; ++i) {
            const QuickSearchIndexFilling::Slice slice = fill_slice(filling);
            if (slice.filling.failed)
                return false;
            if (slice.filling.percent >= 100)
                return quick_search_index_ready(g_database);
        }
        return false;
    }

    // The order's texts made its name alone, as a save writes them: the index
    // brought up to date in its transaction.
    void save_name_alone(qint64 id, const QString& name)
    {
        ASSERT_TRUE(g_database.begin_transaction());
        ASSERT_TRUE(g_database.execute(QStringLiteral("update wxsj set ") + quick_search_columns().join(QStringLiteral(" = null, "))
                                           + QStringLiteral(" = null where ID = ?"),
                                       {id}));
        ASSERT_TRUE(g_database.execute(QStringLiteral("update wxsj set KHXM = ? where ID = ?"), {name, id}));
        sync();
        ASSERT_TRUE(g_database.commit_transaction());
    }

    // Texts whose keys the index trusts (one to three characters) and longer
    // ones: each search counts what the scan counts.
    void expect_searches_count_as_the_scan(const QStringList& texts)
    {
        for (const QString& text : texts) {
            const QString scan = any_column_contains(quick_search_columns(), text);
            const QString candidates = quick_search_candidates(g_database, text);
            ASSERT_FALSE(candidates.isEmpty()) << text.toStdString();
            EXPECT_EQ(ids(candidates + QStringLiteral(" and ") + quick_search_candidate_test(text, scan)), ids(scan))
                << text.toStdString();
        }
    }

    QString keys_of(qint64 id) { return query_text(QStringLiteral("select count(*) from wxsj_cx where ID = ?"), {id}); }

    qint64 first_order() { return ids(QStringLiteral("KID='1'")).front(); }

    std::mt19937 rng{41};
    sqlite3* other_ = nullptr;
};

TEST_F(QuickSearchIndex, finds_what_the_scan_finds_through_every_write)
{
    write_orders(program_writer());
    EXPECT_NE(noted(), QStringLiteral("0"));
    expect_index_finds_what_the_scan_finds(400);
    sync();
    expect_index_exact();
    expect_index_finds_what_the_scan_finds(400);

    // A file of the older program, without the index: the upgrade builds it.
    for (const char* sql : {"drop trigger wxsj_cx_insert", "drop trigger wxsj_cx_update",
                            "drop trigger wxsj_cx_delete", "drop table wxsj_cx", "drop table wxsj_cx_dd"})
        ASSERT_TRUE(g_database.execute(QString::fromLatin1(sql)));
    ASSERT_TRUE(upgrade_database_schema(g_database, compare_with_shipped_schema(g_database)))
        << g_database.last_error().toStdString();
    EXPECT_TRUE(compare_with_shipped_schema(g_database).up_to_date());
    // It is filled after the login, in slices.
    EXPECT_FALSE(quick_search_index_ready(g_database));
    ASSERT_TRUE(finish_quick_search_filling(g_database, 7)) << g_database.last_error().toStdString();
    expect_index_exact();
    expect_index_finds_what_the_scan_finds(400);
}

// The sqlite3 shell, a script or a technician's tool writes wxsj without this
// program's functions; the search finds its orders at once, and the index
// takes them in when the program brings it up to date.
TEST_F(QuickSearchIndex, another_programs_writes_succeed_and_are_found)
{
    write_orders(other_program_writer());
    EXPECT_NE(noted(), QStringLiteral("0"));
    expect_index_finds_what_the_scan_finds(400);
    sync();
    expect_index_exact();
    expect_index_finds_what_the_scan_finds(400);
}

// Orders another program wrote with IDs far apart (the least and the largest
// there are): the orders tested one by one against a text's keys, over the
// whole table or a range of it, are those the scan finds.
TEST_F(QuickSearchIndex, orders_far_apart_are_tested_against_the_keys_as_the_scan_finds)
{
    write_orders(other_program_writer());
    constexpr qint64 kLeast = std::numeric_limits<qint64>::min(), kLargest = std::numeric_limits<qint64>::max();
    for (const qint64 id : {kLeast, qint64(-5), kLargest - 1, kLargest})
        ASSERT_TRUE(g_database.execute(QStringLiteral("insert into wxsj (ID, KID, KHXM) values (?, '1', 'a1b')"), {id}));
    // The IDs as text: the largest are no exact double.
    const auto found = [](const QString& condition, const QVariantList& params = {}) {
        QStringList ids;
        RecordSet rs;
        EXPECT_TRUE(rs.open(QStringLiteral("select ID from wxsj where ") + condition + QStringLiteral(" order by ID"),
                            params))
            << g_database.last_error().toStdString();
        while (rs.next())
            ids << rs.text(0);
        return ids;
    };
    for (const bool synced : {false, true}) {
        if (synced)
            sync();
        for (const QString& text : {QStringLiteral("a"), QStringLiteral("a1"), QStringLiteral("1b")}) {
            set_quick_search_common_rows(1);
            const QString candidates = quick_search_candidates(g_database, text);
            set_quick_search_common_rows(0);
            ASSERT_TRUE(candidates.contains(QStringLiteral("quick_search_keys"))) << text.toStdString();
            const QString scan = any_column_contains(quick_search_columns(), text);
            const QString test = quick_search_candidate_test(text, scan);
            const QStringList expected = found(scan);
            EXPECT_TRUE(expected.contains(QString::number(kLeast)) && expected.contains(QString::number(kLargest)));
            EXPECT_EQ(found(candidates + QStringLiteral(" and ") + test), expected) << text.toStdString() << synced;
            // (The largest `to` there is reads to the end: the list's own
            // range, "ID < ?2", leaves that order out.)
            for (const std::pair<qint64, qint64>& range : {std::pair(qint64(1), kLargest - 1), std::pair(kLeast, qint64(0))})
                EXPECT_EQ(found(QLatin1Char('(') + quick_search_in_range(candidates) + QStringLiteral(") and ") + test,
                                {range.first, range.second}),
                          found(scan + QStringLiteral(" and ID >= ? and ID < ?"), {range.first, range.second}))
                    << text.toStdString() << synced;
        }
    }
}

// A short text's condition is made once and kept for the count, every page,
// print and export of its search. Orders saved afterwards whose texts give
// keys the range of the text's keys had none of (a name ending in the text,
// the text followed by a character no order had after it): synced, changed
// and new ones, and one still noted. The kept condition, listing the keys or
// testing the orders against them, whole and narrowed to ranges of IDs as a
// count reads it, finds what the scan finds; the keys of the range are walked
// one seek each, and each key's orders looked up in the range of IDs alone.
TEST_F(QuickSearchIndex, a_short_texts_kept_condition_finds_orders_saved_later_with_keys_new_to_it)
{
    const struct {
        const char* text;
        bool tested;  // the orders tested against the keys rather than the keys' orders listed
        bool held;  // an order held the text when the search was made
    } cases[] = {{"王伟", false, true}, {"李", false, true}, {"张三", true, true},
                 {"赵", true, true},    {"钱七", false, false}, {"孙", false, false}};
    const auto insert = [this](const QString& column, const QString& value) {
        program_writer()(QStringLiteral("insert into wxsj (KID, %1) values ('1', ?)").arg(column), {to_gbk(value)});
        return query_text(QStringLiteral("select max(ID) from wxsj")).toLongLong();
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        const QString text = QString::fromUtf8(c.text);
        const qint64 changed = insert(QStringLiteral("KHXM"), QStringLiteral("无关"));
        if (c.held)
            insert(QStringLiteral("KHXM"), text + QStringLiteral("甲"));
        for (int i = 0; i < 20; ++i)
            insert(QStringLiteral("BZ"), QStringLiteral("别的%1").arg(i));
        sync();
        set_quick_search_common_rows(c.tested ? 1 : 0);
        const QString condition = quick_search_candidates(g_database, text);
        set_quick_search_common_rows(0);
        ASSERT_FALSE(condition.isEmpty());
        EXPECT_EQ(condition.contains(QStringLiteral("quick_search_keys(")), c.tested);

        save_name_alone(changed, QStringLiteral("某") + text);
        insert(QStringLiteral("BZ"), text + QStringLiteral("乙"));
        sync();
        insert(QStringLiteral("DQXH"), QStringLiteral("丙") + text + QStringLiteral("丙"));

        const QString scan = any_column_contains(quick_search_columns(), text);
        const QString test = quick_search_candidate_test(text, scan);
        const QList<qint64> expected = ids(scan);
        ASSERT_EQ(expected.size(), c.held ? 4 : 3);
        EXPECT_EQ(ids(condition + QStringLiteral(" and ") + test), expected);
        // As a count reads it: ranges of a few IDs each, one statement.
        const QString narrowed = quick_search_in_range(condition);
        const QString slice = QLatin1Char('(') + narrowed + QStringLiteral(") and ") + test + QStringLiteral(" and ")
                              + quick_search_id_bounds(narrowed);
        QList<qint64> counted;
        const QStringList plans = query_plans([&] {
            for (qint64 from = 0; from <= expected.back(); from += 3)
                counted += ids(slice, {from, from + 3});
        });
        EXPECT_EQ(counted, expected);
        // (An empty list of keys is no look-up: SQLite's "GRAM in ()" is false.)
        if (c.held)
            EXPECT_EQ(table_scans(plans).filter(QStringLiteral("wxsj_cx")), QStringList());
        EXPECT_TRUE(plans.contains(QStringLiteral("SEARCH wxsj_cx USING PRIMARY KEY (GRAM>? AND GRAM<?)")));
        EXPECT_TRUE(plans.contains(QStringLiteral("SEARCH wxsj_cx USING PRIMARY KEY (GRAM=? AND ID>? AND ID<?)")));
        sync();
    }
}

// A short text held by a good share of the orders: a digit that each order
// holds in several runs of its phone numbers is looked for by scanning the
// orders (no candidates), which costs a count less than reading its keys'
// index rows; a character each order holds once keeps its keys tested on
// each order, as does a text of two held in two runs of each. Either way
// the search finds what the scan finds.
TEST_F(QuickSearchIndex, a_short_text_in_several_keys_of_each_order_scans_the_orders)
{
    ASSERT_TRUE(g_database.begin_transaction());
    for (int i = 0; i < 3000; ++i)
        ASSERT_TRUE(g_database.execute(QStringLiteral("insert into wxsj (KID, KHXM, GDDH, YDDH, LXDZ) values "
                                                      "('1', ?, '13911112222', '13833334444', ?)"),
                                       {QStringLiteral("客户%1").arg(i % 7), QStringLiteral("中山路%1号").arg(i % 5)}));
    ASSERT_TRUE(g_database.commit_transaction());
    sync();
    const struct {
        const char* text;
        bool scanned;
    } cases[] = {{"1", true}, {"13", false}, {"号", false}, {"中", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        const QString text = QString::fromUtf8(c.text);
        const QString candidates = quick_search_candidates(g_database, text);
        EXPECT_EQ(candidates.isEmpty(), c.scanned);
        const QString scan = any_column_contains(quick_search_columns(), text);
        if (!c.scanned) {
            EXPECT_TRUE(candidates.contains(QStringLiteral("quick_search_keys("))) << candidates.toStdString();
            EXPECT_EQ(ids(candidates + QStringLiteral(" and ") + quick_search_candidate_test(text, scan)), ids(scan));
        }
    }
}

// A file whose triggers computed the keys themselves (through text_grams, which
// only this program has): the upgrade makes them plain, and the index it had
// stays right.
TEST_F(QuickSearchIndex, upgrade_replaces_triggers_that_need_the_programs_functions)
{
    for (const char* sql : {"drop trigger wxsj_cx_insert", "drop trigger wxsj_cx_update",
                            "drop trigger wxsj_cx_delete", "drop trigger wxsj_cx_overwrite",
                            "drop trigger wxsj_cx_renumber", "drop table wxsj_cx_dd",
                            "create trigger wxsj_cx_insert after insert on wxsj begin insert or ignore into wxsj_cx "
                            "(GRAM, ID) select value, new.ID from json_each(text_grams(new.KHXM, new.BH)); end"})
        ASSERT_TRUE(g_database.execute(QString::fromLatin1(sql)));
    for (int i = 0; i < 50; ++i)
        program_writer()(QStringLiteral("insert into wxsj (KID, KHXM, BH) values ('1', ?, ?)"),
                         {random_bytes(6), random_bytes(5)});
    sqlite3* other = nullptr;
    ASSERT_EQ(sqlite3_open(QFile::encodeName(g_database.path()).constData(), &other), SQLITE_OK);
    EXPECT_NE(sqlite3_exec(other, "insert into wxsj (KID, BH) values ('1', 'x')", nullptr, nullptr, nullptr),
              SQLITE_OK);
    EXPECT_STREQ(sqlite3_errmsg(other), "no such function: text_grams");
    sqlite3_close(other);

    const SchemaGap gap = compare_with_shipped_schema(g_database);
    ASSERT_FALSE(gap.up_to_date());
    ASSERT_TRUE(upgrade_database_schema(g_database, gap)) << g_database.last_error().toStdString();
    EXPECT_TRUE(compare_with_shipped_schema(g_database).up_to_date());
    ASSERT_TRUE(finish_quick_search_filling(g_database, 7)) << g_database.last_error().toStdString();
    expect_index_exact();
    write_orders(other_program_writer());
    expect_index_finds_what_the_scan_finds(400);
    sync();
    expect_index_exact();
}

// The index filled after an upgrade a batch at a time, its keys gathered
// first and written later: between any two slices an order of the batch
// under way, or of the next, is saved by this program (the index brought up
// to date in its transaction), changed or renumbered by another program,
// deleted, or a new one inserted. Until the index is whole every search takes
// the plain road; then every search counts what the scan counts, and brought
// up to date the index is what a fresh fill gives.
TEST_F(QuickSearchIndex, a_batch_filling_stays_exact_through_writes_between_its_slices)
{
    orders_left_to_fill(300);
    QuickSearchIndexFilling filling(g_database, 40, 7);
    const auto nearby = [&] {
        const QString mark = query_text(QStringLiteral("select ID from wxsj_cx_tc"));
        const QList<qint64> near = ids(QStringLiteral("ID in (select ID from wxsj where ID > ? order by ID limit 60)"),
                                       {mark.toLongLong()});
        return near.isEmpty() ? first_order()
                              : near[std::uniform_int_distribution<qsizetype>(0, near.size() - 1)(rng)];
    };
    int slices = 0, writing = 0;
    for (;; ++slices) {
        ASSERT_LT(slices, 10000);
        const QuickSearchIndexFilling::Slice slice = fill_slice(filling);
        ASSERT_FALSE(slice.filling.failed);
        writing += slice.writing;
        if (slice.filling.percent >= 100)
            break;
        EXPECT_TRUE(quick_search_candidates(g_database, QStringLiteral("a")).isEmpty());
        switch (slices % 6) {
        case 0: write_order(program_writer(), nearby()); sync(); break;
        case 1: write_order(other_program_writer(), nearby()); break;
        case 2:
            program_writer()(QStringLiteral("delete from wxsj where ID = ?"), {QByteArray::number(nearby())});
            break;
        case 3:
            program_writer()(QStringLiteral("insert into wxsj (KID, KHXM, BZ) values ('1', ?, ?)"),
                             {random_bytes(6), random_bytes(6)});
            sync();
            break;
        case 4:
            other_program_writer()(QStringLiteral("update wxsj set ID = (select max(ID) + 1 from wxsj) where ID = ?"),
                                   {QByteArray::number(nearby())});
            break;
        case 5: write_order(program_writer(), nearby()); write_order(program_writer(), nearby()); sync(); break;
        }
    }
    EXPECT_GT(writing, 10);
    EXPECT_TRUE(quick_search_index_ready(g_database));
    expect_index_finds_what_the_scan_finds(400);
    sync();
    expect_index_exact();
    expect_index_finds_what_the_scan_finds(400);
}

// A search while the index is being filled reads the orders up to the
// highest filled through the index and those past it by the scan, the bound
// taken as the search begins: the one condition, and its two parts each on
// its own side of the bound (the indexed one a range at a time, as a count's
// slices read it), find what the scan finds, through writes on both sides of
// the bound (by this program, synced as a save does, and by another) and the
// filling moving on past it.
TEST_F(QuickSearchIndex, a_search_while_filling_finds_through_the_filled_part_what_the_scan_finds)
{
    orders_left_to_fill(300);
    EXPECT_FALSE(quick_search_filled_through(g_database));
    QuickSearchIndexFilling filling(g_database, 40, 7);
    const auto expect_as_the_scan = [&](const QString& text, const QString& split) {
        const QString scan = any_column_contains(quick_search_columns(), text);
        const QList<qint64> expected = ids(scan);
        const QString test = QStringLiteral("KID = '1' and ") + split + QStringLiteral(" and ID > 0");
        EXPECT_EQ(ids(test), ids(QStringLiteral("KID = '1' and ") + scan)) << to_gbk(text).toHex().toStdString();
        const std::optional<QuickSearchSplit> parts = quick_search_split_parts(test);
        if (!parts) {
            ADD_FAILURE() << test.toStdString();
            return qsizetype(0);
        }
        const qint64 first = parts->first_scanned;
        QList<qint64> found = ids(QLatin1Char('(') + quick_search_in_range(parts->below) + QLatin1Char(')'), {0, first});
        found += ids(QLatin1Char('(') + parts->above + QStringLiteral(") and ID >= ?"), {first});
        EXPECT_EQ(found, ids(QStringLiteral("KID = '1' and ") + scan)) << to_gbk(text).toHex().toStdString();
        return expected.size();
    };
    int searches = 0, found = 0;
    for (int slices = 0;; ++slices) {
        ASSERT_LT(slices, 10000);
        std::vector<std::pair<QString, QString>> taken;
        if (const std::optional<qint64> filled = quick_search_filled_through(g_database)) {
            for (int i = 0; i < 4; ++i) {
                const QString text = random_text(i % 2 ? 3 : 5);
                const QString candidates = quick_search_candidates(g_database, text, true);
                if (text.isEmpty() || candidates.isEmpty())
                    continue;
                const QString scan = any_column_contains(quick_search_columns(), text);
                const QString indexed = QLatin1Char('(') + candidates + QStringLiteral(" and ")
                                        + quick_search_candidate_test(text, scan) + QLatin1Char(')');
                taken.emplace_back(text, quick_search_split(*filled, indexed, scan));
                found += expect_as_the_scan(text, taken.back().second) > 0;
                ++searches;
            }
            // A write on each side of the bound.
            const QList<qint64> below = ids(QStringLiteral("ID <= ? and KID = '1'"), {*filled});
            const QList<qint64> above = ids(QStringLiteral("ID > ? and KID = '1'"), {*filled});
            if (!below.isEmpty()) {
                write_order(slices % 2 ? other_program_writer() : program_writer(),
                            below[std::uniform_int_distribution<qsizetype>(0, below.size() - 1)(rng)]);
                if (slices % 2 == 0)
                    sync();
            }
            if (!above.isEmpty())
                write_order(program_writer(), above.front());
            if (slices % 5 == 0)
                program_writer()(QStringLiteral("insert into wxsj (KID, KHXM, BZ) values ('1', ?, ?)"),
                                 {random_bytes(6), random_bytes(6)});
        }
        const QuickSearchIndexFilling::Slice slice = fill_slice(filling);
        ASSERT_FALSE(slice.filling.failed);
        // The searches taken before, their bound kept, after the writes and
        // the filling's slice (those of the texts whose keys the search
        // names, one or two characters, only where the writes brought no
        // key it lacks).
        for (const auto& [text, split] : taken)
            if (!split.contains(QStringLiteral("GRAM in (")))
                expect_as_the_scan(text, split);
        if (slice.filling.percent >= 100)
            break;
    }
    EXPECT_GT(searches, 40);
    EXPECT_GT(found, searches / 4);
    EXPECT_FALSE(quick_search_filled_through(g_database));
}

// Bringing the index up to date after a save reads the saved order's rows
// alone: its steps are as many in a shop of 200 orders as in one of 6 200,
// with no filling under way (every order noted may be synced) and with one
// that has passed most of the orders. And it stays exact.
TEST_F(QuickSearchIndex, bringing_a_saved_order_up_to_date_reads_that_order_alone)
{
    const auto add_orders = [](int orders) {
        ASSERT_TRUE(g_database.execute(QStringLiteral("with recursive n(i) as (select 1 union all select i + 1 from n "
                                                      "where i < ?) insert into wxsj (KID, KHXM, LXDZ, BH) select '1', "
                                                      "'name' || i, 'road ' || i || ' house', 'WX' || (100000 + i) from n"),
                                       {orders}))
            << g_database.last_error().toStdString();
    };
    const auto steps_of_a_save = [&](qint64 id) {
        save_name_alone(id, QStringLiteral("Qq"));
        EXPECT_TRUE(g_database.execute(QStringLiteral("update wxsj set KHXM = 'renamed', LXDZ = 'road 9' where ID = ?"),
                                       {id}));
        return statement_steps([&] { sync(); });
    };
    add_orders(200);
    sync();
    const qint64 id = first_order();
    const qint64 small = steps_of_a_save(id);
    add_orders(6000);
    sync();
    const qint64 large = steps_of_a_save(id);
    EXPECT_LT(large, small * 5 / 4 + 50) << small;
    // A filling under way past the order, short of the last orders: those
    // past it stay noted.
    const qint64 last = ids(QStringLiteral("KID='1'")).back();
    ASSERT_TRUE(g_database.execute(QStringLiteral("insert into wxsj_cx_tc (ID) values (?)"), {last - 10}));
    const qint64 filling = steps_of_a_save(id);
    EXPECT_LT(filling, small * 5 / 4 + 50) << small;
    ASSERT_TRUE(g_database.execute(QStringLiteral("delete from wxsj_cx_tc")));
    sync();
    expect_index_exact();
}

// An order saved after its batch gathered its texts and before their keys are
// written: the keys of the texts it had then go, and a search of them finds
// nothing.
TEST_F(QuickSearchIndex, an_order_saved_between_gathering_and_writing_keeps_no_key_of_its_old_texts)
{
    orders_left_to_fill(50, QStringLiteral("Qq"));
    const qint64 id = first_order();
    QuickSearchIndexFilling filling(g_database, 1000, 5);
    ASSERT_FALSE(fill_slice(filling).writing);
    save_name_alone(id, QStringLiteral("Zz"));
    ASSERT_TRUE(fill_to_the_end(filling));
    expect_searches_count_as_the_scan({QStringLiteral("Q"), QStringLiteral("Qq"), QStringLiteral("q"),
                                       QStringLiteral("Zz"), QStringLiteral("a"), QStringLiteral("Qqa1")});
    sync();
    expect_index_exact();
}

// The program ends in the middle of a batch, some of its keys written, among
// them those of an order saved since it was gathered: the next connection
// gathers the batch again from the mark, which has not moved, and the index
// ends exact.
TEST_F(QuickSearchIndex, a_filling_cut_short_in_a_batch_goes_on_from_the_mark)
{
    orders_left_to_fill(120, QStringLiteral("Qq"));
    const qint64 id = first_order();
    QuickSearchIndexFilling filling(g_database, 1000, 2);
    const QString mark = query_text(QStringLiteral("select ID from wxsj_cx_tc"));
    while (!fill_slice(filling).writing)
        ASSERT_FALSE(quick_search_index_ready(g_database));
    save_name_alone(id, QStringLiteral("Zz"));
    while (keys_of(id) == QStringLiteral("0"))
        ASSERT_LT(fill_slice(filling).filling.percent, 100);
    EXPECT_EQ(query_text(QStringLiteral("select ID from wxsj_cx_tc")), mark);

    g_database.close();
    ASSERT_TRUE(g_database.open(database_file_path()));
    EXPECT_EQ(query_text(QStringLiteral("select ID from wxsj_cx_tc")), mark);
    QuickSearchIndexFilling again(g_database, 1000, 30);
    ASSERT_TRUE(fill_to_the_end(again));
    expect_searches_count_as_the_scan({QStringLiteral("Q"), QStringLiteral("Qq"), QStringLiteral("Zz"),
                                       QStringLiteral("z"), QStringLiteral("Qqa1")});
    expect_index_finds_what_the_scan_finds(200);
    sync();
    expect_index_exact();
}

// Slices sized by their time write a range of keys bounded by the index's
// pages it changes: every order with the same name puts more keys under each
// gram than the first writing slice's pages hold, so a slice writes part of a
// gram's keys, the next ones whole grams. The index ends exact and the batches'
// memory is given back.
TEST_F(QuickSearchIndex, a_filling_sized_by_time_writes_part_of_a_gram_and_ends_exact)
{
    ASSERT_TRUE(g_database.execute(
        QStringLiteral("insert into wxsj (KID, KHXM) with recursive n(i) as (select 1 union all select i + 1 from n "
                       "where i < 2500) select '1', 'Qq' from n")));
    for (const QString& sql : quick_search_fill_later_sql())
        ASSERT_TRUE(g_database.execute(sql)) << g_database.last_error().toStdString();
    QuickSearchIndexFilling filling(g_database, 2000, 0);
    QuickSearchIndexFilling::Slice slice;
    while (!(slice = fill_slice(filling)).writing)
        ASSERT_LT(slice.filling.percent, 100);
    // Written by then: fewer keys of the first gram than the batch holds.
    EXPECT_EQ(query_text(QStringLiteral("select count(distinct GRAM) from wxsj_cx")), QStringLiteral("1"));
    EXPECT_LT(query_text(QStringLiteral("select count(*) from wxsj_cx")).toInt(), 2000);
    const QString batch_store = QStringLiteral("select count(*) from pragma_database_list where name = 'wxsj_cx_batch'");
    EXPECT_EQ(query_text(batch_store), QStringLiteral("1"));
    ASSERT_TRUE(fill_to_the_end(filling));
    EXPECT_EQ(query_text(batch_store), QStringLiteral("0"));
    expect_searches_count_as_the_scan({QStringLiteral("Q"), QStringLiteral("Qq"), QStringLiteral("q"),
                                       QStringLiteral("Qqa")});
    expect_index_exact();
}

// Slices sized by their time, told how long each took: after one told far
// past its time the next of its kind (gathering, or writing) is cut at once
// in proportion, down to one; after a quick one it grows back, by a quarter
// at most. The index ends as a fresh fill gives it.
TEST_F(QuickSearchIndex, slices_told_slow_shrink_at_once_and_grow_back_gently_once_quick)
{
    orders_left_to_fill(60);
    QuickSearchIndexFilling filling(g_database, 30, 0);
    const qint64 slow = 5 * kFillingSliceMostMs;
    qint64 told = 0;
    filling.set_slice_times(1000000, [&](qint64) { return told; });
    // Of each kind (writing or not) the last slice's size and the time told.
    std::map<bool, std::pair<qint64, qint64>> last;
    int shrunk = 0, grown = 0;
    for (int i = 0;; ++i) {
        ASSERT_LT(i, 10000);
        // Quick for a stretch, then slow for one, by turns.
        told = i % 16 < 10 ? 1 : slow;
        const QuickSearchIndexFilling::Slice slice = fill_slice(filling);
        ASSERT_FALSE(slice.given_up);
        if (const auto before = last.find(slice.writing); before != last.end()) {
            const auto [size, ms] = before->second;
            if (ms == slow) {
                EXPECT_LE(slice.size, std::max<qint64>(size * kFillingSliceMs / slow, 1)) << i;
                shrunk += slice.size < size;
            } else if (size < QuickSearchIndexFilling::kMostPagesWritten || !slice.writing) {
                EXPECT_GT(slice.size, size) << i;
                EXPECT_LE(slice.size, std::max(size + 1, size * 5 / 4)) << i;
                ++grown;
            }
        }
        last[slice.writing] = {slice.size, told};
        if (slice.filling.percent >= 100)
            break;
    }
    EXPECT_GT(shrunk, 2);
    EXPECT_GT(grown, 10);
    EXPECT_TRUE(quick_search_index_ready(g_database));
    expect_index_exact();
}

// A slice of more than one past its time is given up: it changes nothing,
// neither the index nor the batch under way, and the next of its kind is at
// most half its size, down to one, which goes through. Every slice of more
// than one given up at once, the filling still ends, the index as a fresh
// fill gives it.
TEST_F(QuickSearchIndex, a_slice_past_its_time_is_given_up_changing_nothing_and_the_next_is_smaller)
{
    orders_left_to_fill(12);
    QuickSearchIndexFilling filling(g_database, 6, 0);
    filling.set_slice_times(0, {});
    const auto state = [] {
        QString batch = QStringLiteral("-");
        if (query_text(QStringLiteral("select count(*) from pragma_database_list where name = 'wxsj_cx_batch'"))
                == QStringLiteral("1")
            && query_text(QStringLiteral("select count(*) from wxsj_cx_batch.sqlite_master where type = 'table'"))
                   == QStringLiteral("2"))
            batch = query_rows(QStringLiteral("select count(*), total(GRAM), total(ID) from wxsj_cx_batch.wxsj_cx_pk"))
                        .join(QLatin1Char(' '))
                    + query_rows(QStringLiteral("select * from wxsj_cx_batch.wxsj_cx_pz")).join(QLatin1Char(' '));
        return query_rows(QStringLiteral("select count(*), total(GRAM), total(ID) from wxsj_cx")).join(QLatin1Char(' '))
               + QLatin1Char('/') + query_rows(QStringLiteral("select ID from wxsj_cx_tc")).join(QLatin1Char(' '))
               + QLatin1Char('/') + batch;
    };
    std::map<bool, qint64> given_up;  // of each kind, the size of the slice given up last
    int gathering_given_up = 0, writing_given_up = 0;
    for (int i = 0;; ++i) {
        ASSERT_LT(i, 100000);
        const QString before = state();
        const QuickSearchIndexFilling::Slice slice = fill_slice(filling);
        if (const auto it = given_up.find(slice.writing); it != given_up.end()) {
            EXPECT_LE(slice.size, it->second / 2) << i;
            given_up.erase(it);
        }
        if (slice.given_up) {
            EXPECT_GT(slice.size, 1) << i;
            ASSERT_EQ(state(), before) << i;
            (slice.writing ? writing_given_up : gathering_given_up) += 1;
            given_up[slice.writing] = slice.size;
        }
        if (slice.filling.percent >= 100)
            break;
    }
    EXPECT_GT(gathering_given_up, 2);
    EXPECT_GT(writing_given_up, 2);
    EXPECT_TRUE(quick_search_index_ready(g_database));
    expect_index_exact();
    expect_index_finds_what_the_scan_finds(100);
}

TEST_F(QuickSearchIndex, kind_counts_follow_inserts_deletes_and_kind_changes)
{
    const QString counts = QStringLiteral("select group_concat(KID || ':' || N, ' ') from (select KID, N from wxsj_js "
                                          "where N > 0 order by KID)");
    const QString actual = QStringLiteral("select group_concat(KID || ':' || N, ' ') from (select KID, count(*) as N "
                                          "from wxsj where KID is not null group by KID order by KID)");
    for (int i = 0; i < 30; ++i)
        ASSERT_TRUE(g_database.execute(QStringLiteral("insert into wxsj (KID) values (?)"),
                                       {QString::number(1 + i % 3)}));
    ASSERT_TRUE(g_database.execute(QStringLiteral("insert into wxsj (KID) values (null)")));
    ASSERT_TRUE(g_database.execute(QStringLiteral("update wxsj set KID='7' where KID='2' and ID % 2 = 0")));
    ASSERT_TRUE(g_database.execute(QStringLiteral("update wxsj set KID='5' where KID is null")));
    ASSERT_TRUE(g_database.execute(QStringLiteral("delete from wxsj where KID='3' and ID % 3 = 0")));
    EXPECT_EQ(query_text(counts), query_text(actual));

    ASSERT_TRUE(g_database.execute(QStringLiteral("drop table wxsj_js")));
    ASSERT_TRUE(upgrade_database_schema(g_database, compare_with_shipped_schema(g_database)));
    EXPECT_EQ(query_text(counts), query_text(actual));
}

// A list's count between events and the filling after the login share the
// turns: with the filler's slices due again and again (its note shown), the
// count still reads its slices, one a turn, and is final and exact long
// before the index is whole.
TEST_F(QuickSearchIndex, a_count_between_events_goes_on_while_the_index_fills)
{
    ASSERT_TRUE(g_database.execute(QStringLiteral(
        "insert into wxsj (KID, KHXM, LXDZ) with recursive n(i) as (select 1 union all select i + 1 from n "
        "where i < 40000) select case when i % 3 = 0 then '2' else '1' end, 'Qq' || i, 'Road ' || (i * 7919 % 10007) "
        "from n")));
    for (const QString& sql : quick_search_fill_later_sql())
        ASSERT_TRUE(g_database.execute(sql)) << g_database.last_error().toStdString();
    const QString condition = QStringLiteral("where LXDZ like '%1%'");
    const QString rows = query_text(QStringLiteral("select count(*) from wxsj ") + condition);
    g_database.forget_counts();
    SlicedCount::set_slice_width(400);
    QLabel note;
    note.show();
    QuickSearchFiller filler(&note, nullptr);
    ASSERT_TRUE(filler.running());
    SlicedCount count(g_database);
    ASSERT_TRUE(count.start(QStringLiteral("wxsj"), condition));
    ASSERT_TRUE(count.counting());
    // The program's own event loop (not a test's processEvents, which runs
    // every timer at once whatever the dispatcher's priorities).
    QEventLoop loop;
    QTimer look;
    look.setInterval(20);
    QElapsedTimer clock;
    clock.start();
    QObject::connect(&look, &QTimer::timeout, [&] {
        if (count.is_final() || !filler.running() || clock.elapsed() > kCountWaitMs)
            loop.quit();
    });
    look.start();
    loop.exec();
    const bool filling = filler.running();
    SlicedCount::set_slice_width(0);
    EXPECT_TRUE(count.is_final());
    EXPECT_TRUE(filling);
    EXPECT_EQ(QString::number(count.count()), rows);
}

} // namespace
