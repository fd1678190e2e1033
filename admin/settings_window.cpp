/*
 * A modal dialog with a navigation grid on the left that picks one of eight pages in a stacked
 * widget, under a caption strip showing the page's title and icon. The page builders record their
 * edit boxes and check boxes in lines_ and checks_, indexed by setting position, and these arrays
 * tie the widgets to the 26 values. load_settings copies the decoded g_settings into the widgets,
 * reads the kinds, states and options from the database, and builds the navigation last.
 * save_settings collects everything back into a SettingsChange and passes it to store_settings;
 * only after that succeeds does it refresh the company name in the main window and close.
 */
#include "admin/settings_window.h"

#include "admin/settings_store.h"
#include "app_frame/data_grid.h"
#include "app_frame/grid_helpers.h"
#include "app_frame/main_window.h"
#include "app_frame/module_registry.h"
#include "app_frame/prompt.h"
#include "app_frame/session.h"
#include "app_frame/stored_records.h"
#include "app_frame/wait_cursor.h"
#include "documents/document_kind_window.h"
#include "documents/numbering.h"
#include "storage/database.h"
#include "storage/program_folder.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace {

const QString kTrue = QStringLiteral("真");
const QString kFalse = QStringLiteral("假");

// Turns a checked state into the stored text '真' or '假'.
QString flag(bool on)
{
    return on ? kTrue : kFalse;
}

// The pages in their order, with the icon of their caption strip.
struct Page {
    // The order must match the order in which the constructor adds the pages: entry page-1
    // describes pages_ index page-1.
    const char16_t* caption;
    const char16_t* icon;
};
constexpr Page kPages[] = {
    {u"单位信息", u"bar_content.ico"}, {u"基本设置", u"wcolor.ico"},   {u"安装维修", u"维修.ico"},
    {u"工单状态", u"wcolor.ico"},      {u"其它设置", u"24ShowSet.ico"}, {u"服务条款", u"ContentsButton.ico"},
    {u"单据设置", u"tabicon_SMS.ico"}, {u"详细设置", u"wcolor.ico"},
};
// Equals the number of entries in kPages and of pages added in the constructor.
constexpr int kPageCount = 8;
// The navigation column is set to this width minus 4.
constexpr int kNavigationWidth = 150;

// Columns of the lists.
constexpr int kKindId = 5;
// Column indexes of the states grid, in the order of the seven headers set in load_states.
enum StateColumn { StateNumber, StateName, StateColour, StateDescription, StateAlarm, StateSwitch, StateId };
enum OptionColumn { OptionName, OptionValue, OptionId };

// The first item that begins with the text, case-insensitively; -1 when none.
// Every item begins with the empty text (a null item text would not say so).
int item_starting_with(const QComboBox* combo, const QString& text)
{
    for (int i = 0; i < combo->count(); ++i)
        if (text.isEmpty() || combo->itemText(i).startsWith(text, Qt::CaseInsensitive))
            return i;
    return -1;
}

qint64 colour_value(const QColor& c)
{
    // Packs red into the low byte, then green, then blue: (255,0,0) gives 255 and (0,0,255) gives
    // 16711680. Blue is widened to qint64 before the shift.
    return c.red() | (c.green() << 8) | (static_cast<qint64>(c.blue()) << 16);
}

void show_colour(QPushButton* picker, qint64 value)
{
    // The value is stored in the "colour" property, and state_colour reads it back from there.
    picker->setProperty("colour", value);
    picker->setStyleSheet(QStringLiteral("background-color: %1; border: 1px solid gray;")
                              .arg(windows_colour(value).name()));
}

QPushButton* button(const QString& caption, QWidget* parent)
{
    auto* b = new QPushButton(caption, parent);
    b->setObjectName(caption);
    // Keeps the button from becoming the dialog's auto-default when it has focus.
    b->setAutoDefault(false);
    return b;
}

} // namespace

SettingsWindow::SettingsWindow(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("SettingsWindow"));
    setWindowTitle(QStringLiteral("系统设置"));
    setModal(true);

    navigation_ = new DataGrid(this);
    navigation_->setObjectName(QStringLiteral("导航列表"));
    navigation_->setFixedWidth(kNavigationWidth);
    navigation_->setSelectionBehavior(QAbstractItemView::SelectRows);
    navigation_->setSelectionMode(QAbstractItemView::SingleSelection);
    navigation_->verticalHeader()->hide();
    navigation_->setShowGrid(false);

    auto* strip = new QWidget(this);
    strip->setObjectName(QStringLiteral("标题栏"));
    strip->setFixedHeight(32);
    strip->setAutoFillBackground(true);
    caption_icon_ = new QLabel(strip);
    caption_icon_->setFixedSize(24, 24);
    caption_text_ = new QLabel(strip);
    caption_text_->setObjectName(QStringLiteral("页标题"));
    QFont bold = caption_text_->font();
    bold.setBold(true);
    caption_text_->setFont(bold);
    auto* strip_row = new QHBoxLayout(strip);
    strip_row->setContentsMargins(4, 2, 4, 2);
    strip_row->addWidget(caption_icon_);
    strip_row->addWidget(caption_text_, 1);

    pages_ = new QStackedWidget(this);
    pages_->setObjectName(QStringLiteral("选择夹1"));
    // Added in the order of kPages, because show_settings_page maps page n to stack index n-1.
    pages_->addWidget(build_company_page());
    pages_->addWidget(build_basic_page());
    pages_->addWidget(build_repair_page());
    pages_->addWidget(build_state_page());
    pages_->addWidget(build_other_page());
    pages_->addWidget(build_terms_page());
    pages_->addWidget(build_kind_page());
    pages_->addWidget(build_option_page());

    auto* ok = button(QStringLiteral("确定"), this);
    auto* cancel = button(QStringLiteral("取消"), this);
    // OK does not close the dialog by itself; save_settings calls accept only after a successful
    // store.
    connect(ok, &QPushButton::clicked, this, [this] { save_settings(); });
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(ok);
    buttons->addWidget(cancel);

    auto* right = new QVBoxLayout;
    right->addWidget(strip);
    right->addWidget(pages_, 1);
    auto* body = new QHBoxLayout;
    body->addWidget(navigation_);
    body->addLayout(right, 1);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(body, 1);
    layout->addLayout(buttons);
    resize(780, 540);

    // Any later change of the current cell, such as a click on another row, shows that row's page.
    connect(navigation_, &QTableWidget::currentCellChanged, this, [this] { show_settings_page(); });
    // kinds_ already exists because build_kind_page ran above; the destructor gives the
    // registration back with nullptr.
    set_document_kind_list(kinds_);
    load_settings();
}

SettingsWindow::~SettingsWindow()
{
    set_document_kind_list(nullptr);
}

// ---------------------------------------------------------------- pages

QLineEdit* SettingsWindow::add_line(QFormLayout* form, const QString& caption, int position)
{
    // The line's parent is the page that carries the form.
    auto* edit = new QLineEdit(form->parentWidget());
    edit->setObjectName(caption);
    form->addRow(caption, edit);
    // Stored by setting position. Positions that have no line stay null and are skipped when
    // loading and saving.
    lines_[position] = edit;
    return edit;
}

QCheckBox* SettingsWindow::add_check(const QString& caption, int position, QWidget* parent)
{
    auto* box = new QCheckBox(caption, parent);
    box->setObjectName(caption);
    checks_[position] = box;
    return box;
}

QWidget* SettingsWindow::build_company_page()
{
    auto* page = new QWidget;
    page->setObjectName(QStringLiteral("单位信息"));
    auto* form = new QFormLayout(page);
    // Positions 1 to 6 are the company lines.
    add_line(form, QStringLiteral("单位名称："), 1);
    add_line(form, QStringLiteral("单位地址："), 2);
    add_line(form, QStringLiteral("负 责 人："), 3);
    add_line(form, QStringLiteral("联系电话："), 4);
    add_line(form, QStringLiteral("传真号码："), 5);
    add_line(form, QStringLiteral("单位性质："), 6);
    return page;
}

QWidget* SettingsWindow::build_basic_page()
{
    auto* page = new QWidget;
    page->setObjectName(QStringLiteral("基本设置"));
    auto* mode = new QGroupBox(QStringLiteral("单据管理模式"), page);
    strict_ = new QRadioButton(QStringLiteral("严管理模式，单据不可以删除（可以冲红），建议你更改为这种模式．"), mode);
    strict_->setObjectName(QStringLiteral("严管理模式"));
    lenient_ = new QRadioButton(QStringLiteral("宽管理模式，单据可以删除，灵活但不利于管理．"), mode);
    lenient_->setObjectName(QStringLiteral("宽管理模式"));
    // Position 22; lenient_toggled enables it only in lenient mode.
    QCheckBox* modify = add_check(QStringLiteral("业务单据允许修改"), 22, mode);
    modify->setToolTip(QStringLiteral("这样可能会引起毛利核算出现差异，如果企业对毛利和价格核算的要求比较高，请不要使用这个功能．"
                                      "同时，允许单据修改也可能引起管理上的混乱．建议不要使用这个功能而用冲红单据的方式．"));
    auto* mode_box = new QVBoxLayout(mode);
    mode_box->addWidget(strict_);
    mode_box->addWidget(lenient_);
    mode_box->addWidget(modify);
    connect(lenient_, &QRadioButton::toggled, this, &SettingsWindow::lenient_toggled);

    // Shown for the shop's information; the cost method is fixed by the program.
    auto* cost = new QGroupBox(QStringLiteral("毛利表（成本）核算方法"), page);
    auto* cost_box = new QVBoxLayout(cost);
    // This group is disabled, and none of its boxes are loaded or saved.
    cost_box->addWidget(new QCheckBox(QStringLiteral("每个仓库独立核算成本"), cost));
    for (const char16_t* method : {u"后进先出法", u"先进先出法", u"移动加权平均法"})
        cost_box->addWidget(new QRadioButton(QString::fromUtf16(method), cost));
    cost->setEnabled(false);

    auto* layout = new QVBoxLayout(page);
    layout->addWidget(mode);
    layout->addWidget(cost);
    layout->addStretch();
    return page;
}

QWidget* SettingsWindow::build_repair_page()
{
    auto* page = new QWidget;
    page->setObjectName(QStringLiteral("安装维修"));
    auto* form = new QFormLayout(page);
    // Lines for positions 7 to 11, and check boxes for 13, 14 and 24.
    add_line(form, QStringLiteral("机号查询天数："), 7);
    add_line(form, QStringLiteral("回访超期时限："), 8);
    add_line(form, QStringLiteral("回访问题1："), 9);
    add_line(form, QStringLiteral("回访问题2："), 10);
    add_line(form, QStringLiteral("回访问题3："), 11);
    form->addRow(add_check(QStringLiteral("显示历史记录时模糊查询"), 13, page));
    form->addRow(add_check(QStringLiteral("是否必须输入发件日期"), 14, page));
    form->addRow(add_check(QStringLiteral("维修受理员不可选"), 24, page));
    return page;
}

QWidget* SettingsWindow::build_state_page()
{
    auto* page = new QWidget;
    page->setObjectName(QStringLiteral("工单状态"));
    states_ = new DataGrid(page);
    states_->setObjectName(QStringLiteral("状态列表"));
    states_->verticalHeader()->hide();
    auto* layout = new QVBoxLayout(page);
    layout->addWidget(states_);
    return page;
}

QWidget* SettingsWindow::build_other_page()
{
    auto* page = new QWidget;
    page->setObjectName(QStringLiteral("其它设置"));

    auto* pay = new QGroupBox(QStringLiteral("工资核算参照日期"), page);
    pay_by_intake_ = new QRadioButton(QStringLiteral("接件日期"), pay);
    pay_by_completion_ = new QRadioButton(QStringLiteral("完工日期"), pay);
    pay_by_send_back_ = new QRadioButton(QStringLiteral("发件日期"), pay);
    // The group gives the three radios the IDs 1, 2 and 3 in this order, and position 15 stores
    // the checked ID.
    pay_period_ = new QButtonGroup(this);
    auto* pay_row = new QHBoxLayout(pay);
    int id = 1;
    for (QRadioButton* r : {pay_by_intake_, pay_by_completion_, pay_by_send_back_}) {
        r->setObjectName(r->text());
        pay_period_->addButton(r, id++);
        pay_row->addWidget(r);
    }

    auto* backup = new QGroupBox(QStringLiteral("退出备份"), page);
    auto* backup_row = new QHBoxLayout(backup);
    backup_row->addWidget(new QLabel(QStringLiteral("路径："), backup));
    // Position 17 is made by hand rather than through add_line, because it shares a row with the
    // browse button instead of sitting in a form.
    lines_[17] = new QLineEdit(backup);
    lines_[17]->setObjectName(QStringLiteral("路径："));
    backup_row->addWidget(lines_[17], 1);
    auto* browse = button(QStringLiteral("浏览"), backup);
    connect(browse, &QPushButton::clicked, this, &SettingsWindow::choose_backup_folder);
    backup_row->addWidget(browse);

    auto* caller = new QGroupBox(QStringLiteral("来电设置"), page);
    auto* caller_row = new QHBoxLayout(caller);
    caller_row->addWidget(add_check(QStringLiteral("起用来电显示功能"), 18, caller));
    caller_row->addWidget(new QLabel(QStringLiteral("电话线路类型"), caller));
    // No items are added here, so loading position 19 finds -1 unless items come from elsewhere.
    line_type_ = new QComboBox(caller);
    line_type_->setObjectName(QStringLiteral("电话线路类型"));
    line_type_->setMinimumWidth(120);
    caller_row->addWidget(line_type_);
    caller_row->addStretch();

    font_size_ = new QComboBox(page);
    font_size_->setObjectName(QStringLiteral("表格字号"));
    // Items "10" to "16". Position 16 is matched by exact text, so any other stored value leaves
    // no size selected.
    for (int size = 10; size <= 16; ++size)
        font_size_->addItem(QString::number(size));
    lines_[23] = new QLineEdit(page);
    lines_[23]->setObjectName(QStringLiteral("每页显示数"));
    cut_off_day_ = new QComboBox(page);
    cut_off_day_->setObjectName(QStringLiteral("工资结算日"));
    // A blank first item, then days 1 to 27 at indexes 1 to 27; the blank is saved as empty text.
    cut_off_day_->addItem(QString());
    for (int day = 1; day <= 27; ++day)
        cut_off_day_->addItem(QString::number(day));

    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("表格字号"), font_size_);
    form->addRow(QStringLiteral("每页显示数"), lines_[23]);
    auto* cut_off_row = new QHBoxLayout;
    cut_off_row->addWidget(cut_off_day_);
    cut_off_row->addWidget(new QLabel(QStringLiteral("如果未选择，就表示从1日到月底。"), page));
    cut_off_row->addStretch();
    form->addRow(QStringLiteral("工资结算日"), cut_off_row);
    form->addRow(add_check(QStringLiteral("考勤员工不可选择"), 25, page));

    auto* layout = new QVBoxLayout(page);
    layout->addWidget(pay);
    layout->addWidget(backup);
    layout->addWidget(caller);
    layout->addLayout(form);
    layout->addStretch();
    return page;
}

QWidget* SettingsWindow::build_terms_page()
{
    auto* page = new QWidget;
    page->setObjectName(QStringLiteral("服务条款"));
    terms_ = new QPlainTextEdit(page);
    terms_->setObjectName(QStringLiteral("服务条款内容"));
    auto* layout = new QVBoxLayout(page);
    layout->addWidget(terms_);
    return page;
}

QWidget* SettingsWindow::build_kind_page()
{
    auto* page = new QWidget;
    page->setObjectName(QStringLiteral("单据设置"));
    kinds_ = new DataGrid(page);
    kinds_->setObjectName(QStringLiteral("单据列表"));
    kinds_->verticalHeader()->hide();
    kinds_->setSelectionBehavior(QAbstractItemView::SelectRows);
    kinds_->setSelectionMode(QAbstractItemView::SingleSelection);
    // A double-click opens the kind editor for the current row, just as the 修改 button does.
    connect(kinds_, &DataGrid::double_clicked, this, [this] { edit_document_kind(); });

    auto* buttons = new QVBoxLayout;
    const std::pair<const char16_t*, void (SettingsWindow::*)()> actions[] = {
        {u"上移", &SettingsWindow::move_kind_up},
        {u"下移", &SettingsWindow::move_kind_down},
        {u"新增", &SettingsWindow::new_document_kind},
        {u"修改", &SettingsWindow::edit_document_kind},
    };
    // Each caption is connected to its member function through the pointer in the pair.
    for (const auto& [caption, slot] : actions) {
        QPushButton* b = button(QString::fromUtf16(caption), page);
        connect(b, &QPushButton::clicked, this, slot);
        buttons->addWidget(b);
    }
    // Kinds are switched off in the kind editor, never deleted.
    QPushButton* remove = button(QStringLiteral("删除"), page);
    // Added disabled and never connected.
    remove->setEnabled(false);
    buttons->addWidget(remove);
    buttons->addStretch();

    auto* layout = new QHBoxLayout(page);
    layout->addWidget(kinds_, 1);
    layout->addLayout(buttons);
    return page;
}

QWidget* SettingsWindow::build_option_page()
{
    auto* page = new QWidget;
    page->setObjectName(QStringLiteral("详细设置"));
    auto* warning = new QLabel(QStringLiteral("此处更改会影响操作， 请谨慎设置。"), page);
    warning->setStyleSheet(QStringLiteral("color: red;"));
    options_ = new DataGrid(page);
    options_->setObjectName(QStringLiteral("选项列表"));
    options_->verticalHeader()->hide();
    auto* layout = new QVBoxLayout(page);
    layout->addWidget(warning);
    layout->addWidget(options_, 1);
    return page;
}

// ---------------------------------------------------------------- loading

void SettingsWindow::load_settings()
{
    WaitCursor wait;
    // Decodes "⊙" back to "'" in positions 12 and 19 before any widget is filled.
    const Settings shown = settings_for_display(g_settings);
    auto at = [&shown](int position) { return shown[static_cast<size_t>(position - 1)]; };

    for (int position = 1; position <= kSettingCount; ++position)
        if (lines_[position])
            lines_[position]->setText(at(position));
    terms_->setPlainText(at(kTermsPosition));
    // findText needs an exact match; a value that is not listed gives -1, an empty selection.
    font_size_->setCurrentIndex(font_size_->findText(at(16)));

    // A box is checked only when its value is exactly '真'.
    for (int position : {13, 24, 14, 22, 18, 25})
        checks_[position]->setChecked(at(position) == kTrue);
    // Position 20 decides the mode; any value other than '真' selects lenient. Position 21 is not
    // read, only written on save.
    if (at(20) == kTrue)
        strict_->setChecked(true);
    else
        lenient_->setChecked(true);
    // Called directly because toggled fires only on a change: when strict is checked, lenient
    // stays unchecked and sends nothing, and box 22 would stay enabled.
    lenient_toggled(lenient_->isChecked());
    // Only "1", "2" or "3" check a radio. "01" converts to 1 but fails the length test, and empty
    // text converts to 0, which has no button.
    if (QAbstractButton* pay = pay_period_->button(at(15).toInt()); pay && at(15).size() == 1)
        pay->setChecked(true);

    cut_off_day_->setCurrentIndex(item_starting_with(cut_off_day_, at(26)));
    line_type_->setCurrentIndex(item_starting_with(line_type_, at(kLineTypePosition)));

    load_kinds();
    load_states();
    load_options();
    // The navigation comes last, and building it shows the start page.
    build_settings_navigation();
}

void SettingsWindow::load_kinds()
{
    set_up_grid(kinds_, 22, 1, {20, 30, 120, 30, 130, 0},
                {QString(), QStringLiteral("前缀"), QStringLiteral("单据名称"), QStringLiteral("方向"),
                 QStringLiteral("编号例子"), QStringLiteral("ID")});
    RecordSet rs;
    // Only kinds with XT '1' or '2' are listed, in PX order, which save_settings rewrites from the
    // grid order.
    if (!rs.open(QStringLiteral("select * from klb where XT='1' or XT='2' order by PX"))) {
        show_db_error(QStringLiteral("klb"), QStringLiteral("数据查询出错啦！"));
        return;
    }
    while (rs.next()) {
        const QString prefix = rs.text(QStringLiteral("DM"));
        QString pattern = rs.text(QStringLiteral("BMFS"));
        const int row = kinds_->append_row();
        // The example column shows the numbering pattern expanded with this prefix and the number
        // 0.
        kinds_->set_row_texts(row, {QString(), prefix, rs.text(QStringLiteral("MC")), rs.text(QStringLiteral("FX")),
                                    expand_number_pattern(pattern, prefix, 0), rs.text(QStringLiteral("ID"))});
    }
    // The whole kinds grid is read-only, from row 1 across every column.
    kinds_->set_read_only(1, 0, kinds_->last_row(), kinds_->last_column());
}

void SettingsWindow::load_states()
{
    set_up_grid(states_, 22, 1, {42, 100, 50, 150, 50, 90, 0},
                {QStringLiteral("编号"), QStringLiteral("状态名称"), QStringLiteral("颜色"), QStringLiteral("状态说明"),
                 QStringLiteral("报警"), QStringLiteral("转换时间"), QStringLiteral("ID")});
    RecordSet rs;
    if (!rs.open(QStringLiteral("select * from ztk order by ID"))) {
        show_db_error(QStringLiteral("ztk"), QStringLiteral("数据查询出错啦！"));
        return;
    }
    const QColor locked_background = windows_colour(0xECECEC);
    while (rs.next()) {
        const QString id = rs.text(QStringLiteral("ID"));
        const QString name = rs.text(QStringLiteral("MC"));
        const int row = states_->append_row();
        // The colour and switch-date cells get no text because widgets are placed over them below.
        states_->set_row_texts(row, {id, name, QString(), rs.text(QStringLiteral("BZ")), rs.text(QStringLiteral("BJSJ")),
                                     QString(), id});
        const bool locked = state_is_locked(rs.text(QStringLiteral("XT")), name);
        // First the whole row is made read-only. Name and description become editable only for
        // unlocked states, and the alarm is always editable.
        states_->set_read_only(row, StateNumber, row, StateId);
        states_->set_read_only(row, StateName, row, StateName, locked);
        states_->set_read_only(row, StateDescription, row, StateDescription, locked);
        states_->set_read_only(row, StateAlarm, row, StateAlarm, false);
        // Locked rows are greyed from the number column to the description column.
        if (locked)
            for (int c = StateNumber; c <= StateDescription; ++c)
                states_->set_cell_background(row, c, locked_background);

        auto* picker = new QPushButton(states_);
        picker->setObjectName(QStringLiteral("颜色选择"));
        show_colour(picker, static_cast<qint64>(text_to_number(rs.text(QStringLiteral("YS")))));
        // The row is searched for at click time instead of being captured, so the picker always
        // finds its current row.
        connect(picker, &QPushButton::clicked, this, [this, picker] {
            for (int r = 1; r <= states_->last_row(); ++r)
                if (states_->cellWidget(r, StateColour) == picker)
                    return pick_state_colour(r);
        });
        states_->setCellWidget(row, StateColour, picker);

        auto* switch_date = new QComboBox(states_);
        switch_date->setObjectName(QStringLiteral("转换时间"));
        switch_date->addItems({QString(), QStringLiteral("派工日期"), QStringLiteral("完工日期"), QStringLiteral("发件日期")});
        const QString stored = rs.text(QStringLiteral("ZHSJ"));
        // A stored value outside the four choices is added as an item, so the save writes it back
        // unchanged.
        if (switch_date->findText(stored) < 0)
            switch_date->addItem(stored);
        switch_date->setCurrentIndex(switch_date->findText(stored));
        states_->setCellWidget(row, StateSwitch, switch_date);
    }
}

void SettingsWindow::load_options()
{
    set_up_grid(options_, 22, 1, {280, 220, 0}, {QStringLiteral("名称"), QStringLiteral("设置内容"), QStringLiteral("id")});
    // The value column shows check boxes; text rows replace them with edit boxes below.
    options_->set_check_column(OptionValue);
    RecordSet rs;
    if (!rs.open(QStringLiteral("select * from sysinfo where BH like '9997%' order by ID"))) {
        show_db_error(QStringLiteral("sysinfo"), QStringLiteral("数据查询出错啦！"));
        return;
    }
    while (rs.next()) {
        const QString name = rs.text(QStringLiteral("MC"));
        // Rows with no name are neither shown nor saved.
        if (name.isEmpty())
            continue;
        const QString key = rs.text(QStringLiteral("BH"));
        const QString value = rs.text(QStringLiteral("SZ"));
        const int row = options_->append_row();
        options_->set_row_texts(row, {name, QString(), rs.text(QStringLiteral("ID"))});
        options_->set_read_only(row, OptionName, row, OptionId);
        if (is_text_setting_key(key)) {
            // A text row has an edit box instead of a check box.
            if (QTableWidgetItem* cell = options_->item(row, OptionValue))
                cell->setData(Qt::CheckStateRole, QVariant());
            auto* edit = new QLineEdit(value, options_);
            edit->setObjectName(key);
            if (is_secret_setting_key(key))
                edit->setEchoMode(QLineEdit::Password);
            options_->setCellWidget(row, OptionValue, edit);
        } else {
            options_->set_checked(row, OptionValue, value == kTrue);
            // Only the value cell of a switch row can be changed.
            options_->set_read_only(row, OptionValue, row, OptionValue, false);
        }
    }
}

// ---------------------------------------------------------------- navigation

void SettingsWindow::build_settings_navigation()
{
    set_up_grid(navigation_, 22, 1, {kNavigationWidth - 4, 0}, {QStringLiteral(" ★系统设置★"), QString()});
    navigation_->horizontalHeader()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    for (int page = 1; page <= kPageCount; ++page) {
        const int row = navigation_->append_row();
        navigation_->set_row_texts(row, {QStringLiteral("  ") + QString::fromUtf16(kPages[page - 1].caption),
                                         QString::number(page)});
    }
    navigation_->set_read_only(1, 0, navigation_->last_row(), 1);
    // The title row stands for the first page.
    const int row = g_settings_start_tab >= 1 && g_settings_start_tab <= kPageCount ? g_settings_start_tab : 1;
    navigation_->setCurrentCell(row, 0);
    // Called directly as well, because setCurrentCell emits nothing when the cell is already
    // current.
    show_settings_page();
}

void SettingsWindow::show_settings_page()
{
    const int row = navigation_->currentRow();
    if (row < 1)
        return;
    // Column 1 holds the page number: row 3 holds "3", which shows stack index 2.
    const int page = navigation_->cell_text(row, 1).toInt();
    if (page < 1 || page > kPageCount)
        return;
    caption_text_->setText(navigation_->cell_text(row, 0));
    QIcon icon(program_path(QStringLiteral("Skins/") + QString::fromUtf16(kPages[page - 1].icon)));
    // A missing page icon falls back to wcolor.ico, and a missing fallback leaves the caption
    // without an icon.
    if (icon.isNull())
        icon = QIcon(program_path(QStringLiteral("Skins/wcolor.ico")));
    caption_icon_->setPixmap(icon.isNull() ? QPixmap() : icon.pixmap(24, 24));
    pages_->setCurrentIndex(page - 1);
}

// ---------------------------------------------------------------- saving

bool SettingsWindow::save_settings()
{
    Settings v;
    // Returns a reference, so assignments fill v in place at index position-1.
    auto at = [&v](int position) -> QString& { return v[static_cast<size_t>(position - 1)]; };
    for (int position = 1; position <= kSettingCount; ++position)
        if (lines_[position])
            at(position) = lines_[position]->text();
    at(kTermsPosition) = terms_->toPlainText();
    for (int position : {13, 24, 14, 22, 18, 25})
        at(position) = flag(checks_[position]->isChecked());
    // Positions 20 and 21 are written as complements from the two radios.
    at(20) = flag(strict_->isChecked());
    at(21) = flag(lenient_->isChecked());
    const int pay = pay_period_->checkedId();
    // With no radio checked, checkedId is -1 and position 15 becomes empty.
    at(15) = pay > 0 ? QString::number(pay) : QString();
    at(16) = font_size_->currentText();
    // Index -1 is saved as empty text rather than as the combo's current text.
    at(kLineTypePosition) = line_type_->currentIndex() < 0 ? QString() : line_type_->currentText();
    at(26) = cut_off_day_->currentIndex() < 0 ? QString() : cut_off_day_->currentText();

    SettingsChange change;
    change.values = v;
    for (int r = 1; r <= states_->last_row(); ++r)
        change.states.push_back({states_->cell_text(r, StateId), states_->cell_text(r, StateName),
                                 QString::number(state_colour(r)), states_->cell_text(r, StateDescription),
                                 states_->cell_text(r, StateAlarm), state_switch_date(r)->currentText()});
    for (int r = 1; r <= kinds_->last_row(); ++r)
        change.kind_ids << kinds_->cell_text(r, kKindId);
    for (int r = 1; r <= options_->last_row(); ++r) {
        const QLineEdit* text = option_text(r);
        // A text row saves its edit box's text; a switch row saves its check state as '真' or '假'.
        change.options.push_back({options_->cell_text(r, OptionId),
                                  text ? text->text() : flag(options_->is_checked(r, OptionValue))});
    }
    if (!store_settings(change))
        return false;
    if (MainWindow* main = MainWindow::instance())
        main->show_company_name();
    show_message(QStringLiteral("保存完毕"));
    accept();
    return true;
}

// ---------------------------------------------------------------- kinds

void SettingsWindow::move_kind(int step)
{
    const int row = kinds_->currentRow();
    if (row < 1)
        return;
    const int target = row + step;
    // Example: moving row 1 up gives target 0, so the message shows and nothing moves.
    if (target < 1 || target > kinds_->last_row()) {
        show_message(QStringLiteral("无法移动了！"));
        return;
    }
    const int column = kinds_->currentColumn();
    const int first = std::min(row, target);
    // The rows first and first+1 are reordered as {first+1, first} across every column: moving row
    // 4 up makes first 3.
    kinds_->permute_rows(first, 0, kinds_->last_column(), {first + 1, first});
    // The selection follows the moved row and keeps its column.
    kinds_->setCurrentCell(target, column);
}

void SettingsWindow::move_kind_up()
{
    move_kind(-1);
}

void SettingsWindow::move_kind_down()
{
    move_kind(1);
}

void SettingsWindow::new_document_kind()
{
    // The empty ID tells the kind editor that this is a new kind.
    g_document_kind_edit_id.clear();
    open_window(QStringLiteral("DocumentKindWindow"), WindowMode::Modal, QStringLiteral("新增"));
}

void SettingsWindow::edit_document_kind()
{
    const int row = kinds_->currentRow();
    if (row < 1)
        return;
    // The ID comes from the kKindId column of the current row.
    g_document_kind_edit_id = kinds_->cell_text(row, kKindId);
    open_window(QStringLiteral("DocumentKindWindow"), WindowMode::Modal, QStringLiteral("修改"));
}

// ---------------------------------------------------------------- other

void SettingsWindow::choose_backup_folder()
{
    const QString folder = ask_folder(QStringLiteral("选择备份路径"), lines_[17]->text(), this);
    if (!folder.isEmpty())
        lines_[17]->setText(QString(folder).replace(QLatin1Char('\\'), QLatin1Char('/')));
}

void SettingsWindow::lenient_toggled(bool on)
{
    // Box 22 can be changed only while lenient mode is on.
    checks_[22]->setEnabled(on);
}

qint64 SettingsWindow::state_colour(int row) const
{
    const QWidget* picker = states_->cellWidget(row, StateColour);
    // Returns 0 when the row has no picker.
    return picker ? picker->property("colour").toLongLong() : 0;
}

void SettingsWindow::set_state_colour(int row, qint64 colour)
{
    if (auto* picker = qobject_cast<QPushButton*>(states_->cellWidget(row, StateColour)))
        show_colour(picker, colour);
}

void SettingsWindow::pick_state_colour(int row)
{
    // The dialog opens at the row's current colour, and cancelling leaves it unchanged.
    if (const std::optional<QColor> colour = ask_colour(windows_colour(state_colour(row)), this))
        set_state_colour(row, colour_value(*colour));
}

QComboBox* SettingsWindow::state_switch_date(int row) const
{
    // Null when the cell has no combo.
    return qobject_cast<QComboBox*>(states_->cellWidget(row, StateSwitch));
}

QLineEdit* SettingsWindow::option_text(int row) const
{
    // Null for switch rows, and save_settings relies on this to tell text rows from switches.
    return qobject_cast<QLineEdit*>(options_->cellWidget(row, OptionValue));
}

void register_settings_window()
{
    // The factory ignores the request and builds a new dialog each time.
    register_window(QStringLiteral("SettingsWindow"), [](const WindowRequest&) { return new SettingsWindow; });
}
