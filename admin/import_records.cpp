/*
 * Turns a sheet read from a workbook into rows for one of three tables and writes either all of
 * them or none. The fields a column may be paired with come from the table's zdylm column set.
 * sheet_columns, pair_column and auto_pair_columns keep the pairs in SheetColumn::field_id, and
 * the caller gathers them, with the fixed values of import_fixed_fields, into an ImportPlan.
 * import_sheet_rows then runs build_import_rows, which converts and checks every row of the plan's
 * range, and inserts the rows in one transaction only when no row was refused. No state is kept
 * between calls, and every lookup goes through g_database.
 */
#include "admin/import_records.h"

#include "app_frame/code_tree.h"
#include "app_frame/column_definition.h"
#include "app_frame/prompt.h"
#include "app_frame/stored_records.h"
#include "documents/document_rights.h"
#include "documents/numbering.h"
#include "storage/codec.h"
#include "storage/id_high_water.h"
#include "storage/quick_search_index.h"

#include <QDate>
#include <QRegularExpression>
#include <QSet>
#include <QTime>

#include <cmath>

#include "app_frame/datetime.h"
#include "app_frame/money.h"

namespace {

const QString kTrueFlag = QStringLiteral("真");
// The text stored for a false flag, written to SH of a repair order and XS of a part.
const QString kFalseFlag = QStringLiteral("假");

// The fields each target writes itself.
QStringList fixed_columns(const QString& table)
{
    // These must be the columns import_fixed_fields fills for the same table: never_offered hides
    // them, so no sheet column can write them a second time.
    if (table == QLatin1String("wxsj"))
        return {QStringLiteral("SH"), QStringLiteral("KID"), QStringLiteral("BY1"), QStringLiteral("BY2"),
                QStringLiteral("HHZT")};
    if (table == QLatin1String("wxxm"))
        return {QStringLiteral("PPID"), QStringLiteral("LBID"), QStringLiteral("LBBM")};
    if (table == QLatin1String("pjsj"))
        return {QStringLiteral("LBBM"), QStringLiteral("XS"), QStringLiteral("PJFL")};
    return {};
}

bool never_offered(const QString& table, const QString& column)
{
    // Compared without case, so "id" or "Sh" in a column set are left out as well.
    static const QStringList always{QStringLiteral("HHZT"), QStringLiteral("SH"), QStringLiteral("ID")};
    return always.contains(column, Qt::CaseInsensitive) || fixed_columns(table).contains(column, Qt::CaseInsensitive);
}

// Columns the table declares NUMERIC (upper case).
QSet<QString> numeric_columns(const QString& table)
{
    QSet<QString> out;
    if (!is_sql_identifier(table))
        return out;
    RecordSet rs;
    // SQLite's table_info gives one row per column with its name and declared type; the names are
    // upper-cased, so callers must upper-case before looking one up.
    if (!rs.open(QStringLiteral("PRAGMA table_info(\"%1\")").arg(table)))
        return out;
    while (rs.next())
        if (rs.text(QStringLiteral("type")).contains(QStringLiteral("NUMERIC"), Qt::CaseInsensitive))
            out.insert(rs.text(QStringLiteral("name")).toUpper());
    return out;
}

// Whether the table's NUMERIC columns hold money, which the editors take with
// at most two decimals: a repair order's are all fees and settlement amounts;
// the prices and stock levels of a part take any number of decimals, as the
// part editor takes them.
bool numeric_columns_are_money(const QString& table)
{
    return table == QLatin1String("wxsj");
}

QString cell_text(const XlsRows& sheet, int row, int column)
{
    // A row shorter than the widest one, or a row beyond the sheet, reads as an empty cell.
    if (row < 0 || row >= static_cast<int>(sheet.size()) || column < 0 ||
        column >= static_cast<int>(sheet[row].size()))
        return QString();
    return sheet[row][column].to_text();
}

const XlsValue* cell(const XlsRows& sheet, int row, int column)
{
    // Same bounds as cell_text; null for a missing cell, which callers treat as blank.
    if (row < 0 || row >= static_cast<int>(sheet.size()) || column < 0 ||
        column >= static_cast<int>(sheet[row].size()))
        return nullptr;
    return &sheet[row][column];
}

// A whole number read as 12.00000000 is written 12.
QString without_zero_fraction(const QString& value)
{
    // Only a fraction of exactly eight zeros is cut: "12.00000000" becomes "12", while
    // "12.50000000" and "12.0" stay as they are.
    const int dot = value.lastIndexOf(QLatin1Char('.'));
    if (dot >= 0 && value.mid(dot + 1) == QLatin1String("00000000"))
        return value.left(dot);
    return value;
}

// A plain number in a date column is taken as the spreadsheet's own date
// serial (days since 1899-12-30) only above this; a whole number of four
// digits is a year, not a day count.
constexpr double kSmallestDateSerial = 1000;
constexpr double kLargestYear = 9999;

bool is_date_serial(double number)
{
    // Written as a negation so that a NaN is no serial either.
    if (!(number > kSmallestDateSerial))
        return false;
    // 2024 is a year, so it is no serial; 45000 and 1999.5 are serials; 1000 itself is not.
    return !(number <= kLargestYear && number == std::floor(number));
}

// A date cell as the stored date-time text, or nothing when it is no date or
// none a shop stores (a year before 1900).
std::optional<QString> date_value(const XlsValue& value)
{
    // Minutes are the finest unit written; seconds in the cell are dropped.
    const QString format = QStringLiteral("yyyy-MM-dd hh:mm");
    if (value.type == XlsValue::Type::Number) {
        if (!is_date_serial(value.number) || !is_storable_datetime(value.number))
            return std::nullopt;
        return datetime_to_qt(value.number).toString(format);
    }
    const QString text = value.text.trimmed();
    // A four-digit year, then month and day of one or two digits, separated by -, / or .; an
    // optional time of hours and minutes, with optional seconds, follows blanks or a T.
    static const QRegularExpression plain(
        QStringLiteral(R"(^(\d{4})[-/.](\d{1,2})[-/.](\d{1,2})(?:[ T]+(\d{1,2}):(\d{1,2})(?::(\d{1,2}))?)?$)"));
    const QRegularExpressionMatch m = plain.match(text);
    if (m.hasMatch()) {
        const QDate date(m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt());
        // Missing time parts capture empty text, which toInt reads as 0, so a date alone becomes
        // midnight; an impossible month or hour makes QDate or QTime invalid, and the cell is then
        // no date.
        const QTime time(m.captured(4).toInt(), m.captured(5).toInt(), m.captured(6).toInt());
        if (!date.isValid() || !time.isValid() || !is_storable_datetime(make_datetime(date)))
            return std::nullopt;
        return QDateTime(date, time).toString(format);
    }
    // Any other text goes through text_to_datetime and is kept only when is_storable_datetime
    // accepts what it gives.
    const DateTime standard = text_to_datetime(text);
    if (!is_storable_datetime(standard))
        return std::nullopt;
    return datetime_to_qt(standard).toString(format);
}

// The search ignores case; the first field with that column wins, and the fallback caption is used
// when no offered field has the column.
QString field_caption(const ImportPlan& plan, const QString& column, const QString& otherwise)
{
    for (const ImportField& f : plan.fields)
        if (f.column.compare(column, Qt::CaseInsensitive) == 0)
            return f.caption;
    return otherwise;
}

// Returns an empty string both for a missing column and for an empty value; used on a row's values
// and on the plan's fixed values alike.
QString value_in(const FieldValues& values, const QString& column)
{
    for (const FieldValue& v : values)
        if (v.first.compare(column, Qt::CaseInsensitive) == 0)
            return v.second.toString();
    return QString();
}

// The rules the editors hold a new record to: a part has a name; the number
// (BH) of a part, or of a repair order within its kind, is held by no other
// record, in the sheet (numbers: number -> sheet row) or in the database.
QString rule_problem(const ImportPlan& plan, const FieldValues& values, int row, QHash<QString, int>& numbers)
{
    const bool parts = plan.table == QLatin1String("pjsj");
    // Service items (wxxm) have no rule here.
    if (!parts && plan.table != QLatin1String("wxsj"))
        return QString();
    if (parts && value_in(values, QStringLiteral("MC")).trimmed().isEmpty())
        return field_caption(plan, QStringLiteral("MC"), QStringLiteral("配件名称")) + QStringLiteral("为空");
    const QString number = value_in(values, QStringLiteral("BH"));
    // A row without a number is neither checked nor remembered.
    if (number.trimmed().isEmpty())
        return QString();
    const QString caption = field_caption(plan, QStringLiteral("BH"), QStringLiteral("编号"));
    // The number is compared untrimmed. BH "A1" on sheet rows 3 and 7 refuses row 7 with
    // "…与第3行重复", and row 3 stays the row cited for any later duplicate.
    if (const auto earlier = numbers.constFind(number); earlier != numbers.constEnd())
        return caption + QStringLiteral("“%1”与第%2行重复").arg(number).arg(*earlier);
    // Only rows that reach this point are remembered, so a row refused for a cell problem never
    // blocks a later row's number.
    numbers.insert(number, row);
    // Parts are checked against the whole table, repair orders only within the kind given by the
    // fixed KID value.
    const QString key = parts ? plan.table : value_in(plan.fixed, QStringLiteral("KID"));
    if (number_taken(key, QStringLiteral("BH"), number, QString()))
        return caption + QStringLiteral("“%1”已被使用").arg(number);
    return QString();
}

// A paired cell that cannot be imported as it is: a formula's error value, or
// a formula without a cached value.
QString cell_problem(const XlsValue* v, const QString& caption)
{
    // Only Error cells are problems; a null pointer (a missing cell) counts as blank, not as an
    // error.
    if (!v || v->type != XlsValue::Type::Error)
        return QString();
    if (v->text.isEmpty())
        return caption + QStringLiteral("的公式没有结果");
    return caption + QStringLiteral("的公式结果是错误值") + v->text;
}

// At most this many refused rows are listed, then how many more there are.
constexpr int kListedRefusals = 20;

} // namespace

bool read_import_fields(const QString& table, QList<ImportField>& fields, int* set_rows)
{
    fields.clear();
    if (set_rows)
        *set_rows = 0;
    // A set key that is not a positive number means the table has no column set: the result is
    // false, with no message.
    const QString kind = column_set_key(table);
    if (text_to_number(kind) <= 0)
        return false;
    RecordSet rs;
    // Only set rows marked LPZXS='*' are read, in ID order, so the field list and the menu follow
    // ID order.
    if (!rs.open(QStringLiteral("select ID, LM, SZMC from zdylm where KID=? and LPZXS='*' ORDER BY ID"), {kind}))
        return show_db_error(QStringLiteral("zdylm"), QStringLiteral("数据查询出错啦！"));
    int rows = 0;
    while (rs.next()) {
        // Counted before the filter below, so set_rows may exceed the number of offered fields.
        ++rows;
        const QString column = rs.text(1);
        // Set rows naming a fixed column, or a column the table lacks, are skipped.
        if (never_offered(table, column) || !g_database.table_has_column(table, column))
            continue;
        fields << ImportField{rs.text(0), rs.text(2), column};
    }
    if (set_rows)
        *set_rows = rows;
    return true;
}

QString import_field_menu(const QList<ImportField>& fields, int set_rows)
{
    QString menu = QStringLiteral("请选择配对字段名称：");
    for (int i = 0; i < fields.size(); ++i) {
        // Up to 20 set rows put a line break before each link; more put one only before even
        // indexes, two links to a line. With 30 set rows, links 0 and 1 share a line, then 2 and
        // 3.
        if (set_rows <= 20 || i % 2 == 0)
            menu += QStringLiteral("<br><hr color=white><br>");
        // The event attribute carries the field's ID, which the balloon hands back when the link
        // is clicked.
        menu += QStringLiteral("<a event=") + fields[i].id + QStringLiteral("> ") +
                gbk_pad_right(fields[i].caption, 20) + QStringLiteral("</a>");
    }
    return menu;
}

QList<SheetColumn> sheet_columns(const XlsRows& sheet, int title_row)
{
    QList<SheetColumn> out;
    // The widest row sets the column count, so columns past the end of the title row are listed
    // with an empty title.
    int width = 0;
    for (const auto& row : sheet)
        width = std::max(width, static_cast<int>(row.size()));
    for (int c = 0; c < width; ++c) {
        // title_row is 1-based; a title row beyond the sheet gives empty titles.
        const QString title = cell_text(sheet, title_row - 1, c);
        // Skipped columns drop out of the list, but index keeps the sheet position, so later
        // columns still read the right cells.
        if (title == QLatin1String("ID") || title == QLatin1String("No"))
            continue;
        out << SheetColumn{c, title, QString()};
    }
    return out;
}

PairResult pair_column(QList<SheetColumn>& columns, int position, const QString& field_id,
                       const QList<ImportField>& fields)
{
    // Position -1 (no current row) or a string that is not an ID is ignored before the field list
    // is searched.
    if (position < 0 || position >= columns.size() || !is_record_id(field_id))
        return PairResult::Ignored;
    const bool known = std::any_of(fields.begin(), fields.end(), [&](const ImportField& f) { return f.id == field_id; });
    if (!known)
        return PairResult::Ignored;
    // The position itself is searched too, so pairing a column with the field it already holds
    // gives AlreadyUsed.
    for (const SheetColumn& c : columns)
        if (c.field_id == field_id)
            return PairResult::AlreadyUsed;
    columns[position].field_id = field_id;
    return PairResult::Paired;
}

void auto_pair_columns(QList<SheetColumn>& columns, const QList<ImportField>& fields)
{
    // Column A paired by hand with field X, and column B titled with X's caption: B takes X in the
    // first pass, and the second pass clears A's pair.
    QSet<QString> taken;
    QList<bool> matched;
    for (SheetColumn& c : columns) {
        bool found = false;
        for (const ImportField& f : fields) {
            // Exact, case-sensitive caption match; taken keeps two columns of the same title from
            // sharing a field, and the first column gets it.
            if (f.caption == c.title && !taken.contains(f.id)) {
                c.field_id = f.id;
                taken.insert(f.id);
                found = true;
                break;
            }
        }
        matched << found;
    }
    // A column without a field of its name keeps its pair, unless this pass
    // gave that field to a column of its name.
    for (int i = 0; i < columns.size(); ++i)
        if (!matched[i] && taken.contains(columns[i].field_id))
            columns[i].field_id.clear();
}

FieldValues import_fixed_fields(const QString& table, const QString& choice, const QString& brand,
                                const QString& category, const QString& part_categories)
{
    // Each branch must write the same columns that fixed_columns lists for its table.
    if (table == QLatin1String("wxsj"))
        return {{QStringLiteral("SH"), kFalseFlag},
                {QStringLiteral("KID"), QStringLiteral("1")},
                {QStringLiteral("BY1"), QStringLiteral("F")},
                {QStringLiteral("BY2"), QStringLiteral("F")},
                {QStringLiteral("HHZT"), choice}};
    if (table == QLatin1String("wxxm"))
        return {{QStringLiteral("PPID"), brand}, {QStringLiteral("LBID"), category}, {QStringLiteral("LBBM"), choice}};
    if (table == QLatin1String("pjsj"))
        return {{QStringLiteral("LBBM"), part_categories},
                {QStringLiteral("XS"), kFalseFlag},
                {QStringLiteral("PJFL"), choice}};
    return {};
}

QString part_category_list(const QList<qint64>& codes)
{
    // Each code is left-padded with zeros to eight characters, a longer one keeping its last
    // eight. Prepending reverses the order: {-1, 12} gives "00000012#000000-1#", and an empty list
    // gives an empty string.
    QString list;
    // As the part editor writes them: the root "所有配件" (-1) too.
    for (qint64 code : codes)
        list.prepend((QStringLiteral("00000000") + QString::number(code)).right(8) + QLatin1Char('#'));
    return list;
}

QString RefusedRow::text() const
{
    return QStringLiteral("第%1行：%2").arg(row).arg(reason);
}

QList<FieldValues> build_import_rows(const XlsRows& sheet, const ImportPlan& plan, QList<RefusedRow>& refused)
{
    // refused is emptied first, so it holds only this call's refusals.
    refused.clear();
    QList<FieldValues> out;
    const QSet<QString> numeric = numeric_columns(plan.table);
    // Repair orders use the money check (at most two decimals); other tables allow any number of
    // decimals.
    const auto figure_fault = numeric_columns_are_money(plan.table) ? money_input_fault : number_input_fault;
    // The map holds pointers into plan.fields, valid as long as plan is.
    QHash<QString, const ImportField*> by_id;
    for (const ImportField& f : plan.fields)
        by_id.insert(f.id, &f);
    struct Pair {
        int column;
        const ImportField* field;
    };
    QList<Pair> pairs;
    QSet<QString> paired;
    for (const SheetColumn& c : plan.columns)
        if (const ImportField* f = by_id.value(c.field_id); f && !paired.contains(f->id)) {
            pairs << Pair{c.index, f};
            paired.insert(f->id);
        }

    // Sheet rows are 1-based here, and r is the 0-based index. The title row is never imported:
    // title 1 with start 0 starts at row 2. The last row is clamped to the sheet, and end_row 0
    // means the sheet's end; end 5 on a 100-row sheet imports rows 2 to 5.
    const int first = std::max(plan.start_row, plan.title_row + 1);
    int last = static_cast<int>(sheet.size());
    if (plan.end_row > 0)
        last = std::min(last, plan.end_row);
    static const QRegularExpression spaces(QStringLiteral("\\s"));
    QHash<QString, int> numbers;
    for (int row = first; row <= last; ++row) {
        const int r = row - 1;
        QString joined;
        for (const Pair& p : pairs)
            joined += cell_text(sheet, r, p.column);
        // Whitespace is removed before the test, so a row of blank-looking cells is skipped.
        joined.remove(spaces);
        const bool has_error = std::any_of(pairs.begin(), pairs.end(), [&](const Pair& p) {
            const XlsValue* v = cell(sheet, r, p.column);
            return v && v->type == XlsValue::Type::Error;
        });
        // A row with an error cell is never skipped, so the error is reported rather than passed
        // over.
        if (!has_error && (joined.isEmpty() || joined == QLatin1String("0")))
            continue;

        FieldValues values;
        QString reason;
        for (const Pair& p : pairs) {
            const XlsValue* v = cell(sheet, r, p.column);
            // Only a row's first problem becomes its reason; later cells are still converted, so
            // the row's values stay complete.
            if (const QString problem = cell_problem(v, p.field->caption); !problem.isEmpty() && reason.isEmpty())
                reason = problem;
            // Error cells and missing cells give an empty raw text.
            const QString raw = v && v->type != XlsValue::Type::Error ? v->to_text() : QString();
            QString value = without_zero_fraction(raw);
            // Date columns are found by name: any column ending in RQ, in any case. The branch
            // after this one checks NUMERIC columns, stores an accepted figure trimmed and a blank
            // one as ''.
            if (p.field->column.endsWith(QLatin1String("RQ"), Qt::CaseInsensitive)) {
                // A blank raw text covers missing cells, so v is not null in the branches below.
                if (raw.trimmed().isEmpty()) {
                    value.clear();
                } else if (const std::optional<QString> date = date_value(*v)) {
                    value = *date;
                } else if (reason.isEmpty()) {
                    // A number cell adds its value, such as "（数字123）", to show what the sheet
                    // held.
                    reason = p.field->caption + QStringLiteral("不是日期");
                    if (v->type == XlsValue::Type::Number)
                        reason += QStringLiteral("（数字%1）").arg(raw);
                }
            } else if (numeric.contains(p.field->column.toUpper())) {
                // A figure as the editors take one typed into their boxes.
                if (raw.trimmed().isEmpty())
                    value.clear();
                else if (const QString fault = figure_fault(raw); !fault.isEmpty() && reason.isEmpty())
                    reason = p.field->caption + fault;
                else
                    value = value.trimmed();
            }
            values << FieldValue{p.field->column, value};
        }
        // Rule checks run only for rows without a cell problem.
        if (reason.isEmpty())
            reason = rule_problem(plan, values, row, numbers);
        if (!reason.isEmpty()) {
            refused << RefusedRow{row, reason};
            continue;
        }
        // Offered fields without a column are written as empty strings, so every imported row has
        // the same columns: paired ones, then unpaired ones, then the fixed ones.
        for (const ImportField& f : plan.fields)
            if (!paired.contains(f.id))
                values << FieldValue{f.column, QString()};
        values << plan.fixed;
        out << values;
    }
    return out;
}

bool import_sheet_rows(const XlsRows& sheet, const ImportPlan& plan, int* written)
{
    if (written)
        *written = 0;
    // A pair counts only when its ID is one of the plan's fields; a stale ID from another target
    // does not count.
    const bool any_pair = std::any_of(plan.columns.begin(), plan.columns.end(), [&](const SheetColumn& c) {
        return std::any_of(plan.fields.begin(), plan.fields.end(),
                           [&](const ImportField& f) { return !c.field_id.isEmpty() && f.id == c.field_id; });
    });
    if (!any_pair) {
        show_message(QStringLiteral("无对应的新条目字段名称，没有导入任何数据。"));
        return false;
    }
    QList<RefusedRow> refused;
    const QList<FieldValues> rows = build_import_rows(sheet, plan, refused);
    // A single refused row stops the import before anything is written.
    if (!refused.isEmpty()) {
        QStringList lines{QStringLiteral("以下各行不能导入，没有导入任何数据：")};
        // With 23 refused rows, the first 20 are listed, then "……另有3行".
        for (int i = 0; i < refused.size() && i < kListedRefusals; ++i)
            lines << refused[i].text();
        if (refused.size() > kListedRefusals)
            lines << QStringLiteral("……另有%1行").arg(refused.size() - kListedRefusals);
        show_message(lines.join(QStringLiteral("\r\n")));
        return false;
    }
    if (rows.isEmpty()) {
        show_message(QStringLiteral("所选范围内没有要导入的数据行，没有导入任何数据。"));
        return false;
    }
    // Checked before the table name reaches the inserts; on failure the result is false, with no
    // message.
    if (!is_sql_identifier(plan.table))
        return false;
    // Imported orders are new orders: they need what a new order's save needs,
    // the kind's 新增 and the right of every warehouse and account they name.
    if (plan.table == QLatin1String("wxsj")) {
        RecordsUsed used;
        // Every row's KFID and ZHID go into the check, each value once after duplicates are
        // removed; an unpaired one is the empty string.
        for (const FieldValues& values : rows) {
            used.warehouses << value_in(values, QStringLiteral("KFID"));
            used.accounts << value_in(values, QStringLiteral("ZHID"));
        }
        used.warehouses.removeDuplicates();
        used.accounts.removeDuplicates();
        if (!may_save_document(value_in(plan.fixed, QStringLiteral("KID")), true, used))
            return false;
    }
    // A false return from the lambda, at any row, fails the whole write, and write_in_transaction
    // is given this caption for that case.
    const bool ok = write_in_transaction(plan.table, QStringLiteral("数据新增出错啦！"), [&] {
        // Each value's column is checked against the table again before its row is inserted.
        for (const FieldValues& values : rows) {
            for (const FieldValue& v : values)
                if (!g_database.table_has_column(plan.table, v.first))
                    return false;
            if (!insert_record(plan.table, values))
                return false;
        }
        // For repair orders, the quick-search index is synced inside the same transaction, so it
        // is kept or dropped together with the rows.
        return plan.table != QLatin1String("wxsj") || sync_quick_search_index(g_database);
    });
    if (!ok)
        return false;
    // Left at 0 on every failure path.
    if (written)
        *written = static_cast<int>(rows.size());
    show_message(QStringLiteral("转换成功！"));
    return true;
}
