#pragma once
// Audit and un-audit of a goods or repair document: the money a document moves
// is posted when it is audited (ledger and settlement rows, the counterparty's
// balance) and taken back when it is un-audited. Both run inside their caller's
// transaction and neither begins nor ends one; false means a refusal or a failed
// statement (its box has been shown) and the caller must roll back.

#include "app_frame/document_kind.h"
#include "storage/chart_subjects.h"

#include <QList>
#include <QString>

// SH of wxsj and wxmx. Only Audited counts as audited; any other value, the
// empty text included, is not audited.
enum class AuditState {
    Unaudited = 1,  // after an un-audit; unaudited money documents
    Saved = 2,      // saved repair orders and stock documents
    Audited = 3,    // audited and posted
};

QString audit_state_text(AuditState state);

// What the document window hands to the audit.
struct AuditRequest {
    QString document_id;   // wxsj ID
    QString date;          // date of the postings
    QString partner_id;    // DWID of the rows and the row whose balance moves
    QString staff_id;
    QString account_id;    // cash or bank account of the amount settled now; "-1" or "" for none
    QString warehouse_id;
    QString amount_due;    // A, 应付金额
    QString settled_now;   // B, 本次结算
    QString discount;      // C, 优惠
    QString party_table;   // the counterparty's table: khsj, or dqpp / ygsj for such kinds
    // The goods are booked from the stored lines, each at the cost it wrote
    // (CBDJ) when it moved the stock.
};

// A goods document whose amount differs from the cost of the goods it moves
// books the difference on the cost-adjustment subject (found by its code):
// every kind that moves goods and posts money but books no revenue for them
// (a return to the supplier, a purchase, any other goods kind), so that the
// rows of its audit account for its whole amount. Sales, sales returns and
// repair orders book their amount as revenue instead.
bool books_cost_adjustment(const DocumentKind& kind);

// A kind whose audit posts the stock its lines moved though it keeps no
// account amounts: a stocktake (business category 2108) with quantity and cost
// keeping. Its audit books the net change at cost on the stock-value account
// and the same amount on the stock gain/loss subject (created in a chart that
// lacks it); its un-audit takes them back.
bool posts_stock_change(const DocumentKind& kind);

// Posts the document and stamps it and its lines audited ("3"). Does not look at
// the state: to re-audit, un-audit first and stop when that refuses.
//
// The stock its lines moved is booked at the cost each stored line wrote (CBDJ x
// SL), never at the average the stock row holds at the audit: goods that left
// (a sale, a repair order, a return to the supplier) as cost (229 / 228) and
// out of stock value (39); goods that came in enter 39 at the cost they moved
// at (a purchase at its prices, a sales return at the cost they left at), and a
// sales return takes back the sale's revenue (213) and cost (229). A kind that
// keeps no stock books its amount due on 39, as before.
bool audit_document(const AuditRequest& request);

// Takes an audited document back to "1": deletes every djfygl and sfkmx row of the
// document but the fee rows a repair order's save wrote on its fee subjects
// (those stay as the save left them), and takes each counterparty's balance YE back by exactly the
// document's own rows for it, read before they go: its '19' rows subtracted, its
// '101' rows added (on the counterparty table of the kind).
// Refuses with "此记录已有跟进操作，不能删除或反审核！" while another document
// settles this one, naming the first such document on a second line
// ("结算它的单据：收款单 SK-0001"); a document that is not audited is left as it
// is (true).
bool unaudit_document(const QString& document_id);

// A save, audit or un-audit of a document its form loaded checks, inside its
// write, that the document is still as loaded: see documents/write_guard.h.
