/*
 * Checks handed calling numbers, writes each call as a row of ldrz, and builds the condition the
 * call log is listed by. checked_caller_number returns the normalised number that
 * log_incoming_call stores, while call_log_condition matches any fragment of LDHM within a date
 * range.
 */
#include "repair_service/caller_number.h"

#include "app_frame/datetime.h"
#include "app_frame/session.h"
#include "app_frame/stored_records.h"
#include "storage/database.h"

QString g_caller_number;
QString g_caller_card_customer_id;

std::optional<QString> checked_caller_number(const QString& handed)
{
    // Half-width blanks, "-" and the ideographic space U+3000 are removed before counting, so "+86
    // 138-0000" becomes "+861380000": the "+" is skipped, leaving 9 digits, which are accepted. A
    // lone "+" leaves 0 digits and is refused.
    QString number = handed;
    number.remove(QLatin1Char(' ')).remove(QLatin1Char('-')).remove(QChar(0x3000));
    const qsizetype digits_from = number.startsWith(QLatin1Char('+')) ? 1 : 0;
    const qsizetype digits = number.size() - digits_from;
    if (digits < 1 || digits > 20)
        return std::nullopt;
    // Only ASCII 0 to 9 pass; full-width digits or letters give nothing.
    for (qsizetype i = digits_from; i < number.size(); ++i)
        if (number[i] < QLatin1Char('0') || number[i] > QLatin1Char('9'))
            return std::nullopt;
    return number;
}

qint64 log_incoming_call(const QString& number)
{
    // The date stored is the session's business date, while the clock time comes from the current
    // time.
    const QDateTime now = datetime_to_qt(current_datetime());
    if (!save_record(QStringLiteral("ldrz"),
                     {{QStringLiteral("LDHM"), number},
                      {QStringLiteral("RQ"), date_to_text(g_business_date, 0)},
                      {QStringLiteral("SJ"), now.toString(QStringLiteral("HH:mm"))}},
                     QString()))
        return -1;
    return g_database.last_insert_id();
}

PeriodCondition call_log_condition(const QString& first_day, const QString& last_day, const QString& fragment)
{
    // like_escape makes a "%" or "_" typed in the fragment match literally; an empty fragment
    // gives "%%", which matches every number.
    const QString pattern = QLatin1Char('%') + like_escape(fragment) + QLatin1Char('%');
    // Appending " 23:59" to the last day takes in that whole day up to its last minute.
    return period_condition(QStringLiteral("ldrz"), first_day, last_day + QStringLiteral(" 23:59"),
                            QStringLiteral(" and LDHM like ") + sql_text(pattern) + QStringLiteral(" escape '\\'"));
}
