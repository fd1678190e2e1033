/*
 * Builds the tables behind the main window's menu bar, toolbar and rolling menu. Each is a
 * function-local static vector, made on the first call and shared by reference afterwards. Small
 * helpers fill MenuItem aggregates so that depth, action and the code or window field stay
 * consistent: a module entry carries a module code, a window entry its window name and mode, and a
 * rights-guarded window its right code in the same code field. The main window walks
 * main_menu_items from each depth-0 entry to the next. The file also queries the enabled document
 * kinds under the operator's rights and renders them as balloon mark-up.
 */
#include "app_frame/main_menu.h"

#include "app_frame/rights.h"
#include "app_frame/session.h"
#include "storage/codec.h"
#include "storage/database.h"

namespace {

// Short aliases keep the long table below at one entry per line: H hides an entry and C starts it
// checked.
constexpr unsigned H = kMenuHidden;
constexpr unsigned C = kMenuChecked;
using A = MenuAction;
using M = WindowMode;

// Depth 0 marks the head of a menu on the bar. Every following entry up to the next depth-0 one
// belongs to it.
MenuItem menu(const char16_t* caption)
{
    return {0, caption};
}

MenuItem item(const char16_t* caption, unsigned flags = 0, A action = A::None)
{
    return {1, caption, flags, action};
}

// The code is what run_menu_item hands to open_module.
MenuItem module(const char16_t* caption, const char* code, unsigned flags = 0)
{
    return {1, caption, flags, A::Module, code};
}

// An empty caption is what is_separator tests, so only depth and flags matter here. Depth 2 puts
// the separator inside the current sub-menu.
MenuItem separator(unsigned flags = 0, int depth = 1)
{
    return {depth, u"", flags};
}

// Passing a right code turns the entry into RightThenWindow, which checks that right with a
// message before opening. The right travels in the code field, so no entry can carry both a right
// and a module code.
MenuItem window(const char16_t* caption, const char16_t* name, M mode, const char* right = nullptr)
{
    return {1, caption, 0, right ? A::RightThenWindow : A::Window, right, name, mode};
}

// Always a modal StockDocumentWindow with the tag 新增. prepare runs just before the window opens,
// so the globals it sets are in place when the window reads them.
MenuItem new_stock_document(const char16_t* caption, void (*prepare)())
{
    return {1, caption, 0, A::Window, nullptr, u"StockDocumentWindow", M::Modal, u"新增", prepare};
}

} // namespace

const std::vector<MenuItem>& main_menu_items()
{
    // Entries at depth 2 follow their SubMenu head, which must be the nearest depth-1 item above
    // them. The leading + on the lambdas below turns each capture-less lambda into the plain
    // function pointer that MenuItem::prepare holds.
    static const std::vector<MenuItem> items = {
        menu(u"&F 系统管理 "),
        item(u"修改密码", 0, A::ChangePassword),
        module(u"系统设置", "1121"),
        module(u"数据导入(EXCEL)", "1141"),
        module(u"系统数据备份", "1101"),
        item(u"系统数据恢复", 0, A::RestoreDatabase),
        separator(H),
        item(u"打印模板设置", H),
        item(u"打印设置备份", H, A::BackupTemplates),
        item(u"打印设置恢复", H, A::RestoreTemplates),
        separator(),
        item(u"系统", 0, A::SubMenu),
        {2, u"收缩数据库", 0, A::CompactDatabase},
        separator(0, 2),
        {2, u"系统重建", 0, A::Module, "1131"},
        separator(0, 2),
        {2, u"系统升级", 0, A::UpgradeSystem},
        separator(H),
        window(u"日志查询清理", u"OperationLogWindow", M::Modal, "1171"),
        separator(H),
        item(u"注销/登录", 0, A::LogOff),
        separator(),
        item(u"退出系统", 0, A::ExitProgram),

        menu(u"&I 维修业务"),
        module(u"接机登记", "9131"),
        module(u"维修检测", "2111"),
        separator(),
        module(u"厂家结算", "9138"),
        module(u"客户回访", "2131"),
        separator(H),
        module(u"客户投诉", "2141"),
        module(u"多次维修", "2151", H),

        menu(u"&C 备件业务"),
        separator(H),
        module(u"申请到货单", "91314", H),
        item(u"新件返回", H),
        module(u"旧件还回", "91327", H),
        separator(H),
        module(u"员工借出", "91315", H),
        module(u"员工还件", "91316", H),
        item(u"完工材料备件确认", H),
        separator(H),
        module(u"进货单", "9132"),
        module(u"进货退货单", "91333"),
        separator(),
        module(u"销售单", "9133"),
        module(u"销售退货单", "91334"),
        separator(),
        new_stock_document(u"缺件申请单",
                           +[] {
                               // The id is cleared so that no earlier document id is left in place
                               // when the window opens with this kind.
                               g_stock_doc_id.clear();
                               g_stock_doc_kind = QStringLiteral("qjsq");
                           }),
        separator(),
        new_stock_document(u"其它单据",
                           +[] {
                               g_stock_doc_id.clear();
                               g_stock_doc_kind = QStringLiteral("-1");
                           }),

        menu(u"&B 财务管理"),
        module(u"付款单", "9135"),
        module(u"收款单", "9134"),
        separator(),
        module(u"其它收入", "9137"),
        module(u"费用支出", "91321"),

        menu(u"&S 员工"),
        module(u"员工打卡", "3101"),
        module(u"员工考勤表", "3111"),
        item(u"工作量考评", H),
        item(u"满意率考评", H),
        item(u"投拆与多次维修考评", H),
        separator(),
        module(u"员工结算统计", "4151"),
        module(u"员工工资结算", "4101"),
        separator(),
        module(u"提成方案设置", "1151"),

        menu(u"&T 统计查询"),
        module(u"单据查询", "8991"),
        separator(),
        module(u"帐面库存", "3141"),
        module(u"员工借还统计", "4231", H),
        separator(),
        module(u"维修统计分析", "2171"),
        module(u"返修投诉处理", "2181"),
        window(u"缺件管理", u"ShortageRequestWindow", M::Modeless),
        separator(),
        item(u"财务统计", 0, A::SubMenu),
        {2, u"应收应付列表", 0, A::Module, "4131"},
        {2, u"经营情况报表", 0, A::Module, "4121"},
        module(u"日常费用统计", "4161"),
        separator(),
        module(u"配件明细统计", "3151"),
        separator(H),
        module(u"统计报表", "4171"),
        separator(H),
        module(u"盘  点", "4181"),

        menu(u"&D 基础数据"),
        module(u"厂家(品牌)", "5222"),
        module(u"电器类别", "5131"),
        module(u"电器型号", "5161"),
        separator(),
        module(u"操作员权限", "5111"),
        separator(),
        module(u"员工信息", "5101"),
        module(u"单位信息", "5181"),
        module(u"货品物料", "5171"),
        module(u"仓库信息", "5141"),
        module(u"会计科目", "5211"),
        module(u"银行帐户", "5191"),
        separator(),
        module(u"安装维修设置", "5151"),
        module(u"收支类别设置", "5221"),
        module(u"数据字典", "5121"),
        separator(),
        window(u"超期信息", u"RemindersWindow", M::Modeless),
        window(u"期初设置", u"OpeningBalanceWindow", M::Modal, "5224"),

        menu(u"&T 辅助功能"),
        window(u"来电显示", u"CallerDisplayWindow", M::ModelessOwned),
        window(u"来电管理", u"CallLogWindow", M::Modeless),
        separator(),
        item(u"显示导航", C, A::ToggleNavigation),
        separator(),
        window(u"维修资料", u"RepairAssistantWindow", M::ModelessOwned),

        menu(u"&H 帮助"),
        item(u"联机帮助", 0, A::OpenHelp),
        item(u"访问网站", 0, A::VisitWebSite),
        separator(),
        item(u"关于本系统...", 0, A::AboutBox),
    };
    return items;
}

const std::vector<ToolbarButton>& main_toolbar_buttons()
{
    // The order is the index used by run_main_toolbar_button. Only button 0 opens the
    // document-kind balloon, and the hidden 借还库存 button has no code, so a click on it does
    // nothing.
    static const std::vector<ToolbarButton> buttons = {
        {u" 录  单 ", false, true},
        {u"单据查询", false, false, "8991"},
        {u"维修检测", false, false, "2111"},
        {u"应收应付", false, false, "4131"},
        {u"经营状况", false, false, "4121"},
        {u"帐面库存", false, false, "3141"},
        {u"借还库存", true},
        {u"会计科目", true, false, "5211"},
    };
    return buttons;
}

const std::vector<RollingGroup>& rolling_menu_groups()
{
    // The image numbers pick a standard icon in the main window, and -1 falls back to its default.
    // The 录  单 group has no fixed items because its entries come from enabled_document_kinds when
    // the rolling menu is built.
    static const std::vector<RollingGroup> groups = {
        {u"维修业务", -1, false,
         {{u"接机登记", "9131"}, {u"维修检测", "2111"}, {u"客户回访", "2131"}, {u"客户投诉", "2141"}}},
        {u"录  单", 2, true, {}},
        {u"统计查询", 4, false,
         {{u"单据查询", "8991"},
          {u"帐面库存", "3141"},
          {u"员工借还库存", "4231"},
          {u"维修统计分析", "2171"},
          {u"返修统计处理", "2181"},
          {u"应收应付列表", "4131"},
          {u"经营状况报表", "4121"},
          {u"配件明细统计", "3151"},
          {u"日常费用统计", "4161"}}},
        {u"基础数据", 3, false,
         {{u"厂家品牌", "5222"},
          {u"电器类别", "5131"},
          {u"电器型号", "5161"},
          {u"操作员权限", "5111"},
          {u"员工信息", "5101"},
          {u"单位信息", "5181"},
          {u"货品物料", "5171"},
          {u"银行帐户", "5191"},
          {u"安装维修设置", "5151"},
          {u"收支类别", "5221"},
          {u"数据字典", "5121"}}},
    };
    return groups;
}

QList<KindEntry> enabled_document_kinds()
{
    QList<KindEntry> kinds;
    RecordSet rs;
    // Both values are bound parameters. The second is a LIKE pattern, so any SHWL text that
    // contains {启用单据:真} anywhere matches. A failed open returns the list while it is still empty.
    if (!rs.open(QStringLiteral("select ID, MC from klb where XT = ? and SHWL like ? order by PX"),
                 {QStringLiteral("1"), QStringLiteral("%{启用单据:真}%")}))
        return kinds;
    while (rs.next()) {
        const QString id = rs.text(QStringLiteral("ID"));
        // The right asked is 913 followed by the kind's ID. It is checked without a message, so
        // kinds the operator lacks are dropped silently. The same prefixed code is what
        // open_module later receives.
        if (check_right(QStringLiteral("913") + id, false))
            kinds.append({id, rs.text(QStringLiteral("MC"))});
    }
    return kinds;
}

QString balloon_kind_text(const QList<KindEntry>& kinds)
{
    QString text;
    // Every kind is written with a rule in front of it, and the leading rule is stripped
    // afterwards, which leaves rules only between kinds. For kinds A and B the text is A's link, a
    // rule, then B's link.
    for (const KindEntry& kind : kinds)
        text += QStringLiteral("<br><hr color=white><br><image index=0><a event=") + kind.id + QStringLiteral("> ")
                + gbk_pad_right(kind.name, 20) + QStringLiteral("</a>");
    const QString rule = QStringLiteral("<br><hr color=white><br>");
    // With no kinds the text stays empty and nothing is removed.
    if (text.startsWith(rule))
        text.remove(0, rule.size());
    return text;
}
