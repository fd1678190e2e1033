#pragma once
// The stored repair order as the order form shows it, and the decisions of the
// form that need no widgets: where the form may take input for an operator and
// an order, the order state a time box moves to, and the caller's number.

#include "repair_intake/repair_order_form.h"

#include <QHash>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

#include <functional>

// --- loading

enum class OrderLoad { Loaded, Missing, Failed };

// Reads the order (wxsj row of the kind by ID) with its part lines, repairmen,
// other fees, parameters and discount into the form: every column as text, the
// ID lists as item data with their shown names, the loaded values of the watched
// boxes, mode "修改". Missing when the kind has no such order, or when the
// operator is limited to his own orders (90010) and it is another repairman's;
// Failed after the
// database error box. The form is untouched unless Loaded.
OrderLoad load_stored_order(const DocumentKind& kind, const QString& order_id, RepairOrderForm& form);

// DQCS as the form shows it: pairs of item and content, the content trimmed of
// half- and full-width blanks; a trailing "|" keeps an empty last content, an
// odd last item is dropped.
QList<QPair<QString, QString>> stored_parameters(const QString& text);

// The fee-subject rows of a brand: the subjects shared by every brand, then
// those of the brand when its ID is a number above 0, in ID order. Empty after
// the database error box ("kjkm", "数据查询出错啦！").
QList<OrderFeeRow> fee_subject_rows(const QString& brand_id);

// --- finding by number

// The ID of the order of the kind whose number is exactly the text; empty when
// none or several hold it, or after the error box ("wxsj", "查询出错啦！"). An
// operator limited to his own orders (90010) finds his own only.
QString find_order_id_by_number(const QString& kind_id, const QString& number);

// --- caller

struct CallerNumber {
    QString mobile;  // 11 digits
    QString phone;   // any other non-empty digit text
};
// A caller text "-" + number: its digits as a text (leading zeros kept, sign
// and other characters dropped); 11 digits are a mobile, others a telephone.
CallerNumber split_caller_number(const QString& text);

// --- states

// The states the operator may set on an order: ztk names in ID order whose
// right "917" + ID is granted. The IDs go into ids when given.
QStringList permitted_order_states(QStringList* ids = nullptr);

// The date key of a time box column: PGRQ 派工日期, WGRQ 完工日期, FJRQ 发件日期;
// empty for any other column.
QString date_key_of_column(const QString& column);

// The index of the state item the list shows after the time box (column) was
// left with its text: the state whose ztk ZHSJ names the box's date, when the
// text is a date and that state stands after the current one in the list;
// otherwise the current index. A state the list does not hold is never chosen.
int status_from_date_field(const QString& column, const QString& box_text, const QStringList& states,
                           int current_index);

// --- rights and locks

// Pages of 选择夹1.
enum OrderPage { PageFeedback = 0, PageParts = 1, PageOtherFees = 2, PageParameters = 3, PageDispatch = 4,
                 PageSettlement = 5 };

struct OrderLockInput {
    bool audited = false;        // mode text "审核"
    QString tag;                 // "新增" or "修改"
    QString customer_id;         // khsj ID of the customer
    QString finish_time;         // text of 完工时间编辑框
    bool handler_locked = false; // sysinfo 9997_04 is "真"
    bool batch_settled = false;  // held by a settlement (order_held_by_settlement)
    QString kind_id;             // the order's kind: its audit box guards 选择框2
};

// How the grids take input.
enum class PartsInput { None, Lines };

struct OrderLocks {
    bool page_enabled[6] = {true, true, true, true, true, true};
    int current_page = -1;  // the page to show, -1 keeps the shown one
    // Enabled state of controls by objectName, for the controls the decision
    // touches; others keep theirs.
    QHash<QString, bool> enabled;
    bool shortage_request = true;   // menu item 缺件申请
    PartsInput parts = PartsInput::Lines;
    bool other_fees_editable = true;
    bool customer_name_locked = false;
    bool phones_locked = false;
    bool customer_picker_visible = true;
    bool customer_edit_enabled = true;  // button 客户编辑 of 工具条2
};

// The controls a locked (audited) order disables, and those an open order opens
// again (the lock list without 接单组合框, 派单时间编辑框, 接单时间编辑框,
// 服务人员高级表格).
const QStringList& order_lock_list();
const QStringList& order_open_list();
const QStringList& order_intake_list();
const QStringList& order_completion_list();
// The controls a factory batch settlement keeps closed.
const QStringList& order_settlement_list();

// The rights and locks of the form for the operator (has_right tests a code
// without a message), the mode and the order.
OrderLocks decide_order_locks(const OrderLockInput& input, const std::function<bool(const QString&)>& has_right);
