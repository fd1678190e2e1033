#pragma once
// The detail grid of the documents that carry parts: its columns come from the
// detail-line column set (zdylm KID "@"), one column per definition shown for
// the kind, between the row-number column "No" and the hidden last "ID" column
// that holds the part ID of each line (empty on a free row).
//
// Field-name list: one text per grid column in column order, "ID", the LM of
// each definition, "ID". The window keeps it and passes it to the routines
// below and to write_detail_lines.

#include <QString>
#include <QStringList>

class BalloonTip;
class DataGrid;

// Lays out the grid for the kind: header row and 15 free rows, the quantity,
// price and amount columns as numbers (amount computed when both come before
// it), the old-part column as check box, column 1 editable for typing a code.
// A failed definition query leaves the grid without columns and the list empty.
// Shown columns the window fills itself go in read-only (field name, caption,
// width), each right after the template's column of the field named in after,
// else after the template's columns; a field the template holds is left out.
struct ShownDetailColumn {
    QString field;
    QString caption;
    int width = 0;
    QString after;
};
void set_up_detail_grid(const QString& kind_id, DataGrid& grid, QStringList& fields,
                        const QList<ShownDetailColumn>& shown = {});

// The field of the shown column that says which stock a line takes its goods
// from; fill_part_row leaves it to the window.
inline const QString kLineSourceField = QStringLiteral("KCB");

// Shows the stored lines (wxmx) of the document and kind, without a transfer's
// second line set (ZT 'DB'). rebuild -1 appends
// below the present rows; any other value starts from the header and pads with
// free rows up to 15 rows. Confirmed lines ("已确认") are grey and read-only,
// every line of an audited document (audit_state "3") is grey.
void load_detail_lines(const QString& kind_id, DataGrid& grid, const QString& document_id, int rebuild,
                       const QStringList& fields, const QString& audit_state);

// Puts a part on a row: a new line (empty line_id) with quantity 1, the kind's
// chosen price and the state "借件", or a stored wxmx line with its values.
// A new line whose part already stands in the grid is refused (the operator may
// jump to it) and an occupied row is overwritten only when the operator agrees,
// else the part goes to the first free row. 1 when written, 0 when not.
int fill_part_row(const QStringList& fields, DataGrid& grid, const QString& part_id, const QString& line_id,
                  int row, const QString& partner_id, const QString& kind_id);

// The price name a kind uses for new lines: sys.ini [单价名称] key = kind ID;
// until one is chosen there, the kind's default by its business category:
// 维修价 for repair orders, 进货价 for purchases, 相同单位最近进货价 (what was
// paid to the supplier) for purchase returns, 销售价 for sales, 相同单位最近销售价
// (what the customer paid) for sales returns, 库存成本价 for every other goods kind.
QString chosen_price_name(const QString& kind_id);

// The price of a new line of the part: the kind's chosen price. A return with
// no price chosen takes the latest price of the part between the shop and its
// partner; where they never dealt in it, a purchase return takes the stock
// cost and a sales return the list price (销售价).
QString new_line_price(const QString& kind_id, const QString& partner_id, const QString& part_id);

// show_menu != 0: shows the kind's price choices as links in the balloon at the
// mouse pointer and returns the empty text. show_menu 0: the price of the part
// under that price name (empty when the source finds nothing). The recent
// prices leave pending repair lines ("待用") out: they record no price.
QString choose_part_price(const QString& price_name, BalloonTip* balloon, int show_menu, const QString& partner_id,
                          const QString& part_id, const QString& kind_id, const QString& warehouse_id);
