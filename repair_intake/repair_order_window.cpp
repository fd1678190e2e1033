#include "repair_intake/repair_order_window.h"

#include "app_frame/balloon_tip.h"
#include "app_frame/combo_helpers.h"
#include "app_frame/data_grid.h"
#include "app_frame/database.h"
#include "app_frame/datetime.h"
#include "app_frame/grid_helpers.h"
#include "app_frame/ini_file.h"
#include "app_frame/masked_date_edit.h"
#include "app_frame/module_registry.h"
#include "app_frame/money.h"
#include "app_frame/numbered_toolbar.h"
#include "app_frame/operation_log.h"
#include "app_frame/picker_dialog.h"
#include "app_frame/prompt.h"
#include "app_frame/rights.h"
#include "app_frame/session.h"
#include "app_frame/wait_cursor.h"
#include "documents/detail_grid.h"
#include "documents/numbering.h"
#include "documents/posting_rules.h"
#include "documents/print_engine.h"
#include "documents/print_template_window.h"
#include "documents/template_table.h"
#include "repair_intake/order_helpers.h"
#include "repair_intake/repair_fees.h"
#include "repair_intake/repair_order_audit.h"
#include "repair_intake/repair_order_save.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QCursor>
#include <QDoubleValidator>
#include <QFrame>
#include <QInputMethodEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QSplitter>
#include <QTabWidget>
#include <QToolBar>
#include <QToolButton>
#include <QTreeWidget>

int g_repair_order_modified = 0;
QString g_repair_order_audit_state;
QStringList g_order_line_fields;
QString g_loaded_staff_text;
QString g_helper_popup_list;
qint64 g_order_position = 0;
QString g_order_list_condition;

namespace {

const QString kNew = QStringLiteral("新增");
const QString kEdit = QStringLiteral("修改");
const QString kZeroTime = QStringLiteral("0000-00-00 00:00");
const QColor kLockedTint(255, 255, 210);

QPointer<RepairOrderWindow> g_open_order_window;

enum class Kind { Edit, Combo, Record, Check };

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
    const char* id_column;
    const char16_t* control;
} kCodeBoxes[] = {{"PPID", u"品牌号编辑框"}, {"LBID", u"类别号编辑框"}, {"XHID", u"型号号编辑框"}};

constexpr const char16_t* kTimeBoxes[] = {u"接修时间编辑框", u"派工时间编辑框", u"完工时间编辑框",
                                          u"发件时间编辑框", u"预约时间编辑框", u"购机时间编辑框"};

QString tag_of(const QWidget* w)
{
    return w ? w->property("tag").toString() : QString();
}

void set_tag_of(QWidget* w, const QString& text)
{
    if (w)
        w->setProperty("tag", text);
}

bool is_id(const QString& text)
{
    return text_to_number(text) > 1e-7;
}

QString item_id(const QComboBox* box)
{
    if (!box || box->currentIndex() < 0)
        return QStringLiteral("-1");
    const QVariant data = box->currentData();
    return data.isValid() ? data.toString() : QStringLiteral("-1");
}

void select_item_beginning(QComboBox* box, const QString& text)
{
    int found = -1;
    if (text.isEmpty()) {
        box->setCurrentIndex(-1);
        return;
    }
    for (int i = 0; i < box->count(); ++i) {
        if (box->itemText(i).startsWith(text)) {
            found = i;
            break;
        }
    }
    box->setCurrentIndex(found);
}

void set_combo_text(QComboBox* box, const QString& text)
{
    if (box->isEditable())
        box->setEditText(text);
    else
        select_item_beginning(box, text);
}

QString now_text()
{
    return date_to_text(g_business_date, 2);
}

} // namespace

// ---------------------------------------------------------------- building

QLineEdit* RepairOrderWindow::add_edit(const QString& name)
{
    auto* e = new QLineEdit(this);
    e->setObjectName(name);
    controls_.insert(name, e);
    return e;
}

QComboBox* RepairOrderWindow::add_combo(const QString& name, bool editable)
{
    auto* c = new QComboBox(this);
    c->setObjectName(name);
    c->setEditable(editable);
    c->setInsertPolicy(QComboBox::NoInsert);
    c->setMinimumContentsLength(6);
    c->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    controls_.insert(name, c);
    return c;
}

QCheckBox* RepairOrderWindow::add_check(const QString& name, const QString& caption)
{
    auto* c = new QCheckBox(caption, this);
    c->setObjectName(name);
    controls_.insert(name, c);
    return c;
}

QLabel* RepairOrderWindow::add_label(const QString& name, const QString& caption)
{
    auto* l = new QLabel(caption, this);
    l->setObjectName(name);
    l->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    controls_.insert(name, l);
    return l;
}

QLineEdit* RepairOrderWindow::edit(const QString& name) const
{
    return qobject_cast<QLineEdit*>(controls_.value(name));
}

QComboBox* RepairOrderWindow::combo(const QString& name) const
{
    return qobject_cast<QComboBox*>(controls_.value(name));
}

QCheckBox* RepairOrderWindow::check(const QString& name) const
{
    return qobject_cast<QCheckBox*>(controls_.value(name));
}

namespace {

// Rows of caption and box, two pairs to a row.
void add_pairs(QGridLayout* grid, const QList<QPair<QLabel*, QWidget*>>& pairs, int per_row = 2)
{
    int i = 0;
    for (const auto& [label, box] : pairs) {
        const int row = i / per_row;
        const int col = (i % per_row) * 2;
        grid->addWidget(label, row, col);
        grid->addWidget(box, row, col + 1);
        ++i;
    }
    for (int c = 0; c < per_row; ++c)
        grid->setColumnStretch(c * 2 + 1, 1);
}

} // namespace

QWidget* RepairOrderWindow::build_customer_box()
{
    auto* box = new QGroupBox(QStringLiteral("客户信息"), this);
    auto* grid = new QGridLayout(box);
    grid->setVerticalSpacing(4);
    auto* name = add_edit(QStringLiteral("客户名称编辑框1"));
    auto* picker = new QToolButton(this);
    picker->setObjectName(QStringLiteral("选择客户超级按钮"));
    picker->setText(QStringLiteral("…"));
    picker->setToolTip(QStringLiteral("选择客户"));
    controls_.insert(picker->objectName(), picker);
    connect(picker, &QToolButton::clicked, this, [this] { pick_order_customer(); });
    auto* name_row = new QWidget(this);
    auto* name_layout = new QHBoxLayout(name_row);
    name_layout->setContentsMargins(0, 0, 0, 0);
    name_layout->setSpacing(2);
    name_layout->addWidget(name, 1);
    name_layout->addWidget(picker);
    add_pairs(grid, {
        {add_label(QStringLiteral("标签客户名称_"), QStringLiteral("客户名称")), name_row},
        {add_label(QStringLiteral("标签客户类型_"), QStringLiteral("客户类型")), add_combo(QStringLiteral("组合框客户类型"))},
        {add_label(QStringLiteral("标签电话_"), QStringLiteral("固定电话")), add_edit(QStringLiteral("电话编辑框"))},
        {add_label(QStringLiteral("标签手机_"), QStringLiteral("移动电话")), add_edit(QStringLiteral("手机编辑框"))},
        {add_label(QStringLiteral("标签地址_"), QStringLiteral("联系地址")), add_combo(QStringLiteral("地址组合框"))},
        {add_label(QStringLiteral("标签信息来源_"), QStringLiteral("信息来源")), add_combo(QStringLiteral("信息来源组合框"))},
        {add_label(QStringLiteral("标签单据类型_"), QStringLiteral("单据类型")), add_combo(QStringLiteral("单据类型组合框"))},
        {add_label(QStringLiteral("标签厂派编号_"), QStringLiteral("厂派编号")), add_edit(QStringLiteral("厂派编号编辑框"))},
    });
    return box;
}

QWidget* RepairOrderWindow::build_appliance_box()
{
    auto* box = new QGroupBox(QStringLiteral("机器信息"), this);
    auto* grid = new QGridLayout(box);
    grid->setVerticalSpacing(4);
    // The code boxes stay out of sight: their tag holds the record ID.
    for (const char16_t* code : {u"品牌号编辑框", u"类别号编辑框", u"型号号编辑框", u"故障现象号编辑框",
                                 u"故障原因号编辑框", u"维修措施号编辑框"})
        add_edit(QString::fromUtf16(code))->hide();
    auto* warranty = add_combo(QStringLiteral("保修组合框"), false);
    warranty->addItems({QStringLiteral("保内"), QStringLiteral("过保"), QStringLiteral("待查"), QStringLiteral("合约")});
    add_pairs(grid, {
        {add_label(QStringLiteral("标签品牌_"), QStringLiteral("厂家品牌")), add_edit(QStringLiteral("编辑框品牌"))},
        {add_label(QStringLiteral("标签类别_"), QStringLiteral("类    别")), add_edit(QStringLiteral("编辑框类别"))},
        {add_label(QStringLiteral("标签型号_"), QStringLiteral("型    号")), add_edit(QStringLiteral("编辑框型号"))},
        {add_label(QStringLiteral("标签机号1_"), QStringLiteral("机号1")), add_edit(QStringLiteral("机号编辑框"))},
        {add_label(QStringLiteral("标签机号2_"), QStringLiteral("机号2")), add_edit(QStringLiteral("机号2编辑框"))},
        {add_label(QStringLiteral("标签购买时间_"), QStringLiteral("购买时间")), add_edit(QStringLiteral("购机时间编辑框"))},
        {add_label(QStringLiteral("标签购买商店_"), QStringLiteral("购买商店")), add_combo(QStringLiteral("购买商店组合框"))},
        {add_label(QStringLiteral("标签发票号码_"), QStringLiteral("发票号码")), add_edit(QStringLiteral("发票号码编辑框"))},
        {add_label(QStringLiteral("标签保修_"), QStringLiteral("保    修")), warranty},
        {add_label(QStringLiteral("标签保修卡号_"), QStringLiteral("保修卡号")), add_edit(QStringLiteral("保修卡号编辑框"))},
        {add_label(QStringLiteral("标签附件_"), QStringLiteral("附    件")), add_edit(QStringLiteral("附件编辑框"))},
        {add_label(QStringLiteral("标签机器外观_"), QStringLiteral("机器外观")), add_combo(QStringLiteral("机器外观组合框1"))},
    });
    return box;
}

QWidget* RepairOrderWindow::build_fault_box()
{
    auto* box = new QGroupBox(QStringLiteral("故障与状态"), this);
    auto* grid = new QGridLayout(box);
    grid->setVerticalSpacing(4);
    auto* fault = add_edit(QStringLiteral("报修故障编辑框"));
    grid->addWidget(add_label(QStringLiteral("标签报修故障_"), QStringLiteral("报修故障")), 0, 0);
    grid->addWidget(fault, 0, 1, 1, 3);
    QList<QPair<QLabel*, QWidget*>> pairs = {
        {add_label(QStringLiteral("标签故障出现情况_"), QStringLiteral("故障出现情况")), add_combo(QStringLiteral("故障出现情况组合框"))},
        {add_label(QStringLiteral("标签预算费用_"), QStringLiteral("预算费用")), add_edit(QStringLiteral("预算费用编辑框"))},
        {add_label(QStringLiteral("标签服务类型_"), QStringLiteral("服务类型")), add_combo(QStringLiteral("组合框服务类型"))},
        {add_label(QStringLiteral("标签工单状态_"), QStringLiteral("工单状态")), add_combo(QStringLiteral("工单状态组合框"), false)},
        {add_label(QStringLiteral("标签接修日期_"), QStringLiteral("接修日期")), add_edit(QStringLiteral("接修时间编辑框"))},
        {add_label(QStringLiteral("标签预约时间_"), QStringLiteral("预约时间")), add_edit(QStringLiteral("预约时间编辑框"))},
        {add_label(QStringLiteral("标签派工时间_"), QStringLiteral("派工时间")), add_edit(QStringLiteral("派工时间编辑框"))},
        {add_label(QStringLiteral("标签受理员_"), QStringLiteral("受 理 员")), add_combo(QStringLiteral("经手人组合框"), false)},
    };
    auto* rest = new QGridLayout;
    add_pairs(rest, pairs);
    grid->addLayout(rest, 1, 0, 1, 4);
    grid->setColumnStretch(1, 1);
    return box;
}

QWidget* RepairOrderWindow::build_pages()
{
    pages_ = new QTabWidget(this);
    pages_->setObjectName(QStringLiteral("选择夹1"));
    controls_.insert(pages_->objectName(), pages_);

    // 0 服务反馈
    auto* feedback = new QWidget;
    auto* fg = new QGridLayout(feedback);
    QList<QPair<QLabel*, QWidget*>> fb = {
        {add_label(QStringLiteral("标签故障现象_"), QStringLiteral("故障现象")), add_edit(QStringLiteral("编辑框故障现象"))},
        {add_label(QStringLiteral("标签故障原因_"), QStringLiteral("故障原因")), add_edit(QStringLiteral("编辑框故障原因"))},
        {add_label(QStringLiteral("标签维修措施_"), QStringLiteral("维修措施")), add_edit(QStringLiteral("编辑框维修措施"))},
        {add_label(QStringLiteral("标签超期原因_"), QStringLiteral("超期原因")), add_edit(QStringLiteral("编辑框超期原因"))},
        {add_label(QStringLiteral("标签元件位号_"), QStringLiteral("元件位号")), add_edit(QStringLiteral("元件位号编辑框"))},
        {add_label(QStringLiteral("标签完工时间_"), QStringLiteral("完工时间")), add_edit(QStringLiteral("完工时间编辑框"))},
        {add_label(QStringLiteral("标签用户意见_"), QStringLiteral("用户意见")), add_combo(QStringLiteral("用户意见组合框1"))},
    };
    combo(QStringLiteral("用户意见组合框1"))->addItems({QStringLiteral("满意"), QStringLiteral("不满意")});
    add_pairs(fg, fb);
    // The fee boxes: on page 5, or on page 0 when the shop wants them there.
    auto* charge_label = add_label(QStringLiteral("标签33"), QStringLiteral("收费金额"));
    auto* check_label = add_label(QStringLiteral("标签53"), QStringLiteral("检 查 费"));
    auto* charge = add_edit(QStringLiteral("应付金额编辑框"));
    auto* check_fee = add_edit(QStringLiteral("检查费编辑框"));
    fee_boxes_ = new QWidget(feedback);
    auto* fee_row = new QHBoxLayout(fee_boxes_);
    fee_row->setContentsMargins(0, 6, 0, 0);
    fee_row->addWidget(charge_label);
    fee_row->addWidget(charge, 1);
    fee_row->addWidget(check_label);
    fee_row->addWidget(check_fee, 1);
    fee_row->addStretch(1);
    feedback_fee_row_ = new QVBoxLayout;
    feedback_fee_row_->addWidget(fee_boxes_);
    fg->addLayout(feedback_fee_row_, 4, 0, 1, 4);
    fg->setRowStretch(5, 1);
    pages_->addTab(feedback, QStringLiteral(" 服务反馈 "));

    // 1 材料及备件
    auto* parts_page = new QWidget;
    auto* pl = new QVBoxLayout(parts_page);
    auto* pr = new QHBoxLayout;
    pr->addWidget(add_label(QStringLiteral("标签27"), QStringLiteral("库房")));
    pr->addWidget(add_combo(QStringLiteral("库房组合框"), false), 1);
    pr->addWidget(add_label(QStringLiteral("标签员工_"), QStringLiteral("员工")));
    pr->addWidget(add_combo(QStringLiteral("员工组合框"), false), 1);
    pr->addStretch(1);
    pl->addLayout(pr);
    parts_ = new DataGrid(this);
    parts_->setObjectName(QStringLiteral("高级表格1"));
    controls_.insert(parts_->objectName(), parts_);
    parts_->installEventFilter(this);
    parts_->setContextMenuPolicy(Qt::CustomContextMenu);
    pl->addWidget(parts_, 1);
    pages_->addTab(parts_page, QStringLiteral("材料及备件"));

    // 2 其它费支出
    auto* other_page = new QWidget;
    auto* ol = new QHBoxLayout(other_page);
    other_fees_ = new DataGrid(this);
    other_fees_->setObjectName(QStringLiteral("其它费高级表格"));
    controls_.insert(other_fees_->objectName(), other_fees_);
    ol->addWidget(other_fees_, 1);
    auto* ob = new QVBoxLayout;
    for (const auto& [name, caption] : {std::pair{u"其它费新增超级按钮", u"新增"}, std::pair{u"其它费删除超级按钮", u"删除"}}) {
        auto* b = new QPushButton(QString::fromUtf16(caption), this);
        b->setObjectName(QString::fromUtf16(name));
        controls_.insert(b->objectName(), b);
        ob->addWidget(b);
    }
    ob->addStretch(1);
    ol->addLayout(ob);
    pages_->addTab(other_page, QStringLiteral("其它费支出"));

    // 3 参数
    auto* param_page = new QWidget;
    auto* ql = new QVBoxLayout(param_page);
    parameters_ = new DataGrid(this);
    parameters_->setObjectName(QStringLiteral("高级表格3"));
    controls_.insert(parameters_->objectName(), parameters_);
    ql->addWidget(parameters_);
    pages_->addTab(param_page, QStringLiteral("参数"));

    // 4 发件信息
    auto* out_page = new QWidget;
    auto* og = new QGridLayout(out_page);
    auto* warranty = add_combo(QStringLiteral("维修保修组合框"));
    warranty->addItems({QStringLiteral("不包修"), QStringLiteral("三天"), QStringLiteral("一星期"), QStringLiteral("三星期"),
                        QStringLiteral("一个月"), QStringLiteral("三个月"), QStringLiteral("五个月"), QStringLiteral("六个月"),
                        QStringLiteral("一年")});
    add_pairs(og, {
        {add_label(QStringLiteral("标签发件日期_"), QStringLiteral("发件日期")), add_edit(QStringLiteral("发件时间编辑框"))},
        {add_label(QStringLiteral("标签发件票号_"), QStringLiteral("发件票号")), add_edit(QStringLiteral("发件票号编辑框"))},
        {add_label(QStringLiteral("标签交付方式_"), QStringLiteral("交付方式")), add_combo(QStringLiteral("交付方式组合框"))},
        {add_label(QStringLiteral("标签维修保修_"), QStringLiteral("维修保修")), warranty},
        {add_label(QStringLiteral("标签交付说明_"), QStringLiteral("交付说明")), add_edit(QStringLiteral("交付说明编辑框"))},
    });
    og->setRowStretch(3, 1);
    pages_->addTab(out_page, QStringLiteral("发件信息"));

    // 5 财务结算
    auto* money_page = new QWidget;
    auto* mg = new QGridLayout(money_page);
    auto* settle_all = add_check(QStringLiteral("选择框_本次结算"), QStringLiteral("默认结清"));
    auto* party_row = new QWidget;
    auto* prl = new QHBoxLayout(party_row);
    prl->setContentsMargins(0, 0, 0, 0);
    prl->setSpacing(2);
    prl->addWidget(add_combo(QStringLiteral("往来单位组合框"), false), 1);
    auto* party_button = new QToolButton(this);
    party_button->setObjectName(QStringLiteral("超级按钮选择单位"));
    party_button->setText(QStringLiteral("…"));
    controls_.insert(party_button->objectName(), party_button);
    prl->addWidget(party_button);
    auto* material = add_edit(QStringLiteral("材料费编辑框"));
    auto* other = add_edit(QStringLiteral("其它费编辑框"));
    material->setReadOnly(true);
    other->setReadOnly(true);
    add_pairs(mg, {
        {add_label(QStringLiteral("标签材料费_"), QStringLiteral("材 料 费")), material},
        {add_label(QStringLiteral("标签其它费_"), QStringLiteral("其 它 费")), other},
        {add_label(QStringLiteral("标签本次结算_"), QStringLiteral("本次结算")), add_edit(QStringLiteral("本次结算编辑框"))},
        {new QLabel(this), settle_all},
        {add_label(QStringLiteral("标签优惠_"), QStringLiteral("优    惠")), add_edit(QStringLiteral("优惠编辑框"))},
        {add_label(QStringLiteral("标签结算单位_"), QStringLiteral("结算单位")), party_row},
        {add_label(QStringLiteral("标签结算方式_"), QStringLiteral("结算方式")), add_combo(QStringLiteral("结算方式组合框"))},
        {add_label(QStringLiteral("标签操作帐户_"), QStringLiteral("操作帐户")), add_combo(QStringLiteral("帐户组合框"), false)},
    });
    auto* note = new QLabel(QStringLiteral("注：如果 [收用户费] 和 [本次结算] 有差额，审核后记入应收应付中。"), this);
    note->setStyleSheet(QStringLiteral("color: rgb(160, 0, 0);"));
    mg->addWidget(note, 5, 0, 1, 4);
    money_fee_row_ = new QVBoxLayout;
    mg->addLayout(money_fee_row_, 6, 0, 1, 4);
    mg->setRowStretch(7, 1);
    pages_->addTab(money_page, QStringLiteral("财务结算"));
    return pages_;
}

QWidget* RepairOrderWindow::build_side()
{
    auto* side = new QWidget(this);
    auto* sl = new QVBoxLayout(side);
    sl->setContentsMargins(0, 0, 0, 0);
    dispatch_pages_ = new QTabWidget(this);
    dispatch_pages_->setObjectName(QStringLiteral("高级选择夹_派单"));
    controls_.insert(dispatch_pages_->objectName(), dispatch_pages_);
    auto* store_page = new QWidget;
    auto* sg = new QGridLayout(store_page);
    add_pairs(sg, {
        {add_label(QStringLiteral("标签派单_"), QStringLiteral("派单部门")), add_combo(QStringLiteral("派单组合框"), false)},
        {add_label(QStringLiteral("标签派单时间_"), QStringLiteral("派单时间")), add_edit(QStringLiteral("派单时间编辑框"))},
        {add_label(QStringLiteral("标签接单_"), QStringLiteral("接单人员")), add_combo(QStringLiteral("接单组合框"), false)},
        {add_label(QStringLiteral("标签接单时间_"), QStringLiteral("接单时间")), add_edit(QStringLiteral("接单时间编辑框"))},
    }, 1);
    dispatch_pages_->addTab(store_page, QStringLiteral("派单"));
    auto* staff_page = new QWidget;
    auto* stl = new QVBoxLayout(staff_page);
    staff_ = new DataGrid(this);
    staff_->setObjectName(QStringLiteral("服务人员高级表格"));
    controls_.insert(staff_->objectName(), staff_);
    staff_->installEventFilter(this);
    stl->addWidget(staff_, 1);
    stl->addWidget(add_check(QStringLiteral("选择框_自动提成"), QStringLiteral("自动刷新员工提成")));
    dispatch_pages_->addTab(staff_page, QStringLiteral("派工"));
    sl->addWidget(dispatch_pages_, 2);

    side_pages_ = new QTabWidget(this);
    side_pages_->setObjectName(QStringLiteral("高级选择夹1"));
    controls_.insert(side_pages_->objectName(), side_pages_);
    side_list_ = new QTreeWidget(this);
    side_list_->setObjectName(QStringLiteral("超级列表框1"));
    side_list_->setRootIsDecorated(false);
    side_list_->setAlternatingRowColors(true);
    controls_.insert(side_list_->objectName(), side_list_);
    side_pages_->addTab(side_list_, QStringLiteral("维修历史"));
    sl->addWidget(side_pages_, 3);
    return side;
}

void RepairOrderWindow::build_toolbars(QWidget* holder)
{
    auto* row = new QHBoxLayout(holder);
    row->setContentsMargins(0, 0, 0, 0);
    nav_bar_ = new QToolBar(holder);
    nav_bar_->setObjectName(QStringLiteral("工具条_维修单"));
    nav_bar_->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    controls_.insert(nav_bar_->objectName(), nav_bar_);
    const QStringList nav_texts = {QString(), QStringLiteral("输入新单据"), QString(), QStringLiteral("上一张"),
                                   QStringLiteral("下一张")};
    for (int i = 0; i < 24; ++i) {
        QAction* a = nullptr;
        if (i == 0 || i == 2 || i == 21) {
            a = nav_bar_->addSeparator();
        } else if (i < 5) {
            a = nav_bar_->addAction(i == 1 ? QStringLiteral("新单") : nav_texts[i]);
            a->setToolTip(nav_texts[i]);
        } else if (i == 22) {
            a = nav_bar_->addAction(QStringLiteral("查询"));
            a->setToolTip(QStringLiteral("查询"));
        } else if (i == 23) {
            a = nav_bar_->addAction(QStringLiteral("关闭"));
            a->setToolTip(QStringLiteral("关闭"));
        } else {
            a = nav_bar_->addAction(QString());
            a->setVisible(false);  // placeholder
        }
        a->setData(i);
    }
    connect(nav_bar_, &QToolBar::actionTriggered, this, [this](QAction* a) {
        const int index = a->data().toInt();
        if (index == 22)
            menus_.value(QStringLiteral("查询"))->popup(QCursor::pos());
        else
            run_order_nav_toolbar(index);
    });
    row->addWidget(nav_bar_);

    action_bar_ = new QToolBar(holder);
    action_bar_->setObjectName(QStringLiteral("工具条_维修单1"));
    action_bar_->setToolButtonStyle(Qt::ToolButtonTextOnly);
    controls_.insert(action_bar_->objectName(), action_bar_);

    const auto make_menu = [this](const QString& title, const QStringList& items) {
        auto* m = new QMenu(title, this);
        m->setObjectName(title);
        for (const QString& item : items) {
            if (item.isEmpty()) {
                m->addSeparator();
                continue;
            }
            QAction* a = m->addAction(item);
            actions_.insert(item, a);
        }
        menus_.insert(title, m);
        return m;
    };
    QMenu* print_menu = make_menu(QStringLiteral("打印"), {QStringLiteral("打印预览"), QStringLiteral("样式设计"), QString(),
                                                         QStringLiteral("打印时保存")});
    QMenu* save_menu = make_menu(QStringLiteral("保存"), {QStringLiteral("直接保存并新建"), QStringLiteral("保存并复制新建"),
                                                        QString(), QStringLiteral("习惯:保存后新建"),
                                                        QStringLiteral("习惯:保存后关闭")});
    QMenu* audit_menu = make_menu(QStringLiteral("审核"), {QStringLiteral("审核单据"), QStringLiteral("取消审核")});
    make_menu(QStringLiteral("查询"), {QStringLiteral("缺件申请")});
    for (const char16_t* t : {u"打印时保存", u"习惯:保存后新建", u"习惯:保存后关闭"})
        actions_.value(QString::fromUtf16(t))->setCheckable(true);

    const struct {
        const char16_t* text;
        const char16_t* tip;
        QMenu* menu;
        int index;
    } buttons[] = {{u"打印", u"打印单据", print_menu, 0}, {u"保存", u"保存单据", save_menu, 2},
                   {u"审核", u"审核确认取消", audit_menu, 3}};
    for (const auto& b : buttons) {
        if (b.index == 2)
            action_bar_->addSeparator()->setData(1);
        QAction* a = action_bar_->addAction(QString::fromUtf16(b.text));
        a->setToolTip(QString::fromUtf16(b.tip));
        a->setData(b.index);
        a->setMenu(b.menu);
        if (auto* tb = qobject_cast<QToolButton*>(action_bar_->widgetForAction(a)))
            tb->setPopupMode(QToolButton::MenuButtonPopup);
    }
    connect(action_bar_, &QToolBar::actionTriggered, this, [this](QAction* a) {
        if (a->data().isValid() && a->parent() == action_bar_)
            run_order_action_toolbar(a->data().toInt());
    });
    row->addWidget(action_bar_);
    row->addStretch(1);

    second_bar_ = make_numbered_toolbar(holder, QStringLiteral("工具条2"),
                                        {{QStringLiteral("客户回访"), {}},
                                         {},
                                         {QStringLiteral("客户编辑"), {}},
                                         {QStringLiteral("数据字典"), {}},
                                         {},
                                         {QStringLiteral("客户联系卡"), {}},
                                         {QStringLiteral("维修资料"), {}}},
                                        [this](int index) { run_second_toolbar(index); });
    controls_.insert(second_bar_->objectName(), second_bar_);
    row->addWidget(second_bar_);

    auto* templates = add_combo(QStringLiteral("打印组合框"), false);
    templates->setMinimumContentsLength(10);
    row->addWidget(new QLabel(QStringLiteral("打印样式"), this));
    row->addWidget(templates);
    row->addSpacing(12);
    auto* number_label = add_label(QStringLiteral("标签单号_"), QStringLiteral("维修单号"));
    row->addWidget(number_label);
    auto* number = add_edit(QStringLiteral("单号编辑框"));
    number->setMinimumWidth(150);
    row->addWidget(number);

    connect(actions_.value(QStringLiteral("打印预览")), &QAction::triggered, this, [this] {
        print_repair_order();
        hide_overlay();
    });
    connect(actions_.value(QStringLiteral("样式设计")), &QAction::triggered, this, [this] { design_order_template(); });
    connect(actions_.value(QStringLiteral("打印时保存")), &QAction::triggered, this, [this] {
        // The tick flips by itself; the handler flips it back and decides.
        QAction* a = actions_.value(QStringLiteral("打印时保存"));
        a->setChecked(!a->isChecked());
        toggle_save_before_print();
    });
    connect(actions_.value(QStringLiteral("直接保存并新建")), &QAction::triggered, this, [this] { save_then_new_order(); });
    connect(actions_.value(QStringLiteral("保存并复制新建")), &QAction::triggered, this,
            [this] { save_and_copy_repair_order(); });
    connect(actions_.value(QStringLiteral("习惯:保存后新建")), &QAction::triggered, this, [this] {
        QAction* a = actions_.value(QStringLiteral("习惯:保存后新建"));
        a->setChecked(!a->isChecked());
        toggle_save_then_new();
    });
    connect(actions_.value(QStringLiteral("习惯:保存后关闭")), &QAction::triggered, this, [this] {
        QAction* a = actions_.value(QStringLiteral("习惯:保存后关闭"));
        a->setChecked(!a->isChecked());
        toggle_save_then_close();
    });
    connect(actions_.value(QStringLiteral("审核单据")), &QAction::triggered, this, [this] { run_order_action_toolbar(3); });
    connect(actions_.value(QStringLiteral("取消审核")), &QAction::triggered, this, [this] {
        RepairOrderForm form = collect_form();
        const AuditOutcome outcome = unaudit_repair_order(form);
        if (outcome.done)
            reopen_as(kEdit);
        hide_overlay();
    });
    connect(actions_.value(QStringLiteral("缺件申请")), &QAction::triggered, this, [this] { request_missing_parts(); });
}

void RepairOrderWindow::build()
{
    setFont(QFont(QStringLiteral("Noto Sans CJK SC"), 9));
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(6, 4, 6, 6);
    outer->setSpacing(4);
    auto* bars = new QWidget(this);
    build_toolbars(bars);
    outer->addWidget(bars);

    auto* split = new QSplitter(Qt::Horizontal, this);
    auto* main = new QWidget(split);
    auto* ml = new QVBoxLayout(main);
    ml->setContentsMargins(0, 0, 0, 0);
    auto* top = new QHBoxLayout;
    top->addWidget(build_customer_box(), 1);
    top->addWidget(build_appliance_box(), 1);
    ml->addLayout(top);
    ml->addWidget(build_fault_box());
    ml->addWidget(build_pages(), 1);
    auto* bottom = new QHBoxLayout;
    bottom->addWidget(add_label(QStringLiteral("标签维修备注_"), QStringLiteral("维修备注")));
    bottom->addWidget(add_edit(QStringLiteral("备注编辑框")), 1);
    bottom->addWidget(add_check(QStringLiteral("是否投诉选择框"), QStringLiteral("投诉")));
    bottom->addWidget(add_check(QStringLiteral("返修选择框"), QStringLiteral("返修")));
    bottom->addWidget(add_check(QStringLiteral("选择框2"), QStringLiteral("审核过帐（过帐后不能修改单据）")));
    ml->addLayout(bottom);
    split->addWidget(main);
    split->addWidget(build_side());
    split->setStretchFactor(0, 3);
    split->setStretchFactor(1, 1);
    split->setSizes({960, 320});
    outer->addWidget(split, 1);
    for (const char16_t* name : {u"是否投诉选择框", u"返修选择框"})
        check(QString::fromUtf16(name))->setEnabled(false);  // shown only: nothing in the shop sets them

    audit_stamp_ = new QLabel(QStringLiteral("已审核"), this);
    audit_stamp_->setObjectName(QStringLiteral("图形按钮_审核图"));
    audit_stamp_->setStyleSheet(QStringLiteral(
        "color: rgb(200, 0, 0); border: 3px solid rgb(200, 0, 0); border-radius: 6px; padding: 2px 10px;"
        "font-size: 20pt; font-weight: bold; background: transparent;"));
    audit_stamp_->adjustSize();
    audit_stamp_->hide();
    controls_.insert(audit_stamp_->objectName(), audit_stamp_);

    // The fee subjects in their pop-up panel beside 检查费.
    fee_panel_ = new QFrame(this);
    fee_panel_->setObjectName(QStringLiteral("外形框_弹出底"));
    fee_panel_->setFrameShape(QFrame::Box);
    fee_panel_->setAutoFillBackground(true);
    fee_panel_->resize(322, 168);
    auto* fpl = new QVBoxLayout(fee_panel_);
    fpl->setContentsMargins(2, 2, 2, 2);
    auto* strip = new QLabel(QStringLiteral("费用明细（双击关闭）"), fee_panel_);
    strip->setObjectName(QStringLiteral("画板6"));
    strip->installEventFilter(this);
    fpl->addWidget(strip);
    fee_total_ = new DataGrid(fee_panel_);
    fee_total_->setObjectName(QStringLiteral("高级表格_合计"));
    controls_.insert(fee_total_->objectName(), fee_total_);
    fpl->addWidget(fee_total_);
    fee_panel_->hide();

    balloon_ = new BalloonTip(this);
    balloon_->setObjectName(QStringLiteral("气球提示框1"));

    auto* details = new OrderDetailsBox(this);
    details->setObjectName(QStringLiteral("简单超文本框1"));
    details->setTextFormat(Qt::RichText);
    details->setWordWrap(true);
    details->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    details->setAutoFillBackground(true);
    details->setFrameShape(QFrame::Box);
    details->setMargin(12);
    details->setStyleSheet(QStringLiteral("background: rgb(255, 255, 225); color: rgb(30, 30, 30);"));
    details->hide();
    connect(details, &OrderDetailsBox::double_clicked, this, [this] { hide_details_box(); });
    controls_.insert(details->objectName(), details);
    details_ = details;
    build_helpers();

    overlay_ = new QLabel(this);
    overlay_->setObjectName(QStringLiteral("透明标签_关闭"));
    overlay_->setAttribute(Qt::WA_TransparentForMouseEvents, false);
    overlay_->setStyleSheet(QStringLiteral("background: transparent;"));
    overlay_->hide();

    resize(1280, 820);
    setSizeGripEnabled(true);
}

RepairOrderWindow::RepairOrderWindow(const QString& tag, QWidget* parent) : QDialog(parent), tag_(tag)
{
    setWindowTitle(QStringLiteral("接机登记"));
    build();

    // Time boxes: masked typing, double-click fills, leaving moves the state.
    for (const char16_t* name : kTimeBoxes) {
        QLineEdit* box = edit(QString::fromUtf16(name));
        const bool guarded = name != std::u16string_view(u"预约时间编辑框") && name != std::u16string_view(u"购机时间编辑框");
        install_masked_date_keys(box, [guarded] { return !guarded || !setting_is_on(QStringLiteral("9997_05")); });
        box->installEventFilter(this);
        connect(box, &QLineEdit::textEdited, this, [] { g_repair_order_modified = 1; });
    }
    for (QLineEdit* box : {edit(QStringLiteral("派工时间编辑框")), edit(QStringLiteral("完工时间编辑框")),
                           edit(QStringLiteral("发件时间编辑框"))})
        connect(box, &QLineEdit::editingFinished, this, [this, box] { apply_status_from_date_field(box); });

    // Plain changes that mark the form modified.
    for (const char16_t* name : {u"工单状态组合框", u"往来单位组合框", u"用户意见组合框1", u"结算方式组合框",
                                 u"交付方式组合框", u"维修保修组合框", u"帐户组合框", u"库房组合框", u"员工组合框",
                                 u"经手人组合框", u"组合框客户类型", u"地址组合框", u"购买商店组合框", u"机器外观组合框1",
                                 u"故障出现情况组合框", u"组合框服务类型"}) {
        QComboBox* box = combo(QString::fromUtf16(name));
        connect(box, &QComboBox::activated, this, [this] { if (!filling_) g_repair_order_modified = 1; });
        if (box->isEditable())
            connect(box, &QComboBox::editTextChanged, this, [this] { if (!filling_) g_repair_order_modified = 1; });
    }
    for (const auto& b : kBound) {
        if (b.kind != Kind::Edit)
            continue;
        QLineEdit* box = edit(QString::fromUtf16(b.control));
        connect(box, &QLineEdit::textEdited, this, [] { g_repair_order_modified = 1; });
    }
    for (const char16_t* name : {u"单据类型组合框", u"信息来源组合框"})
        connect(combo(QString::fromUtf16(name)), &QComboBox::activated, this, [this] {
            recalc_order_fees();
            g_repair_order_modified = 1;
        });
    connect(combo(QStringLiteral("保修组合框")), &QComboBox::activated, this, [this] {
        g_repair_order_modified = 1;
        apply_warranty_choice();
    });
    for (const char16_t* name : {u"材料费编辑框", u"其它费编辑框"})
        connect(edit(QString::fromUtf16(name)), &QLineEdit::textChanged, this, [this](const QString& text) {
            if (!filling_ && !text.isEmpty())
                recalc_order_fees();
        });
    connect(edit(QStringLiteral("应付金额编辑框")), &QLineEdit::editingFinished, this, [this] {
        if (!edit(QStringLiteral("应付金额编辑框"))->text().isEmpty())
            recalc_order_fees();
    });
    edit(QStringLiteral("检查费编辑框"))->installEventFilter(this);
    connect(check(QStringLiteral("选择框_本次结算")), &QCheckBox::clicked, this, [this] { settle_in_full_clicked(); });
    connect(check(QStringLiteral("选择框_自动提成")), &QCheckBox::clicked, this, [this] {
        g_repair_order_modified = 1;
        recalc_order_fees();
    });
    combo(QStringLiteral("往来单位组合框"))->installEventFilter(this);
    connect(qobject_cast<QToolButton*>(control(QStringLiteral("超级按钮选择单位"))), &QToolButton::clicked, this, [this] {
        g_picker_result.clear();
        open_window(QStringLiteral("PickerDialog"), WindowMode::Modal, QStringLiteral("khsj"));
        if (!g_picker_result.isEmpty()) {
            show_record_in_combo(QStringLiteral("khsj"), combo(QStringLiteral("往来单位组合框")), g_picker_result);
            g_repair_order_modified = 1;
        }
    });
    connect(combo(QStringLiteral("派单组合框")), &QComboBox::activated, this,
            [this] { edit(QStringLiteral("派单时间编辑框"))->setText(now_text()); });
    connect(combo(QStringLiteral("打印组合框")), &QComboBox::activated, this, [this] { remember_print_template(); });
    connect(pages_, &QTabWidget::currentChanged, this, [this](int page) { show_fee_boxes_for_tab(page); });
    connect(edit(QStringLiteral("单号编辑框")), &QLineEdit::returnPressed, this, [] {});
    edit(QStringLiteral("单号编辑框"))->installEventFilter(this);

    // Grids.
    connect(parts_, &DataGrid::double_clicked, this, [this] { pick_part_for_order(); });
    connect(parts_, &QTableWidget::cellChanged, this, [this](int row, int) {
        if (filling_ || row < 1)
            return;
        g_repair_order_modified = 1;
        look_up_typed_part();
    });
    connect(parts_, &QWidget::customContextMenuRequested, this,
            [this] { menus_.value(QStringLiteral("查询"))->popup(QCursor::pos()); });
    // A double click anywhere on the staff grid, rows or none, offers the repairmen.
    staff_->viewport()->installEventFilter(this);
    connect(staff_, &QTableWidget::currentCellChanged, this, [this](int row, int column) { remember_staff_cell(row, column); });
    connect(staff_, &QTableWidget::cellChanged, this, [this](int row, int column) {
        if (!filling_)
            note_commission_edit(row, column);
    });
    connect(side_list_, &QTreeWidget::itemActivated, this,
            [this](QTreeWidgetItem* item) { choose_from_side_list(side_list_->indexOfTopLevelItem(item)); });
    connect(side_list_, &QTreeWidget::itemClicked, this,
            [this](QTreeWidgetItem* item) { choose_from_side_list(side_list_->indexOfTopLevelItem(item)); });
    connect(other_fees_, &QTableWidget::cellChanged, this, [this](int row, int column) {
        if (filling_ || row < 1)
            return;
        g_repair_order_modified = 1;
        if (column == 1) {
            RepairOrderForm form = collect_form();
            total_other_fees(form, check(QStringLiteral("选择框_本次结算"))->isChecked());
            show_amounts(form);
        }
    });
    connect(fee_total_, &QTableWidget::cellChanged, this, [this](int row, int) {
        if (filling_ || row < 1)
            return;
        g_repair_order_modified = 1;
        RepairOrderForm form = collect_form();
        total_fee_rows(form, check(QStringLiteral("选择框_本次结算"))->isChecked());
        show_amounts(form);
    });
    connect(qobject_cast<QPushButton*>(control(QStringLiteral("其它费新增超级按钮"))), &QPushButton::clicked, this, [this] {
        filling_ = true;
        const int row = other_fees_->append_row();
        other_fees_->set_read_only(row, 0, row, 1, false);
        filling_ = false;
        g_repair_order_modified = 1;
    });
    connect(qobject_cast<QPushButton*>(control(QStringLiteral("其它费删除超级按钮"))), &QPushButton::clicked, this, [this] {
        if (other_fees_->currentRow() >= 1) {
            other_fees_->removeRow(other_fees_->currentRow());
            g_repair_order_modified = 1;
        }
    });
    connect(balloon_, &BalloonTip::link_clicked, this, [this](const QString& link) { run_balloon_link(link); });

    g_open_order_window = this;
    set_picker_order_target({[] { return static_cast<QWidget*>(g_open_order_window.data()); },
                             [] { return g_open_order_window ? g_open_order_window->parts_grid() : nullptr; },
                             [](const QString& part) {
                                 if (g_open_order_window)
                                     g_open_order_window->put_part_into_order_grid(part);
                             }});
    open_repair_order_form();
}

RepairOrderWindow::~RepairOrderWindow()
{
    // The caller hand-over is taken once.
    g_caller_customer_id.clear();
    if (g_open_order_window == this)
        set_picker_order_target({});
}

void RepairOrderWindow::closeEvent(QCloseEvent* event)
{
    if (confirm_order_form_close())
        event->accept();
    else
        event->ignore();
}

void RepairOrderWindow::reject()
{
    if (confirm_order_form_close())
        done(QDialog::Rejected);
}

void RepairOrderWindow::resizeEvent(QResizeEvent* event)
{
    QDialog::resizeEvent(event);
    overlay_->setGeometry(0, 0, width(), height());
    audit_stamp_->move(width() - audit_stamp_->width() - 30, 60);
}

bool RepairOrderWindow::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::MouseButtonDblClick && watched == staff_->viewport()) {
        const QModelIndex index = staff_->indexAt(static_cast<QMouseEvent*>(event)->position().toPoint());
        if (index.isValid())
            staff_->setCurrentCell(index.row(), index.column());
        pick_repairman();
        return true;
    }
    if (event->type() == QEvent::MouseButtonDblClick) {
        const QString name = watched->objectName();
        if (name == QStringLiteral("单号编辑框")) {
            find_order_by_number();
            return true;
        }
        if (name == QStringLiteral("检查费编辑框")) {
            if (fee_panel_->isVisible()) {
                fee_panel_->hide();
            } else if (multi_fee_state()) {
                QWidget* box = edit(name);
                const QPoint at = box->mapTo(this, QPoint(0, 0));
                fee_panel_->move(at.x() + box->width() - fee_panel_->width(), at.y() - fee_panel_->height() + 1);
                fee_panel_->show();
                fee_panel_->raise();
            }
            return true;
        }
        if (name == QStringLiteral("画板6")) {
            fee_panel_->hide();
            edit(QStringLiteral("检查费编辑框"))->setFocus();
            return true;
        }
        if (auto* box = qobject_cast<QLineEdit*>(watched)) {
            for (const char16_t* time_box : kTimeBoxes) {
                if (name == QString::fromUtf16(time_box)) {
                    fill_order_time(box);
                    return true;
                }
            }
        }
    }
    if (watched == control(QStringLiteral("往来单位组合框"))) {
        if (event->type() == QEvent::MouseButtonPress) {
            // The list about to open offers the manufacturer and the customer.
            QComboBox* box = combo(QStringLiteral("往来单位组合框"));
            QStringList present;
            for (int i = 0; i < box->count(); ++i)
                present.append(box->itemData(i).toString());
            for (const SettlementParty& party : settlement_parties_to_offer(collect_form(), present))
                box->addItem(party.name, party.id);
        } else if (event->type() == QEvent::KeyPress) {
            g_repair_order_modified = 1;
            if (static_cast<QKeyEvent*>(event)->key() == Qt::Key_Delete)
                combo(QStringLiteral("往来单位组合框"))->setCurrentIndex(-1);
            return true;
        }
    }
    if (auto* box = qobject_cast<QLineEdit*>(watched); box && !filling_) {
        int key = -1;
        if (event->type() == QEvent::KeyPress) {
            auto* k = static_cast<QKeyEvent*>(event);
            if (!k->text().isEmpty() || k->key() == Qt::Key_Up || k->key() == Qt::Key_Down || k->key() == Qt::Key_Return
                || k->key() == Qt::Key_Enter || k->key() == Qt::Key_Backspace || k->key() == Qt::Key_Delete)
                key = k->key();
        } else if (event->type() == QEvent::InputMethod
                   && !static_cast<QInputMethodEvent*>(event)->commitString().isEmpty()) {
            key = 0;  // typed through an input method
        }
        const QString name = box->objectName();
        if (key >= 0) {
            if (name == QStringLiteral("客户名称编辑框1"))
                return handle_customer_name_key(key);
            if (name == QStringLiteral("电话编辑框") || name == QStringLiteral("手机编辑框"))
                return handle_phone_key(box, key);
            if (name == QStringLiteral("机号编辑框") || name == QStringLiteral("机号2编辑框"))
                return show_repeat_repairs(box, key);
            for (int i = 0; i < kHelperMembers.size(); ++i)
                if (name == QString::fromUtf16(kHelperMembers[i].field))
                    return handle_helper_key(i, key);
        } else if (event->type() == QEvent::FocusOut) {
            if (name == QStringLiteral("客户名称编辑框1"))
                take_typed_customer();
            for (int i = 0; i < kHelperMembers.size(); ++i)
                if (name == QString::fromUtf16(kHelperMembers[i].field))
                    leave_helper_field(i);
        } else if (event->type() == QEvent::MouseButtonDblClick) {
            if (name == QStringLiteral("报修故障编辑框")) {
                pick_reported_fault();
                return true;
            }
            if (name == QStringLiteral("附件编辑框")) {
                pick_accessory();
                return true;
            }
        }
    }
    if (event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        if (watched == parts_) {
            if (key->key() == Qt::Key_Delete) {
                handle_parts_grid_key(46);
                return true;
            }
            if (!key->text().isEmpty() || key->key() == Qt::Key_Down)
                handle_parts_grid_key(key->key());
        }
        if (watched == staff_ && key->key() == Qt::Key_Delete) {
            remove_repairman(46);
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

// ---------------------------------------------------------------- opening

void RepairOrderWindow::open_repair_order_form()
{
    WaitCursor wait;
    filling_ = true;
    if (is_zero(text_to_number(g_repair_order_kind))) {
        QString condition = QStringLiteral("KMC =") + sql_text(g_repair_order_kind);
        g_repair_order_kind = read_field_value(QStringLiteral("klb"), QStringLiteral("ID"), condition);
    }
    g_repair_order_kind_info = load_document_kind(g_repair_order_kind, 1);
    set_up_repair_order_form();
    apply_label_captions(QStringLiteral("wxsj"), this);
    apply_repair_order_rights(QString());

    const QString kind = kind_id(g_repair_order_kind_info);
    if (tag_ == kNew) {
        check(QStringLiteral("选择框_自动提成"))->setChecked(true);
        edit(QStringLiteral("单号编辑框"))->setText(next_document_number(kind));
        g_order_position = document_position(kind, QString());
    } else {
        filling_ = false;
        load_repair_order(g_repair_order_id);
        filling_ = true;
        parts_->setCurrentCell(1, 1);
    }

    if (g_rework_pending == 1) {
        fill_customer_fields(QStringLiteral("wxsj"), g_repair_order_id, 1);
        g_repair_order_id.clear();
        g_repair_order_audit_state.clear();
        tag_ = kNew;
        setWindowTitle(QStringLiteral("维修工单返修信息——") + edit(QStringLiteral("单号编辑框"))->text());
        edit(QStringLiteral("备注编辑框"))->setText(edit(QStringLiteral("备注编辑框"))->text() + g_rework_note);
    }
    if (!g_caller_customer_id.isEmpty()) {
        if (is_id(g_caller_customer_id)) {
            fill_customer_fields(QStringLiteral("khsj"), g_caller_customer_id, 0);
        } else {
            const CallerNumber number = split_caller_number(g_caller_customer_id);
            if (!number.mobile.isEmpty())
                edit(QStringLiteral("手机编辑框"))->setText(number.mobile);
            if (!number.phone.isEmpty())
                edit(QStringLiteral("电话编辑框"))->setText(number.phone);
        }
        g_repair_order_id.clear();
        g_repair_order_audit_state.clear();
    }
    if (g_rework_pending == 1 || !g_caller_customer_id.isEmpty()) {
        for (const char16_t* name : {u"派单时间编辑框", u"预约时间编辑框", u"完工时间编辑框", u"发件时间编辑框"})
            edit(QString::fromUtf16(name))->setText(kZeroTime);
        combo(QStringLiteral("工单状态组合框"))->setCurrentIndex(combo(QStringLiteral("工单状态组合框"))->count() ? 0 : -1);
    }

    fill_fee_subjects();
    filling_ = false;
    apply_warranty_choice(tag_ == kEdit);
    show_fee_boxes_for_tab(pages_->currentIndex());
    edit(QStringLiteral("单号编辑框"))->setEnabled(g_repair_order_kind_info[15] != QStringLiteral("真")
                                                && edit(QStringLiteral("单号编辑框"))->isEnabled());

    edit(QStringLiteral("客户名称编辑框1"))->setToolTip(QStringLiteral("输入两个字符后不能直接修改。"));
    edit(QStringLiteral("电话编辑框"))->setToolTip(QStringLiteral("按下回车键，显示电话有相同信息的维修记录"));
    staff_->setToolTip(QStringLiteral("本单服务人员，双击选择服务人员"));
    for (const char16_t* name : {u"完工时间编辑框", u"发件时间编辑框", u"派工时间编辑框", u"购机时间编辑框"})
        edit(QString::fromUtf16(name))->setToolTip(QStringLiteral("请注意输入正确时间，双击显示现在时间!"));
    g_repair_order_modified = 0;
    edit(QStringLiteral("客户名称编辑框1"))->setFocus();
}

void RepairOrderWindow::set_up_repair_order_form()
{
    g_helper_popup_list = QStringLiteral("不弹");
    if (details_)
        details_->hide();
    if (open_helper_)
        close_helper_list(open_helper_);
    for (const auto& b : kBound) {
        QWidget* w = control(QString::fromUtf16(b.control));
        set_tag_of(w, QString());
        if (b.kind == Kind::Edit)
            static_cast<QLineEdit*>(w)->clear();
        else if (b.kind == Kind::Combo && static_cast<QComboBox*>(w)->isEditable())
            static_cast<QComboBox*>(w)->setEditText(QString());
        else if (b.kind == Kind::Combo)
            static_cast<QComboBox*>(w)->setCurrentIndex(-1);
    }
    for (const auto& code : kCodeBoxes)
        set_tag_of(control(QString::fromUtf16(code.control)), QString());
    set_tag_of(staff_, QString());
    g_order_customer_id.clear();
    g_loaded_staff_text.clear();

    for (QWidget* w : std::as_const(controls_))
        w->setEnabled(true);
    for (const char16_t* name : {u"是否投诉选择框", u"返修选择框"})
        check(QString::fromUtf16(name))->setEnabled(false);
    set_customer_lock(false, false);
    if (setting_is_on(QStringLiteral("9997_04")))
        combo(QStringLiteral("经手人组合框"))->setEnabled(false);

    audit_stamp_->hide();
    g_repair_order_modified = 0;
    for (const char16_t* name : {u"故障出现情况组合框", u"库房组合框", u"往来单位组合框"})
        combo(QString::fromUtf16(name))->setCurrentIndex(-1);
    combo(QStringLiteral("往来单位组合框"))->clear();
    combo(QStringLiteral("派单组合框"))->clear();
    fill_combo(QStringLiteral("mdxx"), combo(QStringLiteral("派单组合框")), QStringLiteral("MC"), QString());
    combo(QStringLiteral("派单组合框"))->setCurrentIndex(-1);

    setWindowTitle(QStringLiteral("工单信息－－新工单"));
    for (const char16_t* name : kTimeBoxes)
        edit(QString::fromUtf16(name))->setText(kZeroTime);
    edit(QStringLiteral("购机时间编辑框"))->setText(QStringLiteral("0000-00-00"));
    edit(QStringLiteral("接修时间编辑框"))->setText(now_text());
    for (const char16_t* name : {u"派单时间编辑框", u"接单时间编辑框"})
        edit(QString::fromUtf16(name))->setText(kZeroTime);

    // Habits of this PC.
    const bool settle_all = read_ini(g_config_path, QStringLiteral("安装维修"), QStringLiteral("结清")) == QStringLiteral("真");
    check(QStringLiteral("选择框_本次结算"))->setChecked(settle_all);
    edit(QStringLiteral("本次结算编辑框"))->setEnabled(!settle_all);
    actions_.value(QStringLiteral("打印时保存"))
        ->setChecked(read_ini(g_config_path, QStringLiteral("安装维修"), QStringLiteral("打印保存")) == QStringLiteral("真"));
    const QString habit = read_ini(g_config_path, QStringLiteral("单据操作_维修"), QStringLiteral("新增"));
    actions_.value(QStringLiteral("习惯:保存后新建"))->setChecked(habit == kNew);
    actions_.value(QStringLiteral("习惯:保存后关闭"))->setChecked(habit == QStringLiteral("关闭"));

    // Grids.
    set_up_grid(parameters_, 22, 1, {200, 340}, {QStringLiteral("参数项目"), QStringLiteral("参数内容")});
    set_up_grid(staff_, 22, 1, {0, 100, 60, 80, 0},
                {QStringLiteral("工号"), QStringLiteral("姓名"), QStringLiteral("提成"), QStringLiteral("其它提成"), QString()});
    show_repair_history(QStringLiteral("0"), {});
    g_order_line_fields.clear();
    set_up_detail_grid(kind_id(g_repair_order_kind_info), *parts_, g_order_line_fields);
    g_repair_order_audit_state.clear();
    set_up_grid(other_fees_, 22, 1, {160, 90}, {QStringLiteral("费用名称"), QStringLiteral("金额")});
    other_fees_->set_number_column(1, 2);
    set_up_grid(fee_total_, 22, 1, {20, 140, 80, 0},
                {QStringLiteral("No"), QStringLiteral("费用名称"), QStringLiteral("金额"), QString()});
    fee_total_->set_number_column(2, 2);

    fill_lists();
}

void RepairOrderWindow::fill_lists()
{
    const struct {
        const char* code;
        const char16_t* control;
    } dictionary[] = {{"2010", u"组合框客户类型"}, {"2015", u"信息来源组合框"}, {"2020", u"单据类型组合框"},
                      {"2025", u"交付方式组合框"}, {"2040", u"地址组合框"},     {"2045", u"购买商店组合框"},
                      {"2075", u"机器外观组合框1"}, {"3010", u"故障出现情况组合框"}, {"3045", u"组合框服务类型"}};
    for (const auto& d : dictionary) {
        QComboBox* box = combo(QString::fromUtf16(d.control));
        box->clear();
        box->setEditText(QString());
    }
    other_fee_names_.clear();
    RecordSet rs;
    if (rs.open(QStringLiteral("select MC, LBBM from jcxx order by ID"))) {
        while (rs.next()) {
            const QString code = rs.text(1);
            if (code == QLatin1String("2030")) {
                other_fee_names_.append(rs.text(0));
                continue;
            }
            for (const auto& d : dictionary) {
                if (code == QLatin1String(d.code))
                    combo(QString::fromUtf16(d.control))->addItem(rs.text(0));
            }
        }
    }
    for (const auto& d : dictionary) {
        QComboBox* box = combo(QString::fromUtf16(d.control));
        box->setCurrentIndex(-1);
        box->setEditText(QString());
    }

    QComboBox* taker = combo(QStringLiteral("接单组合框"));
    taker->clear();
    fill_combo(QStringLiteral("ygsj"), taker, QStringLiteral("MC"), QString());
    QComboBox* method = combo(QStringLiteral("结算方式组合框"));
    method->clear();
    fill_combo(QStringLiteral("jcxx"), method, QStringLiteral("MC"), QStringLiteral("LBBM = '3040'"));
    if (method->count() != 1)
        method->setEditText(QString());
    QComboBox* handler = combo(QStringLiteral("经手人组合框"));
    handler->clear();
    fill_combo(QStringLiteral("ygsj"), handler, QStringLiteral("MC"), QStringLiteral("YWY='真' and XS<>'真'"),
               g_operator_id.toLongLong());
    QComboBox* staff = combo(QStringLiteral("员工组合框"));
    staff->clear();
    QComboBox* warehouse = combo(QStringLiteral("库房组合框"));
    warehouse->clear();
    fill_rights_filtered_combo(QStringLiteral("kfsj"), warehouse, QStringLiteral("XS <> '真'"));
    QComboBox* account = combo(QStringLiteral("帐户组合框"));
    account->clear();
    fill_rights_filtered_combo(QStringLiteral("kjkm"), account,
                               QStringLiteral("(BH like '1001%' or BH like '1002%') and XS <> '真'"));

    QComboBox* states = combo(QStringLiteral("工单状态组合框"));
    states->clear();
    QStringList ids;
    state_names_ = permitted_order_states(&ids);
    for (int i = 0; i < state_names_.size(); ++i)
        states->addItem(state_names_[i], ids[i]);
    states->setCurrentIndex(states->count() ? 0 : -1);

    QComboBox* templates = combo(QStringLiteral("打印组合框"));
    templates->clear();
    const QString chosen = read_ini(g_config_path, QStringLiteral("打印选项"), QStringLiteral("维修打印"));
    RecordSet t;
    if (t.open(QStringLiteral("select ID, MC from dylb where KID=? and LBBM='110' order by ID"),
               {kind_id(g_repair_order_kind_info)})) {
        while (t.next())
            templates->addItem(t.text(1), t.text(0));
    }
    templates->setCurrentIndex(templates->findData(chosen));
    if (templates->currentIndex() < 0 && chosen.isEmpty() && templates->count() == 1)
        templates->setCurrentIndex(0);
}

void RepairOrderWindow::fill_fee_subjects()
{
    const QList<OrderFeeRow> rows = fee_subject_rows(tag_of(control(QStringLiteral("品牌号编辑框"))));
    const bool was = filling_;
    filling_ = true;
    fee_total_->setRowCount(1);
    for (const OrderFeeRow& r : rows) {
        const int row = fee_total_->append_row();
        fee_total_->set_row_texts(row, {QString::number(row), r.name, QString(), r.subject_id});
    }
    if (fee_total_->rowCount() > 1) {
        fee_total_->set_read_only(1, 0, fee_total_->last_row(), 1, true);
        fee_total_->set_read_only(1, 2, fee_total_->last_row(), 2, false);
    }
    filling_ = was;
}

// ---------------------------------------------------------------- loading

bool RepairOrderWindow::load_repair_order(const QString& order_id)
{
    RepairOrderForm form;
    form.line_fields = g_order_line_fields;
    const OrderLoad result = load_stored_order(g_repair_order_kind_info, order_id, form);
    if (result == OrderLoad::Missing)
        show_message(QStringLiteral("无记录了！"));
    if (result != OrderLoad::Loaded)
        return false;
    show_loaded_form(form);
    return true;
}

void RepairOrderWindow::show_loaded_form(const RepairOrderForm& form)
{
    WaitCursor wait;
    const bool was = filling_;
    filling_ = true;
    g_repair_order_id = form.order_id;
    g_order_customer_id = form.customer_id;
    g_repair_order_audit_state = form.audit_state;
    for (const auto& b : kBound) {
        const QString column = QLatin1String(b.column);
        QWidget* w = control(QString::fromUtf16(b.control));
        const QString value = form.fields.value(column);
        switch (b.kind) {
        case Kind::Edit:
            static_cast<QLineEdit*>(w)->setText(value);
            set_tag_of(w, form.loaded.value(column));
            break;
        case Kind::Combo:
            set_combo_text(static_cast<QComboBox*>(w), value);
            set_tag_of(w, form.loaded.value(column));
            break;
        case Kind::Record: {
            auto* box = static_cast<QComboBox*>(w);
            if (column == QLatin1String("MDID") && form.fields.value(QStringLiteral("PDRQ")).isEmpty()) {
                set_tag_of(w, box->currentText());  // not dispatched to a store: the box keeps what it showed
                break;
            }
            if (is_id(value))
                show_record_in_combo(box->objectName() == QStringLiteral("派单组合框")
                                         ? QStringLiteral("mdxx")
                                         : QString::fromLatin1(column == QLatin1String("ZHID")     ? "kjkm"
                                                               : column == QLatin1String("KFID")   ? "kfsj"
                                                               : column == QLatin1String("JSDWID") ? "khsj"
                                                                                                   : "ygsj"),
                                     box, value);
            else
                box->setCurrentIndex(-1);
            set_tag_of(w, box->currentText());
            break;
        }
        case Kind::Check:
            static_cast<QCheckBox*>(w)->setChecked(column == QLatin1String("ZDSX") ? value == QStringLiteral("真")
                                                                                    : value == QLatin1String("1"));
            break;
        }
    }
    for (const auto& code : kCodeBoxes)
        set_tag_of(control(QString::fromUtf16(code.control)), form.fields.value(QLatin1String(code.id_column)));
    setWindowTitle(g_repair_order_kind_info[0] + QStringLiteral("   制单：") + form.field("ZDYG"));
    set_tag_of(combo(QStringLiteral("工单状态组合框")), form.field("HHZT"));

    staff_->setRowCount(1);
    for (const OrderStaffRow& s : form.staff) {
        const int row = staff_->append_row();
        staff_->set_row_texts(row, {read_field_by_key(QStringLiteral("ygsj"), QStringLiteral("BH"), s.staff_id), s.name,
                                    s.commission, s.other_commission, s.staff_id});
    }
    if (staff_->rowCount() > 1) {
        staff_->set_read_only(1, 0, staff_->last_row(), 1, true);
        staff_->set_read_only(1, 2, staff_->last_row(), 3, false);
    }
    g_loaded_staff_text = form.loaded_staff_text;
    refill_staff_combo();
    show_record_in_combo(QStringLiteral("ygsj"), combo(QStringLiteral("员工组合框")), form.field("YJYGID"));

    other_fees_->setRowCount(1);
    for (const OrderOtherFee& fee : form.other_fees) {
        const int row = other_fees_->append_row();
        other_fees_->set_row_texts(row, {fee.name, fee.amount});
        other_fees_->set_read_only(row, 0, row, 1, false);
    }
    parameters_->setRowCount(1);
    for (const auto& [item, content] : form.parameters) {
        const int row = parameters_->append_row();
        parameters_->set_row_texts(row, {item, content});
        parameters_->set_read_only(row, 0, row, 1, false);
    }

    load_detail_lines(QStringLiteral("1"), *parts_, g_repair_order_id, 0, g_order_line_fields, g_repair_order_audit_state);
    g_order_position = document_position(kind_id(g_repair_order_kind_info), g_repair_order_id);
    tag_ = kEdit;

    // Locking cells fires the grids' change handlers: still filling, so that
    // showing an order runs no fee or commission rule.
    fill_fee_subjects();
    if (g_repair_order_audit_state == QLatin1String("3")) {
        audit_stamp_->show();
        audit_stamp_->raise();
        apply_repair_order_rights(QStringLiteral("审核"));
    } else {
        audit_stamp_->hide();
        apply_repair_order_rights(QString());
    }
    filling_ = was;
}

bool RepairOrderWindow::settle_unsaved_changes()
{
    if (g_repair_order_modified != 1 || g_repair_order_audit_state == QLatin1String("3"))
        return true;
    const std::optional<bool> answer = ask_yes_no_cancel(QStringLiteral("内容已改变，是否保存？"), QString(), this);
    if (!answer)
        return false;
    if (!*answer) {
        g_repair_order_modified = 0;
        return true;
    }
    const bool saved = save_order();
    hide_overlay();
    return saved;
}

bool RepairOrderWindow::step_order(DocumentStep step)
{
    if (!settle_unsaved_changes())
        return false;
    DocumentPlace place{kind_id(g_repair_order_kind_info), tag_ == kNew ? QString() : g_repair_order_id,
                        g_order_position};
    if (!place.step(step))
        return false;
    filling_ = true;
    const bool loaded = load_repair_order(place.document_id);
    filling_ = false;
    if (loaded) {
        g_repair_order_modified = 0;
        apply_warranty_choice(true);
        g_repair_order_modified = 0;
    }
    return loaded;
}

void RepairOrderWindow::find_order_by_number()
{
    const std::optional<QString> answer = ask_input(QStringLiteral("请输入唯一的编号"), QStringLiteral("查询"), QString(), false, this);
    if (!answer || without_blanks(*answer).isEmpty())
        return;
    const QString id = find_order_id_by_number(kind_id(g_repair_order_kind_info), *answer);
    if (id.isEmpty()) {
        show_message(QStringLiteral("\r\n输入的不是唯一的编号信息！"), QStringLiteral("输入错误！"));
        return;
    }
    if (!settle_unsaved_changes())
        return;
    g_repair_order_id = id;
    reopen_as(kEdit);
}

void RepairOrderWindow::set_customer_lock(bool name_locked, bool phones_locked)
{
    const auto lock = [](QLineEdit* box, bool locked) {
        box->setReadOnly(locked);
        QPalette p = box->palette();
        p.setColor(QPalette::Base, locked ? kLockedTint : QColor(255, 255, 255));
        box->setPalette(p);
    };
    lock(edit(QStringLiteral("客户名称编辑框1")), name_locked);
    lock(edit(QStringLiteral("电话编辑框")), phones_locked);
    lock(edit(QStringLiteral("手机编辑框")), phones_locked);
}

void RepairOrderWindow::apply_repair_order_rights(const QString& mode)
{
    OrderLockInput input;
    input.audited = mode == QStringLiteral("审核");
    input.tag = tag_;
    input.customer_id = g_order_customer_id;
    input.finish_time = edit(QStringLiteral("完工时间编辑框"))->text();
    input.handler_locked = setting_is_on(QStringLiteral("9997_04"));
    input.batch_settled = !g_repair_order_id.isEmpty()
                          && read_field_by_key(QStringLiteral("wxsj"), QStringLiteral("JSLB"), g_repair_order_id)
                                 == QStringLiteral("厂家结算");
    locks_ = decide_order_locks(input, [](const QString& code) { return check_right(code, false); });

    for (int page = 0; page < 6; ++page)
        pages_->setTabEnabled(page, locks_.page_enabled[page]);
    dispatch_pages_->setTabVisible(0, false);
    dispatch_pages_->setCurrentIndex(1);
    g_order_list_condition = QStringLiteral(" where KID ='") + kind_id(g_repair_order_kind_info) + QLatin1Char('\'');
    if (locks_.current_page >= 0)
        pages_->setCurrentIndex(locks_.current_page);
    for (auto it = locks_.enabled.cbegin(); it != locks_.enabled.cend(); ++it) {
        if (QWidget* w = control(it.key()))
            w->setEnabled(it.value());
    }
    actions_.value(QStringLiteral("缺件申请"))->setEnabled(locks_.shortage_request);
    lock_parts_cells();
    if (other_fees_->rowCount() > 1)
        other_fees_->set_read_only(1, 0, other_fees_->last_row(), 1, !locks_.other_fees_editable);
    if (fee_total_->rowCount() > 1)
        fee_total_->set_read_only(1, 2, fee_total_->last_row(), 2,
                                  !locks_.enabled.value(QStringLiteral("高级表格_合计"), !input.audited));
    set_customer_lock(locks_.customer_name_locked, locks_.phones_locked);
    control(QStringLiteral("选择客户超级按钮"))->setVisible(locks_.customer_picker_visible);
    second_bar_->actions().at(2)->setEnabled(locks_.customer_edit_enabled);
}

int RepairOrderWindow::field_column(const QString& field) const
{
    return g_order_line_fields.indexOf(field);
}

int RepairOrderWindow::line_state_column() const
{
    const int column = field_column(QStringLiteral("ZT"));
    return column < 0 ? 0 : column;
}

QString RepairOrderWindow::row_state(int row) const
{
    const int column = field_column(QStringLiteral("ZT"));
    return column < 0 ? QString() : parts_->cell_text(row, column);
}

void RepairOrderWindow::lock_parts_cells()
{
    const bool was = filling_;
    filling_ = true;
    const int last = parts_->last_column();
    for (int row = 1; row < parts_->rowCount(); ++row) {
        parts_->set_read_only(row, 0, row, last, true);
        if (locks_.parts == PartsInput::None || row_state(row) == QString::fromUtf16(kLineConfirmed))
            continue;
        for (const char* field : {"SL", "DJ", "JE", "JJRK"}) {
            const int c = field_column(QLatin1String(field));
            if (c > 0)
                parts_->set_read_only(row, c, row, c, false);
        }
        if (parts_->cell_text(row, last).isEmpty())
            parts_->set_read_only(row, 1, row, 1, false);
    }
    filling_ = was;
}

// ---------------------------------------------------------------- frame

void RepairOrderWindow::reopen_as(const QString& tag)
{
    tag_ = tag;
    open_repair_order_form();
}

void RepairOrderWindow::hide_overlay()
{
    overlay_->hide();
}

bool RepairOrderWindow::save_order()
{
    overlay_->setGeometry(0, 0, width(), height());
    overlay_->show();
    overlay_->raise();
    RepairOrderForm form = collect_form();
    const bool saved = save_repair_order(form);
    // The number saved, or offered: another copy may have taken the one shown.
    if (form.field("BH") != edit(QStringLiteral("单号编辑框"))->text())
        edit(QStringLiteral("单号编辑框"))->setText(form.field("BH"));
    if (!saved) {
        show_amounts(form);
        if (form.page_to_show >= 0)
            pages_->setCurrentIndex(form.page_to_show);
        return false;
    }
    g_repair_order_modified = 0;
    return true;
}

void RepairOrderWindow::run_order_nav_toolbar(int index)
{
    switch (index) {
    case 1:
        if (!settle_unsaved_changes())
            return;
        g_repair_order_id.clear();
        reopen_as(kNew);
        break;
    case 3:
        step_order(DocumentStep::Previous);
        break;
    case 4:
        step_order(DocumentStep::Next);
        break;
    case 23:
        close();
        break;
    default:
        break;
    }
}

void RepairOrderWindow::run_order_action_toolbar(int index)
{
    if (index == 0) {
        print_repair_order();
    } else if (index == 2) {
        save_order_with_habits();
        return;
    } else if (index == 3) {
        RepairOrderForm form = collect_form();
        const AuditOutcome outcome = audit_repair_order(form);
        if (outcome.done) {
            reopen_as(kEdit);
        } else {
            show_amounts(form);
            if (outcome.page_to_show >= 0)
                pages_->setCurrentIndex(outcome.page_to_show);
            if (form.order_id != g_repair_order_id || form.mode != tag_) {
                // The audit saved the changes first.
                g_repair_order_id = form.order_id;
                if (!form.order_id.isEmpty())
                    reopen_as(kEdit);
            }
        }
    }
    hide_overlay();
}

bool RepairOrderWindow::save_order_with_habits()
{
    if (!save_order()) {
        hide_overlay();
        return false;
    }
    if (g_rework_pending == 1) {
        g_rework_pending = 0;
        hide_overlay();
        done(QDialog::Accepted);
        return true;
    }
    if (actions_.value(QStringLiteral("习惯:保存后新建"))->isChecked()) {
        g_repair_order_id.clear();
        reopen_as(kNew);
    } else if (actions_.value(QStringLiteral("习惯:保存后关闭"))->isChecked()) {
        hide_overlay();
        done(QDialog::Accepted);
        return true;
    } else {
        reopen_as(kEdit);
    }
    hide_overlay();
    return true;
}

void RepairOrderWindow::save_then_new_order()
{
    if (save_order()) {
        g_rework_pending = 0;
        g_repair_order_id.clear();
        reopen_as(kNew);
    }
    hide_overlay();
}

void RepairOrderWindow::save_and_copy_repair_order()
{
    if (without_blanks(edit(QStringLiteral("机号编辑框"))->text()).isEmpty()
        && !ask_question(QStringLiteral("机号为空，是否继续保存?"), QString(), QuestionButtons::YesNo, this))
        return;
    if (!save_order()) {
        hide_overlay();
        return;
    }
    g_rework_pending = 0;
    const QString saved = g_repair_order_id;
    g_repair_order_id.clear();
    reopen_as(kNew);
    edit(QStringLiteral("单号编辑框"))->setText(next_document_number(kind_id(g_repair_order_kind_info)));
    show_repair_history(QStringLiteral("ID = ? and KID = ?"), {saved, kind_id(g_repair_order_kind_info)});
    if (side_list_->topLevelItemCount() == 0) {
        show_message(QStringLiteral("复制失败！"));
        hide_overlay();
        done(QDialog::Rejected);
        return;
    }
    side_list_->setCurrentItem(side_list_->topLevelItem(0));
    fill_customer_fields(QStringLiteral("wxsj"), saved, 1);
    select_item_beginning(combo(QStringLiteral("工单状态组合框")), QStringLiteral("待修"));
    edit(QStringLiteral("机号编辑框"))->clear();
    edit(QStringLiteral("机号2编辑框"))->clear();
    side_list_->clear();
    hide_overlay();
}

void RepairOrderWindow::toggle_save_then_new()
{
    QAction* then_new = actions_.value(QStringLiteral("习惯:保存后新建"));
    QAction* then_close = actions_.value(QStringLiteral("习惯:保存后关闭"));
    if (then_new->isChecked()) {
        then_new->setChecked(false);
        then_close->setChecked(true);
        write_ini(g_config_path, QStringLiteral("单据操作_维修"), QStringLiteral("新增"), QStringLiteral("关闭"));
    } else {
        then_new->setChecked(true);
        then_close->setChecked(false);
        write_ini(g_config_path, QStringLiteral("单据操作_维修"), QStringLiteral("新增"), kNew);
    }
}

void RepairOrderWindow::toggle_save_then_close()
{
    QAction* then_new = actions_.value(QStringLiteral("习惯:保存后新建"));
    QAction* then_close = actions_.value(QStringLiteral("习惯:保存后关闭"));
    if (then_close->isChecked()) {
        then_close->setChecked(false);
        write_ini(g_config_path, QStringLiteral("单据操作_维修"), QStringLiteral("新增"), QString());
    } else {
        then_close->setChecked(true);
        then_new->setChecked(false);
        write_ini(g_config_path, QStringLiteral("单据操作_维修"), QStringLiteral("新增"), QStringLiteral("关闭"));
    }
}

void RepairOrderWindow::toggle_save_before_print()
{
    QAction* a = actions_.value(QStringLiteral("打印时保存"));
    a->setChecked(!a->isChecked());
    write_ini(g_config_path, QStringLiteral("安装维修"), QStringLiteral("打印保存"),
              a->isChecked() ? QStringLiteral("真") : QStringLiteral("假"));
}

void RepairOrderWindow::remember_print_template()
{
    QComboBox* box = combo(QStringLiteral("打印组合框"));
    write_ini(g_config_path, QStringLiteral("打印选项"), QStringLiteral("维修打印"), box->currentData().toString());
}

bool RepairOrderWindow::confirm_order_form_close()
{
    if (overlay_->isVisibleTo(this))
        return false;
    const bool audited = g_repair_order_audit_state == QLatin1String("3");
    // An audited order keeps only its remark: ask when that was changed.
    const bool remark_changed = audited && edit(QStringLiteral("备注编辑框"))->text() != tag_of(edit(QStringLiteral("备注编辑框")));
    if ((g_repair_order_modified == 1 && !audited) || remark_changed) {
        const std::optional<bool> answer = ask_yes_no_cancel(QStringLiteral("内容已改变，是否保存？"), QString(), this);
        if (!answer)
            return false;
        if (*answer) {
            const bool saved = save_order();
            hide_overlay();
            return saved;
        }
    }
    return true;
}

void RepairOrderWindow::show_fee_boxes_for_tab(int page)
{
    const bool on_first = setting_is_on(QStringLiteral("9997_09"));
    fee_boxes_->hide();
    for (const char16_t* name : {u"应付金额编辑框", u"检查费编辑框", u"标签33", u"标签53"})
        control(QString::fromUtf16(name))->hide();
    const bool show = (on_first && page == PageFeedback) || (!on_first && page == PageSettlement);
    if (!show)
        return;
    QBoxLayout* target = on_first ? feedback_fee_row_ : money_fee_row_;
    target->addWidget(fee_boxes_);
    for (const char16_t* name : {u"应付金额编辑框", u"检查费编辑框", u"标签33", u"标签53"})
        control(QString::fromUtf16(name))->show();
    fee_boxes_->show();
}

void RepairOrderWindow::fill_order_time(QLineEdit* box)
{
    const bool date_only = box->objectName() == QStringLiteral("购机时间编辑框");
    box->setText(date_to_text(g_business_date, date_only ? 0 : 2));
    if (box->objectName() == QStringLiteral("完工时间编辑框") || box->objectName() == QStringLiteral("发件时间编辑框"))
        g_repair_order_modified = 1;
}

void RepairOrderWindow::apply_status_from_date_field(QLineEdit* box)
{
    QString column;
    if (box->objectName() == QStringLiteral("派工时间编辑框"))
        column = QStringLiteral("PGRQ");
    else if (box->objectName() == QStringLiteral("完工时间编辑框"))
        column = QStringLiteral("WGRQ");
    else if (box->objectName() == QStringLiteral("发件时间编辑框"))
        column = QStringLiteral("FJRQ");
    QComboBox* states = combo(QStringLiteral("工单状态组合框"));
    QStringList items;
    for (int i = 0; i < states->count(); ++i)
        items.append(states->itemText(i));
    states->setCurrentIndex(status_from_date_field(column, box->text(), items, states->currentIndex()));
}

// ---------------------------------------------------------------- print and shortage

bool RepairOrderWindow::print_repair_order()
{
    const QString right = QStringLiteral("913108");
    if (!check_right(right, false))
        return false;
    QComboBox* templates = combo(QStringLiteral("打印组合框"));
    if (templates->currentIndex() < 0) {
        show_message(QStringLiteral("选择报表名称！"));
        return false;
    }
    if (actions_.value(QStringLiteral("打印时保存"))->isChecked() && g_repair_order_modified == 1) {
        if (!save_order()) {
            hide_overlay();
            return false;
        }
        reopen_as(kEdit);
        hide_overlay();
    } else if (tag_ == kNew) {
        show_message(QStringLiteral("请先保存数据！"));
        return false;
    }
    static TemplateTable table;
    if (!print_with_right(right, templates->currentData().toString(), templates->currentText(), g_repair_order_id,
                          QString(), table))
        return false;
    write_operation_log(QStringLiteral("打印{") + edit(QStringLiteral("单号编辑框"))->text() + QStringLiteral("}：")
                            + templates->currentText(),
                        g_repair_order_id);
    return true;
}

void RepairOrderWindow::design_order_template()
{
    if (!check_right(QStringLiteral("913108"), false))
        return;
    open_print_template_designer(QStringLiteral("913108"), combo(QStringLiteral("打印组合框"))->currentData().toString());
}

void RepairOrderWindow::request_missing_parts()
{
    if (tag_ == kNew) {
        show_message(QStringLiteral("请先保存!"));
        return;
    }
    g_shortage_source_order_id = g_repair_order_id;
    g_stock_doc_kind = QStringLiteral("qjsq");
    g_stock_doc_id.clear();
    open_window(QStringLiteral("StockDocumentWindow"), WindowMode::Modal, kNew);
}

// ---------------------------------------------------------------- parts

void RepairOrderWindow::pick_part_for_order()
{
    const int row = parts_->currentRow();
    const int column = parts_->currentColumn();
    if (g_repair_order_audit_state == QLatin1String("3") || locks_.parts == PartsInput::None || row < 1
        || column < 0 || column >= g_order_line_fields.size() || row_state(row) == QString::fromUtf16(kLineConfirmed))
        return;
    const QString field = g_order_line_fields.value(column);
    if (field == QLatin1String("BH") || field == QLatin1String("MC") || field == QLatin1String("XH")
        || field == QLatin1String("PJCB")) {
        if (combo(QStringLiteral("库房组合框"))->currentIndex() < 0) {
            show_message(QStringLiteral("请选择库房!"));
            return;
        }
        if (combo(QStringLiteral("员工组合框"))->currentIndex() < 0) {
            show_message(QStringLiteral("请先派工， 再选择员工!"));
            return;
        }
        g_picker_quantity_mode.clear();
        g_picker_filter_1 = item_id(combo(QStringLiteral("员工组合框")));
        g_picker_fill_grid = 1;
        open_window(QStringLiteral("PickerDialog"), WindowMode::Modal, QStringLiteral("pjsj"));
        look_up_typed_part();
    } else if (field == QLatin1String("DJ")) {
        choose_part_price(QString(), balloon_, 1, item_id(combo(QStringLiteral("往来单位组合框"))),
                          parts_->cell_text(row, parts_->last_column()), kind_id(g_repair_order_kind_info),
                          item_id(combo(QStringLiteral("库房组合框"))));
    } else if (field == QLatin1String("ZT")) {
        const QStringList offered = line_states_offered(row);
        if (offered.isEmpty())
            return;
        QMenu menu(this);
        for (const QString& state : offered)
            menu.addAction(state);
        if (QAction* chosen = menu.exec(QCursor::pos()))
            choose_line_state(row, chosen->text());
    }
}

void RepairOrderWindow::look_up_typed_part()
{
    if (filling_)
        return;
    const int row = parts_->currentRow();
    if (parts_->currentColumn() == 1 && g_order_line_fields.size() > 2 && row >= 1) {
        const QString typed = parts_->cell_text(row, 1);
        if (typed.isEmpty() || parts_->cell_text(row, parts_->last_column()) == typed)
            return;
        if (combo(QStringLiteral("员工组合框"))->currentIndex() < 0) {
            show_message(QStringLiteral("请先派工， 再选择员工!"));
            return;
        }
        if (combo(QStringLiteral("库房组合框"))->currentIndex() < 0) {
            show_message(QStringLiteral("请先选择库房!"));
            return;
        }
        const QString field = g_order_line_fields.value(1);
        if (!g_database.table_has_column(QStringLiteral("pjsj"), field))
            return;
        RecordSet rs;
        if (rs.open(QStringLiteral("select ID from pjsj where %1=? order by ID limit 1").arg(field), {typed}) && rs.next())
            put_part_into_order_grid(rs.text(0));
        return;
    }
    put_part_into_order_grid(QString());
}

void RepairOrderWindow::put_part_into_order_grid(const QString& part_id)
{
    const bool was = filling_;
    filling_ = true;
    if (!part_id.isEmpty()) {
        RecordSet rs;
        if (!rs.open(QStringLiteral("select ID from pjsj where ID=?"), {part_id})) {
            show_db_error(QStringLiteral("pjsj"), QStringLiteral("数据查询出错啦！"));
        } else if (rs.rewind_and_count() == 1 && rs.next()) {
            const int target = std::max(1, parts_->currentRow());
            if (target > parts_->last_row())
                parts_->append_row();
            const int put = fill_part_row(g_order_line_fields, *parts_, rs.text(0), QString(), target,
                                          item_id(combo(QStringLiteral("往来单位组合框"))),
                                          kind_id(g_repair_order_kind_info));
            const int row = parts_->currentRow();
            if (put && row >= 1) {
                const QString state = setting_is_on(QStringLiteral("9997_03")) ? QString::fromUtf16(kLinePending)
                                                                               : QString::fromUtf16(kLineUsed);
                if (field_column(QStringLiteral("ZT")) > 0)
                    parts_->set_cell_text(row, field_column(QStringLiteral("ZT")), state);
                if (field_column(QStringLiteral("SL")) > 0)
                    parts_->setCurrentCell(row, field_column(QStringLiteral("SL")));
                g_repair_order_modified = 1;
                lock_parts_cells();
            }
            parts_->setFocus();
        }
    }
    QApplication::processEvents();
    recompute_parts();
    filling_ = was;
}

void RepairOrderWindow::recompute_parts()
{
    const bool was = filling_;
    filling_ = true;
    const int sl = field_column(QStringLiteral("SL"));
    const int dj = field_column(QStringLiteral("DJ"));
    const int je = field_column(QStringLiteral("JE"));
    double total = 0;
    for (int row = 1; row < parts_->rowCount(); ++row) {
        if (parts_->cell_text(row, parts_->last_column()).isEmpty())
            continue;
        const QString state = row_state(row);
        if (state != QString::fromUtf16(kLineUsed) && state != QString::fromUtf16(kLineConfirmed))
            continue;
        if (sl > 0 && dj > 0 && je > 0) {
            const double amount = text_to_number(parts_->cell_text(row, sl)) * text_to_number(parts_->cell_text(row, dj));
            parts_->set_cell_text(row, je, money_text(amount));
            total += text_to_number(parts_->cell_text(row, je));
        }
        parts_->set_cell_text(row, 0, QString::number(row));
    }
    filling_ = was;
    edit(QStringLiteral("材料费编辑框"))->setText(money_text(total));
    if (!filling_)
        recalc_order_fees();
}

void RepairOrderWindow::handle_parts_grid_key(int key)
{
    const int row = parts_->currentRow();
    if (g_repair_order_audit_state == QLatin1String("3") || locks_.parts == PartsInput::None || row < 1
        || parts_->currentColumn() >= g_order_line_fields.size() || row_state(row) == QString::fromUtf16(kLineConfirmed))
        return;
    const bool was = filling_;
    filling_ = true;
    if (key == 46) {
        clear_grid_row(parts_, row);
        const int jj = field_column(QStringLiteral("JJRK"));
        if (jj > 0)
            parts_->set_checked(row, jj, false);
        g_repair_order_modified = 1;
    } else if (row == parts_->last_row()) {
        parts_->append_row();
        lock_parts_cells();
    }
    filling_ = was;
}

void RepairOrderWindow::run_price_link(const QString& link)
{
    WaitCursor wait;
    const int dj = field_column(QStringLiteral("DJ"));
    if (dj <= 0)
        return;
    const bool was = filling_;
    filling_ = true;
    const QString kind = kind_id(g_repair_order_kind_info);
    const QString partner = item_id(combo(QStringLiteral("往来单位组合框")));
    const QString warehouse = item_id(combo(QStringLiteral("库房组合框")));
    const int last = parts_->last_column();
    if (link == QStringLiteral("刷新全部单价")) {
        const QString name = chosen_price_name(kind);
        for (int row = 1; row < parts_->rowCount(); ++row) {
            const QString part = parts_->cell_text(row, last);
            parts_->set_cell_text(row, dj, part.isEmpty() ? QString()
                                                         : choose_part_price(name, nullptr, 0, partner, part, kind, warehouse));
        }
    } else {
        const int row = parts_->currentRow();
        if (row >= 1)
            parts_->set_cell_text(row, dj, choose_part_price(link, nullptr, 0, partner, parts_->cell_text(row, last), kind,
                                                             warehouse));
        write_ini(g_config_path, QStringLiteral("单价名称"), kind, link);
    }
    g_repair_order_modified = 1;
    filling_ = was;
}

QStringList RepairOrderWindow::line_states_offered(int row) const
{
    const QString state = row_state(row);
    if (g_repair_order_audit_state == QLatin1String("3") || locks_.parts == PartsInput::None
        || parts_->cell_text(row, parts_->last_column()).isEmpty()
        || (state != QString::fromUtf16(kLinePending) && state != QString::fromUtf16(kLineUsed)))
        return {};
    return {QString::fromUtf16(kLinePending), QString::fromUtf16(kLineUsed)};
}

void RepairOrderWindow::choose_line_state(int row, const QString& state)
{
    if (!line_states_offered(row).contains(state))
        return;
    const bool was = filling_;
    filling_ = true;
    parts_->set_cell_text(row, line_state_column(), state);
    filling_ = was;
    g_repair_order_modified = 1;
    recompute_parts();
}

// ---------------------------------------------------------------- staff

namespace {

bool order_has_confirmed_line()
{
    if (g_repair_order_id.isEmpty())
        return false;
    RecordSet rs;
    return rs.open(QStringLiteral("select ID from wxmx where ZT='已确认' and KID='1' and DJID=? limit 1"),
                   {g_repair_order_id})
           && rs.next();
}

} // namespace

void RepairOrderWindow::pick_repairman()
{
    if (order_has_confirmed_line()) {
        if (staff_->currentColumn() <= 1)
            balloon_->show_text(QStringLiteral("配件已确认用件，不能更改维修员工！"), QCursor::pos());
        return;
    }
    WaitCursor wait;
    side_list_->clear();
    side_list_->setColumnCount(3);
    side_list_->setHeaderLabels({QString(), QStringLiteral("编号"), QStringLiteral("员工姓名")});
    side_list_->setColumnWidth(0, 40);
    side_list_->setColumnWidth(1, 90);
    side_list_->setColumnWidth(2, 190);
    side_pages_->setTabText(0, QStringLiteral("员工选择"));
    QString sql = QStringLiteral("select ID, BH, MC from ygsj where QXZID='真' and XS<>'真'");
    QVariantList values;
    for (int row = 1; row < staff_->rowCount(); ++row) {
        sql += QStringLiteral(" and ID<>?");
        values.append(staff_->cell_text(row, staff_->last_column()));
    }
    RecordSet rs;
    if (!rs.open(sql, values)) {
        show_db_error(QStringLiteral("ygsj"), QStringLiteral("数据查询出错啦"));
    } else {
        while (rs.next()) {
            auto* item = new QTreeWidgetItem(side_list_, {QString(), rs.text(1), rs.text(2)});
            item->setData(0, Qt::UserRole, rs.text(0));
        }
    }
    if (staff_->currentColumn() == 1 && staff_->currentRow() >= 1) {
        g_repair_order_modified = 1;
        remove_repairman(46);
    }
}

void RepairOrderWindow::choose_from_side_list(int index)
{
    if (index < 0)
        return;
    QTreeWidgetItem* item = side_list_->topLevelItem(index);
    if (!item)
        return;
    if (side_pages_->tabText(0) != QStringLiteral("员工选择")) {
        // History mode: the balloon offers the earlier order's data.
        side_list_->setCurrentItem(item);
        QString text = QStringLiteral("请选择：<br><br><hr color=red><br><a event=显示详细信息>显示详细信息</a>      ");
        if (!(text_to_number(g_order_customer_id) > 0.0000001 && tag_ == kEdit))
            text += QStringLiteral("<a event=填写接机信息>填写接机信息</a>      <a event=填写客户信息>填写客户信息</a><br>");
        balloon_->show_text(text, QCursor::pos());
        return;
    }
    const bool was = filling_;
    filling_ = true;
    const int row = staff_->append_row();
    staff_->set_row_texts(row, {item->text(1), item->text(2), QString(), QString(), item->data(0, Qt::UserRole).toString()});
    delete side_list_->takeTopLevelItem(index);
    staff_->set_read_only(1, 0, staff_->last_row(), 1, true);
    staff_->set_read_only(row, 2, row, 3, false);
    filling_ = was;
    edit(QStringLiteral("派工时间编辑框"))->setText(now_text());
    refill_staff_combo();
    combo(QStringLiteral("员工组合框"))->setCurrentIndex(0);
    apply_status_from_date_field(edit(QStringLiteral("派工时间编辑框")));
    g_repair_order_modified = 1;
    recalc_order_fees();
}

void RepairOrderWindow::remove_repairman(int key)
{
    const int row = staff_->currentRow();
    if (key != 46 || row < 1 || order_has_confirmed_line())
        return;
    if (!ask_question(QStringLiteral("确定移除维修员") + staff_->cell_text(row, 1) + QStringLiteral("吗？"), QString(),
                      QuestionButtons::YesNo, this))
        return;
    staff_->removeRow(row);
    refill_staff_combo();
    combo(QStringLiteral("员工组合框"))->setCurrentIndex(combo(QStringLiteral("员工组合框"))->count() ? 0 : -1);
    g_repair_order_modified = 1;
}

void RepairOrderWindow::refill_staff_combo()
{
    QComboBox* box = combo(QStringLiteral("员工组合框"));
    const int index = box->currentIndex();
    const bool was = box->blockSignals(true);
    box->clear();
    for (int row = 1; row < staff_->rowCount(); ++row)
        box->addItem(staff_->cell_text(row, 1), staff_->cell_text(row, staff_->last_column()));
    box->setCurrentIndex(index < box->count() ? index : -1);
    box->blockSignals(was);
}

void RepairOrderWindow::remember_staff_cell(int row, int column)
{
    if (row > 0 && column > 0)
        set_tag_of(staff_, staff_->cell_text(row, column));
}

void RepairOrderWindow::note_commission_edit(int row, int column)
{
    if (row < 1)
        return;
    const QString text = staff_->cell_text(row, column);
    if (text != tag_of(staff_) && !text.isEmpty()) {
        check(QStringLiteral("选择框_自动提成"))->setChecked(false);
        g_repair_order_modified = 1;
    }
}

// ---------------------------------------------------------------- customer and history

void RepairOrderWindow::fill_customer_fields(const QString& table, const QString& id, int appliance)
{
    const bool from_order = table == QLatin1String("wxsj");
    if (!from_order && table != QLatin1String("khsj"))
        return;
    RecordSet rs;
    if (!rs.open(QStringLiteral("select * from %1 where ID=?").arg(table), {id})) {
        show_db_error(table, QStringLiteral("数据查询出错啦！"));
        return;
    }
    if (!rs.next())
        return;
    const bool was = filling_;
    filling_ = true;
    edit(QStringLiteral("客户名称编辑框1"))->setText(rs.text(from_order ? "KHXM" : "MC"));
    g_order_customer_id = rs.text(from_order ? "DWID" : "ID");
    combo(QStringLiteral("组合框客户类型"))->setEditText(rs.text(from_order ? "KHLX" : "DJ"));
    edit(QStringLiteral("电话编辑框"))->setText(rs.text(QStringLiteral("GDDH")));
    edit(QStringLiteral("手机编辑框"))->setText(rs.text(QStringLiteral("YDDH")));
    combo(QStringLiteral("地址组合框"))->setEditText(rs.text(QStringLiteral("LXDZ")));
    combo(QStringLiteral("单据类型组合框"))->setEditText(from_order ? rs.text(QStringLiteral("DJLX")) : QString());
    if (from_order && appliance == 1) {
        const auto text = [&](const char* column) { return rs.text(QLatin1String(column)); };
        edit(QStringLiteral("厂派编号编辑框"))->setText(text("CPBH"));
        edit(QStringLiteral("编辑框品牌"))->setText(text("DQPP"));
        edit(QStringLiteral("品牌号编辑框"))->setText(text("PPBH"));
        set_tag_of(edit(QStringLiteral("品牌号编辑框")), text("PPID"));
        edit(QStringLiteral("编辑框类别"))->setText(text("DQLB"));
        edit(QStringLiteral("类别号编辑框"))->setText(text("LBBH"));
        set_tag_of(edit(QStringLiteral("类别号编辑框")), text("LBID"));
        edit(QStringLiteral("编辑框型号"))->setText(text("DQXH"));
        edit(QStringLiteral("型号号编辑框"))->setText(text("XHBH"));
        set_tag_of(edit(QStringLiteral("型号号编辑框")), text("XHID"));
        combo(QStringLiteral("购买商店组合框"))->setEditText(text("GMSD"));
        edit(QStringLiteral("购机时间编辑框"))->setText(text("GJRQ").isEmpty() ? kZeroTime : text("GJRQ"));
        edit(QStringLiteral("发票号码编辑框"))->setText(text("FPHM"));
        edit(QStringLiteral("机号编辑框"))->setText(text("JH1"));
        edit(QStringLiteral("机号2编辑框"))->setText(text("JH2"));
        set_combo_text(combo(QStringLiteral("保修组合框")), text("BX"));
        edit(QStringLiteral("保修卡号编辑框"))->setText(text("BXKH"));
        combo(QStringLiteral("信息来源组合框"))->setEditText(text("XXLY"));
        edit(QStringLiteral("附件编辑框"))->setText(text("FJ"));
        combo(QStringLiteral("机器外观组合框1"))->setEditText(text("JQWG"));
    }
    filling_ = was;
}

void RepairOrderWindow::show_repair_history(const QString& condition, const QVariantList& values)
{
    WaitCursor wait;
    side_pages_->setTabText(0, QStringLiteral("维修历史"));
    side_list_->clear();
    side_list_->setColumnCount(12);
    side_list_->setHeaderLabels({QString(), QStringLiteral("工单编号"), QStringLiteral("客户姓名"), QStringLiteral("维修措施"),
                                 QStringLiteral("类别"), QStringLiteral("品牌"), QStringLiteral("型号"), QStringLiteral("机号1"),
                                 QStringLiteral("机号2"), QStringLiteral("维修员姓名"), QStringLiteral("报修故障"), QString()});
    const int widths[] = {20, 90, 90, 90, 80, 80, 80, 80, 80, 80, 100, 0};
    for (int c = 0; c < 12; ++c)
        side_list_->setColumnWidth(c, widths[c]);
    side_list_->setColumnHidden(11, true);
    RecordSet rs;
    if (!rs.open(QStringLiteral("select ID, BH, KHXM, WXCS, DQLB, DQPP, DQXH, JH1, JH2, WXYXM, BXGZ from wxsj where ")
                     + condition + QStringLiteral(" limit 1000"),
                 values)) {
        show_db_error(QStringLiteral("wxsj"), QString());
        return;
    }
    QList<QTreeWidgetItem*> items;
    items.reserve(1000);
    while (rs.next()) {
        QStringList texts;
        texts.reserve(12);
        texts.append(QString());
        for (int c = 1; c <= 10; ++c)
            texts.append(rs.text(c));
        const QString id = rs.text(0);
        texts.append(id);
        auto* item = new QTreeWidgetItem(texts);
        item->setData(0, Qt::UserRole, id);
        items.append(item);
    }
    side_list_->addTopLevelItems(items);
}

// ---------------------------------------------------------------- fees

bool RepairOrderWindow::multi_fee_state() const
{
    return is_multi_fee_state(collect_form());
}

void RepairOrderWindow::recalc_order_fees()
{
    RepairOrderForm form = collect_form();
    ::recalc_order_fees(form, check(QStringLiteral("选择框_本次结算"))->isChecked());
    show_amounts(form);
}

void RepairOrderWindow::apply_warranty_choice(bool shown_as_stored)
{
    RepairOrderForm form = collect_form();
    if (shown_as_stored)
        show_stored_fee_rows(form);
    else
        ::apply_warranty_choice(form, check(QStringLiteral("选择框_本次结算"))->isChecked());
    show_amounts(form);
    QLineEdit* charge = edit(QStringLiteral("应付金额编辑框"));
    const bool multi = is_multi_fee_state(form);
    charge->setReadOnly(multi);
    if (multi)
        charge->setValidator(nullptr);
    else if (!charge->validator())
        charge->setValidator(new QDoubleValidator(charge));
}

void RepairOrderWindow::settle_in_full_clicked()
{
    const bool on = check(QStringLiteral("选择框_本次结算"))->isChecked();
    set_settle_in_full_habit(on);
    edit(QStringLiteral("本次结算编辑框"))->setEnabled(!on);
    if (on)
        edit(QStringLiteral("本次结算编辑框"))->setText(edit(QStringLiteral("应付金额编辑框"))->text());
}

// ---------------------------------------------------------------- the form as data

RepairOrderForm RepairOrderWindow::collect_form() const
{
    RepairOrderForm form;
    form.mode = tag_;
    form.order_id = tag_ == kNew ? QString() : g_repair_order_id;
    form.kind = g_repair_order_kind_info;
    form.audit_state = g_repair_order_audit_state;
    form.customer_id = g_order_customer_id;
    form.modified = g_repair_order_modified == 1;
    form.loaded_staff_text = g_loaded_staff_text;
    form.line_fields = g_order_line_fields;
    for (const auto& b : kBound) {
        const QString column = QLatin1String(b.column);
        QWidget* w = control(QString::fromUtf16(b.control));
        switch (b.kind) {
        case Kind::Edit:
            form.fields.insert(column, static_cast<QLineEdit*>(w)->text());
            break;
        case Kind::Combo: {
            auto* box = static_cast<QComboBox*>(w);
            form.fields.insert(column, box->isEditable() ? box->currentText()
                                                         : (box->currentIndex() < 0 ? QString() : box->currentText()));
            break;
        }
        case Kind::Record: {
            auto* box = static_cast<QComboBox*>(w);
            form.fields.insert(column, item_id(box));
            form.shown.insert(column, box->currentIndex() < 0 ? QString() : box->currentText());
            break;
        }
        case Kind::Check:
            if (column == QLatin1String("ZDSX"))
                form.fields.insert(column, static_cast<QCheckBox*>(w)->isChecked() ? QStringLiteral("真") : QStringLiteral("假"));
            break;
        }
        if (b.kind != Kind::Check)
            form.loaded.insert(column, tag_of(w));
    }
    for (const auto& code : kCodeBoxes)
        form.fields.insert(QLatin1String(code.id_column), tag_of(control(QString::fromUtf16(code.control))));

    const int last = parts_->last_column();
    const int jj = g_order_line_fields.indexOf(QStringLiteral("JJRK"));
    for (int row = 1; row < parts_->rowCount(); ++row) {
        const QString part = parts_->cell_text(row, last);
        if (part.isEmpty())
            continue;
        OrderPartRow r;
        r.part_id = part;
        for (int c = 1; c < last && c < g_order_line_fields.size(); ++c)
            r.cells.insert(g_order_line_fields[c], parts_->cell_text(row, c));
        r.old_part = jj > 0 && parts_->is_checked(row, jj);
        form.parts.append(r);
    }
    for (int row = 1; row < staff_->rowCount(); ++row)
        form.staff.append({staff_->cell_text(row, 4), staff_->cell_text(row, 1), staff_->cell_text(row, 2),
                           staff_->cell_text(row, 3)});
    for (int row = 1; row < fee_total_->rowCount(); ++row)
        form.fee_rows.append({fee_total_->cell_text(row, 3), fee_total_->cell_text(row, 1), fee_total_->cell_text(row, 2)});
    for (int row = 1; row < other_fees_->rowCount(); ++row)
        form.other_fees.append({other_fees_->cell_text(row, 0), other_fees_->cell_text(row, 1)});
    for (int row = 1; row < parameters_->rowCount(); ++row)
        form.parameters.append({parameters_->cell_text(row, 0), parameters_->cell_text(row, 1)});
    return form;
}

void RepairOrderWindow::show_amounts(const RepairOrderForm& form)
{
    const bool was = filling_;
    filling_ = true;
    for (const char* column : {"JCF", "CLF", "QTF", "HJJE", "BCJS"}) {
        for (const auto& b : kBound) {
            if (QLatin1String(b.column) == QLatin1String(column)) {
                QLineEdit* box = edit(QString::fromUtf16(b.control));
                const QString value = form.field(column);
                if (box->text() != value)
                    box->setText(value);
            }
        }
    }
    if (form.field("BX") != combo(QStringLiteral("保修组合框"))->currentText())
        set_combo_text(combo(QStringLiteral("保修组合框")), form.field("BX"));
    for (int i = 0; i < form.staff.size() && i + 1 < staff_->rowCount(); ++i) {
        staff_->set_cell_text(i + 1, 2, form.staff[i].commission);
        staff_->set_cell_text(i + 1, 3, form.staff[i].other_commission);
    }
    for (int i = 0; i < form.fee_rows.size() && i + 1 < fee_total_->rowCount(); ++i)
        fee_total_->set_cell_text(i + 1, 2, form.fee_rows[i].amount);
    // The amounts of the parts rows the save recomputed.
    const int je = field_column(QStringLiteral("JE"));
    if (je > 0) {
        int index = 0;
        for (int row = 1; row < parts_->rowCount() && index < form.parts.size(); ++row) {
            if (parts_->cell_text(row, parts_->last_column()).isEmpty())
                continue;
            const QString amount = form.parts[index++].cell("JE");
            if (!amount.isEmpty() && parts_->cell_text(row, je) != amount)
                parts_->set_cell_text(row, je, amount);
        }
    }
    filling_ = was;
}

// ---------------------------------------------------------------- registration

void register_repair_order_window()
{
    register_window(QStringLiteral("RepairOrderWindow"),
                    [](const WindowRequest& request) -> QWidget* { return new RepairOrderWindow(request.tag, request.owner); });
}
