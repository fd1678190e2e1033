#pragma once
// The routines of repair management that know no widgets: the search conditions
// of the repair list and of the follow-up list, deleting and dispatching repair
// orders, the follow-up answer code, and the reminder filters.
//
// Every typed value goes into a condition through sql_text or, for a like test,
// like_contains (escaped, with " escape '\'"). A search field left empty adds no
// term, so orders whose column is empty are still found.

#include "app_frame/datetime.h"
#include "app_frame/paged_list.h"
#include "documents/write_guard.h"

#include <QString>
#include <QStringList>

#include <array>
#include <optional>

// --- state of the repair management list (shared with the repair order's save)
extern QString g_repair_list_where;      // the full condition of the current list
extern QString g_repair_list_order;      // " ORDER BY ID" or " ORDER BY ID DESC "
extern int g_repair_list_offset;         // first-row offset of the page shown
extern QStringList g_repair_list_fields; // field of each list column
extern StatusBoxes g_repair_state_boxes; // the state boxes, for the row colours
extern int g_repair_list_sort_direction; // 0 or 1, for the next header sort

inline constexpr const char* kRepairOrderAscending = " ORDER BY ID";
inline constexpr const char* kRepairOrderDescending = " ORDER BY ID DESC ";

// What the search controls of the repair list hold.
struct RepairSearch {
    bool own_orders_only = false;  // right 90010
    QString operator_id;           // the operator's staff ID and his name as stored now
    QString operator_name;
    QString partner_id;            // 结算单位 item data; used when above 0
    QStringList checked_states;    // captions of the ticked state boxes, in box order
    bool date_range = false;
    QString date_field;            // stored [查询日期] 维修查询日期
    DateTime from = 0, to = 0;
    bool advanced = false;
    QString quick_text;            // 编辑框1 without its placeholder
    QString custom_column;         // LM of the chosen custom field (checked), or empty
    QString custom_text;
    QString customer, phone, address, repairman, brand, category, model, serial, number,
        source, warranty, doc_type, service_type;
    QString order = QString::fromLatin1(kRepairOrderAscending);
};

// The quick search's term: the text in any of the fifteen columns, narrowed
// first through the quick-search index when it can be.
QString repair_quick_search_condition(const QString& text);
// " and (HHZT = 'a' or HHZT = 'b' )", or empty without states.
QString repair_state_clause(const QStringList& states);
// The date column of the range: PGRQ, WGRQ, FJRQ, GJRQ or YYRQ (any case), RQ
// for anything else.
QString repair_date_column(const QString& stored);
// The caption of 选择框1 for a stored date field.
QString repair_date_caption(const QString& stored);
// The condition of a search: text terms, own orders, partner, date range, kind,
// custom field (advanced), states, order.
QString repair_search_condition(const RepairSearch& search);
// The count and the sums of JCF, CLF, QTF and HJJE of the orders a search finds.
struct RepairTotals {
    qint64 count = 0;
    std::array<double, 4> sums{};
};
// True when the search's condition (as repair_search_condition gave it) holds
// nothing but the kind and its states: its totals are kept in wxsj_zt.
bool repair_search_totals_kept(const RepairSearch& search, const QString& condition);
// The kept totals of the repair orders in the states (every state when none),
// read from wxsj_zt; none when that table cannot be read.
std::optional<RepairTotals> kept_repair_totals(const QStringList& states);
// The LM of a zdylm row for the custom search field, when wxsj has that column;
// empty otherwise.
QString custom_search_column(const QString& zdylm_id);

// Deletes an unaudited repair order that nothing refers to: its header, wxyg,
// djfygl, cg_djfygl, cg_sfkmx rows and its empty old-part receipt header, in one
// transaction; logs "单据{BH}被删除" after the commit. Refusals show
// "单据有配件信息，不能删除！" or "删除失败，此记录已过账不可删除！"; false then and
// on a failed statement (rolled back, after the error box). With the order as
// the list read it before its question (write_guard.h): an order changed or
// deleted since is refused with the guard's message. With an ID: as it stands.
bool delete_repair_order(const LoadedRecord& loaded);
bool delete_repair_order(const QString& order_id);

// Dispatches an unaudited waiting repair order to one repairman: state 在修,
// the dispatch time as given, the repairman as the order's only one (lists with
// a trailing blank, commissions emptied, one wxyg row), in one transaction.
// False after the error box; the order is then unchanged.
bool dispatch_repair_order(const QString& order_id, const QString& staff_id, const QString& staff_name,
                           const QString& dispatch_time);
// The same for the order as a list read it: refused with
// "此单已被其他电脑修改或删除，请重新打开！" when another computer has changed or
// deleted it since.
bool dispatch_repair_order(const LoadedRecord& loaded, const QString& staff_id, const QString& staff_name,
                           const QString& dispatch_time);
// The waiting orders of batch dispatch: unaudited repair orders in 待修, of the
// brand when one is given (an empty brand keeps the orders without a brand).
QString waiting_orders_sql(bool all_brands, const QString& brand);

// --- follow-up answers: HFNR holds one digit per question, 1..5 the grade.
using AnswerGrades = std::array<int, 3>;  // 0 = not answered
// Question 1 the first character, 2 the second, 3 the last; a character other
// than 1..5 is no answer.
AnswerGrades decode_answer_code(const QString& code);
QString encode_answer_code(const AnswerGrades& grades);

// --- follow-up list
inline constexpr const char* kFollowupResults[] = {"非常满意", "满意", "不满意", "再回访", "未回访"};
struct FollowupSearch {
    bool own_orders_only = false;  // right 90010
    QString operator_id;           // the operator's staff ID and his name as stored now
    QString operator_name;
    QString customer, phone, mobile, brand, model, number, repairman, warranty, serial, category;
    QString custom_column, custom_text;
    bool date_range = false;
    QString date_column = QStringLiteral("WGRQ");  // WGRQ or FJRQ
    DateTime from = 0, to = 0;
    QStringList results;  // ticked results; an empty HFJG counts as 未回访
    QString order = QString::fromLatin1(kRepairOrderAscending);
};
// The where-condition (without "where") of a follow-up search: repair orders not
// cancelled, the operator's own (own_orders_only), the typed terms, the date range, the results, the order.
QString followup_search_condition(const FollowupSearch& search);
// Pages of a total: ceil(total / size), at least 1.
int followup_page_count(int total, int page_size);
// "共计： N条  第 p/P页   每页显示： S"; while the total is still being
// counted, "共计： N…条  第 p/P…页   每页显示： S".
QString followup_page_text(qint64 total, int offset, int page_size, bool counted = true);
// The shown result of a stored HFJG.
QString shown_followup_result(const QString& stored);

// --- reminders
// Overdue: elapsed days from intake to now reach the alarm days, not audited.
bool order_is_overdue(const QString& intake, const QString& audit_state, double alarm_days, DateTime now);
// Due for a visit: days since finishing reach the limit.
bool followup_is_due(const QString& finished, double limit_days, DateTime now);
// Whole calendar days from the intake date to now's date, followed by "天".
QString reminder_days_text(const QString& intake, DateTime now);
// Orders of a state whose intake may lie at least the alarm days back: the SQL
// leaves out only rows whose stored date is a valid zero-padded date after the
// bound (where text order is time order); unpadded or unreadable dates stay
// for the exact test above, which narrows the rest.
// Both, and today's appointments below, hold only his own orders for an
// operator limited to them (90010).
QString overdue_orders_sql();  // parameters: state, bound
QString due_followups_sql();   // parameter: bound
// The bound text for "at least days back from now", a minute late so that the
// SQL cut never drops an order the exact test keeps.
QString reminder_bound(DateTime now, double days);
// The condition of today's appointments for load_paged_grid.
QString appointments_condition(DateTime business_date);

// Whether rows a list searched (under 90010 when listed_own_only) may still
// be printed or exported as the operator's rights are stored now: a list
// filled before he was limited to his own orders may not; says so.
bool listed_rows_within_own_limit(bool listed_own_only);
