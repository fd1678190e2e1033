#pragma once
// Writing the lines of a document's detail grid into wxmx, with their stock
// movement and the partner's price memory. Runs inside the caller's save
// transaction and neither begins nor ends one.

#include "app_frame/document_kind.h"

#include <QList>
#include <QString>
#include <QStringList>

class DataGrid;

// Where the lines of one write go and whom they name.
struct DetailLineTarget {
    QString document_id;   // wxsj ID
    QString date;          // document date (RQ)
    QString party_ids;     // "partner|staff|manufacturer|settlement partner", at least four slots
    QString staff_id;      // YGID, handling staff member
    QString account_id;    // ZHID
    QString warehouse_id;  // KFID
    QString link_id;       // GDID: repair order ID, or the stock document's tag
    QString link_number;   // GDBH
    QString kind_id;       // KID
    // A transfer's receiving set: the warehouse the goods leave, whose cost they
    // carry into warehouse_id.
    QString issuing_warehouse_id = QString();
};

// Writes every grid row whose last column holds a part as one wxmx line: the
// quantity signed by the stock direction (SL for kinds that count quantity, else
// XSL), its amount (the grid's amount cell is set to the same money value), the
// unit cost at writing, the parties and the line state (from the grid when
// state_from_grid is 1, else "DB" for the state marker "DB" or empty), then moves
// the main and linked stock and records the price for the partner. With
// keep_kind 0 the kind record is loaded afresh into `kind`.
//
// Every stock row moves through the valuation rule (stock_value.h): a
// purchase at its price, sold goods coming back at the cost the named sale's
// line left at, anything else at the row's price; the line writes the cost
// its goods moved at (CBDJ) and what its rows could not keep (CBTZ). A kind
// that carries cost (a staff loan or return, a transfer) takes the goods out
// of the row they leave and into the row that receives them at that cost; a
// transfer's receiving set takes its goods in at the cost its first set
// wrote. A staff member's holding row is picked by pick_holding_row (the
// document's warehouse first, then any other; the line stores the holding's
// warehouse in YGKFID when it is not its own), and a repair order's part he
// holds leaves his holding (KCB 'ygpjkc'). No holding may end below zero
// ("第<row>行：员工持有数量不足！"), and a kind that forbids it leaves no row
// it takes from below zero ("第<row>行：库存不足！").
//
// A save first removes the document's stored lines (delete_document_lines
// with lines_follow); each row written again unchanged takes its stored
// line's place and moves nothing, a row whose quantity alone changed moves
// the difference, and the stored lines no row takes give their goods back
// before any row moves. The save ends with finish_document_lines.
//
// A line whose state is "待用" (pending, from the grid) is written but moves no
// stock and records no price; it moves stock once saved again as used.
//
// stock_direction_override: empty posts in the kind's own stock direction; "进"
// or "出" posts in that direction instead, for the signed quantities and both
// stock tables (the linked table still moves the other way). A transfer writes
// its lines twice: once for the issuing warehouse in the kind's direction, then
// for the receiving warehouse with the marker "DB" and the kind's opposite
// direction (opposite_direction(kind)), so the goods leave one warehouse and
// enter the other, and deleting the document's lines reverses both.
//
// Returns false when the party text has fewer than four slots
// ("往来单位检测出错！"), when the grid lacks the quantity, price or amount
// column, when the override is neither empty, "进" nor "出", or when any
// statement fails (its error box shown); the caller then rolls its transaction
// back.
bool write_detail_lines(DataGrid& grid, const DetailLineTarget& target, int state_from_grid,
                        const QStringList& fields, DocumentKind& kind, int keep_kind, const QString& state_marker,
                        const QString& stock_direction_override = QString());

// One line given as values, for callers that hold their rows without a grid.
struct DetailRow {
    QString part_id;   // rows without a part are skipped
    QString quantity;
    QString price;
    QString state;     // ZT of the line ("待用" moves nothing)
    bool old_part = false;  // JJRK
    int row = 0;            // its row in the window, for messages (0: its place among the rows)
};

// write_detail_lines over rows: every row with a part becomes a line with its
// state and old-part mark, in the kind's own direction, as the grid writer
// with state_from_grid 1 writes it.
bool write_detail_rows(const QList<DetailRow>& rows, const DetailLineTarget& target, DocumentKind& kind,
                       int keep_kind);
