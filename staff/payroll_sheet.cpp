/*
 * Builds the monthly payroll sheet from the database without any window. compute_pay_period turns
 * the year, month and cut-off texts into a first and last day, and check_pay_period refuses a
 * period that cannot be parsed or ends past the business month. PayrollBuild turns a period into
 * rows as a stage machine: staff, then orders, complaints and attendance, then the counter staff.
 * Amounts gather per row in sums_, at the position row_of_ gives each staff ID, and become cell
 * texts only in the counter stage. recompute_payroll_totals then fills the two total columns, and
 * the window calls it again after the user edits cells.
 */
#include "staff/payroll_sheet.h"

#include "app_frame/datetime.h"
#include "app_frame/money.h"
#include "app_frame/stored_records.h"
#include "staff/commission_evaluation.h"
#include "storage/database.h"
#include "storage/text_rules.h"

#include <QDate>
#include <QElapsedTimer>
#include <QHash>

namespace {

QString last_two(const QString& text)
{
    // Prefixing two zeros and keeping the last two characters pads to two digits: "3" gives "003"
    // and so "03", "12" stays "12", and an empty text gives "00".
    const QString padded = QStringLiteral("00") + text;
    return padded.right(2);
}

int days_in_month(int year, int month)
{
    // Out-of-range input gives 0, so the calendar branch writes day "00"; QDate cannot parse that,
    // and check_pay_period answers with its date error.
    if (year < 100 || year > 9999 || month < 1 || month > 12)
        return 0;
    return QDate(year, month, 1).daysInMonth();
}

// The IDs of a list column cut at every single blank, empty pieces kept, so
// that entry j of each parallel list belongs to entry j of the IDs.
QStringList split_list(const QString& text)
{
    // Splitting on one blank rather than on runs of whitespace keeps positions aligned: "a  b"
    // gives "a", "", "b", so the third commission still pairs with the third ID.
    return text.split(QLatin1Char(' '));
}

} // namespace

QString PayPeriod::label() const
{
    return QStringLiteral("日期段：") + from + QStringLiteral(" 至 ") + to;
}

PayPeriod compute_pay_period(const QString& year_text, const QString& month_text, const QString& cutoff_text)
{
    const int year = static_cast<int>(text_to_number(year_text));
    const int month = static_cast<int>(text_to_number(month_text));
    const QString mm = last_two(month_text);
    const int cutoff = static_cast<int>(text_to_number(cutoff_text));
    PayPeriod period;
    // A cut-off of 0, below 0, unparsed or above 27 falls back to the calendar month; the cap at
    // 27 keeps day D + 1 inside every previous month, February included.
    if (cutoff <= 0 || cutoff > 27) {
        period.from = year_text + QLatin1Char('-') + mm + QStringLiteral("-01");
        period.to = year_text + QLatin1Char('-') + mm + QLatin1Char('-') +
                    last_two(QString::number(days_in_month(year, month)));
        return period;
    }
    // With month "3" and cut-off "25", next_day is "26", from is Y-02-26 and to is Y-03-25; with
    // month "1" the start moves to (Y-1)-12-26.
    const QString next_day = last_two(QString::number(cutoff + 1));
    if (month != 1)
        period.from = year_text + QLatin1Char('-') + last_two(QString::number(month - 1)) + QLatin1Char('-') + next_day;
    else
        period.from = QString::number(year - 1) + QStringLiteral("-12-") + next_day;
    // The last day comes from the trimmed cut-off text rather than the parsed number, so " 5"
    // becomes "05".
    period.to = year_text + QLatin1Char('-') + mm + QLatin1Char('-') + last_two(cutoff_text.trimmed());
    return period;
}

QString check_pay_period(const PayPeriod& period, double business_date)
{
    const QDate last = QDate::fromString(period.to, QStringLiteral("yyyy-MM-dd"));
    const QDate today = datetime_date(business_date);
    // Only year and month are compared, so a period ending later in the business date's own month
    // passes; an invalid last day skips this test and reaches the error below.
    if (last.isValid() && today.isValid() &&
        (last.year() > today.year() || (last.year() == today.year() && last.month() > today.month())))
        return QStringLiteral("日期设置超过现在时间！");
    if (!last.isValid())
        return QStringLiteral("日期设置错误！");
    return QString();
}

bool is_payroll_date_field(const QString& field)
{
    // The field is spliced into the order query's SQL text, so only these three names are let
    // through.
    return field == QLatin1String("RQ") || field == QLatin1String("WGRQ") || field == QLatin1String("FJRQ");
}

QString date_field_of_setting(const QString& setting)
{
    const QString s = setting.trimmed();
    if (s == QLatin1String("1"))
        return QStringLiteral("RQ");
    if (s == QLatin1String("2"))
        return QStringLiteral("WGRQ");
    if (s == QLatin1String("3"))
        return QStringLiteral("FJRQ");
    return QString();
}

QString choose_payroll_date_field(const QString& setting, const QString& previous)
{
    const QString field = date_field_of_setting(setting);
    if (!field.isEmpty())
        return field;
    // A setting outside 1..3 keeps the previous field only when it is one of the three columns; an
    // empty or stray previous value falls back to WGRQ.
    return is_payroll_date_field(previous) ? previous : QStringLiteral("WGRQ");
}

QStringList PayrollRow::cells() const
{
    return {number, name,    base,    commission, other, attendance, allowance,
            bonus,  penalty, remark,  total,      without, staff_id};
}

PayrollRow PayrollRow::from_cells(const QStringList& c)
{
    PayrollRow r;
    // The pointers follow the order of cells(), so from_cells(r.cells()) gives r back; a short
    // list leaves the later fields empty and extra cells are ignored.
    QString* fields[kPayrollColumns] = {&r.number, &r.name,    &r.base,   &r.commission, &r.other,
                                        &r.attendance, &r.allowance, &r.bonus, &r.penalty, &r.remark,
                                        &r.total,  &r.without, &r.staff_id};
    for (int i = 0; i < kPayrollColumns && i < c.size(); ++i)
        *fields[i] = c[i];
    return r;
}

std::optional<std::vector<PayrollRow>> build_payroll_rows(const PayPeriod& period, const QString& date_field,
                                                          const QString& year_text, const QString& month_text)
{
    PayrollBuild build(period, date_field, year_text, month_text);
    // A negative budget never runs out, so the whole build finishes inside this call.
    build.step(-1);
    return build.take_rows();
}

// The bounds get times appended so that a dated column holding a time on the last day, up to
// 23:59, still falls inside the period.
PayrollBuild::PayrollBuild(const PayPeriod& period, const QString& date_field, const QString& year_text,
                           const QString& month_text)
    : period_(period), date_field_(date_field), year_text_(year_text), month_text_(month_text),
      start_(period.from + QStringLiteral(" 00:00")), end_(period.to + QStringLiteral(" 23:59"))
{
}

PayrollBuild::~PayrollBuild() = default;

bool PayrollBuild::step(qint64 ms)
{
    QElapsedTimer clock;
    clock.start();
    // A negative budget turns the clock check off.
    const auto time_is_up = [&] { return ms >= 0 && clock.elapsed() >= ms; };
    while (stage_ != Stage::Done) {
        switch (stage_) {
        case Stage::Staff:
            read_staff();
            break;
        case Stage::Orders:
        case Stage::Penalties:
        case Stage::Attendance:
            // A source whose statement fails has already shown its error box and is skipped, so
            // the sheet still comes out with that kind of amount at zero.
            if (!source_ && !open_source()) {
                next_stage();
                break;
            }
            while (source_->next()) {
                add_row();
                // Returning here leaves source_ open and stage_ unchanged, so the next step
                // resumes at the following record.
                if (time_is_up())
                    return false;
            }
            next_stage();
            break;
        case Stage::Counter:
            // The staff read once more and kept open while the persons are
            // evaluated: their reads then share one read of the file, in place
            // of each taking the file's lock and checking its pages anew.
            if (!source_) {
                source_ = std::make_unique<RecordSet>();
                if (!source_->open(QStringLiteral("select ID from ygsj where XS<>'真'")))
                    source_.reset();
            }
            // One person per pass through the outer loop, so the clock is checked between persons.
            if (counter_row_ < rows_.size()) {
                evaluate_counter(counter_row_++);
                break;
            }
            recompute_payroll_totals(rows_);
            next_stage();
            break;
        case Stage::Done:
            break;
        }
        // If time runs out just as the last stage ends, done() is already true and the caller gets
        // true.
        if (time_is_up())
            return done();
    }
    return true;
}

std::optional<std::vector<PayrollRow>> PayrollBuild::take_rows()
{
    // rows_ is moved out, so a second call gives an empty vector rather than the rows again.
    if (failed_ || !done())
        return std::nullopt;
    return std::move(rows_);
}

void PayrollBuild::next_stage()
{
    // Letting source_ go releases the finished statement before the next stage opens its own; the
    // order of the Stage enum is the build order.
    source_.reset();
    stage_ = static_cast<Stage>(static_cast<int>(stage_) + 1);
}

void PayrollBuild::read_staff()
{
    RecordSet rs;
    if (!rs.open(QStringLiteral("select ID,BH,MC,JBGZ from ygsj where XS<>'真'"))) {
        show_db_error(QStringLiteral("ygsj"), QStringLiteral("数据查询出错啦！"));
        // failed_ with Stage::Done makes take_rows give nothing.
        failed_ = true;
        stage_ = Stage::Done;
        return;
    }
    while (rs.next()) {
        PayrollRow row;
        row.number = rs.text(1);
        row.name = rs.text(2);
        row.base = money_text(text_to_number(rs.text(3)));
        row.staff_id = rs.text(0);
        // The index is taken before push_back, so it equals the new row's position.
        row_of_.insert(row.staff_id, static_cast<int>(rows_.size()));
        rows_.push_back(row);
    }
    // sums_ runs parallel to rows_, one entry per row.
    sums_.resize(rows_.size());
    next_stage();
}

bool PayrollBuild::open_source()
{
    auto rs = std::make_unique<RecordSet>();
    bool ok = false;
    QString table;
    switch (stage_) {
    case Stage::Orders:
        // Repairmen's commissions stored on the orders.
        table = QStringLiteral("wxsj");
        // A date field not among the three counts as a failed open and shows the wxsj error box.
        ok = is_payroll_date_field(date_field_)
             && rs->open(QStringLiteral("select WXYID,WXYTC,WXYQTTC from wxsj where %1>=? and %1<=? and KID ='1'")
                             .arg(date_field_),
                         {start_, end_});
        break;
    case Stage::Penalties:
        // Penalties of complaints and reworks.
        table = QStringLiteral("ts");
        ok = rs->open(QStringLiteral("select CHYGID,CHMX from ts where RQ>=? and RQ<=?"), {start_, end_});
        break;
    case Stage::Attendance:
        // Attendance amounts (deductions are negative). kqdk.RQ holds the day
        // alone, which sorts before the day with a time: the first day is
        // compared as a day.
        table = QStringLiteral("kqdk");
        ok = rs->open(QStringLiteral("select YGID,JE from kqdk where RQ>=? and RQ<=?"), {period_.from, end_});
        break;
    default:
        return false;
    }
    if (!ok) {
        show_db_error(table, QStringLiteral("数据查询出错啦！"));
        return false;
    }
    source_ = std::move(rs);
    return true;
}

void PayrollBuild::add_row()
{
    const RecordSet& rs = *source_;
    switch (stage_) {
    case Stage::Orders: {
        const QStringList ids = split_list(rs.text(0));
        const QStringList commissions = split_list(rs.text(1));
        const QStringList others = split_list(rs.text(2));
        const bool has_commissions = !rs.text(1).isEmpty();
        const bool has_others = !rs.text(2).isEmpty();
        for (int j = 0; j < ids.size(); ++j) {
            // The ID is stripped of blanks before lookup; an ID with no staff row adds to nobody.
            const auto targets = row_of_.values(remove_blanks(ids[j]));
            for (int r : targets) {
                if (has_commissions && j < commissions.size())
                    sums_[r].commission += text_to_number(commissions[j]);
                if (has_others && j < others.size())
                    sums_[r].other += text_to_number(others[j]);
            }
        }
        break;
    }
    case Stage::Penalties: {
        const QStringList ids = split_list(rs.text(0));
        const QStringList amounts = split_list(rs.text(1));
        // Penalties pair by position as well: the j-th amount goes to the j-th ID.
        for (int j = 0; j < ids.size(); ++j)
            for (int r : row_of_.values(ids[j]))
                if (j < amounts.size())
                    sums_[r].penalty += text_to_number(amounts[j]);
        break;
    }
    case Stage::Attendance:
        for (int r : row_of_.values(rs.text(0)))
            sums_[r].attendance += text_to_number(rs.text(1));
        break;
    default:
        break;
    }
}

void PayrollBuild::evaluate_counter(size_t i)
{
    PayrollRow& row = rows_[i];
    const Sums& sums = sums_[i];
    // The order commission summed earlier and this person's counter commission are added into one
    // 提成 cell.
    const double counter =
        text_to_number(evaluate_receptionist_commission(row.staff_id, date_field_, year_text_, month_text_));
    row.commission = money_text(sums.commission + counter);
    row.other = money_text(sums.other);
    row.attendance = money_text(sums.attendance);
    // The penalty cell is written only when non-zero, so a row without penalties keeps it empty.
    if (!is_zero(sums.penalty))
        row.penalty = money_text(sums.penalty);
}

PayrollTotals recompute_payroll_totals(std::vector<PayrollRow>& rows)
{
    PayrollTotals totals;
    for (PayrollRow& row : rows) {
        const double base = text_to_number(row.base);
        const double attendance = text_to_number(row.attendance);
        const double allowance = text_to_number(row.allowance);
        const double bonus = text_to_number(row.bonus);
        const double penalty = text_to_number(row.penalty);
        // Base 3000, attendance -50, allowance 100, bonus 0 and penalty 20 give 3030 without
        // commissions; commission 500 and other 0 then give a total of 3530.
        const double without = base + attendance + allowance + bonus - penalty;
        const double total = without + text_to_number(row.commission) + text_to_number(row.other);
        row.total = money_text(total);
        row.without = money_text(without);
        // Each row is rounded before it is added and the sums rounded again, so the totals match
        // the two-decimal texts shown.
        totals.total += round_money(total);
        totals.without += round_money(without);
    }
    totals.total = round_money(totals.total);
    totals.without = round_money(totals.without);
    return totals;
}
