// The repair order form's boxes and pages: the customer, appliance and fault
// boxes, the six pages under them, the dispatch and history side, and the
// pop-ups (fee panel, balloon, details box, overlay) laid over the form.

#include "repair_intake/repair_order_window.h"

#include "app_frame/balloon_tip.h"
#include "app_frame/light_combo.h"
#include "app_frame/data_grid.h"
#include "app_frame/figure_box.h"

#include <QBackingStore>
#include <QBoxLayout>
#include <QCheckBox>
#include <QComboBox>
#include <QFrame>
#include <QGridLayout>
#include <QGroupBox>
#include <QImage>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QSplitter>
#include <QTabWidget>
#include <QToolButton>
#include <QTreeWidget>

// Each control is made as a child of the form and entered in controls_ under its object name,
// which is also the key it is made with.
QLineEdit* RepairOrderWindow::add_edit(const QString& name)
{
    auto* e = new QLineEdit(this);
    e->setObjectName(name);
    controls_.insert(name, e);
    return e;
}

QComboBox* RepairOrderWindow::add_combo(const QString& name, bool editable)
{
    // The pop-up of each box is built when it is first opened.
    auto* c = new LightCombo(editable, 6, this);
    c->setObjectName(name);
    // With NoInsert, text typed into an editable box is never added to its list.
    c->setInsertPolicy(QComboBox::NoInsert);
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
    // Captions sit right-aligned, next to the box they name.
    l->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    controls_.insert(name, l);
    return l;
}

namespace {

// Rows of caption and box, two pairs to a row.
void add_pairs(QGridLayout* grid, const QList<QPair<QLabel*, QWidget*>>& pairs, int per_row = 2)
{
    int i = 0;
    for (const auto& [label, box] : pairs) {
        // Example: with per_row 2, pair 3 goes to row 1, with its label in column 2 and its box in
        // column 3. With per_row 1, every pair takes columns 0 and 1 of its own row.
        const int row = i / per_row;
        const int col = (i % per_row) * 2;
        grid->addWidget(label, row, col);
        grid->addWidget(box, row, col + 1);
        ++i;
    }
    // Only the box columns stretch, so captions keep their natural width.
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
    // The name edit and the picker share one widget, so together they fill the single box cell of
    // their pair. The edit takes the spare width.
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
    // The box is not editable, so the warranty can only be one of the four listed items.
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
    // The reported fault spans columns 1–3 of row 0. The other pairs sit in a nested grid spanning
    // all four columns of row 1.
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

// The pages are made as the form's children, so that their boxes take the
// form's font as they are made: a box moved under a parent of another font
// lays itself out again, and a combo builds its pop-up for the change.
void RepairOrderWindow::build_page(int page)
{
    switch (page) {
    case 0:
        // Page 0 must be built first, because it creates pages_ and every later page adds its tab
        // there. The tab order follows the order of the calls.
        pages_ = new QTabWidget(this);
        pages_->setObjectName(QStringLiteral("选择夹1"));
        controls_.insert(pages_->objectName(), pages_);
        build_feedback_page();
        break;
    case 1:
        build_parts_page();
        break;
    case 2:
        build_other_fees_page();
        break;
    case 3:
        build_parameters_page();
        break;
    case 4:
        build_hand_over_page();
        break;
    case 5:
        build_money_page();
        // The money boxes the form fills: a click or Tab into one selects the
        // figure, so the amount typed replaces it.
        for (const char* name : {"预算费用编辑框", "应付金额编辑框", "检查费编辑框", "本次结算编辑框", "优惠编辑框"})
            select_figure_on_entry(edit(QString::fromUtf8(name)));
        break;
    }
}

void RepairOrderWindow::build_feedback_page()
{
    // 0 服务反馈
    auto* feedback = new QWidget(this);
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
    // The fee boxes live in a holder of their own, placed in feedback_fee_row_. The money page
    // makes money_fee_row_ as the other holder the fee boxes can sit in.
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
    // The seven pairs fill rows 0–3, with row 3 half full, so the fee row goes in row 4 across all
    // four columns. The stretch on row 5 keeps everything packed at the top.
    fg->addLayout(feedback_fee_row_, 4, 0, 1, 4);
    fg->setRowStretch(5, 1);
    pages_->addTab(feedback, QStringLiteral(" 服务反馈 "));
}

void RepairOrderWindow::build_parts_page()
{
    // 1 材料及备件
    auto* parts_page = new QWidget(this);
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
    // The window receives the parts grid's events through its event filter, and the grid asks for
    // a custom context menu instead of the default one.
    parts_->installEventFilter(this);
    parts_->setContextMenuPolicy(Qt::CustomContextMenu);
    pl->addWidget(parts_, 1);
    pages_->addTab(parts_page, QStringLiteral("材料及备件"));
}

void RepairOrderWindow::build_other_fees_page()
{
    // 2 其它费支出
    auto* other_page = new QWidget(this);
    auto* ol = new QHBoxLayout(other_page);
    other_fees_ = new DataGrid(this);
    other_fees_->setObjectName(QStringLiteral("其它费高级表格"));
    controls_.insert(other_fees_->objectName(), other_fees_);
    ol->addWidget(other_fees_, 1);
    auto* ob = new QVBoxLayout;
    // Each button is made as a child of the form and registered under its name; this page's layout
    // only places it.
    for (const auto& [name, caption] : {std::pair{u"其它费新增超级按钮", u"新增"}, std::pair{u"其它费删除超级按钮", u"删除"}}) {
        auto* b = new QPushButton(QString::fromUtf16(caption), this);
        b->setObjectName(QString::fromUtf16(name));
        controls_.insert(b->objectName(), b);
        ob->addWidget(b);
    }
    ob->addStretch(1);
    ol->addLayout(ob);
    pages_->addTab(other_page, QStringLiteral("其它费支出"));
}

void RepairOrderWindow::build_parameters_page()
{
    // 3 参数
    auto* param_page = new QWidget(this);
    auto* ql = new QVBoxLayout(param_page);
    parameters_ = new DataGrid(this);
    parameters_->setObjectName(QStringLiteral("高级表格3"));
    controls_.insert(parameters_->objectName(), parameters_);
    ql->addWidget(parameters_);
    pages_->addTab(param_page, QStringLiteral("参数"));
}

void RepairOrderWindow::build_hand_over_page()
{
    // 4 发件信息
    auto* out_page = new QWidget(this);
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
    // The five pairs fill rows 0–2. The stretch on row 3 keeps them at the top of the page.
    og->setRowStretch(3, 1);
    pages_->addTab(out_page, QStringLiteral("发件信息"));
}

void RepairOrderWindow::build_money_page()
{
    // 5 财务结算
    auto* money_page = new QWidget(this);
    auto* mg = new QGridLayout(money_page);
    auto* settle_all = add_check(QStringLiteral("选择框_本次结算"), QStringLiteral("默认结清"));
    auto* party_row = new QWidget(this);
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
    // The material and other-fee figures are shown only; nothing can be typed into them.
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
    // The eight pairs fill rows 0–3. The note takes row 5, the fee-box holder row 6, and the
    // stretch on row 7 keeps everything packed above.
    mg->addWidget(note, 5, 0, 1, 4);
    money_fee_row_ = new QVBoxLayout;
    mg->addLayout(money_fee_row_, 6, 0, 1, 4);
    mg->setRowStretch(7, 1);
    pages_->addTab(money_page, QStringLiteral("财务结算"));
}

QWidget* RepairOrderWindow::build_side()
{
    auto* side = new QWidget(this);
    auto* sl = new QVBoxLayout(side);
    sl->setContentsMargins(0, 0, 0, 0);
    dispatch_pages_ = new QTabWidget(this);
    dispatch_pages_->setObjectName(QStringLiteral("高级选择夹_派单"));
    controls_.insert(dispatch_pages_->objectName(), dispatch_pages_);
    auto* store_page = new QWidget(this);
    auto* sg = new QGridLayout(store_page);
    // per_row is 1 here, so the side column shows one caption and box on each row.
    add_pairs(sg, {
        {add_label(QStringLiteral("标签派单_"), QStringLiteral("派单部门")), add_combo(QStringLiteral("派单组合框"), false)},
        {add_label(QStringLiteral("标签派单时间_"), QStringLiteral("派单时间")), add_edit(QStringLiteral("派单时间编辑框"))},
        {add_label(QStringLiteral("标签接单_"), QStringLiteral("接单人员")), add_combo(QStringLiteral("接单组合框"), false)},
        {add_label(QStringLiteral("标签接单时间_"), QStringLiteral("接单时间")), add_edit(QStringLiteral("接单时间编辑框"))},
    }, 1);
    dispatch_pages_->addTab(store_page, QStringLiteral("派单"));
    auto* staff_page = new QWidget(this);
    auto* stl = new QVBoxLayout(staff_page);
    staff_ = new DataGrid(this);
    staff_->setObjectName(QStringLiteral("服务人员高级表格"));
    controls_.insert(staff_->objectName(), staff_);
    staff_->installEventFilter(this);
    stl->addWidget(staff_, 1);
    stl->addWidget(add_check(QStringLiteral("选择框_自动提成"), QStringLiteral("自动刷新员工提成")));
    dispatch_pages_->addTab(staff_page, QStringLiteral("派工"));
    // The dispatch tabs take two parts of the side's height and the history tabs three.
    sl->addWidget(dispatch_pages_, 2);

    side_pages_ = new QTabWidget(this);
    side_pages_->setObjectName(QStringLiteral("高级选择夹1"));
    controls_.insert(side_pages_->objectName(), side_pages_);
    side_list_ = new QTreeWidget(this);
    side_list_->setObjectName(QStringLiteral("超级列表框1"));
    side_list_->setRootIsDecorated(false);
    // One line of text a row: the view need not measure each row it lists.
    side_list_->setUniformRowHeights(true);
    side_list_->setAlternatingRowColors(true);
    controls_.insert(side_list_->objectName(), side_list_);
    side_pages_->addTab(side_list_, QStringLiteral("维修历史"));
    sl->addWidget(side_pages_, 3);
    return side;
}

// Each call builds one piece and counts it. The result stays true while pieces_built_ is below
// kPieces; a count past the last case returns false without counting.
bool RepairOrderWindow::build_next_piece()
{
    // The pieces in the order the widgets were always made in: it is the
    // order Tab moves through them.
    switch (pieces_built_) {
    case 0: {
        // The font is set before any child exists, so every box is made in it (see build_page).
        setFont(QFont(QStringLiteral("Noto Sans CJK SC"), 9));
        outer_layout_ = new QVBoxLayout(this);
        outer_layout_->setContentsMargins(6, 4, 6, 6);
        outer_layout_->setSpacing(4);
        auto* bars = new QWidget(this);
        build_toolbars(bars);
        outer_layout_->addWidget(bars);
        break;
    }
    case 1: {
        split_ = new QSplitter(Qt::Horizontal, this);
        auto* main = new QWidget(split_);
        form_column_ = new QVBoxLayout(main);
        form_column_->setContentsMargins(0, 0, 0, 0);
        auto* top = new QHBoxLayout;
        top->addWidget(build_customer_box(), 1);
        top->addWidget(build_appliance_box(), 1);
        form_column_->addLayout(top);
        break;
    }
    case 2:
        // This piece relies on form_column_ from piece 1.
        form_column_->addWidget(build_fault_box());
        break;
    // The pages a few at a time: the grids' pages cost the most.
    case 3:
        build_page(0);
        build_page(1);
        form_column_->addWidget(pages_, 1);
        break;
    case 4:
        for (int page = 2; page <= 4; ++page)
            build_page(page);
        break;
    case 5:
        build_page(5);
        break;
    case 6: {
        auto* bottom = new QHBoxLayout;
        bottom->addWidget(add_label(QStringLiteral("标签维修备注_"), QStringLiteral("维修备注")));
        bottom->addWidget(add_edit(QStringLiteral("备注编辑框")), 1);
        bottom->addWidget(add_check(QStringLiteral("是否投诉选择框"), QStringLiteral("投诉")));
        bottom->addWidget(add_check(QStringLiteral("返修选择框"), QStringLiteral("返修")));
        bottom->addWidget(add_check(QStringLiteral("选择框2"), QStringLiteral("审核过帐（过帐后不能修改单据）")));
        form_column_->addLayout(bottom);
        // The parent widget is the column widget made in piece 1, and this places it as the
        // splitter's first pane.
        split_->addWidget(form_column_->parentWidget());
        split_->addWidget(build_side());
        split_->setStretchFactor(0, 3);
        split_->setStretchFactor(1, 1);
        // The two panes add up to 1280, the width build_pop_ups gives the form.
        split_->setSizes({960, 320});
        outer_layout_->addWidget(split_, 1);
        for (const char16_t* name : {u"是否投诉选择框", u"返修选择框"})
            check(QString::fromUtf16(name))->setEnabled(false);  // shown only: nothing in the shop sets them
        break;
    }
    case 7:
        build_pop_ups();
        break;
    case 8:
        // Wiring comes last, once every control it may look up has been made.
        wire();
        break;
    default:
        return false;
    }
    ++pieces_built_;
    return pieces_built_ < kPieces;
}

void RepairOrderWindow::build_pop_ups()
{
    audit_stamp_ = new QLabel(QStringLiteral("已审核"), this);
    audit_stamp_->setObjectName(QStringLiteral("图形按钮_审核图"));
    audit_stamp_->setStyleSheet(QStringLiteral(
        "color: rgb(200, 0, 0); border: 3px solid rgb(200, 0, 0); border-radius: 6px; padding: 2px 10px;"
        "font-size: 20pt; font-weight: bold; background: transparent;"));
    // The stamp is sized to its text before it is hidden; warm_up_next_step renders it at that
    // size.
    audit_stamp_->adjustSize();
    audit_stamp_->hide();
    controls_.insert(audit_stamp_->objectName(), audit_stamp_);

    // The fee subjects in their pop-up panel beside 检查费.
    fee_panel_ = new QFrame(this);
    fee_panel_->setObjectName(QStringLiteral("外形框_弹出底"));
    fee_panel_->setFrameShape(QFrame::Box);
    fee_panel_->setAutoFillBackground(true);
    // The panel keeps this fixed size and stays hidden until it is shown.
    fee_panel_->resize(322, 168);
    auto* fpl = new QVBoxLayout(fee_panel_);
    fpl->setContentsMargins(2, 2, 2, 2);
    auto* strip = new QLabel(QStringLiteral("费用明细（双击关闭）"), fee_panel_);
    strip->setObjectName(QStringLiteral("画板6"));
    // The strip's events, including the double click its caption mentions, reach the window's
    // event filter.
    strip->installEventFilter(this);
    fpl->addWidget(strip);
    fee_total_ = new DataGrid(fee_panel_);
    fee_total_->setObjectName(QStringLiteral("高级表格_合计"));
    controls_.insert(fee_total_->objectName(), fee_total_);
    fpl->addWidget(fee_total_);
    fee_panel_->hide();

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
    // The overlay paints nothing but still catches mouse events over whatever it covers while it
    // is shown.
    overlay_->setAttribute(Qt::WA_TransparentForMouseEvents, false);
    overlay_->setStyleSheet(QStringLiteral("background: transparent;"));
    overlay_->hide();

    resize(1280, 820);
    setSizeGripEnabled(true);
}

bool RepairOrderWindow::warm_up_next_step()
{
    // Warming is done only for a fully built form that is not yet shown, and at most kWarmSteps
    // times. Any other call returns false.
    if (!whole() || warm_steps_ >= kWarmSteps || isVisible())
        return false;
    if (warm_steps_ == 0) {
        // On the first step the style and layout are settled, so the strips are rendered at the
        // form's real size.
        ensurePolished();
        layout()->activate();
    }
    constexpr int kStamp = kWarmStrips;
    constexpr int kWindow = kStamp + 1;
    if (warm_steps_ < kWarmStrips) {
        // A strip painted into an image nobody sees: the fonts, glyphs and
        // styles of the form are then ready for its first frame on screen.
        const int strip_height = (height() + kWarmStrips - 1) / kWarmStrips;
        QImage strip(width(), strip_height, QImage::Format_RGB32);
        render(&strip, QPoint(), QRegion(0, warm_steps_ * strip_height, width(), strip_height));
    } else if (warm_steps_ == kStamp) {
        // The stamp an audited order shows, in its own large type.
        QImage stamp(audit_stamp_->size(), QImage::Format_ARGB32_Premultiplied);
        audit_stamp_->render(&stamp);
    } else if (warm_steps_ == kWindow) {
        // The window itself, not yet shown, and the buffer it is painted in.
        winId();
        if (QBackingStore* store = backingStore())
            store->resize(size());
    } else if (QBackingStore* store = backingStore()) {
        // The buffer's memory written once, a band a step: the first frame
        // then fills memory the system has already handed over.
        const int band_height = (height() + kBufferBands - 1) / kBufferBands;
        // The bands are counted from the step after kWindow. Step kWindow+1 fills band 0 at the
        // top, and each later step fills the next band down.
        const QRect band(0, (warm_steps_ - kWindow - 1) * band_height, width(), band_height);
        store->beginPaint(QRegion(band));
        if (QPaintDevice* device = store->paintDevice()) {
            QPainter painter(device);
            painter.fillRect(band, palette().window());
        }
        store->endPaint();
    }
    // Returns true while more steps remain.
    return ++warm_steps_ < kWarmSteps;
}
