#pragma once
// Stock on hand as running totals: pjkc (per part and warehouse), ygpjkc (per
// part held by a staff member), and the latest price per part, partner and kind
// (jggl). Every routine but check_line_stock runs inside its caller's
// transaction and neither begins nor ends one; a false result means a statement
// failed (its error box has been shown) and the caller must roll back.

#include "app_frame/document_kind.h"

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
// which moved nothing, left out). Shows
// "第<row>行：库存不足！" on refusal; a failed query shows the error box. Runs
// before the save transaction; false stops the save.
bool check_line_stock(int row, const QString& part_id, const QString& stock_table, const QString& document_id,
                      const QString& staff_id, const QString& warehouse_id, const QString& quantity);

// Applies one saved line to one stock row: quantity (Qty, or JJSL for old-part
// kinds) by the signed quantity, and for a purchase with cost keeping the moving
// average price. Creates the row on the first movement.
//
// carried_cost, given for the lines of a kind that carries cost (posting_rules.h),
// is the cost of the goods at the row that issues them: a row that receives them
// takes the moving average of what it held and what arrives at that cost (a cost
// of zero is unknown and leaves the price); the issuing row keeps its price.
bool update_stock_level(const QString& stock_table, const QString& signed_quantity, const QString& unit_price,
                        const StockRowKey& key, const DocumentKind& kind,
                        const QString& carried_cost = QString());

// Takes one line back out of one stock row when the line is deleted; line_cost is
// the line's CBDJ, at which goods coming back are averaged in. For a kind that
// carries cost, the row that received the line gives the goods back out of its
// average at that cost and the row that issued them takes them back in.
bool reverse_stock_level(const QString& stock_table, const QString& signed_quantity, const QString& unit_price,
                         const StockRowKey& key, const DocumentKind& kind, const QString& line_cost);

// The state of a repair-order line that is waiting to be used: it was stored
// without moving stock or recording a price, so nothing is reversed for it and
// the stock checks and price look-ups leave it out.
inline constexpr const char16_t* kPendingLineState = u"待用";
// The state of a line that another document has confirmed: a repair order's
// re-save keeps it with its stock.
inline constexpr const char16_t* kConfirmedLineState = u"已确认";

// Reverses the stock of every line of the document (for kinds that count
// quantity) and deletes the lines. A pending line ("待用") is deleted without
// reversal, since it moved nothing. Lines whose state is spared_state (when not
// empty) are left as they are, stock and all.
bool delete_document_lines(const QString& document_id, const QString& spared_state = QString());

// Remembers the price of a part for a partner and kind (one jggl row each).
bool record_price_history(const QString& part_id, const QString& partner_id, const QString& kind_id,
                          const QString& date, const QString& price);

