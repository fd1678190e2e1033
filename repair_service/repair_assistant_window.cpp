/*
 * Builds and runs the repair knowledge window, which edits the wxzl table. On the left is a search
 * box and three tool-box groups whose index plus one is the category; one result list is moved
 * onto whichever group page is current. On the right are the entry's fields, plus a pin grid for
 * category 2. The entry panel's "tag" property holds the mode: empty for browse, 新增 or 修改 for
 * edit. Changing group resets to browse, searches, then shows the current item and applies the
 * mode. Saving and cancelling both end in run_data_toolbar(6), which reloads the stored record and
 * returns to browse.
 */
#include "repair_service/repair_assistant_window.h"
#include "app_frame/stored_records.h"
#include "repair_service/complaint_widgets.h"

#include "app_frame/combo_helpers.h"
#include "app_frame/data_grid.h"
#include "app_frame/datetime.h"
#include "app_frame/grid_helpers.h"
#include "app_frame/numbered_toolbar.h"
#include "app_frame/prompt.h"
#include "app_frame/session.h"
#include "repair_service/repair_assistant_data.h"
#include "storage/database.h"
#include "storage/ini_file.h"
#include "storage/program_folder.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDate>
#include <QDir>
#include <QFrame>
#include <QGridLayout>
#include <QHeaderView>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QSplitter>
#include <QTextEdit>
#include <QToolBar>
#include <QToolBox>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {

// Written into the search box as real text, not as a placeholder; hint_shown_ records that it is
// there so searches use an empty text instead.
const QString kHint = QStringLiteral("输入搜索内容...");
// The two edit modes stored in the panel's "tag"; mode() compares against these exact strings.
const QString kNew = QStringLiteral("新增");
const QString kEdit = QStringLiteral("修改");
// Background of the read-only fields and pin rows in browse mode.
const QColor kBrowseColour(255, 255, 210);
// Splitter position used when the stored one is not inside the window width.
constexpr int kDefaultSplitter = 300;

// Sets the Base role, the colour behind the editable area of line edits, text edits and grid rows.
void set_base(QWidget* w, const QColor& colour)
{
    QPalette p = w->palette();
    p.setColor(QPalette::Base, colour);
    w->setPalette(p);
}

} // namespace

RepairAssistantWindow::RepairAssistantWindow(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("RepairAssistantWindow"));
    setWindowTitle(QStringLiteral("维修助手"));

    // Left: search and the groups.
    auto* left = new QWidget(this);
    auto* search_panel = named(new QFrame(left), QStringLiteral("外形框搜索"));
    search_panel->setFrameShape(QFrame::StyledPanel);
    search_ = named(new QLineEdit(search_panel), QStringLiteral("编辑框搜索"));
    search_->installEventFilter(this);
    connect(search_, &QLineEdit::returnPressed, this, &RepairAssistantWindow::search_repair_data);
    auto* field_choice = named(new QPushButton(QStringLiteral("▼"), search_panel), QStringLiteral("超级按钮_字段选择"));
    field_choice->setFixedWidth(24);
    field_choice->setFlat(true);
    auto* search_row = new QHBoxLayout(search_panel);
    search_row->setContentsMargins(2, 2, 2, 2);
    search_row->addWidget(search_, 1);
    search_row->addWidget(field_choice);
    groups_ = named(new QToolBox(left), QStringLiteral("卷帘式菜单1"));
    // The page order fixes the category: 维修经验 is 1, 集成电路 is 2 and 搜集管理 is 3. Each page gets a
    // layout so group_changed can add the shared list to it.
    for (const char16_t* g : {u"维修经验", u"集成电路", u"搜集管理"}) {
        auto* page = new QWidget(groups_);
        auto* l = new QVBoxLayout(page);
        l->setContentsMargins(1, 0, 1, 0);
        groups_->addItem(page, QString::fromUtf16(g));
    }
    // A single list serves all three pages; group_changed reparents it to the current one.
    list_ = named(new QTreeWidget(groups_->widget(0)), QStringLiteral("超级列表框资料"));
    list_->setRootIsDecorated(false);
    list_->setHeaderLabels({QStringLiteral("资料名称"), QStringLiteral("适用机型")});
    // 资料名称 takes the list's width less 适用机型 (120).
    list_->header()->setStretchLastSection(false);
    list_->header()->setSectionResizeMode(0, QHeaderView::Stretch);
    list_->setColumnWidth(1, 120);
    list_->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(list_, &QTreeWidget::itemDoubleClicked, this, [this] { show_repair_data(); });
    connect(list_, &QTreeWidget::itemClicked, this, [this] { show_repair_data(); });
    // The menu is offered only in browse mode, only with a selected entry, and only when the file
    // path holds something other than spaces.
    connect(list_, &QWidget::customContextMenuRequested, this, [this](const QPoint& at) {
        if (!list_->currentItem() || file_->text().remove(QLatin1Char(' ')).isEmpty() || !mode().isEmpty())
            return;
        QMenu menu(this);
        menu.setObjectName(QStringLiteral("主右键"));
        menu.addAction(QStringLiteral("运行文件"), this, &RepairAssistantWindow::run_attached_file);
        menu.exec(list_->viewport()->mapToGlobal(at));
    });
    auto* left_layout = new QVBoxLayout(left);
    left_layout->setContentsMargins(0, 0, 0, 0);
    left_layout->addWidget(search_panel);
    left_layout->addWidget(groups_, 1);

    // Right: entry tool bar and fields.
    auto* right = new QWidget(this);
    // The callback receives the button's index, and set_repair_data_mode indexes actions() by the
    // same numbers. The two empty entries at 0 and 4 must therefore stay in place to keep 新增
    // through 取消 at 1, 2, 3, 5 and 6.
    data_bar_ = make_numbered_toolbar(right, QStringLiteral("工具条资料"),
                                      {{QString(), QString()},
                                       {QStringLiteral(" 新增 "), QString()},
                                       {QStringLiteral(" 修改 "), QString()},
                                       {QStringLiteral(" 删除"), QString()},
                                       {QString(), QString()},
                                       {QStringLiteral("保存"), QStringLiteral("保存")},
                                       {QStringLiteral("取消"), QStringLiteral("取消")}},
                                      [this](int b) { run_data_toolbar(b); });
    data_bar_->setToolButtonStyle(Qt::ToolButtonTextOnly);
    entry_panel_ = named(new QFrame(right), QStringLiteral("外形框1"));
    name_ = named(new QLineEdit(entry_panel_), QStringLiteral("编辑框名称"));
    models_ = named(new QLineEdit(entry_panel_), QStringLiteral("编辑框机型"));
    file_ = named(new QLineEdit(entry_panel_), QStringLiteral("编辑框位置"));
    model_box_ = named(new QComboBox(entry_panel_), QStringLiteral("组合框1"));
    model_box_->setMinimumWidth(140);
    connect(model_box_, &QComboBox::activated, this, &RepairAssistantWindow::choose_model);
    auto* browse = named(new QPushButton(QStringLiteral("…"), entry_panel_), QStringLiteral("按钮1"));
    browse->setFixedWidth(28);
    browse_button_ = browse;
    // Does nothing in browse mode. The current directory is reset to the program folder
    // afterwards, because the file dialog may have changed it.
    connect(browse, &QPushButton::clicked, this, [this] {
        if (file_->isReadOnly())
            return;
        const QString path = ask_open_file(QStringLiteral("打开"), QString(), QStringLiteral("所有文件(*.*)"));
        if (!path.isEmpty())
            file_->setText(QDir::toNativeSeparators(path));
        QDir::setCurrent(program_folder());
    });
    edit_bar_ = new QToolBar(entry_panel_);
    edit_bar_->setObjectName(QStringLiteral("工具条编辑"));
    edit_bar_->setToolButtonStyle(Qt::ToolButtonTextOnly);
    remark_ = named(new QTextEdit(entry_panel_), QStringLiteral("编辑框备注"));
    remark_->setAcceptRichText(false);
    // Uses the tip text as the action's text, tool tip and object name.
    const auto edit_action = [this](const QString& tip, const std::function<void()>& run) {
        QAction* a = edit_bar_->addAction(tip, this, run);
        a->setToolTip(tip);
        a->setObjectName(tip);
    };
    edit_action(QStringLiteral("撤消"), [this] { remark_->undo(); });
    edit_action(QStringLiteral("剪切"), [this] { remark_->cut(); });
    edit_action(QStringLiteral("复制"), [this] { remark_->copy(); });
    edit_action(QStringLiteral("粘贴"), [this] { remark_->paste(); });
    edit_bar_->addSeparator();
    edit_action(QStringLiteral("全选"), [this] { remark_->selectAll(); });
    // Inserts the business day at the cursor with unpadded month and day, in the form
    // year年month月day日.
    edit_action(QStringLiteral("日期"), [this] {
        const QDate d = business_day();
        remark_->textCursor().insertText(QStringLiteral("%1年%2月%3日").arg(d.year()).arg(d.month()).arg(d.day()));
    });
    edit_action(QStringLiteral("字体"), [this] {
        if (const std::optional<QFont> f = ask_font(remark_->font()))
            remark_->setFont(*f);
    });
    // Always appends at the end, not at the cursor: a blank line, "---分栏符" followed by 44 dashes,
    // and another blank line.
    edit_action(QStringLiteral("分栏符"), [this] {
        remark_->moveCursor(QTextCursor::End);
        remark_->insertPlainText(QStringLiteral("\n\n---分栏符") + QString(44, QLatin1Char('-')) + QStringLiteral("\n\n"));
        remark_->moveCursor(QTextCursor::End);
        remark_->setFocus();
    });
    remark_label_ = named(new QLabel(QStringLiteral("备注"), entry_panel_), QStringLiteral("标签13"));
    pin_box_ = named(new QCheckBox(QStringLiteral("引脚输入"), entry_panel_), QStringLiteral("选择框1"));
    connect(pin_box_, &QCheckBox::toggled, this, [this] { update_pin_controls(); });
    pins_ = named(new DataGrid(entry_panel_), QStringLiteral("高级表格1"));
    pins_->installEventFilter(this);
    pins_->setContextMenuPolicy(Qt::CustomContextMenu);
    // Offered only in edit mode. A count the text turns into zero or a negative number inserts no
    // rows.
    connect(pins_, &QWidget::customContextMenuRequested, this, [this](const QPoint& at) {
        if (mode().isEmpty())
            return;
        QMenu menu(this);
        menu.setObjectName(QStringLiteral("引脚右键"));
        menu.addAction(QStringLiteral("插入行"), this, [this] {
            if (const std::optional<QString> n = ask_input(QStringLiteral("请输入需插入行数量"), QStringLiteral("插入行")))
                insert_pin_rows(static_cast<int>(text_to_number(*n)));
        });
        menu.exec(pins_->viewport()->mapToGlobal(at));
    });
    pin_count_ = named(new QLineEdit(entry_panel_), QStringLiteral("脚数编辑框"));
    pin_count_->setReadOnly(true);
    pin_count_->setFixedWidth(60);

    auto* form = new QGridLayout(entry_panel_);
    form->addWidget(new QLabel(QStringLiteral("资料名称"), entry_panel_), 0, 0);
    form->addWidget(name_, 0, 1, 1, 2);
    form->addWidget(new QLabel(QStringLiteral("适用机型"), entry_panel_), 1, 0);
    form->addWidget(models_, 1, 1);
    form->addWidget(model_box_, 1, 2);
    form->addWidget(new QLabel(QStringLiteral("文件位置"), entry_panel_), 2, 0);
    form->addWidget(file_, 2, 1);
    form->addWidget(browse, 2, 2, Qt::AlignLeft);
    auto* remark_row = new QHBoxLayout;
    remark_row->addWidget(remark_label_);
    remark_row->addWidget(pin_box_);
    remark_row->addStretch(1);
    remark_row->addWidget(pin_count_);
    form->addLayout(remark_row, 3, 0, 1, 3);
    form->addWidget(edit_bar_, 4, 0, 1, 3);
    form->addWidget(remark_, 5, 0, 1, 3);
    // Rows 5 and 6 both stretch, but update_pin_controls shows only one of remark_ and pins_ at a
    // time.
    form->addWidget(pins_, 6, 0, 1, 3);
    form->setRowStretch(5, 1);
    form->setRowStretch(6, 1);
    form->setColumnStretch(1, 1);
    auto* right_layout = new QVBoxLayout(right);
    right_layout->setContentsMargins(0, 0, 0, 0);
    right_layout->addWidget(data_bar_);
    right_layout->addWidget(entry_panel_, 1);

    splitter_ = named(new QSplitter(Qt::Horizontal, this), QStringLiteral("分隔条1"));
    splitter_->addWidget(left);
    splitter_->addWidget(right);
    splitter_->setStretchFactor(1, 1);
    // Every move writes the left pane's width to the ini file, and the constructor reads it back
    // on the next opening.
    connect(splitter_, &QSplitter::splitterMoved, this, [](int pos, int) {
        write_ini(g_config_path, QStringLiteral("维修资料"), QStringLiteral("分隔条1"), QString::number(pos));
    });
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(splitter_);
    resize(900, 600);

    // Window created.
    fill_combo(QStringLiteral("dqxh"), model_box_, QStringLiteral("MC"));
    model_box_->setCurrentIndex(-1);
    // Row 0 of the grid is not a data row: pin rows start at 1, and setRowCount(1) elsewhere
    // clears the table back to row 0 alone.
    set_up_grid(pins_, 22, 1, {50, 200, 80, 180},
                {QStringLiteral("引脚"), QStringLiteral("功能"), QStringLiteral("电压(V)"), QStringLiteral("备注")});
    // A search text left in g_assistant_search opens the window already searched for it; the
    // destructor clears it again.
    hint_shown_ = g_assistant_search.isEmpty();
    search_->setText(hint_shown_ ? kHint : g_assistant_search);
    // After resize(900, 600) the width is 900, so a stored 0, a stored 950 or an unreadable value
    // all fall back to 300.
    int position = static_cast<int>(
        text_to_number(read_ini(g_config_path, QStringLiteral("维修资料"), QStringLiteral("分隔条1"), QStringLiteral("300"))));
    if (position <= 0 || position >= width())
        position = kDefaultSplitter;
    // Applied in showEvent, because the splitter has no real width before the window is shown.
    splitter_start_ = position;
    // group_changed is also called directly, so the first search runs even though the tool box is
    // already at index 0 and may not signal a change.
    connect(groups_, &QToolBox::currentChanged, this, &RepairAssistantWindow::group_changed);
    groups_->setCurrentIndex(0);
    group_changed(0);
}

RepairAssistantWindow::~RepairAssistantWindow()
{
    g_assistant_search.clear();
}

void RepairAssistantWindow::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // Runs only on the first show, since the field is zeroed afterwards. The right pane gets the
    // rest of the width, at least 1 pixel.
    if (splitter_start_ > 0) {
        splitter_->setSizes({splitter_start_, std::max(1, splitter_->width() - splitter_start_)});
        splitter_start_ = 0;
    }
}

int RepairAssistantWindow::category() const
{
    return groups_->currentIndex() + 1;
}

QString RepairAssistantWindow::mode() const
{
    return entry_panel_->property("tag").toString();
}

QList<QLineEdit*> RepairAssistantWindow::fields() const
{
    return {name_, models_, file_};
}

bool RepairAssistantWindow::eventFilter(QObject* watched, QEvent* event)
{
    // Only the first focus while the hint is displayed clears the box; text the user typed is
    // kept.
    if (watched == search_ && event->type() == QEvent::FocusIn && hint_shown_) {
        hint_shown_ = false;
        search_->clear();
    }
    if (watched == pins_ && event->type() == QEvent::KeyPress && !mode().isEmpty()) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        // In edit mode, Enter on the last grid row appends one numbered row and consumes the key,
        // so the grid does not act on it.
        if ((key == Qt::Key_Return || key == Qt::Key_Enter) && pins_->currentRow() == pins_->last_row()) {
            insert_pin_rows(1);
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void RepairAssistantWindow::group_changed(int index)
{
    if (index < 0)
        return;
    auto* page = groups_->widget(index);
    // Reparenting hides a widget, so show() is needed for the list to appear on the new page.
    list_->setParent(page);
    page->layout()->addWidget(list_);
    list_->show();
    // Each group change starts in browse mode before the new category is searched and shown.
    entry_panel_->setProperty("tag", QString());
    search_repair_data();
    update_pin_controls();
}

void RepairAssistantWindow::update_pin_controls()
{
    const bool chips = category() == 2;
    pin_box_->setVisible(chips);
    // The pin grid and pin count replace the remark editor and its tool bar only for category 2
    // with 引脚输入 checked.
    const bool pins = chips && pin_box_->isChecked();
    pins_->setVisible(pins);
    pin_count_->setVisible(pins);
    remark_->setVisible(!pins);
    edit_bar_->setVisible(!pins);
    remark_label_->setText(pins ? QStringLiteral("引脚输入") : chips ? QStringLiteral("备注说明") : QStringLiteral("备注"));
}

void RepairAssistantWindow::search_repair_data()
{
    // While the hint is displayed it is not used as search text, so every entry of the category is
    // listed.
    const QString text = hint_shown_ ? QString() : search_->text();
    list_->clear();
    QList<RepairDataItem> items;
    search_repair_entries(text, category(), items);
    for (const RepairDataItem& it : items) {
        auto* item = new QTreeWidgetItem({it.name, it.models});
        item->setData(0, Qt::UserRole, it.id);
        list_->addTopLevelItem(item);
    }
    // Selecting the first result makes the fields show it. With no results, show_repair_data
    // leaves the fields blank.
    if (list_->topLevelItemCount() > 0)
        list_->setCurrentItem(list_->topLevelItem(0));
    show_repair_data();
}

void RepairAssistantWindow::show_repair_data()
{
    // Fields are cleared first, so a missing selection, a failed query or a deleted row leaves
    // them empty.
    for (QLineEdit* f : fields())
        f->clear();
    remark_->clear();
    if (QTreeWidgetItem* item = list_->currentItem()) {
        RecordSet rs;
        if (!rs.open(QStringLiteral("select MC, XH, FJ, BZ, YJ from wxzl where ID=?"), {item->data(0, Qt::UserRole)})) {
            show_db_error(QStringLiteral("wxzl"), QString());
        } else if (rs.next()) {
            name_->setText(rs.text(0));
            models_->setText(rs.text(1));
            file_->setText(rs.text(2));
            remark_->setPlainText(rs.text(3));
            if (category() == 2) {
                // Keeps only row 0 before appending the decoded rows. This happens only for
                // category 2.
                pins_->setRowCount(1);
                for (const PinRow& p : decode_pin_table(rs.text(4)))
                    pins_->set_row_texts(pins_->append_row(), {p.pin, p.function, p.voltage, p.remark});
                update_pin_count();
            }
        }
    }
    set_repair_data_mode();
}

void RepairAssistantWindow::update_pin_count()
{
    // Row 0 is not a pin, so the count is the last row number; rows 0 to 12 show 12.
    pin_count_->setText(QString::number(pins_->last_row()));
}

void RepairAssistantWindow::set_repair_data_mode()
{
    const bool edit = !mode().isEmpty();
    list_->setEnabled(!edit);
    groups_->setEnabled(!edit);
    search_->setEnabled(!edit);
    browse_button_->setEnabled(edit);
    model_box_->setEnabled(edit);
    edit_bar_->setEnabled(edit);
    const QList<QAction*> actions = data_bar_->actions();
    // New, edit and delete are available only in browse mode; save and cancel only in edit mode.
    for (int b : {1, 2, 3})
        actions[b]->setEnabled(!edit);
    for (int b : {5, 6})
        actions[b]->setEnabled(edit);
    setWindowTitle(edit ? QStringLiteral("维修资料－－编辑") : QStringLiteral("维修资料－－浏览"));
    for (QLineEdit* f : fields()) {
        f->setReadOnly(!edit);
        set_base(f, edit ? Qt::white : kBrowseColour);
    }
    remark_->setReadOnly(!edit);
    set_base(remark_, edit ? Qt::white : kBrowseColour);
    pins_->setEditTriggers(edit ? QAbstractItemView::AllEditTriggers : QAbstractItemView::NoEditTriggers);
    // Only rows 1 to last_row hold pins; an empty grid has no range to lock.
    if (pins_->last_row() >= 1) {
        pins_->set_read_only(1, 0, pins_->last_row(), 3, !edit);
        for (int r = 1; r <= pins_->last_row(); ++r)
            pins_->set_row_background(r, edit ? Qt::white : kBrowseColour);
    }
}

// Each appended row is numbered by its grid row, so a row added as row 5 gets "5". A count of zero
// or less adds none.
void RepairAssistantWindow::insert_pin_rows(int count)
{
    for (int i = 0; i < count; ++i) {
        const int row = pins_->append_row();
        pins_->set_row_texts(row, {QString::number(row), QString(), QString(), QString()});
        pins_->set_read_only(row, 0, row, 3, false);
        pins_->set_row_background(row, Qt::white);
    }
    update_pin_count();
}

bool RepairAssistantWindow::save_repair_data()
{
    QList<PinRow> rows;
    for (int r = 1; r <= pins_->last_row(); ++r)
        rows.append({pins_->cell_text(r, 0), pins_->cell_text(r, 1), pins_->cell_text(r, 2), pins_->cell_text(r, 3)});
    // The number reported is the 1-based position among kept rows that pin_row_with_marker
    // returns. Nothing is written while a marker remains, and the window stays in edit mode.
    if (const int bad = pin_row_with_marker(rows)) {
        show_message(QStringLiteral("引脚表第") + QString::number(bad) + QStringLiteral("行不能含有@或#！"));
        return false;
    }
    FieldValues values{{QStringLiteral("MC"), name_->text()},
                       {QStringLiteral("XH"), models_->text()},
                       {QStringLiteral("BZ"), remark_->toPlainText()},
                       {QStringLiteral("FJ"), file_->text()},
                       {QStringLiteral("YJ"), encode_pin_table(rows)}};
    // LBBM is written only for a new entry, taken from the current group. Editing never moves an
    // entry to another category.
    if (mode() == kNew) {
        values << FieldValue{QStringLiteral("LBBM"), QString::number(category())};
        if (!save_record(QStringLiteral("wxzl"), values, QString()))
            return false;  // stays in edit with what was typed
        auto* item = new QTreeWidgetItem({name_->text(), models_->text()});
        // The new list item carries the ID the database just assigned, so later edits and deletes
        // find the row.
        item->setData(0, Qt::UserRole, QString::number(g_database.last_insert_id()));
        list_->addTopLevelItem(item);
        list_->setCurrentItem(item);
    } else if (mode() == kEdit) {
        QTreeWidgetItem* item = list_->currentItem();
        if (!item || !save_record(QStringLiteral("wxzl"), values, item->data(0, Qt::UserRole).toString()))
            return false;
    }
    // Returning through 取消 reloads the stored record into the fields and restores browse mode.
    run_data_toolbar(6);
    return true;
}

void RepairAssistantWindow::run_data_toolbar(int button)
{
    // Read before the switch; 修改 and 删除 do nothing without a selected entry.
    QTreeWidgetItem* item = list_->currentItem();
    switch (button) {
    case 1:
        for (QLineEdit* f : fields())
            f->clear();
        remark_->clear();
        // A new entry starts with an empty pin grid that holds only row 0.
        pins_->setRowCount(1);
        update_pin_count();
        entry_panel_->setProperty("tag", kNew);
        set_repair_data_mode();
        break;
    case 2:
        if (!item)
            return;
        entry_panel_->setProperty("tag", kEdit);
        set_repair_data_mode();
        break;
    case 3:
        if (!item)
            return;
        if (!ask_question(QStringLiteral("确定删除记录吗？删除后不能恢复！")))
            return;
        // The row is deleted only after the user confirms, and the list item is removed only when
        // the delete succeeded.
        if (!g_database.execute(QStringLiteral("delete from wxzl where ID=?"), {item->data(0, Qt::UserRole)})) {
            show_db_error(QStringLiteral("wxzl"), QStringLiteral("数据删除出错啦！"));
            return;
        }
        delete item;
        break;
    case 5:
        save_repair_data();
        break;
    case 6:
        // Reloads the current entry first, discarding unsaved edits, and only then clears the mode
        // and re-applies browse mode.
        show_repair_data();
        entry_panel_->setProperty("tag", QString());
        set_repair_data_mode();
        break;
    default:
        break;
    }
}

// Ignored in browse mode, when models_ is read-only.
void RepairAssistantWindow::choose_model(int index)
{
    if (models_->isReadOnly() || index < 0)
        return;
    RecordSet rs;
    if (!rs.open(QStringLiteral("select PPID, LBID from dqxh where ID=?"), {model_box_->itemData(index)})) {
        show_db_error(QStringLiteral("dqxh"), QString());
        return;
    }
    QString brand, kind;
    if (rs.next()) {
        // The brand and kind names come from dqpp and dqlb by the IDs stored on the model row;
        // either stays empty if no row is found.
        brand = read_field_by_key(QStringLiteral("dqpp"), QStringLiteral("MC"), rs.text(0));
        kind = read_field_by_key(QStringLiteral("dqlb"), QStringLiteral("MC"), rs.text(1));
    }
    const QString entry = brand + kind + model_box_->itemText(index);
    // Appends with a comma: models "A" plus a picked "B" gives "A,B"; an empty models field gets
    // just "B".
    models_->setText(models_->text().isEmpty() ? entry : models_->text() + QLatin1Char(',') + entry);
}

void RepairAssistantWindow::run_attached_file()
{
    // The result is not used; open_attached_file reports its own refusals and failures.
    open_attached_file(file_->text());
}
