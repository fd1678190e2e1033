#include "documents/print_engine.h"
#include "app_frame/stored_records.h"
#include "storage/text_rules.h"

#include "app_frame/datetime.h"
#include "app_frame/money.h"
#include "app_frame/operation_log.h"
#include "app_frame/prompt.h"
#include "app_frame/rights.h"
#include "app_frame/session.h"
#include "app_frame/template_files.h"
#include "app_frame/wait_cursor.h"
#include "documents/document_rights.h"
#include "documents/posting_rules.h"
#include "documents/template_render.h"
#include "documents/template_table.h"
#include "storage/program_folder.h"

#include <QDir>
#include <QSaveFile>

#include <cmath>
#include <optional>

int g_template_content_row = 0;

namespace {

const QString kPercent = QStringLiteral("%");

// The zdylm ID of a field placeholder ("%" caption "_" ID "%", blanks removed):
// the text after the first "_" without the closing "%", when it reads as a
// number of at least 1.
std::optional<QString> field_placeholder_number(const QString& text)
{
    if (text.isEmpty() || !text.startsWith(kPercent) || !text.endsWith(kPercent))
        return std::nullopt;
    const qsizetype underscore = text.indexOf(QLatin1Char('_'));
    if (underscore < 0)
        return std::nullopt;
    const QString number = text.mid(underscore + 1).chopped(1);
    if (text_to_number(number) - 1 < -0.0000001)
        return std::nullopt;
    return number;
}

// A table name that stored data gives: used only when the database has that table.
QString checked_table(const QString& name)
{
    return is_sql_identifier(name) && g_database.table_exists(name) ? name : QString();
}

QString kind_table(const QString& kind_id)
{
    return checked_table(read_field_by_key(QStringLiteral("klb"), QStringLiteral("KMC"), kind_id));
}

// Numbers as the printed lines show them: at most 13 significant digits, no trailing zeros.
QString number_text(double value)
{
    return is_zero(value) ? QStringLiteral("0") : plain_number_text(value, 13);
}

struct ZdylmField {
    QString lm, kid, fz;
};

std::optional<ZdylmField> read_zdylm(const QString& id)
{
    RecordSet rs;
    if (!rs.open(QStringLiteral("select * from zdylm where ID=?"), {id}) || !rs.next())
        return std::nullopt;
    return ZdylmField{rs.text(QStringLiteral("LM")), rs.text(QStringLiteral("KID")), rs.text(QStringLiteral("FZ"))};
}

// The value of a column of the current row; empty when there is no such column or row.
QString column_value(const RecordSet& rs, bool on_row, const QString& column)
{
    return on_row && !column.isEmpty() && rs.has_field(column) ? rs.text(column) : QString();
}

QString system_date_text()
{
    const QDate d = datetime_date(g_business_date);
    return QStringLiteral("%1-%2-%3").arg(d.year()).arg(d.month()).arg(d.day());
}

}  // namespace

// ---------------------------------------------------------------- storage

QString report_file_path(const QString& file_name)
{
    return program_path(QStringLiteral("RePort/") + file_name);
}

bool ensure_report_folder()
{
    return QDir().mkpath(program_path(QStringLiteral("RePort")));
}

bool is_plain_file_name(const QString& file)
{
    return is_file_name_inside_folder(file);
}

bool write_report_file(const QString& file_name, const QByteArray& bytes)
{
    if (!is_template_file_name(file_name))
        return false;
    QSaveFile out(report_file_path(file_name));
    return ensure_report_folder() && out.open(QIODevice::WriteOnly) && out.write(bytes) == bytes.size() && out.commit();
}

bool save_template_bytes(const QString& template_id, const QByteArray& bytes)
{
    TableObject table(g_database);
    if (!table.open(QStringLiteral("dylb")))
        return false;
    if (!table.move_to(template_id)) {
        g_database.set_error(QStringLiteral("no dylb row ") + template_id);
        return false;
    }
    return table.set_field(QStringLiteral("BZ"), bytes) && table.post();
}

QByteArray read_template_bytes(const QString& template_id)
{
    TableObject table(g_database);
    if (!table.open(QStringLiteral("dylb")) || !table.move_to(template_id))
        return {};
    return table.read_bytes(QStringLiteral("BZ"));
}

bool write_template_working_copy(const QString& template_id)
{
    TableObject table(g_database);
    if (!table.open(QStringLiteral("dylb")) || !table.move_to(template_id))
        return false;
    const QString file = table.read_text(QStringLiteral("WJM"));
    // The file name comes from stored data: it stays a plain name inside RePort.
    return write_report_file(file, table.read_bytes(QStringLiteral("BZ")));
}

// ---------------------------------------------------------------- engine

QString to_capital_numerals(double x)
{
    static const QString numerals = QStringLiteral("零壹贰叁肆伍陆柒捌玖");
    static const QString units = QStringLiteral(" 拾佰仟万拾佰仟亿拾佰仟万");
    const bool negative = x < 0;
    x = round_money(std::fabs(x));  // the amount as the books hold it
    if (x > 9999999999999.0)
        return QStringLiteral("溢出");
    const double whole = std::floor(x);
    const int cents = int(std::llround((x - whole) * 100));
    QString decimals;
    if (cents > 0) {
        decimals = QStringLiteral("点") + numerals[cents / 10];
        if (cents % 10)
            decimals += numerals[cents % 10];
    }
    if (whole < 1 && decimals.isEmpty())
        return numerals.left(1);
    QString out;
    if (whole < 1) {
        out = numerals.left(1) + decimals;
    } else {
        const QString digits = QString::number(qint64(whole));
        const int top = int(digits.size()) - 1;
        auto digit_at = [&](int i) { return i <= top ? digits[top - i].digitValue() : 0; };
        bool zero_pending = false;
        for (int i = top; i >= 0; --i) {
            const int d = digit_at(i);
            if (d != 0) {
                if (zero_pending)
                    out += numerals[0];
                zero_pending = false;
                out += numerals[d];
                if (i > 0)
                    out += units[i];
            } else {
                zero_pending = true;
                // The section mark stands for the section's higher digits:
                // 万 for those up to 仟万, 亿 for those up to 万亿 (壹万亿).
                const int section_top = i == 8 ? 4 : 3;
                bool higher = false;
                for (int k = 1; (i == 4 || i == 8) && k <= section_top; ++k)
                    higher = higher || digit_at(i + k) != 0;
                if (higher)
                    out += units[i];
            }
        }
        out += decimals;
    }
    return negative ? QStringLiteral("负") + out : out;
}

QString resolve_id_name(const QString& field, const QString& value, const QString& override_field)
{
    const QString name = override_field.isEmpty() ? field : override_field;
    static const QHash<QString, QString> tables = {
        {QStringLiteral("DWID"), QStringLiteral("khsj")}, {QStringLiteral("YGID"), QStringLiteral("ygsj")},
        {QStringLiteral("JHYGID"), QStringLiteral("ygsj")}, {QStringLiteral("SZID"), QStringLiteral("jcxx")},
        {QStringLiteral("ZHID"), QStringLiteral("kjkm")}, {QStringLiteral("LBID"), QStringLiteral("dqlb")},
        {QStringLiteral("KFID"), QStringLiteral("kfsj")}, {QStringLiteral("PPID"), QStringLiteral("dqpp")},
    };
    // Without a table the lookup fails with its own error box and gives the empty text.
    return read_field_by_key(tables.value(name), QStringLiteral("MC"), value);
}

void fill_print_header(const QString& document_id, TemplateTable& table, FilledCells* filled)
{
    const auto put = [&](int r, int c, const QString& value) {
        table.set_text(r, c, value);
        if (filled)
            filled->insert({r, c});
    };
    RecordSet doc;
    if (!doc.open(QStringLiteral("select * from wxsj where ID=?"), {document_id}))
        return;
    const bool on_row = doc.next();
    auto amount_words = [&](const char* column) {
        return to_capital_numerals(text_to_number(column_value(doc, on_row, QString::fromLatin1(column))));
    };
    const QHash<QString, std::function<QString()>> system = {
        {QStringLiteral("%单位名称%"), [] { return g_settings[0]; }},
        {QStringLiteral("%单位电话%"), [] { return g_settings[3]; }},
        {QStringLiteral("%单位传真%"), [] { return g_settings[4]; }},
        {QStringLiteral("%单位地址%"), [] { return g_settings[1]; }},
        {QStringLiteral("%服务条款%"), [] { return g_settings[11]; }},
        {QStringLiteral("%系统时间%"), [] { return system_date_text(); }},
        {QStringLiteral("%合计金额大写%"), [&] { return amount_words("HJJE"); }},
        {QStringLiteral("%材料费大写%"), [&] { return amount_words("CLF"); }},
        {QStringLiteral("%本次结算大写%"), [&] { return amount_words("BCJS"); }},
    };
    const int rows = table.row_count(), columns = table.column_count();
    for (int r = 1; r <= rows; ++r)
        for (int c = 1; c <= columns; ++c) {
            const QString t = remove_blanks(table.text(r, c));
            if (const auto it = system.find(t); it != system.end()) {
                put(r, c, it.value()());
                continue;
            }
            if (r == g_template_content_row)
                continue;
            const auto number = field_placeholder_number(t);
            if (!number)
                continue;
            const auto field = read_zdylm(*number);
            if (!field)
                continue;
            QString value = column_value(doc, on_row, field->lm);
            if (value.left(10) == QStringLiteral("0000-00-00"))
                value.clear();
            else if (field->lm.endsWith(QStringLiteral("ID")))
                value = resolve_id_name(field->lm, value, field->fz);
            put(r, c, value);
        }
}

namespace {

// The value read for a key, read once per cache.
template <typename V, typename Read> V cached(QHash<QString, V>& cache, const QString& key, Read read)
{
    auto it = cache.find(key);
    if (it == cache.end())
        it = cache.insert(key, read());
    return *it;
}

// Inserts a copy of row r below it: texts, formats, the four borders and the
// horizontal merges of the row.
void repeat_row_below(TemplateTable& table, int r)
{
    table.insert_rows(r + 1);
    for (int c = 1; c <= table.column_count(); ++c) {
        const TemplateCell from = table.cell(r, c);
        TemplateCell to = table.cell(r + 1, c);
        to.text = from.text;
        to.alignment = from.alignment;
        to.font_size = from.font_size;
        to.borders = from.borders & (BorderLeft | BorderTop | BorderRight | BorderBottom);
        to.font_style = from.font_style;
        to.text_colour = from.text_colour;
        to.background = from.background;
        table.set_cell(r + 1, c, to);
    }
    const QVector<MergedRange> merges = table.merged_ranges();
    for (const MergedRange& m : merges)
        if (m.row == r && m.rows == 1)
            table.merge(r + 1, m.column, 1, m.columns);
}

}  // namespace

void fill_print_content_rows(const QString& detail_kind_id, const QStringList& lines, TemplateTable& table,
                             FilledCells* filled)
{
    const auto put = [&](int r, int c, const QString& value) {
        table.set_text(r, c, value);
        if (filled)
            filled->insert({r, c});
    };
    // A content row outside the table (rows deleted after it was marked) has no lines to repeat.
    if (!table.valid(g_template_content_row, 1))
        return;
    const QString line_table = kind_table(detail_kind_id);
    // Every copy of the content row holds the same placeholders and the lines
    // share few kinds: each field, kind table and kind's settings is read once.
    QHash<QString, std::optional<ZdylmField>> fields;
    QHash<QString, QString> tables;
    QHash<QString, bool> stocktake_kinds;
    int r = g_template_content_row;
    const int n = int(lines.size());
    for (int k = 1; k <= n; ++k) {
        if (k < n) {
            repeat_row_below(table, r);
            if (filled) {
                // The cells below the inserted row moved down with it.
                FilledCells moved;
                for (const auto& [row, column] : std::as_const(*filled))
                    moved.insert({row > r ? row + 1 : row, column});
                *filled = moved;
            }
        }
        RecordSet line;
        const bool on_row = !line_table.isEmpty()
            && line.open(QStringLiteral("select * from %1 where ID=?").arg(line_table), {lines[k - 1]})
            && line.next();
        const QString line_kind = column_value(line, on_row, QStringLiteral("KID"));
        const bool stocktake = cached(stocktake_kinds, line_kind, [&] {
            return settings_have_business_category(
                read_field_by_key(QStringLiteral("klb"), QStringLiteral("SHWL"), line_kind), QStringLiteral("2108"));
        });
        for (int c = 1; c <= table.column_count(); ++c) {
            if (filled && filled->contains({r, c}))
                continue;  // a value, never a placeholder
            const auto number = field_placeholder_number(remove_blanks(table.text(r, c)));
            if (!number)
                continue;
            const auto field = cached(fields, *number, [&] { return read_zdylm(*number); });
            if (!field)
                continue;
            QString value = column_value(line, on_row, field->lm);
            if (field->lm == QStringLiteral("SL") && is_zero(text_to_number(value)))
                value = column_value(line, on_row, QStringLiteral("XSL"));
            else if (field->lm == QStringLiteral("JE") && is_zero(text_to_number(value)))
                value = number_text(text_to_number(column_value(line, on_row, QStringLiteral("XSL")))
                                    * text_to_number(column_value(line, on_row, QStringLiteral("DJ"))));
            if (field->kid == detail_kind_id) {
                put(r, c, stocktake ? value : number_text(std::fabs(text_to_number(value))));
                continue;
            }
            // A field of a joined kind: the row its FZ column of the line points to.
            const QString joined = cached(tables, field->kid, [&] { return kind_table(field->kid); });
            RecordSet rs;
            if (!joined.isEmpty()
                && rs.open(QStringLiteral("select * from %1 where ID=?").arg(joined),
                           {column_value(line, on_row, field->fz)})
                && rs.next())
                put(r, c, column_value(rs, true, field->lm));
        }
        ++r;
    }
}

namespace {

// IDs of the lines of the document that the template prints.
QStringList document_lines(const QString& document_id, const QString& kind_id, const QString& detail_kind_id)
{
    const QString settings = read_field_by_key(QStringLiteral("klb"), QStringLiteral("SHWL"), kind_id);
    QString condition = QStringLiteral("DJID=? and KID=?");
    QVariantList params = {document_id, kind_id};
    if (settings_have_business_category(settings, QStringLiteral("3"))) {
        // Income and expense vouchers print the lines on the income and expense accounts only.
        RecordSet accounts;
        if (!accounts.open(QStringLiteral("select ID from kjkm where BH like '6051%' or BH like '6402%'"))) {
            show_db_error(QString(), QString());
            return {};
        }
        QStringList marks;
        while (accounts.next()) {
            marks << QStringLiteral("?");
            params << accounts.text(0);
        }
        if (marks.isEmpty())
            return {};
        condition += QStringLiteral(" and ZHID in (%1)").arg(marks.join(QLatin1Char(',')));
    } else if (settings_have_business_category(settings, QStringLiteral("5"))) {
        condition += QStringLiteral(" and JE > 0");
    } else if (settings_have_business_category(settings, QStringLiteral("2506"))) {
        // A goods transfer holds its lines twice, the receiving warehouse's set
        // marked 'DB': each part prints once.
        condition += QStringLiteral(" and ifnull(ZT,'')<>'DB'");
    }
    const QString table = kind_table(detail_kind_id);
    RecordSet rs;
    QStringList lines;
    if (table.isEmpty() || !rs.open(QStringLiteral("select ID from %1 where %2").arg(table, condition), params))
        return lines;
    while (rs.next())
        lines << rs.text(0);
    return lines;
}

}  // namespace

bool print_document(Connection& database, const QString& template_id, const QString& document_id,
                    TemplateTable& table)
{
    g_template_content_row = 0;
    // A print is an export on paper: asked before anything is filled in.
    if (!may_print_stored_document(document_id))
        return false;
    RecordSet rs(database);
    if (!rs.open(QStringLiteral("select * from dylb where ID=?"), {template_id})) {
        show_db_error(QStringLiteral("dylb"), QStringLiteral("数据查询出错啦！"));
        return false;
    }
    QString kind_id, detail_kind_id;
    QByteArray bytes;
    if (rs.next()) {
        kind_id = rs.text(QStringLiteral("KID"));
        g_template_content_row = int(text_to_number(rs.text(QStringLiteral("HLX"))));
        bytes = rs.bytes(QStringLiteral("BZ"));
        detail_kind_id = rs.text(QStringLiteral("FKID"));
    }
    rs.close();

    // The template is read from its own stored bytes, never through a file in
    // RePort: another print (on this PC or another one sharing the program
    // folder) may be writing there, and the folder may not be writable.
    if (!table.from_bytes(bytes)) {
        show_message(QStringLiteral("读取文件出错,可能外部数据被改名或删除！"));
        return false;
    }
    {
        WaitCursor wait;
        FilledCells filled;
        fill_print_header(document_id, table, &filled);
        if (is_record_id(detail_kind_id)) {
            const QStringList lines = document_lines(document_id, kind_id, detail_kind_id);
            if (!lines.isEmpty())
                fill_print_content_rows(detail_kind_id, lines, table, &filled);
        }
        // The template's marks left unfilled print empty; values print as they are.
        const int rows = table.row_count(), columns = table.column_count();
        for (int r = 1; r <= rows; ++r)
            for (int c = 1; c <= columns; ++c) {
                if (filled.contains({r, c}))
                    continue;
                const QString t = remove_blanks(table.text(r, c));
                if (t.startsWith(kPercent) && t.endsWith(kPercent))
                    table.set_text(r, c, QString());
            }
    }
    // Its print asks again, at that press, what this one asked of the document.
    show_print_preview(table, nullptr, [document_id] { return may_print_stored_document(document_id); });
    return true;
}

bool print_with_right(const QString& right_code, const QString& template_id, const QString& template_name,
                      const QString& document_id, const QString& document_number, TemplateTable& table)
{
    if (!check_right(right_code, true))
        return false;
    if (template_id.isEmpty()) {
        show_message(QStringLiteral("选择报表名称！"));
        return false;
    }
    if (!print_document(g_database, template_id, document_id, table))
        return false;
    if (!document_number.isEmpty())
        write_operation_log(QStringLiteral("打印{") + template_name + QStringLiteral("}：") + document_number,
                            document_id);
    return true;
}
