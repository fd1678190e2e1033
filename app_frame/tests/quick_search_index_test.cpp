// The quick-search index of wxsj against the plain like scan it narrows: the
// same orders over random GBK texts, through inserts, updates, deletes and the
// schema upgrade that builds it for a file without it; and the kept count of
// each kind's rows.

#include "app_frame/codec.h"
#include "app_frame/database.h"
#include "app_frame/quick_search_index.h"
#include "app_frame/schema_upgrade.h"
#include "app_frame/tests/support/test_support.h"

#include <random>

namespace {

class QuickSearchIndex : public KorvelTest {
protected:
    // Pieces whose bytes overlap: 0x95 0x5C and 0x81 0x41 hold "\" and "A" as
    // trail bytes, 0x81 alone is half a character, 0x81 0x30 0x81 0x30 is a
    // four-byte character; "%", "_" and "\" are like's own.
    QString random_text(int max)
    {
        static const QByteArray pieces[] = {"a", "A", "b", "B", "\\", "%", "_", "\x95\x5c", "\x81\x41", "\x81",
                                            "\xd6\xd0", "\xca\xfd", "\xce\xc4", "1", "3", "\x81\x30\x81\x30",
                                            "\x41\x81", " "};
        QByteArray t;
        for (int n = std::uniform_int_distribution<int>(0, max)(rng); n > 0; --n)
            t += pieces[std::uniform_int_distribution<int>(0, static_cast<int>(std::size(pieces)) - 1)(rng)];
        return from_gbk(t);
    }

    // Random texts in random columns of the quick search, the others left NULL.
    void write_order(const QString& id)
    {
        QStringList sets;
        QVariantList params;
        for (const QString& column : quick_search_columns()) {
            sets << column + QStringLiteral("=?");
            params << (std::uniform_int_distribution<int>(0, 2)(rng) ? QVariant(random_text(6)) : QVariant());
        }
        params << id;
        ASSERT_TRUE(g_database.execute(QStringLiteral("update wxsj set ") + sets.join(QLatin1Char(','))
                                           + QStringLiteral(" where ID=?"),
                                       params))
            << g_database.last_error().toStdString();
    }

    QList<qint64> ids(const QString& condition)
    {
        QList<qint64> found;
        RecordSet rs;
        EXPECT_TRUE(rs.open(QStringLiteral("select ID from wxsj where ") + condition + QStringLiteral(" order by ID")))
            << g_database.last_error().toStdString();
        while (rs.next())
            found << static_cast<qint64>(rs.number(0));
        return found;
    }

    // Every text looked for: the index finds what the scan finds.
    void expect_index_finds_what_the_scan_finds(int searches)
    {
        int narrowed = 0, found = 0;
        for (int i = 0; i < searches; ++i) {
            const QString text = random_text(3);
            if (text.isEmpty())
                continue;
            const QString scan = any_column_contains(quick_search_columns(), text);
            const QString candidates = quick_search_candidates(g_database, text);
            const QList<qint64> expected = ids(scan);
            found += !expected.isEmpty();
            if (candidates.isEmpty())
                continue;
            ++narrowed;
            ASSERT_EQ(ids(candidates + QStringLiteral(" and ") + scan), expected)
                << to_gbk(text).toHex().toStdString();
        }
        EXPECT_GT(narrowed, searches / 2);
        EXPECT_GT(found, searches / 4);
    }

    std::mt19937 rng{41};
};

TEST_F(QuickSearchIndex, finds_what_the_scan_finds_through_every_write)
{
    for (int i = 0; i < 300; ++i)
        ASSERT_TRUE(g_database.execute(QStringLiteral("insert into wxsj (KID, BH) values ('1', ?)"),
                                       {random_text(5)}));
    RecordSet rs;
    ASSERT_TRUE(rs.open(QStringLiteral("select ID from wxsj where KID='1'")));
    QStringList orders;
    while (rs.next())
        orders << rs.text(0);
    rs.close();
    for (const QString& id : orders)
        write_order(id);
    expect_index_finds_what_the_scan_finds(400);

    // Changed, renumbered and deleted orders.
    for (int i = 0; i < 100; ++i)
        write_order(orders[i]);
    ASSERT_TRUE(g_database.execute(QStringLiteral("update wxsj set ID = ID + 100000 where ID in (select ID from wxsj "
                                                  "where KID='1' order by ID limit 20)")));
    ASSERT_TRUE(g_database.execute(QStringLiteral("delete from wxsj where ID in (select ID from wxsj where KID='1' "
                                                  "order by ID desc limit 50)")));
    expect_index_finds_what_the_scan_finds(400);
    EXPECT_EQ(query_text(QStringLiteral("select count(*) from wxsj_cx where ID not in (select ID from wxsj)")),
              QStringLiteral("0"));

    // A file of the older program, without the index: the upgrade builds it.
    for (const char* sql : {"drop trigger wxsj_cx_insert", "drop trigger wxsj_cx_update",
                            "drop trigger wxsj_cx_delete", "drop table wxsj_cx"})
        ASSERT_TRUE(g_database.execute(QString::fromLatin1(sql)));
    ASSERT_TRUE(upgrade_database_schema(g_database, compare_with_shipped_schema(g_database)))
        << g_database.last_error().toStdString();
    EXPECT_TRUE(compare_with_shipped_schema(g_database).up_to_date());
    expect_index_finds_what_the_scan_finds(400);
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

} // namespace
