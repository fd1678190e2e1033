/*
 * Tests for the monthly payroll flow, from building a sheet to booking it and querying it back. A
 * sheet is built from orders, penalties and clock-in records, recomputed, and then saved as one
 * salary document with its lines and two opposite ledger rows. The fixture seeds staff, orders and
 * punches into the test database. Each test then drives either the free functions or the payroll
 * and query windows, and checks the stored rows and the prompts that were shown. Saves take a
 * confirmation callback, so a test can answer the re-save question. Several tests race a second
 * window or connection against that question or against the write lock.
 */
#include "app_frame/balloon_tip.h"
#include "app_frame/data_grid.h"
#include "app_frame/module_registry.h"
#include "app_frame/session.h"
#include "app_frame/tests/support/meanwhile_prompts.h"
#include "attendance_fixture.h"
#include "documents/posting_invariants.h"
#include "staff/attendance_sheet_rules.h"
#include "staff/clock_in_rules.h"
#include "staff/payroll_query.h"
#include "staff/payroll_query_window.h"
#include "staff/payroll_sheet.h"
#include "staff/payroll_window.h"
#include "staff/salary_document.h"
#include "staff/staff_windows.h"

#include <QComboBox>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>

namespace {

const QString kCash = QStringLiteral("283");  // 现金, a leaf cash account of the shipped database

// The fixture extends the attendance fixture. Its helpers insert staff, orders and sheets
// directly, so each test starts from known rows and fixed global settings rather than from
// whatever the shared setup left behind.
class PayrollTest : public AttendanceTest {
protected:
    void SetUp() override
    {
        // The base setup runs first, because the assignments below overwrite globals that it may
        // have set. The business date of 2024-03-31 lets February and March payrolls pass the "not
        // in the future" check.
        AttendanceTest::SetUp();
        g_business_date = make_datetime(QDate(2024, 3, 31));
        g_operator_id = QStringLiteral("1");
        g_operator_name = QStringLiteral("系统管理员");
        g_settings[14] = QStringLiteral("2");
        // An empty value here means no cut-off day, so periods cover the calendar month. The
        // window test expects 2024-02-01 to 2024-02-29. The query-window test sets "25" and gets
        // 26th-to-25th periods.
        g_settings[25] = QString();
    }
    // Sets the base salary column after the generic staff insert. Rows built for this person
    // therefore start from that base instead of an empty one.
    QString add_paid_staff(const QString& number, const QString& name, const QString& base)
    {
        const QString id = add_staff(number, name);
        exec(QStringLiteral("update ygsj set JBGZ=? where ID=?"), {base, id});
        return id;
    }
    void add_order(const QString& finished, const QString& ids, const QString& commissions,
                   const QString& others = QString(), const QString& names = QString())
    {
        // The same timestamp fills the order, dispatch and finish dates, so the order falls in the
        // period whichever date column the payroll reads. Staff IDs and commission amounts are
        // space-separated lists that pair up by position.
        exec(QStringLiteral("insert into wxsj (KID, BH, RQ, PGRQ, WGRQ, WXYID, WXYTC, WXYQTTC, WXYXM) "
                            "values ('1', 'WX001', ?, ?, ?, ?, ?, ?, ?)"),
             {finished, finished, finished, ids, commissions, others, names});
    }
    // Builds a row the same way a grid row would be read. Placeholder number and name come first,
    // then the given cells from the base column on, then blank padding, then the staff ID in the
    // last column.
    static PayrollRow row(const QString& id, std::initializer_list<const char*> cells)
    {
        QStringList texts{QStringLiteral("001"), QStringLiteral("张三")};
        for (const char* c : cells)
            texts << QString::fromUtf8(c);
        // The padding keeps the ID in the last column whatever number of cells a test passes. If
        // it were missing, from_cells would read an amount as the ID.
        while (texts.size() < kPayrollColumns - 1)
            texts << QString();
        texts << id;
        return PayrollRow::from_cells(texts);
    }
    SalarySheet sheet(std::vector<PayrollRow> rows, const QString& month = QStringLiteral("02"))
    {
        // A February 2024 sheet booked against the cash account. Its date field is WGRQ, which the
        // save stores in the header's JSFS column, as the first-save test checks.
        return SalarySheet{QStringLiteral("2024"), month, kCash, QStringLiteral("二月工资"), QStringLiteral("WGRQ"),
                           std::move(rows)};
    }
    // The start button's sheet, built between events, waited for.
    static void start_and_wait(PayrollWindow& w)
    {
        w.start_payroll();
        // Building runs between events, so the wait spins the event loop until it ends. The limit
        // of 60000 milliseconds only keeps a hung build from blocking the suite.
        ASSERT_TRUE(QTest::qWaitFor([&w] { return !w.building(); }, 60000));
    }
    QString count(const QString& table, const QString& condition = QStringLiteral("1"))
    {
        // Returns the count as text, because query_text returns strings. The callers compare it
        // with string literals.
        return query_text(QStringLiteral("select count(*) from %1 where %2").arg(table, condition));
    }
};

TEST_F(PayrollTest, pay_period_follows_the_cutoff_day)
{
    struct Case {
        const char *year, *month, *cutoff, *from, *to;
    };
    // Each case is year, month, cut-off, expected start and expected end. With cut-off 25, March
    // runs from 2024-02-26 to 2024-03-25, and January reaches back into December. Cut-off 28 in
    // February, 0 or empty all give the whole calendar month. A one-digit month is padded. Month
    // 13 yields impossible dates, which the check below rejects.
    const Case cases[] = {
        {"2024", "03", "25", "2024-02-26", "2024-03-25"},
        {"2024", "01", "25", "2023-12-26", "2024-01-25"},
        {"2024", "03", "27", "2024-02-28", "2024-03-27"},
        {"2024", "02", "28", "2024-02-01", "2024-02-29"},
        {"2024", "02", "0", "2024-02-01", "2024-02-29"},
        {"2024", "02", "", "2024-02-01", "2024-02-29"},
        {"2023", "2", "", "2023-02-01", "2023-02-28"},
        {"2024", "13", "", "2024-13-01", "2024-13-00"},
    };
    for (const Case& c : cases) {
        const PayPeriod p = compute_pay_period(c.year, c.month, c.cutoff);
        EXPECT_EQ(p.from, c.from) << c.month << " " << c.cutoff;
        EXPECT_EQ(p.to, c.to) << c.month << " " << c.cutoff;
    }
    EXPECT_EQ(compute_pay_period("2024", "03", "25").label(), QStringLiteral("日期段：2024-02-26 至 2024-03-25"));
}

TEST_F(PayrollTest, start_refuses_later_months_and_invalid_dates)
{
    // A period is accepted only if its end does not pass the business date of 2024-03-31. March
    // with cut-off 25 ends on 2024-03-25 and passes. April fails with the future-date message, and
    // the impossible month-13 dates fail with the date-error message.
    EXPECT_EQ(check_pay_period(compute_pay_period("2023", "12", ""), g_business_date), QString());
    EXPECT_EQ(check_pay_period(compute_pay_period("2024", "03", "25"), g_business_date), QString());
    EXPECT_EQ(check_pay_period(compute_pay_period("2024", "04", ""), g_business_date),
              QStringLiteral("日期设置超过现在时间！"));
    EXPECT_EQ(check_pay_period(compute_pay_period("2024", "13", ""), g_business_date), QStringLiteral("日期设置错误！"));

    // The setting picks the date column: "1" gives RQ and "3" gives FJRQ. An unknown code keeps
    // the current field. With no setting and no field, the result is WGRQ.
    EXPECT_EQ(choose_payroll_date_field("1", ""), QStringLiteral("RQ"));
    EXPECT_EQ(choose_payroll_date_field("3", "RQ"), QStringLiteral("FJRQ"));
    EXPECT_EQ(choose_payroll_date_field("x", "RQ"), QStringLiteral("RQ"));
    EXPECT_EQ(choose_payroll_date_field("", ""), QStringLiteral("WGRQ"));
}

TEST_F(PayrollTest, sheet_adds_commissions_penalties_and_attendance_of_the_period)
{
    const QString five = add_paid_staff("005", "王五", "3000");
    const QString eight = add_paid_staff("008", "赵八", "2500");
    add_staff("009", "离职者", QStringLiteral("真"));
    add_order("2024-02-10 10:00", five + " " + eight, "30");              // no second commission item
    add_order("2024-02-29 23:59", five + " " + five, "10 20", "1 2");      // one ID twice
    add_order("2024-03-01 00:00", five, "999");                            // outside the month
    exec("insert into ts (KID, RQ, CHYGID, CHMX) values ('35', '2024-02-05 09:00', ?, '15 5')", {eight + " " + five});
    exec("insert into kqdk (YGID, RQ, SJ, LX, BC, JE) values (?, '2024-02-06', '07:25', '上班', '早班', -20)", {five});
    exec("insert into kqdk (YGID, RQ, SJ, LX, BC, JE) values (?, '2024-02-07', '07:00', '上班', '早班', '')", {five});

    // Worked figures for 王五. The first order lists two IDs but only one commission, so he gets 30
    // and 赵八 gets 0.00. The second order names him twice, giving 10+20=30 commission and 1+2=3
    // other. The March order falls outside the period. The penalty row pairs IDs and amounts by
    // position: 赵八 15 and 王五 5. The blank clock-in amount adds nothing to attendance.
    const auto rows = build_payroll_rows(compute_pay_period("2024", "02", ""), "WGRQ", "2024", "02");
    ASSERT_TRUE(rows);
    ASSERT_EQ(rows->size(), 2u + 1u);  // the built-in administrator, 王五, 赵八; not who has left
    const PayrollRow& w = (*rows)[1];
    const PayrollRow& z = (*rows)[2];
    EXPECT_EQ(w.name, QStringLiteral("王五"));
    EXPECT_EQ(w.base, QStringLiteral("3000.00"));
    EXPECT_EQ(w.commission, QStringLiteral("60.00"));
    EXPECT_EQ(w.other, QStringLiteral("3.00"));
    EXPECT_EQ(w.attendance, QStringLiteral("-20.00"));
    EXPECT_EQ(w.penalty, QStringLiteral("5.00"));
    // 3000 + 60 + 3 - 20 - 5 = 3038. Commission and other are added, attendance is already
    // negative, and the penalty is subtracted.
    EXPECT_EQ(w.total, QStringLiteral("3038.00"));
    // 3000 - 20 - 5 = 2975, the same sum without commission and other.
    EXPECT_EQ(w.without, QStringLiteral("2975.00"));
    EXPECT_EQ(z.commission, QStringLiteral("0.00"));
    EXPECT_EQ(z.penalty, QStringLiteral("15.00"));
    EXPECT_EQ((*rows)[0].penalty, QString());  // no penalty: the cell stays empty
    EXPECT_TRUE(prompts->texts().isEmpty());
}

TEST_F(PayrollTest, a_punch_on_the_first_day_counts_in_sheet_document_and_query)
{
    // kqdk.RQ holds the day alone: the first day of the period counts like any other.
    const QString five = add_paid_staff("005", "王五", "3000");
    exec("insert into kqdk (YGID, RQ, SJ, LX, BC, JE) values (?, '2024-02-01', '07:25', '上班', '早班', -20)", {five});
    exec("insert into kqdk (YGID, RQ, SJ, LX, BC, JE) values (?, '2024-02-29', '17:00', '下班', '早班', -5)", {five});
    exec("insert into kqdk (YGID, RQ, SJ, LX, BC, JE) values (?, '2024-01-31', '07:40', '上班', '早班', -7)", {five});
    exec("insert into kqdk (YGID, RQ, SJ, LX, BC, JE) values (?, '2024-03-01', '07:40', '上班', '早班', -9)", {five});

    // February with no cut-off runs from 02-01 to 02-29. The punches on 01-31 and 03-01 fall
    // outside it, so only -20 and -5 count.
    const auto rows = build_payroll_rows(compute_pay_period("2024", "02", ""), "WGRQ", "2024", "02");
    ASSERT_TRUE(rows);
    ASSERT_EQ(rows->size(), 2u);
    const PayrollRow& w = (*rows)[1];
    EXPECT_EQ(w.attendance, QStringLiteral("-25.00"));
    EXPECT_EQ(w.total, QStringLiteral("2975.00"));

    auto s = sheet(*rows);
    // The callback stands in for the re-save question. There is no earlier document, so its answer
    // does not matter here.
    ASSERT_EQ(save_payroll(s, [] { return true; }), SalarySaveResult::Saved);
    const QString id = salary_document_id("202402");
    EXPECT_EQ(query_text("select KQKK||'|'||HJ from gzmx where YGID=?", {five}), QStringLiteral("-25|2975"));
    EXPECT_EQ(query_text("select HJJE from wxsj where ID=?", {id}), QStringLiteral("2975"));
    // The two ledger rows are equal and opposite, -2975 and 2975, so the document nets to zero.
    EXPECT_EQ(query_text("select group_concat(JE, ' ') from djfygl where DJID=? order by ID", {id}),
              QStringLiteral("-2975 2975"));

    // The payroll query lists the same deductions as the sheet counted.
    const auto deductions = payroll_attendance_rows(five, "2024", "02");
    ASSERT_TRUE(deductions);
    double sum = 0;
    for (const QStringList& d : *deductions)
        sum += d[4].toDouble();
    EXPECT_EQ(deductions->size(), 2u);
    EXPECT_DOUBLE_EQ(sum, -25);
}

// The program left on since the 14th; the clock reads the 15th. Each punch is
// measured against the 15th's shift and filed under the 15th, and the
// attendance sheet, the payroll and the books take the one figure.
TEST_F(PayrollTest, a_punch_the_next_morning_counts_on_its_day_alike_in_sheet_payroll_and_books)
{
    // Each shift is a name, a start, an end and a grace in minutes. Each bracket is a lateness
    // range in minutes and its deduction.
    add_shift(QStringLiteral("早班"), QStringLiteral("05:20"), QStringLiteral("13:00"), QStringLiteral("5"));
    add_shift(QStringLiteral("白班"), QStringLiteral("08:00"), QStringLiteral("17:00"), QStringLiteral("10"));
    add_bracket(QStringLiteral("迟到"), QStringLiteral("1"), QStringLiteral("10"), QStringLiteral("5"));
    add_bracket(QStringLiteral("迟到"), QStringLiteral("11"), QStringLiteral("20"), QStringLiteral("10"));
    add_bracket(QStringLiteral("迟到"), QStringLiteral("21"), QStringLiteral("100000"), QStringLiteral("30"));
    const QString late = add_paid_staff("005", "王五", "3000");
    const QString early = add_paid_staff("008", "赵八", "2500");
    // The business date is still the 14th while the punches are stamped on the 15th. The punch is
    // filed by its clock day, not by the business date.
    const DateTime business = make_datetime(QDate(2024, 2, 14));
    const auto shifts = load_shift_rows();
    ASSERT_TRUE(shifts);
    // 05:39 against a 05:20 start with 5 minutes' grace gives 19 - 5 = 14 minutes late. That falls
    // in the 11-20 bracket, so the amount is -10.
    ASSERT_EQ(record_punch(late, QStringLiteral("早班"), QStringLiteral("上班"), *shifts, at(QDate(2024, 2, 15), 5, 39),
                           business),
              PunchResult::Stored);
    // Arriving at 06:00 for an 08:00 shift counts as on time, so the row is stored with an empty
    // amount.
    ASSERT_EQ(record_punch(early, QStringLiteral("白班"), QStringLiteral("上班"), *shifts, at(QDate(2024, 2, 15), 6, 0),
                           business),
              PunchResult::Stored);
    EXPECT_EQ(query_text("select group_concat(YGID||':'||RQ||' '||SJ||':'||JE, ' ') from kqdk"),
              late + QStringLiteral(":2024-02-15 05:39:-10 ") + early + QStringLiteral(":2024-02-15 06:00:"));

    // 员工考勤表: 14 minutes late, once; two hours early is on time.
    const auto summary = build_attendance_summary({{late, QStringLiteral("王五")}, {early, QStringLiteral("赵八")}},
                                                  QDate(2024, 2, 1), QDate(2024, 2, 29));
    ASSERT_EQ(summary.size(), 2u);
    EXPECT_EQ(summary[0].late_count, 1);
    EXPECT_EQ(summary[0].late_minutes, 14);
    EXPECT_EQ(summary[1].late_count, 0);
    EXPECT_EQ(summary[1].late_minutes, 0);

    // The payroll of February and the document it books.
    g_business_date = make_datetime(QDate(2024, 3, 31));
    // The business date moves to March 31, so February is no longer in the future for
    // check_pay_period. The attendance itself was already filed under February 15.
    auto rows = build_payroll_rows(compute_pay_period("2024", "02", ""), "WGRQ", "2024", "02");
    ASSERT_TRUE(rows);
    std::vector<PayrollRow> paid;
    for (const PayrollRow& r : *rows)
        if (r.staff_id == late || r.staff_id == early)
            paid.push_back(r);
    ASSERT_EQ(paid.size(), 2u);
    EXPECT_EQ(paid[0].attendance, QStringLiteral("-10.00"));
    EXPECT_EQ(paid[0].total, QStringLiteral("2990.00"));
    EXPECT_EQ(paid[1].attendance, QStringLiteral("0.00"));
    EXPECT_EQ(paid[1].total, QStringLiteral("2500.00"));
    auto s = sheet(paid);
    ASSERT_EQ(save_payroll(s, [] { return true; }), SalarySaveResult::Saved);
    const QString id = salary_document_id("202402");
    EXPECT_EQ(query_text("select group_concat(YGID||':'||KQKK||':'||HJ, ' ') from gzmx where DJID=?", {id}),
              late + QStringLiteral(":-10:2990 ") + early + QStringLiteral(":0:2500"));
    // 2990 + 2500 = 5490. Account 283 takes the negative row and 257 the positive one, and the
    // invariant checker then finds nothing to report.
    EXPECT_EQ(query_text("select HJJE from wxsj where ID=?", {id}), QStringLiteral("5490"));
    EXPECT_EQ(query_text("select group_concat(ZHID||':'||JE, ' ') from djfygl where DJID=?", {id}),
              QStringLiteral("283:-5490 257:5490"));
    EXPECT_EQ(check_posting_invariants(), QStringList());
}

TEST_F(PayrollTest, totals_add_attendance_and_subtract_penalties)
{
    // Cells from column 2: base 3000, commission 500.5, other 20, attendance -50, allowance 100,
    // an unused 0, penalty 30. The total is 3000 + 500.5 + 20 - 50 + 100 - 30 = 3540.5. The
    // "without" figure is 3000 - 50 + 100 - 30 = 3020. In the second row, "abc" and the blank
    // cells count as zero.
    std::vector<PayrollRow> rows{row("1", {"3000", "500.5", "20", "-50", "100", "0", "30"}),
                                 row("2", {"1000.00", "0.00", "0.00", "0.00", "abc", "", ""})};
    // The function rewrites each row's total and "without" cells in place and also returns the
    // column sums.
    const PayrollTotals totals = recompute_payroll_totals(rows);
    EXPECT_EQ(rows[0].total, QStringLiteral("3540.50"));
    EXPECT_EQ(rows[0].without, QStringLiteral("3020.00"));
    EXPECT_EQ(rows[1].total, QStringLiteral("1000.00"));
    EXPECT_DOUBLE_EQ(totals.total, 4540.5);
    EXPECT_DOUBLE_EQ(totals.without, 4020.0);
    // Cents survive above a million.
    std::vector<PayrollRow> big{row("1", {"1234567.89", "0.01"})};
    // 1234567.89 + 0.01 must come out as exactly 1234567.90, with no floating-point drift in the
    // formatted cents.
    EXPECT_DOUBLE_EQ(recompute_payroll_totals(big).total, 1234567.90);
}

TEST_F(PayrollTest, key_and_document_date)
{
    // The key trims both parts and pads the month to two digits.
    EXPECT_EQ(salary_period_key("2024", "3"), QStringLiteral("202403"));
    EXPECT_EQ(salary_period_key(" 2024", "12 "), QStringLiteral("202412"));
    EXPECT_EQ(salary_period_key("2024", "1"), QStringLiteral("202401"));
    // The document date is the last day of the salary month, or the business date when that comes
    // earlier. In March 2024, the 5th is earlier than the 31st, so the key gives 2024-03-05.
    EXPECT_EQ(salary_document_date("202402", g_business_date), QStringLiteral("2024-02-29"));
    EXPECT_EQ(salary_document_date("202403", g_business_date), QStringLiteral("2024-03-31"));
    EXPECT_EQ(salary_document_date("202403", make_datetime(QDate(2024, 3, 5))), QStringLiteral("2024-03-05"));
}

TEST_F(PayrollTest, first_save_writes_header_lines_and_opposite_ledger_rows)
{
    const QString a = add_paid_staff("005", "王五", "3000");
    // The second row belongs to the built-in administrator with base 0. The document total is
    // therefore 12000 + 345.5 = 12345.5 alone. The "好" lands in the remark column, which is column
    // 9.
    auto s = sheet({row(a, {"12000", "345.5", "0", "0", "", "", "", "好"}), row("1", {"0"})});
    EXPECT_EQ(save_payroll(s, [] { return true; }), SalarySaveResult::Saved);
    EXPECT_EQ(prompts->texts(), QStringList{QStringLiteral("数据保存成功！")});
    const QString id = salary_document_id("202402");
    ASSERT_FALSE(id.isEmpty());
    // The header stores the key as BH and as the tilde-wrapped SH. It also stores the total, the
    // month-end date, the chosen account, the date field in JSFS and the sheet's remark in BZ.
    EXPECT_EQ(query_text("select BH||'|'||SH||'|'||KID||'|'||HJJE||'|'||RQ||'|'||ZHID||'|'||JSFS||'|'||BZ from wxsj "
                         "where ID=?", {id}),
              QStringLiteral("202402|~202402~|39|12345.5|2024-02-29|283|WGRQ|二月工资"));
    EXPECT_EQ(count("gzmx", "YF='202402' and DJID='" + id + "'"), QStringLiteral("2"));
    EXPECT_EQ(query_text("select BZ||'|'||HJ from gzmx where YGID=?", {a}), QStringLiteral("好|12345.5"));
    // Both ledger rows carry the document's KID. In their YGID column they hold the operator name
    // set up in the fixture.
    EXPECT_EQ(query_text("select group_concat(ZHID||':'||JE||':'||KID||':'||YGID, ' ') from djfygl where DJID=?", {id}),
              QStringLiteral("283:-12345.5:39:系统管理员 257:12345.5:39:系统管理员"));
    EXPECT_EQ(query_text("select count(*) from czjl where SZ like '保存工资核算单据%'"), QStringLiteral("1"));
    // The salary moves no running balance, and the checker agrees.
    EXPECT_EQ(query_text("select YE from kjkm where ID=283"), QStringLiteral("0"));
    EXPECT_EQ(check_posting_invariants(), QStringList());
}

TEST_F(PayrollTest, resave_replaces_lines_and_ledger_rows_or_changes_nothing)
{
    const QString a = add_paid_staff("005", "王五", "3000");
    auto first = sheet({row(a, {"3000"}), row("1", {"100"})});
    ASSERT_EQ(save_payroll(first, [] { return true; }), SalarySaveResult::Saved);
    const QString id = salary_document_id("202402");
    // Stamps a creator name and creation date onto the header so the resave can be checked for
    // keeping them.
    exec("update wxsj set ZDYG='原制单人', ZDRQ='2024-02-01 08:00' where ID=?", {id});

    auto declined = sheet({row(a, {"9999"})});
    bool asked = false;
    // An existing document makes the save ask the question. Answering no must leave the earlier
    // total of 3000 + 100 = 3100 and both of its lines.
    EXPECT_EQ(save_payroll(declined, [&] { asked = true; return false; }), SalarySaveResult::Declined);
    EXPECT_TRUE(asked);
    EXPECT_EQ(query_text("select HJJE from wxsj where ID=?", {id}), QStringLiteral("3100"));
    EXPECT_EQ(count("gzmx"), QStringLiteral("2"));

    auto second = sheet({row(a, {"4000"})});
    ASSERT_EQ(save_payroll(second, [] { return true; }), SalarySaveResult::Saved);
    // The resave keeps the same document ID and the creator fields. Its lines are replaced, not
    // added to: two become one.
    EXPECT_EQ(salary_document_id("202402"), id);
    EXPECT_EQ(count("wxsj", "KID='39'"), QStringLiteral("1"));
    EXPECT_EQ(query_text("select HJJE||'|'||ZDYG||'|'||ZDRQ from wxsj where ID=?", {id}),
              QStringLiteral("4000|原制单人|2024-02-01 08:00"));
    EXPECT_EQ(count("gzmx"), QStringLiteral("1"));
    EXPECT_EQ(query_text("select group_concat(JE, ' ') from djfygl where DJID=?", {id}), QStringLiteral("-4000 4000"));
}

TEST_F(PayrollTest, a_failing_ledger_insert_leaves_the_earlier_state)
{
    const QString a = add_paid_staff("005", "王五", "3000");
    // The trigger makes the second of the two ledger inserts fail. Everything inserted before it,
    // header and lines included, must roll back.
    exec("create temp trigger fail_expense before insert on djfygl when NEW.ZHID='257' "
         "begin select raise(abort, 'refused'); end");
    auto first = sheet({row(a, {"3000"})});
    EXPECT_EQ(save_payroll(first, [] { return true; }), SalarySaveResult::Failed);
    EXPECT_EQ(count("wxsj", "KID='39'"), QStringLiteral("0"));
    EXPECT_EQ(count("gzmx"), QStringLiteral("0"));
    EXPECT_EQ(count("djfygl"), QStringLiteral("0"));
    EXPECT_FALSE(prompts->texts().contains(QStringLiteral("数据保存成功！")));
    // The failure shows the insert-error prompt and never the success prompt.
    EXPECT_TRUE(prompts->last_text().contains(QStringLiteral("数据新增出错啦！"))) << prompts->last_text().toStdString();

    exec("drop trigger fail_expense");
    ASSERT_EQ(save_payroll(first, [] { return true; }), SalarySaveResult::Saved);
    const QString id = salary_document_id("202402");
    exec("create temp trigger fail_expense before insert on djfygl when NEW.ZHID='257' "
         "begin select raise(abort, 'refused'); end");
    // The failing resave must also leave the earlier document as it was: total 3000, one line,
    // ledger -3000 and 3000.
    auto second = sheet({row(a, {"5000"}), row("1", {"1"})});
    EXPECT_EQ(save_payroll(second, [] { return true; }), SalarySaveResult::Failed);
    EXPECT_EQ(query_text("select HJJE from wxsj where ID=?", {id}), QStringLiteral("3000"));
    EXPECT_EQ(count("gzmx"), QStringLiteral("1"));
    EXPECT_EQ(query_text("select group_concat(JE, ' ') from djfygl where DJID=?", {id}), QStringLiteral("-3000 3000"));
}

TEST_F(PayrollTest, a_month_another_connection_saves_while_this_save_waits_is_asked_about_again)
{
    const QString a = add_paid_staff("005", "王五", "3000");
    // The other PC's save of February holds the write while this one starts.
    const char* other_save =
        "insert into wxsj (ID, KID, BH, SH, HJJE, ZHID) values (900, '39', '202402', '~202402~', 100, '283');"
        "insert into gzmx (YF, YGID, DJID, HJ) values ('202402', '1', '900', 100);"
        "insert into djfygl (DJID, ZHID, KID, JE) values ('900', '283', '39', -100), ('900', '257', '39', 100);";
    // The same race runs twice, once answering yes and once no. The tables are emptied first so
    // that there is no February document when this save starts.
    for (const bool replace : {false, true}) {
        SCOPED_TRACE(replace ? "replaced" : "kept");
        exec("delete from wxsj where KID='39'");
        exec("delete from gzmx");
        exec("delete from djfygl");
        auto s = sheet({row(a, {"3000"})});
        int asked = 0;
        SalarySaveResult result;
        {
            // OtherWriter opens its own connection and holds an immediate write transaction
            // containing a complete February save under ID 900. save_payroll has to wait for that
            // transaction before it can write.
            OtherWriter other(home_path(QStringLiteral("qz_data.wdb")), other_save, 400, "BEGIN IMMEDIATE");
            ASSERT_TRUE(other.holding());
            result = save_payroll(s, [&] {
                ++asked;
                return replace;
            });
        }
        // The question is asked exactly once, even though there was no document when the save
        // began. The save finds document 900 only after the other transaction commits, and it then
        // asks before touching it.
        EXPECT_EQ(asked, 1);
        EXPECT_EQ(count("wxsj", "KID='39'"), QStringLiteral("1"));
        EXPECT_EQ(salary_document_id("202402"), QStringLiteral("900"));
        if (replace) {
            // Answering yes rewrites document 900 in place instead of adding a second document for
            // the month.
            EXPECT_EQ(result, SalarySaveResult::Saved);
            EXPECT_EQ(query_text("select HJJE from wxsj where ID=900"), QStringLiteral("3000"));
            EXPECT_EQ(query_text("select group_concat(YGID||':'||HJ) from gzmx"), a + QStringLiteral(":3000"));
            EXPECT_EQ(query_text("select group_concat(JE, ' ') from djfygl"), QStringLiteral("-3000 3000"));
        } else {
            EXPECT_EQ(result, SalarySaveResult::Declined);
            EXPECT_EQ(query_text("select HJJE from wxsj where ID=900"), QStringLiteral("100"));
            EXPECT_EQ(query_text("select group_concat(JE, ' ') from djfygl"), QStringLiteral("-100 100"));
        }
        EXPECT_EQ(check_posting_invariants(), QStringList());
    }
}

TEST_F(PayrollTest, a_resave_leaves_one_document_of_a_month_saved_twice_before)
{
    const QString a = add_paid_staff("005", "王五", "3000");
    auto first = sheet({row(a, {"3000"})});
    ASSERT_EQ(save_payroll(first, [] { return true; }), SalarySaveResult::Saved);
    const QString id = salary_document_id("202402");
    // A second document of the month, as two PCs of the older program left it.
    exec("insert into wxsj (KID, BH, SH, HJJE) values ('39', '202402', '~202402~', 50)");
    const QString extra = query_text("select max(ID) from wxsj");
    exec("insert into gzmx (YF, YGID, DJID, HJ) values ('202402', ?, ?, 50)", {a, extra});
    exec("insert into djfygl (DJID, ZHID, KID, JE) values (?, '283', '39', -50), (?, '257', '39', 50)", {extra, extra});
    // The invariant checker reports the duplicate month and lists both IDs.
    EXPECT_EQ(check_posting_invariants(),
              QStringList{QStringLiteral("salary month ~202402~: 2 documents (ID %1,%2)").arg(id, extra)});

    auto again = sheet({row(a, {"3500"})});
    // The resave keeps the first document, rewrites it, and deletes the extra header together with
    // its lines and ledger rows.
    ASSERT_EQ(save_payroll(again, [] { return true; }), SalarySaveResult::Saved);
    EXPECT_EQ(query_text("select group_concat(ID) from wxsj where KID='39'"), id);
    EXPECT_EQ(query_text("select group_concat(DJID||':'||HJ) from gzmx"), id + QStringLiteral(":3500"));
    EXPECT_EQ(query_text("select count(*) from djfygl where DJID=?", {extra}), QStringLiteral("0"));
    EXPECT_EQ(check_posting_invariants(), QStringList());
}

TEST_F(PayrollTest, a_log_row_that_cannot_be_written_takes_the_save_back_with_the_error_box)
{
    const QString a = add_paid_staff("005", "王五", "3000");
    auto first = sheet({row(a, {"3000"})});
    ASSERT_EQ(save_payroll(first, [] { return true; }), SalarySaveResult::Saved);
    const QString id = salary_document_id("202402");
    // The trigger makes the operation-log insert fail, so a save whose data writes succeed must
    // still roll back as a whole.
    exec("create temp trigger fail_log before insert on czjl begin select raise(abort, 'refused'); end");
    prompts->shown.clear();
    auto second = sheet({row(a, {"5000"})});
    EXPECT_EQ(save_payroll(second, [] { return true; }), SalarySaveResult::Failed);
    // Exactly one prompt, the error box. No success message appears before it.
    ASSERT_EQ(prompts->texts().size(), 1);
    EXPECT_NE(prompts->last_text(), QStringLiteral("数据保存成功！"));
    EXPECT_EQ(query_text("select HJJE from wxsj where ID=?", {id}), QStringLiteral("3000"));
    EXPECT_EQ(query_text("select group_concat(JE, ' ') from djfygl where DJID=?", {id}), QStringLiteral("-3000 3000"));
}

TEST_F(PayrollTest, save_refuses_incomplete_sheets)
{
    struct Case {
        const char *account, *year, *month;
        SalarySaveResult result;
    };
    // A blank or whitespace-only account gives NoAccount, the year 1998 gives BadYear, and months
    // 13 and 0 give BadMonth. A sheet that passes every field check but has no rows gives NoRows
    // and shows its own prompt.
    const Case cases[] = {
        {"", "2024", "02", SalarySaveResult::NoAccount},   {" ", "2024", "02", SalarySaveResult::NoAccount},
        {"283", "1998", "02", SalarySaveResult::BadYear},  {"283", "2024", "13", SalarySaveResult::BadMonth},
        {"283", "2024", "0", SalarySaveResult::BadMonth},
    };
    for (const Case& c : cases) {
        auto s = sheet({row("1", {"1"})}, c.month);
        s.account_id = c.account;
        s.year_text = c.year;
        EXPECT_EQ(save_payroll(s, [] { return true; }), c.result) << c.account << c.year << c.month;
    }
    auto empty = sheet({});
    EXPECT_EQ(save_payroll(empty, [] { return true; }), SalarySaveResult::NoRows);
    EXPECT_EQ(prompts->texts(), QStringList{QStringLiteral("无保存工资信息！")});
    EXPECT_EQ(count("wxsj", "KID='39'"), QStringLiteral("0"));
}

TEST_F(PayrollTest, query_lists_lines_orders_and_deductions_of_a_month)
{
    const QString a = add_paid_staff("005", "王五", "3000");
    const QString b = add_paid_staff("006", "李六", "3000");
    const QString c = add_paid_staff("007", "陈七", "3000");
    const QString gone = add_paid_staff("008", "赵八", "3000");
    // The sheet total is 3000 + 50 + 2000 + 10 = 5060, the figure that list_salary_sheets reports
    // in column 1.
    auto s = sheet({row(a, {"3000", "50"}), row(b, {"2000"}), row(gone, {"10"})});
    s.date_field = QStringLiteral("RQ");  // the line's own column, whatever the setting says
    ASSERT_EQ(save_payroll(s, [] { return true; }), SalarySaveResult::Saved);
    // Deleted behind the program's back (its own delete refuses while the payroll names him).
    exec("delete from ygsj where ID=?", {gone});

    // A month with no saved document gives empty lists, not a failure. The results can therefore
    // be dereferenced directly.
    EXPECT_EQ(list_salary_sheets("202401")->size(), 0u);
    EXPECT_EQ(list_salary_lines("202401")->size(), 0u);
    const auto sheets = list_salary_sheets("202402");
    ASSERT_EQ(sheets->size(), 1u);
    EXPECT_EQ((*sheets)[0][1], QStringLiteral("5060"));
    const auto lines = list_salary_lines("202402");
    ASSERT_EQ(lines->size(), 3u);
    // Each line reads month, staff number, name, base and commission, and its last column holds
    // the staff ID.
    EXPECT_EQ((*lines)[0].mid(0, 5), (QStringList{"202402", "005", "王五", "3000.00", "50.00"}));
    // The staff row was deleted, so the number column is empty. The line itself stays listed with
    // its base of 10.00 and its ID.
    EXPECT_EQ((*lines)[2][1], QString());  // a person since deleted
    EXPECT_EQ((*lines)[2][3], QStringLiteral("10.00"));
    EXPECT_EQ((*lines)[2].last(), gone);
    EXPECT_EQ(list_salary_lines("202402", b)->size(), 1u);

    // A saved month returns the date field its document stored. An unsaved month falls back to the
    // setting code given: "3" gives FJRQ, and the unknown code "9" gives an empty string.
    EXPECT_EQ(payroll_line_date_field("202402", a, "2"), QStringLiteral("RQ"));
    EXPECT_EQ(payroll_line_date_field("202401", a, "3"), QStringLiteral("FJRQ"));
    EXPECT_EQ(payroll_line_date_field("202401", a, "9"), QString());

    // WX1 pairs three workers with only two commissions. Its dispatch at 02-03 09:00 and finish at
    // 02-04 11:30 are 26.5 hours apart. WX3 falls on March 1, so the February query leaves it out.
    exec("insert into wxsj (KID, BH, RQ, PGRQ, WGRQ, WXYID, WXYXM, WXYTC, WXYQTTC, KHXM) values "
         "('1', 'WX1', '2024-02-03 09:00', '2024-02-03 09:00', '2024-02-04 11:30', ?, '王五 李六 陈七', '10 20', '', '客户')",
         {a + " " + b + " " + c});
    exec("insert into wxsj (KID, BH, RQ, PGRQ, WGRQ, WXYID, WXYXM, WXYTC) values "
         "('1', 'WX2', '2024-02-29 23:59', '', '2024-02-29 23:59', ?, '王五', '5')", {a});
    exec("insert into wxsj (KID, BH, RQ, WXYID, WXYXM, WXYTC) values ('1', 'WX3', '2024-03-01 00:00', ?, '王五', '7')", {a});
    const auto orders_a = payroll_order_rows(a, "2024", "2", "RQ");
    ASSERT_EQ(orders_a.size(), 2u);
    EXPECT_EQ(orders_a[0][0], QStringLiteral("WX1"));
    EXPECT_EQ(orders_a[0][4], QStringLiteral("10"));
    // The duration shows whole hours only, so 26.5 hours is shown as "26 小时".
    EXPECT_EQ(orders_a[0][9], QStringLiteral("26 小时"));
    // The co-worker column lists the other names on the order with a leading space, leaving out
    // the person queried.
    EXPECT_EQ(orders_a[0][10], QStringLiteral(" 李六 陈七"));
    EXPECT_EQ(orders_a[1][9], QString());  // no dispatch date
    const auto orders_c = payroll_order_rows(c, "2024", "02", "RQ");
    ASSERT_EQ(orders_c.size(), 1u);
    EXPECT_EQ(orders_c[0][4], QString());  // the commission list is shorter
    EXPECT_EQ(orders_c[0][10], QStringLiteral(" 王五 李六"));

    exec("insert into kqdk (YGID, RQ, SJ, LX, BC, JE) values (?, '2024-02-06', '07:25', '上班', '早班', -20)", {a});
    exec("insert into kqdk (YGID, RQ, SJ, LX, BC, JE) values (?, '2024-02-07', '07:00', '上班', '早班', '')", {a});
    exec("insert into kqdk (YGID, RQ, SJ, LX, BC, JE) values (?, '2024-02-07', '07:30', '上班', '早班', -5)", {b});
    // Only 王五's rows with a non-empty amount are returned. The blank punch and 李六's deduction are
    // left out.
    const auto deductions = payroll_attendance_rows(a, "2024", "02");
    ASSERT_EQ(deductions->size(), 1u);
    EXPECT_EQ((*deductions)[0].mid(0, 5), (QStringList{"2024-02-06", "07:25", "早班", "上班", "-20"}));
}

TEST_F(PayrollTest, payroll_window_fills_recomputes_and_saves_a_month)
{
    // The business date of February 20 makes March a future month for the start button, while
    // February can still be computed.
    g_business_date = make_datetime(QDate(2024, 2, 20));
    const QString a = add_paid_staff("005", "王五", "3000");
    add_order("2024-02-10 10:00", a, "120.5");
    PayrollWindow w;
    for (const char* name : {"高级表格1", "帐户组合框", "年编辑框", "月编辑框", "加入按钮1", "计算按钮2", "保存按钮3",
                             "关闭按钮4"})
        EXPECT_NE(w.findChild<QWidget*>(QString::fromUtf8(name)), nullptr) << name;
    EXPECT_EQ(w.windowTitle(), QStringLiteral("员工工资核算"));
    EXPECT_EQ(w.period_label()->text(), QStringLiteral("日期段：2024-02-01 至 2024-02-29"));
    EXPECT_EQ(w.account_box()->findText(QStringLiteral("现金")) >= 0, true);

    // With no account selected, the save fails before anything is written. The reason appears in
    // the balloon tip, not in a prompt box.
    w.account_box()->setCurrentIndex(-1);
    EXPECT_FALSE(w.save_payroll());
    EXPECT_EQ(w.balloon()->markup(), QStringLiteral("请选择帐户！"));

    w.month_box()->setText("03");
    w.start_payroll();
    EXPECT_EQ(prompts->last_text(), QStringLiteral("日期设置超过现在时间！"));
    w.month_box()->setText("02");
    start_and_wait(w);
    // Row 0 is the header, row 1 the built-in administrator and row 2 王五.
    ASSERT_EQ(w.grid()->last_row(), 2);
    EXPECT_EQ(w.grid()->cell_text(2, 3), QStringLiteral("120.50"));
    EXPECT_TRUE(w.grid()->is_read_only(2, 3));
    EXPECT_FALSE(w.grid()->is_read_only(2, 6));
    // The commission cell is read-only and column 6 can be edited. Column 10 has a light-yellow
    // background.
    EXPECT_EQ(w.grid()->cell_background(2, 10), QColor(255, 255, 210));
    w.grid()->set_cell_text(2, 6, "100");
    w.recompute_payroll_totals();
    // Editing a cell does not update the total by itself, so the recompute is called. 3000 + 120.5
    // + 100 = 3220.50.
    EXPECT_EQ(w.total_box()->text(), QStringLiteral("3220.50"));

    w.account_box()->setCurrentIndex(w.account_box()->findText(QStringLiteral("现金")));
    EXPECT_TRUE(w.save_payroll());
    EXPECT_EQ(query_text("select HJJE||'|'||JSFS from wxsj where KID='39'"), QStringLiteral("3220.5|WGRQ"));
}

// The start button builds the sheet between events, a row read or a person
// evaluated a step: the figures are those of the sheet built at once. While
// it is built, a second start and a save (the buttons' own roads, called as
// a click calls them) do nothing.
TEST_F(PayrollTest, a_sheet_built_between_events_takes_no_second_start_or_save_meanwhile)
{
    g_business_date = make_datetime(QDate(2024, 2, 20));
    const QString five = add_paid_staff("005", "王五", "3000");
    const QString eight = add_paid_staff("008", "赵八", "2500");
    add_order("2024-02-10 10:00", five + " " + eight, "30.25 10", "1 2");
    add_order("2024-02-11 10:00", five, "0.1");
    add_order("2024-02-12 10:00", eight + " " + five, "7 8.15");
    exec("insert into ts (KID, RQ, CHYGID, CHMX) values ('35', '2024-02-05 09:00', ?, '15 5')", {eight + " " + five});
    exec("insert into ts (KID, RQ, CHYGID, CHMX) values ('35', '2024-02-06 09:00', ?, '2.5')", {eight});
    exec("insert into kqdk (YGID, RQ, SJ, LX, BC, JE) values (?, '2024-02-06', '07:25', '上班', '早班', -20)", {five});
    exec("insert into kqdk (YGID, RQ, SJ, LX, BC, JE) values (?, '2024-02-07', '07:25', '上班', '早班', -10.5)", {five});
    // The same sheet is built at once, as the reference that the stepped build must match cell for
    // cell.
    const auto at_once = build_payroll_rows(compute_pay_period("2024", "02", ""), "WGRQ", "2024", "02");
    ASSERT_TRUE(at_once);

    // A step time of 0 lets the build advance on every event-loop pass. Setting it back to -1
    // below leaves the class-wide value as the other tests expect it.
    PayrollWindow::set_build_step_ms(0);
    PayrollWindow w;
    w.account_box()->setCurrentIndex(w.account_box()->findText(QStringLiteral("现金")));
    auto* start = w.findChild<QPushButton*>(QStringLiteral("加入按钮1"));
    auto* save = w.findChild<QPushButton*>(QStringLiteral("保存按钮3"));
    w.start_payroll();
    ASSERT_TRUE(w.building());
    // Starting only begins the build. No rows are in the grid yet, and both buttons are disabled
    // until the build ends.
    EXPECT_EQ(w.grid()->last_row(), 0);
    EXPECT_FALSE(start->isEnabled());
    EXPECT_FALSE(save->isEnabled());
    // Both acts tried at once and again some steps on, the month changed.
    const auto act_again = [&] {
        w.start_payroll();
        EXPECT_FALSE(w.save_payroll());
    };
    act_again();
    QElapsedTimer deadline;
    deadline.start();
    bool tried_meanwhile = false;
    // On the fifth pass the month box changes to January and both acts are tried again. Neither
    // may restart the build or save.
    for (int pass = 0; w.building() && deadline.elapsed() < 60000; ++pass) {
        if (pass == 4) {
            w.month_box()->setText("01");
            act_again();
            tried_meanwhile = true;
        }
        QCoreApplication::processEvents();
    }
    PayrollWindow::set_build_step_ms(-1);
    ASSERT_FALSE(w.building());
    EXPECT_TRUE(tried_meanwhile);
    EXPECT_EQ(count("wxsj", "KID='39'"), QStringLiteral("0"));
    EXPECT_TRUE(prompts->texts().isEmpty());

    EXPECT_TRUE(start->isEnabled());
    EXPECT_TRUE(save->isEnabled());
    const auto rows = w.sheet_rows();
    ASSERT_EQ(rows.size(), at_once->size());
    // The stepped build must give exactly the rows of the one-shot build. Changing the month
    // during the build must not change which month is computed.
    for (size_t i = 0; i < rows.size(); ++i)
        EXPECT_EQ(rows[i].cells().join(QLatin1Char('|')), (*at_once)[i].cells().join(QLatin1Char('|'))) << i;
    // 王五's commission is 30.25 + 0.1 + 8.15 = 38.50 and his attendance is -20 - 10.5 = -30.50.
    // 赵八's penalty is 15 + 2.5 = 17.50. The total is (3000 + 38.5 + 1 - 30.5 - 5) + (2500 + 10 + 2
    // + 7 - 15 - 2.5) = 3004 + 2501.5 = 5505.50.
    EXPECT_EQ(rows[1].commission, QStringLiteral("38.50"));
    EXPECT_EQ(rows[1].attendance, QStringLiteral("-30.50"));
    EXPECT_EQ(rows[2].penalty, QStringLiteral("17.50"));
    EXPECT_EQ(w.total_box()->text(), QStringLiteral("5505.50"));
    // The sheet belongs to February, the month it was started for.
    w.month_box()->setText("02");
    EXPECT_TRUE(w.save_payroll());
    EXPECT_EQ(query_text("select BH||':'||HJJE from wxsj where KID='39'"), QStringLiteral("202402:5505.5"));

    // Closed while a sheet is being built, the building ends and its wait cursor goes.
    w.start_payroll();
    ASSERT_TRUE(w.building());
    EXPECT_NE(QGuiApplication::overrideCursor(), nullptr);
    // Closing the dialog during a build stops the build at once, removes the wait cursor and
    // enables the start button again.
    w.reject();
    EXPECT_FALSE(w.building());
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
    EXPECT_TRUE(start->isEnabled());

    // The file closed under it (a restore, say), a source being read: the same.
    PayrollWindow::set_build_step_ms(0);
    w.start_payroll();
    for (int pass = 0; pass < 6 && w.building(); ++pass)
        QCoreApplication::processEvents();
    PayrollWindow::set_build_step_ms(-1);
    ASSERT_TRUE(w.building());
    const QString path = database_file_path();
    g_database.close();
    EXPECT_FALSE(w.building());
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
    ASSERT_TRUE(g_database.open(path));
}

TEST_F(PayrollTest, query_window_searches_by_scope_and_loads_a_line)
{
    register_staff_windows();
    EXPECT_TRUE(window_registered("PayrollWindow"));
    EXPECT_TRUE(window_registered("PayrollQueryWindow"));
    // A cut-off of 25 makes the query window's label show 2024-01-26 to 2024-02-25 for February.
    g_settings[25] = QStringLiteral("25");
    const QString a = add_paid_staff("005", "王五", "3000");
    auto s = sheet({row(a, {"3000"})});
    ASSERT_EQ(save_payroll(s, [] { return true; }), SalarySaveResult::Saved);
    exec("insert into wxsj (KID, BH, WGRQ, WXYID, WXYXM, WXYTC) values ('1', 'WX1', '2024-02-28 10:00', ?, '王五', '8')", {a});

    PayrollQueryWindow w;
    EXPECT_EQ(w.findChild<QWidget*>("高级表格1"), w.staff_grid());
    w.year_box()->setText("2024");
    w.month_box()->setText("2");
    EXPECT_EQ(w.period_label()->text(), QStringLiteral("日期段：2024-01-26 至 2024-02-25"));
    // The default summary search lists the saved month as one line under a header row whose first
    // cell is the month title, in five columns.
    w.search_payroll();
    ASSERT_EQ(w.staff_grid()->last_row(), 1);
    EXPECT_EQ(w.staff_grid()->cell_text(0, 0), QStringLiteral("月份"));
    EXPECT_EQ(w.staff_grid()->columnCount(), 5);

    // Choosing a single person disables the summary option. A search with no person picked then
    // shows a prompt instead of running.
    w.one_button()->setChecked(true);
    EXPECT_FALSE(w.summary_button()->isEnabled());
    w.search_payroll();
    EXPECT_EQ(prompts->last_text(), QStringLiteral("请选择员工！"));
    w.staff_box()->setCurrentIndex(w.staff_box()->findText(QStringLiteral("王五")));
    w.search_payroll();
    ASSERT_EQ(w.staff_grid()->last_row(), 1);
    EXPECT_TRUE(w.detail_button()->isChecked());
    // Selecting the line loads that person's orders. WX1 finished on 02-28, after the cut-off, yet
    // it is listed because orders cover the whole calendar month.
    w.staff_grid()->setCurrentCell(1, 0);
    // The whole calendar month, though the label shows the cut-off period.
    ASSERT_EQ(w.order_grid()->last_row(), 1);
    EXPECT_EQ(w.order_grid()->cell_text(1, 4), QStringLiteral("8"));
    // The field label shows the date column stored with the saved document.
    EXPECT_EQ(w.field_label()->text(), QStringLiteral("WGRQ"));
}

// 零点班 from 00:00 and a shift from 00:30, 5 minutes' grace: the arrivals at
// 23:56 and 23:50 on the 14th are early for the 15th's shifts and are filed
// there; 00:20 on the 15th is 15 minutes late (-10). The attendance sheet, the
// payroll and the books take the same figures.
TEST_F(PayrollTest, arrivals_before_a_shift_after_midnight_are_early_alike_in_sheet_payroll_and_books)
{
    // Both shifts start at or after midnight with 5 minutes' grace, so arrivals late on the 14th
    // belong to the 15th's shifts.
    add_shift(QStringLiteral("零点班"), QStringLiteral("00:00"), QStringLiteral("08:00"), QStringLiteral("5"));
    add_shift(QStringLiteral("半点班"), QStringLiteral("00:30"), QStringLiteral("08:30"), QStringLiteral("5"));
    add_bracket(QStringLiteral("迟到"), QStringLiteral("1"), QStringLiteral("10"), QStringLiteral("5"));
    add_bracket(QStringLiteral("迟到"), QStringLiteral("11"), QStringLiteral("30"), QStringLiteral("10"));
    add_bracket(QStringLiteral("迟到"), QStringLiteral("31"), QStringLiteral("100000"), QStringLiteral("30"));
    const QString before = add_paid_staff("005", "王五", "3000");
    const QString half = add_paid_staff("006", "李六", "2000");
    const QString late = add_paid_staff("008", "赵八", "2500");
    const DateTime business = make_datetime(QDate(2024, 2, 14));
    const auto shifts = load_shift_rows();
    ASSERT_TRUE(shifts);
    const auto punch = [&](const QString& who, const char* shift, const QDate& day, int hour, int minute) {
        return record_punch(who, QString::fromUtf8(shift), QStringLiteral("上班"), *shifts, at(day, hour, minute), business);
    };
    // 23:56 and 23:50 on the 14th are filed under the 15th with the clock time kept and an empty
    // amount, so they count as early. At 00:20 the worker is 20 - 5 = 15 minutes late, which falls
    // in the 11-30 bracket and gives -10.
    ASSERT_EQ(punch(before, "零点班", QDate(2024, 2, 14), 23, 56), PunchResult::Stored);
    ASSERT_EQ(punch(half, "半点班", QDate(2024, 2, 14), 23, 50), PunchResult::Stored);
    ASSERT_EQ(punch(late, "零点班", QDate(2024, 2, 15), 0, 20), PunchResult::Stored);
    EXPECT_EQ(query_rows("select YGID||' '||RQ||' '||SJ||' '||JE from kqdk order by ID"),
              (QStringList{before + QStringLiteral(" 2024-02-15 23:56 "), half + QStringLiteral(" 2024-02-15 23:50 "),
                           late + QStringLiteral(" 2024-02-15 00:20 -10")}));

    // 员工考勤表: the 15th lists the three; only 赵八 is late, by 15 minutes.
    const std::vector<SheetEmployee> three{{before, QStringLiteral("王五")}, {half, QStringLiteral("李六")},
                                           {late, QStringLiteral("赵八")}};
    const QDate fifteenth(2024, 2, 15);
    // With the arrival filter, all three rows appear on the 15th. With the lateness filter, only
    // 赵八 does.
    EXPECT_EQ(build_attendance_detail(three, fifteenth, fifteenth, {QStringLiteral("上班")}, QString()).size(), 3u);
    const auto late_rows = build_attendance_detail(three, fifteenth, fifteenth, {QStringLiteral("迟到")}, QString());
    ASSERT_EQ(late_rows.size(), 1u);
    EXPECT_EQ(late_rows[0].name, QStringLiteral("赵八"));
    const auto summary = build_attendance_summary(three, QDate(2024, 2, 1), QDate(2024, 2, 29));
    ASSERT_EQ(summary.size(), 3u);
    EXPECT_EQ(summary[0].late_count + summary[0].late_minutes, 0);
    EXPECT_EQ(summary[1].late_count + summary[1].late_minutes, 0);
    EXPECT_EQ(summary[2].late_count, 1);
    EXPECT_EQ(summary[2].late_minutes, 15);

    // The February payroll and the document it books.
    g_business_date = make_datetime(QDate(2024, 3, 31));
    const auto rows = build_payroll_rows(compute_pay_period("2024", "02", ""), "WGRQ", "2024", "02");
    ASSERT_TRUE(rows);
    std::vector<PayrollRow> paid(rows->begin() + 1, rows->end());  // without the built-in administrator
    ASSERT_EQ(paid.size(), 3u);
    EXPECT_EQ(paid[0].attendance, QStringLiteral("0.00"));
    EXPECT_EQ(paid[1].attendance, QStringLiteral("0.00"));
    EXPECT_EQ(paid[2].attendance, QStringLiteral("-10.00"));
    auto s = sheet(paid);
    ASSERT_EQ(save_payroll(s, [] { return true; }), SalarySaveResult::Saved);
    const QString id = salary_document_id("202402");
    EXPECT_EQ(query_rows("select YGID||':'||KQKK||':'||HJ from gzmx where DJID=? order by ID", {id}),
              (QStringList{before + QStringLiteral(":0:3000"), half + QStringLiteral(":0:2000"),
                           late + QStringLiteral(":-10:2490")}));
    // 3000 + 2000 + 2490 = 7490, booked as equal and opposite rows on accounts 283 and 257.
    EXPECT_EQ(query_text("select group_concat(ZHID||':'||JE, ' ') from djfygl where DJID=?", {id}),
              QStringLiteral("283:-7490 257:7490"));
    EXPECT_EQ(check_posting_invariants(), QStringList());
}

// December is computed; the month box is then moved to 11 to look at November
// (the label follows, the grid keeps December's rows). The save refuses: no
// November payroll is made of December's rows, and December is paid once.
TEST_F(PayrollTest, a_sheet_is_saved_only_under_the_month_it_was_computed_for)
{
    g_business_date = make_datetime(QDate(2024, 12, 20));
    const QString a = add_paid_staff("005", "王五", "3000");
    exec("insert into kqdk (YGID, RQ, SJ, LX, BC, JE) values (?, '2024-12-06', '07:25', '上班', '早班', -20)", {a});
    // Selects the cash account, sets the month, builds the sheet and waits. The grid must then
    // hold the header, the administrator and 王五.
    const auto computed = [&](PayrollWindow& w, const char* month) {
        w.account_box()->setCurrentIndex(w.account_box()->findText(QStringLiteral("现金")));
        w.month_box()->setText(QString::fromUtf8(month));
        start_and_wait(w);
        ASSERT_EQ(w.grid()->last_row(), 2);
    };
    {
        PayrollWindow december;
        computed(december, "12");
        ASSERT_TRUE(december.save_payroll());
    }
    PayrollWindow w;
    computed(w, "12");
    EXPECT_EQ(w.grid()->cell_text(2, 5), QStringLiteral("-20.00"));
    prompts->shown.clear();
    // Changing the month box updates the label at once, but the grid still holds December's rows.
    w.month_box()->setText("11");
    EXPECT_EQ(w.period_label()->text(), QStringLiteral("日期段：2024-11-01 至 2024-11-30"));
    // The save compares the month in the boxes with the month the grid was computed for. Any
    // difference refuses the save with the "recompute" prompt, and changing the year back to 2023
    // is refused the same way.
    EXPECT_FALSE(w.save_payroll());
    EXPECT_EQ(prompts->texts(), QStringList{QStringLiteral("日期已改变，请重新核算！")});
    w.year_box()->setText("2023");
    w.month_box()->setText("12");
    EXPECT_FALSE(w.save_payroll());
    EXPECT_EQ(query_text("select group_concat(BH) from wxsj where KID='39'"), QStringLiteral("202412"));
    // Only December's document exists. Its cash row is -(3000 - 20) = -2980, so December was
    // booked once.
    EXPECT_EQ(query_text("select sum(JE) from djfygl where ZHID=?", {kCash}), QStringLiteral("-2980"));

    // Computed again for November, it saves November's own figures.
    w.year_box()->setText("2024");
    // A fresh computation for November replaces the rows. With no November punches, the attendance
    // is 0.00 and November saves at 3000.
    computed(w, "11");
    EXPECT_EQ(w.grid()->cell_text(2, 5), QStringLiteral("0.00"));
    EXPECT_TRUE(w.save_payroll());
    EXPECT_EQ(query_rows("select BH||':'||HJJE from wxsj where KID='39' order by BH"),
              (QStringList{QStringLiteral("202411:3000"), QStringLiteral("202412:2980")}));
}

// The question "本月工资已核算，是否需要重新核算？" is open while another window (or
// another computer) saves the month in place, under the same document ID. The
// answer given was about what stood before: the question is asked again, and
// No leaves the other's figures.
TEST_F(PayrollTest, a_month_saved_in_place_while_the_question_is_open_is_asked_about_again)
{
    g_business_date = make_datetime(QDate(2024, 2, 20));
    const QString a = add_paid_staff("005", "王五", "3000");
    // MeanwhilePrompts replaces the prompt backend. Answers are queued ahead of time with accept
    // and reject, and the meanwhile callback runs while a question is open.
    auto asked = std::make_shared<MeanwhilePrompts>();
    set_prompt_backend(asked);
    prompts = asked;
    const auto computed = [](PayrollWindow& w, const char* allowance) {
        w.account_box()->setCurrentIndex(w.account_box()->findText(QStringLiteral("现金")));
        start_and_wait(w);
        ASSERT_EQ(w.grid()->last_row(), 2);
        w.grid()->set_cell_text(2, 6, QString::fromUtf8(allowance));
    };
    for (const bool other_window : {true, false}) {
        SCOPED_TRACE(other_window ? "another window" : "another connection");
        exec("delete from wxsj where KID='39'");
        exec("delete from gzmx");
        exec("delete from djfygl");
        {
            PayrollWindow first;
            computed(first, "0");
            ASSERT_TRUE(first.save_payroll());
        }
        const QString id = salary_document_id("202402");
        PayrollWindow here;
        computed(here, "100");
        PayrollWindow there;
        computed(there, "500");
        // The callback makes the month change under the open question. It does this either through
        // a second window's full save with allowance 500 (3000 + 500 = 3500) or through a direct
        // update on a separate connection that sets the total to 3500 under the same ID.
        asked->meanwhile = [&] {
            if (other_window) {
                ASSERT_TRUE(there.save_payroll());
            } else {
                ASSERT_TRUE(execute_on_own_connection(home_path(QStringLiteral("qz_data.wdb")),
                                                      QStringLiteral("update wxsj set HJJE=3500, BZ='另一台' where ID=?"),
                                                      {id}));
            }
        };
        if (other_window)
            asked->accept();  // the other window's own question
        asked->accept();      // this one's, answered while the other saved
        asked->reject();      // asked again: keep what is there now
        prompts->shown.clear();
        // This save is asked, answers yes, and finds the document changed during the question. It
        // asks again, gets no, and returns false without writing its own 3100.
        EXPECT_FALSE(here.save_payroll());
        const QString question = QStringLiteral("本月工资已核算，是否需要重新核算？");
        // The other window's question and success come first: they happen while this question is open.
        EXPECT_EQ(prompts->texts(), other_window ? (QStringList{question, QStringLiteral("数据保存成功！"), question, question})
                                                 : (QStringList{question, question}));
        EXPECT_EQ(salary_document_id("202402"), id);
        // Both paths leave the other writer's 3500. In the window path, the line stores the
        // allowance of 500 in GZBZ and the ledger rows match the new total.
        EXPECT_EQ(query_text("select HJJE from wxsj where KID='39'"), QStringLiteral("3500"));
        if (other_window) {
            EXPECT_EQ(query_text("select group_concat(GZBZ||':'||HJ) from gzmx where YGID=?", {a}), QStringLiteral("500:3500"));
            EXPECT_EQ(query_text("select group_concat(JE, ' ') from djfygl where DJID=?", {id}), QStringLiteral("-3500 3500"));
        }
        // Every queued answer was used, so the question was asked exactly as many times as
        // expected.
        EXPECT_TRUE(asked->answers.empty());
    }
}

} // namespace
