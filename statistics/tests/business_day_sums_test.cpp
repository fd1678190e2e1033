// The business summary reads whole days from the sums kept per day and the
// period's first and last day from the documents: its figures must be the plain
// queries' after every write, by this program or another, and whatever form
// the dates are stored in.
#include "posting_fixture.h"

#include "app_frame/keeping_roads.h"
#include "app_frame/quick_search_filler.h"
#include "statistics/business_summary.h"
#include "storage/business_day_sums.h"
#include "storage/database.h"
#include "storage/program_folder.h"
#include "storage/schema_upgrade.h"

#include <QFile>
#include <QLabel>
#include <QTest>

#include <functional>

#include <sqlite3.h>

namespace {

const QStringList kDateColumns{QStringLiteral("RQ"), QStringLiteral("PGRQ"), QStringLiteral("WGRQ"),
                               QStringLiteral("FJRQ"), QStringLiteral("GJRQ")};

class BusinessDaySums : public PostingTest {
protected:
    static std::vector<BusinessFigures> figures(const QString& from, const QString& to)
    {
        std::vector<BusinessFigures> all;
        for (const QString& column : kDateColumns)
            all.push_back(compute_business_figures(from, to, column));
        return all;
    }
    // The same read by the plain queries alone, as for a file without the sums.
    static std::vector<BusinessFigures> plain_figures(const QString& from, const QString& to)
    {
        EXPECT_TRUE(g_database.begin_transaction());
        exec(QStringLiteral("drop table wxsj_rhz"));
        auto all = figures(from, to);
        EXPECT_TRUE(g_database.rollback_transaction());
        return all;
    }
    static void expect_plain_figures(const QString& from, const QString& to)
    {
        const auto kept = figures(from, to);
        const auto plain = plain_figures(from, to);
        for (int i = 0; i < kDateColumns.size(); ++i) {
            SCOPED_TRACE((kDateColumns[i] + QLatin1Char(' ') + from + QStringLiteral(" .. ") + to).toStdString());
            const BusinessFigures& k = kept[i];
            const BusinessFigures& p = plain[i];
            // Adding and taking away leaves float dust; the figures show money.
            EXPECT_NEAR(k.repair_revenue, p.repair_revenue, 1e-6);
            EXPECT_NEAR(k.repair_other_fees, p.repair_other_fees, 1e-6);
            EXPECT_NEAR(k.repair_parts_cost, p.repair_parts_cost, 1e-6);
            EXPECT_NEAR(k.sales_revenue, p.sales_revenue, 1e-6);
            EXPECT_NEAR(k.sales_parts_cost, p.sales_parts_cost, 1e-6);
            EXPECT_NEAR(k.salary_expense, p.salary_expense, 1e-6);
            EXPECT_NEAR(k.other_income, p.other_income, 1e-6);
            EXPECT_NEAR(k.daily_expense, p.daily_expense, 1e-6);
        }
    }
    // Periods whose ends fall on the documents' days and around them, and one
    // holding every document in its days between.
    static void expect_plain_figures_of_every_period()
    {
        expect_plain_figures(QStringLiteral("2000-01-01"), QStringLiteral("2099-12-31 23:59"));
        expect_plain_figures(QStringLiteral("2024-05-03 10:00"), QStringLiteral("2024-05-06 16:00"));
        expect_plain_figures(QStringLiteral("2024-05-04"), QStringLiteral("2024-05-07 23:59"));
        expect_plain_figures(QStringLiteral("2024-05-03"), QStringLiteral("2024-05-03 23:59"));
    }

    // Every kind of write, by this program and another, each followed by check().
    void every_write(const std::function<void()>& check)
    {
    const QString part = add_part(QStringLiteral("7"));
    const QString other = add_part(QStringLiteral("2.5"));
    const QString p = part;
    const QString o = other;
    const std::vector<std::pair<const char*, QString>> writes = {
        {"an order", QStringLiteral("insert into wxsj (ID, KID, RQ, PGRQ, WGRQ, FJRQ, GJRQ, HJJE, QTF) values (50, '1', "
                                    "'2024-05-03 10:00', '2024-05-03 11:00', '2024-05-06 16:00', NULL, '2023-12-01', "
                                    "300, '12.5')")},
        {"its parts (own cost, the part's price, pending, another order's '050')",
         QStringLiteral("insert into wxmx (DJID, KID, PJID, SL, CBDJ, ZT) values ('50', '1', '%1', '-2', '', NULL), "
                        "('50', '1', '%1', '-1', '4.5', ''), ('50', '1', '%2', '-3', '0', '待用'), "
                        "('50', '1', '%2', '-1', '0.00000005', NULL), ('050', '1', '%1', '-1', '9', NULL), "
                        "('50', '1', '%2.0', '-4', NULL, NULL)").arg(p, o)},
        {"a line's quantity and cost", QStringLiteral("update wxmx set SL = '-5', CBDJ = '0.00000001' where DJID = '50' and CBDJ = '4.5'")},
        {"a pending line in use", QStringLiteral("update wxmx set ZT = '已用' where ZT = '待用'")},
        {"a line to another part", QStringLiteral("update wxmx set PJID = '%1' where DJID = '50' and CBDJ = ''").arg(o)},
        {"a line to no order", QStringLiteral("update wxmx set DJID = ' 50' where SL = '-3'")},
        {"a second order", QStringLiteral("insert into wxsj (ID, KID, RQ, WGRQ, HJJE) values (51, '1', '2024-05-04', "
                                          "'2024-05-07', 80)")},
        {"a line to the second order", QStringLiteral("update wxmx set DJID = '51' where SL = '-3'")},
        {"the dates", QStringLiteral("update wxsj set RQ = '2024-05-05 08:00', WGRQ = NULL, FJRQ = '2024-05-06' where ID = 50")},
        {"the charges", QStringLiteral("update wxsj set HJJE = 'abc', QTF = 20 where ID = 50")},
        {"the kind to a sale", QStringLiteral("update wxsj set KID = '3' where ID = 50")},
        {"the kind to a sales return", QStringLiteral("update wxsj set KID = '34' where ID = 50")},
        {"the kind to one not summed", QStringLiteral("update wxsj set KID = '2' where ID = 50")},
        {"the kind back", QStringLiteral("update wxsj set KID = '1', HJJE = 310 where ID = 50")},
        {"a part's price", QStringLiteral("update pjsj set JHJ = 9 where ID = %1").arg(p)},
        {"a part's ID", QStringLiteral("update pjsj set ID = 900 where ID = %1").arg(o)},
        {"a part's ID back", QStringLiteral("update pjsj set ID = %1 where ID = 900").arg(o)},
        {"a part deleted", QStringLiteral("delete from pjsj where ID = %1").arg(o)},
        {"the part again", QStringLiteral("insert into pjsj (ID, JHJ) values (%1, '1.25')").arg(o)},
        {"salary, income and expense", QStringLiteral("insert into wxsj (KID, RQ, HJJE) values ('39', '2024-05-04', 3000), "
                                                      "('7', '2024-05-05 09:00', 40), ('21', '2024-05-06', 15), "
                                                      "('22', '2024-05-05', 99)")},
        {"a line deleted", QStringLiteral("delete from wxmx where DJID = '50' and SL = '-4'")},
        {"an order's ID", QStringLiteral("update wxsj set ID = 95 where ID = 51")},
        {"the order deleted before its lines", QStringLiteral("delete from wxsj where ID = 50")},
        {"its lines", QStringLiteral("delete from wxmx where DJID = '50'")},
    };
    for (const auto& [what, sql] : writes) {
        SCOPED_TRACE(what);
        exec(sql);
        check();
    }

    // A sale saved with its lines as the program writes them, and a return.
    exec(QStringLiteral("insert into wxsj (ID, KID, RQ, HJJE) values (60, '3', '2024-05-05 14:00', 120)"));
    set_opening_stock(p, kWarehouse, QStringLiteral("10"), QStringLiteral("6"));
    ASSERT_TRUE(save_line(QStringLiteral("60"), 3, p, QStringLiteral("2"), QStringLiteral("60")));
    check();
    exec(QStringLiteral("insert into wxsj (ID, KID, RQ, HJJE) values (61, '34', '2024-05-05 15:00', 60)"));
    ASSERT_TRUE(save_line(QStringLiteral("61"), 34, p, QStringLiteral("1"), QStringLiteral("60")));
    check();

    // Another program, writing through a plain connection.
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(QFile::encodeName(g_database.path()).constData(), &db), SQLITE_OK);
    const char* other_program =
        "insert into wxsj (ID, KID, RQ, PGRQ, WGRQ, HJJE, QTF) values (70, '1', '2024-05-04 12:00', '2024-05-04', "
        "'2024-05-05', 90, 3);"
        "insert into wxmx (DJID, KID, PJID, SL, CBDJ) values ('70', '1', '1', '-1', '11'), ('70', '1', '2', '-2', '');"
        "update wxmx set SL = '-3' where DJID = '70' and CBDJ = '11';"
        "update wxsj set WGRQ = '2024-05-06 09:00' where ID = 70;"
        "update pjsj set JHJ = 4 where ID = 2;"
        "delete from wxmx where DJID = '60';";
    EXPECT_EQ(sqlite3_exec(db, other_program, nullptr, nullptr, nullptr), SQLITE_OK) << sqlite3_errmsg(db);
    sqlite3_close(db);
    check();

    // Lines the fill must cost as the summary does: a pending one, one on the
    // part's price whose part is gone, one of an order numbered '070', and an
    // order without lines.
    exec(QStringLiteral("insert into wxmx (DJID, KID, PJID, SL, CBDJ, ZT) values ('70', '1', '2', '-4', '', '待用'), "
                        "('70', '1', '777', '-1', '0', NULL), ('070', '1', '1', '-6', '5', NULL)"));
    exec(QStringLiteral("insert into wxsj (ID, KID, RQ, HJJE) values (71, '3', '2024-05-06 10:00', 30)"));
    check();
    }

    // The day sums as filling them afresh gives them: every document, or
    // while they are being filled, those up to the mark.
    static void expect_day_sums_of_a_fresh_fill()
    {
        const QString rows = QStringLiteral("select KID, LM, RQ, round(HJJE, 6), round(QTF, 6), round(CBJE, 6) from "
                                            "wxsj_rhz where not (HJJE = 0 and QTF = 0 and CBJE = 0) order by 1, 2, 3");
        const auto read = [&] {
            QStringList all;
            RecordSet rs;
            EXPECT_TRUE(rs.open(rows));
            while (rs.next())
                all << QStringList{rs.text(0), rs.text(1), rs.text(2), rs.text(3), rs.text(4), rs.text(5)}.join(' ');
            return all;
        };
        const QStringList kept = read();
        exec(QStringLiteral("savepoint afresh"));
        ASSERT_TRUE(fill_business_day_sums_afresh(g_database)) << g_database.last_error().toStdString();
        const QStringList afresh = read();
        exec(QStringLiteral("rollback to afresh"));
        exec(QStringLiteral("release afresh"));
        EXPECT_EQ(kept, afresh);
    }
    static QString filled_through()
    {
        RecordSet rs;
        return rs.open(QStringLiteral("select group_concat(ID) from wxsj_rhz_tc")) && rs.next() ? rs.text(0)
                                                                                               : QStringLiteral("?");
    }
    // What an upgrade leaves: the day sums emptied, to be filled after the login.
    static void leave_day_sums_to_be_filled()
    {
        ASSERT_TRUE(g_database.begin_transaction());
        for (const QString& sql : business_day_sums_fill_later_sql())
            ASSERT_TRUE(g_database.execute(sql)) << sql.toStdString();
        ASSERT_TRUE(g_database.commit_transaction());
    }
    // Documents of every kind summed, with lines, on both sides of where a
    // filling in slices of two will stand.
    static void add_documents_around(const QString& part)
    {
        for (int id : {40, 45, 55, 65, 80, 120}) {
            exec(QStringLiteral("insert into wxsj (ID, KID, RQ, PGRQ, WGRQ, HJJE, QTF) values (?, ?, ?, ?, "
                                "'2024-05-05 09:00', ?, 1.5)"),
                 {id, id % 3 == 0 ? QStringLiteral("1") : id % 3 == 1 ? QStringLiteral("3") : QStringLiteral("34"),
                  QStringLiteral("2024-05-0%1 12:00").arg(3 + id % 4), QStringLiteral("2024-05-04"), id * 10});
            exec(QStringLiteral("insert into wxmx (DJID, KID, PJID, SL, CBDJ) values (?, '1', ?, '-2', ''), "
                                "(?, '1', ?, '-1', '3.25')"),
                 {QString::number(id), part, QString::number(id), part});
        }
    }
};

// Each write, then every figure of every date column against the plain queries.
TEST_F(BusinessDaySums, kept_figures_are_the_plain_queries_after_every_write)
{
    every_write(&expect_plain_figures_of_every_period);

    // A file without the sums gets them filled after the login by the schema
    // upgrade; so does a file without their list of kinds either (a release
    // before both), the list's rows given before the sums are filled from it.
    // Meanwhile the summary reads the documents.
    for (const char* dropped : {"drop table wxsj_rhz", "drop table wxsj_rhz; drop table wxsj_rhz_lm"}) {
        SCOPED_TRACE(dropped);
        ASSERT_EQ(sqlite3_exec(g_database.handle(), dropped, nullptr, nullptr, nullptr), SQLITE_OK);
        ASSERT_TRUE(upgrade_database_schema(g_database, compare_with_shipped_schema(g_database)))
            << g_database.last_error().toStdString();
        ASSERT_TRUE(g_database.table_exists(QStringLiteral("wxsj_rhz")));
        EXPECT_EQ(number(QStringLiteral("select count(*) from wxsj_rhz")), 0);
        EXPECT_FALSE(business_day_sums_whole(g_database));
        expect_plain_figures_of_every_period();
        ASSERT_TRUE(finish_filling([] { return fill_business_day_sums_slice(g_database, 3); }));
        EXPECT_TRUE(business_day_sums_whole(g_database));
        EXPECT_GT(number(QStringLiteral("select count(*) from wxsj_rhz")), 0);
        expect_day_sums_of_a_fresh_fill();
        expect_plain_figures_of_every_period();
    }
}

// The day sums left to be filled after an upgrade, two documents filled
// (the mark at 45): every write, by this program and another, on either side
// of the mark and across it (an order renumbered from 51, by then filled, to
// 95, lines moved between orders on both sides), a slice of one more document
// now and then. The
// figures are the plain queries' throughout, the sums up to the mark always
// those a fresh fill gives, and once the last slice is in, the whole.
TEST_F(BusinessDaySums, day_sums_filled_in_slices_stay_exact_through_every_write)
{
    add_documents_around(add_part(QStringLiteral("4")));
    leave_day_sums_to_be_filled();
    EXPECT_EQ(filled_through(), QStringLiteral("39"));
    EXPECT_EQ(number(QStringLiteral("select count(*) from wxsj_rhz")), 0);
    SliceFilling filling = fill_business_day_sums_slice(g_database, 2);
    ASSERT_FALSE(filling.failed) << g_database.last_error().toStdString();
    EXPECT_FALSE(filling.done);
    EXPECT_EQ(filled_through(), QStringLiteral("45"));
    EXPECT_GT(number(QStringLiteral("select count(*) from wxsj_rhz")), 0);
    expect_day_sums_of_a_fresh_fill();

    int writes = 0;
    every_write([&] {
        expect_day_sums_of_a_fresh_fill();
        if (++writes % 8 == 0) {
            expect_plain_figures_of_every_period();
            ASSERT_FALSE(fill_business_day_sums_slice(g_database, 1).failed);
        }
    });
    EXPECT_FALSE(business_day_sums_whole(g_database));
    expect_plain_figures_of_every_period();
    ASSERT_TRUE(finish_filling([] { return fill_business_day_sums_slice(g_database, 2); }));
    EXPECT_EQ(filled_through(), QString());
    EXPECT_TRUE(business_day_sums_whole(g_database));
    expect_day_sums_of_a_fresh_fill();
    expect_plain_figures_of_every_period();
}

// A renumbering across the mark, both ways, and an order written over from
// below it by another program's REPLACE: the part that goes and the part that
// comes are each kept or left by their own ID.
TEST_F(BusinessDaySums, an_order_renumbered_across_the_mark_is_counted_once)
{
    const QString part = add_part(QStringLiteral("4"));
    add_documents_around(part);
    leave_day_sums_to_be_filled();
    ASSERT_FALSE(fill_business_day_sums_slice(g_database, 3).failed);
    ASSERT_EQ(filled_through(), QStringLiteral("55"));
    for (const char* sql : {"update wxsj set ID = 200 where ID = 45", "update wxsj set ID = 50 where ID = 80",
                            "update wxmx set DJID = '50' where DJID = '80'",
                            "update wxmx set DJID = '200' where DJID = '45'",
                            "insert or replace into wxsj (ID, KID, RQ, HJJE) values (40, '3', '2024-05-04', 7)",
                            "insert or replace into wxsj (ID, KID, RQ, HJJE) values (120, '1', '2024-05-04', 9)",
                            "update or replace wxsj set ID = 55 where ID = 65",
                            "update or replace wxsj set ID = 120 where ID = 50"}) {
        SCOPED_TRACE(sql);
        exec(QString::fromLatin1(sql));
        expect_day_sums_of_a_fresh_fill();
    }
    ASSERT_TRUE(finish_filling([] { return fill_business_day_sums_slice(g_database, 1); }));
    expect_day_sums_of_a_fresh_fill();
    expect_plain_figures_of_every_period();
}

// A page of the kept day sums damaged (SQLite reads it as corrupt): the
// summary says so in one box and shows no amount at all, never a 0 for what
// it could not read; the window the same.
TEST_F(BusinessDaySums, a_damaged_page_of_the_day_sums_is_told_once_and_no_figure_is_shown)
{
    add_documents_around(add_part(QStringLiteral("4")));
    const QString from = QStringLiteral("2024-05-01");
    const QString to = QStringLiteral("2024-05-31 23:59");
    ASSERT_GT(compute_business_figures(from, to, QStringLiteral("RQ")).repair_revenue, 0);
    const qint64 root = static_cast<qint64>(number(QStringLiteral("select rootpage from sqlite_master where name = 'wxsj_rhz'")));
    const qint64 page_size = static_cast<qint64>(number(QStringLiteral("PRAGMA page_size")));
    ASSERT_GT(root, 1);
    const QString path = database_file_path();
    g_database.close();
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::ReadWrite));
        ASSERT_TRUE(file.seek((root - 1) * page_size));
        ASSERT_EQ(file.write(QByteArray(static_cast<int>(page_size), '\xff')), page_size);
    }
    ASSERT_TRUE(g_database.open(path));
    prompts->shown.clear();
    const BusinessFigures f = compute_business_figures(from, to, QStringLiteral("RQ"));
    EXPECT_FALSE(f.complete);
    ASSERT_EQ(prompts->texts().size(), 1);
    EXPECT_TRUE(prompts->texts()[0].startsWith(QStringLiteral("数据库文件已损坏"))) << prompts->texts()[0].toStdString();
    for (const auto& row : business_summary_rows(f))
        EXPECT_EQ(row.second, QString()) << row.first.toStdString();
    // The documents themselves still read: a day's figures are whole.
    prompts->shown.clear();
    const BusinessFigures day = compute_business_figures(QStringLiteral("2024-05-04"), QStringLiteral("2024-05-04 23:59"),
                                                         QStringLiteral("RQ"));
    EXPECT_TRUE(day.complete);
    EXPECT_TRUE(prompts->texts().isEmpty());
}

// The program killed in the middle of a slice (its transaction never
// committed): nothing of the slice stays, the next start goes on from the
// mark, and the main window's filler runs it to its end, its note cleared.
TEST_F(BusinessDaySums, a_filling_cut_short_in_a_slice_goes_on_at_the_next_start)
{
    add_documents_around(add_part(QStringLiteral("4")));
    leave_day_sums_to_be_filled();
    ASSERT_FALSE(fill_business_day_sums_slice(g_database, 2).failed);
    const double kept = number(QStringLiteral("select total(HJJE) + total(CBJE) from wxsj_rhz"));
    ASSERT_TRUE(g_database.begin_transaction());
    ASSERT_TRUE(g_database.execute(business_day_sums_fill_sql(true), {45, 200}));
    ASSERT_TRUE(g_database.execute(QStringLiteral("update wxsj_rhz_tc set ID = 200")));
    g_database.close();
    ASSERT_TRUE(g_database.open(database_file_path()));
    EXPECT_EQ(filled_through(), QStringLiteral("45"));
    EXPECT_EQ(number(QStringLiteral("select total(HJJE) + total(CBJE) from wxsj_rhz")), kept);
    expect_day_sums_of_a_fresh_fill();

    QLabel note;
    QuickSearchFiller filler(&note, nullptr);
    EXPECT_TRUE(filler.running());
    EXPECT_TRUE(QTest::qWaitFor([&] { return !filler.running(); }, 60000));
    EXPECT_TRUE(note.text().isEmpty());
    EXPECT_TRUE(business_day_sums_whole(g_database));
    expect_day_sums_of_a_fresh_fill();
    expect_plain_figures_of_every_period();
    EXPECT_FALSE(QuickSearchFiller(nullptr, nullptr).running());
}

// Another program takes the sales out of the kinds the day sums keep (past
// the list's triggers, which it drops and makes again), and the file is marked
// as the program last left it: sales then go uncounted in 经营状况. The list
// is compared at every start: put back, the day sums refilled, and the sale
// written meanwhile and one written later are both counted.
TEST_F(BusinessDaySums, kinds_another_program_took_out_of_the_list_are_put_back_at_the_next_start)
{
    exec(QStringLiteral("insert into wxsj (ID, KID, RQ, HJJE) values (60, '3', '2024-05-03 10:00', 100)"));
    QStringList guards;
    {
        RecordSet rs;
        ASSERT_TRUE(rs.open(QStringLiteral("select sql from sqlite_master where type = 'trigger' and tbl_name = 'wxsj_rhz_lm'")));
        while (rs.next())
            guards << rs.text(0);
    }
    QStringList statements;
    for (const QString& sql : std::as_const(guards))
        statements << QStringLiteral("DROP TRIGGER ") + sql.section(QLatin1Char(' '), 2, 2);
    statements << QStringLiteral("DELETE FROM wxsj_rhz_lm WHERE KID = '3'") << guards;
    for (const QString& sql : std::as_const(statements))
        ASSERT_EQ(sqlite3_exec(g_database.handle(), sql.toUtf8().constData(), nullptr, nullptr, nullptr), SQLITE_OK)
            << sql.toStdString();
    ASSERT_TRUE(g_database.execute(QStringLiteral("PRAGMA user_version = %1")
                                       .arg(schema_mark(static_cast<int>(number(QStringLiteral("PRAGMA schema_version")))))));
    ASSERT_TRUE(schema_marked_current(g_database));
    // The sale written now is left out of the day sums (the one before stays).
    exec(QStringLiteral("insert into wxsj (ID, KID, RQ, HJJE) values (61, '3', '2024-05-04 10:00', 60)"));
    EXPECT_EQ(compute_business_figures(QStringLiteral("2024-05-01"), QStringLiteral("2024-05-31"), QStringLiteral("RQ"))
                  .sales_revenue,
              100);

    ASSERT_TRUE(upgrade_system_database());
    EXPECT_EQ(number(QStringLiteral("select count(*) from wxsj_rhz_lm where KID = '3'")), 1);
    EXPECT_TRUE(schema_marked_current(g_database));
    exec(QStringLiteral("insert into wxsj (ID, KID, RQ, HJJE) values (62, '3', '2024-05-05 10:00', 7)"));
    EXPECT_EQ(compute_business_figures(QStringLiteral("2024-05-01"), QStringLiteral("2024-05-31"), QStringLiteral("RQ"))
                  .sales_revenue,
              167);
    expect_plain_figures_of_every_period();
}

// Dates stored with seconds, without a time, cut short, not in ISO form or not
// as text, at and beside the period's ends: each order's charge is a power of
// two, so the sum tells exactly which orders were counted.
TEST_F(BusinessDaySums, stored_dates_of_any_form_at_the_ends_count_as_the_plain_queries_count_them)
{
    const QStringList dates{
        QStringLiteral("2024-04-30 23:59"), QStringLiteral("2024-05-01"),       QStringLiteral("2024-05-01 07:59"),
        QStringLiteral("2024-05-01 08:00"), QStringLiteral("2024-05-01 08:00:01"), QStringLiteral("2024-05-01T12"),
        QStringLiteral("2024-05"),          QStringLiteral("2024-05-1"),        QStringLiteral("2024-5-3"),
        QStringLiteral("2024-05-15"),       QStringLiteral("2024/05/15"),       QStringLiteral(""),
        QStringLiteral("2024-05-31"),       QStringLiteral("2024-05-31 23:59"), QStringLiteral("2024-05-31 23:59:30"),
        QStringLiteral("2024-05-31 24:00"), QStringLiteral("2024-06-01"),       QStringLiteral("二〇二四年五月"),
    };
    for (int i = 0; i < dates.size(); ++i)
        exec(QStringLiteral("insert into wxsj (KID, RQ, HJJE) values ('1', ?, ?)"), {dates[i], 1 << i});
    // The bytes of a day of the period, stored as a blob by another program.
    exec(QStringLiteral("insert into wxsj (KID, RQ, HJJE) values ('1', X'323032342D30352D3130', 262144)"));
    const std::vector<std::pair<QString, QString>> periods{
        {QStringLiteral("2024-05-01 08:00"), QStringLiteral("2024-05-31 23:59")},
        {QStringLiteral("2024-05-01"), QStringLiteral("2024-05-31")},
        {QStringLiteral("2024-05"), QStringLiteral("2024-06")},
        {QStringLiteral("2024-05-01 08:00"), QStringLiteral("2024-05-02")},
        {QStringLiteral("2024-05-01"), QStringLiteral("2024-05-01 23:59")},
        {QStringLiteral("2024-05-31"), QStringLiteral("2024-05-01")},
        {QStringLiteral(""), QStringLiteral("2024-05-15 12:00")},
        {QStringLiteral("2024"), QStringLiteral("二〇二四年五月三十一日")},
    };
    for (const auto& [from, to] : periods)
        expect_plain_figures(from, to);
    // One worked by hand: of 2024-05-01 08:00 .. 2024-05-31 23:59, the orders
    // from 08:00 on the first day to 23:59 on the last, "2024-05-1" among them.
    const BusinessFigures f = compute_business_figures(QStringLiteral("2024-05-01 08:00"),
                                                       QStringLiteral("2024-05-31 23:59"), QStringLiteral("RQ"));
    EXPECT_DOUBLE_EQ(f.repair_revenue, (1 << 3) + (1 << 4) + (1 << 5) + (1 << 7) + (1 << 9) + (1 << 12)
                                           + (1 << 13));
}

} // namespace
