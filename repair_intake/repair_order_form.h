#pragma once
// A repair order as the order form holds it, without widgets: what the save,
// the audit and the change log read (texts of the boxes by wxsj column, item
// data of the ID lists, the mode, the grid rows by field name, the values the
// form was loaded with), and the codecs between these rows and the stored
// texts of the order.

#include "app_frame/document_kind.h"

#include <QHash>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

// Line states of an order's part rows.
inline constexpr const char16_t* kLineUsed = u"已用";
inline constexpr const char16_t* kLinePending = u"待用";
inline constexpr const char16_t* kLineConfirmed = u"已确认";
inline constexpr const char16_t* kLineOldPart = u"旧件";

// One row of the parts grid: its cells by field name (BH, MC, SL, DJ, JE, ZT,
// ...), the part ID of the hidden last column, and the old-part box.
struct OrderPartRow {
    QString part_id;
    QHash<QString, QString> cells;
    bool old_part = false;

    QString cell(const char* field) const { return cells.value(QLatin1String(field)); }
    QString state() const { return cell("ZT"); }
};

// One repairman of the service-staff grid.
struct OrderStaffRow {
    QString staff_id;
    QString name;
    QString commission;        // 提成
    QString other_commission;  // 其它提成
};

// One row of the fee-subject grid: the subject (kjkm ID), its name, the amount.
struct OrderFeeRow {
    QString subject_id;
    QString name;
    QString amount;
};

// One row of the other-fee grid.
struct OrderOtherFee {
    QString name;
    QString amount;
};

struct RepairOrderForm {
    QString mode = QStringLiteral("新增");  // "新增" or "修改"
    QString order_id;                        // the shown order's ID
    DocumentKind kind;                       // the kind record
    QString audit_state;                     // SH as loaded
    qint64 stamp = 0;                        // XGBJ (change stamp) as loaded
    QString customer_id;                     // khsj ID of the customer
    bool modified = false;
    int page_to_show = -1;  // page of 选择夹1 a refused save or audit wants shown

    // Box texts by wxsj column (RQ, KHXM, BZ, HHZT, ...); the lists with record
    // IDs (YGID, KFID, ZHID, JSDWID, YJYGID) hold their item data, "-1" for none.
    // Pseudo-columns the form also fills: "YH" (优惠), "MDID" and "PDRQ" (store
    // dispatch, shown only). HHZT is empty when no state is selected.
    QHash<QString, QString> fields;
    // The shown text of the ID lists, by column, for the change log.
    QHash<QString, QString> shown;
    // The value each watched box was loaded with (its tag text), by column.
    QHash<QString, QString> loaded;
    // Label captions that differ from the defaults, by column.
    QHash<QString, QString> labels;
    // The staff as loaded: WXYXM + "|" + WXYTC; empty for a new order.
    QString loaded_staff_text;

    QStringList line_fields;  // field name of each parts-grid column
    QList<OrderPartRow> parts;
    QList<OrderStaffRow> staff;
    QList<OrderFeeRow> fee_rows;
    QList<OrderOtherFee> other_fees;
    QList<QPair<QString, QString>> parameters;  // 高级表格3: item, content

    QString field(const char* column) const { return fields.value(QLatin1String(column)); }
    void set_field(const char* column, const QString& value) { fields.insert(QLatin1String(column), value); }
    // The text the operator sees in a box: the shown text of an ID list, else the field.
    QString shown_text(const QString& column) const;
};

// --- codecs of the stored order

// The four parallel staff lists, each entry followed by one blank.
struct StaffLists {
    QString ids, names, commissions, other_commissions;  // WXYID, WXYXM, WXYTC, WXYQTTC
};
StaffLists encode_staff_lists(const QList<OrderStaffRow>& staff);
// One row per entry of WXYID (a trailing blank ends the list, it adds no row).
QList<OrderStaffRow> decode_staff_lists(const StaffLists& lists);

// DQCS: item|content|item|content.
QString encode_parameters(const QList<QPair<QString, QString>>& parameters);
// An odd last item gets an empty content; a trailing "|" adds no pair.
QList<QPair<QString, QString>> decode_parameters(const QString& text);

// HJFXX: name-amount, each followed by one blank, blanks removed from both.
QString encode_other_fees(const QList<OrderOtherFee>& fees);
// The amount follows the last "-" ("--" before it makes it negative), so a name
// holding "-" comes back whole.
QList<OrderOtherFee> decode_other_fees(const QString& text);

// SYPJ: code:name followed by one blank for every used or confirmed row.
QString encode_used_parts(const QList<OrderPartRow>& parts);

// True for a row the material fee and SYPJ count: 已用 or 已确认.
bool counts_as_material(const OrderPartRow& row);

// The sum of the other fees / of the material rows' amounts (SL x DJ), as money.
double other_fee_total(const QList<OrderOtherFee>& fees);
double material_total(const QList<OrderPartRow>& parts);

// True when the text is a date the program accepts (not the zero date).
bool is_valid_date_text(const QString& text);
// The line date: the date part of the finish time when it is a date, else of
// the intake time.
QString order_line_date(const QString& finish_time, const QString& intake_time);
// QJRQ: the business date (date part) for the state "取消", else "".
QString cancel_date_for_state(const QString& state);

// Removes half- and full-width blanks.
QString without_blanks(const QString& text);
