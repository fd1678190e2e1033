#include "app_frame/window_rights.h"

#include "app_frame/prompt.h"
#include "app_frame/rights.h"
#include "app_frame/session.h"
#include "app_frame/stored_records.h"
#include "storage/database.h"

#include <cmath>
#include <utility>

namespace {

const QString kNew = QStringLiteral("新增");

// The kind a document window is opened for: an ID, or the key of its klb row.
QString handed_kind_id(const QString& kind)
{
    if (!is_zero(text_to_number(kind)))
        return kind;
    if (kind.isEmpty())
        return {};
    QString condition = QStringLiteral("KMC =") + sql_text(kind);
    return read_field_value(QStringLiteral("klb"), QStringLiteral("ID"), condition);
}

// A stock document's window is its kind's (the chooser it shows without a kind
// asks the chosen kind's right itself).
QStringList stock_document_rights()
{
    const QString kind = handed_kind_id(g_stock_doc_kind);
    // No kind yet (-1 or none): the chooser, which asks the chosen kind's right.
    if (kind.isEmpty() || text_to_number(kind) <= 0)
        return {};
    return {QStringLiteral("913") + kind};
}

// The column sets are shop data: a list's columns are 列调整's, a document
// kind's detail columns and price choices (sets "@" and "$") the kind editor's
// (系统设置).
QStringList column_layout_rights()
{
    if (g_column_layout_kind_id == QLatin1String("@") || g_column_layout_kind_id == QLatin1String("$"))
        return {QStringLiteral("1121")};
    return {QStringLiteral("5223")};
}

// Filing categories or records under categories belongs to the list of the
// tree: 货品物料 for the parts' tree, 单位信息 for the partners'.
QStringList move_to_rights()
{
    return {g_move_tree_table == QLatin1String("khlbsj") ? QStringLiteral("5181") : QStringLiteral("5171")};
}

// The template designer writes the templates of one kind: that kind's 样式设计
// box (the kind of the template handed over; none chosen, nothing to write).
QStringList print_template_rights()
{
    if (g_print_template_id.isEmpty())
        return {};
    const QString kind = read_field_by_key(QStringLiteral("dylb"), QStringLiteral("KID"), g_print_template_id);
    if (kind.isEmpty())
        return {};
    return {kind_action_right(kind, KindAction::Design)};
}

// The right of the menu road that lists a subject of the chart (the subject
// edited, or the one a new subject goes under): 收支类别 for income and expense
// categories, 厂家(品牌) for the brands' repair fee subjects, 账户 for the cash
// and bank accounts, 会计科目 for the rest.
QString subject_list_right()
{
    const qint64 id = id_value_unsigned(g_subject_edit_id);
    const QString code = read_field_by_key(QStringLiteral("kjkm"), QStringLiteral("BH"), QString::number(id));
    for (const auto& [prefix, right] : {std::pair{u"6402", u"5221"}, std::pair{u"6051", u"5221"},
                                        std::pair{u"6052", u"5222"}, std::pair{u"1001", u"5191"},
                                        std::pair{u"1002", u"5191"}})
        if (code.startsWith(QStringView(prefix)))
            return QString::fromUtf16(right);
    return QStringLiteral("5211");
}

// A subject is edited through the list that shows it, or through 会计科目,
// which shows every subject.
QStringList subject_rights()
{
    const QString own = subject_list_right();
    const QString chart = QStringLiteral("5211");
    if (own != chart && check_right(chart, false, g_operator_rights))
        return {chart};
    return {own};
}

// The page of 电器资料 an appliance record belongs to: 厂家(品牌), 电器类别, 电器型号.
QStringList appliance_rights()
{
    if (g_appliance_edit_table == QLatin1String("dqpp"))
        return {QStringLiteral("5222")};
    if (g_appliance_edit_table == QLatin1String("dqlb"))
        return {QStringLiteral("5131")};
    return {QStringLiteral("5161")};
}

struct WindowRight {
    const char16_t* window;
    QStringList (*rights)(const QString& tag);
    // The refusal's words when the window's own are check_right's ("您无权操作此模块！")
    // even for a document kind's right.
    bool module_refusal = false;
};

const WindowRight kWindowRights[] = {
    {u"PartnerEditWindow", [](const QString&) { return QStringList{QStringLiteral("5181")}; }},
    {u"PartEditWindow", [](const QString&) { return QStringList{QStringLiteral("5171")}; }},
    {u"StaffEditWindow", [](const QString&) { return QStringList{QStringLiteral("5101")}; }},
    {u"ServiceItemEditWindow", [](const QString&) { return QStringList{QStringLiteral("5151")}; }},
    {u"DictionaryWindow", [](const QString&) { return QStringList{QStringLiteral("5121")}; }},
    {u"ApplianceModelEditWindow", [](const QString&) { return appliance_rights(); }},
    {u"SubjectEditWindow", [](const QString&) { return subject_rights(); }},
    {u"AttendanceSettingsWindow", [](const QString&) { return QStringList{QStringLiteral("3101")}; }},
    {u"BatchDispatchWindow", [](const QString&) { return QStringList{QStringLiteral("21012")}; }},
    {u"DocumentKindWindow", [](const QString&) { return QStringList{QStringLiteral("1121")}; }},
    {u"OpeningBalanceEditWindow", [](const QString&) { return QStringList{QStringLiteral("5224")}; }},
    {u"UpgradeWindow", [](const QString&) { return QStringList{QStringLiteral("1181")}; }},
    {u"ColumnLayoutDialog", [](const QString&) { return column_layout_rights(); }},
    {u"MoveToDialog", [](const QString&) { return move_to_rights(); }},
    {u"PrintTemplateWindow", [](const QString&) { return print_template_rights(); }, true},
    {u"StockDocumentWindow", [](const QString&) { return stock_document_rights(); }, true},
    {u"FollowUpEditWindow", [](const QString&) { return QStringList{QStringLiteral("2131")}; }},
    {u"ContactCardWindow", [](const QString&) { return QStringList{QStringLiteral("2201")}; }},
    {u"ContactCardEditWindow",
     [](const QString& tag) { return QStringList{tag == kNew ? QStringLiteral("2202") : QStringLiteral("2203")}; }},
    // A new complaint or rework record: the code of the menu entry of its kind.
    {u"ComplaintWindow",
     [](const QString& tag) {
         if (tag != kNew)
             return QStringList{};
         return QStringList{complaint_kind_right(g_complaint_kind)};
     }},
    // A new repair order: the kind (接机登记) and the kind's 新增 box.
    {u"RepairOrderWindow",
     [](const QString& tag) {
         if (tag != kNew)
             return QStringList{};
         const QString kind = handed_kind_id(g_repair_order_kind);
         return QStringList{QStringLiteral("913") + kind, kind_action_right(kind, KindAction::New)};
     }},
};

const WindowRight* window_right(const QString& name)
{
    for (const WindowRight& w : kWindowRights)
        if (name == QStringView(w.window))
            return &w;
    return nullptr;
}

} // namespace

QStringList window_opening_rights(const QString& name, const QString& tag)
{
    const WindowRight* window = window_right(name);
    return window ? window->rights(tag) : QStringList();
}

bool window_rights_granted(const QString& name, const QString& tag)
{
    const WindowRight* window = window_right(name);
    if (!window)
        return true;
    for (const QString& right : window->rights(tag)) {
        if (check_right(right))
            continue;
        show_message(right.startsWith(QLatin1String("913")) && !window->module_refusal
                         ? QStringLiteral("无权操作此单据！")
                         : QStringLiteral("您无权操作此模块！"));
        return false;
    }
    return true;
}

QString complaint_kind_right(const QString& kind_id)
{
    return kind_id == QLatin1String("36") ? QStringLiteral("2151") : QStringLiteral("2141");
}

QStringList windows_opened_through_a_right()
{
    QStringList names;
    for (const WindowRight& w : kWindowRights)
        names << QString::fromUtf16(w.window);
    return names;
}
