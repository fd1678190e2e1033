#pragma once
// The monthly payroll sheet without its window: the pay period of a year and
// month, the rows of every staff member still employed with the commissions,
// attendance amounts and penalties of the period, and the row totals.

#include <QString>
#include <QMultiHash>
#include <QStringList>

#include <memory>
#include <optional>
#include <vector>

// First and last day of one payroll month, "yyyy-mm-dd" each: the calendar
// month, or with a cut-off day D (1..27) from day D + 1 of the previous month to
// day D of the month.
struct PayPeriod {
    QString from;
    QString to;
    QString label() const;  // "日期段：" + from + " 至 " + to
};
PayPeriod compute_pay_period(const QString& year_text, const QString& month_text, const QString& cutoff_text);

// Why the start button refuses the period ("日期设置超过现在时间！" when it ends in
// a month after the business date's, "日期设置错误！" when its last day is no
// date); empty when it may be filled.
QString check_pay_period(const PayPeriod& period, double business_date);

// The repair-order date column that places an order in the period, by the
// setting "1" RQ, "2" WGRQ, "3" FJRQ; any other setting keeps the previous
// choice, and WGRQ (the setting's default) when there was none.
QString choose_payroll_date_field(const QString& setting, const QString& previous);
// The column the setting names ("1" RQ, "2" WGRQ, "3" FJRQ); empty for any
// other setting.
QString date_field_of_setting(const QString& setting);
// True for RQ, WGRQ and FJRQ, the only columns a sheet may use.
bool is_payroll_date_field(const QString& field);

// One data row of the sheet: the cell texts of its 13 columns.
struct PayrollRow {
    QString number;         // 0 工号
    QString name;           // 1 姓名
    QString base;           // 2 基本工资
    QString commission;     // 3 提成
    QString other;          // 4 其它提成
    QString attendance;     // 5 考勤
    QString allowance;      // 6 补助 (typed)
    QString bonus;          // 7 奖励 (typed)
    QString penalty;        // 8 扣除 (may be overtyped)
    QString remark;         // 9 备注 (typed)
    QString total;          // 10 合计
    QString without;        // 11 无提成合计
    QString staff_id;       // 12 hidden
    QStringList cells() const;
    static PayrollRow from_cells(const QStringList& cells);
};
inline constexpr int kPayrollColumns = 13;

// The sheet's rows for a period and date column: every staff member not marked
// as left, in table order, with the repairmen's commissions of the orders whose
// date column lies in the period, the penalties of the complaints and reworks
// and the attendance amounts of the period, and the counter staff's commission
// of the calendar month of the year and month texts; totals computed. A failed
// staff query shows its error box and gives nothing; a failed order, complaint
// or attendance query shows its box and that source adds nothing.
std::optional<std::vector<PayrollRow>> build_payroll_rows(const PayPeriod& period, const QString& date_field,
                                                          const QString& year_text, const QString& month_text);

class RecordSet;

// The same sheet built a step at a time, so that a window can build it between
// events: the staff, then the orders, complaints and punches of the period
// (each source read through one statement, kept open from one step to the
// next), then the counter staff's commissions person by person. The rows are
// added up in the same order however the steps are cut; build_payroll_rows
// runs them to the end.
class PayrollBuild {
public:
    PayrollBuild(const PayPeriod& period, const QString& date_field, const QString& year_text,
                 const QString& month_text);
    ~PayrollBuild();
    PayrollBuild(const PayrollBuild&) = delete;
    PayrollBuild& operator=(const PayrollBuild&) = delete;

    // Goes on for about `ms` (below 0: to the end); true once the sheet is
    // done. A step ends only between two rows read or two persons evaluated.
    bool step(qint64 ms);
    bool done() const { return stage_ == Stage::Done; }
    // The rows once done, totals computed; nothing when the staff could not
    // be read.
    std::optional<std::vector<PayrollRow>> take_rows();

private:
    enum class Stage { Staff, Orders, Penalties, Attendance, Counter, Done };
    struct Sums {
        double commission = 0, other = 0, penalty = 0, attendance = 0;
    };
    void read_staff();
    // Opens the next source's statement; false (its error box shown) when it
    // cannot be read.
    bool open_source();
    void add_row();  // the current row of the source read
    void evaluate_counter(size_t row);
    void next_stage();

    PayPeriod period_;
    QString date_field_;
    QString year_text_;
    QString month_text_;
    QString start_;
    QString end_;
    Stage stage_ = Stage::Staff;
    bool failed_ = false;
    std::vector<PayrollRow> rows_;
    std::vector<Sums> sums_;
    // A staff ID may in old data belong to more than one row; each gets it.
    QMultiHash<QString, int> row_of_;
    std::unique_ptr<RecordSet> source_;  // the source being read, open
    size_t counter_row_ = 0;             // the next person whose commission is evaluated
};

// Sheet totals: the sums of the row totals and of the totals without
// commissions.
struct PayrollTotals {
    double total = 0;
    double without = 0;
};
// Writes every row's total (base + commissions + attendance + allowance + bonus
// - penalty) and total without commissions with two decimals and returns their
// sums. Cells count by their leading number; attendance is already negative
// for deductions.
PayrollTotals recompute_payroll_totals(std::vector<PayrollRow>& rows);
