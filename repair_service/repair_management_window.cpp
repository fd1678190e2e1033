/*
 * Lists repair orders from wxsj one page at a time and offers adding, editing, deleting,
 * exporting, printing and the order's follow-on windows. The constructor builds the toolbar, the
 * strip of state boxes, the search bar, the advanced area, the grid and a status bar kept outside
 * the layout, then calls open_repair_management. That call restores the stored switches from the
 * ini file, fills the combos, creates the state boxes from ztk and runs the first search.
 * search_repair_orders turns the controls into a RepairSearch and stores the condition in the
 * shared g_repair_list_* globals, which the repair order's save also reads. load_page reads each
 * page through load_paged_grid and counter_, which counts in slices and reports progress; the fee
 * sums come from the kept wxsj_zt totals when the search allows it, and otherwise from the
 * counter.
 */
#include "repair_service/repair_management_window.h"

#include "app_frame/balloon_tip.h"
#include "app_frame/combo_helpers.h"
#include "app_frame/data_grid.h"
#include "app_frame/datetime.h"
#include "app_frame/grid_helpers.h"
#include "app_frame/grid_print.h"
#include "app_frame/main_window.h"
#include "app_frame/module_registry.h"
#include "app_frame/money.h"
#include "app_frame/numbered_toolbar.h"
#include "app_frame/operator_guard.h"
#include "app_frame/picker_dialog.h"
#include "app_frame/prompt.h"
#include "app_frame/rights.h"
#include "app_frame/session.h"
#include "app_frame/spreadsheet_export.h"
#include "app_frame/stored_records.h"
#include "app_frame/wait_cursor.h"
#include "documents/document_rights.h"
#include "repair_intake/repair_order_save.h"
#include "repair_service/repair_management_query.h"
#include "repair_service/repair_service_ui.h"
#include "storage/database.h"
#include "storage/ini_file.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QStatusBar>
#include <QTabWidget>
#include <QToolBar>
#include <QVBoxLayout>

namespace {

// The quick edit's placeholder; a typed text equal to it counts as no quick text, both in the
// search and in the printed condition.
const QString kPlaceholder = QStringLiteral("输入搜索内容...");
// The fees the status bar sums, in its order.
const QStringList kSummedFees{QStringLiteral("JCF"), QStringLiteral("CLF"), QStringLiteral("QTF"),
                              QStringLiteral("HJJE")};
// Section of the ini file that holds most of this window's switches: date box, advanced area,
// totals and descending order.
const QString kOther = QStringLiteral("其它");

// Reads a key of the window's ini file, g_config_path, handing the fallback on to read_ini.
QString ini(const QString& section, const QString& key, const QString& fallback = QString())
{
    return read_ini(g_config_path, section, key, fallback);
}

void set_ini(const QString& section, const QString& key, const QString& value)
{
    write_ini(g_config_path, section, key, value);
}

// A named frame with a tight horizontal layout; callers add their widgets through frame->layout().
QFrame* group(QWidget* parent, const QString& name)
{
    auto* frame = new QFrame(parent);
    frame->setObjectName(name);
    auto* layout = new QHBoxLayout(frame);
    layout->setContentsMargins(2, 0, 2, 0);
    layout->setSpacing(4);
    return frame;
}

// A state colour mixed with two parts of white.
QColor row_tint(const QColor& colour)
{
    // Each channel moves two thirds of the way to 255 with integer division: 0 gives 170, 90 gives
    // 90 + 165*2/3 = 200, and 255 stays 255.
    const auto mix = [](int c) { return c + (255 - c) * 2 / 3; };
    return QColor(mix(colour.red()), mix(colour.green()), mix(colour.blue()));
}

} // namespace

// The search bar and the advanced area must exist before the layout adds search_bar_ and advanced_
// below, and the menu before open_repair_management looks up its actions.
RepairManagementWindow::RepairManagementWindow(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("RepairManagementWindow"));
    setWindowTitle(QStringLiteral("检测维修管理"));
    setAttribute(Qt::WA_DeleteOnClose);

    // The callback gets the entry's position; the empty entries at 0 and 4 match no case in
    // run_repair_list_toolbar, which handles 1, 2, 3, 5 and 6.
    toolbar_ = make_numbered_toolbar(this, QStringLiteral("工具条1"),
                                     {{}, {QStringLiteral(" 新增 "), {}}, {QStringLiteral(" 修改 "), {}},
                                      {QStringLiteral(" 删除"), {}}, {}, {QStringLiteral("导出"), QStringLiteral("导出数据")},
                                      {QStringLiteral("打印"), {}}},
                                     [this](int index) { run_repair_list_toolbar(index); });

    strip_ = new QFrame(this);
    strip_->setObjectName(QStringLiteral("画板1"));
    auto* strip_layout = new QHBoxLayout(strip_);
    strip_layout->setContentsMargins(8, 2, 8, 2);
    strip_layout->setSpacing(3);
    template_box_ = new QCheckBox(strip_);
    template_box_->setObjectName(QStringLiteral("选择框_状态"));
    template_box_->hide();
    // The stretch stays last: create_status_filter_boxes inserts each state box just before it, so
    // the boxes line up from the left.
    strip_layout->addStretch(1);

    build_search_bar();
    build_advanced_area();

    auto* tabs = new QTabWidget(this);
    tabs->setObjectName(QStringLiteral("高级选择夹1"));
    auto* page = new QWidget(tabs);
    auto* page_layout = new QVBoxLayout(page);
    page_layout->setContentsMargins(2, 2, 2, 2);
    grid_ = new DataGrid(page);
    grid_->setObjectName(QStringLiteral("高级表格1"));
    grid_->setContextMenuPolicy(Qt::CustomContextMenu);
    page_layout->addWidget(grid_);
    tabs->addTab(page, QStringLiteral("维修单列表"));
    // A double click opens the current row's order, as 修改 does.
    connect(grid_, &DataGrid::double_clicked, this, [this] { edit_repair_order_from_list(); });
    connect(grid_, &DataGrid::header_clicked, this, &RepairManagementWindow::sort_by_column);
    connect(grid_, &QTableWidget::currentCellChanged, this, [this] { update_selection_text(); });
    // The menu is prepared on each request, so its enabled items and template names follow the
    // current row and the stored names.
    connect(grid_, &QWidget::customContextMenuRequested, this, [this](const QPoint& pos) {
        prepare_repair_list_menu();
        menu_->popup(grid_->viewport()->mapToGlobal(pos));
    });

    page_label_ = new QLabel(this);
    page_label_->setObjectName(QStringLiteral("显示标签"));
    page_label_->hide();
    // Part 0 shows the page text with the selection; parts 1 to 4 show the four fee sums.
    status_ = new QStatusBar(this);
    status_->setObjectName(QStringLiteral("状态条1"));
    status_->setSizeGripEnabled(false);
    for (int i = 0; i < 5; ++i) {
        auto* part = new QLabel(status_);
        part->setObjectName(QStringLiteral("状态条1_%1").arg(i));
        parts_ << part;
        // Only the first part stretches; the fee parts keep at least 130 pixels each.
        status_->addWidget(part, i == 0 ? 1 : 0);
        if (i > 0)
            part->setMinimumWidth(130);
    }

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(toolbar_);
    layout->addWidget(strip_);
    layout->addWidget(search_bar_);
    layout->addWidget(advanced_);
    layout->addWidget(tabs, 1);
    // The status bar lies below the layout, set to the window's width as it
    // resizes. Its texts follow a count several times a second; a bar inside
    // the layout would have each change lay out, and repaint, the whole
    // window. A bar of a fixed size tells no one of its texts' changes.
    status_space_ = new QSpacerItem(0, status_->sizeHint().height(), QSizePolicy::Minimum, QSizePolicy::Fixed);
    // resizeEvent keeps this spacer as tall as the bar and moves the bar into the strip it
    // reserves.
    layout->addItem(status_space_);

    counter_ = new PagedCount(g_database, this);
    // Each counting step refreshes the selection text and, when sums are shown and not kept, the
    // fee sums.
    connect(counter_, &SlicedCount::progressed, this, &RepairManagementWindow::show_count_progress);
    // A page shown empty while its count had not read its rows yet is read
    // once it has.
    connect(counter_, &SlicedCount::page_ready, this, [this] { after_page(load_page(g_repair_list_offset)); });

    build_menu();
    // The repair order's save calls this with an order's ID and mode to redraw only that row from
    // wxsj, tinted by the state boxes.
    set_repair_list_refresh_hook([this](const QString& id, const QString& mode) {
        refresh_grid_row(g_database, QStringLiteral("wxsj"), grid_, g_repair_list_fields, id, mode,
                         &g_repair_state_boxes, page_label_);
        update_selection_text();  // the status bar's 共计 follows the rows shown
    });
    // Runs last: it needs the menu actions, the grid and counter_ built above.
    open_repair_management();
}

RepairManagementWindow::~RepairManagementWindow()
{
    // Cleared so that a later save no longer calls a hook that captures this destroyed window.
    set_repair_list_refresh_hook({});
}

void RepairManagementWindow::build_search_bar()
{
    search_bar_ = new QFrame(this);
    search_bar_->setObjectName(QStringLiteral("画板2"));
    auto* bar = new QHBoxLayout(search_bar_);
    bar->setContentsMargins(4, 2, 36, 2);

    QFrame* dates = group(search_bar_, QStringLiteral("外形框4"));
    date_box_ = new QCheckBox(QStringLiteral("接机日期"), dates);
    date_box_->setObjectName(QStringLiteral("选择框1"));
    date_button_ = new QPushButton(QStringLiteral("▼"), dates);
    date_button_->setObjectName(QStringLiteral("选择日期超级按钮"));
    date_button_->setFixedWidth(22);
    from_ = make_service_date_box(dates, QStringLiteral("日期框1"));
    to_ = make_service_date_box(dates, QStringLiteral("日期框2"));
    for (QWidget* w : {static_cast<QWidget*>(date_box_), static_cast<QWidget*>(date_button_),
                       static_cast<QWidget*>(from_), static_cast<QWidget*>(new QLabel(QStringLiteral("至"), dates)),
                       static_cast<QWidget*>(to_)})
        dates->layout()->addWidget(w);
    // Reacts to user clicks only, so setChecked during opening writes nothing back; it stores 真 or
    // 假 under 日期选中.
    connect(date_box_, &QCheckBox::clicked, this, [this](bool on) {
        from_->setEnabled(on);
        to_->setEnabled(on);
        set_ini(kOther, QStringLiteral("日期选中"), on ? QStringLiteral("真") : QStringLiteral("假"));
    });
    // Stores the span of the range in days from the from date to the to date, e.g. the 1st to the
    // 11th gives 10; loading_ keeps the dates set while opening from writing it. Only a change of
    // the from date stores it.
    connect(from_, &QDateEdit::dateChanged, this, [this] {
        if (!loading_)
            set_ini(QStringLiteral("日期"), QStringLiteral("维修日期"), QString::number(from_->date().daysTo(to_->date())));
    });
    connect(date_button_, &QPushButton::clicked, this, [this] {
        // Each link's event text is the date code handed to choose_repair_date_field; the caption
        // is what the balloon shows.
        static const char* const links[][2] = {{"RQ", "接机日期"}, {"PGRQ", "派工日期"}, {"WGRQ", "完工日期"},
                                               {"FJRQ", "发件日期"}, {"GJRQ", "购机日期"}, {"YYRQ", "预约日期"}};
        QString text = QStringLiteral("日期选择：<br><br><hr color=red><br>");
        for (const auto& link : links)
            text += QStringLiteral("<a event=%1>→  %2</a><br><br>").arg(QLatin1String(link[0]), QString::fromUtf8(link[1]));
        auto* balloon = new BalloonTip(this);
        balloon->setObjectName(QStringLiteral("气球提示框1"));
        balloon->setAttribute(Qt::WA_DeleteOnClose);
        connect(balloon, &BalloonTip::link_clicked, this, [this](const QString& code) { choose_repair_date_field(code); });
        // The balloon opens at the button's lower right corner and deletes itself when closed.
        balloon->show_text(text, date_button_->mapToGlobal(QPoint(date_button_->width(), date_button_->height())));
    });

    quick_frame_ = group(search_bar_, QStringLiteral("外形框3"));
    quick_ = new QLineEdit(quick_frame_);
    quick_->setObjectName(QStringLiteral("编辑框1"));
    quick_->setPlaceholderText(kPlaceholder);
    quick_->setMinimumWidth(220);
    quick_frame_->layout()->addWidget(quick_);
    // Enter runs the search and gives the focus back to the edit, ready for the next text.
    connect(quick_, &QLineEdit::returnPressed, this, [this] {
        search_repair_orders();
        quick_->setFocus();
    });

    custom_frame_ = group(search_bar_, QStringLiteral("外形框6"));
    auto* custom_label = new QLabel(QStringLiteral("自定查询项"), custom_frame_);
    custom_label->setObjectName(QStringLiteral("自定义标签"));
    custom_combo_ = new QComboBox(custom_frame_);
    custom_combo_->setObjectName(QStringLiteral("自定义组合框"));
    custom_combo_->setMinimumWidth(100);
    auto* content_label = new QLabel(QStringLiteral("内容"), custom_frame_);
    content_label->setObjectName(QStringLiteral("标签6"));
    custom_edit_ = new QLineEdit(custom_frame_);
    custom_edit_->setObjectName(QStringLiteral("自定义编辑框"));
    for (QWidget* w : {static_cast<QWidget*>(custom_label), static_cast<QWidget*>(custom_combo_),
                       static_cast<QWidget*>(content_label), static_cast<QWidget*>(custom_edit_)})
        custom_frame_->layout()->addWidget(w);
    // Stores the caption of a choice made by the user; open_repair_management restores it by exact
    // text.
    connect(custom_combo_, &QComboBox::activated, this, [this] {
        set_ini(QStringLiteral("自定义查询项"), QStringLiteral("维修检测自定义"), custom_combo_->currentText());
    });
    // The event filter clears the choice on Delete, which drops the custom term from the next
    // search.
    custom_combo_->installEventFilter(this);

    QFrame* buttons = group(search_bar_, QStringLiteral("外形框5"));
    search_ = new QPushButton(QStringLiteral("搜索"), buttons);
    search_->setObjectName(QStringLiteral("超级按钮_搜索"));
    previous_ = new QPushButton(QStringLiteral("上页"), buttons);
    previous_->setObjectName(QStringLiteral("超级按钮_上页"));
    next_ = new QPushButton(QStringLiteral("下页"), buttons);
    next_->setObjectName(QStringLiteral("超级按钮_下页"));
    for (QPushButton* b : {search_, previous_, next_})
        buttons->layout()->addWidget(b);
    connect(search_, &QPushButton::clicked, this, &RepairManagementWindow::search_repair_orders);
    connect(previous_, &QPushButton::clicked, this, &RepairManagementWindow::previous_page);
    connect(next_, &QPushButton::clicked, this, &RepairManagementWindow::next_page);

    // Switches between the quick edit and the custom field with the advanced area; its caption
    // names the mode it switches to.
    advanced_button_ = new QPushButton(QStringLiteral("高级搜索"), search_bar_);
    advanced_button_->setObjectName(QStringLiteral("按钮_高级搜索"));
    connect(advanced_button_, &QPushButton::clicked, this, &RepairManagementWindow::toggle_advanced_search);

    bar->addWidget(dates);
    bar->addWidget(quick_frame_);
    bar->addWidget(custom_frame_);
    bar->addWidget(buttons);
    bar->addStretch(1);
    bar->addWidget(advanced_button_);
}

void RepairManagementWindow::build_advanced_area()
{
    advanced_ = new QFrame(this);
    advanced_->setObjectName(QStringLiteral("外形框2"));
    advanced_->setContextMenuPolicy(Qt::CustomContextMenu);
    auto* grid = new QGridLayout(advanced_);
    grid->setContentsMargins(6, 2, 6, 2);
    grid->setVerticalSpacing(2);
    auto edit = [this](const QString& name) {
        auto* e = new QLineEdit(advanced_);
        e->setObjectName(name);
        return e;
    };
    // Every combo is editable, so a typed text is searched even when it matches no item; a refill
    // function makes a refilling combo.
    auto combo = [this](const QString& name, std::function<void(QComboBox*)> refill = {}) {
        QComboBox* c = refill ? make_refilling_combo(advanced_, refill) : new QComboBox(advanced_);
        c->setObjectName(name);
        c->setEditable(true);
        return c;
    };
    customer_ = edit(QStringLiteral("客户名称编辑框"));
    phone_ = edit(QStringLiteral("电话编辑框"));
    address_ = edit(QStringLiteral("编辑框_地址"));
    repairman_ = combo(QStringLiteral("维修员组合框"));
    partner_ = new QComboBox(advanced_);
    partner_->setObjectName(QStringLiteral("往来单位组合框"));
    auto* pick = new QPushButton(QStringLiteral("..."), advanced_);
    pick->setObjectName(QStringLiteral("选择客户超级按钮"));
    pick->setFixedWidth(26);
    connect(pick, &QPushButton::clicked, this, [this] {
        const QString id = run_picker(QStringLiteral("khsj"));
        if (!id.isEmpty())
            show_record_in_combo(QStringLiteral("khsj"), partner_, id);
    });
    brand_ = combo(QStringLiteral("品牌编辑框"));
    category_ = combo(QStringLiteral("组合框_类别"));
    model_ = edit(QStringLiteral("型号编辑框"));
    serial_ = edit(QStringLiteral("机号编辑框"));
    number_ = edit(QStringLiteral("维修单号编辑框"));
    // Refills from jcxx rows of the given LBBM code, then restores the typed text with no item
    // chosen, so a refill never replaces what was typed.
    const auto dictionary = [](const QString& code) {
        return [code](QComboBox* c) {
            const QString text = c->currentText();
            fill_combo(QStringLiteral("jcxx"), c, QStringLiteral("MC"), QStringLiteral("LBBM =") + sql_text(code));
            c->setCurrentIndex(-1);
            c->setEditText(text);
        };
    };
    source_ = combo(QStringLiteral("组合框_信息来源"), dictionary(QStringLiteral("2015")));
    warranty_ = combo(QStringLiteral("组合框_保修"));
    warranty_->addItems({QStringLiteral("保内"), QStringLiteral("过保"), QStringLiteral("待查"), QStringLiteral("合约")});
    warranty_->setCurrentIndex(-1);
    doc_type_ = combo(QStringLiteral("组合框_单据类型"), dictionary(QStringLiteral("2020")));
    service_type_ = combo(QStringLiteral("组合框_服务类型"), dictionary(QStringLiteral("3045")));
    auto* go = new QPushButton(QStringLiteral("搜索"), advanced_);
    go->setObjectName(QStringLiteral("按钮_搜索"));
    connect(go, &QPushButton::clicked, this, &RepairManagementWindow::search_repair_orders);

    // Each row is a list of caption and control pairs; the grid puts the caption in column c*2 and
    // the control in column c*2+1.
    const QList<QList<QPair<QString, QWidget*>>> rows = {
        {{QStringLiteral("客户名称"), customer_}, {QStringLiteral("电话"), phone_}, {QStringLiteral("手机"), address_},
         {QStringLiteral("维修人员"), repairman_}, {QStringLiteral("结算单位"), partner_}},
        {{QStringLiteral("品    牌"), brand_}, {QStringLiteral("类别"), category_}, {QStringLiteral("型号"), model_},
         {QStringLiteral("机号"), serial_}, {QStringLiteral("单号"), number_}},
        {{QStringLiteral("信息来源"), source_}, {QStringLiteral("保修"), warranty_},
         {QStringLiteral("单据类型"), doc_type_}, {QStringLiteral("服务类型"), service_type_}},
    };
    for (int r = 0; r < rows.size(); ++r)
        for (int c = 0; c < rows[r].size(); ++c) {
            grid->addWidget(new QLabel(rows[r][c].first, advanced_), r, c * 2);
            grid->addWidget(rows[r][c].second, r, c * 2 + 1);
        }
    // Column 10 follows the fifth pair's control in column 9, so the picker button sits next to
    // 结算单位; the search button takes column 9 of the shorter third row.
    grid->addWidget(pick, 0, 10);
    grid->addWidget(go, 2, 9);
    // Only the control columns 1, 3, 5, 7 and 9 stretch; the caption columns keep their natural
    // width.
    for (int c = 1; c < 10; c += 2)
        grid->setColumnStretch(c, 1);

    // A right click in the advanced area offers clearing its conditions.
    auto* clear_menu = new QMenu(QStringLiteral("搜索区右键"), this);
    clear_menu->addAction(QStringLiteral("清除搜索条件"), this, &RepairManagementWindow::clear_repair_search);
    connect(advanced_, &QWidget::customContextMenuRequested, this,
            [this, clear_menu](const QPoint& pos) { clear_menu->popup(advanced_->mapToGlobal(pos)); });
}

void RepairManagementWindow::build_menu()
{
    menu_ = new QMenu(QStringLiteral("右键"), this);
    // The action's object name is its text, which is how menu_action finds it later by name.
    auto add = [this](const QString& text, auto slot) {
        QAction* a = menu_->addAction(text, this, slot);
        a->setObjectName(text);
        return a;
    };
    add(QStringLiteral("新增"), &RepairManagementWindow::new_repair_order_from_list);
    add(QStringLiteral("编辑"), &RepairManagementWindow::edit_repair_order_from_list);
    menu_->addSeparator();
    add(QStringLiteral("快速派工"), &RepairManagementWindow::open_batch_dispatch);
    menu_->addSeparator();
    add(QStringLiteral("客户联系卡"), &RepairManagementWindow::open_contact_cards);
    add(QStringLiteral("多次维修"), &RepairManagementWindow::open_rework);
    menu_->addSeparator();
    add(QStringLiteral("导出"), &RepairManagementWindow::export_repair_list);
    QMenu* columns = menu_->addMenu(QStringLiteral("列配置"));
    QAction* setup = columns->addAction(QStringLiteral("设置"), this, &RepairManagementWindow::open_column_layout);
    setup->setObjectName(QStringLiteral("设置"));
    columns->addSeparator();
    // Six template actions, hidden until prepare_repair_list_menu gives them stored names.
    for (int i = 1; i <= 6; ++i) {
        QAction* a = columns->addAction(QStringLiteral("模板%1").arg(i), this, [this, i] { choose_column_template(i); });
        a->setObjectName(QStringLiteral("模板%1").arg(i));
        a->setCheckable(true);
        templates_ << a;
    }
    // Both switches are checkable; their slots read the checked state after the trigger has
    // flipped it.
    QAction* totals = add(QStringLiteral("显示金额总计"), &RepairManagementWindow::toggle_totals);
    totals->setCheckable(true);
    QAction* order = add(QStringLiteral("排序(倒序)"), &RepairManagementWindow::toggle_descending_order);
    order->setCheckable(true);
}

QAction* RepairManagementWindow::menu_action(const QString& name) const
{
    // findChild searches recursively, so the actions of the 列配置 submenu, children of that submenu,
    // are found as well.
    return findChild<QAction*>(name);
}

void RepairManagementWindow::open_repair_management()
{
    // Set while the stored state is restored, so the from date's change handler writes nothing
    // back to the ini file.
    loading_ = true;
    dock_page(this);
    // The area reopens as it was left: toggling inverts the stored state.
    const bool was_open = text_to_number(ini(kOther, QStringLiteral("搜索区高度"), QStringLiteral("0"))) != 0;
    advanced_->setProperty("open", !was_open);
    toggle_advanced_search();

    date_box_->setChecked(ini(kOther, QStringLiteral("日期选中")) == QStringLiteral("真"));
    from_->setEnabled(date_box_->isChecked());
    to_->setEnabled(date_box_->isChecked());

    // The totals switch stays disabled and unchecked unless the operator has right 21015; with it,
    // the stored state is restored.
    QAction* totals = menu_action(QStringLiteral("显示金额总计"));
    totals->setEnabled(false);
    totals->setChecked(false);
    if (check_right(QStringLiteral("21015"))) {
        totals->setEnabled(true);
        totals->setChecked(ini(kOther, QStringLiteral("显示金额总计")) == QStringLiteral("真"));
    }
    // An unlisted code such as the fallback here is stored as it is; repair_date_column maps it to
    // RQ.
    choose_repair_date_field(ini(QStringLiteral("查询日期"), QStringLiteral("维修查询日期"), QStringLiteral("接修日期")));
    g_repair_list_order = QString::fromLatin1(ini(kOther, QStringLiteral("排序(倒序)")) == QStringLiteral("真")
                                                  ? kRepairOrderDescending
                                                  : kRepairOrderAscending);
    // To the business day, from that many stored days back, ten by default: business day the 20th
    // and 10 stored give the 10th. A fractional number is cut to whole days by the cast.
    to_->setDate(business_day());
    from_->setDate(to_->date().addDays(-static_cast<qint64>(
        text_to_number(ini(QStringLiteral("日期"), QStringLiteral("维修日期"), QStringLiteral("10"))))));

    // A filled combo is left with no item and an empty text, so it adds no search term until the
    // user picks one.
    const auto fill = [](const QString& table, QComboBox* combo, const QString& condition) {
        fill_combo(table, combo, QStringLiteral("MC"), condition);
        combo->setCurrentIndex(-1);
        combo->setEditText(QString());
    };
    // Every brand, with the highest SH first.
    fill(QStringLiteral("dqpp"), brand_, QStringLiteral("MC like '%%' ORDER BY SH DESC "));
    fill(QStringLiteral("ygsj"), repairman_, QStringLiteral("QXZID ='真' and XS <>'真'"));
    fill(QStringLiteral("dqlb"), category_, QString());
    // The item data of a chosen entry is handed at search time to custom_search_column as the
    // zdylm row.
    fill_combo(QStringLiteral("zdylm"), custom_combo_, QStringLiteral("SZMC"), QStringLiteral("LPZXS = '*' and KID = '1'"));
    custom_combo_->setCurrentIndex(
        custom_combo_->findText(ini(QStringLiteral("自定义查询项"), QStringLiteral("维修检测自定义")), Qt::MatchExactly));
    loading_ = false;

    // A print states the search its list was built with.
    set_list_condition(grid_, [this] {
        QStringList states;
        for (const QCheckBox* box : boxes_)
            if (box->isChecked())
                states << box->text();
        QList<std::pair<QString, QString>> parts{
            {QStringLiteral("状态"), states.join(QLatin1Char(','))},
            {date_box_->text(),
             date_box_->isChecked() ? print_period(print_value(from_), print_value(to_)) : QString()},
            {QStringLiteral("快速查询"), quick_->text() == kPlaceholder ? QString() : quick_->text()},
            {custom_combo_->currentText(), custom_combo_->currentIndex() >= 0 ? custom_edit_->text() : QString()}};
        // The advanced fields enter the printed condition only while the area is open, just as the
        // search takes them only then.
        if (advanced_->property("open").toBool()) {
            const std::pair<const char16_t*, QString> advanced[] = {
                {u"客户", customer_->text()},          {u"电话", phone_->text()},
                {u"地址", address_->text()},           {u"维修员", repairman_->currentText()},
                {u"往来单位", partner_->currentText()}, {u"品牌", brand_->currentText()},
                {u"类别", category_->currentText()},   {u"型号", model_->text()},
                {u"机号", serial_->text()},            {u"单号", number_->text()},
                {u"信息来源", source_->currentText()},  {u"保修", warranty_->currentText()},
                {u"单据类型", doc_type_->currentText()}, {u"服务类型", service_type_->currentText()}};
            for (const auto& [caption, value] : advanced)
                parts.append({QString::fromUtf16(caption), value});
        }
        return print_condition(parts);
    });
    // The state boxes must exist before the first search, which reads their ticks.
    create_status_filter_boxes();
    search_repair_orders();
}

void RepairManagementWindow::create_status_filter_boxes()
{
    // Rebuilds from scratch: the old boxes are deleted, and the shared row colours are refilled in
    // the same order as the new boxes.
    qDeleteAll(boxes_);
    boxes_.clear();
    g_repair_state_boxes.clear();
    RecordSet rs;
    // When ztk cannot be read no boxes exist; the search then gets no checked states.
    if (!rs.open(QStringLiteral("select * from ztk where MC<>'' order by ID")))
        return;
    auto* layout = static_cast<QHBoxLayout*>(strip_->layout());
    while (rs.next()) {
        auto* box = new QCheckBox(rs.text(QStringLiteral("MC")), strip_);
        box->setObjectName(QStringLiteral("选择框_状态_") + rs.text(QStringLiteral("ID")));
        box->setProperty("tag", rs.text(QStringLiteral("ID")));
        // YS holds the state's colour as a number that windows_colour turns into a QColor.
        const QColor colour = windows_colour(static_cast<qint64>(rs.number(QStringLiteral("YS"))));
        // The box's caption in the state's colour; the rows take a pale tint of
        // it, so that their black text stays readable on every stored colour.
        QPalette palette = box->palette();
        palette.setColor(QPalette::WindowText, colour);
        box->setPalette(palette);
        // XS holds whether the state is ticked; each user click writes it back at once through
        // save_status_filter_state.
        box->setChecked(rs.text(QStringLiteral("XS")) == QStringLiteral("真"));
        box->installEventFilter(this);
        // The tick is stored but not searched; the list changes at the next search.
        connect(box, &QCheckBox::clicked, this, [this, box] { save_status_filter_state(box); });
        // Inserted before the trailing stretch, in ztk's ID order.
        layout->insertWidget(layout->count() - 1, box);
        boxes_ << box;
        g_repair_state_boxes << StatusBox{box->text(), row_tint(colour)};
    }
}

void RepairManagementWindow::save_status_filter_state(QCheckBox* box)
{
    // The box's tag holds its ztk ID, so the update touches that state's row only.
    g_database.execute(QStringLiteral("update ztk set XS = ? where ID = ?"),
                       {box->isChecked() ? QStringLiteral("真") : QStringLiteral("假"), box->property("tag").toString()});
}

bool RepairManagementWindow::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        // Delete leaves no custom field chosen, so the search adds no custom term.
        if (watched == custom_combo_ && key->key() == Qt::Key_Delete) {
            custom_combo_->setCurrentIndex(-1);
            return true;
        }
        // Ctrl+A ticks and Ctrl+Z clears every state box at once; setChecked emits no clicked, so
        // these ticks are not written to ztk.
        if (boxes_.contains(qobject_cast<QCheckBox*>(watched)) && key->modifiers() == Qt::ControlModifier
            && (key->key() == Qt::Key_A || key->key() == Qt::Key_Z)) {
            for (QCheckBox* box : boxes_)
                box->setChecked(key->key() == Qt::Key_A);
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void RepairManagementWindow::search_repair_orders()
{
    WaitCursor wait;
    // Starts the page turn whose time the counter measures; show_searched_page takes it back once
    // the first page is shown.
    counter_->begin_page_turn();
    // Remembered so that the search can reselect the same row position in the new list.
    const int remembered = grid_->currentRow();
    RepairSearch s;
    s.own_orders_only = limited_to_own_orders();
    // Records whether this list was searched under right 90010; export and print compare it with
    // the operator's rights as stored then.
    listed_own_only_ = s.own_orders_only;
    s.operator_id = g_operator_id;
    // The operator's name as stored now, so orders saved under his current name match.
    s.operator_name = StoredOperator(false).name();
    if (partner_->currentIndex() >= 0)
        s.partner_id = partner_->currentData().toString();
    for (QCheckBox* box : boxes_)
        if (box->isChecked())
            s.checked_states << box->text();
    s.date_range = date_box_->isChecked();
    // The stored date code; repair_search_condition picks the column from it.
    s.date_field = ini(QStringLiteral("查询日期"), QStringLiteral("维修查询日期"), QStringLiteral("RQ"));
    s.from = make_datetime(from_->date());
    s.to = make_datetime(to_->date());
    s.advanced = advanced_->property("open").toBool();
    // A quick text equal to the placeholder is taken as empty.
    s.quick_text = quick_->text() == kPlaceholder ? QString() : quick_->text();
    if (custom_combo_->currentIndex() >= 0)
        s.custom_column = custom_search_column(custom_combo_->currentData().toString());
    s.custom_text = custom_edit_->text();
    s.customer = customer_->text();
    s.phone = phone_->text();
    s.address = address_->text();
    s.repairman = repairman_->currentText();
    s.brand = brand_->currentText();
    s.category = category_->currentText();
    s.model = model_->text();
    s.serial = serial_->text();
    s.number = number_->text();
    s.source = source_->currentText();
    s.warranty = warranty_->currentText();
    s.doc_type = doc_type_->currentText();
    s.service_type = service_type_->currentText();
    s.order = g_repair_list_order;
    g_repair_list_where = repair_search_condition(s);
    // The print heading reads this condition back through kept_list_condition.
    keep_list_condition(grid_);
    // Kept states are set only when the condition holds nothing but the kind and its states;
    // load_page then reads the count and sums from wxsj_zt instead of counting them.
    kept_states_.reset();
    if (repair_search_totals_kept(s, g_repair_list_where))
        kept_states_ = s.checked_states;

    // A condition that took the turn's share (the index asked for the
    // candidates of a text, with the file not read lately) leaves the page
    // to the next turn: a 下页 meanwhile follows the new search's first page.
    g_repair_list_offset = 0;
    // first_page_ shows the page once the turn allows it; the remembered row is handed along.
    first_page_.show(this, g_database, *counter_, QStringLiteral("wxsj"), g_repair_list_where,
                     [this, remembered] { show_searched_page(remembered); });
}

void RepairManagementWindow::show_searched_page(int remembered)
{
    // The rows shown are written over by the new page's; a search that fails
    // leaves none.
    const int offset = load_page(0);
    counter_->take_page_turn_ms();  // forgotten: a later page's turn is its own
    if (offset < 0)
        grid_->setRowCount(std::min(grid_->rowCount(), 1));
    after_page(offset);
    // The remembered row is reselected in column 1 when it is an order row still inside the new
    // list; otherwise the top left cell is current.
    if (remembered > 0 && remembered < grid_->rowCount())
        grid_->setCurrentCell(remembered, 1);
    else
        grid_->setCurrentCell(0, 0);
    show_repair_totals();
}

void RepairManagementWindow::after_page(int offset)
{
    // A failed load returns a negative offset, which is kept as 0.
    g_repair_list_offset = std::max(offset, 0);
    update_selection_text();
}

int RepairManagementWindow::load_page(int offset)
{
    // Settled first so that a first page still waiting to be shown is finished before this read.
    first_page_.settle();
    kept_totals_.reset();
    // The kept totals are read again on every page, so the count shown follows wxsj_zt as it
    // stands; none when that table cannot be read.
    if (kept_states_)
        kept_totals_ = kept_repair_totals(*kept_states_);
    // The sums shown come with the count when nothing keeps them.
    const bool sums = !kept_totals_ && menu_action(QStringLiteral("显示金额总计"))->isChecked();
    counter_->set_sum_columns(sums ? kSummedFees : QStringList());
    // A count of -1 leaves counting to the counter; a kept count is taken as it is.
    return load_paged_grid(g_database, QStringLiteral("wxsj"), grid_, g_repair_list_where, g_repair_list_fields,
                           g_repair_state_boxes, offset, previous_, next_, page_label_,
                           kept_totals_ ? kept_totals_->count : -1, counter_);
}

void RepairManagementWindow::previous_page()
{
    // Clamped at 0: at offset 50 with 100 rows a page, the first page is read.
    after_page(load_page(std::max(0, g_repair_list_offset - effective_page_size())));
}

void RepairManagementWindow::next_page()
{
    after_page(load_page(g_repair_list_offset + effective_page_size()));
}

void RepairManagementWindow::update_selection_text()
{
    // Row 0 holds no order, so 101 rows with row 5 current read 选中：100/5; with no current row the
    // second number is 0.
    parts_[0]->setText(page_label_->text() + QStringLiteral("     选中：") + QString::number(grid_->rowCount() - 1)
                       + QLatin1Char('/') + QString::number(std::max(grid_->currentRow(), 0)));
}

void RepairManagementWindow::show_repair_totals()
{
    // With the totals switch off, the four fee parts are emptied.
    if (!menu_action(QStringLiteral("显示金额总计"))->isChecked()) {
        for (int i = 1; i <= 4; ++i)
            parts_[i]->clear();
        return;
    }
    // The kept sums came with the page's count; others are counted with it.
    if (kept_totals_) {
        show_fee_sums(kept_totals_->sums, true);
        return;
    }
    counter_->set_sum_columns(kSummedFees);
    // Starts counting the whole condition with the four fee columns as sums; the result arrives
    // through show_count_progress.
    if (!counter_->start(QStringLiteral("wxsj"), g_repair_list_where)) {
        show_db_error(QStringLiteral("wxsj"), QStringLiteral("数据查询失败！-合计费"));
        return;
    }
    show_count_progress();
}

void RepairManagementWindow::show_fee_sums(const std::array<double, 4>& sums, bool counted)
{
    const QStringList captions{QStringLiteral(" 检查费："), QStringLiteral(" 材料费："), QStringLiteral(" 其它费："),
                               QStringLiteral(" 合计费：")};
    // The four captions follow kSummedFees in order; an ellipsis marks a sum still being counted.
    for (int i = 0; i < 4; ++i)
        parts_[i + 1]->setText(captions[i] + money_text(sums[static_cast<size_t>(i)])
                               + (counted ? QString() : QStringLiteral("…")));
}

void RepairManagementWindow::show_count_progress()
{
    update_selection_text();
    // Only sums counted for this table and this condition, all four of them, are shown, and only
    // when they are not kept and the switch is on.
    if (kept_totals_ || !menu_action(QStringLiteral("显示金额总计"))->isChecked()
        || !counter_->counts(QStringLiteral("wxsj"), g_repair_list_where) || counter_->sums().size() != 4)
        return;
    std::array<double, 4> sums{};
    for (size_t i = 0; i < sums.size(); ++i)
        sums[i] = counter_->sums()[static_cast<qsizetype>(i)];
    show_fee_sums(sums, counter_->is_final());
}

void RepairManagementWindow::toggle_advanced_search()
{
    // The area's state lives in its open property; the stored 70 or 0 is what
    // open_repair_management reads back as open or closed.
    const bool open = !advanced_->property("open").toBool();
    advanced_->setProperty("open", open);
    advanced_->setVisible(open);
    advanced_->setFixedHeight(open ? 90 : 0);
    // Open, the area's search replaces the quick edit: the custom field shows and the quick frame
    // hides.
    custom_frame_->setVisible(open);
    quick_frame_->setVisible(!open);
    advanced_button_->setText(open ? QStringLiteral("简便搜索") : QStringLiteral("高级搜索"));
    set_ini(kOther, QStringLiteral("搜索区高度"), open ? QStringLiteral("70") : QStringLiteral("0"));
}

void RepairManagementWindow::choose_repair_date_field(const QString& code)
{
    // The code is stored, then read back to give the date box its caption.
    set_ini(QStringLiteral("查询日期"), QStringLiteral("维修查询日期"), code);
    date_box_->setText(repair_date_caption(ini(QStringLiteral("查询日期"), QStringLiteral("维修查询日期"))));
}

void RepairManagementWindow::clear_repair_search()
{
    // Clears the typed fields, the combos, the custom choice and the partner; the quick text, the
    // dates and the state ticks stay, and no search runs.
    for (QLineEdit* e : {number_, serial_, phone_, customer_, model_, custom_edit_, address_})
        e->clear();
    for (QComboBox* c : {brand_, warranty_, repairman_, category_, service_type_, doc_type_, source_}) {
        c->setCurrentIndex(-1);
        c->setEditText(QString());
    }
    custom_combo_->setCurrentIndex(-1);
    partner_->setCurrentIndex(-1);
}

void RepairManagementWindow::sort_by_column(int column)
{
    // Column 0 does not sort.
    if (column <= 0)
        return;
    // Sorts the rows on screen from row 1; the direction flag flips on every sort, so a second
    // click reverses the order.
    sort_grid_rows(grid_, column, grid_->column_type(column), false, g_repair_list_sort_direction == 0, 1);
    g_repair_list_sort_direction = g_repair_list_sort_direction == 0 ? 1 : 0;
    grid_->setFocus();
}

QString RepairManagementWindow::current_order_id() const
{
    const int row = grid_->currentRow();
    // Row 0 and no current row give an empty ID.
    if (row <= 0)
        return {};
    // The order's ID is held in the grid's last column.
    return grid_->cell_text(row, grid_->last_column());
}

bool RepairManagementWindow::current_row_has_order() const
{
    // True only when that ID reads as a nonzero number, so row 0 and empty rows count as no order.
    return id_value(current_order_id()) != 0;
}

void RepairManagementWindow::run_repair_list_toolbar(int index)
{
    switch (index) {
    case 1: new_repair_order_from_list(); break;
    case 2: edit_repair_order_from_list(); break;
    case 3: delete_repair_order_from_list(); break;
    case 5: export_repair_list(); break;
    case 6: print_repair_list(); break;
    default: break;
    }
}

void RepairManagementWindow::open_order_window(const QString& tag, const QString& id)
{
    // The grid stays disabled while the modal order window is open; the ID and kind 1 reach that
    // window through the globals.
    grid_->setEnabled(false);
    g_repair_order_id = id;
    g_repair_order_kind = QStringLiteral("1");
    open_window(QStringLiteral("RepairOrderWindow"), WindowMode::Modal, tag);
    grid_->setEnabled(true);
}

void RepairManagementWindow::new_repair_order_from_list()
{
    // A new order opens with an empty ID under right 913101.
    if (check_right(QStringLiteral("913101"), true))
        open_order_window(QStringLiteral("新增"), QString());
}

void RepairManagementWindow::edit_repair_order_from_list()
{
    if (grid_->currentRow() <= 0)
        return;
    // A row without an ID means the list has not been searched yet, which is what the message asks
    // for.
    if (!current_row_has_order()) {
        show_message(QStringLiteral("请按《搜索》后再进行双击操作！"));
        return;
    }
    // The order is checked as stored now, so an order the operator may not reach any more is not
    // opened.
    if (check_right(QStringLiteral("913102"), true) && may_reach_stored_order(current_order_id()))
        open_order_window(QStringLiteral("修改"), current_order_id());
}

void RepairManagementWindow::delete_repair_order_from_list()
{
    if (!check_right(QStringLiteral("913103"), true))
        return;
    const int row = grid_->currentRow();
    if (row <= 0 || !current_row_has_order())
        return;
    // Read before the question, so that delete_repair_order refuses an order another computer
    // changed or deleted while the question was open.
    const LoadedRecord shown = read_loaded_record(QStringLiteral("wxsj"), current_order_id());
    if (!ask_question(QStringLiteral("是否确认删除数据？")))
        return;
    // The page read again: its count and sums no longer hold the order.
    if (delete_repair_order(shown))
        reload_page_keeping_row();
}

void RepairManagementWindow::reload_page_keeping_row()
{
    const int row = grid_->currentRow();
    // The same offset is read again; the row is kept and clamped to the last row, so deleting row
    // 100 of 101 rows leaves row 99 current.
    after_page(load_page(g_repair_list_offset));
    if (row > 0 && grid_->rowCount() > 1)
        grid_->setCurrentCell(std::min(row, grid_->rowCount() - 1), 1);
}

void RepairManagementWindow::export_repair_list()
{
    // A page still waiting for its count shows no rows yet: counted to the end
    // first, it holds them.
    if (check_right(kind_action_right(QString::fromUtf16(kRepairIntakeKindId), KindAction::Export), true)
        && rows_within_own_limit() && counter_->finish())
        export_grid_to_excel(grid_, this);
}

bool RepairManagementWindow::rows_within_own_limit()
{
    // Settled first, so that listed_own_only_ belongs to the list actually shown.
    first_page_.settle();
    // A list searched under 90010, or an operator who is not limited now, passes as it is.
    if (listed_own_only_ || !limited_to_own_orders())
        return true;
    // Otherwise the list is searched again under the limit; the result is true only when that new
    // search ran limited.
    search_repair_orders();
    first_page_.settle();
    return listed_own_only_;
}

void RepairManagementWindow::print_repair_list()
{
    // The print states the list's count and sums: counted to the end first.
    if (check_right(QStringLiteral("913106"), true) && rows_within_own_limit() && counter_->finish())
        show_grid_print_preview(grid_, repair_list_print_heading(), this, [this] {
            // Shown, it prints only rows listed within 90010 as stored at its print.
            return listed_rows_within_own_limit(listed_own_only_);
        });
}

GridPrintHeading RepairManagementWindow::repair_list_print_heading() const
{
    // The page text comes first, then the fee parts that are not empty, joined by two spaces.
    QStringList totals{page_label_->text()};
    for (int i = 1; i < parts_.size(); ++i)
        totals << parts_[i]->text().trimmed();
    totals.removeAll(QString());
    return {windowTitle(), kept_list_condition(grid_), totals.join(QStringLiteral("  "))};
}

void RepairManagementWindow::prepare_repair_list_menu()
{
    for (const QString& name : {QStringLiteral("新增"), QStringLiteral("编辑"), QStringLiteral("快速派工"),
                                QStringLiteral("客户联系卡"), QStringLiteral("多次维修")})
        menu_action(name)->setEnabled(true);
    // Every template starts hidden and unticked; only names read from zdylm make them visible.
    for (QAction* a : templates_) {
        a->setVisible(false);
        a->setChecked(false);
    }
    // The descending switch is set from the stored value, so a value the menu did not write still
    // shows correctly.
    menu_action(QStringLiteral("排序(倒序)"))->setChecked(ini(kOther, QStringLiteral("排序(倒序)")) == QStringLiteral("真"));
    const QString stored = ini(QStringLiteral("列调整模板"), QStringLiteral("维修模板"));
    RecordSet rs;
    if (rs.open(QStringLiteral("select XS from zdylm where YMC = 'ID' and KID = '1'")) && rs.next()) {
        // The i-th stored name is 模板i; an empty name leaves its item out.
        const QStringList names = rs.text(0).split(QLatin1Char(','));
        for (int i = 0; i < names.size() && i < templates_.size(); ++i) {
            QString name = names[i];
            // Both ASCII and ideographic spaces are removed, so a name of spaces only leaves its
            // item out.
            name.remove(QLatin1Char(' '));
            name.remove(QChar(0x3000));
            if (name.isEmpty())
                continue;
            QAction* a = templates_[i];
            a->setText(name);
            a->setVisible(true);
            // The template whose name equals the stored one is ticked; names beyond the sixth are
            // ignored.
            a->setChecked(name == stored);
        }
    }
    // Without an order in the current row, the actions that need one are disabled.
    if (!current_row_has_order())
        for (const QString& name : {QStringLiteral("编辑"), QStringLiteral("客户联系卡"), QStringLiteral("多次维修")})
            menu_action(name)->setEnabled(false);
}

void RepairManagementWindow::open_batch_dispatch()
{
    if (!check_right(QStringLiteral("21012"), true))
        return;
    // The grid stays disabled while the modal dispatch window is open.
    grid_->setEnabled(false);
    open_window(QStringLiteral("BatchDispatchWindow"), WindowMode::Modal);
    grid_->setEnabled(true);
    // The page read again, so the list shows the orders just dispatched.
    reload_page_keeping_row();
}

void RepairManagementWindow::open_contact_cards()
{
    // The row may have been listed before another computer changed the
    // operator: asked again now.
    if (!check_right(QStringLiteral("2201"), true) || !may_reach_stored_order(current_order_id()))
        return;
    // The order reaches the contact card window through this global.
    g_contact_card_list_order_id = current_order_id();
    grid_->setEnabled(false);
    open_window(QStringLiteral("ContactCardWindow"), WindowMode::Modal);
    grid_->setEnabled(true);
}

void RepairManagementWindow::open_rework()
{
    if (!check_right(QStringLiteral("2151"), true) || !may_reach_stored_order(current_order_id()))
        return;
    // The kind and the order reach the complaint window through globals set before it opens.
    g_complaint_kind = QStringLiteral("36");
    g_complaint_order_id = current_order_id();
    grid_->setEnabled(false);
    open_window(QStringLiteral("ComplaintWindow"), WindowMode::Modal, QStringLiteral("新增"));
    grid_->setEnabled(true);
}

void RepairManagementWindow::open_column_layout()
{
    if (!check_right(QStringLiteral("5223"), true))
        return;
    // The table key, the klb kind ID read for wxsj and the stored template reach the layout dialog
    // through globals.
    g_column_layout_key = QStringLiteral("wxsj");
    QString condition = QStringLiteral("KMC = 'wxsj'");
    g_column_layout_kind_id = read_field_value(QStringLiteral("klb"), QStringLiteral("ID"), condition);
    g_column_layout_template = ini(QStringLiteral("列调整模板"), QStringLiteral("维修模板"));
    open_window(QStringLiteral("ColumnLayoutDialog"), WindowMode::Modal);
}

void RepairManagementWindow::choose_column_template(int index)
{
    // The index is 1-based; the template's name, as shown by its action, is stored, and the ticks
    // follow at the next menu.
    if (index >= 1 && index <= templates_.size())
        set_ini(QStringLiteral("列调整模板"), QStringLiteral("维修模板"), templates_[index - 1]->text());
}

void RepairManagementWindow::toggle_totals()
{
    QAction* a = menu_action(QStringLiteral("显示金额总计"));
    // A disabled switch, without right 21015, stores nothing.
    if (!a->isEnabled())
        return;
    // The action flips itself when triggered from the menu.
    set_ini(kOther, QStringLiteral("显示金额总计"), a->isChecked() ? QStringLiteral("真") : QStringLiteral("假"));
}

void RepairManagementWindow::toggle_descending_order()
{
    QAction* a = menu_action(QStringLiteral("排序(倒序)"));
    set_ini(kOther, QStringLiteral("排序(倒序)"), a->isChecked() ? QStringLiteral("真") : QStringLiteral("假"));
    // The order is read back from the ini file and takes effect at the next search, which copies
    // it into the condition.
    g_repair_list_order = QString::fromLatin1(ini(kOther, QStringLiteral("排序(倒序)")) == QStringLiteral("真")
                                                  ? kRepairOrderDescending
                                                  : kRepairOrderAscending);
}

void RepairManagementWindow::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // The page text takes the client width minus 560; as a bound from above,
    // so that the page can still be made narrower than it is.
    parts_[0]->setMaximumWidth(std::max(0, width() - 560));
    // The bar's height is known once the style has polished it.
    const int bar = status_->sizeHint().height();
    if (bar != status_space_->sizeHint().height()) {
        status_space_->changeSize(0, bar, QSizePolicy::Minimum, QSizePolicy::Fixed);
        layout()->invalidate();
    }
    // The bar spans the full width and sits in the bottom strip the spacer reserves.
    status_->setFixedSize(width(), bar);
    status_->move(0, height() - bar);
}

void register_repair_management_windows()
{
    // Each request creates a new window.
    register_window(QStringLiteral("RepairManagementWindow"),
                    [](const WindowRequest&) { return new RepairManagementWindow; });
}
