#include "stock/stocktake.h"

#include "app_frame/datetime.h"
#include "app_frame/operator_guard.h"
#include "app_frame/prompt.h"
#include "app_frame/rights.h"
#include "app_frame/session.h"
#include "app_frame/stored_records.h"
#include "documents/named_records.h"
#include "stock/master_records.h"
#include "stock/part_records.h"
#include "stock/stock_views.h"
#include "storage/database.h"

#include <QHash>

#include <cmath>

QString g_stocktake_number;

namespace {

const QString kTable = QStringLiteral("kctz");
const QString kQueryFailed = QStringLiteral("数据查询出错啦！");
const QString kDirectionIn = QStringLiteral("进");

// Inside each write of a stocktake: the warehouse right, the family's (911)
// and the warehouse's own box (911 + ID), as the operator holds them and, with
// the rest of what the command was granted, as his rights are stored now
// (another computer may have taken them away since the window opened).
bool warehouse_right_held(const QString& warehouse_id)
{
    const QString family = QStringLiteral("911");
    if (!check_right(family) || !check_right(family + warehouse_id.trimmed())) {
        show_message(QStringLiteral("对不起，你无权使用该仓库！"));
        return false;
    }
    return operator_may_still_write();
}

// The first column of the first row; empty without one. ok false when the
// query failed (its box shown with the table and message).
QString first_value(const QString& sql, const QVariantList& params, bool& ok)
{
    RecordSet rs;
    ok = rs.open(sql, params);
    if (!ok) {
        show_db_error(kTable, kQueryFailed);
        return {};
    }
    return rs.next() ? rs.text(0) : QString();
}

// "第N行：" + text, N the grid or document row (from 1).
QString row_text(qsizetype row, const QString& text)
{
    return QStringLiteral("第") + QString::number(row) + QStringLiteral("行：") + text;
}

QString now_text()
{
    return date_to_text(g_business_date, 2);
}

} // namespace

NewestStocktakeRow newest_stocktake_row()
{
    NewestStocktakeRow row;
    RecordSet rs;
    if (!rs.open(QStringLiteral("select KFID, RQ, ZDYGID from kctz order by ID desc limit 1"))) {
        show_db_error(kTable, kQueryFailed);
        row.ok = false;
        return row;
    }
    if (rs.next()) {
        row.warehouse_id = rs.text(0);
        row.date = rs.text(1);
        row.state = rs.text(2);
    }
    return row;
}

bool newest_row_is_open_stocktake_of(const NewestStocktakeRow& row, const QString& warehouse_id)
{
    return row.ok && !warehouse_id.isEmpty() && row.warehouse_id == warehouse_id
           && text_to_datetime(row.date) != kZeroDate && row.state == kStocktakeOpen;
}

QString next_stocktake_number()
{
    bool ok = false;
    const qint64 headers = first_value(QStringLiteral("select count(*) from kctz where PJID = ''"), {}, ok).toLongLong();
    if (!ok)
        return {};
    for (qint64 i = headers;; ++i) {
        const QString candidate = QString::number(-100000 - i - 1);
        const QString taken = first_value(QStringLiteral("select ID from kctz where BH = ? limit 1"), {candidate}, ok);
        if (!ok)
            return {};
        if (taken.isEmpty())
            return candidate;
    }
}

QString open_stocktake(const QString& warehouse_id, const QString& date)
{
    QString number;
    // Read and written in one write: the newest header of the warehouse and
    // date decides, never a count row (one written from a stale window must
    // not reopen a stocktake that was cleared).
    const bool opened = run_checked_transaction(kTable, QStringLiteral("数据新增出错啦！"), [&] {
        if (!warehouse_right_held(warehouse_id))
            return false;
        RecordSet rs;
        if (!rs.open(QStringLiteral("select BH, ZDYGID from kctz where KFID = ? and RQ = ? and PJID = '' "
                                    "order by ID desc limit 1"),
                     {warehouse_id, date}))
            return show_db_error(kTable, kQueryFailed);
        if (rs.next() && rs.text(1) == kStocktakeOpen && !rs.text(0).isEmpty()) {
            number = rs.text(0);
            return true;
        }
        rs.close();
        number = next_stocktake_number();
        if (number.isEmpty())
            return false;
        const FieldValues header{{QStringLiteral("BH"), number},
                                 {QStringLiteral("RQ"), date},
                                 {QStringLiteral("KFID"), warehouse_id},
                                 {QStringLiteral("PJID"), QString()},
                                 {QStringLiteral("SL"), QStringLiteral("0")},
                                 {QStringLiteral("ZDYG"), g_operator_name},
                                 {QStringLiteral("ZDRQ"), now_text()},
                                 {QStringLiteral("ZDYGID"), kStocktakeOpen}};
        // Without its header the stocktake could not be continued or closed.
        return save_record(kTable, header, QString());
    });
    return opened ? number : QString();
}

bool stocktake_is_open(const QString& number, bool& open)
{
    bool ok = false;
    open = first_value(QStringLiteral("select ZDYGID from kctz where BH = ? and PJID = '' order by ID desc limit 1"),
                       {number}, ok)
           == kStocktakeOpen;
    return ok;
}

QString stocktake_restarted_message()
{
    return QStringLiteral("此盘点已被其他电脑重新开始，请重新打开！");
}

QString part_counted_elsewhere_message()
{
    return QStringLiteral("此配件已由其他电脑盘点");
}

QStringList StocktakeRow::cells() const
{
    return {brand, code, maker_code, name, model, price, book, counted, difference, count_row_id, part_id, adjusted_by};
}

QList<StocktakeRow> load_stocktake_rows(const QString& number, const QString& warehouse_id, StocktakePage page,
                                        const QString& search, bool* ok)
{
    QList<StocktakeRow> rows;
    if (ok)
        *ok = true;

    // The oldest count row of each part of this stocktake decides.
    struct Count {
        QString state, quantity, id, adjusted_by;
    };
    QHash<QString, Count> counts;
    RecordSet rs;
    // A mark whose document has been deleted since adjusts nothing.
    if (rs.open(QStringLiteral("select k.PJID, k.ZDYGID, k.SL, k.ID, ifnull(d.BH, '') from kctz k "
                               "left join wxsj d on d.ID = k.TZDJID "
                               "where k.BH = ? and k.PJID <> '' order by k.ID"),
                {number})) {
        while (rs.next())
            if (!counts.contains(rs.text(0)))
                counts.insert(rs.text(0), {rs.text(1), rs.text(2), rs.text(3), rs.text(4)});
    }
    rs.close();

    QString sql = QStringLiteral("select ID, BH, PJCB, MC, XH, PPID from pjsj");
    QVariantList params;
    if (page == StocktakePage::Counted) {
        sql += QStringLiteral(" where ID in (select cast(PJID as integer) from kctz where BH = ? and PJID <> '')");
        params << number;
    } else if (!search.isEmpty()) {
        sql += QStringLiteral(" where ")
               + any_column_contains({QStringLiteral("BH"), QStringLiteral("MC"), QStringLiteral("PJCB"),
                                      QStringLiteral("XH")},
                                     search);
    }
    sql += QStringLiteral(" order by ID");
    if (!rs.open(sql, params)) {
        show_db_error(QStringLiteral("pjsj"), kQueryFailed);
        if (ok)
            *ok = false;
        return rows;
    }

    // Stock rows of the warehouse (the first of a part counts) and brand names,
    // read once.
    struct Stock {
        QString quantity, price;
    };
    QHash<QString, Stock> stock;
    RecordSet stock_rows;
    if (stock_rows.open(QStringLiteral("select PJID, Qty, Price from pjkc where KFID = ? order by ID"), {warehouse_id})) {
        while (stock_rows.next())
            if (!stock.contains(stock_rows.text(0)))
                stock.insert(stock_rows.text(0), {stock_rows.text(1), stock_rows.text(2)});
    } else {
        show_db_error(QStringLiteral("pjkc"), kQueryFailed);
    }
    QHash<QString, QString> brands;
    RecordSet brand_rows;
    if (brand_rows.open(QStringLiteral("select ID, MC from dqpp")))
        while (brand_rows.next())
            brands.insert(brand_rows.text(0), brand_rows.text(1));

    const bool counted_page = page == StocktakePage::Counted;
    while (rs.next() && rows.size() < kStocktakeRowLimit) {
        const QString part = rs.text(0);
        const auto count = counts.constFind(part);
        const bool counted = count != counts.constEnd() && count->state == kStocktakeOpen;
        if (counted != counted_page)
            continue;
        const Stock on_hand = stock.value(part);
        StocktakeRow row;
        row.brand = brands.value(rs.text(5));
        row.code = rs.text(1);
        row.maker_code = rs.text(2);
        row.name = rs.text(3);
        row.model = rs.text(4);
        row.price = on_hand.price;
        row.book = quantity_text(text_to_number(on_hand.quantity));
        if (count != counts.constEnd()) {
            row.counted = count->quantity;
            row.count_row_id = count->id;
            if (counted_page)
                row.adjusted_by = count->adjusted_by;
        }
        if (counted_page)
            row.difference = stocktake_difference(row.counted, row.book);
        row.part_id = part;
        rows << row;
    }
    return rows;
}

QString stocktake_difference(const QString& counted, const QString& book)
{
    return quantity_text(text_to_number(counted) - text_to_number(book));
}

bool store_counted_rows(const QString& number, const QString& warehouse_id, const QString& date,
                        const QList<CountedEntry>& entries)
{
    // An empty or unreadable count would read as 0 and zero the stock.
    for (const CountedEntry& e : entries) {
        if (e.counted.trimmed().isEmpty() || !amount_text_ok(e.counted)) {
            show_message(row_text(e.row, QStringLiteral("盘点数量有误")));
            return false;
        }
    }
    const QString log_number = QString::number(std::llabs(number.toLongLong()));
    return run_checked_transaction(kTable, QStringLiteral("数据新增出错啦！"), [&] {
        // Another computer may have cleared the stocktake or counted one of
        // the parts since this window listed them.
        bool open = false;
        if (!stocktake_is_open(number, open))
            return false;
        if (!open) {
            show_message(stocktake_restarted_message());
            return false;
        }
        if (!warehouse_right_held(warehouse_id)
            || !named_record_exists(QStringLiteral("kfsj"), warehouse_id, QStringLiteral("仓库")))
            return false;
        for (const CountedEntry& e : entries) {
            bool ok = false;
            const QString counted = first_value(
                QStringLiteral("select ID from kctz where BH = ? and PJID = ? and ZDYGID = ? limit 1"),
                {number, e.part_id, kStocktakeOpen}, ok);
            if (!ok)
                return false;
            if (!counted.isEmpty()) {
                show_message(row_text(e.row, part_counted_elsewhere_message()));
                return false;
            }
            if (!named_record_exists(QStringLiteral("pjsj"), e.part_id,
                                     QStringLiteral("第%1行的配件").arg(e.row)))
                return false;
            const FieldValues count{{QStringLiteral("BH"), number},
                                    {QStringLiteral("RQ"), date},
                                    {QStringLiteral("KFID"), warehouse_id},
                                    {QStringLiteral("SL"), e.counted},
                                    {QStringLiteral("ZDYG"), g_operator_name},
                                    {QStringLiteral("ZDRQ"), now_text()},
                                    {QStringLiteral("PJID"), e.part_id},
                                    {QStringLiteral("ZDYGID"), kStocktakeOpen},
                                    {QStringLiteral("DWID"), e.part_id}};
            const FieldValues log{{QStringLiteral("BH"), log_number},
                                  {QStringLiteral("RQ"), date},
                                  {QStringLiteral("KFID"), warehouse_id},
                                  {QStringLiteral("SL"), e.counted},
                                  {QStringLiteral("PJID"), e.part_id},
                                  {QStringLiteral("ZDYGID"), kStocktakeOpen},
                                  {QStringLiteral("DWID"), e.part_id}};
            if (!save_record(kTable, count, QString()) || !save_record(QStringLiteral("kctzmx"), log, QString()))
                return false;
        }
        return true;
    });
}

bool delete_count_row(const QString& id)
{
    return run_checked_transaction(kTable, QStringLiteral("数据删除出错啦！"), [&] {
        bool ok = false;
        const QString warehouse = first_value(QStringLiteral("select KFID from kctz where ID = ?"), {id}, ok);
        if (!ok)
            return false;
        // A row already gone is gone: nothing to ask.
        if (!warehouse.isEmpty() && !warehouse_right_held(warehouse))
            return false;
        if (!g_database.execute(QStringLiteral("delete from kctz where ID = ?"), {id}))
            return show_db_error(kTable, QStringLiteral("数据删除出错啦！"));
        return true;
    });
}

bool close_stocktake(const QString& warehouse_id, const QString& date)
{
    return run_checked_transaction(kTable, QStringLiteral("数据更新出错啦！"), [&] {
        if (!warehouse_right_held(warehouse_id))
            return false;
        if (!g_database.execute(
                QStringLiteral("update kctz set ZDYGID = ? where ZDYGID = ? and KFID = ? and RQ = ?"),
                {kStocktakeClosed, kStocktakeOpen, warehouse_id, date}))
            return show_db_error(kTable, QStringLiteral("数据更新出错啦！"));
        if (!g_database.execute(QStringLiteral("delete from kctz where KFID = ? and RQ = ? and PJID <> ''"),
                                {warehouse_id, date}))
            return show_db_error(kTable, QStringLiteral("数据删除出错啦！"));
        return true;
    });
}

// ---------------------------------------------------------------- adjustment

QString stocktake_kind_direction(const QString& kind_id)
{
    RecordSet rs;
    if (!rs.open(QStringLiteral("select FX from klb where ID = ?"), {kind_id})) {
        show_db_error(QStringLiteral("klb"), kQueryFailed);
        return {};
    }
    return rs.next() ? rs.text(0).trimmed() : QString();
}

QString adjustment_quantity(const QString& direction, const QString& difference)
{
    if (direction == kDirectionIn)
        return difference;
    return quantity_text(-text_to_number(difference));
}

QList<StockLine> stocktake_adjustment_lines(const QList<StocktakeRow>& rows, const QString& direction)
{
    QList<StockLine> lines;
    for (const StocktakeRow& row : rows) {
        StockLine line;
        line.part_id = row.part_id;
        line.code = row.code;
        line.quantity = adjustment_quantity(direction, row.difference);
        line.price = row.price;
        lines << line;
    }
    return lines;
}

QString stocktake_adjusted_message(const QString& document_number)
{
    return QStringLiteral("此配件的盘点已由调整单【") + document_number + QStringLiteral("】调整过，不能重复调整！");
}

namespace {

// A count is marked adjusted exactly while a stored line of its adjustment
// books it: the counts the document marks whose part no stored line of the
// document's warehouse holds any more (a line taken out by a re-save, the
// warehouse changed) are marked as not adjusted again. False after the error
// box. (A deleted document's marks read as not adjusted: every reader joins
// the marking document.)
bool release_unbooked_stocktake_counts(const QString& document_id)
{
    if (!is_record_id(document_id))
        return true;
    if (!g_database.execute(QStringLiteral("update kctz set TZDJID = '' where TZDJID = ? and not exists ("
                                           "select 1 from wxsj d join wxmx m on m.DJID = ? "
                                           "where d.ID = ? and d.KFID = kctz.KFID and m.PJID = kctz.PJID)"),
                            {document_id, document_id, document_id}))
        return show_db_error(kTable, QStringLiteral("数据更新出错啦！"));
    return true;
}

} // namespace

StocktakeSource stocktake_adjustment_source(const QString& number, const QList<StocktakeRow>& rows)
{
    StocktakeSource source{number, {}};
    for (const StocktakeRow& row : rows)
        source.counts << StocktakeCountSource{row.count_row_id, row.part_id, row.counted};
    return source;
}

namespace {

// Inside the adjustment's write: the count it was made from, as it was read
// then, still open in its stocktake and adjusted by no other saved document,
// is marked as adjusted by this one. Not marked when it lies in another
// warehouse than the document's (its lines book that one). False after the
// message naming the document's row.
bool mark_source_count(const QString& number, const StocktakeCountSource& count, const StockDocument& doc,
                       const QString& document_id, qsizetype row)
{
    RecordSet rs;
    if (!rs.open(QStringLiteral("select k.BH, k.PJID, k.SL, k.ZDYGID, k.KFID, ifnull(d.BH, '') from kctz k "
                                "left join wxsj d on d.ID = k.TZDJID and d.ID <> ? where k.ID = ?"),
                 {document_id, count.id}))
        return show_db_error(kTable, kQueryFailed);
    // Deleted (a clear, 已盘删除, a recount) or changed since the adjustment
    // was made from it: its difference is no longer the one the line holds.
    if (!rs.next() || rs.text(0) != number || rs.text(1) != count.part_id || rs.text(2) != count.quantity
        || rs.text(3) != kStocktakeOpen) {
        show_message(row_text(row, part_counted_elsewhere_message()));
        return false;
    }
    if (rs.text(4) != doc.warehouse_id)
        return true;
    if (!rs.text(5).isEmpty()) {
        show_message(row_text(row, stocktake_adjusted_message(rs.text(5))));
        return false;
    }
    rs.close();
    if (!g_database.execute(QStringLiteral("update kctz set TZDJID = ? where ID = ?"), {document_id, count.id}))
        return show_db_error(kTable, QStringLiteral("数据更新出错啦！"));
    return true;
}

} // namespace

bool mark_stocktake_adjusted(const StockDocument& doc, const QString& document_id)
{
    // A new document has marked nothing yet.
    if (!doc.id.isEmpty() && !release_unbooked_stocktake_counts(document_id))
        return false;
    const StocktakeSource& source = doc.stocktake;
    if (source.number.isEmpty())
        return true;
    // Another computer may have cleared the stocktake since the adjustment
    // was made from it.
    bool open = false;
    if (!stocktake_is_open(source.number, open))
        return false;
    if (!open) {
        show_message(stocktake_restarted_message());
        return false;
    }
    // Each count at the first line that books its part; a count whose line
    // was taken out of the document is neither asked nor marked.
    QList<bool> done(source.counts.size(), false);
    for (qsizetype i = 0; i < doc.lines.size(); ++i) {
        const QString& part = doc.lines[i].part_id;
        if (part.isEmpty())
            continue;
        for (qsizetype c = 0; c < source.counts.size(); ++c) {
            if (done[c] || source.counts[c].part_id != part)
                continue;
            done[c] = true;
            if (!mark_source_count(source.number, source.counts[c], doc, document_id, i + 1))
                return false;
        }
    }
    return true;
}
