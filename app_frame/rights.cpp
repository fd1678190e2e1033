#include "app_frame/rights.h"

#include "app_frame/operator_guard.h"
#include "app_frame/prompt.h"
#include "app_frame/session.h"
#include "app_frame/stored_records.h"
#include "storage/database.h"

#include <QStringView>

namespace {

bool is_family_code(QStringView code)
{
    if (code.size() < 3)
        return false;
    const QStringView head = code.left(3);
    for (const char16_t* family : {u"911", u"912", u"913", u"917", u"914"})
        if (head == QStringView(family))
            return true;
    return false;
}

// True when the text holds the entry code=flag, code compared whole.
bool has_entry(QStringView rights, QStringView code, QChar flag)
{
    for (const QStringView entry : rights.tokenize(QChar(u'#'))) {
        if (entry.size() == code.size() + 2 && entry.startsWith(code) && entry[code.size()] == u'='
            && entry.back() == flag)
            return true;
    }
    return false;
}

// True when the text refuses any code of the family (the group itself included).
bool family_limited(QStringView rights, QStringView family)
{
    for (const QStringView entry : rights.tokenize(QChar(u'#')))
        if (entry.size() > family.size() + 1 && entry.startsWith(family) && entry.back() == u'0'
            && entry[entry.size() - 2] == u'=')
            return true;
    return false;
}

// A row family's code (911 warehouses, 912 accounts, 913 document kinds and
// their actions, 914 part classes, 917 order states): what the text says of
// it. A code the text does not carry (a record added since the rights were
// saved) is granted only while the text refuses nothing of the family, the
// group itself included: an operator given the whole family keeps it, one
// limited in it gets a new record once it is ticked for him. An empty text
// grants every family code.
bool family_right_granted(QStringView rights, QStringView code)
{
    if (has_entry(rights, code, u'0'))
        return false;
    return has_entry(rights, code, u'1') || !family_limited(rights, code.left(3));
}

} // namespace

bool check_right(const QString& code, bool with_message)
{
    const bool granted = check_right(code, with_message, g_operator_rights);
    // The writes of the command need it still when they run.
    if (granted)
        note_right_granted(code);
    return granted;
}

bool check_right(const QString& code, bool with_message, const QString& rights)
{
    const bool granted = is_family_code(code) ? family_right_granted(rights, code) : has_entry(rights, code, u'1');
    if (!granted && with_message)
        show_message(QStringLiteral("您无权操作此模块！"));
    return granted;
}

QString kind_action_right(const QString& kind_id, KindAction action)
{
    return QStringLiteral("913") + kind_id + QLatin1Char('0') + QString::number(static_cast<int>(action));
}

const QString& full_rights_text()
{
    static const QString text = [] {
        QString t = QStringLiteral(
            "#1=1#1121=1#1141=1#1101=1#1111=1#1151=1#1161=1#1131=1#1171=1#1181=1#"
            "2=1#2101=1#2109=1#21010=1#21011=1#21012=1#21013=1#21014=1#21019=1#21016=1#21020=1#21021=1#"
            "21015=1#21017=0#21018=0#2111=1#2141=1#2131=1#2151=1#2201=1#2202=1#2203=1#2204=1#2206=1#2207=1#"
            "3=1#3101=1#3111=1#4151=1#4101=1#1151=1#4=1#8991=1#899103=1#899104=1#899108=1#3141=1#4231=1#"
            "2171=1#2181=1#4131=1#4121=1#3151=1#4161=1#4181=1#"
            "5=1#5201=1#5222=1#5131=1#5161=1#5111=1#5101=1#5181=1#5171=1#5141=1#5211=1#5191=1#5151=1#5221=1#"
            "5121=1#5224=1#5223=1#"
            "900=1#90010=0#90011=0#90012=1#911=1#9111=1#912=1#9122=1#912283=1#912289=1#913=1#");
        // Each built-in document kind: opening it and its seven actions.
        for (const int kind : {1, 2, 3, 4, 5, 6, 7, 14, 15, 16, 21, 27, 31, 38}) {
            const QString k = QStringLiteral("913") + QString::number(kind);
            t += k + QStringLiteral("=1#");
            for (int action = 1; action <= 7; ++action)
                t += k + QStringLiteral("0") + QString::number(action) + QStringLiteral("=1#");
        }
        t += QStringLiteral("914=1#9142=1#9143=1#9144=1#9145=1#917=1#9171=1#9172=1#9175=1#9176=1#9177=1#9179=1#"
                            "4171=1#21022=1#");
        return t;
    }();
    return text;
}

namespace {

struct FixedRight {
    const char16_t* code;
    const char16_t* label;
    const char16_t* parent;
};

// The module codes of the rights editor, grouped as it shows them.
constexpr FixedRight kFixedRights[] = {
    {u"1", u"系统管理", u""},
    {u"1121", u"系统设置", u"1"},
    {u"1141", u"数据导入", u"1"},
    {u"1101", u"系统数据备份", u"1"},
    {u"1111", u"系统数据恢复", u"1"},
    {u"1131", u"系统重建", u"1"},
    {u"1171", u"操作日志", u"1"},
    {u"1181", u"系统升级", u"1"},
    {u"2", u"维修业务", u""},
    {u"2101", u"维修细化", u"2"},
    {u"2109", u"接机登记", u"2101"},
    {u"21010", u"派工权限", u"2101"},
    {u"21011", u"服务反馈", u"2101"},
    {u"21012", u"备件材料", u"2101"},
    {u"21013", u"其它费用", u"2101"},
    {u"21014", u"发件信息", u"2101"},
    {u"21019", u"财务结算", u"2101"},
    {u"21021", u"提成自动计算", u"2101"},
    {u"21015", u"显示维修检测合计金额", u"2101"},
    {u"21017", u"输入完工日期自动初审", u"2101"},
    {u"21022", u"工单保存后客户信息可修改", u"2101"},
    {u"2111", u"维修检测", u"2"},
    {u"2141", u"客户投诉", u"2"},
    {u"2131", u"客户回访", u"2"},
    {u"2151", u"多次维修", u"2"},
    {u"2201", u"客户联系卡", u"2"},
    {u"2202", u"新增", u"2201"},
    {u"2203", u"编辑", u"2201"},
    {u"2204", u"删除", u"2201"},
    {u"2206", u"导出", u"2201"},
    {u"2207", u"打印", u"2201"},
    {u"3", u"员工", u""},
    {u"3101", u"员工打卡", u"3"},
    {u"3111", u"员工考勤表", u"3"},
    {u"4151", u"员工结算统计", u"3"},
    {u"4101", u"员工工资结算", u"3"},
    {u"1151", u"员工提成方案", u"3"},
    {u"4", u"统计查询", u""},
    {u"8991", u"单据查询", u"4"},
    {u"899103", u"删除", u"8991"},
    {u"899104", u"反审核", u"8991"},
    {u"3141", u"帐面库存", u"4"},
    {u"4231", u"员工借还存", u"4"},
    {u"2171", u"维修统计分析", u"4"},
    {u"2181", u"返修统计处理", u"4"},
    {u"4131", u"应收应付列表", u"4"},
    {u"4121", u"经营状况报表", u"4"},
    {u"3151", u"配件明细统计", u"4"},
    {u"4161", u"日常费用统计", u"4"},
    {u"4181", u"盘点", u"4"},
    {u"4171", u"统计报表", u"4"},
    {u"5", u"基础数据", u""},
    {u"5222", u"厂家品牌", u"5"},
    {u"5131", u"电器类别", u"5"},
    {u"5161", u"电器型号", u"5"},
    {u"5111", u"操作员权限", u"5"},
    {u"5101", u"员工信息", u"5"},
    {u"5181", u"单位信息", u"5"},
    {u"5171", u"货品物料", u"5"},
    {u"5141", u"仓库信息", u"5"},
    {u"5211", u"会计科目", u"5"},
    {u"5191", u"银行帐户", u"5"},
    {u"5151", u"安装维修设置", u"5"},
    {u"5221", u"收支类别", u"5"},
    {u"5121", u"数据字典", u"5"},
    {u"5224", u"期初设置", u"5"},
    {u"5223", u"列调整", u"5"},
    {u"900", u"查看权限", u""},
    {u"90010", u"查看自已的数据(适用维修员)", u"900"},
    {u"90012", u"查看所有数据", u"900"},
};

// The rows of one family. A failed query leaves the family empty; for every
// table but the warehouses it also shows the error box.
void append_family_rows(QList<RightsTreeEntry>& tree, const QString& prefix, const QString& table, const QString& sql,
                        bool leaves_only = false)
{
    RecordSet rs;
    if (!rs.open(sql)) {
        if (table != QLatin1String("kfsj"))
            show_db_error(table, QStringLiteral("数据查询出错啦！"));
        return;
    }
    QList<QStringList> rows;
    while (rs.next())
        rows.append({rs.text(0), rs.text(1), leaves_only ? rs.text(2) : QString()});
    rs.close();
    for (const QStringList& row : rows)
        if (!leaves_only || !has_child_codes(table, row[2]))
            tree.append({prefix + row[0], row[1], prefix});
}

} // namespace

QList<RightsTreeEntry> rights_tree()
{
    QList<RightsTreeEntry> tree;
    for (const FixedRight& r : kFixedRights)
        tree.append({QString::fromUtf16(r.code), QString::fromUtf16(r.label), QString::fromUtf16(r.parent)});

    const QString warehouses = QStringLiteral("911");
    tree.append({warehouses, QStringLiteral("仓库权限"), QString()});
    append_family_rows(tree, warehouses, QStringLiteral("kfsj"), QStringLiteral("select ID, MC from kfsj order by ID"));

    const QString accounts = QStringLiteral("912");
    tree.append({accounts, QStringLiteral("帐户权限"), QString()});
    // Leaf accounts only: an account with sub-accounts is no account one pays from.
    append_family_rows(
        tree, accounts, QStringLiteral("kjkm"),
        QStringLiteral("select ID, MC, BH from kjkm where BH like '1001%' or BH like '1002%' order by ID"), true);

    const QString kinds = QStringLiteral("913");
    tree.append({kinds, QStringLiteral("单据操作权限"), QString()});
    static const char16_t* const actions[] = {u"新增", u"编辑", u"删除", u"审核", u"导出", u"打印", u"样式设计"};
    RecordSet rs;
    if (rs.open(QStringLiteral("select ID, MC from klb where XT = '1' and SHWL like ? order by PX"),
                {QStringLiteral("%{启用单据:真}%")})) {
        while (rs.next()) {
            const QString kind = kinds + rs.text(0);
            tree.append({kind, rs.text(1), kinds});
            for (int a = 0; a < 7; ++a)
                tree.append({kind + QStringLiteral("0") + QString::number(a + 1), QString::fromUtf16(actions[a]),
                             kind});
        }
    } else {
        show_db_error(QStringLiteral("klb"), QStringLiteral("数据查询出错啦！"));
    }

    const QString part_classes = QStringLiteral("914");
    tree.append({part_classes, QStringLiteral("配件分类"), QString()});
    append_family_rows(tree, part_classes, QStringLiteral("sysinfo"),
                       QStringLiteral("select ID, MC from sysinfo where BH = '9998' order by ID"));

    const QString states = QStringLiteral("917");
    tree.append({states, QStringLiteral("工单状态"), QString()});
    append_family_rows(tree, states, QStringLiteral("ztk"), QStringLiteral("select ID, MC from ztk where MC <> '' order by ID"));
    return tree;
}
