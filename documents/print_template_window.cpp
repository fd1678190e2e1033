/*
 * Runs the print-template designer dialog. Opening a template reads its dylb row, rewrites the
 * RePort working copy from BZ, and loads that file into table_. refresh_grid then copies table_
 * into the QTableWidget, so the grid is only a view of table_. Every edit goes through table_
 * first, and table_changed then sets g_template_modified and redraws. A save writes the working
 * copy and, inside one transaction, stores HLX and the new BZ. The g_template_* globals,
 * g_print_template_id and g_template_content_row hold the open template and are shared with the
 * print engine. A save needs a template opened by open_print_template first, because an empty
 * g_template_file_name blocks it.
 */
#include "documents/print_template_window.h"

#include "app_frame/backup_commands.h"
#include "app_frame/combo_helpers.h"
#include "app_frame/module_registry.h"
#include "app_frame/pinyin.h"
#include "app_frame/prompt.h"
#include "app_frame/rights.h"
#include "app_frame/session.h"
#include "app_frame/stored_records.h"
#include "app_frame/template_files.h"
#include "app_frame/window_rights.h"
#include "documents/posting_rules.h"
#include "documents/print_engine.h"
#include "documents/template_render.h"
#include "storage/backup.h"
#include "storage/database.h"
#include "storage/environment_faults.h"

#include <QAction>
#include <QActionGroup>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFontDatabase>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QPageSetupDialog>
#include <QPixmap>
#include <QPrinter>
#include <QPushButton>
#include <QStatusBar>
#include <QTableWidget>
#include <QToolBar>
#include <QVBoxLayout>

#include <algorithm>
#include <functional>

// These fields of the open template are filled by open_print_template from its dylb row. An empty
// g_template_file_name means no template is open, and save_print_template then refuses.
// g_template_new_name holds the last name typed for 另存为 or 改名.
QString g_template_file_name, g_template_kind_id, g_template_class, g_template_detail_kind, g_template_new_name;
// The BZ bytes as read at open time; open_print_template writes them to the working copy before
// loading it.
QByteArray g_template_bytes;
// Set to 1 by every edit and cleared by open, by a successful save and by a locked reset.
// confirm_close asks about saving only when the value is exactly 1.
int g_template_modified = 0;

namespace {

// Messages shared by several commands. kNoFile fills the first status part whenever the designer
// is reset.
const QString kNoFile = QStringLiteral("您现在还没有打开任何文件");
const QString kReadError = QStringLiteral("读取文件出错！");
const QString kLoadError = QStringLiteral("读取文件出错,可能外部数据被改名或删除！");
const QString kSaveError = QStringLiteral("文件保存失败！");
const QString kUpdateError = QStringLiteral("数据更新出错啦！");
const QString kFileDialogTitle = QStringLiteral("请输入图片文件名：");

// A template name whose initials would name a file outside RePort ("../外面")
// is refused by 另存为 and 改名.
bool name_stays_in_report(const QString& name)
{
    // Tests the initials plus ".frf" the way a stored file name is tested. A name whose initials
    // would carry a folder separator or form "." or ".." is refused before anything is written.
    return is_plain_file_name(pinyin_initials(name) + QStringLiteral(".frf"));
}

// Built once on first use: 18 sizes from 16 to 50 in steps of 2, then 17 larger ones, 35 in all.
// The order here is the order of the font-size box, so font_size_index returns positions in that
// box.
const QList<int>& font_sizes()
{
    static const QList<int> sizes = [] {
        QList<int> s;
        for (int v = 16; v <= 50; v += 2)
            s << v;
        s << 60 << 72 << 80 << 90 << 100 << 110 << 120 << 130 << 140 << 150 << 160 << 180 << 200 << 300 << 400
          << 500 << 700;
        return s;
    }();
    return sizes;
}

// Offered by the 系统信息 box and typed into a cell exactly as listed. None of them contains "_", so
// show_cell_state finds no field caption in them.
const QStringList& system_placeholders()
{
    static const QStringList list{QStringLiteral("%单位名称%"),    QStringLiteral("%单位电话%"),
                                  QStringLiteral("%单位传真%"),    QStringLiteral("%单位地址%"),
                                  QStringLiteral("%系统时间%"),    QStringLiteral("%服务条款%"),
                                  QStringLiteral("%合计金额大写%"), QStringLiteral("%本次结算大写%"),
                                  QStringLiteral("%材料费大写%")};
    return list;
}

// True when the number is at least 1, with a tiny tolerance for rounding: "1" and "2" pass, while
// "0" and "0.5" fail. Used to tell whether a kind or template ID has been chosen.
bool at_least_one(const QString& number)
{
    return text_to_number(number) - 1 >= -0.0000001;
}

QString native_report_path(const QString& file)
{
    return QDir::toNativeSeparators(report_file_path(file));
}

// 0.1 mm on the screen at the zoom.
int to_pixels(int tenth_mm, int zoom)
{
    // A length in 0.1 mm becomes screen pixels at 96 dpi, since an inch is 254 tenths of a
    // millimetre. Example: 100 (10 mm) at zoom 100 is 37.8, which rounds to 38 px; at zoom 50 it
    // is 18.9 + 0.5, giving 19. The floor of 1 keeps a zero-size row or column visible.
    return std::max(1, int(tenth_mm * 96.0 / 254.0 * zoom / 100.0 + 0.5));
}

QColor argb(quint32 value)
{
    // Stored colours carry alpha, and refresh_grid reads a zero alpha in a background as "no
    // background".
    return QColor::fromRgba(value);
}

// A failed step of a template change: the error box, shown once the
// transaction has been rolled back.
bool template_write_failed(const QString& message)
{
    // Returning false lets a transaction body end with "return template_write_failed(...)" or
    // "step || template_write_failed(...)", which rolls the transaction back.
    show_db_error(QStringLiteral("dylb"), message);
    return false;
}

// Every write of the designer asks the 样式设计 box of the template's kind,
// whoever opened it; the write checks it again as the rights are stored now.
bool may_write_templates()
{
    // Checked again by each writing command (save, 另存为, 改名, delete, import) before it touches
    // dylb.
    return window_rights_granted(QStringLiteral("PrintTemplateWindow"), QString());
}

}  // namespace

// Gives the position of a size in the font-size box. The search starts at 1, so both 16 (position
// 0) and any size not in the list give 0, for example 20 gives 2 and 17 gives 0.
int font_size_index(int size)
{
    const QList<int>& sizes = font_sizes();
    for (int i = 1; i < sizes.size(); ++i)
        if (sizes[i] == size)
            return i;
    return 0;
}

// Builds the menu bar, three toolbars, the grid and the status bar, then calls set_up_window to
// open the template named by g_print_template_id.
PrintTemplateWindow::PrintTemplateWindow(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("PrintTemplateWindow"));
    setWindowTitle(QStringLiteral("打印模板设置"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    // Each action's object name is its caption. action() and set_locked find actions by that
    // caption, so renaming one here breaks those lookups.
    const auto add_action = [this](QWidget* owner, const QString& name, auto handler) {
        auto* a = new QAction(name, owner);
        a->setObjectName(name);
        owner->addAction(a);
        connect(a, &QAction::triggered, this, handler);
        return a;
    };
    // These menu entries have no handler. They are still named so that set_locked and
    // show_cell_state can find them.
    const auto add_idle = [](QMenu* menu, const QString& name) {
        QAction* a = menu->addAction(name);
        a->setObjectName(name);
        return a;
    };

    auto* bar = new QMenuBar(this);
    layout->setMenuBar(bar);
    QMenu* file = bar->addMenu(QStringLiteral("文件"));
    add_idle(file, QStringLiteral("新建"));
    add_action(file, QStringLiteral("保存"), [this] { save_command(); });
    add_action(file, QStringLiteral("另存为样式..."), [this] { save_as(); });
    add_action(file, QStringLiteral("导入"), [this] { import_template(); });
    add_action(file, QStringLiteral("打印设置"), [this] { print_setup(); });
    add_action(file, QStringLiteral("打印预览"), [this] { print_preview(); });
    add_idle(file, QStringLiteral("退出"));
    QMenu* table_menu = bar->addMenu(QStringLiteral("表格属性"));
    add_action(table_menu, QStringLiteral("添加行"), [this] { add_rows(); });
    add_action(table_menu, QStringLiteral("添加列"), [this] { add_columns(); });
    add_action(table_menu, QStringLiteral("删除行"), [this] { delete_rows(); });
    add_action(table_menu, QStringLiteral("删除列"), [this] { delete_columns(); });
    // The menu's 合并 and 拆分 use the same table_button indices as the toolbar buttons.
    add_action(table_menu, QStringLiteral("合并"), [this] { table_button(1); });
    add_action(table_menu, QStringLiteral("拆分"), [this] { table_button(2); });
    QMenu* width = table_menu->addMenu(QStringLiteral("宽度"));
    width->menuAction()->setObjectName(QStringLiteral("宽度"));
    add_action(width, QStringLiteral("行高"), [this] { set_row_height(); });
    add_action(width, QStringLiteral("列宽"), [this] { set_column_width(); });
    add_action(table_menu, QStringLiteral("插入图片"), [this] { insert_picture(); });
    add_idle(table_menu, QStringLiteral("行格编辑"));
    add_idle(table_menu, QStringLiteral("设置单元格计算公式..."));
    edit_menu_ = bar->addMenu(QStringLiteral("编辑报表"));
    add_action(edit_menu_, QStringLiteral("修改名称"), [this] { rename_template(); });
    add_action(edit_menu_, QStringLiteral("删除报表"), [this] { delete_template(); });

    // Toolbar 1: format.
    format_bar_ = new QToolBar(this);
    format_bar_->setObjectName(QStringLiteral("工具条1"));
    // Each button passes its index to format_button. The indices used here (1, 2, 16–18, 20–22,
    // 24, 25) are the cases that method handles.
    const auto format_action = [this](int index, const QString& name, bool checkable = false) {
        QAction* a = format_bar_->addAction(name);
        a->setObjectName(name);
        a->setCheckable(checkable);
        connect(a, &QAction::triggered, this, [this, index] { format_button(index); });
        return a;
    };
    format_action(1, QStringLiteral("打印预览按钮"));
    format_action(2, QStringLiteral("保存按钮"));
    format_bar_->addSeparator();
    faces_ = new QComboBox(format_bar_);
    faces_->setObjectName(QStringLiteral("字体组合框"));
    format_bar_->addWidget(faces_);
    sizes_ = new QComboBox(format_bar_);
    sizes_->setObjectName(QStringLiteral("字号组合框"));
    for (int s : font_sizes())
        sizes_->addItem(QString::number(s));
    format_bar_->addWidget(sizes_);
    // activated fires only on a user's choice. So show_cell_state can set the box to the current
    // cell's size without applying that size to the selection.
    connect(sizes_, &QComboBox::activated, this, &PrintTemplateWindow::choose_font_size);
    zoom_ = new QComboBox(format_bar_);
    zoom_->setObjectName(QStringLiteral("缩放组合框"));
    for (int z = 25; z <= 200; z += 25)
        zoom_->addItem(QString::number(z) + QLatin1Char('%'));
    // Entry 3 of 25, 50, 75, 100 … is the 100% entry.
    zoom_->setCurrentIndex(3);
    format_bar_->addWidget(zoom_);
    connect(zoom_, &QComboBox::activated, this, &PrintTemplateWindow::choose_zoom);
    auto* alignment = new QActionGroup(this);
    // ExclusiveOptional allows at most one alignment button to be checked and also none.
    // show_cell_state relies on the "none" state for a cell with default alignment.
    alignment->setExclusionPolicy(QActionGroup::ExclusionPolicy::ExclusiveOptional);
    alignment->addAction(format_action(16, QStringLiteral("左对齐"), true));
    alignment->addAction(format_action(17, QStringLiteral("居中"), true));
    alignment->addAction(format_action(18, QStringLiteral("右对齐"), true));
    format_action(20, QStringLiteral("字体加粗"), true);
    format_action(21, QStringLiteral("字体倾斜"), true);
    format_action(22, QStringLiteral("字体加下划线"), true);
    format_action(24, QStringLiteral("文本颜色"));
    format_action(25, QStringLiteral("背景颜色"));
    layout->addWidget(format_bar_);

    // Toolbar 2: table.
    table_bar_ = new QToolBar(this);
    table_bar_->setObjectName(QStringLiteral("工具条2"));
    // The indices match the cases of table_button. 3, 6 and 9 are not used.
    const QList<QPair<int, QString>> table_buttons{
        {1, QStringLiteral("合并表格")},       {2, QStringLiteral("拆分表格")},     {4, QStringLiteral("删除当前行")},
        {5, QStringLiteral("删除当前列")},     {7, QStringLiteral("向下添加一行")}, {8, QStringLiteral("向右添加一列")},
        {10, QStringLiteral("添加所有框线")},  {11, QStringLiteral("添加外框线")},  {12, QStringLiteral("清除所有框线")},
        {13, QStringLiteral("添加左框线")},    {14, QStringLiteral("添加下框线")},  {15, QStringLiteral("添加右框线")}};
    for (const auto& [index, name] : table_buttons) {
        QAction* a = table_bar_->addAction(name);
        a->setObjectName(name);
        connect(a, &QAction::triggered, this, [this, i = index] { table_button(i); });
    }
    layout->addWidget(table_bar_);

    // Toolbar 3: template list, row kind and fields.
    field_bar_ = new QToolBar(this);
    field_bar_->setObjectName(QStringLiteral("工具条3"));
    const auto labelled_combo = [this](const QString& label, const QString& name) {
        field_bar_->addWidget(new QLabel(label, field_bar_));
        auto* c = new QComboBox(field_bar_);
        c->setObjectName(name);
        c->setMinimumContentsLength(8);
        field_bar_->addWidget(c);
        return c;
    };
    list_ = labelled_combo(QStringLiteral("报表样式"), QStringLiteral("报表列表组合框"));
    // Picking an entry opens that template at once; unsaved changes to the previous one are
    // dropped without asking.
    connect(list_, &QComboBox::activated, this, [this] { select_template_in_list(); });
    auto* edit_button = new QPushButton(QStringLiteral("编辑报表"), field_bar_);
    edit_button->setObjectName(QStringLiteral("按钮1"));
    // The button opens the same 编辑报表 menu as the menu bar (修改名称, 删除报表).
    edit_button->setMenu(edit_menu_);
    field_bar_->addWidget(edit_button);
    row_kind_ = labelled_combo(QStringLiteral("行类型"), QStringLiteral("行类型组合框"));
    row_kind_->addItems({QStringLiteral("自由行"), QStringLiteral("内容行")});
    connect(row_kind_, &QComboBox::activated, this, &PrintTemplateWindow::choose_row_kind);
    free_fields_ = labelled_combo(QStringLiteral("单元格数据项"), QStringLiteral("单元格组合框"));
    connect(free_fields_, &QComboBox::activated, this, &PrintTemplateWindow::choose_free_field);
    content_fields_ = labelled_combo(QStringLiteral("内容行数据项"), QStringLiteral("内容行组合框"));
    connect(content_fields_, &QComboBox::activated, this, &PrintTemplateWindow::choose_content_field);
    system_fields_ = labelled_combo(QStringLiteral("系统信息"), QStringLiteral("字段组合框1"));
    system_fields_->addItems(system_placeholders());
    connect(system_fields_, &QComboBox::activated, this, &PrintTemplateWindow::choose_system_field);
    rows_per_page_ = labelled_combo(QStringLiteral("页打印行数"), QStringLiteral("打印行数"));
    // Offers 20, then 24 to 60 in steps of 2; set_up_window preselects 48.
    rows_per_page_->addItem(QStringLiteral("20"));
    for (int n = 24; n <= 60; n += 2)
        rows_per_page_->addItem(QString::number(n));

    grid_ = new QTableWidget(this);
    grid_->setObjectName(QStringLiteral("表格1"));
    grid_->setProperty("dataSource", QStringLiteral("数据源1"));
    // The filter catches the Delete key (eventFilter).
    grid_->installEventFilter(this);
    // Copies a typed cell text into table_ using 1-based coordinates. While filling_ is set, the
    // setItem calls made by refresh_grid and set_selection neither write back nor mark the
    // template modified.
    connect(grid_, &QTableWidget::itemChanged, this, [this](QTableWidgetItem* item) {
        if (filling_)
            return;
        table_.set_text(item->row() + 1, item->column() + 1, item->text());
        g_template_modified = 1;
    });
    // A mouse click moves the current cell before it selects it: the state
    // follows the selection too, so it always shows the cell now selected.
    const auto cell_moved = [this] {
        if (!filling_)
            show_cell_state();
    };
    connect(grid_, &QTableWidget::currentCellChanged, this, cell_moved);
    connect(grid_, &QTableWidget::itemSelectionChanged, this, cell_moved);
    layout->addWidget(grid_, 1);
    layout->addWidget(field_bar_);

    status_ = new QStatusBar(this);
    status_->setObjectName(QStringLiteral("状态条1"));
    layout->addWidget(status_);
    resize(1000, 700);

    set_up_window();
}

// The template is opened before the list is filled, because the list condition uses
// g_template_class, which open_print_template reads from the row. The list then shows every dylb
// row of that class, with the open template chosen.
void PrintTemplateWindow::set_up_window()
{
    g_template_file_name.clear();
    g_template_modified = 0;
    rows_per_page_->setCurrentIndex(rows_per_page_->findText(QStringLiteral("48")));
    faces_->clear();
    faces_->addItems(QFontDatabase::families());
    // With more than 40 font families, family 40 is preselected; with fewer, the box keeps its own
    // default.
    if (faces_->count() > 40)
        faces_->setCurrentIndex(40);
    open_print_template(g_print_template_id);
    fill_combo(QStringLiteral("dylb"), list_, QStringLiteral("MC"), QStringLiteral("LBBM=") + sql_text(g_template_class),
               id_value(g_print_template_id));
}

// The status bar shows two parts separated by four spaces: part 0 is the open file and part 1 the
// last save. part must be 0 or 1.
void PrintTemplateWindow::set_status(int part, const QString& text)
{
    status_parts_[part] = text;
    status_->showMessage(status_parts_[0] + QStringLiteral("    ") + status_parts_[1]);
}

QString PrintTemplateWindow::status_text(int part) const
{
    return status_parts_[part];
}

// Looks up the action by its caption (its object name) and returns null when no action has that
// caption.
QAction* PrintTemplateWindow::action(const QString& name) const
{
    return findChild<QAction*>(name);
}

QComboBox* PrintTemplateWindow::combo(const QString& name) const
{
    return findChild<QComboBox*>(name);
}

// Locks or unlocks editing: the three toolbars, the listed menu actions and four combo boxes. 导入,
// 修改名称 and 删除报表 are not in the list, so they stay usable while no template is open.
void PrintTemplateWindow::set_locked(bool locked)
{
    for (QToolBar* bar : {format_bar_, table_bar_, field_bar_})
        bar->setDisabled(locked);
    for (const char* name : {"保存", "另存为样式...", "添加行", "添加列", "删除行", "删除列", "合并", "拆分", "宽度",
                             "插入图片", "打印设置", "打印预览"})
        if (QAction* a = action(QString::fromUtf8(name)))
            a->setDisabled(locked);
    for (QComboBox* c : {faces_, sizes_, zoom_, row_kind_})
        c->setDisabled(locked);
}

// Empties table_ and the grid and shows kNoFile. Only a locked reset also forgets the file name
// and the modified flag, so a later save cannot overwrite a template with the emptied table.
void PrintTemplateWindow::reset_template_designer(bool locked)
{
    if (locked) {
        // Locked means no template is open: the emptied table can never be saved over one.
        g_template_file_name.clear();
        g_template_modified = 0;
    }
    table_.reset();
    refresh_grid();
    set_status(0, kNoFile);
    set_locked(locked);
}

// Any path that fails leaves the designer locked, with no template open and the previous table's
// changes gone.
bool PrintTemplateWindow::open_print_template(const QString& id)
{
    // The working table is replaced whatever happens: its changes are gone.
    reset_template_designer(false);
    // reset_template_designer(false) leaves the flag untouched, so it is cleared here.
    g_template_modified = 0;
    // Shows the message when there is one, then locks the designer and returns false; an empty
    // message fails silently after the helpers' own boxes.
    const auto fail = [this](const QString& message) {
        if (!message.isEmpty())
            show_message(message);
        reset_template_designer(true);
        return false;
    };
    // A file name two templates share (as older releases gave them) is split
    // first: the working copy written below is this template's alone.
    if (!give_templates_their_own_files())
        return fail(QString());
    RecordSet rs;
    if (!rs.open(QStringLiteral("select * from dylb where ID=?"), {id})) {
        show_db_error(QStringLiteral("dylb"), QStringLiteral("数据查询出错啦!"));
        return fail(QString());
    }
    // When no dylb row has this ID, the designer is locked without a message.
    if (!rs.next())
        return fail(QString());
    g_template_file_name = rs.text(QStringLiteral("WJM"));
    g_template_kind_id = rs.text(QStringLiteral("KID"));
    // HLX is read as a number; a stored "0" gives no content row.
    g_template_content_row = int(text_to_number(rs.text(QStringLiteral("HLX"))));
    g_template_class = rs.text(QStringLiteral("LBBM"));
    g_template_detail_kind = rs.text(QStringLiteral("FKID"));
    // BZ is the master copy. The working copy is rewritten from it on every open, so a change made
    // only to the RePort file does not survive reopening.
    g_template_bytes = rs.bytes(QStringLiteral("BZ"));
    setProperty("tag", QStringLiteral("修改"));

    // write_report_file refuses a stored WJM that is not a template file name, and then nothing is
    // loaded.
    if (!write_report_file(g_template_file_name, g_template_bytes))
        return fail(kReadError);
    if (!table_.load_file(report_file_path(g_template_file_name)))
        return fail(kLoadError);
    set_status(0, QStringLiteral("您现在打开的是：") + native_report_path(g_template_file_name));
    fill_field_boxes();
    refresh_grid();
    // Selects the top-left cell; set_selection then refreshes the row kind, field boxes and format
    // buttons from it.
    set_selection(1, 1);
    show_cell_state();
    return true;
}

// Fills the two field boxes with zdylm captions whose DYXS is '*'. The free box lists fields of
// the template's kind, the content box fields of its detail kind. The content box also takes KID
// '9' when klb.SHWL of the kind has business category 1 or 2, or KID '20' for category 3 or 5.
void PrintTemplateWindow::fill_field_boxes()
{
    free_fields_->clear();
    content_fields_->clear();
    // With a kind ID below 1, both boxes stay empty, so no field placeholder can be inserted.
    if (!at_least_one(g_template_kind_id))
        return;
    fill_combo(QStringLiteral("zdylm"), free_fields_, QStringLiteral("SZMC"),
               QStringLiteral("KID=") + sql_text(g_template_kind_id) + QStringLiteral(" and DYXS='*'"));
    if (!at_least_one(g_template_detail_kind))
        return;
    const QString settings = read_field_by_key(QStringLiteral("klb"), QStringLiteral("SHWL"), g_template_kind_id);
    const QString detail = QStringLiteral("KID=") + sql_text(g_template_detail_kind);
    QString condition = detail;
    const auto category = [&settings](const char* code) {
        return settings_have_business_category(settings, QLatin1String(code));
    };
    // Example: with category 2 the condition becomes "(KID=<detail> or KID='9') and DYXS='*'".
    // Category 1 or 2 is checked first, so it wins over 3 or 5.
    if (category("1") || category("2"))
        condition = QStringLiteral("(") + detail + QStringLiteral(" or KID='9')");
    else if (category("3") || category("5"))
        condition = QStringLiteral("(") + detail + QStringLiteral(" or KID='20')");
    fill_combo(QStringLiteral("zdylm"), content_fields_, QStringLiteral("SZMC"), condition + QStringLiteral(" and DYXS='*'"));
}

void PrintTemplateWindow::select_template_in_list()
{
    const int index = list_->currentIndex();
    // Each list entry's data is the dylb ID. With no entry chosen the ID is empty, and it is still
    // handed to open_print_template and stored globally.
    g_print_template_id = index < 0 ? QString() : QString::number(list_->itemData(index).toLongLong());
    open_print_template(g_print_template_id);
}

// ---------------------------------------------------------------- grid

void PrintTemplateWindow::refresh_grid()
{
    // Rebuilds the whole grid from table_. The selection is saved first because setRowCount and
    // setItem disturb it. filling_ keeps the itemChanged and selection handlers quiet during the
    // rebuild.
    const Selection kept = selection();
    filling_ = true;
    // Old spans are cleared before the merged ranges are applied again, so a split cell does not
    // keep its span.
    grid_->clearSpans();
    grid_->setRowCount(table_.row_count());
    grid_->setColumnCount(table_.column_count());
    for (int r = 1; r <= table_.row_count(); ++r) {
        // Row heights and column widths are stored in 0.1 mm and scaled by to_pixels at the
        // current zoom.
        grid_->setRowHeight(r - 1, to_pixels(table_.row_height(r), zoom_percent_));
        for (int c = 1; c <= table_.column_count(); ++c) {
            if (r == 1)
                grid_->setColumnWidth(c - 1, to_pixels(table_.column_width(c), zoom_percent_));
            const TemplateCell cell = table_.cell(r, c);
            auto* item = new QTableWidgetItem(cell.text);
            QFont font(cell.font_face);
            // font_size is stored in tenths of a point. Example: 120 at zoom 150 gives 12 × 1.5 =
            // 18 pt; the floor of 1 pt keeps tiny sizes drawable.
            font.setPointSizeF(std::max(1.0, cell.font_size / 10.0 * zoom_percent_ / 100.0));
            // Style bits: 1 bold, 2 italic, 4 underline. These are the same bits format_button
            // composes.
            font.setBold(cell.font_style & 1);
            font.setItalic(cell.font_style & 2);
            font.setUnderline(cell.font_style & 4);
            item->setFont(font);
            item->setForeground(argb(cell.text_colour));
            // A zero-alpha background leaves the item without a brush, so the grid's own
            // background shows.
            if (qAlpha(cell.background) != 0)
                item->setBackground(argb(cell.background));
            // Only centre and right are mapped; every other alignment value, kAlignPicture
            // included, is drawn left-aligned.
            item->setTextAlignment(Qt::AlignVCenter
                                   | (cell.alignment == kAlignCentre  ? Qt::AlignHCenter
                                      : cell.alignment == kAlignRight ? Qt::AlignRight
                                                                      : Qt::AlignLeft));
            if (cell.kind == CellKind::Picture) {
                QPixmap picture;
                // Picture bytes that cannot be decoded give a null pixmap, so the cell shows
                // nothing.
                picture.loadFromData(cell.picture);
                item->setData(Qt::DecorationRole, picture);
            }
            grid_->setItem(r - 1, c - 1, item);
        }
    }
    // Spans are applied after all items exist, and positions are converted from 1-based to
    // 0-based.
    for (const MergedRange& m : table_.merged_ranges())
        grid_->setSpan(m.row - 1, m.column - 1, m.rows, m.columns);
    filling_ = false;
    // The kept selection is clamped to the new size. Example: a selection starting at row 10
    // becomes row 8 after the table shrinks to 8 rows. set_selection ignores a cell that is not
    // valid.
    const int row = std::min(kept.row, table_.row_count());
    const int column = std::min(kept.column, table_.column_count());
    set_selection(row, column, std::min(kept.rows, table_.row_count() - row + 1),
                  std::min(kept.columns, table_.column_count() - column + 1));
}

// Returns a 1-based selection: the first selected range when there is one, otherwise the current
// cell as 1×1. When neither exists, Selection keeps its defaults. Only the first range counts when
// several are selected.
PrintTemplateWindow::Selection PrintTemplateWindow::selection() const
{
    Selection s;
    const QList<QTableWidgetSelectionRange> ranges = grid_->selectedRanges();
    if (!ranges.isEmpty()) {
        const QTableWidgetSelectionRange& range = ranges.front();
        s = {range.topRow() + 1, range.leftColumn() + 1, range.rowCount(), range.columnCount()};
    } else if (grid_->currentRow() >= 0 && grid_->currentColumn() >= 0) {
        s = {grid_->currentRow() + 1, grid_->currentColumn() + 1, 1, 1};
    }
    return s;
}

// Does nothing for an invalid top-left cell. The span is clamped to 1 at least and to the table
// edge at most. Example: row 5 of 8 asked for 10 rows gets 4. filling_ is saved and restored so
// this works both inside and outside refresh_grid. Cell state is then shown once instead of on
// every signal.
void PrintTemplateWindow::set_selection(int row, int column, int rows, int columns)
{
    if (!table_.valid(row, column))
        return;
    rows = std::clamp(rows, 1, table_.row_count() - row + 1);
    columns = std::clamp(columns, 1, table_.column_count() - column + 1);
    const bool was_filling = filling_;
    filling_ = true;
    grid_->setCurrentCell(row - 1, column - 1);
    grid_->clearSelection();
    grid_->setRangeSelected(QTableWidgetSelectionRange(row - 1, column - 1, row + rows - 2, column + columns - 2), true);
    filling_ = was_filling;
    if (!filling_)
        show_cell_state();
}

// Delete clears the selected texts through table_. Returning true stops the grid from handling the
// key itself.
bool PrintTemplateWindow::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == grid_ && event->type() == QEvent::KeyPress
        && static_cast<QKeyEvent*>(event)->key() == Qt::Key_Delete) {
        clear_selection_texts();
        return true;
    }
    return QDialog::eventFilter(watched, event);
}

// ---------------------------------------------------------------- cell state

void PrintTemplateWindow::show_cell_state()
{
    // Works out the caption of a field placeholder "%caption_ID%" as the text between the first
    // character and the first "_". Example: "%客户_12%" gives "客户". Text with no "_", or with "_"
    // first, gives no caption and clears the field box.
    const Selection s = selection();
    const QString text = table_.text(s.row, s.column);
    const qsizetype underscore = text.indexOf(QLatin1Char('_'));
    const QString caption = underscore > 0 ? text.mid(1, underscore - 1) : QString();
    // Only the field box matching the row kind is enabled, so insert_field cannot put a detail
    // field into a free row or the other way round.
    const bool content = s.row == g_template_content_row;
    row_kind_->setCurrentIndex(content ? 1 : 0);
    QComboBox* active = content ? content_fields_ : free_fields_;
    QComboBox* other = content ? free_fields_ : content_fields_;
    active->setEnabled(true);
    other->setEnabled(false);
    active->setCurrentIndex(caption.isEmpty() ? -1 : active->findText(caption));
    // 行格编辑 is enabled only when a row is selected.
    if (QAction* a = action(QStringLiteral("行格编辑")))
        a->setEnabled(s.row > 0);

    const TemplateCell cell = table_.cell(s.row, s.column);
    action(QStringLiteral("字体加粗"))->setChecked(cell.font_style & 1);
    action(QStringLiteral("字体倾斜"))->setChecked(cell.font_style & 2);
    action(QStringLiteral("字体加下划线"))->setChecked(cell.font_style & 4);
    const QStringList aligned{QStringLiteral("左对齐"), QStringLiteral("居中"), QStringLiteral("右对齐")};
    // The buttons are indexed as alignment − kAlignLeft, which assumes left, centre and right are
    // consecutive values. Any other value apart from kAlignDefault leaves the buttons as they
    // were.
    if (cell.alignment >= kAlignLeft && cell.alignment <= kAlignRight)
        action(aligned[cell.alignment - kAlignLeft])->setChecked(true);
    else if (cell.alignment == kAlignDefault)
        for (const QString& name : aligned)
            action(name)->setChecked(false);
    // A size missing from the list shows as entry 0 (16).
    sizes_->setCurrentIndex(font_size_index(cell.font_size));
}

// ---------------------------------------------------------------- placeholders and row kind

void PrintTemplateWindow::type_text(const QString& text)
{
    // Only the top-left cell of the selection receives the text, replacing what was there.
    const Selection s = selection();
    table_.set_text(s.row, s.column, text);
    table_changed();
}

// A field placeholder "%" caption "_" zdylm ID "%" from an enabled field box.
void PrintTemplateWindow::insert_field(QComboBox* box, int index)
{
    // A disabled box or an out-of-range index is ignored. Example: caption 客户 with ID 12 types
    // "%客户_12%".
    if (!box->isEnabled() || index < 0 || index >= box->count())
        return;
    type_text(QLatin1Char('%') + box->itemText(index) + QLatin1Char('_')
              + QString::number(box->itemData(index).toLongLong()) + QLatin1Char('%'));
}

void PrintTemplateWindow::choose_free_field(int index)
{
    insert_field(free_fields_, index);
}

void PrintTemplateWindow::choose_content_field(int index)
{
    insert_field(content_fields_, index);
}

void PrintTemplateWindow::choose_system_field(int index)
{
    // The placeholder is typed exactly as listed.
    if (index >= 0 && index < system_fields_->count())
        type_text(system_fields_->itemText(index));
}

// There is at most one content row. 自由行 on that row clears the mark. 内容行 sets the mark only when
// there is none or the row lies above the current one. Example: with row 5 marked, 内容行 on row 3
// moves the mark to 3, while on row 7 it stays at 5. show_cell_state then shows row 7 as 自由行
// again.
void PrintTemplateWindow::choose_row_kind(int index)
{
    const int row = selection().row;
    if (index == 0 && row == g_template_content_row)
        g_template_content_row = 0;
    else if (index == 1 && (g_template_content_row == 0 || row < g_template_content_row))
        g_template_content_row = row;
    // The template is marked modified even when the mark did not move.
    g_template_modified = 1;
    show_cell_state();
}

// ---------------------------------------------------------------- formatting

void PrintTemplateWindow::choose_font_size(int index)
{
    // Applies the listed size (stored in tenths of a point) to every selected cell.
    if (index < 0 || index >= sizes_->count())
        return;
    const Selection s = selection();
    table_.set_font_size(s.row, s.column, int(text_to_number(sizes_->itemText(index))), s.rows, s.columns);
    table_changed();
}

void PrintTemplateWindow::choose_zoom(int index)
{
    if (index < 0 || index >= zoom_->count())
        return;
    // Drops the "%" before reading the number, so "75%" gives 75. Zoom changes only the view; it
    // is not stored and does not mark the template modified.
    zoom_percent_ = int(text_to_number(zoom_->itemText(index).chopped(1)));
    refresh_grid();
}

// The colour dialog starts from the top-left cell's colour. A cancelled dialog changes nothing. A
// chosen colour is stored as ARGB on the whole selection.
void PrintTemplateWindow::apply_colour(bool background)
{
    const Selection s = selection();
    const TemplateCell cell = table_.cell(s.row, s.column);
    const std::optional<QColor> colour = ask_colour(argb(background ? cell.background : cell.text_colour), this);
    if (!colour)
        return;
    if (background)
        table_.set_background(s.row, s.column, colour->rgba(), s.rows, s.columns);
    else
        table_.set_text_colour(s.row, s.column, colour->rgba(), s.rows, s.columns);
    refresh_grid();
}

// 1 and 2 run preview and save. 16–18 map to kAlignLeft + 0..2. 20–22 compose the full style from
// all three buttons, so toggling one keeps the others: bold and underline checked give 1 + 4 = 5.
// A checkable action is already toggled when triggered fires.
void PrintTemplateWindow::format_button(int index)
{
    if (index == 1) {
        print_preview();
        return;
    }
    if (index == 2) {
        save_command();
        return;
    }
    const Selection s = selection();
    switch (index) {
    case 16: case 17: case 18:
        table_.set_alignment(s.row, s.column, kAlignLeft + index - 16, s.rows, s.columns);
        break;
    case 20: case 21: case 22:
        table_.set_font_style(s.row, s.column,
                              (action(QStringLiteral("字体加粗"))->isChecked() ? 1 : 0)
                                  + (action(QStringLiteral("字体倾斜"))->isChecked() ? 2 : 0)
                                  + (action(QStringLiteral("字体加下划线"))->isChecked() ? 4 : 0),
                              s.rows, s.columns);
        break;
    case 24: case 25:
        // apply_colour redraws the grid itself, so this case returns without calling
        // table_changed.
        g_template_modified = 1;
        apply_colour(index == 25);
        return;
    default:
        return;
    }
    table_changed();
}

// Each operation acts on the current selection. Merge uses the whole span; split, row insertion
// and column insertion use its top-left cell. When a deletion is refused, the method returns
// without marking the template or redrawing.
void PrintTemplateWindow::table_button(int index)
{
    const Selection s = selection();
    switch (index) {
    case 1: table_.merge(s.row, s.column, s.rows, s.columns); break;
    case 2: table_.split(s.row, s.column); break;
    case 4:
        if (!delete_selected_rows(QStringLiteral("只有一行了，不能再删除行了"), QStringLiteral("操作失败")))
            return;
        break;
    case 5:
        if (!delete_selected_columns(QStringLiteral("只有一列了，不能再删除列了"), QStringLiteral("操作失败")))
            return;
        break;
    // Goes through insert_rows so the content-row mark moves with the rows below.
    case 7: insert_rows(s.row + 1, 1); break;
    case 8: table_.insert_columns(s.column + 1); break;
    case 10: table_.add_borders(s.row, s.column, 63, s.rows, s.columns); break;
    case 11: table_.add_borders(s.row, s.column, 15, s.rows, s.columns); break;
    case 12: table_.clear_borders(s.row, s.column, s.rows, s.columns); break;
    case 13: table_.add_borders(s.row, s.column, BorderLeft, s.rows, s.columns); break;
    case 14: table_.add_borders(s.row, s.column, BorderBottom, s.rows, s.columns); break;
    case 15: table_.add_borders(s.row, s.column, BorderRight, s.rows, s.columns); break;
    default: return;
    }
    table_changed();
}

// Refuses while only one row is left. The count is clamped to rows that exist: selecting 5 rows
// from row 7 of 8 removes 2. The content-row mark is then kept in step. Example: deleting rows 3–4
// clears a mark on row 4 and turns a mark on 6 into 4, while a mark on 2 stays.
bool PrintTemplateWindow::delete_selected_rows(const QString& refusal, const QString& title)
{
    if (table_.row_count() <= 1) {
        show_message(refusal, title, PromptIcon::Warning, this);
        return false;
    }
    const Selection s = selection();
    const int deleted = std::min(s.rows, table_.row_count() - s.row + 1);
    table_.delete_rows(s.row, s.rows);
    // The content-row mark stays with its row; deleting that row frees the template of it.
    if (g_template_content_row >= s.row && g_template_content_row < s.row + deleted)
        g_template_content_row = 0;
    else if (g_template_content_row >= s.row + deleted)
        g_template_content_row -= deleted;
    return true;
}

bool PrintTemplateWindow::delete_selected_columns(const QString& refusal, const QString& title)
{
    if (table_.column_count() <= 1) {
        show_message(refusal, title, PromptIcon::Warning, this);
        return false;
    }
    const Selection s = selection();
    // Columns carry no mark, so nothing else follows a column deletion.
    table_.delete_columns(s.column, s.columns);
    return true;
}

// Asks for a count. Cancel, zero, a negative or a non-number does nothing. The value is truncated
// ("2.7" gives 2), then applied to the selection as it is after the dialog, and the template is
// marked modified.
void PrintTemplateWindow::with_count(const QString& prompt, const QString& title,
                                     const std::function<void(int, const Selection&)>& apply)
{
    const std::optional<QString> answer = ask_input(prompt, title, QString(), false, this);
    const int value = answer ? int(text_to_number(*answer)) : 0;
    if (value <= 0)
        return;
    apply(value, selection());
    table_changed();
}

// Every table edit ends here: the template is marked modified and the grid is rebuilt from table_.
void PrintTemplateWindow::table_changed()
{
    g_template_modified = 1;
    refresh_grid();
}

// The height is in 0.1 mm for each selected row: 80 gives 8 mm.
void PrintTemplateWindow::set_row_height()
{
    with_count(QStringLiteral("请输入新行高（单位0.1毫米）"), QStringLiteral("新行高"),
               [this](int height, const Selection& s) { table_.set_row_heights(s.row, height, s.rows); });
}

void PrintTemplateWindow::set_column_width()
{
    with_count(QStringLiteral("请输入新列宽（单位0.1毫米）"), QStringLiteral("新列宽"),
               [this](int width, const Selection& s) { table_.set_column_widths(s.column, width, s.columns); });
}

// The new rows go below the top row of the selection.
void PrintTemplateWindow::add_rows()
{
    with_count(QStringLiteral("请输入要添加的行数"), QStringLiteral("添加行"),
               [this](int count, const Selection& s) { insert_rows(s.row + 1, count); });
}

// Example: with the content row at 5, inserting 2 rows before row 5 moves the mark to 7, while
// inserting before row 6 leaves it at 5.
void PrintTemplateWindow::insert_rows(int before, int count)
{
    table_.insert_rows(before, count);
    // Rows inserted at or above the content row move its mark down with it.
    if (g_template_content_row >= before)
        g_template_content_row += count;
}

void PrintTemplateWindow::add_columns()
{
    with_count(QStringLiteral("请输入要添加的列数"), QString(),
               [this](int count, const Selection& s) { table_.insert_columns(s.column + 1, count); });
}

// Same rule as the toolbar's 删除当前行, only with this menu's messages.
void PrintTemplateWindow::delete_rows()
{
    if (delete_selected_rows(QStringLiteral("最少保留一行"), QStringLiteral("出错")))
        table_changed();
}

void PrintTemplateWindow::delete_columns()
{
    if (delete_selected_columns(QStringLiteral("最少保留一列"), QStringLiteral("出错了")))
        table_changed();
}

// A cancelled dialog does nothing, and an unreadable file shows kReadError without any change.
// Each selected cell becomes a picture cell with picture alignment, but the bytes are stored on
// the top-left cell only.
void PrintTemplateWindow::insert_picture()
{
    const QString path = ask_open_file(kFileDialogTitle, QString(),
                                       QStringLiteral("JPG文件(*.jpg);;GIF文件(*.gif);;BMP文件(*.bmp)"), this);
    if (path.isEmpty())
        return;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        show_message(kReadError);
        return;
    }
    const Selection s = selection();
    g_template_modified = 1;
    for (int r = s.row; r < s.row + s.rows; ++r)
        for (int c = s.column; c < s.column + s.columns; ++c)
            table_.set_cell_kind(r, c, CellKind::Picture);
    table_.set_alignment(s.row, s.column, kAlignPicture, s.rows, s.columns);
    table_.set_picture(s.row, s.column, file.readAll());
    refresh_grid();
}

// Only the top-left cell decides whether the selection is a picture. If it is, every selected cell
// is turned back into a text cell after clearing.
void PrintTemplateWindow::clear_selection_texts()
{
    const Selection s = selection();
    const bool picture = table_.cell_kind(s.row, s.column) == CellKind::Picture;
    table_.clear_texts(s.row, s.column, s.rows, s.columns);
    if (picture)
        for (int r = s.row; r < s.row + s.rows; ++r)
            for (int c = s.column; c < s.column + s.columns; ++c)
                table_.set_cell_kind(r, c, CellKind::Text);
    table_changed();
}

// ---------------------------------------------------------------- print set-up and preview

void PrintTemplateWindow::print_setup()
{
    // The page dialog starts from the template's stored page settings. The chosen margins come
    // back in millimetres and are stored in tenths, rounded: 19.05 mm gives 191. The template is
    // marked only when something actually differs.
    QPrinter printer(QPrinter::HighResolution);
    apply_page_settings(table_, printer);
    QPageSetupDialog dialog(&printer, this);
    if (dialog.exec() != QDialog::Accepted)
        return;
    const QPageLayout layout = printer.pageLayout();
    const QMarginsF margins = layout.margins(QPageLayout::Millimeter);
    TemplatePageSettings page;
    page.paper = paper_of_page_size(layout.pageSize().id());
    page.orientation = layout.orientation() == QPageLayout::Landscape ? 1 : 0;
    page.margin_left = int(margins.left() * 10 + 0.5);
    page.margin_top = int(margins.top() * 10 + 0.5);
    page.margin_right = int(margins.right() * 10 + 0.5);
    page.margin_bottom = int(margins.bottom() * 10 + 0.5);
    if (!(page == table_.page_settings())) {
        table_.set_page_settings(page);
        g_template_modified = 1;
    }
}

void PrintTemplateWindow::print_preview()
{
    table_.set_page_settings(table_.page_settings());
    show_print_preview(table_, this);
}

// ---------------------------------------------------------------- template operations

std::optional<QByteArray> PrintTemplateWindow::save_working_copy(const QString& file_name)
{
    // Returns the bytes written so the caller can store the same bytes in BZ. The file is refused
    // before writing unless it is a template file name. When the RePort folder cannot be made, the
    // error names the folder; when the file cannot be written, it names the file. Both cases
    // return nothing after the box.
    if (!is_template_file_name(file_name)) {
        show_message(kSaveError);
        return std::nullopt;
    }
    // The copy is written whole or not at all (save_file); a refusal names the
    // file and what stood in the way: the RePort folder that could not be made
    // in a read-only program folder, a read-only folder or file, a full disk.
    const QString path = report_file_path(file_name);
    const QByteArray bytes = table_.to_bytes();
    const bool folder = ensure_report_folder();
    if (!folder || !table_.save_file(path)) {
        const QString blocked = folder ? path : QFileInfo(path).absolutePath();
        show_message(kSaveError + file_not_written_message(blocked, quint64(bytes.size())));
        return std::nullopt;
    }
    return bytes;
}

// Steps run in order: a template must be open, the right checked, the overwrite confirmed, the
// working copy written, then HLX and BZ stored in one transaction. If the transaction fails after
// the file was written, the next open rewrites the file from the unchanged BZ.
bool PrintTemplateWindow::save_print_template()
{
    if (g_template_file_name.isEmpty()) {
        show_message(QStringLiteral("对不起,当前没有打开任何模板,不能进行保存,请打开后再执行"), QStringLiteral("错误操作"),
                     PromptIcon::Warning, this);
        return false;
    }
    if (!may_write_templates())
        return false;
    const QString path = native_report_path(g_template_file_name);
    if (!ask_question(QStringLiteral("你要复盖") + path + QStringLiteral(",如果复盖了是不可恢复的。"),
                      QStringLiteral("友情提醒"), QuestionButtons::YesNo, this))
        return false;
    const std::optional<QByteArray> bytes = save_working_copy(g_template_file_name);
    if (!bytes)
        return false;
    if (!run_checked_transaction(QStringLiteral("dylb"), kUpdateError, [&] {
            if (!g_database.execute(QStringLiteral("update dylb set HLX=? where ID=?"),
                                    {QString::number(g_template_content_row), g_print_template_id}))
                return template_write_failed(kUpdateError);
            // When the row has gone, the transaction ends with false without
            // template_write_failed's box.
            if (read_field_by_key(QStringLiteral("dylb"), QStringLiteral("ID"), g_print_template_id).isEmpty())
                return false;  // the template is gone
            return save_template_bytes(g_print_template_id, *bytes) || template_write_failed(kUpdateError);
        }))
        return false;
    set_status(1, QStringLiteral("您已经将修改好的表格保存到：") + path);
    // The template counts as saved only after the commit.
    g_template_modified = 0;
    return true;
}

void PrintTemplateWindow::save_command()
{
    if (save_print_template())
        show_message(QStringLiteral("保存成功！"), QString(), PromptIcon::None, this);
}

// The working copy is written under a free name chosen first. The name is chosen again inside the
// transaction, and a different result renames the file afterwards. The new row copies kind, class,
// content row and detail kind from the open template; its BZ is the current table. The new entry
// is then opened, which rewrites its working copy from BZ.
void PrintTemplateWindow::save_as()
{
    if (!may_write_templates())
        return;
    const std::optional<QString> name =
        ask_input(QStringLiteral("请输入新模板的名称："), QStringLiteral("另存为模板"), QString(), false, this);
    if (!name)
        return;
    g_template_new_name = *name;
    if (!name_stays_in_report(g_template_new_name)) {
        show_message(kSaveError);
        return;
    }
    // The new template's file is its own: a name another template has is
    // numbered (chosen again inside the write, where no other copy can take it).
    const QString chosen = free_template_file_name(g_template_new_name);
    if (chosen.isEmpty()) {
        show_db_error(QStringLiteral("dylb"), QStringLiteral("数据查询出错啦！"));
        return;
    }
    const std::optional<QByteArray> bytes = save_working_copy(chosen);
    if (!bytes)
        return;
    QString file = chosen;
    QString new_id;
    if (!run_checked_transaction(QStringLiteral("dylb"), kUpdateError, [&] {
            file = free_template_file_name(g_template_new_name);
            if (file.isEmpty())
                return template_write_failed(kUpdateError);
            const FieldValues values{{QStringLiteral("MC"), g_template_new_name},
                                     {QStringLiteral("KID"), g_template_kind_id},
                                     {QStringLiteral("WJM"), file},
                                     {QStringLiteral("LBBM"), g_template_class},
                                     {QStringLiteral("HLX"), QString::number(g_template_content_row)},
                                     {QStringLiteral("FKID"), g_template_detail_kind}};
            // save_record shows its own box.
            if (!save_record(QStringLiteral("dylb"), values, QStringLiteral("新增")))
                return false;
            // The new row's ID is taken right after save_record's insert so its BZ can be stored
            // in the same transaction.
            new_id = QString::number(g_database.last_insert_id());
            return save_template_bytes(new_id, *bytes) || template_write_failed(kUpdateError);
        }))
        return;
    if (file != chosen && is_plain_file_name(file))
        QFile::rename(report_file_path(chosen), report_file_path(file));
    // The entry's data is the new ID, which select_template_in_list reads to open it.
    list_->addItem(g_template_new_name, new_id.toLongLong());
    list_->setCurrentIndex(list_->count() - 1);
    select_template_in_list();
    g_template_modified = 0;
}

// The old WJM is read and a free file name chosen inside the transaction; passing id excludes this
// template's own name from the clash check. After the commit the working copy is moved.
// set_up_window then reopens the template and reloads the list so the new name shows.
void PrintTemplateWindow::rename_template()
{
    const int index = list_->currentIndex();
    if (index < 0 || !may_write_templates())
        return;
    const QString old_name = list_->itemText(index);
    const std::optional<QString> name =
        ask_input(QStringLiteral("请输入模板的新名称："), QStringLiteral("模板改名"), old_name, false, this);
    if (!name)
        return;
    g_template_new_name = *name;
    const QString id = QString::number(list_->itemData(index).toLongLong());
    if (!name_stays_in_report(g_template_new_name)) {
        show_message(kSaveError);
        return;
    }
    // The renamed template keeps a file of its own: a name another template
    // has is numbered.
    QString old_file;
    QString file;
    if (!run_checked_transaction(QStringLiteral("dylb"), kUpdateError, [&] {
            old_file = read_field_by_key(QStringLiteral("dylb"), QStringLiteral("WJM"), id);
            file = free_template_file_name(g_template_new_name, id);
            if (file.isEmpty())
                return template_write_failed(kUpdateError);
            return g_database.execute(QStringLiteral("update dylb set MC=?,WJM=? where ID=?"),
                                      {g_template_new_name, file, id})
                   || template_write_failed(kUpdateError);
        }))
        return;
    // The working copy is rebuilt from BZ at the next open, so a failed rename changes nothing.
    if (old_file != file && is_plain_file_name(old_file))
        QFile::rename(report_file_path(old_file), report_file_path(file));
    set_up_window();
}

// Asks first, then refuses a system template (XT "1"). The row is deleted in a transaction, and
// only afterwards is the file's removal offered. When no row was found, the delete still runs and
// the file name stays empty, so is_plain_file_name rejects it and the removal reports failure.
void PrintTemplateWindow::delete_template()
{
    const int index = list_->currentIndex();
    if (index < 0 || !may_write_templates())
        return;
    if (!ask_question(QStringLiteral("此操作将删除一条记录，确认吗？\r\n\r\n删除后不能恢复！"), QString(),
                      QuestionButtons::YesNo, this))
        return;
    const QString id = QString::number(list_->itemData(index).toLongLong());
    RecordSet rs;
    if (!rs.open(QStringLiteral("select * from dylb where ID=?"), {id})) {
        show_db_error(QStringLiteral("dylb"), QStringLiteral("数据查询出错啦！"));
        return;
    }
    const bool found = rs.next();
    const QString file = found ? rs.text(QStringLiteral("WJM")) : QString();
    if (found && rs.text(QStringLiteral("XT")) == QStringLiteral("1")) {
        show_message(QStringLiteral("系统设定，不能删除！"), QString(), PromptIcon::None, this);
        return;
    }
    const QString failure = QStringLiteral("数据删除出错啦！");
    if (!run_checked_transaction(QStringLiteral("dylb"), failure, [&] {
            return g_database.execute(QStringLiteral("delete from dylb where ID=?"), {id})
                   || template_write_failed(failure);
        }))
        return;
    if (ask_question(QStringLiteral("是否删除相关文件报表！"), QString(), QuestionButtons::YesNo, this)) {
        // WJM is stored data: only a plain name inside RePort is removed.
        if (!is_plain_file_name(file) || !QFile::remove(report_file_path(file)))
            show_message(QStringLiteral("文件删除失败！"), QString(), PromptIcon::None, this);
    }
    // The first remaining template is opened, or with an empty list nothing is opened and the
    // designer locks.
    list_->removeItem(index);
    list_->setCurrentIndex(list_->count() > 0 ? 0 : -1);
    select_template_in_list();
}

// Needs a chosen template with an ID of at least 1 and the right to write. Only bytes that
// TemplateTable can parse replace BZ. A cancelled dialog, an unreadable file or a foreign file all
// show kReadError and lock the designer. After storing, the template is reopened so its working
// copy and grid come from the new BZ.
void PrintTemplateWindow::import_template()
{
    const int index = list_->currentIndex();
    const qint64 id = index < 0 ? 0 : list_->itemData(index).toLongLong();
    if (id <= 0 || !may_write_templates())
        return;
    if (!ask_question(QStringLiteral("确定进入报表导入吗？这会覆盖原报表，并不能恢复！"), QString(),
                      QuestionButtons::YesNo, this))
        return;
    const QString path = ask_open_file(kFileDialogTitle, QString(), QStringLiteral("frf文件(*.frf)"), this);
    QByteArray bytes;
    if (!path.isEmpty()) {
        QFile file(path);
        if (file.open(QIODevice::ReadOnly))
            bytes = file.readAll();
    }
    // Only a template of our own format replaces the stored one.
    TemplateTable probe;
    if (bytes.isEmpty() || !probe.from_bytes(bytes)) {
        show_message(kReadError);
        reset_template_designer(true);
        return;
    }
    if (!run_checked_transaction(QStringLiteral("dylb"), kUpdateError, [&] {
            if (save_template_bytes(QString::number(id), bytes))
                return true;
            show_message(QStringLiteral("表格文件保存失败！"));
            return false;
        }))
        return;
    select_template_in_list();
}

// Asks only when the template is marked modified. Cancel keeps the window open, and No closes
// without saving. Yes closes only if save_print_template succeeds, so a refused or failed save
// keeps the window open.
bool PrintTemplateWindow::confirm_close()
{
    if (g_template_modified != 1)
        return true;
    const std::optional<bool> answer = ask_yes_no_cancel(QStringLiteral("内容被修改，是否保存？"), QString(), this);
    if (!answer)
        return false;
    return *answer ? save_print_template() : true;
}

// Esc and the window's close button both reach reject, so both go through confirm_close.
void PrintTemplateWindow::reject()
{
    if (confirm_close())
        QDialog::reject();
}

// Checks the right first, then, when check_choice is set, refuses a template ID below 1. The ID is
// stored in g_print_template_id, which set_up_window reads when the modal window is built.
bool open_print_template_designer(const QString& right_code, const QString& template_id, bool check_choice)
{
    if (!check_right(right_code, true))
        return false;
    if (check_choice && !at_least_one(template_id)) {
        show_message(QStringLiteral("选择报表名称！"));
        return false;
    }
    g_print_template_id = template_id;
    return open_window(QStringLiteral("PrintTemplateWindow"), WindowMode::Modal);
}

// The registry builds a new designer for each request. The print-settings restore accepts template
// bytes only when TemplateTable can parse them.
void register_print_template_window()
{
    register_window(QStringLiteral("PrintTemplateWindow"),
                    [](const WindowRequest&) { return new PrintTemplateWindow(); });
    // 打印设置恢复 stores only what the prints can read.
    set_print_template_check([](const QByteArray& bytes) { return TemplateTable().from_bytes(bytes); });
}
