/*
 * Every repair order file reads these tables the same way: kBound ties each wxsj column to the
 * objectName of the box that shows it, and a Kind that says how to read that box. collect_form
 * walks kBound to build the engine's fields, and show_amounts searches it to find the boxes of the
 * amounts it writes back. The code boxes hold their record ID in a widget tag, set and read
 * through set_tag_of and tag_of, and kCodeBoxes names the ID columns those tags fill. The tags
 * kNew and kEdit are the two modes the form is opened with.
 */
#pragma once
// Shared by the files of the repair order form (repair_order_window*.cpp): its
// tags, which box shows which wxsj column, and the small helpers of its boxes.

#include <QString>

class QComboBox;
class QWidget;

namespace order_window_internal {

// collect_form compares tag_ with kNew and then sends no order ID. A window opened with kEdit
// keeps the ID held in state_.
inline const QString kNew = QStringLiteral("新增");
inline const QString kEdit = QStringLiteral("修改");
// This is shown in place of an empty date, for example by fill_customer_fields when an earlier
// order has no purchase date.
inline const QString kZeroTime = QStringLiteral("0000-00-00 00:00");

// This decides how collect_form reads a box: Edit gives its text, Combo its current text, and
// Record the chosen item's ID with the shown text kept apart. Check gives 真 or 假, but only for
// ZDSX.
enum class Kind { Edit, Combo, Record, Check };

// column is a wxsj column name in Latin-1, and control is an objectName looked up through
// control(). kind must match the widget's real class, because collect_form and show_amounts
// static_cast the widget without checking it.
struct Bound {
    const char* column;
    const char16_t* control;
    Kind kind;
};

// Which box shows which wxsj column.
constexpr Bound kBound[] = {
    {"BH", u"单号编辑框", Kind::Edit},        {"RQ", u"接修时间编辑框", Kind::Edit},
    {"BZ", u"备注编辑框", Kind::Edit},        {"BCJS", u"本次结算编辑框", Kind::Edit},
    {"HJJE", u"应付金额编辑框", Kind::Edit},  {"KHXM", u"客户名称编辑框1", Kind::Edit},
    {"CPBH", u"厂派编号编辑框", Kind::Edit},  {"GDDH", u"电话编辑框", Kind::Edit},
    {"YDDH", u"手机编辑框", Kind::Edit},      {"PDRQ", u"派单时间编辑框", Kind::Edit},
    {"JDRQ", u"接单时间编辑框", Kind::Edit},  {"DQLB", u"编辑框类别", Kind::Edit},
    {"DQPP", u"编辑框品牌", Kind::Edit},      {"DQXH", u"编辑框型号", Kind::Edit},
    {"JH1", u"机号编辑框", Kind::Edit},       {"JH2", u"机号2编辑框", Kind::Edit},
    {"BXGZ", u"报修故障编辑框", Kind::Edit},  {"FJ", u"附件编辑框", Kind::Edit},
    {"YSFY", u"预算费用编辑框", Kind::Edit},  {"GJRQ", u"购机时间编辑框", Kind::Edit},
    {"BXKH", u"保修卡号编辑框", Kind::Edit},  {"FPHM", u"发票号码编辑框", Kind::Edit},
    {"YYRQ", u"预约时间编辑框", Kind::Edit},  {"FJRQ", u"发件时间编辑框", Kind::Edit},
    {"PGRQ", u"派工时间编辑框", Kind::Edit},  {"GZYY", u"编辑框故障原因", Kind::Edit},
    {"GZYYBH", u"故障原因号编辑框", Kind::Edit}, {"WXCS", u"编辑框维修措施", Kind::Edit},
    {"WXCSBH", u"维修措施号编辑框", Kind::Edit}, {"CQYY", u"编辑框超期原因", Kind::Edit},
    {"CLJG", u"编辑框故障现象", Kind::Edit},  {"CLJGBH", u"故障现象号编辑框", Kind::Edit},
    {"JCF", u"检查费编辑框", Kind::Edit},     {"YYWH", u"元件位号编辑框", Kind::Edit},
    {"WGRQ", u"完工时间编辑框", Kind::Edit},  {"CLF", u"材料费编辑框", Kind::Edit},
    {"QTF", u"其它费编辑框", Kind::Edit},     {"FJPH", u"发件票号编辑框", Kind::Edit},
    {"JFSM", u"交付说明编辑框", Kind::Edit},  {"YH", u"优惠编辑框", Kind::Edit},
    {"PPBH", u"品牌号编辑框", Kind::Edit},    {"LBBH", u"类别号编辑框", Kind::Edit},
    {"XHBH", u"型号号编辑框", Kind::Edit},
    {"JSFS", u"结算方式组合框", Kind::Combo}, {"DJLX", u"单据类型组合框", Kind::Combo},
    {"LXDZ", u"地址组合框", Kind::Combo},     {"XXLY", u"信息来源组合框", Kind::Combo},
    {"FWLX", u"组合框服务类型", Kind::Combo}, {"GMSD", u"购买商店组合框", Kind::Combo},
    {"BX", u"保修组合框", Kind::Combo},       {"GZCXQK", u"故障出现情况组合框", Kind::Combo},
    {"JQWG", u"机器外观组合框1", Kind::Combo}, {"KHLX", u"组合框客户类型", Kind::Combo},
    {"YHYJ", u"用户意见组合框1", Kind::Combo}, {"JFFS", u"交付方式组合框", Kind::Combo},
    {"WXBX", u"维修保修组合框", Kind::Combo}, {"HHZT", u"工单状态组合框", Kind::Combo},
    {"YGID", u"经手人组合框", Kind::Record},  {"ZHID", u"帐户组合框", Kind::Record},
    {"KFID", u"库房组合框", Kind::Record},    {"JDYID", u"接单组合框", Kind::Record},
    {"YJYGID", u"员工组合框", Kind::Record},  {"JSDWID", u"往来单位组合框", Kind::Record},
    {"MDID", u"派单组合框", Kind::Record},
    {"ZDSX", u"选择框_自动提成", Kind::Check}, {"SFTS", u"是否投诉选择框", Kind::Check},
    {"SFFX", u"返修选择框", Kind::Check},
};

// The code boxes whose tag holds the record ID.
constexpr struct {
    // This column is filled from the box's tag, not from its text. For example, PPID gets the
    // record ID kept on 品牌号编辑框, while PPBH, through kBound, gets the text shown in that box.
    const char* id_column;
    const char16_t* control;
} kCodeBoxes[] = {{"PPID", u"品牌号编辑框"}, {"LBID", u"类别号编辑框"}, {"XHID", u"型号号编辑框"}};

// These are the boxes that hold times, named by objectName.
constexpr const char16_t* kTimeBoxes[] = {u"接修时间编辑框", u"派工时间编辑框", u"完工时间编辑框",
                                          u"发件时间编辑框", u"预约时间编辑框", u"购机时间编辑框"};

// The tag is text kept on a widget next to what it shows. collect_form copies the tag of every
// bound box that is not a check box into form.loaded.
QString tag_of(const QWidget* w);
void set_tag_of(QWidget* w, const QString& text);
// collect_form uses this for Record combos: it gives the ID of the chosen item rather than its
// text.
QString item_id(const QComboBox* box);
void select_item_beginning(QComboBox* box, const QString& text);
void set_combo_text(QComboBox* box, const QString& text);
QString now_text();

} // namespace order_window_internal
