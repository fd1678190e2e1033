#include "documents/numbering.h"

#include "app_frame/prompt.h"
#include "app_frame/session.h"
#include "app_frame/stored_records.h"
#include "storage/database.h"

#include <QDate>
#include <QHash>
#include <QLineEdit>

#include <cmath>

namespace {

QDate business_date()
{
    return QDate(1899, 12, 30).addDays(static_cast<qint64>(std::floor(g_business_date)));
}

QString business_date_text()
{
    return business_date().toString(QStringLiteral("yyyy-MM-dd"));
}

// Latin letters only: the characters of the double-byte code page stay.
QString ascii_upper(QString text)
{
    for (QChar& c : text)
        if (c >= u'a' && c <= u'z')
            c = QChar(c.unicode() - u'a' + u'A');
    return text;
}

// The counter placeholder: from the first "[" to the first "]", both included.
QString counter_placeholder(const QString& pattern)
{
    const qsizetype open = pattern.indexOf(QLatin1Char('['));
    const qsizetype close = pattern.indexOf(QLatin1Char(']'));
    if (open < 0 || close < open)
        return {};
    return pattern.mid(open, close - open + 1);
}

// The serial zero-padded to the width; a longer serial is kept whole.
QString format_serial(qint64 serial, qsizetype width)
{
    const QString digits = QString::number(serial);
    return digits.size() >= width ? digits : digits.rightJustified(width, QLatin1Char('0'));
}

// The klb columns numbering needs, by ID or by KMC.
struct CounterRow {
    QString prefix, id, table_key, counter, storage, pattern;
};

QString key_condition(const QString& key)
{
    // A table's numbering row, never a print field set (XT "5") that names the same table.
    return is_record_id(key) ? QStringLiteral("ID=?") : QStringLiteral("KMC=? and ifnull(XT,'')<>'5'");
}

std::optional<CounterRow> read_counter_row(const QString& key)
{
    RecordSet rs;
    if (!rs.open(QStringLiteral("select DM, ID, KMC, NO, XT, BMFS from klb where ") + key_condition(key), {key})) {
        show_db_error(QStringLiteral("klb"), QStringLiteral("数据查询出错啦！"));
        return std::nullopt;
    }
    CounterRow row;
    if (rs.next())
        row = {rs.text(0), rs.text(1), rs.text(2), rs.text(3), rs.text(4), rs.text(5)};
    return row;
}

// The records that share the kind's numbering: its own rows of wxsj (XT "1") or
// ts (XT "3"), otherwise the whole KMC table.
struct NumberScope {
    QString table;
    QString kind_id;  // empty: the whole table

    QString kind_condition() const { return kind_id.isEmpty() ? QString() : QStringLiteral(" and KID=?"); }
    QVariantList kind_params() const { return kind_id.isEmpty() ? QVariantList() : QVariantList{kind_id}; }
};

NumberScope scope_of(const CounterRow& row)
{
    if (row.storage == QLatin1String("1") || row.storage == QLatin1String("3"))
        return {row.storage == QLatin1String("1") ? QStringLiteral("wxsj") : QStringLiteral("ts"), row.id};
    return {row.table_key, QString()};
}

// The table name comes from stored data: only a real table with that column.
bool scope_has_column(const NumberScope& scope, const QString& column)
{
    if (is_sql_identifier(scope.table) && is_sql_identifier(column)
        && g_database.table_has_column(scope.table, column))
        return true;
    g_database.set_error(QStringLiteral("no such table or column: ") + scope.table + QLatin1Char('.') + column);
    return false;
}

// The number's last bytes that the wxsj indexes keep next to the kind, longest
// first; a serial of at least that many digits is looked up through the index.
constexpr qsizetype kIndexedTailBytes[] = {6, 4};
// As the index spells it: SQLite matches the type name of a cast letter for letter.
QString tail_expression(qsizetype bytes)
{
    return QStringLiteral("substr(CAST(BH AS BLOB), -%1)").arg(bytes);
}

// A serial is taken when any number of the scope ends with it. A serial of four
// (six) or more digits first narrows the search to the numbers whose last four
// (six) bytes are its own (an index of the kind and that tail: a few rows
// instead of every number of the kind); the like test then decides, so the
// result is the same.
bool open_serial_probe(RecordSet& rs, const NumberScope& scope, const QString& serial)
{
    QString sql = QStringLiteral("select BH from ") + scope.table + QStringLiteral(" where 1=1")
                  + scope.kind_condition();
    QVariantList params = scope.kind_params();
    for (const qsizetype bytes : kIndexedTailBytes)
        if (serial.size() >= bytes) {
            sql += QStringLiteral(" and ") + tail_expression(bytes) + QStringLiteral("=?");
            params << serial.right(bytes).toLatin1();  // a blob: compared byte by byte
            break;
        }
    sql += QStringLiteral(" and BH like ? limit 1");
    params << QLatin1Char('%') + serial;
    return rs.open(sql, params);
}

// The last number this copy drew for each key: a window shows it for a new
// record, and another copy may save it first.
QHash<QString, QString>& drawn_numbers()
{
    static QHash<QString, QString> drawn;
    return drawn;
}

} // namespace

QString expand_number_pattern(QString& pattern, const QString& prefix, int mode)
{
    const QString placeholder = counter_placeholder(pattern);
    const QDate date = business_date();
    const QString year = QString::number(date.year()).rightJustified(4, QLatin1Char('0'));
    // Longer tokens first, so that "YYMD" gives year, month and day.
    QString p = ascii_upper(pattern);
    p.replace(QStringLiteral("YYYY"), year);
    p.replace(QStringLiteral("YY"), year.right(2));
    p.replace(QStringLiteral("MM"), QString::number(date.month()).rightJustified(2, QLatin1Char('0')));
    p.replace(QStringLiteral("M"), QString::number(date.month()));
    p.replace(QStringLiteral("DD"), QString::number(date.day()).rightJustified(2, QLatin1Char('0')));
    p.replace(QStringLiteral("D"), QString::number(date.day()));
    if (mode == 0 && !placeholder.isEmpty())
        p.replace(placeholder, format_serial(1, placeholder.size() - 2));
    pattern = p;
    return prefix + p;
}

QString next_document_number(const QString& key)
{
    const std::optional<CounterRow> row = read_counter_row(key);
    if (!row)
        return {};
    const QString placeholder = counter_placeholder(row->pattern);
    const qsizetype width = placeholder.size() - 2;
    QString pattern = row->pattern;
    expand_number_pattern(pattern, QString(), 1);

    const NumberScope scope = scope_of(*row);
    RecordSet rs;
    // wxsj keeps the number of each kind's rows in wxsj_js.
    const QString count_sql = scope.table == QLatin1String("wxsj") && !scope.kind_id.isEmpty()
                                  ? QStringLiteral("select total(N) from wxsj_js where KID=?")
                                  : QStringLiteral("select count(*) from ") + scope.table + QStringLiteral(" where 1=1")
                                        + scope.kind_condition();
    if (!scope_has_column(scope, QStringLiteral("BH")) || !rs.open(count_sql, scope.kind_params()) || !rs.next()) {
        show_db_error(scope.table, QStringLiteral("数据查询出错啦！"));
        return {};
    }
    const qint64 records = static_cast<qint64>(rs.number(0));
    rs.close();
    const double counter = text_to_number(row->counter);
    const qint64 start = counter - static_cast<double>(records) > 0.0000001 ? static_cast<qint64>(counter) : records;

    qint64 serial = start + 1;
    for (;; ++serial) {
        RecordSet taken;
        if (!open_serial_probe(taken, scope, format_serial(serial, width))) {
            show_db_error(scope.table, QStringLiteral("数据查询出错啦！"));
            return {};
        }
        if (!taken.next())
            break;
    }
    if (serial > start + 1
        && !g_database.execute(QStringLiteral("update klb set NO=?,RQ=? where ID=?"),
                               {QString::number(serial - 1), business_date_text(), row->id})) {
        show_db_error(QStringLiteral("klb"), QStringLiteral("数据更新出错啦！"));
        return {};
    }
    if (!placeholder.isEmpty())
        pattern.replace(placeholder, format_serial(serial, width));
    const QString number = row->prefix + pattern;
    drawn_numbers().insert(key, number);
    return number;
}

bool number_drawn_here(const QString& key, const QString& number)
{
    return !number.isEmpty() && drawn_numbers().value(key) == number;
}

bool claim_document_number(const QString& key, QString& number)
{
    // The number drawn goes to this record; a later record draws its own.
    drawn_numbers().remove(key);
    if (!number_taken(key, QStringLiteral("BH"), number, QString()))
        return true;
    const QString next = next_document_number(key);
    drawn_numbers().remove(key);
    if (next.isEmpty())
        return false;
    number = next;
    return true;
}

bool number_taken(const QString& key, const QString& field, const QString& number, const QString& own_id)
{
    const std::optional<CounterRow> row = read_counter_row(key);
    if (!row)
        return false;
    const NumberScope scope = scope_of(*row);
    RecordSet rs;
    QVariantList params = scope.kind_params();
    params << number << own_id;
    if (!scope_has_column(scope, field)
        || !rs.open(QStringLiteral("select ID from ") + scope.table + QStringLiteral(" where 1=1")
                        + scope.kind_condition() + QStringLiteral(" and ") + field
                        + QStringLiteral("=? and ID<>? limit 1"),
                    params)) {
        show_db_error(scope.table, QStringLiteral("数据查询失败！"));
        return false;
    }
    return rs.next() && rs.number(0) > 0.0000001;
}

bool number_is_duplicate(const QString& key, const QString& field, QLineEdit* number_box, const QString& own_id)
{
    if (own_id.isEmpty() && number_drawn_here(key, number_box->text()))
        return false;
    if (!number_taken(key, field, number_box->text(), own_id))
        return false;
    if (ask_question(QStringLiteral("编号不能重复，请重新输入唯一的编号！\r\n\r\n是否使用系统自动编号功能？"), QString(),
                     QuestionButtons::OkCancel, number_box))
        number_box->setText(next_document_number(key));
    number_box->setFocus();
    return true;
}

QString number_in(const FieldValues& values)
{
    for (const FieldValue& value : values)
        if (value.first == QLatin1String("BH"))
            return value.second.toString();
    return {};
}

bool insert_numbered_record(const QString& key, const QString& table, FieldValues& values, QString& new_id,
                            const QString& message)
{
    for (FieldValue& value : values) {
        if (value.first != QLatin1String("BH"))
            continue;
        QString number = value.second.toString();
        if (!claim_document_number(key, number))
            return false;
        value.second = number;
    }
    if (!save_record(table, values, QString()))
        return false;
    new_id = QString::number(g_database.last_insert_id());
    return advance_number_counter(key, message);
}

bool advance_number_counter(const QString& key, const QString& message)
{
    if (!g_database.execute(QStringLiteral("update klb set NO=coalesce(NO,0)+1,RQ=? where ") + key_condition(key),
                            {business_date_text(), key}))
        return show_db_error(QStringLiteral("klb"), message);
    return true;
}
