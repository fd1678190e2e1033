#pragma once
// A goods document (a wxsj row of a kind whose business category begins with
// 2, and its wxmx lines) as the stock document window hands it over: header and
// lines as typed. Saving, loading, audit and cancel-audit work on this record
// without any window; each write is one checked transaction.

#include "app_frame/document_kind.h"
#include "documents/audit.h"
#include "documents/write_guard.h"

#include <QList>
#include <QString>

// One grid row. A row without a part (empty part_id) is a free row.
struct StockLine {
    QString part_id;   // pjsj ID (the grid's hidden last column)
    QString code;      // BH cell
    QString quantity;  // SL cell, as typed
    QString price;     // DJ cell, as typed
    QString state;     // ZT cell
    bool old_part = false;  // JJRK cell
};

// The stocktake an adjustment was made from: its number and the count rows the
// lines were made from, as they were read then (kctz ID, part, counted SL).
struct StocktakeCountSource {
    QString id;
    QString part_id;
    QString quantity;
};
struct StocktakeSource {
    QString number;  // empty: the document was not made from a stocktake
    QList<StocktakeCountSource> counts;
};

struct StockDocument {
    QString id;       // wxsj ID; empty for a new document
    QString kind_id;  // klb ID
    QString number;   // BH
    QString date;     // yyyy-mm-dd
    // Item data of the combos; "-1" or "" when nothing is chosen.
    QString counterparty_id;  // partner, manufacturer, staff member, or the other warehouse of a transfer
    QString warehouse_id;
    QString handler_id;
    QString account_id;
    QString settlement_method;  // JSFS text
    QString goods_total;        // HJJE, recomputed by the save
    QString settled_now;        // BCJS
    QString discount;           // YHJE
    QString remark;             // BZ
    QString link_id;            // GDID
    QString link_text;          // GDBH
    QString state;              // SH as stored; "" for a new document
    qint64 stamp = 0;           // XGBJ (change stamp) as loaded or last written
    QString maker;              // ZDYG
    bool reversed = false;      // BY2 'T'
    bool audit_on_save = false;
    StocktakeSource stocktake;  // the stocktake whose counts this document adjusts
    QList<StockLine> lines;     // grid rows 1 .. n in order
};

// The header control a refused save points at with the balloon "此信息不能为空,请输入！".
enum class StockDocumentField { None, Counterparty, Handler, Warehouse, Account };

inline const QString kEmptyFieldMessage = QStringLiteral("此信息不能为空,请输入！");

// --- line arithmetic
// Quantity x price as the plain text of the product ("7.5").
QString line_amount_text(const QString& quantity, const QString& price);
// Sum of quantity x price over the rows that hold a part.
double stock_lines_total(const QList<StockLine>& lines);
// The quantity column the part picker shows for the kind's lines.
QString picker_quantity_mode(const DocumentKind& kind);

// Checks the document as the save does before it writes (rights, header,
// transfer warehouses, lines, numbers), showing each refusal's message;
// a missing header value is left to the caller's balloon through `field`.
// Recomputes goods_total. False when the save must stop.
bool check_stock_document(StockDocument& doc, const DocumentKind& kind, StockDocumentField& field);

// Saves a new or unaudited document in one transaction: header, the kind's
// counter for a new one, the lines with their stock (a transfer's twice), the
// audit when audit_on_save is set, then the operation-log row. A duplicate
// number stops the save after number_is_duplicate's question (on OK the record
// holds the automatic number). On success doc.id is set and doc.state holds the
// stored SH; on failure the database is as before. Of an audited document only
// the remark is saved, after the question "此单已审核，只能修改[摘要]栏，…".
// A stored document is written only while it is as loaded (doc.state and
// doc.stamp, see write_guard.h): deleted, audited or saved elsewhere since, the
// save writes nothing, shows the guard's message and keeps doc as typed. After
// the save doc.stamp holds the document's new change stamp. What a document
// was made from is asked inside the write as well: a stocktake adjustment's
// stocktake and counts (mark_stocktake_adjusted), a shortage request's repair
// order (shortage_request_order_free).
bool save_stock_document(StockDocument& doc, StockDocumentField& field);
bool save_stock_document(StockDocument& doc);

// The remark of an audited document, the one thing it lets change; behind the
// write guard like the save.
bool save_stock_document_remark(StockDocument& doc);

// The document as its form loaded it (ID, state, stamp), for the write guard.
LoadedRecord loaded_document(const StockDocument& doc);

// Reads the stored document: the header (discount from YHJE, else the document's
// account-231 row), and its lines without a transfer's 'DB' set. False when
// there is no such document or the query failed (its box shown).
bool load_stock_document_record(const QString& document_id, StockDocument& doc);
// The same header without the lines (for a window that fills its grid itself).
bool load_stock_document_header(const QString& document_id, StockDocument& doc);

// Audits the stored document in one transaction, cancelling an earlier audit
// first (a re-audit). Right "913" + kind + "04" ("对不起，你无权审核/取消单据！").
// With the form's loaded record: refused, nothing written, when the document is
// no longer as the form loaded it. With an ID: the document as it stands now.
bool audit_stored_stock_document(const LoadedRecord& loaded);
bool audit_stored_stock_document(const QString& document_id);
// Cancels the audit in one transaction; the same right and the same guard.
bool unaudit_stored_stock_document(const LoadedRecord& loaded);
bool unaudit_stored_stock_document(const QString& document_id);

// What audit_document posts for the stored document.
AuditRequest stored_audit_request(const QString& document_id);
