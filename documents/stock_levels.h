#pragma once
// Stock on hand as running totals: pjkc (per part and warehouse), ygpjkc (per
// part held by a staff member), and the latest price per part, partner and kind
// (jggl). Every routine but check_line_stock runs inside its caller's
// transaction and neither begins nor ends one; a false result means a statement
// failed (its error box has been shown) and the caller must roll back.

#include "app_frame/document_kind.h"
#include "documents/posting_rules.h"

#include <QString>

// The stock row a line moves: part and warehouse, and for ygpjkc the staff member.
struct StockRowKey {
    QString part_id;
    QString warehouse_id;
    QString staff_id;  // ygpjkc only
};

// A kind whose lines move goods from one stock row into another: a loan to or a
// return from a staff member (a main and a linked stock table) or a transfer
// between warehouses. The row that receives the goods takes them at the cost of
// the row that issues them (update_stock_level's carried cost).
bool carries_cost(const DocumentKind& kind);

// True for the two stock tables, pjkc and ygpjkc; any other name (the empty text
// of a kind without such a table included) moves no stock.
bool is_stock_table(const QString& table);

// Refuses a line whose quantity exceeds the stock available to it: the stock row
// (pjkc by part and warehouse, ygpjkc by part and staff member) plus what this
// document already moved of the part when it was saved before (pending lines,
// which moved nothing, and lines that moved another table (KCB), left out). Shows
// "第<row>行：库存不足！" on refusal; a failed query shows the error box. Runs
// before the save transaction; false stops the save.
bool check_line_stock(int row, const QString& part_id, const QString& stock_table, const QString& document_id,
                      const QString& staff_id, const QString& warehouse_id, const QString& quantity);

// Applies one saved line to one stock row: quantity (Qty) by the signed
// quantity, and for a purchase with cost keeping the moving average price.
// Creates the row on the first movement. An old-part kind moves the old-part
// count JJSL alone: the row's price and value stay the new parts'.
//
// Every movement is worth the line's cost (its CBDJ) x its quantity, so that
// the row's value moves by exactly that:
// - carried_cost, given for goods whose cost is known (known_line_cost, or a
//   repair order's part leaving a holding at the holding's cost; the lines of a
//   kind that carries cost move through move_carried_goods_out / _in), is
//   that cost: a row that receives the goods takes the moving average of what
//   it held and what arrives at that cost (a cost of zero is unknown and leaves
//   the price); goods that leave go at that cost and what stays keeps its value;
// - other goods than a purchase move at the row's own price, which stays; a row
//   the movement makes takes the part's purchase price (the cost the line
//   wrote).
bool update_stock_level(const QString& stock_table, const QString& signed_quantity, const QString& unit_price,
                        const StockRowKey& key, const DocumentKind& kind,
                        const QString& carried_cost = QString());

// Takes one line back out of one stock row when the line is removed (deleted,
// or the document saved again): undoes exactly what update_stock_level did.
// A purchase leaves the average at its price (the line's DJ); any other line
// at line_cost, the line's CBDJ: goods it brought in go out at that cost,
// goods it took out come back at it (carried goods of unknown cost, 0, moved
// no value and leave the price).
bool reverse_stock_level(const QString& stock_table, const QString& signed_quantity, const QString& unit_price,
                         const StockRowKey& key, const DocumentKind& kind, const QString& line_cost);

// A kind that takes sold goods back: stock in, business category 2103.
inline bool is_sales_return(const DocumentKind& kind)
{
    return stock_direction(kind) == kDirectionIn && has_business_category(kind, QStringLiteral("2103"));
}

// The cost at which a line about to be written moves its goods when that is
// known before the stock row is read (empty when it is not; a purchase always
// moves at its price):
// - the document's own line of the same kind, stock table, stock row and line
//   set (a transfer's second set, second_set) that delete_document_lines
//   removed in this save: the same goods written again move at the cost they
//   moved at, so that saving an unchanged document leaves every stock row as it
//   was; each removed line's cost is taken once, in line order;
// - for a sales return that names its sale (link_id, the sale's record, or
//   link_number, its number): the cost its line of the part left stock at.
// False after the error box of a failed query.
bool known_line_cost(const QString& document_id, const DocumentKind& kind, const QString& stock_table,
                     const StockRowKey& key, bool second_set, const QString& link_id, const QString& link_number,
                     QString& cost);

// Goods of a kind that carries cost move from one stock row into another and
// take their value with them, so that no value is made or lost on the way.
//
// move_carried_goods_out takes quantity (> 0) out of the row and sets cost to
// the cost per piece the goods leave at; the row's value falls by exactly
// quantity x cost:
// - a row that holds goods issues them at wanted_cost (the cost a save moved
//   them at before), else at its price, and what stays keeps its value; a row
//   left empty or below zero keeps its price, and the value it leaves goes
//   with the goods (so it does wherever wanted_cost would leave the row a
//   value below zero);
// - a row that holds nothing (or no row) issues at wanted_cost, else at the
//   part's purchase price (pjsj JHJ), as a sale does, and is left below zero
//   worth what went out.
// move_carried_goods_in puts quantity (> 0) into the row at the cost: it keeps
// the value it held and adds quantity x cost.
// An old-part kind moves JJSL alone; its goods carry no cost (wanted_cost, or
// "0"). False after the error box of a failed statement.
bool move_carried_goods_out(const QString& stock_table, const StockRowKey& key, double quantity,
                            const DocumentKind& kind, const QString& wanted_cost, QString& cost);
bool move_carried_goods_in(const QString& stock_table, const StockRowKey& key, double quantity,
                           const DocumentKind& kind, const QString& cost);

// The stock table a line moves with its own sign: the one it stored in KCB (a
// repair order's part taken from the staff member's holding), else its kind's
// main table.
QString line_main_table(const DocumentKind& kind, const QString& stored_table);

// Where a line about to be written takes its goods from, in place of its kind's
// main table: a repair order's part (a repair-order kind issuing from pjkc)
// whose staff member holds at least the quantity leaves his holding,
// "ygpjkc"; any other line moves its kind's main table (table empty). A holding
// is the staff member's, whatever warehouse he took it from: held_warehouse is
// set to the warehouse of his holding row the line leaves (holding_warehouse).
// The line stores the table in KCB. extra_held counts as held beside the
// holding row: a stock check made before the save removes the document's
// stored lines passes what they took from the holding (taken_from_holding),
// less what the rows checked before this one take from it. False after the
// error box of a failed query. held_cost, when given, takes the holding's
// price when the line leaves it (the cost the line writes).
bool holding_table_for(const DocumentKind& kind, const StockRowKey& key, double quantity, QString& table,
                       double extra_held = 0, QString* held_cost = nullptr, QString* held_warehouse = nullptr);

// The warehouse of the staff member's holding row of the key's part that goods
// given back or used from his holding leave: the key's warehouse when that row
// holds at least quantity (beside extra_held), else the first of his other rows
// of the part that does, else the key's warehouse. False after the error box
// of a failed query.
bool holding_warehouse(const StockRowKey& key, double quantity, QString& warehouse, double extra_held = 0);

// Inside the write, after a line has taken goods from a staff member's holding
// (ygpjkc) of the key's part in the key's warehouse: true while the holding is
// not below zero. Otherwise shows "第<row>行：员工持有数量不足！" and returns
// false, and the caller rolls back: nobody returns or uses parts he does not
// hold, and no loan is lowered or removed beyond what he still holds of it.
// False after the error box of a failed query.
bool staff_holding_suffices(int row, const StockRowKey& key);

// A save removes the document's stored lines before it writes them again; a
// loan line removed takes its goods back out of the staff member's holding.
// The holdings that removal lowered are checked (staff_holding_suffices, with
// the stored line's number) once the lines are written again: by
// delete_document_lines itself when it is not told that lines follow, else by
// this call (write_detail_lines makes it at its end). False after the message.
bool lowered_holdings_suffice(const QString& document_id);

// What the stored lines of a document took from the staff member's holding
// (KCB) of the key's part in the key's warehouse, as a positive quantity: what
// a save that removes them gives back. Pending lines moved nothing and
// confirmed ones stay through a re-save; both are left out. 0 for a document
// not stored yet. False after the error box of a failed query.
bool taken_from_holding(const QString& document_id, const StockRowKey& key, double& quantity);

// The state of a repair-order line that is waiting to be used: it was stored
// without moving stock or recording a price, so nothing is reversed for it and
// the stock checks and price look-ups leave it out.
inline constexpr const char16_t* kPendingLineState = u"待用";
// The state of a line that another document has confirmed: a repair order's
// re-save keeps it with its stock.
inline constexpr const char16_t* kConfirmedLineState = u"已确认";

// Reverses the stock of every line of the document (for kinds that count
// quantity) and deletes the lines; the costs of the lines reversed are kept for
// known_line_cost of the same document. A pending line ("待用") is deleted without
// reversal, since it moved nothing. Lines whose state is spared_state (when not
// empty) are left as they are, stock and all. A line of a kind that carries
// cost gives its goods back from the row that took them to the row they came
// from, with the value they take out of it (move_carried_goods_out); a
// transfer's receiving set is taken back first. A staff member's holding that
// the removal lowers may not fall below zero: checked here, or with
// lines_follow after the save has written the lines again
// (lowered_holdings_suffice).
bool delete_document_lines(const QString& document_id, const QString& spared_state = QString(),
                           bool lines_follow = false);

// Remembers the price of a part for a partner and kind (one jggl row each).
bool record_price_history(const QString& part_id, const QString& partner_id, const QString& kind_id,
                          const QString& date, const QString& price);

