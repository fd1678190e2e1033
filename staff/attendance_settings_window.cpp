/*
 * Edits the kqsz rows of one kind at a time in a modal dialog: the tab index is the kind, written
 * to LX on save and used as the LX filter on load. Toolbar indices go through
 * run_attendance_settings_command to the entry methods. The list shows the rows of the current
 * tab, and a click loads the clicked row into the fields. mode_ records whether 保存 inserts (新增) or
 * updates the selected row (修改), and each list item's UserRole data carries its kqsz ID. After
 * each save, delete or plain reload, the open clock's shifts are refreshed too.
 */
#include "staff/attendance_settings_window.h"

#include "app_frame/masked_date_edit.h"
#include "app_frame/prompt.h"
#include "app_frame/stored_records.h"
#include "finance/finance_ui.h"
#include "staff/attendance_list_view.h"
#include "staff/clock_in_rules.h"
#include "staff/clock_in_window.h"
#include "storage/database.h"
#include "storage/record_update.h"

#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QTabBar>
#include <QToolBar>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {

// Table that is written and read here; it is also the table name passed to the save and error
// helpers.
const QString kTable = QStringLiteral("kqsz");
// Fixed choices of the name box on the deduction tab, where the box is not editable.
const QStringList kReasons{QStringLiteral("迟到"), QStringLiteral("早退"), QStringLiteral("事假"),
                           QStringLiteral("病假"), QStringLiteral("旷工")};

QLineEdit* edit_box(const QString& name, QWidget* parent)
{
    auto* box = new QLineEdit(parent);
    box->setObjectName(name);
    box->setMaximumWidth(90);
    return box;
}

} // namespace

AttendanceSettingsWindow::AttendanceSettingsWindow(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("AttendanceSettingsWindow"));
    setWindowTitle(QStringLiteral("考勤设置"));
    setModal(true);
    resize(420, 400);

    // The position of each entry is the index passed to run_attendance_settings_command: 1 新增, 2
    // 保存, 3 删除, 5 关闭. Entries 0 and 4 are given no text.
    toolbar_ = make_numbered_toolbar(this, QStringLiteral("工具条1"),
                                     {{}, {QStringLiteral(" 新增 "), {}}, {QStringLiteral(" 保存 "), {}},
                                      {QStringLiteral(" 删除"), {}}, {}, {QStringLiteral("关闭"), {}}},
                                     [this](int index) { run_attendance_settings_command(index); });

    // Both tabs show the same fields: a tab strip above them.
    tabs_ = new QTabBar(this);
    tabs_->setObjectName(QStringLiteral("高级选择夹1"));
    tabs_->addTab(QStringLiteral(" 考勤设置－班次 "));
    tabs_->addTab(QStringLiteral("考勤-扣款设置"));

    auto* fields = new QWidget(this);
    name_ = new QComboBox(fields);
    name_->setObjectName(QStringLiteral("名称组合框"));
    name_->setMinimumWidth(120);
    from_ = edit_box(QStringLiteral("时编辑框1"), fields);
    to_ = edit_box(QStringLiteral("时间编辑框1"), fields);
    third_ = edit_box(QStringLiteral("延迟编辑框2"), fields);
    third_label_ = new QLabel(QStringLiteral("延迟："), fields);
    // Only the two time boxes get the masked keys, with a predicate that is true only while the
    // shift tab is current; on the deduction tab they hold minute counts.
    for (QLineEdit* box : {from_, to_})
        install_masked_date_keys(box, [this] { return tabs_->currentIndex() == 0; });
    auto* grid = new QGridLayout(fields);
    grid->addWidget(new QLabel(QStringLiteral("名称："), fields), 0, 0);
    grid->addWidget(name_, 0, 1, 1, 3);
    grid->addWidget(new QLabel(QStringLiteral("时间从："), fields), 1, 0);
    grid->addWidget(from_, 1, 1);
    grid->addWidget(new QLabel(QStringLiteral("至"), fields), 1, 2);
    grid->addWidget(to_, 1, 3);
    grid->addWidget(third_label_, 2, 0);
    grid->addWidget(third_, 2, 1);
    grid->setColumnStretch(4, 1);

    list_ = make_attendance_list(this, QStringLiteral("超级列表框1"));
    // Clicking a line loads that row's stored values and switches to 修改, so the next 保存 updates
    // it.
    connect(list_, &QTreeWidget::itemClicked, this, [this] { edit_attendance_setting(); });
    connect(tabs_, &QTabBar::currentChanged, this, [this] { show_attendance_settings_tab(); });

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(toolbar_);
    layout->addWidget(tabs_);
    layout->addWidget(fields);
    layout->addWidget(list_, 1);
    show_attendance_settings_tab();
}

void AttendanceSettingsWindow::show_attendance_settings_tab()
{
    if (tabs_->currentIndex() == 0) {
        set_attendance_list_columns(list_, {QStringLiteral("名称"), QStringLiteral("上班时间"), QStringLiteral("下班时间"),
                                            QStringLiteral("延迟")},
                                    90);
        third_label_->setText(QStringLiteral("延迟："));
    } else {
        set_attendance_list_columns(list_, {QStringLiteral("原因"), QStringLiteral("从(分钟)"), QStringLiteral("到(分钟)"),
                                            QStringLiteral("扣款(元)")},
                                    90);
        third_label_->setText(QStringLiteral("扣款："));
    }
    // new_entry must run before loading because it makes the name box editable or not for this
    // tab, and edit_attendance_setting decides how to show the stored name from that state.
    run_attendance_settings_command(1);
    load_attendance_settings();
}

void AttendanceSettingsWindow::run_attendance_settings_command(int index)
{
    switch (index) {
    case 1:
        new_entry();
        break;
    case 2:
        save_entry();
        break;
    case 3:
        delete_entry();
        break;
    case 5:
        close();
        break;
    // Index 0, 4 or any unknown index reloads the list and refreshes the clock's shifts without
    // touching the fields.
    default:
        reload_after_change();
        break;
    }
}

void AttendanceSettingsWindow::new_entry()
{
    name_->clear();
    name_->addItems(kReasons);
    // Shifts take a free-typed name that starts blank; deduction brackets must pick one of
    // kReasons, start unselected, and have minute bounds of 0.
    if (tabs_->currentIndex() == 0) {
        name_->setEditable(true);
        name_->setCurrentIndex(-1);
        name_->setEditText(QString());
        from_->setText(QStringLiteral("00:00"));
        to_->setText(QStringLiteral("00:00"));
    } else {
        name_->setEditable(false);
        name_->setCurrentIndex(-1);
        from_->setText(QStringLiteral("0"));
        to_->setText(QStringLiteral("0"));
    }
    third_->clear();
    // Makes the next 保存 insert a new row.
    mode_ = QStringLiteral("新增");
}

void AttendanceSettingsWindow::save_entry()
{
    const bool free_text = name_->isEditable();
    // With the fixed list, only a chosen reason counts as a name; an empty name stops the save
    // with a message.
    const QString name = free_text ? name_->currentText() : (name_->currentIndex() < 0 ? QString() : name_->currentText());
    if (name.isEmpty()) {
        show_message(QStringLiteral("请输入名称!"));
        return;
    }
    QString from = from_->text();
    QString to = to_->text();
    if (tabs_->currentIndex() == 0) {
        // A shift's times are times of day, stored in their one form.
        const auto start = read_shift_time(from);
        const auto end = read_shift_time(to);
        if (!start || !end) {
            show_message(!start ? QStringLiteral("上班时间错误，不能保存！") : QStringLiteral("下班时间错误，不能保存！"));
            (!start ? from_ : to_)->setFocus();
            return;
        }
        from = shift_time_text(*start);
        to = shift_time_text(*end);
    }
    // LX stores the tab index as text, 0 for shifts and 1 for brackets, which
    // load_attendance_settings filters on; YCSJ takes the delay or deduction text as typed.
    const FieldValues values{{QStringLiteral("MC"), name},
                             {QStringLiteral("RQ"), from},
                             {QStringLiteral("RQ1"), to},
                             {QStringLiteral("LX"), QString::number(tabs_->currentIndex())},
                             {QStringLiteral("YCSJ"), third_->text()}};
    // 新增 inserts, while 修改 needs a selected line and updates that ID with the values in
    // placeholder order. A failed write returns before the reload, keeping the typed fields; any
    // other case writes nothing but still reloads.
    if (mode_ == QStringLiteral("新增")) {
        if (!save_record(kTable, values, QString()))
            return;
    } else if (mode_ == QStringLiteral("修改") && !selected_id().isEmpty()) {
        if (!update_stored_record(
                QStringLiteral("update kqsz set MC=?,RQ=?,RQ1=?,LX=?,YCSJ=? where ID = ?"),
                {values[0].second, values[1].second, values[2].second, values[3].second, values[4].second, selected_id()},
                QString(), QString()))
            return;
    }
    reload_after_change();
}

void AttendanceSettingsWindow::delete_entry()
{
    // Declining still reloads. The current item is removed only when the delete statement
    // succeeds, and the reload then rebuilds the list from the table.
    if (ask_question(QStringLiteral("确定要删除设置吗?"), QString(), QuestionButtons::YesNo, this)) {
        const QString id = selected_id();
        if (!id.isEmpty() && g_database.execute(QStringLiteral("delete from kqsz where ID = ?"), {id}))
            delete list_->currentItem();
    }
    reload_after_change();
}

void AttendanceSettingsWindow::reload_after_change()
{
    load_attendance_settings();
    refresh_open_clock_in_shifts();
}

void AttendanceSettingsWindow::load_attendance_settings()
{
    list_->clear();
    RecordSet rs;
    // Only rows of the current tab's kind are read, since LX holds the tab index.
    if (!rs.open(QStringLiteral("select ID,MC,RQ,RQ1,YCSJ from kqsz where LX = ?"),
                 {QString::number(tabs_->currentIndex())})) {
        show_db_error(kTable, QStringLiteral("数据查询出错啦！"));
    } else {
        while (rs.next())
            add_attendance_list_line(list_, {rs.text(1), rs.text(2), rs.text(3), rs.text(4)}, rs.text(0).toLongLong());
    }
    // An empty tab or a failed query leaves the fields blank in 新增 mode. Otherwise the first line
    // is selected and loaded, putting the dialog in 修改 mode.
    if (list_->topLevelItemCount() == 0) {
        new_entry();
        return;
    }
    list_->setCurrentItem(list_->topLevelItem(0));
    edit_attendance_setting();
}

void AttendanceSettingsWindow::edit_attendance_setting()
{
    // Set first, so whatever the lookup returns, the next 保存 updates the selected row.
    mode_ = QStringLiteral("修改");
    RecordSet rs;
    if (!rs.open(QStringLiteral("select MC,RQ,RQ1,YCSJ from kqsz where ID = ?"), {selected_id()})) {
        show_db_error(kTable, QStringLiteral("数据查询出错啦！"));
        return;
    }
    if (!rs.next())
        return;
    // A name not among kReasons makes findText return -1, leaving the fixed box unselected.
    if (name_->isEditable())
        name_->setEditText(rs.text(0));
    else
        name_->setCurrentIndex(name_->findText(rs.text(0), Qt::MatchExactly));
    from_->setText(rs.text(1));
    to_->setText(rs.text(2));
    third_->setText(rs.text(3));
}

QString AttendanceSettingsWindow::selected_id() const
{
    const QTreeWidgetItem* item = list_->currentItem();
    // Empty when no line is current, so a 修改 save or a delete then changes nothing in the table.
    return item ? item->data(0, Qt::UserRole).toString() : QString();
}
