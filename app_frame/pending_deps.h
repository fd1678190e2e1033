/*
 * Dates are held as a double counting days from 1899-12-30, with the time of day as the fraction.
 * Around them sit a writer for the operation log and a filler that loads a combo box from a table.
 * The log writer and the combo filler rely on the session globals and on the database helpers in
 * the included headers.
 */
#pragma once
// TEMPORARY: stand-ins until the date, rights, log and combo helpers are merged.
#include "app_frame/database.h"
#include "app_frame/prompt.h"
#include "app_frame/session.h"
#include <QComboBox>
#include <QDate>
#include <QDateTime>

// The cast drops the fraction toward zero, so 1.5 gives 1899-12-31 and the time of day is lost.
inline QDate datetime_to_date(double v) { return QDate(1899, 12, 30).addDays(static_cast<qint64>(v)); }
inline double date_to_datetime(const QDate& d) { return static_cast<double>(QDate(1899, 12, 30).daysTo(d)); }
inline double current_datetime()
{
    const QDateTime n = QDateTime::currentDateTime();
    // Seconds are dropped: at 12:30 the fraction is (720 + 30) / 1440 ≈ 0.5208.
    return date_to_datetime(n.date()) + (n.time().hour() * 60 + n.time().minute()) / 1440.0;
}
inline QString date_to_text(double v, int mode)
{
    QString s = datetime_to_date(v).toString(QStringLiteral("yyyy-MM-dd"));
    // Mode 1 marks the end of that day; any other mode gives the date alone.
    if (mode == 1) s += QStringLiteral(" 23:59");
    return s;
}
inline QString standard_date_text(const QDate& d)
{
    return QStringLiteral("%1年%2月%3日").arg(d.year()).arg(d.month()).arg(d.day());
}
inline QString standard_datetime_text(double v) { return standard_date_text(datetime_to_date(v)); }
inline bool check_right(const QString&, bool) { return true; }
inline const char16_t* kFullRightsText = u"#1=1#1121=1#";
inline void write_operation_log(const QString& action, const QString& id)
{
    // Mode 2 writes the business date without a time.
    save_record(QStringLiteral("czjl"), {{QStringLiteral("MC"), g_operator_name + QStringLiteral("()")},
                                         {QStringLiteral("DJID"), id},
                                         {QStringLiteral("RQ"), date_to_text(g_business_date, 2)},
                                         {QStringLiteral("SZ"), action}}, QStringLiteral("新增"));
}
inline void fill_combo(const QString& table, QComboBox* combo, const QString& field, QString condition)
{
    combo->clear();
    normalize_condition(condition);
    RecordSet rs;
    // On a failed query the error is shown and the combo stays empty.
    if (!rs.open(QStringLiteral("select * from ") + table + condition)) { show_db_error(table, QStringLiteral("数据查询失败！")); return; }
    while (rs.next()) combo->addItem(rs.text(field), static_cast<int>(rs.number(QStringLiteral("ID"))));
    // Only a single entry is preselected; with none or several, nothing is.
    combo->setCurrentIndex(combo->count() == 1 ? 0 : -1);
}
// Only the first ten characters are parsed, so a trailing time is ignored.
inline double text_to_datetime(const QString& t) { return date_to_datetime(QDate::fromString(t.left(10), QStringLiteral("yyyy-MM-dd"))); }
