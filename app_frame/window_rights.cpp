#include "app_frame/window_rights.h"

#include "app_frame/database.h"
#include "app_frame/rights.h"
#include "app_frame/session.h"

namespace {

const QString kNew = QStringLiteral("新增");

// The kind a new repair order is opened for: an ID, or the key of its klb row.
QString repair_order_kind_id()
{
    if (!is_zero(text_to_number(g_repair_order_kind)))
        return g_repair_order_kind;
    QString condition = QStringLiteral("KMC =") + sql_text(g_repair_order_kind);
    return read_field_value(QStringLiteral("klb"), QStringLiteral("ID"), condition);
}

struct WindowRight {
    const char16_t* window;
    QStringList (*rights)(const QString& tag);
};

const WindowRight kWindowRights[] = {
    {u"PartnerEditWindow", [](const QString&) { return QStringList{QStringLiteral("5181")}; }},
    {u"PartEditWindow", [](const QString&) { return QStringList{QStringLiteral("5171")}; }},
    {u"StaffEditWindow", [](const QString&) { return QStringList{QStringLiteral("5101")}; }},
    {u"ServiceItemEditWindow", [](const QString&) { return QStringList{QStringLiteral("5151")}; }},
    {u"DictionaryWindow", [](const QString&) { return QStringList{QStringLiteral("5121")}; }},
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
         const QString kind = repair_order_kind_id();
         return QStringList{QStringLiteral("913") + kind, kind_action_right(kind, KindAction::New)};
     }},
};

} // namespace

QStringList window_opening_rights(const QString& name, const QString& tag)
{
    for (const WindowRight& w : kWindowRights)
        if (name == QStringView(w.window))
            return w.rights(tag);
    return {};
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
