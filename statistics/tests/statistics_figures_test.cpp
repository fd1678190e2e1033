#include "posting_fixture.h"

#include "app_frame/grid_helpers.h"
#include "app_frame/money.h"
#include "app_frame/stored_records.h"
#include "statistics/business_summary.h"
#include "statistics/repair_analysis.h"
#include "statistics/statistics_reports.h"
#include "storage/database.h"
#include "storage/sliced_count.h"

#include <QScopeGuard>
#include <QtTest/QTest>

#include <sqlite3.h>

namespace {

class Figures : public PostingTest {
protected:
    void line(const QString& kind, const QString& rq, const QString& part, const QString& sl, const QString& dj,
              const QString& zt = QString(), const QString& djid = QStringLiteral("1"), const QString& cbdj = QString())
    {
        exec(QStringLiteral("insert into wxmx (DJID, RQ, KID, PJID, SL, DJ, ZT, TDWID, CBDJ) values (?, ?, ?, ?, ?, ?, ?, '1', ?)"),
             {djid, rq, kind, part, sl, dj, zt, cbdj});
    }
    void order(const QString& rq, const QVariantList& more = {}, const QString& columns = QString())
    {
        QString sql = QStringLiteral("insert into wxsj (KID, RQ") + columns + QStringLiteral(") values ('1', ?");
        for (int i = 0; i < more.size(); ++i)
            sql += QStringLiteral(", ?");
        QVariantList params{rq};
        params += more;
        exec(sql + QLatin1Char(')'), params);
    }
};

// The detail report shares the texts of a part and of a column that repeats
// the row before; every row still holds exactly its own line's columns, as a
// plain read of the report's query gives them (NULL, empty, Chinese text).
TEST_F(Figures, detail_rows_hold_each_lines_own_columns)
{
    const QString part = add_part(QStringLiteral("10"));
    const QString other = add_part(QStringLiteral("10"));
    exec(QStringLiteral("update pjsj set MC='压缩机', XH='KFR-35', PJCB='' where ID=?"), {part});
    exec(QStringLiteral("update pjsj set MC='电容', XH=NULL, PJCB='C-7' where ID=?"), {other});
    line(QString::number(kSale), kDate, part, QStringLiteral("2"), QStringLiteral("5"), QString(), QStringLiteral("7"));
    line(QString::number(kSale), kDate, other, QStringLiteral("2"), QStringLiteral("5"), QString(), QStringLiteral("7"));
    line(QString::number(kSale), kDate, part, QStringLiteral("1"), QStringLiteral("6"), QString(), QStringLiteral("8"));
    line(QString::number(kSale), QStringLiteral("2026-03-02"), other, QStringLiteral("3"), QStringLiteral("6"));
    exec(QStringLiteral("update wxmx set BH='XS-7' where DJID='7'"));
    exec(QStringLiteral("update wxmx set BH='' where DJID='8'"));
    exec(QStringLiteral("update klb set XT='1' where ID >= 900"));
    const ReportFilter f{QStringLiteral("2026-03-01"), QStringLiteral("2026-03-05")};
    for (const QString& report : {QStringLiteral("货品物料往来明细"), QStringLiteral("销售汇总表")}) {
        const ReportKind* kind = find_report_kind(report);
        QString kinds = kinds_filter_for_report(kind->kinds_condition, QStringLiteral("wxmx"));
        const ReportResult result = run_report_query(kind->shape, f, kinds);
        ASSERT_TRUE(result.ok);
        RecordSet rs;
        ASSERT_TRUE(rs.open(report_query_sql(kind->shape, f, kinds)));
        QList<QStringList> expected;
        while (rs.next()) {
            QStringList row;
            for (int c = 0; c < result.titles.size(); ++c)
                row << rs.text(c);
            if (kind->shape == ReportShape::LineDetail)
                row[2] = read_field_by_key(QStringLiteral("klb"), QStringLiteral("MC"), row[2]);
            else
                row[5] = money_text(row[5].toDouble());  // the amount with two decimals
            expected << row;
        }
        EXPECT_EQ(result.rows, expected) << report.toStdString();
        for (int r = 0; r < expected.size(); ++r)
            for (int c = 0; c < expected[r].size(); ++c)
                EXPECT_EQ(result.rows[r][c].isNull(), expected[r][c].isNull()) << r << "," << c;
    }
    const ReportKind* detail = find_report_kind(QStringLiteral("货品物料往来明细"));
    QString kinds = kinds_filter_for_report(detail->kinds_condition, QStringLiteral("wxmx"));
    const QList<QStringList> rows = run_report_query(detail->shape, f, kinds).rows;
    ASSERT_EQ(rows.size(), 4);
    // The earliest line, last: no number, the other part with its factory code and no model.
    EXPECT_EQ(rows[3].mid(1, 8), (QStringList{QString(), QStringLiteral("测试单据902"), rows[3][3],
                                              QStringLiteral("C-7"), QStringLiteral("电容"), QString(),
                                              QStringLiteral("3"), QStringLiteral("6")}));
}

TEST_F(Figures, reports_filter_by_kind_state_category_and_class)
{
    const QString part = add_part(QStringLiteral("10"));
    exec(QStringLiteral("update pjsj set LBBM='0000000012', PJFL='空调' where ID=?"), {part});
    const QString other = add_part(QStringLiteral("10"));
    line(QString::number(kSale), kDate, part, QStringLiteral("2"), QStringLiteral("5"));
    line(QString::number(kSale), kDate, part, QStringLiteral("1"), QStringLiteral("5"), QStringLiteral("待件"));
    line(QString::number(kSale), kDate, part, QStringLiteral("4"), QStringLiteral("5"), QStringLiteral("待用"));
    line(QString::number(kSale), kDate, other, QStringLiteral("1"), QStringLiteral("9"));
    exec(QStringLiteral("update klb set XT='1' where ID >= 900"));
    ReportFilter f{QStringLiteral("2026-03-01"), QStringLiteral("2026-03-05")};
    // A line report read as its window reads it (the lines' order, then their
    // rows) gives the rows of the report's statement.
    auto rows = [&](const QString& report) {
        const ReportKind* kind = find_report_kind(report);
        QString kinds = kinds_filter_for_report(kind->kinds_condition, QStringLiteral("wxmx"));
        const QList<QStringList> all = run_report_query(kind->shape, f, kinds).rows;
        const std::unique_ptr<ReportReader> lines = make_report_reader(kind->shape, f, kinds);
        EXPECT_TRUE(lines->read_first_rows(std::chrono::milliseconds(25)));
        while (!lines->all_read() && lines->read_ids(1)) {
        }
        QList<QStringList> read;
        EXPECT_TRUE(lines->read_rows(0, lines->size(), read));
        EXPECT_EQ(read, all) << report.toStdString();
        return all;
    };
    const auto detail = rows(QStringLiteral("货品物料往来明细"));
    ASSERT_EQ(detail.size(), 2) << "待件 and 待用 lines left out";
    EXPECT_EQ(detail[0][2], QStringLiteral("测试单据902"));
    EXPECT_EQ(rows(QStringLiteral("销售汇总表")).size(), 2);
    const auto summary = rows(QStringLiteral("销售汇总表"));
    EXPECT_EQ(summary[1][4], QStringLiteral("3")) << "待件 counts in the sales summary";
    EXPECT_EQ(rows(QStringLiteral("采购汇总表")).size(), 0) << "no purchase kind matches: no rows";
    f.category_code = QStringLiteral("12");
    EXPECT_EQ(rows(QStringLiteral("销售汇总表")).size(), 1);
    EXPECT_EQ(rows(QStringLiteral("货品物料往来明细")).size(), 1);
    f.category_code.clear();
    f.system_class = QStringLiteral("空调");
    EXPECT_EQ(rows(QStringLiteral("销售汇总表")).size(), 1);
    EXPECT_EQ(rows(QStringLiteral("货品物料往来明细")).size(), 1);
    f.system_class.clear();
    f.part_id = other;
    EXPECT_EQ(rows(QStringLiteral("货品物料往来明细")).size(), 1);
    f.part_id.clear();
    f.system_class = QStringLiteral("空调");
    f.system_class = QStringLiteral("x' or '1'='1");
    EXPECT_EQ(rows(QStringLiteral("销售汇总表")).size(), 0);
    EXPECT_EQ(kinds_filter_for_report(QStringLiteral("ID = -5"), QStringLiteral("wxmx")), QStringLiteral(" and 0"));
}

// A busy partner's account: its first rows read down the dates' index for
// the time given (none: hardly any; time enough: every line found through
// the partner's own first, as a partner of few lines in its windows has them
// all within the first turn), its lines found a few at a time through
// the partner's own (a slice never reads them all, as one statement in
// report order would, sorting every line first), and then every row as the
// whole statement gives it, ties of a date in the order of their IDs.
TEST_F(Figures, a_partners_account_reads_its_lines_a_slice_at_a_time_and_gives_the_statements_rows)
{
    // Read as a busy partner's, whatever its lines.
    set_partner_lines_read_at_once(0);
    const auto busy = qScopeGuard([] { set_partner_lines_read_at_once(kPartnerLinesReadAtOnce); });
    const QString part = add_part(QStringLiteral("10"));
    const QString other = add_part(QStringLiteral("10"));
    exec(QStringLiteral("with recursive n(i) as (select 1 union all select i + 1 from n where i < 3000) "
                        "insert into wxmx (DJID, RQ, KID, PJID, SL, DJ, TDWID) select i % 50 + 1, "
                        "'2026-03-0' || (i % 5 + 1) || printf(' %02d:%02d', (i / 60) % 24, i % 37), ?, "
                        "case when i % 2 = 0 then ? else ? end, i % 7 + 1, 2.5, "
                        "case when i % 3 = 0 then '2' else '1' end from n"),
         {QString::number(kSale), part, other});
    exec(QStringLiteral("update klb set XT='1' where ID >= 900"));
    const ReportKind* kind = find_report_kind(QStringLiteral("单位对帐明细表"));
    ReportFilter f{QStringLiteral("2026-03-01"), QStringLiteral("2026-03-05")};
    f.customer_id = QStringLiteral("1");
    QString kinds = kinds_filter_for_report(kind->kinds_condition, QStringLiteral("wxmx"));
    const ReportResult whole = run_report_query(kind->shape, f, kinds);
    ASSERT_TRUE(whole.ok);
    ASSERT_EQ(whole.rows.size(), 2000);

    const std::unique_ptr<ReportReader> hurried = make_report_reader(kind->shape, f, kinds);
    ASSERT_TRUE(hurried->read_first_rows(std::chrono::milliseconds(0)));
    EXPECT_LT(hurried->size(), ReportReader::kFirstRows);
    QList<QStringList> first;
    ASSERT_TRUE(hurried->read_rows(0, hurried->size(), first));
    EXPECT_EQ(first, whole.rows.mid(0, first.size()));

    // Given time enough, its lines are all found through its own first, a
    // window at a time, and the first rows are the statement's.
    const std::unique_ptr<ReportReader> ample = make_report_reader(kind->shape, f, kinds);
    ASSERT_TRUE(ample->read_first_rows(std::chrono::milliseconds(10000)));
    EXPECT_TRUE(ample->all_read());
    ASSERT_EQ(ample->size(), whole.rows.size());
    ASSERT_TRUE(ample->read_rows(0, ReportReader::kFirstRows, first));
    EXPECT_EQ(first, whole.rows.mid(0, ReportReader::kFirstRows));

    const std::unique_ptr<ReportReader> reader = make_report_reader(kind->shape, f, kinds);
    // The database's steps in a slice of five lines, looked at every hundred.
    int looks = 0;
    sqlite3_progress_handler(
        g_database.handle(), 100, [](void* n) { return ++*static_cast<int*>(n), 0; }, &looks);
    const bool read = reader->read_ids(5);
    sqlite3_progress_handler(g_database.handle(), 0, nullptr, nullptr);
    ASSERT_TRUE(read);
    EXPECT_LT(looks * 100, 2000) << looks;
    while (!reader->all_read())
        ASSERT_TRUE(reader->read_ids(97));
    ASSERT_EQ(reader->size(), whole.rows.size());
    QList<QStringList> rows;
    ASSERT_TRUE(reader->read_rows(0, reader->size(), rows));
    EXPECT_EQ(rows, whole.rows);

    // A partner of fewer lines than a busy one's has its first rows read
    // through its own lines at once, in no time given.
    set_partner_lines_read_at_once(kPartnerLinesReadAtOnce);
    const std::unique_ptr<ReportReader> few = make_report_reader(kind->shape, f, kinds);
    ASSERT_TRUE(few->read_first_rows(std::chrono::milliseconds(0)));
    ASSERT_EQ(few->size(), ReportReader::kFirstRows);
    ASSERT_TRUE(few->read_rows(0, few->size(), first));
    EXPECT_EQ(first, whole.rows.mid(0, ReportReader::kFirstRows));
    while (!few->all_read())
        ASSERT_TRUE(few->read_ids(97));
    ASSERT_TRUE(few->read_rows(0, few->size(), rows));
    EXPECT_EQ(rows, whole.rows);
}

// A busy partner's period after years of its other lines: a step reads a
// window of the partner's lines, never every line before the period's first,
// and the windows together give every row of the statement once, in its
// order, a group's lines gathered from every window it spans (a line of the
// period stored before the earlier years' among them), sorted by a sum too.
TEST_F(Figures, a_partners_period_after_years_of_lines_is_read_a_window_at_a_time)
{
    set_partner_lines_read_at_once(0);
    const auto busy = qScopeGuard([] { set_partner_lines_read_at_once(kPartnerLinesReadAtOnce); });
    QString part_of = QStringLiteral("case i % 13");
    for (int p = 0; p < 13; ++p)
        part_of += QStringLiteral(" when %1 then %2").arg(p).arg(add_part(QStringLiteral("10")));
    part_of += QStringLiteral(" end");
    const QString sale = QString::number(kSale);
    // Stored first, a line of the period; then a year before it, the
    // partner's and another's lines; then the period's, with another
    // partner's among them; then some after it.
    const auto lines = [&](int from, int to, const QString& date, const QString& partner) {
        exec(QStringLiteral("with recursive n(i) as (select %1 union all select i + 1 from n where i < %2) "
                            "insert into wxmx (DJID, RQ, KID, PJID, SL, DJ, TDWID) select i % 40 + 1, %3, ?, %4, "
                            "i % 7 + 1, (i % 11) * 1.5, %5 from n")
                 .arg(from).arg(to).arg(date, part_of, partner),
             {sale});
    };
    lines(0, 0, QStringLiteral("'2026-03-03 08:00'"), QStringLiteral("'1'"));
    lines(1, 4000, QStringLiteral("'2025-0' || (i % 9 + 1) || '-1' || (i % 10)"),
          QStringLiteral("case when i % 4 = 0 then '2' else '1' end"));
    lines(4001, 4200, QStringLiteral("'2026-03-0' || (i % 5 + 1) || printf(' %02d:%02d', i % 24, i % 60)"),
          QStringLiteral("case when i % 5 = 0 then '2' else '1' end"));
    lines(4201, 4250, QStringLiteral("'2026-05-01'"), QStringLiteral("'1'"));
    exec(QStringLiteral("update klb set XT='1' where ID >= 900"));
    ReportFilter f{QStringLiteral("2026-03-01"), QStringLiteral("2026-03-05")};
    f.customer_id = QStringLiteral("1");
    for (const QString& name : {QStringLiteral("单位对帐明细表"), QStringLiteral("单位对帐汇总表")}) {
        SCOPED_TRACE(name.toStdString());
        const ReportKind* kind = find_report_kind(name);
        QString kinds = kinds_filter_for_report(kind->kinds_condition, QStringLiteral("wxmx"));
        const ReportResult whole = run_report_query(kind->shape, f, kinds);
        ASSERT_TRUE(whole.ok);
        ASSERT_GT(whole.rows.size(), 12);
        const std::unique_ptr<ReportReader> reader = make_report_reader(kind->shape, f, kinds);
        // The first rows read whole (a summary's walk of its few parts done).
        ASSERT_TRUE(reader->read_first_rows(std::chrono::milliseconds(10000)));
        int looks = 0;
        sqlite3_progress_handler(
            g_database.handle(), 100, [](void* n) { return ++*static_cast<int*>(n), 0; }, &looks);
        const bool read = reader->read_ids(7);
        sqlite3_progress_handler(g_database.handle(), 0, nullptr, nullptr);
        ASSERT_TRUE(read);
        EXPECT_LT(looks * 100, 5000) << looks;
        while (!reader->all_read())
            ASSERT_TRUE(reader->read_ids(7));
        QList<QStringList> rows;
        ASSERT_TRUE(reader->read_rows(0, reader->size(), rows));
        EXPECT_EQ(rows, whole.rows);
        if (is_line_report(kind->shape))
            continue;
        QStringList amounts;
        for (const QStringList& row : rows)
            amounts << row[5];
        QList<QStringList> expected;
        for (const int i : sorted_order(amounts, false, false, false))
            expected << rows[i];
        reader->begin_sort(5, false, false);
        while (reader->sorting())
            ASSERT_TRUE(reader->sort_step(7));
        ASSERT_TRUE(reader->read_rows(0, reader->size(), rows));
        EXPECT_EQ(rows, expected);
    }
}

// A busy partner's account (found busy by its check, its lines of earlier
// years stored first) gives the plain statement's rows to the cent, sorted
// by 金额 too: a summary's sums are added up as its lines are walked, in the
// order and with the arithmetic of SQL's sum() (amounts whose sum depends on
// the order they are added in, integers summed exactly, tenths, many small
// lines, negatives, halves of a cent, a quantity of no number), and once the
// lines are walked its rows and their sort read nothing more, however many
// lines other partners hold of its parts.
TEST_F(Figures, a_busy_partners_account_adds_up_its_sums_as_the_statement_does)
{
    set_partner_lines_read_at_once(100);
    const auto busy = qScopeGuard([] { set_partner_lines_read_at_once(kPartnerLinesReadAtOnce); });
    std::vector<QString> parts;
    for (int i = 0; i < 9; ++i) {
        parts.push_back(add_part(QStringLiteral("10")));
        exec(QStringLiteral("update pjsj set MC = ? where ID = ?"), {QStringLiteral("名%1").arg(i), parts.back()});
    }
    const QString sale = QString::number(kSale);
    int minute = 0;
    const auto add = [&](const QString& date, const QString& part, const QVariant& sl, const QVariant& dj,
                         const QString& partner = QStringLiteral("1")) {
        ++minute;
        exec(QStringLiteral("insert into wxmx (DJID, RQ, KID, PJID, SL, DJ, TDWID) values (?, ?, ?, ?, ?, ?, ?)"),
             {QString::number(minute % 40 + 1),
              date + QStringLiteral(" %1:%2").arg(minute / 60 % 24, 2, 10, QLatin1Char('0')).arg(minute % 60, 2, 10, QLatin1Char('0')),
              sale, part, sl, dj, partner});
    };
    // Earlier years of the partner's lines, and a line of the period among them.
    for (int i = 0; i < 300; ++i)
        add(QStringLiteral("2024-0%1-1%2").arg(i % 9 + 1).arg(i % 10), parts[i % 9], i % 7 + 1, 3.25);
    add(QStringLiteral("2026-03-02"), parts[0], 2, 0.1);
    // The period's lines: another partner's of the same parts among them.
    for (int i = 0; i < 600; ++i)
        add(QStringLiteral("2026-03-0%1").arg(i % 5 + 1), parts[i % 9], 1, 1.5, QStringLiteral("2"));
    add(QStringLiteral("2026-03-01"), parts[0], 1, 0.2);
    // A sum that an order of its own would change: 1e16 + 0.005 - 1e16 is
    // 0.00 in the order of the lines, 0.01 had the small one come last.
    add(QStringLiteral("2026-03-03"), parts[1], 1, 1e16);
    add(QStringLiteral("2026-03-01"), parts[1], 1, 0.005);
    add(QStringLiteral("2026-03-02"), parts[1], 1, -1e16);
    // Integers summed exactly: a double would lose the 1s.
    add(QStringLiteral("2026-03-04"), parts[2], QStringLiteral("9007199254740993"), 0);
    add(QStringLiteral("2026-03-04"), parts[2], 1, 0);
    // Many small lines, negatives, and halves of a cent (1.005 and 3 x
    // 1.115 lie a hair below their halves in binary).
    for (int i = 0; i < 250; ++i)
        add(QStringLiteral("2026-03-0%1").arg(i % 5 + 1), parts[3], 1, 0.07);
    add(QStringLiteral("2026-03-02"), parts[4], 1, -100.1);
    add(QStringLiteral("2026-03-03"), parts[4], 1, -37.19);
    add(QStringLiteral("2026-03-03"), parts[4], -2, 0.3);
    add(QStringLiteral("2026-03-05"), parts[5], 1, 1.005);
    add(QStringLiteral("2026-03-05"), parts[6], 3, 1.115);
    // A quantity of no number (summed as 0, the sum then no integer), and
    // a group of no quantity at all.
    add(QStringLiteral("2026-03-04"), parts[7], 2, 2.5);
    add(QStringLiteral("2026-03-04"), parts[7], QStringLiteral("x"), 2.5);
    add(QStringLiteral("2026-03-04"), parts[8], QVariant(), 4);
    add(QStringLiteral("2026-05-01"), parts[1], 1, 0.005);  // after the period
    exec(QStringLiteral("update klb set XT='1' where ID >= 900"));
    ReportFilter f{QStringLiteral("2026-03-01"), QStringLiteral("2026-03-05")};
    f.customer_id = QStringLiteral("1");
    for (const QString& name : {QStringLiteral("单位对帐汇总表"), QStringLiteral("单位对帐明细表")}) {
        SCOPED_TRACE(name.toStdString());
        const ReportKind* kind = find_report_kind(name);
        QString kinds = kinds_filter_for_report(kind->kinds_condition, QStringLiteral("wxmx"));
        const ReportResult whole = run_report_query(kind->shape, f, kinds);
        ASSERT_TRUE(whole.ok);
        // Time enough: its lines all walked, window by window, the first one
        // that of the lines its check counted.
        const std::unique_ptr<ReportReader> reader = make_report_reader(kind->shape, f, kinds);
        ASSERT_TRUE(reader->read_first_rows(std::chrono::milliseconds(10000)));
        ASSERT_TRUE(reader->all_read());
        int looks = 0;
        sqlite3_progress_handler(
            g_database.handle(), 10, [](void* n) { return ++*static_cast<int*>(n), 0; }, &looks);
        QList<QStringList> rows;
        const bool prepared = reader->prepare_rows(0, reader->size(), std::chrono::milliseconds(0));
        const bool read = reader->read_rows(0, reader->size(), rows);
        reader->begin_sort(is_line_report(kind->shape) ? 8 : 5, false, false);
        while (reader->sorting())
            ASSERT_TRUE(reader->sort_step(7));
        QList<QStringList> sorted;
        const bool read_sorted = reader->read_rows(0, reader->size(), sorted);
        sqlite3_progress_handler(g_database.handle(), 0, nullptr, nullptr);
        ASSERT_TRUE(read && read_sorted);
        EXPECT_EQ(rows, whole.rows);
        QStringList amounts;
        for (const QStringList& row : whole.rows)
            amounts << row[is_line_report(kind->shape) ? 8 : 5];
        QList<QStringList> expected;
        for (const int i : sorted_order(amounts, false, false, false))
            expected << whole.rows[i];
        EXPECT_EQ(sorted, expected);
        if (is_line_report(kind->shape)) {
            EXPECT_EQ(whole.rows.size(), 265);
            continue;
        }
        EXPECT_TRUE(prepared);
        EXPECT_EQ(looks, 0);
        const auto sums_of = [&](int part) {
            for (const QStringList& row : whole.rows)
                if (row[2] == QStringLiteral("名%1").arg(part))
                    return row.mid(4, 2);
            return QStringList{QStringLiteral("none")};
        };
        EXPECT_EQ(sums_of(0), (QStringList{QStringLiteral("3"), QStringLiteral("0.40")}));
        EXPECT_EQ(sums_of(1), (QStringList{QStringLiteral("3"), QStringLiteral("0.00")}));
        EXPECT_EQ(sums_of(2), (QStringList{QStringLiteral("9007199254740994"), QStringLiteral("0.00")}));
        EXPECT_EQ(sums_of(3), (QStringList{QStringLiteral("250"), QStringLiteral("17.50")}));
        EXPECT_EQ(sums_of(4), (QStringList{QStringLiteral("0"), QStringLiteral("-137.89")}));
        EXPECT_EQ(sums_of(5), (QStringList{QStringLiteral("1"), QStringLiteral("1.01")}));
        EXPECT_EQ(sums_of(6), (QStringList{QStringLiteral("3"), QStringLiteral("3.35")}));
        EXPECT_EQ(sums_of(7), (QStringList{QStringLiteral("2"), QStringLiteral("5.00")}));
        EXPECT_EQ(sums_of(8), (QStringList{QString(), QString()}));
    }
}

// Every summary report read as its window reads it (its groups found a few
// lines at a time, its rows a page at a time) gives the rows of the whole
// statement in its order; its sums show with their column's decimals.
TEST_F(Figures, summary_reports_read_in_slices_give_the_whole_statements_rows)
{
    // The partner's read as a busy partner's, whatever its lines.
    set_partner_lines_read_at_once(0);
    const auto busy = qScopeGuard([] { set_partner_lines_read_at_once(kPartnerLinesReadAtOnce); });
    std::vector<QString> parts;
    for (int i = 0; i < 70; ++i)
        parts.push_back(add_part(QStringLiteral("10")));
    const QString sale = QString::number(kSale);
    const QString purchase = QString::number(kPurchase);
    for (int i = 0; i < 70; ++i) {
        const QString at = QStringLiteral("2026-03-%1 %2:%3").arg(1 + i % 5, 2, 10, QLatin1Char('0'))
                               .arg(8 + i / 60, 2, 10, QLatin1Char('0')).arg(i % 60, 2, 10, QLatin1Char('0'));
        line(sale, at, parts[i], QString::number(i % 7 + 1), QStringLiteral("2.5"));
        line(purchase, at + QStringLiteral(":30"), parts[(i * 11) % 70], QStringLiteral("2"), QStringLiteral("3"));
        if (i % 3 == 0)
            line(sale, at + QStringLiteral(":40"), parts[i], QStringLiteral("0.2"), QStringLiteral("-1.1"));
    }
    // Sums whose floating value carries noise, and one large.
    const QString tenths = add_part(QStringLiteral("10"));
    const QString negative = add_part(QStringLiteral("10"));
    const QString large = add_part(QStringLiteral("10"));
    for (const QString& part : {tenths, negative, large})
        exec(QStringLiteral("update pjsj set MC = ? where ID = ?"), {QStringLiteral("名") + part, part});
    for (const char* q : {"0.1", "0.2"})
        line(sale, QStringLiteral("2026-02-27"), tenths, QString::fromLatin1(q), QStringLiteral("1"));
    line(sale, QStringLiteral("2026-02-27"), negative, QStringLiteral("1"), QStringLiteral("-100.1"));
    line(sale, QStringLiteral("2026-02-27"), negative, QStringLiteral("1"), QStringLiteral("-37.19"));
    line(sale, QStringLiteral("2026-02-27"), large, QStringLiteral("99999"), QStringLiteral("10"));
    line(sale, QStringLiteral("2026-04-01"), parts[3], QStringLiteral("5"), QStringLiteral("5"));  // after the period
    // A part named with a leading zero: a group of its own.
    line(sale, QStringLiteral("2026-03-02"), QStringLiteral("0") + parts[5], QStringLiteral("4"), QStringLiteral("1.5"));
    exec(QStringLiteral("update klb set XT='1' where ID >= 900"));
    for (const QString& name : {QStringLiteral("货品物料往来汇总"), QStringLiteral("销售汇总表"),
                                QStringLiteral("采购汇总表"), QStringLiteral("单位对帐汇总表")}) {
        SCOPED_TRACE(name.toStdString());
        const ReportKind* kind = find_report_kind(name);
        ReportFilter f{QStringLiteral("2026-02-27"), QStringLiteral("2026-03-05")};
        if (kind->needs_customer)
            f.customer_id = QStringLiteral("1");
        QString kinds = kinds_filter_for_report(kind->kinds_condition, QStringLiteral("wxmx"));
        const ReportResult whole = run_report_query(kind->shape, f, kinds);
        ASSERT_TRUE(whole.ok);
        ASSERT_GT(whole.rows.size(), ReportReader::kFirstRows / 4);
        const std::unique_ptr<ReportReader> reader = make_report_reader(kind->shape, f, kinds);
        // With no time given, the first rows of a report of every part in
        // order of its keys, or of a partner's, are a group's at most: its
        // first turn reads one step.
        ASSERT_TRUE(reader->read_first_rows(std::chrono::milliseconds(0)));
        EXPECT_LE(reader->size(), 1);
        // The parts the lines are tested against come first, a slice at a
        // time, then the lines. The rows known before every line is read
        // are the report's first, each group's sums whole; a report in order
        // of its keys finds a group more a step.
        QList<QStringList> page;
        qsizetype known = reader->size();
        while (!reader->all_read()) {
            ASSERT_TRUE(reader->read_ids(5));
            if (reader->all_read())
                break;
            if (kind->shape == ReportShape::PartySummary)
                EXPECT_LE(reader->size(), known + 1);
            known = reader->size();
            ASSERT_TRUE(reader->read_rows(0, known, page));
            ASSERT_EQ(page, whole.rows.mid(0, page.size()));
        }
        EXPECT_GT(known, 0);
        ASSERT_EQ(reader->size(), whole.rows.size());
        QList<QStringList> read;
        for (qsizetype first = 0; first < reader->size(); first += 25) {
            ASSERT_TRUE(reader->read_rows(first, 25, page));
            read += page;
        }
        EXPECT_EQ(read, whole.rows);
        // Rows read ahead for a view, a statement of a few groups a call
        // when no time is given: a range past the first rows (whose rows
        // come with them) takes several calls, then gives the same rows. A
        // busy partner's rows are made from the sums its walk added up: at
        // once.
        const qsizetype view = 9;
        const qsizetype at = reader->size() - view - 5;
        int calls = 1;
        while (!reader->prepare_rows(at, view, std::chrono::milliseconds(0)))
            ++calls;
        if (kind->needs_customer)
            EXPECT_EQ(calls, 1);
        else
            EXPECT_GT(calls, 1);
        ASSERT_TRUE(reader->read_rows(at, view, page));
        EXPECT_EQ(page, whole.rows.mid(at, view));
        QList<QStringList> shown_before;
        ASSERT_TRUE(reader->read_rows(0, 3, shown_before));
        EXPECT_EQ(shown_before, whole.rows.mid(0, 3));
        // The prepared rows are the range's own: a range further on reads its own.
        while (!reader->prepare_rows(at + view, 5, std::chrono::milliseconds(0))) {
        }
        ASSERT_TRUE(reader->read_rows(at + view, 5, page));
        EXPECT_EQ(page, whole.rows.mid(at + view, 5));
        // A report of one part (its lines found through the part) reads
        // and sorts its one group so too.
        ReportFilter one_part = f;
        one_part.part_id = parts[3];
        const ReportResult part_rows = run_report_query(kind->shape, one_part, kinds);
        ASSERT_EQ(part_rows.rows.size(), 1);
        const std::unique_ptr<ReportReader> part_reader = make_report_reader(kind->shape, one_part, kinds);
        ASSERT_TRUE(part_reader->read_first_rows(std::chrono::milliseconds(0)));
        while (!part_reader->all_read())
            ASSERT_TRUE(part_reader->read_ids(7));
        while (!part_reader->prepare_rows(0, 1, std::chrono::milliseconds(0))) {
        }
        part_reader->begin_sort(5, false, true);
        while (part_reader->sorting())
            ASSERT_TRUE(part_reader->sort_step(9));
        ASSERT_TRUE(part_reader->read_rows(0, 1, page));
        EXPECT_EQ(page, part_rows.rows);
        // The same lines through SQL, with their sums written by SQLite.
        RecordSet rs;
        ASSERT_TRUE(rs.open(report_query_sql(kind->shape, f, kinds)));
        int rows = 0;
        while (rs.next())
            EXPECT_EQ(rs.text(0), whole.rows.value(rows++).value(0));
        EXPECT_EQ(rows, whole.rows.size());
        const auto row_of = [&](const QString& part) {
            for (const QStringList& row : whole.rows)
                if (row[2] == QStringLiteral("名") + part)
                    return row;
            return QStringList();
        };
        if (kind->shape == ReportShape::PartSummary || name == QStringLiteral("销售汇总表")) {
            EXPECT_EQ(row_of(tenths).mid(4, 2), (QStringList{QStringLiteral("0.3"), QStringLiteral("0.30")}));
            EXPECT_EQ(row_of(negative).mid(4, 2), (QStringList{QStringLiteral("2"), QStringLiteral("-137.29")}));
            EXPECT_EQ(row_of(large).mid(4, 2), (QStringList{QStringLiteral("99999"), QStringLiteral("999990.00")}));
        }
        // A sort, a few lines or groups a step, puts the groups in the order
        // a grid holding their rows puts them in by the column (equal texts
        // keeping theirs as the grid's sort keeps them): the part's texts,
        // the sums as numbers, both ways.
        for (const int column : {0, 2, 3, 4, 5}) {
            for (const bool ascending : {true, false}) {
                const bool as_text = column < 4;
                QList<QStringList> shown;
                ASSERT_TRUE(reader->read_rows(0, reader->size(), shown));
                ASSERT_EQ(shown.size(), whole.rows.size());
                QStringList texts;
                for (const QStringList& row : shown)
                    texts << row[column];
                QList<QStringList> expected;
                for (const int i : sorted_order(texts, as_text, false, ascending))
                    expected << shown[i];
                reader->begin_sort(column, as_text, ascending);
                while (reader->sorting())
                    ASSERT_TRUE(reader->sort_step(9));
                QList<QStringList> sorted;
                ASSERT_TRUE(reader->read_rows(0, reader->size(), sorted));
                EXPECT_EQ(sorted, expected) << column << ascending;
            }
        }
    }
}

TEST_F(Figures, business_summary_of_an_empty_period_is_all_zero_rows)
{
    const auto rows = business_summary_rows(compute_business_figures(QStringLiteral("2030-01-01"),
                                                                     QStringLiteral("2030-01-31 23:59"), QStringLiteral("RQ")));
    ASSERT_EQ(rows.size(), 16);
    for (const auto& row : rows)
        EXPECT_EQ(row.second, QStringLiteral("0.00"));
    EXPECT_EQ(rows[0].first, QStringLiteral("【收入类】"));
    EXPECT_EQ(rows[8].first, QStringLiteral("【支出类】"));
    EXPECT_EQ(rows[15].first, QStringLiteral("【利润】"));
}

TEST_F(Figures, business_summary_counts_every_state_with_line_costs)
{
    const QString part = add_part(QStringLiteral("7"));
    exec(QStringLiteral("insert into wxsj (ID, KID, RQ, WGRQ, HJJE, QTF, SH, BY2) values (1, '1', '2024-02-29 23:59', '', 200, 10, '1', 'T')"));
    exec(QStringLiteral("insert into wxsj (ID, KID, RQ, HJJE) values (2, '3', '2024-02-10', -50)"));
    exec(QStringLiteral("insert into wxsj (ID, KID, RQ, HJJE) values (3, '39', '2024-02-28', 1000)"));
    exec(QStringLiteral("insert into wxsj (ID, KID, RQ, HJJE) values (4, '21', '2024-02-01', 30)"));
    line(QStringLiteral("1"), QStringLiteral("2024-02-29"), part, QStringLiteral("2"), QStringLiteral("0"), QString(), QStringLiteral("1"), QStringLiteral("0"));
    line(QStringLiteral("1"), QStringLiteral("2024-02-29"), part, QStringLiteral("1"), QStringLiteral("0"), QString(), QStringLiteral("1"), QStringLiteral("0.00000005"));
    line(QStringLiteral("1"), QStringLiteral("2024-02-29"), part, QStringLiteral("1"), QStringLiteral("0"), QString(), QStringLiteral("1"), QStringLiteral("4"));
    line(QStringLiteral("1"), QStringLiteral("2024-02-29"), part, QStringLiteral("9"), QStringLiteral("0"), QStringLiteral("待用"), QStringLiteral("1"), QStringLiteral("4"));
    line(QStringLiteral("3"), QStringLiteral("2024-02-10"), part, QStringLiteral("1"), QStringLiteral("0"), QString(), QStringLiteral("2"), QStringLiteral("3"));
    exec(QStringLiteral("insert into ts (KID, RQ, CHHJ) values ('35', '2024-02-03', 20), ('36', '2024-02-03', 5)"));
    const auto period = month_period(QStringLiteral("2024"), QStringLiteral("2"));
    EXPECT_EQ(period.second, QStringLiteral("2024-02-29 23:59"));
    const BusinessFigures f = compute_business_figures(period.first, period.second, QStringLiteral("rq"));
    EXPECT_DOUBLE_EQ(f.repair_revenue, 200);
    EXPECT_DOUBLE_EQ(f.repair_other_fees, 10);
    // A line's stored cost, 0 included: never the part's purchase price (7).
    EXPECT_NEAR(f.repair_parts_cost, 4, 1e-6);
    // The sale's line came in (quantity +1): its cost is taken back, as the
    // sales cost subject would hold it.
    EXPECT_DOUBLE_EQ(f.sales_parts_cost, -3);
    const auto rows = business_summary_rows(f);
    EXPECT_EQ(rows[2].second, QStringLiteral("-50.00")) << "sales keep their sign: net, as the sales revenue subject";
    EXPECT_EQ(rows[0].second, QStringLiteral("150.00")) << "penalties shown, not added";
    EXPECT_EQ(rows[3].second, QStringLiteral("20.00"));
    EXPECT_EQ(rows[4].second, QStringLiteral("5.00"));
    EXPECT_EQ(rows[9].second, QStringLiteral("4.00"));
    EXPECT_EQ(rows[11].second, QStringLiteral("-3.00"));
    EXPECT_EQ(rows[8].second, QStringLiteral("1041.00"));
    EXPECT_EQ(rows[15].second, QStringLiteral("-891.00"));
    EXPECT_DOUBLE_EQ(compute_business_figures(period.first, period.second, QStringLiteral("WGRQ")).repair_revenue, 0);
    EXPECT_EQ(month_period(QStringLiteral("2024"), QStringLiteral("13")).second, QStringLiteral("2024-13-0 23:59"));
    EXPECT_EQ(summary_date_caption(QStringLiteral("gjrq")), QStringLiteral("购买日期"));
    EXPECT_EQ(summary_date_caption(QStringLiteral("接修日期")), QStringLiteral("接机日期"));
}

// A repairman's pay of 3000 less a complaint penalty of 30: the month's salary
// document holds 2970, so the penalty is in the profit once, through it.
TEST_F(Figures, a_months_profit_counts_a_penalty_once)
{
    exec(QStringLiteral("insert into wxsj (ID, KID, RQ, HJJE, QTF) values (1, '1', '2024-03-05 10:00', 500, 0)"));
    exec(QStringLiteral("insert into wxsj (ID, KID, RQ, HJJE) values (2, '39', '2024-03-31', 2970)"));
    exec(QStringLiteral("insert into ts (KID, RQ, CHHJ) values ('35', '2024-03-12', 30)"));
    const auto period = month_period(QStringLiteral("2024"), QStringLiteral("3"));
    const auto rows = business_summary_rows(compute_business_figures(period.first, period.second, QStringLiteral("RQ")));
    EXPECT_EQ(rows[3].second, QStringLiteral("30.00"));
    EXPECT_EQ(rows[0].second, QStringLiteral("500.00"));
    EXPECT_EQ(rows[12].second, QStringLiteral("2970.00"));
    EXPECT_EQ(rows[15].second, QStringLiteral("-2470.00"));
}

TEST_F(Figures, monthly_trend_lists_whole_months)
{
    order(QStringLiteral("2023-11-01 08:00"));
    order(QStringLiteral("2024-02-28 10:00"));
    order(QStringLiteral("2024-03-01 10:00"));
    const MonthlyTrend t = repair_monthly_trend(QDate(2023, 11, 15), QDate(2024, 2, 3));
    ASSERT_TRUE(t.ok);
    QStringList labels;
    for (const auto& m : t.months)
        labels << m.first + QLatin1Char(':') + QString::number(m.second);
    EXPECT_EQ(labels, (QStringList{"2023-11:1", "2023-12:0", "2024-1:0", "2024-2:1"}));
    EXPECT_EQ(analysis_month_list(QDate(2000, 1, 1), QDate(2020, 1, 1)).size(), 100);
    EXPECT_EQ(analysis_month_list(QDate(2024, 5, 1), QDate(2024, 2, 1)), QStringList{"2024-5"});
}

TEST_F(Figures, grouped_work_order_and_state_statistics)
{
    const QString cols = QStringLiteral(", DQPP, BX, HHZT, HJJE, CLF, QTF, WXYTC, WXYQTTC");
    order(QStringLiteral("2024-01-02"), {"格力", "保内", "在修", 100, 20, 5, "10 5", "1"}, cols);
    order(QStringLiteral("2024-01-03"), {"格力", "保外", "已修", 50, 0, 0, "", ""}, cols);
    order(QStringLiteral("2024-01-04"), {"美 的", "保外", "已修", 30, 0, 0, "", ""}, cols);
    order(QStringLiteral("2024-01-05"), {"美 的", "保外", "已修", 30, 0, 0, "", ""}, cols);
    const AnalysisPeriod p{QStringLiteral("2024-01-01"), QStringLiteral("2024-01-31 23:59")};
    const auto groups = repair_grouped_statistics(p, QStringLiteral("DQPP"));
    ASSERT_EQ(groups.size(), 2) << "a value with a blank forms one group";
    EXPECT_EQ(groups[1].key, QStringLiteral("格力 "));
    EXPECT_EQ(groups[1].count, 2);
    EXPECT_DOUBLE_EQ(groups[1].commission, 16);
    EXPECT_TRUE(repair_grouped_statistics(p, QStringLiteral("ID; drop table wxsj")).isEmpty());
    const auto work = work_order_statistics(p, true, true);
    ASSERT_TRUE(work);
    EXPECT_EQ(work->size(), 3);
    const auto states = repair_state_statistics(p);
    ASSERT_EQ(states.size(), 2);
    EXPECT_EQ(states[0].first + QString::number(states[0].second), QStringLiteral("在修1"));
    EXPECT_TRUE(repair_state_statistics({QStringLiteral("2030-01-01"), QStringLiteral("2030-01-01 23:59")}).isEmpty());
}

TEST_F(Figures, repairman_tallies_by_repair_time)
{
    exec(QStringLiteral("insert into ygsj (ID, MC) values (3, '王五')"));
    const QString cols = QStringLiteral(", WXYID, WXYTC, WXYQTTC, HHZT, PGRQ, WGRQ");
    order(QStringLiteral("2024-01-02"), {"2 3", "10 20", "1", "已修", "2024-01-02 08:00", "2024-01-02 20:00"}, cols);
    order(QStringLiteral("2024-01-02"), {"2", "5", "", "已修", "2024-01-02 08:00", "2024-01-03 08:00"}, cols);
    order(QStringLiteral("2024-01-02"), {"2", "", "", "已修", "", "2024-01-03 08:00"}, cols);
    order(QStringLiteral("2024-01-02"), {"2", "", "", "在修", "2024-01-02 08:00", "2024-01-02 09:00"}, cols);
    order(QStringLiteral("2024-01-02"), {"99", "", "", "已修", "2024-01-02 08:00", "2024-01-02 09:00"}, cols);
    const auto tallies = repairman_statistics({QStringLiteral("2024-01-01"), QStringLiteral("2024-01-31 23:59")});
    ASSERT_TRUE(tallies);
    ASSERT_EQ(tallies->size(), 2) << "staff 99 has no record";
    const RepairmanTally& t = tallies->at(0);
    EXPECT_EQ(t.name, QStringLiteral("李四"));
    EXPECT_DOUBLE_EQ(t.commission, 16);
    EXPECT_EQ(t.orders, 4);
    EXPECT_EQ(t.in_repair, 1);
    EXPECT_EQ(t.repaired, 3);
    EXPECT_EQ(t.within_12, 1);
    EXPECT_EQ(t.within_24, 1);
    EXPECT_EQ(t.over_24, 1);
    EXPECT_DOUBLE_EQ(tallies->at(1).commission, 20);
}

// A repairman's commission is each of his figures read as the program reads
// a number, whatever the text: signs, points, exponents, blanks, letters,
// figures too large, and texts beyond ASCII.
TEST_F(Figures, repairman_commissions_read_as_numbers)
{
    const QStringList figures{"007",  "-3.25", "12.50", "1e2",    "+4", "5.",    ".5",   "abc",  "3abc",
                              "-",    "0.1",   "-0",    "1.5e-3", "\t7", "8\t", "1e999", "2.2.2", "123456789012345678901",
                              "１０", "　9", "9　"};
    const QString cols = QStringLiteral(", WXYID, WXYTC, WXYQTTC, HHZT");
    for (int i = 0; i < figures.size(); ++i) {
        const int id = 100 + i;
        exec(QStringLiteral("insert into ygsj (ID, MC) values (?, ?)"), {id, QStringLiteral("员工%1").arg(i)});
        // Once as the commission of the order's second repairman, once as an
        // other commission of its only one.
        order(QStringLiteral("2024-01-02"), {QStringLiteral("2 %1").arg(id), "1 " + figures[i], "", "已修"}, cols);
        order(QStringLiteral("2024-01-03"), {QString::number(id), "", figures[i], "在修"}, cols);
    }
    const auto tallies = repairman_statistics({QStringLiteral("2024-01-01"), QStringLiteral("2024-01-31 23:59")});
    ASSERT_TRUE(tallies);
    ASSERT_EQ(tallies->size(), figures.size() + 1);
    EXPECT_EQ(tallies->at(0).commission, figures.size());
    for (int i = 0; i < figures.size(); ++i) {
        const RepairmanTally& t = tallies->at(i + 1);
        EXPECT_EQ(t.staff_id, QString::number(100 + i));
        EXPECT_EQ(t.commission, 0 + text_to_number(figures[i]) + text_to_number(figures[i])) << figures[i].toStdString();
        EXPECT_EQ(t.orders, 2);
    }
}

// Orders of every kind of value the statistics group and tally by (no value,
// an empty one, texts with a blank, equal dates by the dozen), read in slices
// of three orders between events: each statistic, by each date column, ends
// with exactly what its one statement over the whole period gives.
TEST_F(Figures, sliced_analysis_equals_one_statement_for_every_page)
{
    exec(QStringLiteral("insert into ygsj (ID, MC) values (3, '王五')"));
    const QVariantList brands{QVariant(), "", "格力", "美的", "美 的", "a", "b"};
    const QVariantList warranties{QVariant(), "", "保内", "保外"};
    const QVariantList states{"在修", "已修", "", QVariant(), "待修"};
    const QStringList repairmen{"2 3", "3", "99", "", "2", "3 2"};
    const QString cols = QStringLiteral(", BH, DQPP, BX, HHZT, HJJE, CLF, QTF, WXYID, WXYTC, WXYQTTC, PGRQ, WGRQ, FJRQ");
    for (int i = 0; i < 70; ++i) {
        const QDateTime intake(QDate(2024, 1, 1 + i % 20), QTime(8 + i % 3, 0));
        const QDateTime dispatched = intake.addSecs(3600 * (i % 4));
        const QDateTime done = dispatched.addSecs(3600 * (i * 7 % 40));
        const auto text = [](const QDateTime& t) { return t.toString(QStringLiteral("yyyy-MM-dd HH:mm")); };
        order(text(intake),
              {i % 11 == 0 ? QVariant() : QVariant(QStringLiteral("WX%1").arg(i, 3, 10, QLatin1Char('0'))),
               brands[i % 7], warranties[i % 4], states[i % 5], QString::number(i * 37 % 100 + 0.25), i % 3 * 1.5,
               i % 2 * 0.1, repairmen[i % 6], QStringLiteral("10.5 5"), i % 4 ? QStringLiteral("1") : QString(),
               i % 9 == 0 ? QVariant() : QVariant(text(dispatched)), i % 8 == 0 ? QString() : text(done),
               text(done.addDays(1))},
              cols);
    }
    exec(QStringLiteral("insert into wxsj (KID, RQ, DQPP, HJJE) values ('3', '2024-01-05', '格力', 50)"));
    SlicedCount::set_slice_width(3);
    const auto wide = qScopeGuard([] { SlicedCount::set_slice_width(0); });

    SlicedAnalysis sliced;
    int finished = 0;
    bool ok = false;
    QObject::connect(&sliced, &SlicedAnalysis::finished, [&](bool done) {
        ++finished;
        ok = done;
    });
    // Read over several turns, then final once.
    const auto compute = [&](const std::function<void()>& start) {
        finished = 0;
        start();
        EXPECT_TRUE(sliced.computing());
        EXPECT_TRUE(QTest::qWaitFor([&] { return finished > 0; }, 30000));
        EXPECT_EQ(finished, 1);
        EXPECT_TRUE(ok);
    };

    compute([&] { sliced.start_trend(QDate(2023, 12, 15), QDate(2024, 1, 10)); });
    const MonthlyTrend trend = repair_monthly_trend(QDate(2023, 12, 15), QDate(2024, 1, 10));
    EXPECT_EQ(sliced.trend().months, trend.months);
    EXPECT_EQ(trend.months.value(1).second, 70);

    for (const QString& date : {QStringLiteral("RQ"), QStringLiteral("WGRQ"), QStringLiteral("PGRQ")}) {
        SCOPED_TRACE(date.toStdString());
        const AnalysisPeriod period{QStringLiteral("2024-01-03"), QStringLiteral("2024-01-17 23:59"), date};
        for (const QString& column : {QStringLiteral("DQPP"), QStringLiteral("BX")}) {
            compute([&] { sliced.start_grouped(period, column); });
            const QList<AnalysisGroup> expected = repair_grouped_statistics(period, column);
            const QList<AnalysisGroup> groups = sliced.groups();
            ASSERT_EQ(groups.size(), expected.size());
            for (int i = 0; i < groups.size(); ++i) {
                EXPECT_EQ(groups[i].key, expected[i].key);
                EXPECT_EQ(groups[i].count, expected[i].count);
                EXPECT_NEAR(groups[i].amount, expected[i].amount, 1e-9);
                EXPECT_NEAR(groups[i].materials, expected[i].materials, 1e-9);
                EXPECT_NEAR(groups[i].other_fees, expected[i].other_fees, 1e-9);
                EXPECT_NEAR(groups[i].commission, expected[i].commission, 1e-9);
            }
        }
        for (const auto& [brand, warranty] : {std::pair{true, true}, {true, false}, {false, true}}) {
            compute([&] { sliced.start_work_orders(period, brand, warranty); });
            const auto expected = work_order_statistics(period, brand, warranty);
            ASSERT_TRUE(expected);
            const QList<WorkOrderRow> rows = sliced.work_orders();
            ASSERT_EQ(rows.size(), expected->size()) << brand << warranty;
            for (int i = 0; i < rows.size(); ++i) {
                const WorkOrderRow& e = expected->at(i);
                EXPECT_EQ(QStringList({rows[i].brand, rows[i].warranty, QString::number(rows[i].count)}),
                          QStringList({e.brand, e.warranty, QString::number(e.count)}))
                    << brand << warranty << " row " << i;
                EXPECT_NEAR(rows[i].amount, e.amount, 1e-9);
                EXPECT_NEAR(rows[i].materials, e.materials, 1e-9);
                EXPECT_NEAR(rows[i].other_fees, e.other_fees, 1e-9);
            }
        }
        compute([&] { sliced.start_states(period); });
        EXPECT_EQ(sliced.states(), repair_state_statistics(period));
        EXPECT_GE(sliced.states().size(), 4);

        compute([&] { sliced.start_repairmen(period); });
        const auto expected = repairman_statistics(period);
        ASSERT_TRUE(expected);
        const QList<RepairmanTally> tallies = sliced.repairmen();
        ASSERT_EQ(tallies.size(), expected->size());
        ASSERT_EQ(tallies.size(), 2);
        for (int i = 0; i < tallies.size(); ++i) {
            const RepairmanTally& t = tallies[i];
            const RepairmanTally& e = expected->at(i);
            EXPECT_EQ(QList<int>({t.orders, t.in_repair, t.repaired, t.within_12, t.within_24, t.over_24}),
                      QList<int>({e.orders, e.in_repair, e.repaired, e.within_12, e.within_24, e.over_24}));
            EXPECT_EQ(t.name, e.name);
            EXPECT_NEAR(t.commission, e.commission, 1e-9);
        }
    }
}

}  // namespace
