#pragma once
// Writing the lines of a document's detail grid into wxmx, with their stock
// movement and the partner's price memory. Runs inside the caller's save
// transaction and neither begins nor ends one.

#include "app_frame/document_kind.h"
#include "documents/stock_levels.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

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
// wrote. Which stock each line takes from is decided for all of them before
// any row moves, by plan_line_sources: a staff member's holding row is picked
// by pick_holding_row (the document's warehouse first, then any other; the
// line stores the holding's warehouse in YGKFID when it is not its own), and
// a repair order's part he holds leaves his holding (KCB 'ygpjkc'). No
// holding may end below zero ("第<row>行：员工持有数量不足！"), and a kind
// that forbids it leaves no row it takes from below zero ("第<row>行：库存不足！").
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

// Where one line of a write takes its goods from.
struct LineSource {
    // KCB: kStaffStockTable when a repair order's part leaves the staff member's holding
    QString table;
    QString holding_warehouse_id;  // the warehouse of the holding row the line moves; empty: the line's own
    std::optional<HoldingPick> refused;  // the write refuses the line (refuse_holding)
};

// Where each row of a write takes its goods from, decided for all rows before
// any of them moves; the writer moves every line as decided here, and a form
// that shows its rows' source asks this same routine. The rows are paired with
// the stored lines the write replaces (pair_stored_lines): a row written again
// unchanged keeps its stored line's source; a row whose quantity alone changed
// moves its difference in its kind's own row. The stored lines no row keeps
// give their goods back first, each to the rows it moved, whoever holds them;
// every other row that may leave the staff member's holding (a repair order's
// part going out of the warehouse, a kind that takes goods out of the holding)
// takes from the row pick_holding_row picks out of what he holds then, less
// what the rows before it took. A row no single holding row covers is taken
// from the warehouse, or refused where the kind takes from the holding alone
// or his rows together hold it.
//
// rows as write_detail_rows takes them (every one holds a part; kind as its
// keep_kind leaves it); stored: the document's lines as its save removes them
// (read_stored_lines with the state the save spares; lines of other kinds or
// of a transfer's receiving set are left out here). One source per row.
// False after the error box of a failed query.
bool plan_line_sources(const QList<DetailRow>& rows, const DetailLineTarget& target, const DocumentKind& kind,
                       const QList<StoredLine>& stored, QList<LineSource>& sources);
