#pragma once
// Stocktaking without any window: a stocktake of one warehouse on one date is a
// kctz header row (PJID '') with a negative number BH; every counted part is a
// count row of the same number, logged once more in kctzmx. State ZDYGID: '0'
// open, '3' closed. The counted rows become a stocktake adjustment document,
// whose save moves the stock. Every write of a stocktake (its start, its
// counts, a count's delete, its clearing) asks inside its transaction the
// right of the warehouse (911 and 911 + ID), also as stored now: refused, it
// says "对不起，你无权使用该仓库！" (or goes back to the login window) and
// writes nothing.

#include "stock/stock_document.h"

#include <QList>
#include <QString>
#include <QStringList>

// The number of the stocktake being worked on; kept until the next start.
extern QString g_stocktake_number;

inline constexpr int kStocktakeRowLimit = 5000;
inline const QString kStocktakeOpen = QStringLiteral("0");
inline const QString kStocktakeClosed = QStringLiteral("3");

// The newest kctz row of the whole table (header or count row, any warehouse).
struct NewestStocktakeRow {
    bool ok = true;  // false when the query failed (its box has been shown)
    QString warehouse_id, date, state;
};
NewestStocktakeRow newest_stocktake_row();
// True when that row is an open stocktake of the warehouse with a real date:
// the options panel then locks the date box on it.
bool newest_row_is_open_stocktake_of(const NewestStocktakeRow& row, const QString& warehouse_id);

// The number a new stocktake gets: -100001 for the first, then -100000 minus
// the number of headers minus 1, the next one down while that is taken. Never
// a number in use. Empty when a query failed (its box shown).
QString next_stocktake_number();

// "确定": continues the open stocktake of the warehouse and date (its newest
// header's number, when that header is open), or writes a new header with a
// new number: a cleared stocktake is never continued. The number, or
// empty when nothing could be started (the failure's box shown).
QString open_stocktake(const QString& warehouse_id, const QString& date);

enum class StocktakePage { Uncounted = 0, Counted = 1 };

// One grid row of the stocktake.
struct StocktakeRow {
    QString brand, code, maker_code, name, model;
    QString price;       // pjkc.Price as stored
    QString book;        // pjkc.Qty as a number ("0" without a stock row)
    QString counted;     // SL of the part's count row
    QString difference;  // counted - book on the counted page; empty on the other
    QString count_row_id;
    QString part_id;
    QString adjusted_by;  // number (BH) of the saved document that adjusted the stock to the count
    // The grid's columns 0..11.
    QStringList cells() const;
};

// The parts of the catalogue, in ID order, that the stocktake of that number
// has counted (Counted) or not (Uncounted); a part counts as counted when its
// oldest count row of the stocktake is open. The uncounted page takes only the
// parts whose number, name, maker's number or model contain the search text.
// At most kStocktakeRowLimit rows. ok false when the part query failed.
QList<StocktakeRow> load_stocktake_rows(const QString& number, const QString& warehouse_id, StocktakePage page,
                                        const QString& search, bool* ok = nullptr);

// Counted minus book, as the grid shows it.
QString stocktake_difference(const QString& counted, const QString& book);

// True (in open) when the stocktake of that number is open: its newest header
// says so. False when the query failed (its box shown).
bool stocktake_is_open(const QString& number, bool& open);
// "此盘点已被其他电脑重新开始，请重新打开！"
QString stocktake_restarted_message();
// "此配件已由其他电脑盘点"
QString part_counted_elsewhere_message();

// A checked row of the uncounted page.
struct CountedEntry {
    int row = 0;  // grid row, for the message
    QString part_id;
    QString counted;
};
// Stores the rows as counted (count row and log row each) in one transaction.
// A counted quantity that is no number is refused with "第" + row +
// "行：盘点数量有误" before anything is written; a failed write rolls back.
// Checked inside the write: the stocktake is still open (else
// stocktake_restarted_message()), no part of the rows has an open count in it
// yet (else "第" + row + "行：" + part_counted_elsewhere_message()), and the
// warehouse and parts still exist (the named-record message).
bool store_counted_rows(const QString& number, const QString& warehouse_id, const QString& date,
                        const QList<CountedEntry>& entries);

// Deletes one count row (its log row stays); false after the error box.
bool delete_count_row(const QString& id);

// "重新盘点": closes the open stocktakes of the warehouse and date and deletes
// their count rows (the header stays, closed), in one transaction.
bool close_stocktake(const QString& warehouse_id, const QString& date);

// --- the adjustment document

// FX of the kind ("进" or "出"); empty when the kind cannot serve or the query
// failed (its box shown).
QString stocktake_kind_direction(const QString& kind_id);

// The quantity of an adjustment line: the difference for a kind of direction
// "进", its negation otherwise.
QString adjustment_quantity(const QString& direction, const QString& difference);

// The lines of the adjustment document: one per counted row, in order, also
// for a difference of 0; the price is the row's stock price.
QList<StockLine> stocktake_adjustment_lines(const QList<StocktakeRow>& rows, const QString& direction);

// The stocktake of that number as the adjustment of those rows is made from
// it: each row's count row (ID, part, counted quantity) as read.
StocktakeSource stocktake_adjustment_source(const QString& number, const QList<StocktakeRow>& rows);

// A count is marked adjusted exactly while a stored line of its adjustment
// books it. Runs inside every save of a goods document, after its lines are
// stored (doc.id empty for a new document; document_id the ID the save wrote):
// first, for a stored document saved again, the counts it marked whose part no
// stored line of its warehouse holds any more (a line taken out, the warehouse
// changed) are freed; then, for an adjustment made from a stocktake
// (doc.stocktake), the counts it was made from, and only those, whose part a
// line holds and whose warehouse is the document's, are marked as adjusted by
// that document. Another computer may have worked on the stocktake since the
// adjustment was made, so the save is refused (false after the message) when
// the stocktake is no longer open (stocktake_restarted_message()), when such a
// count is gone or no longer as it was read (deleted, counted again, closed:
// "第N行：" + part_counted_elsewhere_message()), or when another saved
// document already adjusted it ("第N行：" + stocktake_adjusted_message(number)),
// so the same difference is never booked twice, nor one that no count holds.
bool mark_stocktake_adjusted(const StockDocument& doc, const QString& document_id);
// "此配件的盘点已由调整单【number】调整过，不能重复调整！"
QString stocktake_adjusted_message(const QString& document_number);
