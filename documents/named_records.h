#pragma once
// The master records a document names: the partner (or staff member) it is
// with, its handler, warehouse and account, and the parts, warehouses, partners
// and staff of its lines, the accounts of its ledger rows, the repairmen of a
// repair order. Another computer may delete one of them while a form has the
// document open; the delete checks inside its write that no document names the
// record, and every save checks inside its write that each record it names is
// still there, so that one of the two is refused and nothing is left naming a
// record that is gone.

#include <QString>
#include <QStringList>

// Inside the document's write transaction, after its rows are written: true
// when every record its header (wxsj), lines (wxmx), ledger rows (djfygl,
// cg_djfygl), repairmen (wxyg) and payroll rows (gzmx) name exists. Otherwise shows "<what>已被其他
// 电脑删除，不能保存！" naming the first one missing ("第2行的配件（ID=5）…")
// and returns false; the caller rolls back. A failed query shows the error box
// and returns false.
bool document_records_exist(const QString& document_id);

// Inside a write transaction that names a master record (a dispatch's
// repairman, a count's part, a contact card's handler): true when the record
// (master table, ID) exists or the value names none. Otherwise shows
// named_record_missing_message(noun, id) and returns false; a failed query
// shows the error box and returns false.
bool named_record_exists(const QString& master, const QString& id, const QString& noun);
// "<noun>（ID=<id>）已被其他电脑删除，不能保存！"
QString named_record_missing_message(const QString& noun, const QString& id);
// The noun of a master table in that message (khsj 往来单位, ygsj 员工, pjsj 配件,
// kfsj 仓库, kjkm 账户).
QString master_record_noun(const QString& master);

// True when a stored document names the staff member where
// check_record_unreferenced("YGID") does not look: as its counterparty (DWID of
// the documents and lines of a kind whose counterparty is a staff member), as a
// line's staff member (wxmx.TYGID), as a repair order's parts staff member
// (YJYGID) or receptionist (JDYID). A failed query counts as a name. No box.
bool documents_name_staff_member(const QString& staff_id);

// For the invariant checker: one text per master record that document lines
// (their part, partner and staff member), stock rows (pjkc, ygpjkc: their
// part; ygpjkc: its staff member), ledger rows (their account), repairmen and
// payroll rows (their staff member) or document headers (their counterparty,
// handler, parts staff member and account) name and that does not exist, with
// how many rows name it.
QStringList rows_naming_missing_records();
