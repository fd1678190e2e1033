#pragma once
// The read-only views of stock, without any window: the stock ledger of one part
// (which lines moved it into or out of pjkc or ygpjkc), the stock on hand per
// part with its page and totals, the stock held by staff, and the movement
// totals of parts over a date range.
//
// Lines of a repair order that are only reserved (ZT '待用') moved no stock and
// are left out of every view that reads lines.

#include <QList>
#include <QString>
#include <QStringList>

#include "storage/database.h"
#include "storage/sliced_count.h"
#include "storage/sliced_page.h"

// --- hand-over to the stock ledger window
extern QString g_ledger_part_id;      // pjsj.ID
extern QString g_ledger_stock_table;  // "pjkc" or "ygpjkc"; kept when the ledger closes
extern QString g_ledger_warehouse_id; // kfsj.ID named in the header, or empty
extern QString g_ledger_staff_id;     // ygsj.ID named in the header, or empty
// The ledger's header sort: 0 at program start, flipped by every sort.
extern int g_ledger_sort_direction;

// A quantity as the views write it: shortest text, no float noise ("5", "2.5").
QString quantity_text(double value);
// A stored quantity's text without its sign, as quantity_text writes the
// number it reads as (text_to_number).
QString absolute_quantity_text(const QString& stored);

// --- stock ledger

struct StockLedgerQuery {
    QString part_id;
    QString stock_table;   // "pjkc" or "ygpjkc"
    QString warehouse_id;  // only lines of that warehouse (KFID) when given
    QString staff_id;      // only lines of that staff member (TYGID) when given
    QString from;          // yyyy-mm-dd
    QString to;            // yyyy-mm-dd 23:59
};

struct StockLedgerRow {
    QString name;               // counterpart, "staff(partner)" on repair orders
    QString increase_kind;      // kind name when the line adds to the table
    QString increase_quantity;  // its absolute quantity
    QString decrease_kind;
    QString decrease_quantity;
    QString date;               // first 10 characters of RQ
    QString key;                // line ID + "|" + kind ID
};

struct StockLedger {
    bool ok = true;  // false when the line query failed (its box has been shown)
    QList<StockLedgerRow> rows;
    bool counted = false;  // some line counted: the total is shown
    double total = 0;
    // "合计数量：" and the total, or "合计数量：" alone when no line counted.
    QString total_text() const;
};

// Every line of the part in the range that moved the stock table, in line order:
// lines of kinds that count quantity and keep that table as main or linked
// table, old-part kinds left out. The stored sign of SL decides the side: in the
// main table a positive quantity adds, in the linked table it takes away. Kind
// records and counterpart names are read once per query.
StockLedger query_stock_ledger(const StockLedgerQuery& query);

// The ledger header: "查询日期：" from "至" to, then the staff member and the
// warehouse when named.
QString stock_ledger_header(const StockLedgerQuery& query);

// --- stock on hand

enum class StockDisplay { All = 0, Zero = 1, NonZero = 2 };

struct StockListFilter {
    QString number;         // 配件编号, part of BH
    QString name;           // 配件名称, part of MC
    QString model;          // 配件型号, part of XH
    QString maker_code;     // 厂家编号, part of PJCB
    QString category_code;  // category node code; below 1 means no category
    QString part_class;     // PJFL; empty means every class
    QString warehouse_id;   // only that warehouse's stock rows; empty means all
    StockDisplay display = StockDisplay::NonZero;
};

// The where-condition of the list (pjkc joined with pjsj); empty boxes match
// everything; values go in quoted, LIKE patterns escaped.
QString stock_list_condition(const StockListFilter& filter);
// " having sum(pjkc.qty) = 0" / "<> 0" / empty.
QString stock_list_having(StockDisplay display);

// sys.ini [库存显示] 价格: "Price" (stock cost), "XSJ", "WXJ", "JHJ" (the part's
// preset prices) or "XJHJ" (newest purchase price). Shared by the stock lists.
QString stock_price_setting();
void set_stock_price_setting(const QString& value);

// The grid columns of the stock list, in order (the last holds the part ID).
QStringList stock_list_titles();
QList<int> stock_list_widths();

struct StockListPage {
    bool ok = true;  // false when the total query failed (its box has been shown)
    int count = 0;   // parts found over all pages
    double total_quantity = 0;
    double total_amount = 0;  // price × quantity over all pages
    QList<QStringList> rows;  // the cells of each row, stock_list_titles() order
};

// The count and totals of a stock list's condition (a StockListPage's count,
// total_quantity and total_amount) on the lists' sliced count: the parts it
// groups, their new-part quantity (sums()[0]) and their amount at the price
// setting (sums()[1]), read in slices of the parts in the order of their IDs,
// so that a list shows its page at once however many stock rows there are.
// Starts the count unless the same one is under way or done for the database
// as it is; false, with the database's error, when a query fails.
bool start_stock_list_count(SlicedCount& count, const QString& condition, const QString& having,
                            const QString& price_setting);

// The page at the offset of the list's condition, read within the slices of
// its count (start_stock_list_count's, started here unless under way), the
// cells of each row in stock_list_titles() order; `spent` the ms the turn had
// taken before (read_grouped_page: a page whose parts the count has not read
// yet waits for them). Not ok when a query failed (nothing shown).
SlicedPage read_stock_list_page(SlicedCount& count, const QString& condition, const QString& having,
                                const QString& warehouse_id, const QString& price_setting, int offset, int page_size,
                                qint64 spent);

// The totals of the whole result and the page at the offset. Prices follow the
// price setting: "XJHJ" takes the newest jggl price of a purchase kind for the
// part, else the stock cost; the stock cost is the plain average of the part's
// stock rows. The staff-held columns count the chosen warehouse only, when one
// is given. The totals are kept for the condition until the database changes
// (Connection::cached_values).
StockListPage query_stock_list(const QString& condition, const QString& having, const QString& warehouse_id,
                               const QString& price_setting, int offset, int page_size);

// One row of the spread of a stock table over its warehouses or staff members.
struct StockSpreadRow {
    QString owner;     // warehouse or staff name
    QString quantity;  // as the database gives it
    QString amount;    // Σ quantity × price of the owner's rows
};
// The spread of the part over the warehouses (pjkc) or the staff (ygpjkc); ok
// false when the query failed.
QList<StockSpreadRow> query_stock_spread(const QString& stock_table, const QString& part_id, bool* ok = nullptr);

// --- stock held by staff

struct StaffStockFilter {
    QString staff_id;  // empty for every staff member
    QString name;
    QString model;
    QString code;      // part of BH or of PJCB
    bool group_by_staff = false;
    StockDisplay display = StockDisplay::NonZero;
};

// A page of stock held by staff: each row's cells 配件编号 厂家编号 配件名称 型号
// 规格 单位 未还数量 借还员工 ID, and the staff member of each (grouped or
// filtered, else empty).
struct StaffStockPage : SlicedPage {
    QStringList staff_ids;
};

QStringList staff_stock_titles();
// The page at the offset, `count` rows at most: a row per part, or per part
// and staff member (grouped by staff), those of a staff member together, the
// staff members in the order of their IDs as stored, each one's parts in the
// order of the parts' IDs as stored (ungrouped: the parts in that order). The
// rows are counted by `counter` in slices between events and the page is
// read within them (read_grouped_page); `spent` the ms the turn had taken
// before. Not ok after a failed query (its box has been shown).
StaffStockPage read_staff_stock_page(SlicedCount& counter, const StaffStockFilter& filter, int offset, int count,
                                     qint64 spent);
// The same, counted to the end first.
StaffStockPage query_staff_stock(const StaffStockFilter& filter, int offset, int count);

// --- movement totals

struct PartMovement {
    QString part_id;
    QString number, name, model, unit;  // empty when the part no longer exists
    double quantity = 0;
    double price = 0;  // the price of the part's latest line
};

// Sums SL per part over the lines of the range (and of one part and one kind
// when given; kind 0 or empty means every kind), parts in the order of their
// first line. ok false when the query failed.
QList<PartMovement> query_part_movements(const QString& from, const QString& to, const QString& part_id,
                                         const QString& kind_id, bool* ok = nullptr);

// The kinds the movement statistics offer: repair and stock document kinds.
QString movement_kind_condition();
