// The repair management list on a large shop: search_repair_orders (count,
// first page, sums) with the totals on, for two states ticked as a shop
// searches all day and for no state ticked as the window opens, and the last
// page, against the bare SQL they need. Printed as "<what>: <r>x the bare SQL".

#include "app_frame/codec.h"
#include "app_frame/data_grid.h"
#include "app_frame/database.h"
#include "app_frame/ini_file.h"
#include "app_frame/session.h"
#include "bench/bench_session.h"
#include "bench/large_shop.h"
#include "repair_service/repair_management_query.h"
#include "repair_service/repair_management_window.h"

#include <QCheckBox>
#include <QColor>
#include <QLabel>
#include <QLineEdit>

#include <sqlite3.h>

#include <chrono>
#include <memory>

namespace {

const QString kStates = QStringLiteral(" KID = '1' and (HHZT = '在修' or HHZT = '已发件' ) ");
const QString kKind = QStringLiteral(" KID = '1' ");

// The condition of a case: two states ticked (0) or none (1).
QString condition(int states)
{
    return states == 0 ? kStates : kKind;
}

int matching_orders()
{
    RecordSet rs;
    return rs.open(QStringLiteral("select count(*) from wxsj where") + kStates) && rs.next()
               ? static_cast<int>(rs.number(0))
               : 0;
}

// The list window with the two states ticked (or none) and the totals on.
std::unique_ptr<RepairManagementWindow> open_list(int states = 0)
{
    write_ini(g_config_path, QStringLiteral("其它"), QStringLiteral("显示金额总计"), QStringLiteral("真"));
    g_operator_rights = QStringLiteral("#21015=1#");
    auto list = std::make_unique<RepairManagementWindow>();
    for (QCheckBox* box : list->state_boxes())
        box->setChecked(states == 0
                        && (box->text() == QStringLiteral("在修") || box->text() == QStringLiteral("已发件")));
    return list;
}

// The page query of the list's columns, as its loader needs it.
QString page_sql(int states = 0, const char* order = " ORDER BY ID")
{
    QStringList columns;
    for (const QString& f : g_repair_list_fields + QStringList{"HHZT", "RQ", "WGRQ", "QJRQ"})
        if (!columns.contains(QLatin1Char('"') + f + QLatin1Char('"'), Qt::CaseInsensitive))
            columns << QLatin1Char('"') + f + QLatin1Char('"');
    return QStringLiteral("select ") + columns.join(QLatin1Char(',')) + QStringLiteral(" from wxsj where")
           + condition(states) + QLatin1String(order) + QStringLiteral(" limit ?,?");
}

// The count and the sums of a case, as a minimal program with the kept table
// of counts and sums per kind and state reads them.
void run_count_and_sums(int states)
{
    run_bare_sql(QStringLiteral("select total(N), total(JCF), total(CLF), total(QTF), total(HJJE) from wxsj_zt "
                                "where KID = '1'")
                 + (states == 0 ? QStringLiteral(" and HHZT in ('在修', '已发件')") : QString()));
}

// The page as a minimal program shows it: every column of each row read as
// GBK text and the row's texts written into the cells of a grid, over the rows
// the grid showed before, each row on a state's colour as the list shows them
// (one colour here: what costs is giving it to every cell).
void show_bare_page(DataGrid& grid, const QString& sql, int offset, int rows_wanted = 500)
{
    sqlite3_stmt* stmt = g_database.prepare(sql, {offset, rows_wanted});
    if (!stmt)
        return;
    const int columns = sqlite3_column_count(stmt);
    QList<QStringList> rows;
    while (sqlite3_step(stmt) == SQLITE_ROW) {
        QStringList texts;
        for (int c = 0; c < columns; ++c)
            texts << from_gbk(reinterpret_cast<const char*>(sqlite3_column_text(stmt, c)),
                              sqlite3_column_bytes(stmt, c));
        rows << texts;
    }
    sqlite3_finalize(stmt);
    grid.setUpdatesEnabled(false);
    grid.setRowCount(1 + static_cast<int>(rows.size()));
    const QColor state_colour(255, 240, 220);
    for (int r = 0; r < rows.size(); ++r)
        grid.set_row_texts(r + 1, rows[r], state_colour);
    grid.setUpdatesEnabled(true);
}

void BM_search(benchmark::State& state)
{
    using Clock = std::chrono::steady_clock;
    const int states = static_cast<int>(state.range(0));
    auto list = open_list(states);
    const QString page = page_sql(states);
    DataGrid grid;
    grid.reset_columns(list->grid()->columnCount());
    Clock::duration program{}, bare{};
    for (auto _ : state) {
        const auto t0 = Clock::now();
        list->search_repair_orders();
        const auto t1 = Clock::now();
        run_count_and_sums(states);
        show_bare_page(grid, page, 0);
        const auto t2 = Clock::now();
        program += t1 - t0;
        bare += t2 - t1;
        if (list->grid()->rowCount() != 501)
            state.SkipWithError("the first page was not shown");
    }
    state.counters["x_bare"] = ms_per_iteration(state, program) / ms_per_iteration(state, bare);
    state.counters["ms"] = ms_per_iteration(state, program);
}

void BM_last_page(benchmark::State& state)
{
    using Clock = std::chrono::steady_clock;
    auto list = open_list();
    list->search_repair_orders();
    // The last page of a list whose total is known: read from its end.
    const QString page = page_sql(0, " ORDER BY ID DESC");
    const int total = matching_orders();
    const int last = (total - 1) / 500 * 500;
    DataGrid grid;
    grid.reset_columns(list->grid()->columnCount());
    Clock::duration program{}, bare{};
    for (auto _ : state) {
        g_repair_list_offset = last - 500;
        const auto t0 = Clock::now();
        list->next_page();
        const auto t1 = Clock::now();
        run_count_and_sums(0);
        show_bare_page(grid, page, 0, total - last);
        const auto t2 = Clock::now();
        program += t1 - t0;
        bare += t2 - t1;
        if (g_repair_list_offset != last || list->grid()->rowCount() != total - last + 1)
            state.SkipWithError("the last page was not shown");
    }
    state.counters["x_bare"] = ms_per_iteration(state, program) / ms_per_iteration(state, bare);
    state.counters["ms"] = ms_per_iteration(state, program);
}

// The quick search as typed into 编辑框1, no state ticked and the totals off:
// the fifteen columns it tests, each against the text.
const char* const kQuickColumns[] = {"KHXM", "GDDH", "YDDH", "DQPP", "DQXH", "BH", "WXYXM", "BX",
                                     "JH1",  "LXDZ", "DQLB", "XXLY", "DJLX", "KHLX", "BZ"};

QString quick_bare_terms()
{
    QStringList terms;
    for (const char* c : kQuickColumns)
        terms << QStringLiteral("instr(%1, ?1)").arg(QLatin1String(c));
    return QStringLiteral("(") + terms.join(QStringLiteral(" or ")) + QStringLiteral(") and KID = '1'");
}

QString quick_bare_sql()
{
    QStringList columns;
    for (const QString& f : g_repair_list_fields + QStringList{"HHZT", "RQ", "WGRQ", "QJRQ"})
        if (!columns.contains(QLatin1Char('"') + f + QLatin1Char('"'), Qt::CaseInsensitive))
            columns << QLatin1Char('"') + f + QLatin1Char('"');
    return QStringLiteral("select ") + columns.join(QLatin1Char(',')) + QStringLiteral(" from wxsj where ")
           + quick_bare_terms() + QStringLiteral(" ORDER BY ID limit 0,500");
}

// An order number of the large shop, a customer-name fragment, a common
// surname and a digit (found in nearly every order).
QString quick_text(int which)
{
    RecordSet rs;
    if (which == 0)
        return rs.open(QStringLiteral("select BH from wxsj where KID='1' order by ID limit 1 offset 123456")) && rs.next()
                   ? rs.text(0)
                   : QString();
    return which == 1 ? QStringLiteral("王伟") : which == 2 ? QStringLiteral("王") : QStringLiteral("1");
}

void BM_quick_search(benchmark::State& state)
{
    using Clock = std::chrono::steady_clock;
    write_ini(g_config_path, QStringLiteral("其它"), QStringLiteral("显示金额总计"), QStringLiteral("假"));
    g_operator_rights = QStringLiteral("#21015=1#");
    auto list = std::make_unique<RepairManagementWindow>();
    for (QCheckBox* box : list->state_boxes())
        box->setChecked(false);
    const QString text = quick_text(static_cast<int>(state.range(0)));
    list->findChild<QLineEdit*>(QStringLiteral("编辑框1"))->setText(text);
    const QString bare = quick_bare_sql();
    const auto counting = [&] { return list->status_part(0)->text().contains(QStringLiteral("…")); };
    Clock::duration program{}, counted{}, bare_time{};
    int rows = 0;
    qint64 total = 0;
    for (auto _ : state) {
        // Every search is the first of its text: nothing counted before.
        g_database.forget_counts();
        const auto t0 = Clock::now();
        list->search_repair_orders();
        const auto t1 = Clock::now();
        // The count goes on between events until "共计" is final.
        while (counting())
            QCoreApplication::processEvents();
        const auto t2 = Clock::now();
        rows = run_bare_sql(bare, {text});
        // A full page needs the count of every match for "共计".
        if (rows == 500) {
            RecordSet rs;
            if (rs.open(QStringLiteral("select count(*) from wxsj where ") + quick_bare_terms(), {text}) && rs.next())
                total = static_cast<qint64>(rs.number(0));
        } else {
            total = rows;
        }
        const auto t3 = Clock::now();
        program += t1 - t0;
        counted += t2 - t0;
        bare_time += t3 - t2;
        if (list->grid()->rowCount() != rows + 1)
            state.SkipWithError("the quick search did not show the rows the bare scan finds");
        if (!list->status_part(0)->text().startsWith(QStringLiteral("共计：%1条").arg(total)))
            state.SkipWithError("the quick search's count is not the bare scan's");
    }
    state.counters["x_bare"] = ms_per_iteration(state, program) / ms_per_iteration(state, bare_time);
    state.counters["ms"] = ms_per_iteration(state, program);
    state.counters["ms_counted"] = ms_per_iteration(state, counted);
    state.counters["rows"] = rows;
    state.counters["total"] = static_cast<double>(total);
}

BENCHMARK(BM_search)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_last_page)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_quick_search)->Arg(0)->Arg(1)->Arg(2)->Arg(3)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    return run_shop_window_benchmarks(
        argc, argv, [] { std::printf("repair orders in the two states: %d\n", matching_orders()); },
        [](const BenchCounters& counters) {
            for (const auto& [name, c] : counters) {
                if (name.rfind("BM_quick_search", 0) == 0) {
                    const char* what = name == "BM_quick_search/0"   ? "an order number"
                                       : name == "BM_quick_search/1" ? "a customer-name fragment"
                                       : name == "BM_quick_search/2" ? "a common surname"
                                                                     : "a digit";
                    std::printf("first quick search for %s (%d rows of %.0f): page %.0f ms, %.2fx the bare instr scan;"
                                " count final after %.0f ms\n",
                                what, static_cast<int>(c.at("rows").value), c.at("total").value, c.at("ms").value,
                                c.at("x_bare").value, c.at("ms_counted").value);
                    continue;
                }
                const char* what = name == "BM_search/0"   ? "first 500-row page, two states (count, page and sums)"
                                   : name == "BM_search/1" ? "first 500-row page, no state (count, page and sums)"
                                                           : "last 500-row page, two states (count and page)";
                std::printf("%s: %.0f ms, %.2fx the bare SQL\n", what, c.at("ms").value, c.at("x_bare").value);
            }
        });
}
