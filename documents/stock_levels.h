#pragma once
// Stock on hand as running totals: pjkc (per part and warehouse), ygpjkc (per
// part held by a staff member), and the latest price per part, partner and kind
// (jggl). Every row is valued by the one rule of stock_value.h; the value a row
// cannot keep is booked on the document that moved it (book_unkept_stock_value).
// Every routine runs inside its caller's transaction and neither begins nor
// ends one; a false result means a refusal or a failed statement (its box has
// been shown) and the caller must roll back.

#include "app_frame/document_kind.h"
#include "documents/posting_rules.h"
#include "documents/stock_value.h"

#include <QList>
#include <QString>

#include <functional>
#include <optional>

// The stock row a line moves: part and warehouse, and for ygpjkc the staff member.
struct StockRowKey {
    QString part_id;
    QString warehouse_id;
    QString staff_id;  // ygpjkc only
};

// A kind whose lines move goods from one stock row into another: a loan to or a
// return from a staff member (a main and a linked stock table) or a transfer
// between warehouses. The row that receives the goods takes them at the cost
// they left the issuing row at.
bool carries_cost(const DocumentKind& kind);

// True for the two stock tables, pjkc and ygpjkc; any other name (the empty text
// of a kind without such a table included) moves no stock.
bool is_stock_table(const QString& table);

// A kind that takes sold goods back: stock in, business category 2103.
inline bool is_sales_return(const DocumentKind& kind)
{
    return stock_direction(kind) == kDirectionIn && has_business_category(kind, QStringLiteral("2103"));
}

// Moves one stock row (created on its first movement) by the signed quantity,
// valued by value_stock_movement: at the cost given, else at the row's price
// (an empty row: the part's purchase price). An old-part kind moves the
// old-part count JJSL alone and no value. result tells the cost the goods
// moved at and the value the row could not keep.
// A reversal gives value: the row moves by exactly that value (what the line
// put in, negated), whatever its sign.
// amount: what the goods are worth in all where it is not quantity x cost (a
// line's quantity changed: the difference of its two amounts).
bool move_stock(const QString& table, const StockRowKey& key, const DocumentKind& kind, double quantity,
                std::optional<double> cost, StockValuation& result, std::optional<double> value = std::nullopt,
                std::optional<double> amount = std::nullopt);

// A kind whose lines move one stock row and whose audit books nothing on the
// stock-value account (a loan from the maker, a kind that keeps no cost):
// its goods enter and leave their rows at value 0, so that the rows never
// hold value the books do not.
bool moves_at_no_value(const DocumentKind& kind);

// The cost sold goods come back at: for a sales return that names its sale
// (link_id, the sale's record, or link_number, its number), the cost its line
// of the part left stock at; none otherwise. False after the error box.
bool sold_goods_cost(const DocumentKind& kind, const QString& part_id, const QString& link_id,
                     const QString& link_number, std::optional<double>& cost);

// A staff member's holding is his, whatever warehouse he took it from. Which
// of his rows of a part a line takes from is decided here alone, for the
// check, the form's 取自 and the save: the row of the document's warehouse
// when it holds the quantity, else the first of his other rows (in the order
// they were made) that holds it. A quantity no single row holds is not taken
// from the holding: `several` tells whether his rows together hold it.
struct HeldRow {
    QString warehouse_id;
    double quantity = 0;
};
struct HoldingPick {
    QString warehouse_id;  // empty: no single row holds the quantity
    bool several = false;  // his rows together hold it
};
HoldingPick pick_holding_row(const QList<HeldRow>& rows, const QString& warehouse_id, double quantity);
// His rows of the part as stored, in the order they were made. False after
// the error box.
bool read_held_rows(const QString& part_id, const QString& staff_id, QList<HeldRow>& rows);
// "第<row>行：员工持有数量不足！", or when his rows together hold the quantity
// "第<row>行：员工持有的此配件分在几个仓库，请按仓库分行填写！". Always false.
bool refuse_holding(int row, const HoldingPick& pick);

// A stored line, as the stock routines read it.
struct StoredLine {
    QString id, kind_id, part_id, warehouse_id, staff_id, state, table, holding_warehouse_id, price, old_part;
    double quantity = 0;  // SL, signed
    double cost = 0;      // CBDJ: the cost per piece it moved at
    double unkept = 0;    // CBTZ: what its rows could not keep
    int row = 0;          // its row on the document (1-based)
};

// What a stored line put into one stock row: its quantity and its value in
// cents (quantity x cost rounded to the cent, less what the row could not
// keep, for the row that received goods; the goods' cost for the row they
// left). An old-part line moves the old-part count alone (value 0).
struct LineRowMove {
    QString table;
    StockRowKey key;
    double quantity = 0;
    double value = 0;
};
// The rows a stored line moved, as its save moved them; none for a pending
// line or a kind that counts no quantity.
QList<LineRowMove> line_row_moves(const DocumentKind& kind, const StoredLine& line);
// What a line carries in cents: its quantity x the cost it moved at.
double line_amount(double quantity, double cost);

// The note that names the stock row a booked remainder belongs to:
// "库存成本调整（配件<ID> 仓库<ID>）", with " 员工<ID>" for a holding. What
// a row is left holding beyond its lines after a reversal it could not take
// whole is booked on the document under it while the document exists, and
// apart (no document, partner, handler or warehouse) once it is deleted,
// under deleted_document_note + that note.
QString stock_row_note(const QString& table, const StockRowKey& key);
// Reads a note of stock_row_note back (anywhere in the text); false when it
// names no row.
bool stock_row_of_note(const QString& note, QString& table, StockRowKey& key);
// "已删除" + the deleted document's kind + its number + "："
QString deleted_document_note(const QString& kind_name, const QString& number);

// What a line about to be written is, for the pairing with the document's
// stored lines.
struct LineKey {
    QString kind_id, part_id, warehouse_id, staff_id, price, old_part;
    bool second_set = false;  // a transfer's receiving set ("DB")
    double quantity = 0;      // signed
};

// The lines of a document the last save stored are paired with the lines
// about to be written: a line written again unchanged (same kind, set, part,
// warehouse, staff member, signed quantity, old-part mark, and for a purchase
// its price) takes the stored line's place, keeps the cost and source it
// moved at and moves nothing. Then a line whose quantity alone changed (the
// same sign) pairs with the stored line it changes, where that line moved its
// kind's own row and moves_difference says its kind moves one row: it moves
// only the difference, at the source's cost of the moment (more goes out or
// comes in through the rule; less gives back that share of what the line put
// in; a purchase's row moves by the difference of its two amounts, quantity x
// price each). Each stored line pairs once, in line order; a pending one,
// which moved nothing, never does.
struct LinePairing {
    QList<int> stored;    // per fresh key: its stored line, or -1
    QList<bool> changed;  // per fresh key: paired with a line of another quantity
};
LinePairing pair_stored_lines(const QList<StoredLine>& stored, const QList<LineKey>& fresh,
                              const std::function<bool(const QString& kind_id)>& prices_count,
                              const std::function<bool(const QString& kind_id)>& moves_difference = {});

// The moving lines of a document as stored (pending lines, a spared state
// and, when wanted, the receiving set left out). False after the error box.
bool read_stored_lines(const QString& document_id, QList<StoredLine>& lines, const QString& spared_state = QString());

// A save (lines_follow) or a delete removes the document's stored lines.
// A delete reverses every line at once, last written first: each row gives
// back exactly what the line put in it, the receiving set of a transfer first; what a row cannot
// keep of that (a row left at quantity 0 with a value, or with a value of the
// other sign) is booked apart for that row, and so is every remainder the
// document booked for its rows (deleted_document_note). A save keeps the
// lines it removed for the writer (take_removed_lines), which pairs them with
// what it writes and reverses the rest; finish_document_lines reverses what
// no write took, books what each row could not keep on the document for that
// row, and books the document's cost adjustment. A pending line ("待用") moved nothing
// and is deleted alone. Lines whose state is spared_state (when not empty)
// are left as they are, stock and all. A staff member's holding that a
// reversal lowers may not fall below zero.
bool delete_document_lines(const QString& document_id, const QString& spared_state = QString(),
                           bool lines_follow = false);

// The lines a save removed that the writer has not taken yet, of one line set.
QList<StoredLine> take_removed_lines(const QString& document_id, const std::function<bool(const StoredLine&)>& wanted);
// Reverses one removed line (a writer that found no pairing for it) and keeps
// what its rows could not keep for the document's booking. False after its box.
bool reverse_removed_line(const QString& document_id, const StoredLine& line);
// Gives back share (signed as the line's quantity, no more than it) of what a
// stored line that moved one row put in it: that share of its amount and of
// what its row could not keep, each in cents. rest is the line that stays:
// the rest of the quantity and of the amount, and what the row could not keep
// of the share added to its own. With rest_cost (a purchase: its price) the
// rest keeps exactly the rest of the quantity at that cost, and the share
// gives back the difference of the two amounts. A holding it lowers may not
// fall below zero. False after its box.
bool reverse_line_share(const StoredLine& line, double share, StoredLine& rest,
                        std::optional<double> rest_cost = std::nullopt);

// Ends the writing of a document's lines: reverses the removed lines no write
// took, checks the holdings the save moved (none below zero, "第<row>行：员工
// 持有数量不足！"), and books what the document's rows could not keep
// (book_unkept_stock_value). Every save road calls it once its lines are
// written. False after the box.
bool finish_document_lines(const QString& document_id);

// The note of a document's cost-adjustment rows (6405 and 1405 alike), which
// its save writes and its un-audit leaves: this text, then "：" and the
// document's kind and number (older files: this text alone). Every note of
// a row its save books for stock begins with it (stock_row_note); a
// deleted document's rows begin with deleted_document_note. Older files'
// rows of deleted documents begin with kDeletedStockAdjustmentNote.
inline const QString kStockAdjustmentNote = QStringLiteral("库存成本调整");
inline const QString kDeletedStockAdjustmentNote = QStringLiteral("库存成本调整（单据已删除）");
// The note of the save's cost-adjustment rows of a document: kStockAdjustmentNote
// + "：" + kind + number.
QString stock_adjustment_note(const QString& kind_name, const QString& number);

// Writes the document's cost-adjustment rows afresh: minus the sum of its
// lines' CBTZ on the stock-value account and on 成本调整 (6405).
bool book_unkept_stock_value(const QString& document_id);

// The state of a repair-order line that is waiting to be used: it was stored
// without moving stock or recording a price, so nothing is reversed for it and
// the stock checks and price look-ups leave it out.
inline constexpr const char16_t* kPendingLineState = u"待用";
// The state of a line that another document has confirmed: a repair order's
// re-save keeps it with its stock.
inline constexpr const char16_t* kConfirmedLineState = u"已确认";

// The stock table a line moves with its own sign: the one it stored in KCB (a
// repair order's part taken from the staff member's holding), else its kind's
// main table.
QString line_main_table(const DocumentKind& kind, const QString& stored_table);

// Remembers the price of a part for a partner and kind (one jggl row each).
bool record_price_history(const QString& part_id, const QString& partner_id, const QString& kind_id,
                          const QString& date, const QString& price);
