// The repair management list on a large shop: search_repair_orders (count,
// first page, sums) with the totals on, for two states ticked as a shop
// searches all day and for no state ticked as the window opens, and the last
// page, against the bare SQL they need. Printed as "<what>: <r>x the bare SQL".
// The quick search of many texts, each both as the first search of its text in
// a process that has searched before and as the first search of a process.

#include "app_frame/data_grid.h"
#include "app_frame/session.h"
#include "bench/bench_session.h"
#include "bench/large_shop.h"
#include "repair_service/repair_management_query.h"
#include "repair_service/repair_management_window.h"
#include "storage/codec.h"
#include "storage/database.h"
#include "storage/gbk_like.h"
#include "storage/ini_file.h"
#include "storage/quick_search_index.h"
#include "storage/sliced_count.h"

#include <QCheckBox>
#include <QDeadlineTimer>
#include <QFile>
#include <QScopeGuard>
#include <QColor>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include <sqlite3.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <limits>
#include <string>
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
    show_bare_rows(grid, sql, {offset, rows_wanted}, QColor(255, 240, 220));
}

// Events handled until the list's page is whole: its count final ("共计"
// without its "…") and every row of the page written into the grid (the rows
// in view are written in the action's turn, the others between events).
void wait_until_whole(RepairManagementWindow& list)
{
    for (QDeadlineTimer deadline(60000);
         (list.page_to_come() || list.grid()->filling() || list.status_part(0)->text().contains(QStringLiteral("…")))
         && !deadline.hasExpired();)
        QCoreApplication::processEvents();
}

// The search as the window runs it (search_repair_orders, then the events
// until its page is whole) against the bare count, sums and page, every row
// written.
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
        wait_until_whole(*list);
        const auto t1 = Clock::now();
        run_count_and_sums(states);
        show_bare_page(grid, page, 0);
        const auto t2 = Clock::now();
        program += t1 - t0;
        bare += t2 - t1;
        if (list->grid()->rowCount() != 501 || list->grid()->filling())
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
    wait_until_whole(*list);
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
        wait_until_whole(*list);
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

// The quick search as typed into 编辑框1, no state ticked and the totals off.
// Its bare side is what a minimal program on this schema does with the same
// index: a text of three characters or more reads the orders of its key with
// the fewest orders in wxsj_cx (each key of the text counted in full) and
// tests the like terms of the fifteen columns on them; a shorter text tests
// them on every order. The page, and when it is full the count of every match
// (the list shows it as "共计").
QString quick_bare_condition(const QString& text)
{
    QString narrowed;
    const auto chars = contains_literal_characters(to_gbk(QLatin1Char('%') + like_escape(text) + QLatin1Char('%')), '\\');
    // KORVEL_BENCH_PLAIN_SCAN: every order's columns tested, the index not
    // asked at all (to hold the program's rows and count against).
    if (chars && chars->size() >= 3 && !qEnvironmentVariableIsSet("KORVEL_BENCH_PLAIN_SCAN")) {
        qint64 rarest = 0;
        double fewest = -1;
        for (size_t i = 0; i + 2 < chars->size(); ++i) {
            const qint64 key = ((*chars)[i] << (2 * kTextGramBits)) | ((*chars)[i + 1] << kTextGramBits) | (*chars)[i + 2];
            RecordSet rs;
            if (rs.open(QStringLiteral("select count(*) from wxsj_cx where GRAM = ?"), {key}) && rs.next()
                && (fewest < 0 || rs.number(0) < fewest)) {
                fewest = rs.number(0);
                rarest = key;
            }
        }
        narrowed = QStringLiteral("ID in (select ID from wxsj_cx where GRAM = %1) and ").arg(rarest);
    }
    return narrowed + any_column_contains(quick_search_columns(), text) + QStringLiteral(" and KID = '1'");
}

QString quick_bare_page_sql(const QString& condition)
{
    QStringList columns;
    for (const QString& f : g_repair_list_fields + QStringList{"HHZT", "RQ", "WGRQ", "QJRQ"})
        if (!columns.contains(QLatin1Char('"') + f + QLatin1Char('"'), Qt::CaseInsensitive))
            columns << QLatin1Char('"') + f + QLatin1Char('"');
    return QStringLiteral("select ") + columns.join(QLatin1Char(',')) + QStringLiteral(" from wxsj where ")
           + condition + QStringLiteral(" ORDER BY ID limit 0,500");
}

// The texts searched: an order number of the large shop, a customer-name
// fragment, a common surname and a digit (in nearly every order), whose
// matches spread over every ID; then texts whose matches sit together in a
// range of IDs or whose every key is common: a year's order-number prefix, a
// phone fragment and a model fragment.
// After them the common words of the shop's addresses, brands and order
// fields, a single common character, and texts past the limit (a key in more
// than a quarter of the orders): every one counted through the index. Last,
// an address whose every key is common, texts with a house number and a
// category word.
const char* const kQuickTexts[] = {"", "王伟", "王", "1", "wx2024", "1391", "kf-3", "街", "号", "维修", "保内",
                                   "空调", "冰箱", "山路", "海尔", "上门", "老客户", "上海市", "过保", "路",
                                   "中山路", "wx202", "上海市新华街", "建设路9", "洗衣机", "和平街9", "kf-99"};
const char* const kQuickWhat[] = {"an order number", "a customer-name fragment", "a common surname", "a digit",
                                  "a year's order-number prefix", "a phone fragment", "a model fragment",
                                  "\"街\"", "\"号\"", "\"维修\"", "\"保内\"", "\"空调\"", "\"冰箱\"",
                                  "\"山路\"", "\"海尔\"", "\"上门\"", "\"老客户\"", "\"上海市\"", "\"过保\"",
                                  "a common character \"路\"", "\"中山路\" (past the limit)",
                                  "\"wx202\" (past the limit)", "an address \"上海市新华街\"",
                                  "a road with a house number \"建设路9\"", "a category \"洗衣机\"",
                                  "a street with a house number \"和平街9\"", "a model with its number \"kf-99\""};

QString quick_text(int which)
{
    RecordSet rs;
    if (which == 0)
        return rs.open(QStringLiteral("select BH from wxsj where KID='1' order by ID limit 1 offset 123456")) && rs.next()
                   ? rs.text(0)
                   : QString();
    return QString::fromUtf8(kQuickTexts[which]);
}

// The list window, no state ticked and the totals off, the text typed into
// its quick-search box.
std::unique_ptr<RepairManagementWindow> quick_search_list(const QString& text)
{
    write_ini(g_config_path, QStringLiteral("其它"), QStringLiteral("显示金额总计"), QStringLiteral("假"));
    g_operator_rights = QStringLiteral("#21015=1#");
    auto list = std::make_unique<RepairManagementWindow>();
    for (QCheckBox* box : list->state_boxes())
        box->setChecked(false);
    list->findChild<QLineEdit*>(QStringLiteral("编辑框1"))->setText(text);
    return list;
}

// One search of the list's text, 搜索 clicked: until its page shows (the
// action's turn), until the page is whole: "共计" final (the count going on
// between events, the page too when it shows before its rows are read) and
// every row of the page written into the grid; the longest turn of the event loop meanwhile
// (the window held up; the search's own turn included), and the main
// thread's CPU over it all.
struct QuickSearchTimes {
    std::chrono::steady_clock::duration page{}, counted{}, turn{};
    double cpu_ms = 0;
    // The longest of the turns after the action's own, and how many there were.
    std::chrono::steady_clock::duration later_turn{};
    int turns = 0;
};

// The same for any action of the list that shows a page (下页: `action`).
QuickSearchTimes time_list_page(RepairManagementWindow& list, const std::function<void()>& action)
{
    using Clock = std::chrono::steady_clock;
    const auto counting = [&] {
        return list.page_to_come() || list.status_part(0)->text().contains(QStringLiteral("…")) || list.grid()->filling();
    };
    QuickSearchTimes t;
    const double cpu = thread_cpu_ms();
    const auto t0 = Clock::now();
    action();
    const auto t1 = Clock::now();
    auto before = t1;
    t.turn = t1 - t0;
    t.page = t1 - t0;
    // A search's page left to a turn of its own is shown in a later turn.
    bool page_to_come = list.page_to_come();
    // The events posted by the action (a shown window's paint of its page)
    // at least, then those until the count is final and the rows written.
    do {
        QCoreApplication::processEvents();
        const auto after = Clock::now();
        t.turn = std::max(t.turn, after - before);
        t.later_turn = std::max(t.later_turn, after - before);
        ++t.turns;
        before = after;
        if (page_to_come && !list.page_to_come()) {
            t.page = after - t0;
            page_to_come = false;
        }
    } while (counting());
    t.counted = Clock::now() - t0;
    t.cpu_ms = thread_cpu_ms() - cpu;
    return t;
}

QuickSearchTimes time_quick_search(RepairManagementWindow& list)
{
    return time_list_page(list, [&] { list.search_repair_orders(); });
}

// The bare search of the text: its page's rows shown in a grid as the list
// shows them (show_bare_page), and the count of every match when the page is
// full.
struct BareSearch {
    int rows = 0;
    qint64 total = 0;
};

BareSearch bare_quick_search(const QString& text, DataGrid& grid)
{
    BareSearch bare;
    const QString condition = quick_bare_condition(text);
    bare.rows = show_bare_rows(grid, quick_bare_page_sql(condition), {}, QColor(255, 240, 220));
    bare.total = bare.rows;
    RecordSet rs;
    if (bare.rows == 500 && rs.open(QStringLiteral("select count(*) from wxsj where ") + condition) && rs.next())
        bare.total = static_cast<qint64>(rs.number(0));
    return bare;
}

// Whether the list shows the bare search's rows and count.
bool shows_bare_search(RepairManagementWindow& list, const BareSearch& bare)
{
    return list.grid()->rowCount() == bare.rows + 1
           && list.status_part(0)->text().startsWith(QStringLiteral("共计：%1条").arg(bare.total));
}

// Each iteration is the first search of its text (the connection's kept
// counts dropped before it); the program and its bare side take turns at
// going first. ms: the page; ms_counted: until "共计" is final; ms_turn: the
// longest turn of the event loop until then (the window held up), the
// search's own included; cpu_ms: the main thread's CPU until then.
void BM_quick_search(benchmark::State& state)
{
    using Clock = std::chrono::steady_clock;
    const QString text = quick_text(static_cast<int>(state.range(0)));
    auto list = quick_search_list(text);
    Clock::duration program{}, counted{}, bare_time{}, turn{};
    double cpu_ms = 0;
    BareSearch bare;
    DataGrid grid;
    grid.reset_columns(list->grid()->columnCount());
    bool bare_first = false;
    const auto run_program = [&] {
        g_database.forget_counts();
        const QuickSearchTimes t = time_quick_search(*list);
        program += t.page;
        counted += t.counted;
        turn = std::max(turn, t.turn);
        cpu_ms += t.cpu_ms;
    };
    const auto run_bare = [&] {
        const auto t0 = Clock::now();
        bare = bare_quick_search(text, grid);
        bare_time += Clock::now() - t0;
    };
    for (auto _ : state) {
        if (bare_first)
            run_bare();
        run_program();
        if (!bare_first)
            run_bare();
        bare_first = !bare_first;
        if (!shows_bare_search(*list, bare))
            state.SkipWithError("the quick search did not show the rows and count the bare search finds");
    }
    const int rows = bare.rows;
    const qint64 total = bare.total;
    // The window's whole road (its page, its count final, every row
    // written) against the bare search, which reads the page and counts.
    state.counters["x_bare"] = ms_per_iteration(state, counted) / ms_per_iteration(state, bare_time);
    state.counters["bare_ms"] = ms_per_iteration(state, bare_time);
    state.counters["program_ms"] = ms_per_iteration(state, counted);
    state.counters["ms"] = ms_per_iteration(state, program);
    state.counters["ms_counted"] = ms_per_iteration(state, counted);
    state.counters["ms_turn"] = std::chrono::duration<double, std::milli>(turn).count();
    state.counters["cpu_ms"] = cpu_ms / static_cast<double>(state.iterations());
    state.counters["rows"] = rows;
    state.counters["total"] = static_cast<double>(total);
}

// The first search of a process (a user's first after the login): a child
// process (KORVEL_BENCH_CHILD=quick:<case>) opens the large shop, searches
// once and then runs the bare search, which must find the same rows and
// count. SQLite's cache is empty; the file's pages are those the system
// keeps. Counters as BM_quick_search's.
void BM_quick_search_cold(benchmark::State& state)
{
    for (auto _ : state) {
        const std::vector<double> r = run_bench_child(QStringLiteral("quick:%1").arg(state.range(0)));
        if (r.size() != 6 || r[5] == 0) {
            state.SkipWithError("the first search did not show the rows and count the bare search finds");
            return;
        }
        state.SetIterationTime(r[1] / 1e3);
        set_bench_counters(state, r, {"ms", "ms_counted", "ms_turn", "cpu_ms", "total"});
    }
}

// The child of BM_quick_search_cold: prints "RESULT page counted turn cpu
// total same" (ms; same is 1 when the bare search agrees).
int run_quick_search_child(int which)
{
    QTemporaryDir home;
    if (!open_large_shop_session(home.path()))
        return 1;
    const QString text = quick_text(which);
    auto list = quick_search_list(text);
    const QuickSearchTimes t = time_quick_search(*list);
    DataGrid grid;
    grid.reset_columns(list->grid()->columnCount());
    const BareSearch bare = bare_quick_search(text, grid);
    const auto ms = [](std::chrono::steady_clock::duration d) {
        return std::chrono::duration<double, std::milli>(d).count();
    };
    std::printf("RESULT %.3f %.3f %.3f %.3f %lld %d\n", ms(t.page), ms(t.counted), ms(t.turn), t.cpu_ms,
                static_cast<long long>(bare.total), shows_bare_search(*list, bare) ? 1 : 0);
    std::fflush(stdout);
    list.reset();
    g_database.close();
    return 0;
}

// 下页 within a search whose count is final: the second page, read through
// the count's slices, against the bare page query at that offset.
void BM_quick_search_next_page(benchmark::State& state)
{
    using Clock = std::chrono::steady_clock;
    const QString text = quick_text(static_cast<int>(state.range(0)));
    auto list = quick_search_list(text);
    list->search_repair_orders();
    while (list->page_to_come() || list->status_part(0)->text().contains(QStringLiteral("…")))
        QCoreApplication::processEvents();
    // The bare page fills a grid as the program's does.
    const QString page = quick_bare_page_sql(quick_bare_condition(text)).replace(QStringLiteral("limit 0,500"),
                                                                               QStringLiteral("limit ?,?"));
    DataGrid grid;
    grid.reset_columns(list->grid()->columnCount());
    Clock::duration program{}, bare{};
    for (auto _ : state) {
        g_repair_list_offset = 0;
        const auto t0 = Clock::now();
        list->next_page();
        // A page read in pieces over several turns (a loaded machine, a file
        // not read lately) counts until it shows whole.
        wait_until_whole(*list);
        const auto t1 = Clock::now();
        show_bare_page(grid, page, 500);
        const int rows = grid.rowCount() - 1;
        const auto t2 = Clock::now();
        program += t1 - t0;
        bare += t2 - t1;
        if (g_repair_list_offset != 500 || list->grid()->rowCount() != rows + 1)
            state.SkipWithError("the second page was not the bare query's");
    }
    state.counters["x_bare"] = ms_per_iteration(state, program) / ms_per_iteration(state, bare);
    state.counters["ms"] = ms_per_iteration(state, program);
}

// Texts searched again in the same window, and the texts paged through to
// their last page, the window shown: after a few short ones, the common
// words of the shop's orders, a month's and a year's order numbers, and an
// address past the limit.
const char* const kRepeatedTexts[] = {"7", "上", "x", "洗衣机", "kf-99", "中山路", "老客户", "上门", "维修", "WX202312", "2022"};

// The list window on the screen (its pages painted as a user sees them),
// the text typed into its quick-search box.
std::unique_ptr<RepairManagementWindow> shown_quick_search_list(const QString& text)
{
    auto list = quick_search_list(text);
    list->resize(1200, 800);
    list->show();
    QCoreApplication::processEvents();
    return list;
}

// A search repeated in the same window (the count kept from the first, whose
// count was final): ms the turn that shows the page, ms_turn the longest
// turn until the page and "共计" are final, cpu_ms the main thread's CPU
// until then.
void BM_quick_search_repeated(benchmark::State& state)
{
    const QString text = QString::fromUtf8(kRepeatedTexts[state.range(0)]);
    auto list = shown_quick_search_list(text);
    g_database.forget_counts();
    time_quick_search(*list);
    const int rows = list->grid()->rowCount();
    const QString status = list->status_part(0)->text();
    double page = 0, turn = 0, cpu = 0;
    for (auto _ : state) {
        const QuickSearchTimes t = time_quick_search(*list);
        page = std::max(page, std::chrono::duration<double, std::milli>(t.page).count());
        turn = std::max(turn, std::chrono::duration<double, std::milli>(t.turn).count());
        cpu = std::max(cpu, t.cpu_ms);
        if (list->grid()->rowCount() != rows || list->status_part(0)->text() != status)
            state.SkipWithError("the repeated search did not show the first one's page and count");
    }
    state.counters["ms"] = page;
    state.counters["ms_turn"] = turn;
    state.counters["cpu_ms"] = cpu;
    state.counters["rows"] = rows - 1;
}

// 下页 from the first page of a search to its last, the count final before
// the first click (each iteration a fresh search of the text): the longest
// turn and the most main-thread CPU of a click, and the page it was on.
void BM_quick_search_to_last_page(benchmark::State& state)
{
    const QString text = QString::fromUtf8(kRepeatedTexts[state.range(0)]);
    auto list = shown_quick_search_list(text);
    const QPushButton* next = list->findChild<QPushButton*>(QStringLiteral("超级按钮_下页"));
    double turn = 0, cpu = 0, pages = 0, worst_page = 0;
    for (auto _ : state) {
        g_database.forget_counts();
        time_quick_search(*list);
        pages = 1;
        while (next && next->isEnabled()) {
            const int offset = g_repair_list_offset;
            const qint64 pieces = SlicedCount::page_pieces_read();
            const QuickSearchTimes t = time_list_page(*list, [&] { list->next_page(); });
            // KORVEL_BENCH_TURN_LOG: which turn of a click held the window
            // past the figure.
            if (qEnvironmentVariableIsSet("KORVEL_BENCH_TURN_LOG")
                && std::chrono::duration<double, std::milli>(t.turn).count() > 40)
                std::fprintf(stderr, "page %d: click's turn %.1f ms, later turns %d (longest %.1f ms), %.1f ms CPU, "
                             "%lld pieces\n",
                             static_cast<int>(pages) + 1, std::chrono::duration<double, std::milli>(t.page).count(),
                             t.turns, std::chrono::duration<double, std::milli>(t.later_turn).count(), t.cpu_ms,
                             static_cast<long long>(SlicedCount::page_pieces_read() - pieces));
            if (g_repair_list_offset == offset) {
                state.SkipWithError("下页 did not move");
                return;
            }
            ++pages;
            const double click_turn = std::chrono::duration<double, std::milli>(t.turn).count();
            if (click_turn > turn || t.cpu_ms > cpu)
                worst_page = pages;
            turn = std::max(turn, click_turn);
            cpu = std::max(cpu, t.cpu_ms);
        }
    }
    state.counters["pages"] = pages;
    state.counters["ms_turn"] = turn;
    state.counters["cpu_ms"] = cpu;
    state.counters["worst_page"] = worst_page;
}

// A search while the quick-search index is being filled, the window shown,
// on a copy of one's own named by KORVEL_FILLING_COPY (written: its filling
// mark set to KORVEL_FILLING_SHARE percent of the orders' IDs, 0 for none
// filled, the index itself left as it is) for the text KORVEL_FILLING_TEXT
// ("中山路417" by default). ms_rows: until its first rows show; ms_page:
// until the page shows all its rows; ms_counted: until "共计" is final;
// ms_turn and cpu_ms_turn: the longest turn and the most main-thread CPU in
// one turn until then. Run only with the copy named; the shop opened again
// after.
void BM_quick_search_while_filling(benchmark::State& state)
{
    using Clock = std::chrono::steady_clock;
    const QString copy = qEnvironmentVariable("KORVEL_FILLING_COPY");
    if (copy.isEmpty() || !QFile::exists(copy)) {
        state.SkipWithError("KORVEL_FILLING_COPY names no file");
        return;
    }
    const qint64 share = qEnvironmentVariableIntValue("KORVEL_FILLING_SHARE");
    QString text = qEnvironmentVariable("KORVEL_FILLING_TEXT");
    if (text.isEmpty())
        text = QStringLiteral("中山路417");
    const QString shop = g_database.path();
    g_database.close();
    const auto reopen = qScopeGuard([&] {
        g_database.close();
        g_database.open(shop, true);
    });
    RecordSet ids;
    if (!g_database.open(copy) || !ids.open(QStringLiteral("select min(ID), max(ID) from wxsj")) || !ids.next()) {
        state.SkipWithError("cannot open the copy");
        return;
    }
    const qint64 mark = share <= 0 ? std::numeric_limits<qint64>::min()
                                   : ids.integer(0) + (ids.integer(1) - ids.integer(0)) * share / 100;
    ids.close();
    if (!g_database.execute(QStringLiteral("delete from wxsj_cx_tc"))
        || !g_database.execute(QStringLiteral("insert into wxsj_cx_tc (ID) values (?)"), {mark})) {
        state.SkipWithError("cannot set the filling mark");
        return;
    }
    auto list = shown_quick_search_list(text);
    const auto counting = [&] { return list->page_to_come() || list->status_part(0)->text().contains(QStringLiteral("…")); };
    double rows_ms = 0, page_ms = 0, counted_ms = 0, turn_ms = 0, cpu_turn_ms = 0;
    for (auto _ : state) {
        g_database.forget_counts();
        const auto t0 = Clock::now();
        double cpu = thread_cpu_ms();
        list->search_repair_orders();
        auto before = Clock::now();
        turn_ms = std::chrono::duration<double, std::milli>(before - t0).count();
        cpu_turn_ms = thread_cpu_ms() - cpu;
        // A page left to a turn of its own shows the search before's rows meanwhile.
        int rows = list->page_to_come() ? 0 : list->grid()->rowCount() - 1;
        rows_ms = rows > 0 ? turn_ms : 0;
        page_ms = turn_ms;
        do {
            cpu = thread_cpu_ms();
            QCoreApplication::processEvents();
            const auto after = Clock::now();
            turn_ms = std::max(turn_ms, std::chrono::duration<double, std::milli>(after - before).count());
            cpu_turn_ms = std::max(cpu_turn_ms, thread_cpu_ms() - cpu);
            before = after;
            const int shown = list->grid()->rowCount() - 1;
            if (shown != rows) {
                const double at = std::chrono::duration<double, std::milli>(after - t0).count();
                if (rows <= 0)
                    rows_ms = at;
                page_ms = at;
                rows = shown;
            }
        } while (counting());
        counted_ms = std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
        state.counters["rows"] = rows;
    }
    list.reset();
    g_database.execute(QStringLiteral("delete from wxsj_cx_tc"));
    state.counters["ms_rows"] = rows_ms;
    state.counters["ms_page"] = page_ms;
    state.counters["ms_counted"] = counted_ms;
    state.counters["ms_turn"] = turn_ms;
    state.counters["cpu_ms_turn"] = cpu_turn_ms;
}

BENCHMARK(BM_search)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_quick_search_repeated)->DenseRange(0, 10)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_quick_search_to_last_page)->Arg(4)->Arg(5)->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_last_page)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_quick_search)->DenseRange(0, 26)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_quick_search_cold)->DenseRange(0, 26)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_quick_search_next_page)->Arg(2)->Arg(4)->Arg(6)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    const QString child = qEnvironmentVariable("KORVEL_BENCH_CHILD");
    if (child.startsWith(QLatin1String("quick:"))) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
        QApplication app(argc, argv);
        // The count without the index's pages named ahead ("off"), or with
        // the quick-search index's alone ("cx"), to compare.
        const QString index_hints = qEnvironmentVariable("KORVEL_BENCH_INDEX_HINTS");
        SlicedCount::set_index_hinted(index_hints != QLatin1String("off"));
        SlicedCount::set_kind_index_hinted(index_hints != QLatin1String("cx"));
        return run_quick_search_child(child.mid(6).toInt());
    }
    if (qEnvironmentVariableIsSet("KORVEL_FILLING_COPY"))
        benchmark::RegisterBenchmark("BM_quick_search_while_filling", BM_quick_search_while_filling)
            ->Iterations(1)
            ->Unit(benchmark::kMillisecond);
    return run_shop_window_benchmarks(
        argc, argv, [] { std::printf("repair orders in the two states: %d\n", matching_orders()); },
        [](const BenchCounters& counters) {
            for (const auto& [name, c] : counters) {
                if (name.rfind("BM_quick_search_while_filling", 0) == 0) {
                    std::printf("a search while the index is filled (%.0f rows): first rows after %.0f ms, the page "
                                "whole after %.0f ms, count final after %.0f ms, longest turn %.0f ms (%.0f ms CPU)\n",
                                c.at("rows").value, c.at("ms_rows").value, c.at("ms_page").value,
                                c.at("ms_counted").value, c.at("ms_turn").value, c.at("cpu_ms_turn").value);
                    continue;
                }
                if (name.rfind("BM_quick_search_next_page/", 0) == 0) {
                    std::printf("下页 within the quick search for %s: %.0f ms, %.2fx the bare page query\n",
                                kQuickWhat[std::stoi(name.substr(name.find('/') + 1))], c.at("ms").value,
                                c.at("x_bare").value);
                    continue;
                }
                if (name.rfind("BM_quick_search/", 0) == 0) {
                    std::printf("first quick search for %s (%d rows of %.0f): page %.0f ms; count final and every "
                                "row written after %.0f ms, %.2fx the bare indexed search (%.0f ms CPU), longest turn %.0f ms\n",
                                kQuickWhat[std::stoi(name.substr(name.find('/') + 1))],
                                static_cast<int>(c.at("rows").value), c.at("total").value, c.at("ms").value,
                                c.at("ms_counted").value, c.at("x_bare").value, c.at("cpu_ms").value,
                                c.at("ms_turn").value);
                    continue;
                }
                if (name.rfind("BM_quick_search_repeated/", 0) == 0) {
                    std::printf("\"%s\" searched again in the same window: page in a turn of %.0f ms, longest turn "
                                "%.0f ms, %.0f ms CPU\n",
                                kRepeatedTexts[std::stoi(name.substr(name.find('/') + 1))], c.at("ms").value,
                                c.at("ms_turn").value, c.at("cpu_ms").value);
                    continue;
                }
                if (name.rfind("BM_quick_search_to_last_page/", 0) == 0) {
                    std::printf("下页 through \"%s\" to its last page (%.0f pages): longest turn %.0f ms, at most "
                                "%.0f ms CPU a click (the worst on page %.0f)\n",
                                kRepeatedTexts[std::stoi(name.substr(name.find('/') + 1))], c.at("pages").value,
                                c.at("ms_turn").value, c.at("cpu_ms").value, c.at("worst_page").value);
                    continue;
                }
                if (name.rfind("BM_quick_search_cold/", 0) == 0) {
                    std::printf("first search of a process for %s (%.0f matches): page %.0f ms, count final after "
                                "%.0f ms (%.0f ms CPU), longest turn %.0f ms\n",
                                kQuickWhat[std::stoi(name.substr(name.find('/') + 1))], c.at("total").value,
                                c.at("ms").value, c.at("ms_counted").value, c.at("cpu_ms").value,
                                c.at("ms_turn").value);
                    continue;
                }
                const char* what = name == "BM_search/0"   ? "first 500-row page, two states (count, page and sums)"
                                   : name == "BM_search/1" ? "first 500-row page, no state (count, page and sums)"
                                                           : "last 500-row page, two states (count and page)";
                std::printf("%s: %.0f ms, %.2fx the bare SQL\n", what, c.at("ms").value, c.at("x_bare").value);
            }
        });
}
