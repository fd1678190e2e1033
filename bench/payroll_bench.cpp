// The payroll sheet of one month on a large shop with 50 staff: schemes with
// counter and repairman lines, repairmen's commissions on the month's orders
// (some shared by two repairmen), punches with deductions and complaints with
// penalties. build_payroll_rows against the bare SQL the sheet needs: the
// staff, the month's orders, complaints and punches, and per person the scheme
// lines and, for counter staff, the month's orders and part lines. The
// window's road too: 开始核算, the sheet built between events and every row
// written, against the same SQL and the rows written into a grid.

#include "app_frame/session.h"
#include "bench/bench_session.h"
#include "bench/ratio_reporter.h"
#include "app_frame/data_grid.h"
#include "app_frame/datetime.h"
#include "staff/payroll_sheet.h"
#include "staff/payroll_window.h"
#include "storage/database.h"

#include <QCoreApplication>
#include <QDate>
#include <QDeadlineTimer>
#include <QLineEdit>

#include <benchmark/benchmark.h>

#include <cstdio>

namespace {

const QString kYear = QStringLiteral("2025");
const QString kMonth = QStringLiteral("12");
const QString kField = QStringLiteral("WGRQ");
constexpr int kStaff = 50;

int query_count()
{
    RecordSet rs;
    if (rs.open(QStringLiteral("select count(*) from ygsj")) && rs.next())
        return static_cast<int>(rs.number(0));
    return 0;
}

bool prepare_shop()
{
    if (!g_database.begin_transaction())
        return false;
    bool ok = true;
    const auto run = [&](const QString& sql, const QVariantList& params = {}) {
        ok = ok && g_database.execute(sql, params);
    };
    const int staff = query_count();
    for (int i = staff; i < kStaff; ++i)
        run(QStringLiteral("insert into ygsj (BH, MC, XS, CZY, JBGZ) values (?, ?, '假', '假', '2500')"),
            {QStringLiteral("B%1").arg(i, 3, 10, QLatin1Char('0')), QStringLiteral("员工%1").arg(i)});
    run(QStringLiteral("update ygsj set JBGZ='3000' where JBGZ is null or JBGZ=''"));
    // One scheme with a counter line and a repairman line for every other person.
    run(QStringLiteral("insert into tcgs (BH, MC) values ('0', '标准方案')"));
    const QString scheme = QString::number(g_database.last_insert_id());
    run(QStringLiteral("insert into tcgs (BH, MC, GSMX) values (?, '', ?)"),
        {scheme, QStringLiteral("<不用此项目><不用此项目><不用此项目><不用此项目><1><维修员><收用户费>×10%")});
    run(QStringLiteral("insert into tcgs (BH, MC, GSMX) values (?, '', ?)"),
        {scheme, QStringLiteral("<不用此项目><不用此项目><不用此项目><不用此项目><1><受理员_维修><收用户费>×2%+<检查费>×5%+"
                                "<配件利润>×10%")});
    run(QStringLiteral("update ygsj set TCID=? where ID % 2 = 0"), {scheme});
    // Repairmen's commissions on the orders of the month; every third shared.
    run(QStringLiteral("update wxsj set WXYTC='25', WXYQTTC='5' where KID='1' and WGRQ>='2025-11-20'"));
    run(QStringLiteral("update wxsj set WXYID=WXYID||' '||((ID % 40) + 2),"
                       " WXYTC='20 15', WXYQTTC='3' where KID='1' and WGRQ>='2025-11-20' and ID % 3 = 0"));
    // Punches of every working day, a late one now and then; complaints.
    for (int day = 1; day <= 31; ++day) {
        const QString date = QStringLiteral("2025-12-%1").arg(day, 2, 10, QLatin1Char('0'));
        run(QStringLiteral("insert into kqdk (YGID, RQ, SJ, LX, BC, JE) select ID, ?, '07:05', '上班', '早班', "
                           "case when (ID + ?) % 7 = 0 then -20 else '' end from ygsj"),
            {date, day});
        run(QStringLiteral("insert into kqdk (YGID, RQ, SJ, LX, BC, JE) select ID, ?, '17:00', '下班', '早班', '' from ygsj"),
            {date});
        run(QStringLiteral("insert into ts (KID, RQ, CHYGID, CHMX, CHHJ) select '35', ?, ID||' '||(ID+1), '30 20', 50 "
                           "from ygsj where ID % 9 = ?"),
            {date + QStringLiteral(" 10:00"), day % 9});
    }
    return ok && g_database.commit_transaction();
}

void bare_payroll_sql()
{
    const PayPeriod period = compute_pay_period(kYear, kMonth, g_settings[25]);
    const QVariantList range{period.from + QStringLiteral(" 00:00"), period.to + QStringLiteral(" 23:59")};
    const QVariantList month{QStringLiteral("2025-12-01 00:00"), QStringLiteral("2025-12-31 23:59")};
    run_bare_sql(QStringLiteral("select ID,BH,MC,JBGZ from ygsj where XS<>'真'"));
    run_bare_sql(QStringLiteral("select WXYID,WXYTC,WXYQTTC from wxsj where WGRQ>=? and WGRQ<=? and KID ='1'"), range);
    run_bare_sql(QStringLiteral("select CHYGID,CHMX from ts where RQ>=? and RQ<=?"), range);
    run_bare_sql(QStringLiteral("select YGID,JE from kqdk where RQ>=? and RQ<=?"), {period.from, range[1]});
    RecordSet staff;
    staff.open(QStringLiteral("select ID,TCID from ygsj where XS<>'真'"));
    while (staff.next()) {
        const QString id = staff.text(0);
        run_bare_sql(QStringLiteral("select id,TCID from ygsj where ID =?"), {id});
        const QString scheme = staff.text(1);
        if (!(text_to_number(scheme) > 0))
            continue;
        run_bare_sql(QStringLiteral("select GSMX from tcgs where BH=? and BH<>'0' order by ID"), {scheme});
        run_bare_sql(QStringLiteral("select HJJE, JCF, CLF from wxsj where WGRQ>=? and WGRQ<=? and YGID=? and KID=?"),
                     {month[0], month[1], id, QStringLiteral("1")});
        run_bare_sql(QStringLiteral("select DJ, SL, (select Price from pjkc where pjkc.PJID=wxmx.PJID and "
                                    "pjkc.KFID=wxmx.KFID order by ID limit 1) as Cost "
                                    "from wxmx where RQ>=? and RQ<=? and YGID=? and KID=?"),
                     {month[0], month[1], id, QStringLiteral("1")});
    }
}

void BM_build_payroll_rows(benchmark::State& state)
{
    const PayPeriod period = compute_pay_period(kYear, kMonth, g_settings[25]);
    std::size_t rows = 0;
    compare_with_bare(
        state,
        [&] {
            const auto sheet = build_payroll_rows(period, kField, kYear, kMonth);
            rows = sheet ? sheet->size() : 0;
            return sheet && sheet->size() >= kStaff;
        },
        [] { bare_payroll_sql(); });
    state.counters["rows"] = static_cast<double>(rows);
}

BENCHMARK(BM_build_payroll_rows)->Unit(benchmark::kMillisecond);

// The window's road: 开始核算 with the sheet built between events, up to every
// row written into the sheet and the totals shown, against the bare SQL and
// the same rows written into a grid.
void BM_payroll_window(benchmark::State& state)
{
    g_business_date = make_datetime(QDate(2026, 1, 31));
    PayrollWindow window;
    window.year_box()->setText(kYear);
    window.month_box()->setText(kMonth);
    DataGrid grid;
    grid.reset_columns(kPayrollColumns);
    int rows = 0;
    compare_with_bare(
        state,
        [&] {
            window.start_payroll();
            for (QDeadlineTimer deadline(60000); window.building() && !deadline.hasExpired();)
                QCoreApplication::processEvents();
            rows = window.grid()->last_row();
            return !window.building() && rows >= kStaff && !window.total_box()->text().isEmpty();
        },
        [&] {
            bare_payroll_sql();
            show_bare_rows(grid,
                           QStringLiteral("select BH,MC,JBGZ,'','','','','','','','','',ID from ygsj where XS<>'真'"));
        },
        {}, false);
    state.counters["rows"] = static_cast<double>(rows);
}

BENCHMARK(BM_payroll_window)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    return run_writable_shop_window_benchmarks(argc, argv, "prepare the payroll month", prepare_shop,
                                        [](const BenchCounters& counters) {
                                            for (const auto& [name, c] : counters)
                                                std::printf("%s, one month of %d staff: %.2fx the bare SQL\n",
                                                            name.c_str(), static_cast<int>(c.at("rows").value),
                                                            c.at("x_bare").value);
                                        });
}
