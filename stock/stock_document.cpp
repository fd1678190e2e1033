/*
 * Saves, loads, audits and unaudits goods documents: a wxsj header with its wxmx lines, taken from
 * a StockDocument. A save runs check_stock_document, then the number check, then
 * run_guarded_write. The guard's lambda joins every write step with &&, so the first failure skips
 * the rest. write_document inserts or updates the header, rebuilds the lines in a private DataGrid
 * laid out as kLineFields, and posts them through write_detail_lines. A warehouse transfer posts
 * them twice. An audited document takes a separate path that only writes BZ. Audit and unaudit
 * first confirm the row still has a kind, then go through the same guard.
 */
#include "stock/stock_document.h"
#include "app_frame/stored_records.h"
#include "stock/stocktake.h"

#include "app_frame/data_grid.h"
#include "app_frame/datetime.h"
#include "app_frame/money.h"
#include "app_frame/prompt.h"
#include "app_frame/rights.h"
#include "app_frame/session.h"
#include "documents/audit.h"
#include "documents/detail_lines.h"
#include "documents/document_rights.h"
#include "documents/document_routines.h"
#include "documents/ledger.h"
#include "documents/named_records.h"
#include "documents/numbering.h"
#include "documents/open_document.h"
#include "documents/posting_rules.h"
#include "documents/stock_levels.h"
#include "stock/master_records.h"
#include "stock/part_records.h"
#include "stock/shortage_requests.h"
#include "storage/database.h"

#include <QHash>

#include <cmath>

namespace {

// SH value that save_stock_document and audit_stored_stock_document compare with the stored state
// to treat a document as audited.
const QString kAudited = QStringLiteral("3");

QString row_message(int row, const QString& text)
{
    // Rows are 1-based grid rows: row 2 gives "第2行：" followed by the text.
    return QStringLiteral("第") + QString::number(row) + QStringLiteral("行：") + text;
}

bool refuse(const QString& message)
{
    // Always false, so a check can show its message and stop the save in one return statement.
    show_message(message);
    return false;
}

QString id_or_none(const QString& id)
{
    // Anything that is not a record id, such as "" or "-1", is stored as "-1".
    return is_record_id(id) ? id : QStringLiteral("-1");
}

// The four counterparty slots of the lines: partner|staff|manufacturer|.
QString party_slots(const DocumentKind& kind, const QString& counterparty)
{
    // Only the first three of the four slots can be filled. Tag 3 fills the staff slot and tag 2
    // the manufacturer slot. Example: with only {往来单位:3} set and counterparty 12, the result is
    // "|12|||".
    QStringList party(4);
    const QString& settings = kind_settings(kind);
    if (settings.contains(QStringLiteral("{往来单位:1}")))
        party[0] = counterparty;
    if (settings.contains(QStringLiteral("{往来单位:3}")))
        party[1] = counterparty;
    if (settings.contains(QStringLiteral("{往来单位:2}")))
        party[2] = counterparty;
    return party.join(QLatin1Char('|')) + QLatin1Char('|');
}

// The lines as the posting routines read them: a detail grid of their own.
const QStringList kLineFields{QStringLiteral("ID"), QStringLiteral("BH"), QStringLiteral("SL"), QStringLiteral("DJ"),
                              QStringLiteral("JE"), QStringLiteral("ZT"), QStringLiteral("JJRK"), QStringLiteral("ID")};

// Row 0 stays as the header and lines go to rows 1..n. Column 0 gets the row number and column 7
// the part id, even though both are named ID in kLineFields.
void fill_line_grid(DataGrid& grid, const QList<StockLine>& lines)
{
    // Columns follow kLineFields positions, because write_detail_lines is given the same list to
    // read them by.
    grid.reset_columns(static_cast<int>(kLineFields.size()));
    grid.set_check_column(6);
    grid.setRowCount(1 + static_cast<int>(lines.size()));
    for (int i = 0; i < lines.size(); ++i) {
        const StockLine& line = lines[i];
        const int row = i + 1;
        grid.set_row_texts(row, {QString::number(row), line.code, line.quantity, line.price,
                                 line_amount_text(line.quantity, line.price), line.state, QString(), line.part_id});
        grid.set_checked(row, 6, line.old_part);
    }
}

bool is_new(const StockDocument& doc)
{
    return doc.id.isEmpty();
}

FieldValues header_values(const StockDocument& doc, const DocumentKind& kind)
{
    // These are written on every save. Unset ids become "-1", and SH goes back to the saved state.
    FieldValues values{
        {QStringLiteral("RQ"), doc.date},
        {QStringLiteral("DWID"), id_or_none(doc.counterparty_id)},
        {QStringLiteral("KFID"), id_or_none(doc.warehouse_id)},
        {QStringLiteral("YGID"), id_or_none(doc.handler_id)},
        {QStringLiteral("JSFS"), doc.settlement_method},
        {QStringLiteral("ZHID"), id_or_none(doc.account_id)},
        {QStringLiteral("HJJE"), doc.goods_total},
        {QStringLiteral("BCJS"), doc.settled_now},
        {QStringLiteral("YHJE"), doc.discount},
        {QStringLiteral("BZ"), doc.remark},
        {QStringLiteral("GDID"), doc.link_id},
        {QStringLiteral("GDBH"), doc.link_text},
        {QStringLiteral("SH"), audit_state_text(AuditState::Saved)},
    };
    // Only a new row gets the number, the maker, the made date, the kind and BY1/BY2 "F". An
    // update keeps the stored ones.
    if (is_new(doc))
        values += FieldValues{{QStringLiteral("BH"), doc.number},
                              {QStringLiteral("ZDYG"), g_operator_name},
                              {QStringLiteral("ZDRQ"), date_to_text(g_business_date, 2)},
                              {QStringLiteral("KID"), kind_id(kind)},
                              {QStringLiteral("BY1"), QStringLiteral("F")},
                              {QStringLiteral("BY2"), QStringLiteral("F")}};
    return values;
}

// Everything of the save between BEGIN and COMMIT, behind the write guard;
// false after its box.
bool write_document(StockDocument& doc, DocumentKind& kind, QString& new_id)
{
    QString id = doc.id;
    if (is_new(doc)) {
        FieldValues values = header_values(doc, kind);
        if (!insert_numbered_record(kind_id(kind), QStringLiteral("wxsj"), values, id, QStringLiteral("数据保存出错啦！")))
            return false;
        // The number is taken from values after the insert, so doc.number holds what was actually
        // written.
        doc.number = number_in(values);
    } else if (!save_record(QStringLiteral("wxsj"), header_values(doc, kind), id) || !delete_document_lines(id, QString(), true)) {
        return false;
    }
    new_id = id;

    // This grid is built here only to carry the lines to the posting routine. It is not shown.
    DataGrid grid;
    fill_line_grid(grid, doc.lines);
    DetailLineTarget target{id,
                            doc.date,
                            party_slots(kind, doc.counterparty_id),
                            id_or_none(doc.handler_id),
                            id_or_none(doc.account_id),
                            id_or_none(doc.warehouse_id),
                            doc.link_id,
                            doc.link_text,
                            kind_id(kind)};
    if (!write_detail_lines(grid, target, 1, kLineFields, kind, 1, QString()))
        return false;
    // A transfer writes a second 'DB' set in the opposite direction. The document's warehouse
    // becomes the issuing one and the counterparty becomes the receiving warehouse. Loading skips
    // the 'DB' rows, so lines read back once.
    if (is_warehouse_transfer(kind)) {
        target.issuing_warehouse_id = target.warehouse_id;
        target.warehouse_id = id_or_none(doc.counterparty_id);
        if (!write_detail_lines(grid, target, 0, kLineFields, kind, 1, QStringLiteral("DB"), opposite_direction(kind)))
            return false;
    }
    if (!finish_document_lines(id))
        return false;
    // stored_audit_request reads the header just written, so the audit sees the recomputed HJJE.
    return !doc.audit_on_save || audit_document(stored_audit_request(id));
}

} // namespace

QString line_amount_text(const QString& quantity, const QString& price)
{
    // The quantity as the line stores it and its rows move it.
    return plain_number_text(stored_stock_quantity(text_to_number(quantity)) * text_to_number(price));
}

// Rows without a part are skipped. Each line is rounded with round_money before it is added, so
// the total equals the sum of rounded line amounts.
double stock_lines_total(const QList<StockLine>& lines)
{
    double total = 0;
    for (const StockLine& line : lines)
        if (!line.part_id.isEmpty())
            total += round_money(stored_stock_quantity(text_to_number(line.quantity)) * text_to_number(line.price));
    return total;
}

// The checks run in this order, so the first match wins. An outbound kind that is both old-part
// and category 2309 gets 旧件库存.
QString picker_quantity_mode(const DocumentKind& kind)
{
    const bool out = stock_direction(kind) == kDirectionOut;
    if (has_business_category(kind, QStringLiteral("2304")) && !out)
        return QStringLiteral("未还数量");
    if (is_old_part_kind(kind) && out)
        return QStringLiteral("旧件库存");
    if (has_business_category(kind, QStringLiteral("2309")) && out)
        return QStringLiteral("公布成本");
    return out ? QStringLiteral("新件数量") : QStringLiteral("公布成本");
}

bool check_stock_document(StockDocument& doc, const DocumentKind& kind, StockDocumentField& field)
{
    // Reset first, so a refusal that is not about a header value leaves None.
    field = StockDocumentField::None;
    RecordsUsed used{{doc.warehouse_id}, {doc.account_id}};
    // A transfer also asks for the right on the receiving warehouse.
    if (is_warehouse_transfer(kind))
        used.warehouses << doc.counterparty_id;
    if (!may_save_document(kind_id(kind), is_new(doc), used))
        return false;
    if (doc.audit_on_save && !may_audit_documents(kind_id(kind)))
        return false;

    // A stocktake counts the shop's own stock: it has no partner.
    if (!is_record_id(doc.counterparty_id) && !kind_settings(kind).contains(QStringLiteral("{往来单位:4}"))
        && !has_business_category(kind, QStringLiteral("2108")))
        field = StockDocumentField::Counterparty;
    else if (!is_record_id(doc.handler_id))
        field = StockDocumentField::Handler;
    else if (!is_record_id(doc.warehouse_id))
        field = StockDocumentField::Warehouse;
    // Only the first missing header value is reported, in this order: counterparty, handler,
    // warehouse.
    if (field != StockDocumentField::None)
        return false;
    for (const auto& [text, label] : {std::pair{doc.settled_now, QStringLiteral("结算")},
                                      std::pair{doc.discount, QStringLiteral("优惠")}})
        if (const QString fault = money_input_fault(text); !fault.isEmpty())
            return refuse(amount_refused_message(label, fault));
    // An account is required only when something is settled now; a zero settlement passes without
    // one.
    if (!is_zero(text_to_number(doc.settled_now)) && !is_record_id(doc.account_id)) {
        field = StockDocumentField::Account;
        return false;
    }
    if (is_warehouse_transfer(kind) && doc.counterparty_id == doc.warehouse_id)
        return refuse(QStringLiteral("调入和调出仓库不能相同。"));

    const bool stocktake = has_business_category(kind, QStringLiteral("2108"));
    bool has_lines = false;
    // Free rows are skipped but still counted, so the row numbers in messages match the grid.
    for (int i = 0; i < doc.lines.size(); ++i) {
        const StockLine& line = doc.lines[i];
        const int row = i + 1;
        if (line.part_id.isEmpty())
            continue;
        if (line.code.trimmed().isEmpty())
            return refuse(row_message(row, QStringLiteral("配件编号不能为空，入库失败！")));
        if (line.quantity.trimmed().isEmpty())
            return refuse(row_message(row, QStringLiteral("数量不能为空，入库失败！")));
        if (!amount_text_ok(line.quantity) || !amount_text_ok(line.price))
            return refuse(row_message(row, QStringLiteral("数量或单价有误，入库失败")));
        const double quantity = text_to_number(line.quantity);
        // Negatives are allowed only in a stocktake. The 1e-7 tolerance lets -0.00000001 pass. The
        // product check catches a negative price on a positive quantity.
        if (!stocktake && (quantity < -1e-7 || quantity * text_to_number(line.price) < -1e-7))
            return refuse(row_message(row, QStringLiteral("数量或金额不能为负数，入库失败！")));
        has_lines = true;
    }
    if (!has_lines)
        return refuse(QStringLiteral("没有找到单据明细数据！"));
    // The stored HJJE always comes from the lines, whatever total was typed.
    doc.goods_total = money_text(stock_lines_total(doc.lines));
    return true;
}

bool save_stock_document(StockDocument& doc)
{
    StockDocumentField field;
    return save_stock_document(doc, field);
}

bool save_stock_document(StockDocument& doc, StockDocumentField& field)
{
    field = StockDocumentField::None;
    // Here the kind is not loaded and the lines are not checked; only the remark path runs.
    if (doc.state == kAudited) {
        // Even the remark of an audited document is a change of the document.
        if (!may_save_document(doc.kind_id, false))
            return false;
        if (!ask_question(QStringLiteral("此单已审核，只能修改[摘要]栏，是否继续保存？"), QStringLiteral("提示")))
            return false;
        return save_stock_document_remark(doc);
    }
    DocumentKind kind = load_document_kind(doc.kind_id);
    // A kind whose first entry is empty is refused as incomplete before any check.
    if (kind[0].isEmpty())
        return refuse(QStringLiteral("单据信息不完整！"));
    if (!check_stock_document(doc, kind, field))
        return false;
    if (master_number_refused(doc.kind_id, doc.number, doc.id))
        return false;

    QString id;
    // The guard compares the state and stamp in written with the stored row, and writes nothing if
    // they differ.
    LoadedRecord written = loaded_document(doc);
    // A new document's row as its save left it, read inside the write.
    LoadedRecord written_new;
    const bool is_new = written.id.isEmpty();
    // The shortage-request order is checked only for a new document. A new row is read back inside
    // the write, so its state and stamp belong to this save.
    if (!run_guarded_write(written, QStringLiteral("wxsj"), QStringLiteral("数据保存出错啦！"), [&] {
            return document_outside_order(doc.id, QStringLiteral("修改"))
                   && (!is_new || shortage_request_order_free(kind, doc.link_id)) && write_document(doc, kind, id)
                   && document_records_exist(id)
                   && mark_stocktake_adjusted(doc, id) && log_document_saved(kind, doc.number)
                   && (!is_new || (written_new = read_loaded_record(QStringLiteral("wxsj"), id)).found);
        }))
        return false;
    // For a stored document the guard leaves the new state and stamp in written.
    if (is_new)
        written = written_new;
    // doc is updated only on success.
    doc.id = id;
    doc.state = written.audit_state;
    doc.stamp = written.stamp;
    return true;
}

bool save_stock_document_remark(StockDocument& doc)
{
    LoadedRecord written = loaded_document(doc);
    // (a && b) || show_db_error: when the order check or the update fails, the database error box
    // decides the result.
    if (!run_guarded_write(written, QStringLiteral("wxsj"), QStringLiteral("数据更新出错啦！"), [&] {
            return document_outside_order(doc.id, QStringLiteral("修改"))
                   && g_database.execute(QStringLiteral("update wxsj set BZ=? where ID=?"), {doc.remark, doc.id})
                   || show_db_error(QStringLiteral("wxsj"), QStringLiteral("数据更新出错啦！"));
        }))
        return false;
    // Only the stamp changes; the audited state stays.
    doc.stamp = written.stamp;
    show_message(QStringLiteral("数据保存成功！"));
    return true;
}

LoadedRecord loaded_document(const StockDocument& doc)
{
    // Found means the document has an id, so a new document has no stored row for the guard to
    // check.
    return {QStringLiteral("wxsj"), doc.id, doc.state, doc.stamp, !doc.id.isEmpty()};
}

bool load_stock_document_header(const QString& document_id, StockDocument& doc)
{
    RecordSet rs;
    // A failed query shows the database error box. A missing row returns false with no message.
    if (!rs.open(QStringLiteral("select * from wxsj where ID=?"), {document_id}))
        return show_db_error(QString(), QString());
    if (!rs.next())
        return false;
    // Reset so nothing from the previous document, such as lines or stocktake, is left behind.
    doc = StockDocument{};
    doc.id = rs.text(QStringLiteral("ID"));
    doc.kind_id = rs.text(QStringLiteral("KID"));
    doc.number = rs.text(QStringLiteral("BH"));
    doc.date = rs.text(QStringLiteral("RQ")).left(10);
    doc.counterparty_id = rs.text(QStringLiteral("DWID"));
    doc.warehouse_id = rs.text(QStringLiteral("KFID"));
    doc.handler_id = rs.text(QStringLiteral("YGID"));
    doc.account_id = rs.text(QStringLiteral("ZHID"));
    doc.settlement_method = rs.text(QStringLiteral("JSFS"));
    doc.goods_total = rs.text(QStringLiteral("HJJE"));
    doc.settled_now = rs.text(QStringLiteral("BCJS"));
    doc.discount = rs.text(QStringLiteral("YHJE"));
    doc.remark = rs.text(QStringLiteral("BZ"));
    doc.link_id = rs.text(QStringLiteral("GDID"));
    doc.link_text = rs.text(QStringLiteral("GDBH"));
    doc.state = rs.text(QStringLiteral("SH"));
    doc.stamp = rs.text(QStringLiteral("XGBJ")).toLongLong();
    doc.maker = rs.text(QStringLiteral("ZDYG"));
    // Reversed only when BY2 is exactly "T"; new documents are written with "F".
    doc.reversed = rs.text(QStringLiteral("BY2")) == QStringLiteral("T");
    rs.close();
    if (doc.discount.isEmpty()) {
        // Documents saved before the discount had its column: the audit's row.
        const std::optional<double> discount = audited_discount(doc.id, doc.kind_id);
        // With no discount found in either place, the load fails.
        if (!discount)
            return false;
        doc.discount = plain_number_text(*discount);
    }
    return true;
}

bool load_stock_document_record(const QString& document_id, StockDocument& doc)
{
    // The head and the lines of one state of the file.
    const Connection::ReadAsOne together(g_database);
    if (!load_stock_document_header(document_id, doc))
        return false;
    RecordSet rs;
    // The left join gives an empty code for a part that no longer exists. Ordering by m.ID keeps
    // the order in which the lines were written.
    if (!rs.open(QStringLiteral("select m.PJID,p.BH,m.SL,m.XSL,m.DJ,m.ZT,m.JJRK from wxmx m "
                                "left join pjsj p on p.ID=m.PJID "
                                "where m.DJID=? and m.KID=? and m.ZT is not 'DB' order by m.ID"),
                 {doc.id, doc.kind_id}))
        return show_db_error(QStringLiteral("wxmx"), QStringLiteral("数据查询出错啦！"));
    const bool stocktake = has_business_category(load_document_kind(doc.kind_id), QStringLiteral("2108"));
    while (rs.next()) {
        // An SL of zero falls back to XSL. Example: SL 0 and XSL -2 give 2 for a normal document
        // and -2 for a stocktake, which keeps signs.
        double quantity = rs.number(2);
        if (is_zero(quantity))
            quantity = rs.number(3);
        // old_part is true only when JJRK holds "真".
        doc.lines.append({rs.text(0), rs.text(1), plain_number_text(stocktake ? quantity : std::fabs(quantity)),
                          rs.text(4), rs.text(5), rs.text(6) == QStringLiteral("真")});
    }
    return true;
}

AuditRequest stored_audit_request(const QString& document_id)
{
    // If the query fails or finds no row, only document_id is set and the other fields stay
    // default.
    AuditRequest request;
    request.document_id = document_id;
    RecordSet rs;
    if (rs.open(QStringLiteral("select RQ,DWID,YGID,ZHID,KFID,HJJE,BCJS,YHJE,KID from wxsj where ID=?"), {document_id})
        && rs.next()) {
        request.date = rs.text(0).left(10);
        request.partner_id = rs.text(1);
        request.staff_id = rs.text(2);
        request.account_id = rs.text(3);
        request.warehouse_id = rs.text(4);
        request.amount_due = rs.text(5);
        request.settled_now = rs.text(6);
        request.discount = rs.text(7);
        request.party_table = party_table_for_kind(load_document_kind(rs.text(8)));
    }
    return request;
}

namespace {

// A document another copy deleted has no kind to ask the right of: say what
// happened instead of refusing without a word.
bool audit_right_granted(const QString& document_id)
{
    // An empty KID means the row is gone, so the user sees the record-changed message instead of a
    // silent rights refusal.
    const QString kind = read_field_by_key(QStringLiteral("wxsj"), QStringLiteral("KID"), document_id);
    if (kind.isEmpty()) {
        show_message(record_changed_message());
        return false;
    }
    return may_audit_documents(kind);
}

} // namespace

bool audit_stored_stock_document(const LoadedRecord& loaded)
{
    if (!audit_right_granted(loaded.id))
        return false;
    // Whether it was audited is taken from the loaded state, not read again. A re-audit cancels
    // the old audit first.
    const bool audited_before = loaded.audit_state == kAudited;
    LoadedRecord written = loaded;
    return run_guarded_write(written, QStringLiteral("wxsj"), QStringLiteral("数据保存出错啦！"), [&] {
        return document_outside_order(loaded.id, QStringLiteral("审核"))
               && (!audited_before || unaudit_document(loaded.id)) && audit_document(stored_audit_request(loaded.id));
    });
}

bool audit_stored_stock_document(const QString& document_id)
{
    // The record is read now, so the guard compares against the document as it stands rather than
    // as a form loaded it.
    return audit_stored_stock_document(read_loaded_record(QStringLiteral("wxsj"), document_id));
}

bool unaudit_stored_stock_document(const LoadedRecord& loaded)
{
    if (!audit_right_granted(loaded.id))
        return false;
    LoadedRecord written = loaded;
    // Same right check and guard as the audit; only the cancel is written.
    return run_guarded_write(written, QStringLiteral("wxsj"), QStringLiteral("数据保存出错啦！"),
                             [&] { return document_outside_order(loaded.id, QStringLiteral("审核")) && unaudit_document(loaded.id); });
}

bool unaudit_stored_stock_document(const QString& document_id)
{
    return unaudit_stored_stock_document(read_loaded_record(QStringLiteral("wxsj"), document_id));
}
