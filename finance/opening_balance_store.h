#pragma once
// Opening values without widgets: what a part, a partner or an account brings
// into the books when the shop starts. Saving sets the running figure (the stock
// row in pjkc, khsj.YE or kjkm.YE) to the value and records the value in qc, in
// one transaction. A record that anything refers to takes no opening value, so
// each record is entered once.

#include <QMap>
#include <QString>

// The three kinds of record, in the order of the opening-balance pages.
enum class OpeningKind { Part = 0, Partner = 1, Account = 2 };

// What the operator typed for one record.
struct OpeningEntry {
    OpeningKind kind = OpeningKind::Part;
    QString record_id;     // pjsj.ID, khsj.ID or kjkm.ID
    QString warehouse_id;  // kfsj.ID; "-1" or empty when none is chosen
    QString new_quantity;  // part: 新件数量
    QString old_quantity;  // part: 旧件数量
    QString cost_price;    // part: 成本单价
    QString receivable;    // partner: 应收款
    QString payable;       // partner: 应付款
    QString amount;        // account: 期初金额
};

enum class OpeningOutcome {
    Saved,
    Refused,     // bad input or a record in use (the box was shown); nothing written
    Referenced,  // a part in use: the box was shown, the entry window closes
    Failed,      // a statement failed (the error box was shown); nothing written
};

struct OpeningResult {
    OpeningOutcome outcome = OpeningOutcome::Refused;
    // The cells of the record's row in the opening-balance list, by column.
    QMap<int, QString> list_cells;
};

// Checks the entry, then writes the running figure and the qc row in one
// transaction. Messages: "金额输入有误：" + the box's label for a box that is no
// number or beyond ±999 999 999.99; "请输入库存数量,库存不能为负数！";
// "请输入库房！"; "［应收款］和［应付款］未通过检测！\r\n  应收款和应付款不能为负值！";
// "［应收款］和［应付款］不能同时为非零值！"; the box of a record in use.
OpeningResult save_opening_balance(const OpeningEntry& entry);
