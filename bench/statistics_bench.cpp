// Statistics on a large shop: the document query's first and last 500-row page
// over all 200 000 repair orders as its window shows them, each of the six statistics reports, the
// business summary and the five repair analyses for the year 2025, each
// against the bare SQL it needs. The shop gets sales with lines, other-income
// and expense vouchers, monthly salary sheets and complaints for the year.
// The year's line report is sorted by every shown column, warm and as the
// first click of a fresh process on a file dropped from the system's cache.
// Printed as a ratio per case at the end of the run.

#include "app_frame/data_grid.h"
#include "app_frame/module_registry.h"
#include "app_frame/session.h"
#include "bench/bench_session.h"
#include "bench/ratio_reporter.h"
#include "statistics/business_summary.h"
#include "statistics/document_query.h"
#include "statistics/document_query_window.h"
#include "storage/sliced_count.h"
#include "statistics/repair_analysis.h"
#include "statistics/statistics_report_window.h"
#include "statistics/statistics_reports.h"
#include "storage/database.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDate>
#include <QComboBox>
#include <QDateEdit>
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QLabel>
#include <QTreeWidget>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstdio>
#include <iterator>
#include <cstring>
#include <ctime>
#include <functional>
#include <memory>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

namespace {

const QString kFrom = QStringLiteral("2025-01-01");
const QString kTo = QStringLiteral("2025-12-31");
const QString kToEnd = kTo + QStringLiteral(" 23:59");
constexpr int kPage = 500;

bool prepare_shop()
{
    if (!g_database.begin_transaction())
        return false;
    const bool ok =
        // A sale for every tenth order of 2025, with one line of a part going out
        // of stock, as a sale's lines are written (a negative quantity).
        g_database.execute(QStringLiteral(
            "insert into wxsj (BH, KID, RQ, SH, DWID, YGID, HJJE, BCJS, BY2) "
            "select 'XS' || ID, '3', RQ, '3', DWID, YGID, HJJE, HJJE, 'F' from wxsj "
            "where KID='1' and RQ >= '2025-01-01' and ID % 10 = 0"))
        && g_database.execute(QStringLiteral(
            "insert into wxmx (DJID, RQ, KID, PJID, SL, DJ, JE, CBDJ, ZT, TDWID) "
            "select w.ID, w.RQ, '3', (w.ID % (select count(*) from pjsj)) + 1, -1, w.HJJE, -w.HJJE, case when w.ID % 2 = 0 then 0 else 12 end, "
            "'', w.DWID from wxsj w where w.KID='3'"))
        // Other income and daily expenses: one of each a day.
        && g_database.execute(QStringLiteral(
            "insert into wxsj (BH, KID, RQ, SH, HJJE, BY2) select 'SR' || ID, '7', RQ, '3', 50, 'F' from wxsj "
            "where KID='1' and RQ >= '2025-01-01' and ID % 90 = 0"))
        && g_database.execute(QStringLiteral(
            "insert into wxsj (BH, KID, RQ, SH, HJJE, BY2) select 'ZC' || ID, '21', RQ, '3', 80, 'F' from wxsj "
            "where KID='1' and RQ >= '2025-01-01' and ID % 90 = 45"))
        // Salary sheets, one a month, with a line per staff member.
        && g_database.execute(QStringLiteral(
            "with recursive m(n) as (select 1 union all select n + 1 from m where n < 12) "
            "insert into wxsj (BH, KID, RQ, SH, HJJE, BY2) "
            "select printf('2025%02d', n), '39', printf('2025-%02d-28', n), printf('~2025%02d~', n), 120000, 'F' from m"))
        && g_database.execute(QStringLiteral(
            "insert into gzmx (YF, YGID, DJID, HJ) select w.BH, y.ID, w.ID, '3000' from wxsj w, ygsj y where w.KID='39'"))
        // Complaints and rework records, for one order in fifty.
        && g_database.execute(QStringLiteral(
            "insert into ts (KID, RQ, CHHJ, WXID) select case when ID % 100 = 0 then '35' else '36' end, RQ, 20, ID "
            "from wxsj where KID='1' and RQ >= '2025-01-01' and ID % 50 = 0"));
    if (!ok || !g_database.commit_transaction()) {
        g_database.rollback_transaction();
        return false;
    }
    return true;
}

// ----------------------------------------------------------------- document query

QString g_all_orders;

// The page shown as 综合单据查询 shows it, the events handled until the
// count is final, the page read whole and every row of it written into the
// window's grid: the first page by 查询 (the first search of its condition:
// the connection's kept counts dropped first), the last as 下页 reaches it
// once the count is final (its count kept).
bool show_query_page(DocumentQueryWindow& window, int offset)
{
    if (offset == 0) {
        g_database.forget_counts();
        window.build_document_query();
    } else if (!window.fill_document_query(offset, kPage, window.condition())) {
        return false;
    }
    const auto whole = [&window] {
        return !window.page_to_come() && window.counter()->is_final() && !window.grid()->filling()
               && !window.page_label()->text().contains(QStringLiteral("…"));
    };
    for (QDeadlineTimer deadline(120000); !whole() && !deadline.hasExpired();)
        QCoreApplication::processEvents();
    return whole();
}

// The window's road against the bare SQL of the same work: the count (for
// the first page: the last one's is known), the page query (each name looked
// up) and the kind, every row of the page written into a grid. The two take
// turns at going first, each run once untimed before; neither in a
// transaction (the window counts between events outside one). The window
// searches all the repair orders (g_all_orders): its dates and kind set.
void page_case(benchmark::State& state, bool last)
{
    using Clock = std::chrono::steady_clock;
    const int total = run_bare_sql(QStringLiteral("select ID from wxsj where ") + g_all_orders);
    const int offset = last ? (total - 1) / kPage * kPage : 0;
    const int rows = std::min(kPage, total - offset);
    const QString page_sql = QStringLiteral(
        "select w.ID, w.KID, w.BH, w.RQ, w.DWID, w.KHXM, w.HJJE, w.BCJS, w.ZDYG, w.BZ, w.SH, w.BY2, "
        "s.MC, kh.MC, pp.MC, yg.MC, kf.MC from (select * from wxsj where %1 order by ID limit ?, ?) w "
        "left join ygsj s on s.ID = w.YGID left join khsj kh on kh.ID = w.DWID left join dqpp pp on pp.ID = w.DWID "
        "left join ygsj yg on yg.ID = w.DWID left join kfsj kf on kf.ID = w.DWID order by w.ID").arg(g_all_orders);
    DocumentQueryWindow window;
    window.from_date()->setDate(QDate(2000, 1, 1));
    window.to_date()->setDate(QDate(2030, 12, 31));
    for (int i = 0; i < window.kinds()->count(); ++i)
        if (window.kinds()->itemData(i).toString() == QLatin1String("1"))
            window.kinds()->setCurrentIndex(i);
    // Not shown, as the bare side's grid: the paint of a page is timed with
    // the window's clicks (window_open_bench).
    window.resize(1200, 800);
    // The search, once: the last page's count is known.
    show_query_page(window, 0);
    if (window.condition() != g_all_orders) {
        state.SkipWithError(qPrintable(QStringLiteral("the window searched ") + window.condition()));
        return;
    }
    DataGrid grid;
    const auto program = [&] {
        const bool shown = show_query_page(window, offset) && window.grid()->rowCount() == rows + 1
                           && window.page_label()->text().contains(QStringLiteral("共计： %1条").arg(total));
        if (!shown)
            std::fprintf(stderr, "the window showed %d rows of %d: %s\n", window.grid()->rowCount() - 1, rows,
                         qPrintable(window.page_label()->text()));
        return shown;
    };
    const auto bare = [&] {
        if (!last)
            run_bare_sql(QStringLiteral("select count(*) from wxsj where ") + g_all_orders);
        run_bare_sql(QStringLiteral("select MC, ID, SHWL from klb where ID=?"), {QStringLiteral("1")});
        show_bare_rows(grid, page_sql, {offset, kPage});
    };
    bool ok = program();
    bare();
    Clock::duration program_time{}, bare_time{};
    bool program_first = true;
    for (auto _ : state) {
        for (int turn = 0; turn < 2; ++turn) {
            const auto t0 = Clock::now();
            if (program_first == (turn == 0))
                ok = program() && ok;
            else
                bare();
            (program_first == (turn == 0) ? program_time : bare_time) += Clock::now() - t0;
        }
        program_first = !program_first;
        if (!ok) {
            state.SkipWithError("the window did not show the page and its count");
            return;
        }
    }
    state.counters["program_ms"] = ms_per_iteration(state, program_time);
    state.counters["bare_ms"] = ms_per_iteration(state, bare_time);
    state.counters["x_bare"] = ms_per_iteration(state, program_time) / ms_per_iteration(state, bare_time);
}

void BM_query_first_page(benchmark::State& state) { page_case(state, false); }
void BM_query_last_page(benchmark::State& state) { page_case(state, true); }

// ----------------------------------------------------------------- reports

// A report over 2025 (the first partner's where it needs one, or the
// partner given): its kind, its filter and the bare statements of the kinds
// and of the report.
struct ReportCase {
    const ReportKind& kind;
    ReportFilter filter;
    QString kinds_sql;
    QString report_sql;

    QString kinds() const { return kinds_filter_for_report(kind.kinds_condition, QStringLiteral("wxmx")); }
};

ReportCase report_case_of(int index, const QString& partner = QStringLiteral("1"))
{
    const ReportKind& kind = report_kinds().at(index);
    ReportFilter filter{kFrom, kTo};
    if (kind.needs_customer)
        filter.customer_id = partner;
    QString normalized = kind.kinds_condition;
    const QString kinds_sql = QStringLiteral("select ID from klb") + normalize_condition(normalized);
    const QString report_sql =
        report_query_sql(kind.shape, filter, kinds_filter_for_report(kind.kinds_condition, QStringLiteral("wxmx")));
    return {kind, filter, kinds_sql, report_sql};
}

long status_kb(const char* field);

// The events of the report's window until 总行数 is final (its "…" gone):
// the longest turn meanwhile is kept in longest. False when it is not final
// after a minute (printed: the run goes on with the next case).
bool events_until_final(StatisticsReportWindow& w, double& longest)
{
    QElapsedTimer clock;
    QElapsedTimer waited;
    waited.start();
    while (w.row_count_label()->text().endsWith(QStringLiteral("…"))) {
        if (waited.elapsed() > 60000) {
            std::fprintf(stderr, "总行数 not final after a minute: %s\n", qPrintable(w.row_count_label()->text()));
            return false;
        }
        clock.restart();
        QCoreApplication::processEvents();
        longest = std::max(longest, clock.nsecsElapsed() / 1e6);
    }
    return true;
}

// A summary report as its window shows it: 查看 on the year, then the events
// that read its groups until its count is known, against the bare statement
// of the whole report with its rows shown in a grid. The window is opened
// once for the case, its report and conditions chosen, as a user opens it
// and asks for reports (its opening is timed with the main menu's windows):
// each iteration is a 查看 in it, which lets the last report go first.
// 查看's turn, the time until its first rows show (a count above 0), until
// its count is final and the longest turn after 查看 are counted. With a
// sort column, a click on its header follows and the events that sort the
// groups; the bare side then shows the report and then the whole statement
// ordered by the column, and the sort's time (the click to the groups shown
// in order) and its longest turn are counted too, with the memory the window
// holds above where the program stood before the first 查看, and what is
// kept once the window is closed (destroyed, then the allocator's free
// memory given back, as the program closes it).
void report_case(benchmark::State& state, int index, int sort_column = -1, const QString& partner = QStringLiteral("1"))
{
    const ReportCase c = report_case_of(index, partner);
    double first_ms = 0;
    double first_rows_ms = 0;
    double final_ms = 0;
    double longest_ms = 0;
    double rows = 0;
    double sort_ms = 0;
    double sort_turn_ms = 0;
    double held_mb = 0;
    QString bare_sql = c.report_sql;
    // The bare side shows the report's rows in a grid, as many as the
    // window's grid held.
    DataGrid bare_grid;
    qsizetype shown_rows = -1;
    if (sort_column >= 0)
        bare_sql = bare_sql.left(bare_sql.indexOf(QStringLiteral(" ORDER BY "))) + QStringLiteral(" ORDER BY %1").arg(sort_column + 1);
    auto window = std::make_unique<StatisticsReportWindow>();
    StatisticsReportWindow& w = *window;
    give_memory_back_when_destroyed(window.get());
    QTreeWidgetItem* item = w.report_tree()->topLevelItem(0)->child(index);
    w.report_tree()->setCurrentItem(item);
    w.select_report_kind(item);
    w.from_date()->setDate(QDate::fromString(kFrom, Qt::ISODate));
    w.to_date()->setDate(QDate::fromString(kTo, Qt::ISODate));
    if (c.kind.needs_customer)
        show_record_in_combo_by_name(QStringLiteral("khsj"), w.customer(), c.filter.customer_id);
    const long before_kb = status_kb("VmRSS:");
    compare_with_bare(
        state,
        [&] {
            QElapsedTimer clock;
            clock.start();
            w.run_statistics_report();
            first_ms = std::max(first_ms, clock.nsecsElapsed() / 1e6);
            // The first rows shown: a count above 0, or the count final.
            const auto counted = [&] {
                return w.row_count_label()->text().section(QStringLiteral("："), 1).remove(QStringLiteral("…")).toDouble();
            };
            while (counted() == 0 && w.row_count_label()->text().endsWith(QStringLiteral("…"))
                   && clock.elapsed() < 60000) {
                QElapsedTimer turn;
                turn.start();
                QCoreApplication::processEvents();
                longest_ms = std::max(longest_ms, turn.nsecsElapsed() / 1e6);
            }
            first_rows_ms = std::max(first_rows_ms, clock.nsecsElapsed() / 1e6);
            bool final = events_until_final(w, longest_ms);
            final_ms = std::max(final_ms, clock.nsecsElapsed() / 1e6);
            rows = w.row_count_label()->text().section(QStringLiteral("："), 1).toDouble();
            if (sort_column >= 0 && final) {
                QElapsedTimer sorting;
                sorting.start();
                clock.restart();
                emit w.grid()->header_clicked(sort_column);
                sort_turn_ms = std::max(sort_turn_ms, clock.nsecsElapsed() / 1e6);
                final = events_until_final(w, sort_turn_ms);
                sort_ms = std::max(sort_ms, sorting.nsecsElapsed() / 1e6);
            }
            // The grid holds the rows in view (all of a short report's).
            shown_rows = w.grid()->rowCount() - 1;
            return final && rows > 0;
        },
        [&] {
            run_bare_sql(c.kinds_sql);
            // A sort case shows the report first, as 查看 does, then its rows sorted.
            if (sort_column >= 0)
                show_bare_rows(bare_grid, c.report_sql, {}, QColor(), shown_rows);
            show_bare_rows(bare_grid, bare_sql, {}, QColor(), shown_rows);
        },
        // What the window holds, read untimed before each step: it holds the
        // last report until the next 查看.
        [&] { held_mb = std::max(held_mb, static_cast<double>(status_kb("VmRSS:") - before_kb) / 1024.0); },
        false);
    window.reset();
    QCoreApplication::sendPostedEvents();
    const double kept_mb = static_cast<double>(status_kb("VmRSS:") - before_kb) / 1024.0;
    int used = 0, highest = 0;
    sqlite3_db_status(g_database.handle(), SQLITE_DBSTATUS_CACHE_USED, &used, &highest, 0);
    state.counters["first_ms"] = first_ms;
    state.counters["first_rows_ms"] = first_rows_ms;
    state.counters["final_ms"] = final_ms;
    state.counters["longest_turn_ms"] = longest_ms;
    state.counters["rows"] = rows;
    state.counters["held_mb"] = held_mb;
    state.counters["kept_mb"] = kept_mb;
    state.counters["sqlite_mb"] = static_cast<double>(sqlite3_memory_used()) / 1048576.0;
    state.counters["cache_mb"] = used / 1048576.0;
    if (sort_column >= 0) {
        state.counters["sort_ms"] = sort_ms;
        state.counters["sort_turn_ms"] = sort_turn_ms;
    }
}

// The partner with the most lines in the shop, and how many it has.
std::pair<QString, qint64> busiest_partner()
{
    RecordSet rs;
    if (!rs.open(QStringLiteral("select TDWID, count(*) from wxmx where TDWID <> '' group by TDWID "
                                "order by count(*) desc limit 1"))
        || !rs.next())
        return {};
    return {rs.text(0), rs.integer(1)};
}

// 单位对帐 of the busiest partner through its window, as report_case shows
// it: the road a busy partner's report takes (its lines walked a window at
// a time, its first rows down the dates' index) however many lines the
// partner has in this shop. On a small shop even the busiest partner holds
// fewer than a busy one's lines, so the number of lines that makes a
// partner busy is lowered to its own for the case: the check reads what it
// reads for a partner just busy, and every statement after is the busy
// road's over the busiest partner's lines. The bare side reads the same
// report's statement whole, every row, and writes as many as the window's
// grid holds.
void busy_partner_case(benchmark::State& state, int index, int sort_column = -1)
{
    const auto [partner, lines] = busiest_partner();
    if (partner.isEmpty()) {
        state.SkipWithError("no partner with lines");
        return;
    }
    set_partner_lines_read_at_once(std::min(lines, kPartnerLinesReadAtOnce));
    report_case(state, index, sort_column, partner);
    set_partner_lines_read_at_once(kPartnerLinesReadAtOnce);
    state.counters["partner_lines"] = static_cast<double>(lines);
}

// The line report as its window shows it: its first hundred rows, against the
// report's statement stopped after them, with the name of each line's kind
// (which the rows show) read alongside.
void report_first_rows(benchmark::State& state, int index)
{
    const ReportCase c = report_case_of(index);
    QString named = c.report_sql;
    named.replace(QStringLiteral("wxmx.KID, pjsj.BH"), QStringLiteral("(select MC from klb where klb.ID = wxmx.KID), pjsj.BH"));
    compare_with_bare(
        state,
        [&] {
            ReportLineReader lines(c.kind.shape, c.filter, c.kinds());
            QList<QStringList> rows;
            return lines.read_first_rows(std::chrono::milliseconds(25)) && lines.read_rows(0, ReportLineReader::kFirstRows, rows)
                   && !rows.isEmpty();
        },
        [&] {
            run_bare_sql(c.kinds_sql);
            run_bare_sql(named + QStringLiteral(" limit %1").arg(ReportLineReader::kFirstRows));
        });
}

// Every line of the year report placed, as the window does after its first
// rows (总行数), against the IDs of the report's lines in its order: read from
// the date index alone, with the IDs of the parts their parts are found among,
// or for a partner's report through the partner's lines with their parts.
void report_all_lines(benchmark::State& state, int index)
{
    const ReportCase c = report_case_of(index);
    const bool partner = !c.filter.customer_id.isEmpty();
    QString ids_sql = c.report_sql.mid(c.report_sql.indexOf(QStringLiteral(" from wxmx ")));
    if (!partner)
        ids_sql.replace(QStringLiteral(" INNER JOIN pjsj on wxmx.PJID = pjsj.ID"), QString());
    ids_sql.prepend(partner ? QStringLiteral("select wxmx.ID") : QStringLiteral("select wxmx.ID, wxmx.PJID"));
    compare_with_bare(
        state,
        [&] {
            ReportLineReader lines(c.kind.shape, c.filter, c.kinds());
            while (!lines.all_read())
                if (!lines.read_ids(20000))
                    return false;
            return lines.size() > 0;
        },
        [&] {
            run_bare_sql(c.kinds_sql);
            if (!partner)
                run_bare_sql(QStringLiteral("select ID from pjsj"));
            run_bare_sql(ids_sql);
        });
}

// A kB figure of /proc/self/status ("VmRSS", "VmHWM").
long status_kb(const char* field)
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith(field))
            return line.mid(static_cast<qsizetype>(std::strlen(field)) + 1).trimmed().split(' ').value(0).toLong();
    return 0;
}

// The shown columns of the line report as the bare SQL sorts by them (the
// kind by its name, as the grid shows it), with the names of their cases.
struct SortColumn {
    int column;
    const char* suffix;
    const char* title;
    const char* sql;
};
const SortColumn kSortColumns[] = {
    {0, "date", "日期", "wxmx.RQ"},
    {1, "number", "单号", "wxmx.BH"},
    {2, "kind", "单据名称", "(select MC from klb where klb.ID = wxmx.KID)"},
    {3, "code", "编号", "pjsj.BH"},
    {4, "factory_code", "厂派编号", "pjsj.PJCB"},
    {5, "name", "名称", "pjsj.MC"},
    {6, "model", "型号", "pjsj.XH"},
    {7, "quantity", "数量", "wxmx.SL"},
    {8, "price", "单价", "wxmx.DJ"},
};

// Whether the grid sorts a shown column as text (数量 and 单价 as numbers).
bool sorts_as_text(int column)
{
    return column != 7 && column != 8;
}

// The bare sort of the year's line report by a column: the IDs of its lines
// in the column's order, as SQL sorts them.
QString bare_sorted_ids_sql(const ReportCase& c, const SortColumn& column)
{
    QString from = c.report_sql.mid(c.report_sql.indexOf(QStringLiteral(" from wxmx ")));
    return QStringLiteral("select wxmx.ID") + from.left(from.indexOf(QStringLiteral(" ORDER BY ")))
           + QStringLiteral(" ORDER BY ") + QString::fromUtf8(column.sql);
}

// The year's line report with the place of every line read, as the window
// holds it once its search is done.
std::unique_ptr<ReportLineReader> read_year_report_lines(const ReportCase& c)
{
    auto lines = std::make_unique<ReportLineReader>(c.kind.shape, c.filter, c.kinds());
    while (!lines->all_read())
        if (!lines->read_ids(20000))
            break;
    return lines;
}

// A click on a column header of the year's line report: every line (their
// places read before, as the window reads them at the search) put in the
// order of a column's texts, against the IDs of the report's lines in the
// column's order as SQL sorts them. Both have run once before (warm).
// mb_peak: how far the program's resident memory rose above where it was
// during the sort.
void report_line_sort(benchmark::State& state, const SortColumn& column)
{
    const ReportCase c = report_case_of(0);
    const QString sorted_ids = bare_sorted_ids_sql(c, column);
    std::unique_ptr<ReportLineReader> lines;
    long peak_kb = 0;
    compare_with_bare(
        state,
        [&] {
            QFile clear(QStringLiteral("/proc/self/clear_refs"));
            if (clear.open(QIODevice::WriteOnly))
                clear.write("5");
            clear.close();
            const long before = status_kb("VmRSS:");
            const bool ok = lines && lines->sort_lines(column.column, sorts_as_text(column.column), true);
            peak_kb = std::max(peak_kb, status_kb("VmHWM:") - before);
            return ok;
        },
        [&] {
            run_bare_sql(c.kinds_sql);
            run_bare_sql(sorted_ids);
        },
        [&] { lines = read_year_report_lines(c); });
    state.counters["mb_peak"] = static_cast<double>(peak_kb) / 1024.0;
    state.counters["lines"] = lines ? static_cast<double>(lines->size()) : 0.0;
}

// ----------------------------------------------------------------- the first sort, cold

// What a child run of the first sort prints on its last line, after "RESULT":
// the first sort's wall and main-thread CPU milliseconds, its peak memory
// above where the program stood (MB), the same column sorted again (the
// other way) in wall milliseconds, the lines, and through the window the
// turn of 查看 that shows the first rows, the longest turn while the search
// reads the rest, and the longest turn while the first sort runs (ms; 0 for
// the bare sort).
constexpr int kFirstSortFigures = 8;

// The first click on a column header in a process of its own, on the copy
// KORVEL_BENCH_FILE names: the year's line report searched through its
// window (查看, then the events until every line's place is read), then a
// click on the column's header and the events until the sort is done, and
// a second click (the other way); or with bare, the report's line IDs read
// by the bare statement and then the bare sort.
int run_first_sort_child(int column, bool bare)
{
    QTemporaryDir home;
    if (!open_large_shop_copy_made(home.path(), qEnvironmentVariable("KORVEL_BENCH_FILE")))
        return 1;
    set_prompt_backend(std::make_shared<PrintedPrompts>());
    const ReportCase c = report_case_of(0);
    const SortColumn& sort = kSortColumns[column];
    using Clock = std::chrono::steady_clock;
    const auto ms_since = [](Clock::time_point t0) {
        return std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
    };
    const auto clear_peak = [] {
        QFile clear(QStringLiteral("/proc/self/clear_refs"));
        if (clear.open(QIODevice::WriteOnly))
            clear.write("5");
    };
    double lines = 0, first = 0, first_cpu = 0, mb = 0, again = 0;
    double first_rows = 0, search_turn = 0, sort_turn = 0;
    bool ok = true;
    if (bare) {
        QString ids_sql = c.report_sql.mid(c.report_sql.indexOf(QStringLiteral(" from wxmx ")));
        ids_sql.replace(QStringLiteral(" INNER JOIN pjsj on wxmx.PJID = pjsj.ID"), QString());
        run_bare_sql(c.kinds_sql);
        run_bare_sql(QStringLiteral("select ID from pjsj"));
        lines = run_bare_sql(QStringLiteral("select wxmx.ID, wxmx.PJID") + ids_sql);
        clear_peak();
        const long before = status_kb("VmRSS:");
        const double cpu0 = thread_cpu_ms();
        Clock::time_point t0 = Clock::now();
        run_bare_sql(c.kinds_sql);
        ok = run_bare_sql(bare_sorted_ids_sql(c, sort)) > 0;
        first = ms_since(t0);
        first_cpu = thread_cpu_ms() - cpu0;
        mb = static_cast<double>(status_kb("VmHWM:") - before) / 1024.0;
        t0 = Clock::now();
        ok = ok && run_bare_sql(bare_sorted_ids_sql(c, sort) + QStringLiteral(" DESC")) > 0;
        again = ms_since(t0);
    } else {
        StatisticsReportWindow w;
        QTreeWidgetItem* item = w.report_tree()->topLevelItem(0)->child(0);
        w.report_tree()->setCurrentItem(item);
        w.select_report_kind(item);
        w.from_date()->setDate(QDate::fromString(kFrom, Qt::ISODate));
        w.to_date()->setDate(QDate::fromString(kTo, Qt::ISODate));
        w.show();
        QCoreApplication::processEvents();
        Clock::time_point t0 = Clock::now();
        w.run_statistics_report();
        first_rows = ms_since(t0);
        events_until_final(w, search_turn);
        lines = w.row_count_label()->text().section(QStringLiteral("："), 1).toDouble();
        clear_peak();
        const long before = status_kb("VmRSS:");
        const double cpu0 = thread_cpu_ms();
        t0 = Clock::now();
        QElapsedTimer click;
        click.start();
        emit w.grid()->header_clicked(sort.column);
        sort_turn = click.nsecsElapsed() / 1e6;
        events_until_final(w, sort_turn);
        first = ms_since(t0);
        first_cpu = thread_cpu_ms() - cpu0;
        mb = static_cast<double>(status_kb("VmHWM:") - before) / 1024.0;
        t0 = Clock::now();
        emit w.grid()->header_clicked(sort.column);
        double turn = 0;
        events_until_final(w, turn);
        again = ms_since(t0);
        ok = w.grid()->rowCount() > 1 && w.row_count_label()->text() == QStringLiteral("总行数：%1").arg(lines);
    }
    if (!ok)
        return 1;
    std::printf("RESULT %.3f %.3f %.3f %.3f %.0f %.3f %.3f %.3f\n", first, first_cpu, mb, again, lines, first_rows,
                search_turn, sort_turn);
    std::fflush(stdout);
    g_database.close();
    return 0;
}

// The figures of a child run of the first sort (empty when it failed).
std::vector<double> first_sort_in_child(int column, bool bare)
{
    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("KORVEL_BENCH_CHILD"), QStringLiteral("%1:%2").arg(column).arg(bare ? 1 : 0));
    env.insert(QStringLiteral("KORVEL_BENCH_FILE"), g_database.path());
    child.setProcessEnvironment(env);
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    child.start(QCoreApplication::applicationFilePath(), {});
    std::vector<double> figures;
    if (!child.waitForFinished(600000) || child.exitCode() != 0)
        return figures;
    const QStringList out = QString::fromUtf8(child.readAllStandardOutput()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    if (!out.isEmpty() && out.last().startsWith(QLatin1String("RESULT ")))
        for (const QString& f : out.last().mid(7).split(QLatin1Char(' '), Qt::SkipEmptyParts))
            figures.push_back(f.toDouble());
    return figures;
}

// The first click on a column header of the year's line report as a user
// meets it: in a fresh process, on the shop's file dropped from the system's
// page cache (where the system allows: cold says whether it did), after the
// search has read every line's place; the bare sort the same way in a process
// of its own. Beside it, the same column sorted again in that process (warm).
void report_line_first_sort(benchmark::State& state, const SortColumn& column)
{
    std::vector<double> program, bare;
    bool cold = true;
    for (auto _ : state) {
        cold = drop_from_page_cache(g_database.path()) && cold;
        program = first_sort_in_child(column.column, false);
        cold = drop_from_page_cache(g_database.path()) && cold;
        bare = first_sort_in_child(column.column, true);
        if (program.size() != kFirstSortFigures || bare.size() != kFirstSortFigures) {
            state.SkipWithError("the child run failed");
            return;
        }
        state.SetIterationTime(program[0] / 1e3);
    }
    state.counters["program_us"] = program[0] * 1e3;
    state.counters["cpu_ms"] = program[1];
    state.counters["mb_peak"] = program[2];
    state.counters["again_ms"] = program[3];
    state.counters["lines"] = program[4];
    state.counters["bare_us"] = bare[0] * 1e3;
    state.counters["bare_again_ms"] = bare[3];
    state.counters["x_bare"] = program[0] / bare[0];
    state.counters["cold"] = cold ? 1 : 0;
    state.counters["first_rows_ms"] = program[5];
    state.counters["search_turn_ms"] = program[6];
    state.counters["sort_turn_ms"] = program[7];
}

// ----------------------------------------------------------------- business summary

// The business summary of a period: range(0) 0 for the year 2025, 1 for the
// business day 2026-01-01 (the period the window opens with).
void BM_business_summary(benchmark::State& state)
{
    const bool day = state.range(0) == 1;
    const QString from = day ? QStringLiteral("2026-01-01") : kFrom;
    const QString to = day ? QStringLiteral("2026-01-01 23:59") : kToEnd;
    const auto headers = [&](const QString& kind) {
        run_bare_sql(QStringLiteral("select HJJE, QTF from wxsj where RQ >= ? and RQ <= ? and KID = ?"),
                     {from, to, kind});
    };
    const auto lines = [&](const QString& kind) {
        run_bare_sql(QStringLiteral("select m.SL, m.CBDJ, p.JHJ from wxsj s join wxmx m on m.DJID = cast(s.ID as text) "
                                    "left join pjsj p on p.ID = m.PJID where s.RQ >= ? and s.RQ <= ? and s.KID = ?"),
                     {from, to, kind});
    };
    compare_with_bare(
        state,
        [&] {
            const BusinessFigures f = compute_business_figures(from, to, QStringLiteral("RQ"));
            // The cost of the goods sold, net of returns, is positive.
            return day || (f.repair_revenue > 0 && f.sales_parts_cost > 0 && f.salary_expense > 0);
        },
        [&] {
            for (const char* kind : {"1", "3", "34", "39", "7", "21"})
                headers(QString::fromLatin1(kind));
            lines(QStringLiteral("1"));
            lines(QStringLiteral("3"));
            lines(QStringLiteral("34"));
            for (const char* kind : {"35", "36"})
                run_bare_sql(QStringLiteral("select CHHJ from ts where RQ >= ? and RQ <= ? and KID = ?"),
                             {from, to, QString::fromLatin1(kind)});
        });
}

// ----------------------------------------------------------------- repair analysis

const AnalysisPeriod kYear{kFrom, kToEnd, QStringLiteral("RQ")};

// A statistic as the analysis window computes it: its first slice in the
// turn of the click, the others between events until it is final, its result
// read (rows: the groups, months or tallies it gives). The click's turn and
// the longest turn after it are kept in first_ms and longest_ms, the most
// main-thread CPU of a turn in longest_cpu_ms.
bool analysis_until_final(const std::function<void(SlicedAnalysis&)>& start,
                          const std::function<qsizetype(const SlicedAnalysis&)>& result, double& first_ms,
                          double& longest_ms, double& longest_cpu_ms, double& rows)
{
    const auto cpu_ms = [] {
        timespec t{};
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
        return t.tv_sec * 1e3 + t.tv_nsec / 1e6;
    };
    SlicedAnalysis analysis;
    bool final = false;
    bool ok = false;
    QObject::connect(&analysis, &SlicedAnalysis::finished, [&](bool done) {
        final = true;
        ok = done;
    });
    QElapsedTimer turn;
    turn.start();
    double cpu_before = cpu_ms();
    start(analysis);
    first_ms = std::max(first_ms, turn.nsecsElapsed() / 1e6);
    longest_cpu_ms = std::max(longest_cpu_ms, cpu_ms() - cpu_before);
    QElapsedTimer waited;
    waited.start();
    while (!final) {
        if (waited.elapsed() > 60000) {
            std::fprintf(stderr, "the analysis is not final after a minute\n");
            return false;
        }
        turn.restart();
        cpu_before = cpu_ms();
        QCoreApplication::processEvents();
        longest_ms = std::max(longest_ms, turn.nsecsElapsed() / 1e6);
        longest_cpu_ms = std::max(longest_cpu_ms, cpu_ms() - cpu_before);
    }
    rows = static_cast<double>(result(analysis));
    return ok;
}

void analysis_case(benchmark::State& state, const std::function<void(SlicedAnalysis&)>& start,
                   const std::function<qsizetype(const SlicedAnalysis&)>& result, const std::function<void()>& bare)
{
    double first_ms = 0, longest_ms = 0, longest_cpu_ms = 0, rows = 0;
    compare_with_bare(
        state,
        [&] { return analysis_until_final(start, result, first_ms, longest_ms, longest_cpu_ms, rows) && rows > 0; },
        bare);
    state.counters["first_ms"] = first_ms;
    state.counters["longest_turn_ms"] = longest_ms;
    state.counters["longest_turn_cpu_ms"] = longest_cpu_ms;
    state.counters["rows"] = rows;
}

void BM_analysis_trend(benchmark::State& state)
{
    analysis_case(
        state, [](SlicedAnalysis& a) { a.start_trend(QDate(2025, 1, 1), QDate(2025, 12, 31)); },
        [](const SlicedAnalysis& a) { return a.trend().ok ? a.trend().months.size() : 0; },
        [] {
            run_bare_sql(QStringLiteral("select strftime('%Y', RQ), strftime('%m', RQ), count(*) from wxsj "
                                        "where RQ >= ? and RQ <= ? and KID = '1' group by 1, 2"),
                         {QStringLiteral("2025-01-01"), QStringLiteral("2025-12-32")});
        });
}

void BM_analysis_grouped(benchmark::State& state)
{
    analysis_case(
        state, [](SlicedAnalysis& a) { a.start_grouped(kYear, QStringLiteral("DQPP")); },
        [](const SlicedAnalysis& a) { return a.groups().size(); },
        [] {
            run_bare_sql(QStringLiteral("select DQPP, HJJE, CLF, QTF, WXYTC, WXYQTTC from wxsj "
                                        "where RQ >= ? and RQ <= ? and KID = '1' order by DQPP desc"),
                         {kFrom, kToEnd});
        });
}

void BM_analysis_work_orders(benchmark::State& state)
{
    analysis_case(
        state, [](SlicedAnalysis& a) { a.start_work_orders(kYear, true, true); },
        [](const SlicedAnalysis& a) { return a.work_orders().size(); },
        [] {
            run_bare_sql(QStringLiteral("select count(*), BX, DQPP, sum(HJJE), sum(CLF), sum(QTF) from wxsj "
                                        "where RQ >= ? and RQ <= ? and KID = '1' group by DQPP, BX order by DQPP desc"),
                         {kFrom, kToEnd});
        });
}

void BM_analysis_states(benchmark::State& state)
{
    analysis_case(
        state, [](SlicedAnalysis& a) { a.start_states(kYear); },
        [](const SlicedAnalysis& a) { return a.states().size(); },
        [] {
            run_bare_sql(QStringLiteral("select count(*), HHZT from wxsj where RQ >= ? and RQ <= ? and KID = '1' "
                                        "group by HHZT order by HHZT desc"),
                         {kFrom, kToEnd});
        });
}

// The repairmen's tallies as a minimal program on this schema gives them: the
// orders' rows (the state and the hours to repair worked out by SQLite), each
// order's repairmen and commissions split at the blanks and added up by ID,
// the staff named from one read of the staff.
struct BareTally {
    std::string name;
    double commission = 0;
    int counts[6] = {};  // orders, in repair, repaired, within 12 h, within 24 h, over 24 h
};

std::vector<BareTally> bare_repairman_tallies()
{
    std::vector<std::string> order;
    std::unordered_map<std::string, BareTally> by_id;
    sqlite3_stmt* rows = g_database.prepare(
        QStringLiteral("select WXYID, WXYTC, WXYQTTC, case when HHZT = '在修' then 0 when julianday(WGRQ) is null "
                       "then 1 else 2 end, cast(round((julianday(WGRQ) - ifnull(julianday(PGRQ), "
                       "julianday('1899-12-30'))) * 1440) as integer) / 60 from wxsj "
                       "where RQ >= ? and RQ <= ? and KID = '1'"),
        {kFrom, kToEnd});
    if (!rows)
        return {};
    const auto parts = [](const unsigned char* text) {
        std::vector<std::string> out;
        std::string part;
        for (const char* p = reinterpret_cast<const char*>(text); p && *p; ++p) {
            if (*p != ' ') {
                part += *p;
            } else if (!part.empty()) {
                out.push_back(part);
                part.clear();
            }
        }
        if (!part.empty())
            out.push_back(part);
        return out;
    };
    while (sqlite3_step(rows) == SQLITE_ROW) {
        const std::vector<std::string> ids = parts(sqlite3_column_text(rows, 0));
        const std::vector<std::string> tc = parts(sqlite3_column_text(rows, 1));
        const std::vector<std::string> qt = parts(sqlite3_column_text(rows, 2));
        const int state = sqlite3_column_int(rows, 3);
        const long long hours = sqlite3_column_int64(rows, 4);
        for (std::size_t j = 0; j < ids.size(); ++j) {
            auto [it, added] = by_id.try_emplace(ids[j]);
            if (added)
                order.push_back(ids[j]);
            BareTally& t = it->second;
            if (j < tc.size())
                t.commission += std::strtod(tc[j].c_str(), nullptr);
            if (j < qt.size())
                t.commission += std::strtod(qt[j].c_str(), nullptr);
            ++t.counts[0];
            if (state == 0)
                ++t.counts[1];
            if (state == 2) {
                ++t.counts[2];
                ++t.counts[hours <= 12 ? 3 : hours <= 24 ? 4 : 5];
            }
        }
    }
    sqlite3_finalize(rows);
    sqlite3_stmt* staff = g_database.prepare(QStringLiteral("select ID, MC from ygsj"), {});
    if (!staff)
        return {};
    while (sqlite3_step(staff) == SQLITE_ROW) {
        const auto found = by_id.find(reinterpret_cast<const char*>(sqlite3_column_text(staff, 0)));
        if (found != by_id.end())
            found->second.name = reinterpret_cast<const char*>(sqlite3_column_text(staff, 1));
    }
    sqlite3_finalize(staff);
    std::vector<BareTally> named;
    for (const std::string& id : order)
        if (!by_id[id].name.empty())
            named.push_back(by_id[id]);
    return named;
}

// The program's tallies are the bare side's (the names aside, the bare side
// keeping the stored bytes).
bool same_tallies(const QList<RepairmanTally>& program, const std::vector<BareTally>& bare)
{
    if (program.size() != static_cast<qsizetype>(bare.size()))
        return false;
    for (qsizetype i = 0; i < program.size(); ++i) {
        const RepairmanTally& p = program[i];
        const BareTally& b = bare[static_cast<std::size_t>(i)];
        const int counts[6] = {p.orders, p.in_repair, p.repaired, p.within_12, p.within_24, p.over_24};
        if (!std::equal(std::begin(counts), std::end(counts), std::begin(b.counts))
            || std::abs(p.commission - b.commission) > 1e-6)
            return false;
    }
    return true;
}

void BM_analysis_repairmen(benchmark::State& state)
{
    // The program's tallies are checked against the bare side's at every
    // run; a difference fails the case.
    const std::vector<BareTally> expected = bare_repairman_tallies();
    analysis_case(
        state, [](SlicedAnalysis& a) { a.start_repairmen(kYear); },
        [&expected](const SlicedAnalysis& a) {
            const QList<RepairmanTally> tallies = a.repairmen();
            if (same_tallies(tallies, expected))
                return tallies.size();
            std::fprintf(stderr, "the repairmen's tallies differ from the bare side's\n");
            return qsizetype(0);
        },
        [] { benchmark::DoNotOptimize(bare_repairman_tallies().size()); });
}

}  // namespace

int main(int argc, char** argv)
{
    if (const QString child = qEnvironmentVariable("KORVEL_BENCH_CHILD"); !child.isEmpty()) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
        QApplication app(argc, argv);
        const int column = child.section(QLatin1Char(':'), 0, 0).toInt();
        if (column < 0 || column >= static_cast<int>(std::size(kSortColumns)))
            return 1;
        return run_first_sort_child(column, child.section(QLatin1Char(':'), 1, 1) == QLatin1String("1"));
    }
    g_all_orders = QStringLiteral("RQ>='2000-01-01' and RQ<='2030-12-31 23:59' and KID = '1'");
    std::map<std::string, const char*> labels;
    const auto add = [&labels](const char* name, const char* label, auto fn) {
        labels[name] = label;
        return benchmark::RegisterBenchmark(name, fn)->Unit(benchmark::kMillisecond);
    };
    add("query_first_page", "document query, first 500-row page of all orders", BM_query_first_page);
    add("query_last_page", "document query, last 500-row page of all orders", BM_query_last_page);
    // The summaries through their window (查看 and the events that read their
    // groups); the line reports (0 and 4) as their window shows them: the
    // first rows, then the place of every line.
    static const char* report_names[] = {"report_line_detail", "report_part_summary", "report_sales",
                                         "report_purchases", "report_statement_detail", "report_statement_summary"};
    static const char* report_labels[] = {"report 货品物料往来明细, 2025", "report 货品物料往来汇总, 2025",
                                          "report 销售汇总表, 2025", "report 采购汇总表, 2025",
                                          "report 单位对帐明细表, 2025", "report 单位对帐汇总表, 2025"};
    static std::vector<std::string> line_names, line_labels;
    // A report takes about a second: three seconds of each on the clock (its
    // main thread's CPU is a tenth of that, the rest the turns its window
    // waits between), so that its ratio is that of a few iterations, the
    // routine and the bare SQL taking turns at going first, rather than of a
    // single one.
    for (int i = 0; i < 6; ++i) {
        if (i != 0 && i != 4) {
            add(report_names[i], report_labels[i], [i](benchmark::State& s) { report_case(s, i); })->MinTime(3)->UseRealTime();
            continue;
        }
        for (const char* part : {"_first_rows", "_all_lines"}) {
            line_names.push_back(std::string(report_names[i]) + part);
            line_labels.push_back(std::string(report_labels[i])
                                  + (part == std::string("_first_rows") ? ", first rows as its window shows them"
                                                                        : ", every line's place (总行数)"));
        }
    }
    line_names.shrink_to_fit();
    // The summaries sorted by a click on 金额 (and 货品物料往来汇总 on 名称).
    add("report_part_summary_sort_amount", "report 货品物料往来汇总, 2025, sorted by 金额",
        [](benchmark::State& s) { report_case(s, 1, 5); })->MinTime(3)->UseRealTime();
    add("report_part_summary_sort_name", "report 货品物料往来汇总, 2025, sorted by 名称",
        [](benchmark::State& s) { report_case(s, 1, 2); })->MinTime(3)->UseRealTime();
    add("report_sales_sort_amount", "report 销售汇总表, 2025, sorted by 金额",
        [](benchmark::State& s) { report_case(s, 2, 5); })->MinTime(3)->UseRealTime();
    add("report_statement_summary_sort_amount", "report 单位对帐汇总表, 2025, sorted by 金额",
        [](benchmark::State& s) { report_case(s, 5, 5); })->MinTime(3)->UseRealTime();
    // 单位对帐 of the busiest partner, by the road of a busy one.
    add("report_statement_summary_busy", "report 单位对帐汇总表, 2025, the busiest partner",
        [](benchmark::State& s) { busy_partner_case(s, 5); })->MinTime(3)->UseRealTime();
    add("report_statement_summary_busy_sort_amount", "report 单位对帐汇总表, 2025, the busiest partner, sorted by 金额",
        [](benchmark::State& s) { busy_partner_case(s, 5, 5); })->MinTime(3)->UseRealTime();
    add("report_statement_detail_busy", "report 单位对帐明细表, 2025, the busiest partner",
        [](benchmark::State& s) { busy_partner_case(s, 4); })->MinTime(3)->UseRealTime();
    for (size_t k = 0; k < line_names.size(); ++k) {
        const int i = k < 2 ? 0 : 4;
        if (k % 2 == 0)
            add(line_names[k].c_str(), line_labels[k].c_str(), [i](benchmark::State& s) { report_first_rows(s, i); });
        else
            add(line_names[k].c_str(), line_labels[k].c_str(), [i](benchmark::State& s) { report_all_lines(s, i); });
    }
    // The line report's year sorted by a text column (单号) and a number
    // column (数量) warm, and by 单号 as the first sort in a fresh process on
    // a cold file; with KORVEL_BENCH_EVERY_SORT set, every shown column both
    // ways (some twenty minutes at 1x).
    const bool every_sort = !qEnvironmentVariableIsEmpty("KORVEL_BENCH_EVERY_SORT");
    static std::vector<std::string> sort_names, sort_labels;
    std::vector<const SortColumn*> sorted;
    for (const SortColumn& column : kSortColumns) {
        for (const char* kind : {"sort", "first_sort"}) {
            const bool first = kind == std::string("first_sort");
            if (!every_sort && (first ? column.column != 1 : column.column != 1 && column.column != 7))
                continue;
            sorted.push_back(&column);
            sort_names.push_back(std::string("report_line_detail_") + kind + "_" + column.suffix);
            sort_labels.push_back(std::string("report 货品物料往来明细, 2025, ")
                                  + (kind == std::string("sort") ? "sorted by " : "first sort, cold, by ") + column.title);
        }
    }
    for (size_t k = 0; k < sort_names.size(); ++k) {
        const SortColumn& column = *sorted[k];
        if (sort_names[k].find("_first_sort_") == std::string::npos)
            add(sort_names[k].c_str(), sort_labels[k].c_str(), [&column](benchmark::State& s) { report_line_sort(s, column); })
                ->Iterations(3);
        else
            add(sort_names[k].c_str(), sort_labels[k].c_str(),
                [&column](benchmark::State& s) { report_line_first_sort(s, column); })
                ->Iterations(1)
                ->UseManualTime();
    }
    add("business_summary", "business summary, 2025", BM_business_summary)->Arg(0);
    add("business_summary_day", "business summary, the business day", BM_business_summary)->Arg(1);
    add("analysis_trend", "repair analysis monthly trend, 2025", BM_analysis_trend);
    add("analysis_grouped", "repair analysis by brand, 2025", BM_analysis_grouped);
    add("analysis_work_orders", "repair analysis work orders by brand and warranty, 2025", BM_analysis_work_orders);
    add("analysis_states", "repair analysis by state, 2025", BM_analysis_states);
    add("analysis_repairmen", "repair analysis per repairman, 2025", BM_analysis_repairmen);
    return run_writable_shop_window_benchmarks(argc, argv, "prepare the shop", prepare_shop, [&labels](const BenchCounters& counters) {
        for (const auto& [name, c] : counters) {
            // A report's name carries its minimum time ("report_sales/min_time:3.000").
            const std::string base = name.substr(0, name.find('/'));
            std::printf("%s: %.2fx the bare SQL", labels.count(base) ? labels.at(base) : name.c_str(),
                        c.at("x_bare").value);
            if (c.count("first_rows_ms") && c.count("final_ms"))
                std::printf(" (%.0f rows; 查看's turn %.0f ms, first rows in %.0f ms, final in %.0f ms, longest turn after %.0f ms)",
                            c.at("rows").value, c.at("first_ms").value, c.at("first_rows_ms").value,
                            c.at("final_ms").value, c.at("longest_turn_ms").value);
            else if (c.count("longest_turn_cpu_ms"))
                std::printf(" (%.0f rows; first turn %.1f ms, longest turn %.1f ms, most CPU in a turn %.1f ms)",
                            c.at("rows").value, c.at("first_ms").value, c.at("longest_turn_ms").value,
                            c.at("longest_turn_cpu_ms").value);
            if (c.count("sort_ms"))
                std::printf(" (sorted in %.0f ms, longest turn %.0f ms)", c.at("sort_ms").value, c.at("sort_turn_ms").value);
            if (c.count("held_mb"))
                std::printf(" (+%.0f MB held)", c.at("held_mb").value);
            if (c.count("kept_mb"))
                std::printf(" (closed: +%.0f MB kept; SQLite %.1f MB, its page cache %.1f MB)", c.at("kept_mb").value,
                            c.at("sqlite_mb").value, c.at("cache_mb").value);
            if (c.count("mb_peak"))
                std::printf(" (%.0f lines: %.0f ms, +%.0f MB at the peak)", c.at("lines").value,
                            c.at("program_us").value / 1000, c.at("mb_peak").value);
            if (c.count("cold"))
                std::printf(" [%s; %.0f ms of CPU; longest turn %.0f ms; again %.0f ms, bare %.0f / %.0f ms; "
                            "the search: first rows in a turn of %.0f ms, longest turn after %.0f ms]",
                            c.at("cold").value > 0 ? "cold file" : "file not dropped", c.at("cpu_ms").value,
                            c.at("sort_turn_ms").value, c.at("again_ms").value, c.at("bare_us").value / 1000,
                            c.at("bare_again_ms").value, c.at("first_rows_ms").value, c.at("search_turn_ms").value);
            std::printf("\n");
        }
    });
}
