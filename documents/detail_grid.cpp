/*
 * Builds and fills the grid of a document's detail lines and picks the unit price a new line
 * starts with. set_up_detail_grid lays out the columns from the kind's "@" definitions in zdylm
 * plus any extra shown columns, and keeps the part id in a hidden last column; it returns the
 * field list that maps each column to a field. load_detail_lines and fill_part_row rely on that
 * list, so they run after set_up_detail_grid. fill_part_row fills a row from the part record
 * (pjsj) and, for a stored line, from its wxmx row. A new line gets its price from new_line_price:
 * the price name chosen for the kind in the config file, or a default by business category, is
 * resolved through the "$" definitions to a recent line price, a stock cost or a part column.
 */
#include "documents/detail_grid.h"
#include "app_frame/stored_records.h"
#include "documents/posting_rules.h"
#include "documents/stock_levels.h"
#include "storage/text_rules.h"

#include "app_frame/balloon_tip.h"
#include "app_frame/data_grid.h"
#include "app_frame/money.h"
#include "app_frame/prompt.h"
#include "app_frame/session.h"
#include "storage/database.h"
#include "storage/ini_file.h"

#include <QCursor>

#include <cmath>

namespace {

const QString kQueryFailed = QStringLiteral("数据查询出错啦！");
const QString kLookupFailed = QStringLiteral("数据查询失败！");
const QColor kBlack(0, 0, 0);
const QColor kGrey(128, 128, 128);
constexpr int kFreeRowsUpTo = 15;  // rows, header included, that a loaded grid shows at least

// One zdylm row in select order; the grid takes SZMC as caption, LK as width and LM as field, and
// the price menu takes YMC as event and SZMC as label.
struct KindDefinition {
    QString YMC, LM, SZMC, LK;
};

// The definitions of a column set ("@" detail lines, "$" prices) that the kind
// shows, in PX order. False when the query failed (nothing reported).
bool read_kind_definitions(const QString& set_key, const QString& kind_id, QList<KindDefinition>& out)
{
    // Cleared first so that a failed query leaves no stale definitions behind.
    out.clear();
    RecordSet rs;
    // XS lists kind ids between commas, so the pattern ",<id>," keeps kind 12 from matching a list
    // that only holds 112. like_escape keeps a % or _ in the id literal.
    if (!rs.open(QStringLiteral("select YMC,LM,SZMC,LK from zdylm where KID =? and LPZXS ='*' "
                                "and XS like ? escape '\\' ORDER BY PX"),
                 {set_key, QStringLiteral("%,") + like_escape(kind_id) + QStringLiteral(",%")}))
        return false;
    while (rs.next())
        out.append({rs.text(0), rs.text(1), rs.text(2), rs.text(3)});
    return true;
}

// A column named by stored data reaches SQL only when the table has it;
// otherwise the lookup fails with the error box as a failed query would.
bool column_checked(const QString& table, const QString& column)
{
    if (g_database.table_has_column(table, column))
        return true;
    // The error text names the missing column so the box shows which one the stored data asked
    // for.
    g_database.set_error(QStringLiteral("no such column: ") + table + QLatin1Char('.') + column);
    return show_db_error(table, kLookupFailed);
}

QString read_checked_column(const QString& table, const QString& column, const QString& id)
{
    // Empty when the column is missing, after the error box.
    return column_checked(table, column) ? read_field_by_key(table, column, id) : QString();
}

// The first column of the first row; empty when none. A failed query shows the
// error box with the table as context.
QString first_text(const QString& table, const QString& sql, const QVariantList& params)
{
    RecordSet rs;
    if (!rs.open(sql, params)) {
        show_db_error(table, kLookupFailed);
        return {};
    }
    // Only the first row is read; later rows are ignored.
    return rs.next() ? rs.text(0) : QString();
}

// Fields whose values come from the wxmx line rather than from the part record pjsj.
bool is_line_field(const QString& field)
{
    static const QStringList kLineFields{QStringLiteral("SL"), QStringLiteral("DJ"), QStringLiteral("JE"),
                                         QStringLiteral("ZT"), QStringLiteral("JJRK")};
    return kLineFields.contains(field);
}

// Read-only everywhere except column 1 and the columns of the named fields.
void protect_row(DataGrid& grid, const QStringList& fields, int row, const QStringList& editable)
{
    // Locks the whole row first, then reopens column 1 (only when the grid has more than the No
    // and hidden ID columns) and each named field found beyond column 0.
    grid.set_read_only(row, 0, row, grid.last_column(), true);
    if (grid.columnCount() > 2)
        grid.set_read_only(row, 1, row, 1, false);
    for (const QString& field : editable) {
        const int c = fields.indexOf(field);
        if (c > 0 && c < grid.columnCount())
            grid.set_read_only(row, c, row, c, false);
    }
}

// Editable fields of an empty padding row; a loaded line also keeps JJRK editable.
const QStringList kFreeRowFields{QStringLiteral("SL"), QStringLiteral("DJ"), QStringLiteral("JE")};
const QStringList kLineRowFields{QStringLiteral("SL"), QStringLiteral("DJ"), QStringLiteral("JE"),
                                 QStringLiteral("JJRK")};

// The first data row whose last column is empty; -1 when none.
int first_free_row(const DataGrid& grid)
{
    // The last column holds the part id, so an empty one means the row has no part yet.
    for (int r = 1; r <= grid.last_row(); ++r)
        if (grid.cell_text(r, grid.last_column()).isEmpty())
            return r;
    return -1;
}

// The newest unit price of the part among the kinds of a business category,
// for one partner when same_partner is set.
QString recent_line_price(const QString& category, bool same_partner, const QString& partner_id,
                          const QString& part_id)
{
    // Kinds whose SHWL names the category. A failed query leaves this empty, and the kind filter
    // below is then dropped, so the price may come from lines of any kind.
    QStringList kinds;
    RecordSet kind_rows;
    if (kind_rows.open(QStringLiteral("select ID from klb where SHWL like ? escape '\\'"),
                       {QStringLiteral("%{往来业务类别:") + like_escape(category) + QLatin1Char('%')})) {
        while (kind_rows.next())
            kinds << kind_rows.text(0);
    } else {
        show_db_error(QStringLiteral("klb"), kQueryFailed);
    }
    // Pending repair lines ("待用") record no price.
    QString sql = QStringLiteral("select DJ from wxmx where PJID=? and ifnull(ZT,'')<>?");
    // ifnull makes lines with no ZT count as priced lines.
    QVariantList params{part_id, QString::fromUtf16(kPendingLineState)};
    if (!kinds.isEmpty()) {
        // One placeholder per kind, e.g. three kinds give "KID in (?,?,?)".
        sql += QStringLiteral(" and KID in (") + QStringList(kinds.size(), QStringLiteral("?")).join(QLatin1Char(','))
               + QLatin1Char(')');
        for (const QString& k : kinds)
            params << k;
    }
    if (same_partner) {
        sql += QStringLiteral(" and TDWID=?");
        params << partner_id;
    }
    // Newest by RQ with ID breaking ties; empty when the part has no matching line.
    return first_text(QStringLiteral("wxmx"), sql + QStringLiteral(" order by RQ desc, ID desc limit 1"), params);
}

QString stock_cost_price(const QString& column, const QString& part_id, const QString& warehouse_id)
{
    if (!column_checked(QStringLiteral("pjkc"), column))
        return {};
    // The column is put into the SQL only after column_checked found it in pjkc.
    QString sql = QStringLiteral("select %1 from pjkc where PJID=?").arg(column);
    QVariantList params{part_id};
    // Without a warehouse, the row with the lowest ID is used, whatever its warehouse.
    if (!warehouse_id.isEmpty()) {
        sql += QStringLiteral(" and KFID=?");
        params << warehouse_id;
    }
    return first_text(QStringLiteral("pjkc"), sql + QStringLiteral(" order by ID limit 1"), params);
}

// Each price definition becomes a link whose event is its YMC, with a tick on the chosen one,
// followed by a link that refreshes every price. With no balloon the query still runs but nothing
// is shown.
void show_price_menu(BalloonTip* balloon, const QString& kind_id)
{
    QList<KindDefinition> prices;
    if (!read_kind_definitions(QStringLiteral("$"), kind_id, prices)) {
        show_db_error(QStringLiteral("zdylm"), kQueryFailed);
        return;
    }
    const QString chosen = chosen_price_name(kind_id);
    QString links;
    for (const KindDefinition& p : prices)
        links += QStringLiteral("<a event=") + p.YMC + QLatin1Char('>')
                 + (p.YMC == chosen ? QStringLiteral("√  ") : QStringLiteral("    ")) + p.SZMC
                 + QStringLiteral("</a><br><br>");
    links += QStringLiteral("<hr color=red><br><a event=刷新全部单价>   刷新全部单价</a><br>");
    if (balloon)
        balloon->show_text(QStringLiteral("价格选择：<br><br><hr color=red><br>") + links, QCursor::pos());
}

} // namespace

void set_up_detail_grid(const QString& kind_id, DataGrid& grid, QStringList& fields,
                        const QList<ShownDetailColumn>& shown)
{
    fields.clear();
    grid.setRowCount(0);
    grid.reset_columns(0);
    QList<KindDefinition> defs;
    if (!read_kind_definitions(QStringLiteral("@"), kind_id, defs)) {
        grid.setRowCount(kFreeRowsUpTo + 1);
        return;
    }
    // Column 0 is the row number, yet its field is "ID", so fill_part_row writes the part id there
    // before putting the row number back.
    QStringList captions{QStringLiteral("No")};
    QList<int> widths{25};
    fields << QStringLiteral("ID");
    for (const KindDefinition& d : defs) {
        captions << d.SZMC;
        // LK is text, and its width is truncated, e.g. "80.7" gives 80.
        widths << static_cast<int>(std::trunc(text_to_number(d.LK)));
        fields << d.LM;
    }
    for (const ShownDetailColumn& column : shown) {
        if (fields.contains(column.field))
            continue;
        // An extra column goes right after the field it names when that field sits beyond column
        // 0; otherwise it goes at the end, before the hidden ID. With fields ID, PJBH, SL and
        // after PJBH, it lands at index 2.
        const qsizetype after = column.after.isEmpty() ? -1 : fields.indexOf(column.after);
        const qsizetype at = after > 0 ? after + 1 : fields.size();
        captions.insert(at, column.caption);
        widths.insert(at, column.width);
        fields.insert(at, column.field);
    }
    // Hidden key column, width 0, that holds the part id of each row.
    captions << QStringLiteral("ID");
    widths << 0;
    fields << QStringLiteral("ID");

    grid.reset_columns(static_cast<int>(fields.size()));
    // 16 rows: the header in row 0 and 15 empty data rows.
    grid.setRowCount(kFreeRowsUpTo + 1);
    const int last = grid.last_row();
    int quantity = -1;
    int price = -1;
    for (int c = 0; c < fields.size(); ++c) {
        grid.set_column_width(c, widths[c]);
        grid.set_cell_text(0, c, captions[c]);
        // Every column starts read-only; only SL, DJ, JE and column 1 are reopened for the data
        // rows.
        grid.set_read_only(0, c, last, c, true);
        const QString& field = fields[c];
        if (field == QLatin1String("JJRK")) {
            grid.set_check_column(c);
        } else if (field == QLatin1String("SL")) {
            grid.set_number_column(c, 2);
            grid.set_read_only(1, c, last, c, false);
            quantity = c;
        } else if (field == QLatin1String("DJ")) {
            grid.set_number_column(c, 3);
            grid.set_read_only(1, c, last, c, false);
            price = c;
        } else if (field == QLatin1String("JE")) {
            grid.set_number_column(c, 2);
            // The amount is linked to quantity and price only when SL and DJ come before JE in the
            // field order; otherwise JE is not computed from them.
            if (quantity >= 0 && price >= 0)
                grid.set_amount_column(c, quantity, price);
            grid.set_read_only(1, c, last, c, false);
        } else if (c == 1) {
            grid.set_read_only(1, c, last, c, false);
        }
    }
    grid.set_alternating_colours(true);
}

void load_detail_lines(const QString& kind_id, DataGrid& grid, const QString& document_id, int rebuild,
                       const QStringList& fields, const QString& audit_state)
{
    // With rebuild -1 the lines are appended to the rows already there and no padding is added;
    // any other value clears back to the header row and pads afterwards.
    if (rebuild != -1)
        grid.setRowCount(1);
    RecordSet rs;
    // A transfer's second line set ('DB', the receiving warehouse) mirrors its
    // lines; the grid shows the lines once and a save writes both sets again.
    if (!rs.open(QStringLiteral("select ID,PJID,ZT from wxmx where DJID=? and KID=? and ZT is not 'DB' order by ID"),
                 {document_id, kind_id})) {
        show_db_error(QStringLiteral("wxmx"), kQueryFailed);
        return;
    }
    // Index of the first row this load appends, because rows are appended after the current ones.
    const int first_loaded = grid.rowCount();
    QList<int> confirmed;
    while (rs.next()) {
        const int row = grid.append_row();
        grid.set_cell_text(row, 0, QString::number(row));
        fill_part_row(fields, grid, rs.text(1), rs.text(0), row, QString(), kind_id);
        // A confirmed line is locked in every column, including column 1.
        if (rs.text(2) == QStringLiteral("已确认")) {
            grid.set_read_only(row, 0, row, grid.last_column(), true);
            confirmed << row;
        } else {
            protect_row(grid, fields, row, kLineRowFields);
        }
    }
    const int last_loaded = grid.last_row();
    // Colours only when at least one line was loaded; "3" is the audited state, whose lines are
    // grey.
    if (last_loaded >= first_loaded && grid.columnCount() > 1) {
        grid.set_range_foreground(1, 1, last_loaded, grid.last_column(),
                                  audit_state == QLatin1String("3") ? kGrey : kBlack);
        // Confirmed lines are grey in every column, row number included, audited or not.
        for (int row : confirmed)
            grid.set_range_foreground(row, 0, row, grid.last_column(), kGrey);
    }
    if (rebuild == -1)
        return;
    // Pads with editable empty rows until there are 15 rows, header included. With three lines
    // loaded (rows 0 to 3), 11 rows are added.
    while (grid.rowCount() < kFreeRowsUpTo) {
        const int row = grid.append_row();
        grid.set_cell_text(row, 0, QString::number(row));
        protect_row(grid, fields, row, kFreeRowFields);
    }
}

int fill_part_row(const QStringList& fields, DataGrid& grid, const QString& part_id, const QString& line_id,
                  int row, const QString& partner_id, const QString& kind_id)
{
    // The hidden part id column; -1 when the grid has no columns, which is refused below.
    const int key_column = grid.last_column();
    const bool new_line = line_id.isEmpty();
    if (key_column < 0 || row < 1 || row > grid.last_row())
        return 0;
    // Stored lines are shown as they are, a repeated part included, so that saving
    // the document again keeps every line.
    if (new_line) {
        for (int r = 1; r <= grid.last_row(); ++r) {
            if (grid.cell_text(r, key_column) != part_id)
                continue;
            if (ask_question(QStringLiteral("此配件信息已存在！\r\n\r\n是否移动到此配件位置？")))
                grid.setCurrentCell(r, 1);
            return 0;
        }
    }
    // The target row already holds a part and the user declines to overwrite it: the part goes to
    // the first free row instead. A row is appended when none is free or the free one is among the
    // last two. With last row 15 and row 14 free, row 16 is appended and row 14 is filled.
    if (is_record_id(grid.cell_text(row, key_column))
        && !ask_question(QStringLiteral("此位置已存在配件信息，是否复盖？"))) {
        const int free = first_free_row(grid);
        if (free > 0)
            grid.setCurrentCell(free, 1);
        int appended = -1;
        if (free < 0 || free >= grid.last_row() - 1)
            appended = grid.append_row();
        row = free > 0 ? free : appended;
    }

    const QString settings = read_field_by_key(QStringLiteral("klb"), QStringLiteral("SHWL"), kind_id);
    // A stocktake keeps the sign of its quantities and amounts; other kinds show absolute values,
    // e.g. -3 shows as 3.
    const bool stocktake = settings_have_business_category(settings, QStringLiteral("2108"));
    // Reads one field of the stored line by its id; only the stored-line branch uses it.
    const auto line_value = [&](const char* field) {
        return read_field_by_key(QStringLiteral("wxmx"), QLatin1String(field), line_id);
    };
    const auto shown = [&](double value) { return plain_number_text(stocktake ? value : std::fabs(value), 15); };

    // The amount goes in last: writing quantity or price recomputes it.
    int amount_column = -1;
    QString amount;
    for (int c = 0; c < fields.size() && c < grid.columnCount(); ++c) {
        const QString& field = fields[c];
        // The line-source column is left as it is.
        if (field == kLineSourceField)
            continue;
        // Part fields come from pjsj. The "ID" field, in both column 0 and the last column, gets
        // the part id.
        if (!is_line_field(field)) {
            grid.set_cell_text(row, c,
                               field == QLatin1String("ID") ? part_id
                                                            : read_checked_column(QStringLiteral("pjsj"), field, part_id));
            continue;
        }
        // A new line starts with quantity 1, the chosen price and ZT "借件". Its amount is set after
        // the loop and JJRK is left unchecked.
        if (new_line) {
            if (field == QLatin1String("SL")) {
                grid.set_cell_text(row, c, QStringLiteral("1"));
            } else if (field == QLatin1String("DJ")) {
                grid.set_cell_text(row, c, new_line_price(kind_id, partner_id, part_id));
            } else if (field == QLatin1String("JE")) {
                amount_column = c;
            } else if (field == QLatin1String("ZT")) {
                grid.set_cell_text(row, c, QStringLiteral("借件"));
            }
            continue;
        }
        if (field == QLatin1String("JJRK")) {
            grid.set_checked(row, c, line_value("JJRK") == QStringLiteral("真"));
        } else if (field == QLatin1String("SL")) {
            // A zero SL falls back to XSL.
            double quantity = text_to_number(line_value("SL"));
            if (is_zero(quantity))
                quantity = text_to_number(line_value("XSL"));
            grid.set_cell_text(row, c, shown(quantity));
        } else if (field == QLatin1String("JE")) {
            amount_column = c;
            amount = shown(text_to_number(line_value("JE")));
        } else {
            // Only DJ and ZT reach here, because is_line_field admits five fields and the others
            // are handled above.
            grid.set_cell_text(row, c, line_value(field == QLatin1String("DJ") ? "DJ" : "ZT"));
        }
    }
    if (amount_column >= 0) {
        // With quantity 1 a new line's amount is its price, e.g. 12.5 gives 12.5. With no DJ
        // column it is 0.
        if (new_line) {
            const int price_column = static_cast<int>(fields.indexOf(QStringLiteral("DJ")));
            amount = plain_number_text(price_column >= 0 ? text_to_number(grid.cell_text(row, price_column)) : 0.0, 15);
        }
        grid.set_cell_text(row, amount_column, amount);
    }
    // Restores the row number that the "ID" field overwrote in column 0.
    grid.set_cell_text(row, 0, QString::number(row));
    return 1;
}

namespace {

// The price name of a kind none is chosen for, by its business category.
QString default_price_name(const QString& kind_id)
{
    // The first matching category wins in this order, so a kind with both 1100 and 2101 defaults
    // to 维修价. A kind with none of them gets 库存成本价.
    const QString settings = read_field_by_key(QStringLiteral("klb"), QStringLiteral("SHWL"), kind_id);
    const auto category = [&](const char* code) {
        return settings_have_business_category(settings, QLatin1String(code));
    };
    if (category("1100"))
        return QStringLiteral("维修价");
    if (category("2107"))
        return QStringLiteral("相同单位最近进货价");
    if (category("2101"))
        return QStringLiteral("进货价");
    if (category("2103"))
        return QStringLiteral("相同单位最近销售价");
    if (category("2102"))
        return QStringLiteral("销售价");
    return QStringLiteral("库存成本价");
}

} // namespace

QString chosen_price_name(const QString& kind_id)
{
    // The kind's entry under 单价名称 in the config file; an empty entry falls back to the default by
    // category.
    const QString chosen = read_ini(g_config_path, QStringLiteral("单价名称"), kind_id);
    return chosen.isEmpty() ? default_price_name(kind_id) : chosen;
}

QString new_line_price(const QString& kind_id, const QString& partner_id, const QString& part_id)
{
    const QString name = chosen_price_name(kind_id);
    const QString price = choose_part_price(name, nullptr, 0, partner_id, part_id, kind_id, QString());
    // The fallbacks below apply only when the price is empty and the name came from the default. A
    // name chosen in the config file returns its own result, even when that result is empty.
    if (!price.isEmpty() || !read_ini(g_config_path, QStringLiteral("单价名称"), kind_id).isEmpty())
        return price;
    // A return whose partner never dealt in the part: a purchase return is
    // priced at the part's stock cost, a sales return at the list price.
    if (name == QStringLiteral("相同单位最近进货价"))
        return choose_part_price(QStringLiteral("库存成本价"), nullptr, 0, partner_id, part_id, kind_id, QString());
    if (name == QStringLiteral("相同单位最近销售价"))
        return choose_part_price(QStringLiteral("销售价"), nullptr, 0, partner_id, part_id, kind_id, QString());
    // Any other default name with no price returns empty.
    return price;
}

QString choose_part_price(const QString& price_name, BalloonTip* balloon, int show_menu, const QString& partner_id,
                          const QString& part_id, const QString& kind_id, const QString& warehouse_id)
{
    // Menu mode only shows the choices and prices nothing.
    if (show_menu != 0) {
        show_price_menu(balloon, kind_id);
        return {};
    }
    RecordSet rs;
    // The price name is looked up among the "$" definitions of every kind; the one with the lowest
    // PX gives the source.
    if (!rs.open(QStringLiteral("select LM from zdylm where LPZXS ='*' and YMC =? and KID ='$' ORDER BY PX limit 1"),
                 {price_name})) {
        show_db_error(QStringLiteral("zdylm"), kLookupFailed);
        return {};
    }
    // Blanks are stripped from the source; a name with no definition, or a blank source, gives an
    // empty price.
    const QString source = rs.next() ? remove_blanks(rs.text(0)) : QString();
    if (source.isEmpty())
        return {};

    static const QStringList kSamePartner{QStringLiteral("相同单位最近进货价"), QStringLiteral("相同单位最近销售价"),
                                          QStringLiteral("相同单位最近维修价")};
    static const QStringList kAnyPartner{QStringLiteral("最近进货价"), QStringLiteral("最近销售价"),
                                         QStringLiteral("最近维修价")};
    // For the recent-price names the source is a business category, and the 相同单位 names also filter
    // by partner.
    if (kSamePartner.contains(price_name) || kAnyPartner.contains(price_name))
        return recent_line_price(source, kSamePartner.contains(price_name), partner_id, part_id);
    // For stock cost the source is a pjkc column, read in the given warehouse.
    if (price_name == QStringLiteral("库存成本价"))
        return stock_cost_price(source, part_id, warehouse_id);
    // Any other name reads its source column from the part record.
    return read_checked_column(QStringLiteral("pjsj"), source, part_id);
}
