/*
 * Shows calls logged in ldrz for a date range, together with the caller's partner card, repair
 * history and the messages left from that number. Buttons start a repair order, a complaint or a
 * partner edit. On opening, g_caller_number is logged if it passes as a caller number, the range's
 * calls are listed and the newest is selected. A selection fills the card from khsj, the history
 * from wxsj and the message list from ldrz, then picks that call's message. Other windows share
 * state through globals: each card sets g_caller_card_customer_id, the partner and repair buttons
 * read it, and destruction clears it and g_caller_number.
 */
#include "repair_service/caller_display_window.h"
#include "app_frame/stored_records.h"
#include "repair_service/complaint_widgets.h"

#include "app_frame/data_grid.h"
#include "app_frame/datetime.h"
#include "app_frame/grid_helpers.h"
#include "app_frame/module_registry.h"
#include "app_frame/numbered_toolbar.h"
#include "app_frame/prompt.h"
#include "app_frame/session.h"
#include "documents/document_rights.h"
#include "repair_service/caller_number.h"
#include "storage/database.h"
#include "storage/record_update.h"

#include <QDateEdit>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QToolBar>
#include <QTreeWidget>
#include <QVBoxLayout>

// Because instance_ is a QPointer, it becomes null when the window is destroyed, and
// open_window_instance then returns null. Each new window replaces it.
QPointer<CallerDisplayWindow> CallerDisplayWindow::instance_;

namespace {

// The hidden third column of calls_ holds the ldrz ID, which call_selected matches against each
// message item's stored data.
constexpr int kCallIdColumn = 2;

} // namespace

CallerDisplayWindow::CallerDisplayWindow(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("CallerDisplayWindow"));
    setWindowTitle(QStringLiteral("来电显示"));
    instance_ = this;

    auto* pages = named(new QTabWidget(this), QStringLiteral("高级选择夹1"));

    // Page 来电信息.
    auto* info = new QWidget(pages);
    calls_ = named(new DataGrid(info), QStringLiteral("高级表格2"));
    calls_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    card_ = named(new QPlainTextEdit(info), QStringLiteral("编辑框1"));
    card_->setReadOnly(true);
    history_ = named(new DataGrid(info), QStringLiteral("高级表格1"));
    history_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    auto* add_partner = named(new QPushButton(QStringLiteral("新增"), info), QStringLiteral("按钮_新增客户"));
    edit_partner_ = named(new QPushButton(QStringLiteral("修改"), info), QStringLiteral("按钮_修改客户"));
    // The edit button is enabled only while the card shows a partner ID.
    edit_partner_->setEnabled(false);
    auto* left = new QVBoxLayout;
    left->addWidget(new QLabel(QStringLiteral("↓今日来电列表↓"), info));
    left->addWidget(calls_, 1);
    auto* right = new QVBoxLayout;
    right->addWidget(new QLabel(QStringLiteral("↓来电详情↓"), info));
    right->addWidget(card_, 1);
    auto* partner_buttons = new QHBoxLayout;
    partner_buttons->addStretch(1);
    partner_buttons->addWidget(add_partner);
    partner_buttons->addWidget(edit_partner_);
    right->addLayout(partner_buttons);
    auto* top = new QHBoxLayout;
    top->addLayout(left, 2);
    top->addLayout(right, 3);
    auto* info_layout = new QVBoxLayout(info);
    info_layout->addLayout(top, 1);
    info_layout->addWidget(new QLabel(QStringLiteral("↓维修历史↓"), info));
    info_layout->addWidget(history_, 1);
    pages->addTab(info, QStringLiteral(" 来电信息 "));

    // Page 留言.
    auto* notes = new QWidget(pages);
    // run_message_toolbar acts only on indexes 0, 2 and 4.
    QToolBar* toolbar = make_numbered_toolbar(notes, QStringLiteral("工具条_留言"),
                                              {{QStringLiteral("此次留言"), QString()},
                                               {QString(), QString()},
                                               {QStringLiteral(" 删 除"), QString()},
                                               {QString(), QString()},
                                               {QStringLiteral(" 保 存"), QStringLiteral("保存数据")}},
                                              [this](int b) { run_message_toolbar(b); });
    toolbar->setToolButtonStyle(Qt::ToolButtonTextOnly);
    messages_ = named(new QTreeWidget(notes), QStringLiteral("超级列表框1"));
    messages_->setRootIsDecorated(false);
    messages_->setHeaderLabels({QStringLiteral("序号"), QStringLiteral("日期"), QStringLiteral("留言")});
    messages_->setColumnWidth(0, 70);
    messages_->setColumnWidth(1, 120);
    messages_->setColumnWidth(2, 300);
    message_ = named(new QLineEdit(notes), QStringLiteral("留言编辑框"));
    first_ = named(new QDateEdit(notes), QStringLiteral("日期框1"));
    last_ = named(new QDateEdit(notes), QStringLiteral("日期框2"));
    // Both bounds start at the business date, so the list opens on that day's calls.
    for (QDateEdit* d : {first_, last_}) {
        d->setCalendarPopup(true);
        d->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
        d->setDate(datetime_date(g_business_date));
    }
    auto* search = named(new QPushButton(QStringLiteral("搜索"), notes), QStringLiteral("搜索按钮"));
    auto* date_row = new QHBoxLayout;
    date_row->addWidget(new QLabel(QStringLiteral("日期："), notes));
    date_row->addWidget(first_);
    date_row->addWidget(new QLabel(QStringLiteral("－"), notes));
    date_row->addWidget(last_);
    date_row->addWidget(search);
    date_row->addStretch(1);
    auto* notes_layout = new QVBoxLayout(notes);
    notes_layout->addWidget(toolbar);
    notes_layout->addLayout(date_row);
    notes_layout->addWidget(new QLabel(QStringLiteral("日志："), notes));
    notes_layout->addWidget(messages_, 1);
    notes_layout->addWidget(new QLabel(QStringLiteral("留言："), notes));
    notes_layout->addWidget(message_);
    pages->addTab(notes, QStringLiteral(" 留言 "));

    auto* business = named(new QPushButton(QStringLiteral("业务"), this), QStringLiteral("按钮_工单登记"));
    auto* complaint = named(new QPushButton(QStringLiteral("投诉"), this), QStringLiteral("按钮_投诉登记"));
    auto* cancel = named(new QPushButton(QStringLiteral("取消"), this), QStringLiteral("超级按钮_取消"));
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(business);
    buttons->addWidget(complaint);
    buttons->addWidget(cancel);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(pages, 1);
    layout->addLayout(buttons);
    resize(820, 600);

    connect(add_partner, &QPushButton::clicked, this, &CallerDisplayWindow::new_partner);
    connect(edit_partner_, &QPushButton::clicked, this, &CallerDisplayWindow::edit_partner);
    connect(business, &QPushButton::clicked, this, &CallerDisplayWindow::start_repair_order);
    connect(complaint, &QPushButton::clicked, this, &CallerDisplayWindow::start_complaint);
    connect(cancel, &QPushButton::clicked, this, &QWidget::close);
    // Searching passes no number, so nothing new is logged.
    connect(search, &QPushButton::clicked, this, [this] { list_calls(QString()); });
    // filling_ holds back per-row selection while list_calls rebuilds the list; afterwards
    // list_calls selects row 1 itself.
    connect(calls_, &QTableWidget::currentCellChanged, this, [this](int row, int, int, int) {
        if (!filling_)
            call_selected(row);
    });
    // The message box shows the stored text of whichever message item becomes current.
    connect(messages_, &QTreeWidget::currentItemChanged, this, [this] { show_call_message(); });

    // Window created.
    set_up_grid(calls_, 0, 1, {130, 150, 0}, {QString(), QString(), QString()});
    // calls_ shows no header: row 0 has zero height and the horizontal header is hidden. Its
    // columns are number, date with time, and the hidden ID.
    calls_->setRowHeight(0, 0);
    calls_->horizontalHeader()->hide();
    // Full order numbers and finish dates with their time.
    set_up_grid(history_, 22, 1, {120, 110, 70, 80, 80, 120, 100, 120, 0},
                {QStringLiteral("用户编号"), QStringLiteral("完工日期"), QStringLiteral("品牌"),
                 QStringLiteral("型号"), QStringLiteral("机号"), QStringLiteral("维修措施"),
                 QStringLiteral("维修员姓名"), QStringLiteral("故障现象"), QString()});
    // A number that fails the check is replaced by an empty one, which list_calls does not log.
    const std::optional<QString> number = checked_caller_number(g_caller_number);
    g_caller_number = number.value_or(QString());
    list_calls(g_caller_number);
}

CallerDisplayWindow::~CallerDisplayWindow()
{
    // Clears the shared caller state that this window set or read.
    g_caller_card_customer_id.clear();
    g_caller_number.clear();
}

CallerDisplayWindow* CallerDisplayWindow::open_window_instance()
{
    return instance_.data();
}

void CallerDisplayWindow::list_calls(const QString& number)
{
    // Logging comes before the read, so a newly logged call is among the rows whenever the range
    // covers its date.
    if (!number.isEmpty())
        log_incoming_call(number);
    filling_ = true;
    calls_->setRowCount(1);
    RecordSet rs;
    // Both bounds are inclusive; the first is formatted with mode 0 of date_to_text and the last
    // with mode 1.
    if (!rs.open(QStringLiteral("select LDHM, RQ, SJ, ID from ldrz where RQ>=? and RQ<=? ORDER BY ID DESC"),
                 {date_to_text(make_datetime(first_->date()), 0), date_to_text(make_datetime(last_->date()), 1)})) {
        filling_ = false;
        show_db_error(QStringLiteral("ldrz"), kCareQueryFailed);
    } else {
        while (rs.next())
            calls_->set_row_texts(calls_->append_row(),
                                  {rs.text(0), rs.text(1) + QLatin1Char(' ') + rs.text(2), rs.text(3)});
        filling_ = false;
        // The newest call is selected explicitly, because selection was held back while the list
        // was filling.
        if (calls_->last_row() >= 1) {
            calls_->setCurrentCell(1, 1);
            call_selected(1);
        }
    }
    // Row 0 is collapsed again after every refill, including after a failed query.
    calls_->setRowHeight(0, 0);
}

void CallerDisplayWindow::call_selected(int row)
{
    // Row 0 and rows beyond the last are ignored.
    if (row < 1 || row > calls_->last_row())
        return;
    // The card comes first because it rebuilds the message list that the loop below searches.
    show_caller_card(calls_->cell_text(row, 0));
    const QString id = calls_->cell_text(row, kCallIdColumn);
    // Selects the message item whose stored ID equals the call's ID. With no match, the message
    // box keeps its previous text.
    for (int i = 0; i < messages_->topLevelItemCount(); ++i)
        if (messages_->topLevelItem(i)->data(0, Qt::UserRole).toString() == id) {
            messages_->setCurrentItem(messages_->topLevelItem(i));
            show_call_message();
            break;
        }
}

void CallerDisplayWindow::show_caller_card(const QString& number)
{
    // The ID is cleared first, so a failed or empty lookup leaves no earlier partner for the
    // buttons to act on.
    g_caller_card_customer_id.clear();
    RecordSet rs;
    if (!rs.open(QStringLiteral("select * from khsj where GDDH=? or YDDH=?"), {number, number})) {
        show_db_error(QStringLiteral("khsj"), kCareQueryFailed);
    } else {
        card_->clear();
        QString text;
        // Only the first partner that matches either phone column is used.
        if (rs.next()) {
            const std::pair<const char16_t*, const char*> fields[] = {
                {u"姓名：", "MC"},   {u"电话：", "GDDH"}, {u"手机：", "YDDH"}, {u"地址：", "LXDZ"},
                {u"传真：", "CZ"},   {u"邮件：", "DZYJ"}, {u"日期：", "ZDRQ"}};
            // Empty fields are left out, and each shown field ends with CRLF.
            for (const auto& [label, field] : fields) {
                const QString v = rs.text(QString::fromLatin1(field));
                if (!v.isEmpty())
                    text += QString::fromUtf16(label) + v + QStringLiteral("\r\n");
            }
            g_caller_card_customer_id = rs.text(QStringLiteral("ID"));
        }
        card_->setPlainText(text);
        history_->setRowCount(1);
        // History is read only when a partner was found; otherwise the emptied grid stays empty.
        if (!g_caller_card_customer_id.isEmpty()) {
            RecordSet orders;
            // The caller's repair history: for an operator limited to his own
            // orders, his own only.
            if (!orders.open(QStringLiteral("select BH, WGRQ, DQPP, DQXH, JH1, WXCS, WXYXM, CLJG, ID from wxsj where DWID=?")
                                 + own_orders_clause(),
                             {g_caller_card_customer_id}))
                show_db_error(QStringLiteral("wxsj"), kCareQueryFailed);
            else
                while (orders.next()) {
                    QStringList texts;
                    // Nine columns, in the order of the history grid's columns, with the ID last.
                    for (int c = 0; c < 9; ++c)
                        texts << orders.text(c);
                    history_->set_row_texts(history_->append_row(), texts);
                }
        }
    }
    // The message list is rebuilt whether or not the partner query worked.
    list_calls_of_number();
    edit_partner_->setEnabled(!g_caller_card_customer_id.isEmpty());
}

void CallerDisplayWindow::list_calls_of_number()
{
    messages_->clear();
    // Uses the current row of calls_ rather than the number passed to show_caller_card. list_calls
    // and run_message_toolbar set the current cell before calling call_selected.
    const int row = calls_->currentRow();
    if (row < 1)
        return;
    RecordSet rs;
    if (!rs.open(QStringLiteral("select ID, RQ, LY from ldrz where LDHM=? ORDER BY ID DESC"),
                 {calls_->cell_text(row, 0)})) {
        show_db_error(QStringLiteral("ldrz"), kCareQueryFailed);
        return;
    }
    // Signals are blocked while items are added. The clear above may still report a null current
    // item, which show_call_message ignores.
    const QSignalBlocker block(messages_);
    while (rs.next()) {
        // The serial is the count before the item is added, so items are numbered 0, 1, 2 and so
        // on.
        auto* item = new QTreeWidgetItem(
            {QString::number(messages_->topLevelItemCount()), rs.text(1), rs.text(2)});
        item->setData(0, Qt::UserRole, rs.text(0));
        messages_->addTopLevelItem(item);
    }
}

void CallerDisplayWindow::show_call_message()
{
    QTreeWidgetItem* item = messages_->currentItem();
    if (!item)
        return;
    // The text is read fresh from ldrz by the item's ID, not taken from the item's own column.
    message_->setText(read_field_by_key(QStringLiteral("ldrz"), QStringLiteral("LY"),
                                        item->data(0, Qt::UserRole).toString()));
}

void CallerDisplayWindow::run_message_toolbar(int button)
{
    // Button 0 goes back to the newest call and its message.
    if (button == 0) {
        if (calls_->last_row() < 1)
            return;
        calls_->setCurrentCell(1, 1);
        call_selected(1);
        return;
    }
    QTreeWidgetItem* item = messages_->currentItem();
    // Delete and save need a current message item; other buttons do nothing.
    if (!item || (button != 2 && button != 4))
        return;
    const QString id = item->data(0, Qt::UserRole).toString();
    if (button == 2 && !ask_question(QStringLiteral("确定要删除留言吗？")))
        return;
    // Deleting stores an empty message; saving stores the text in the edit box.
    const QString text = button == 2 ? QString() : message_->text();
    if (!update_stored_record(QStringLiteral("update ldrz set LY=? where ID=?"), {text, id}, QStringLiteral("ldrz"),
                              QStringLiteral("数据更新出错啦！")))
        return;
    if (button == 2) {
        show_message(QStringLiteral("数据删除成功！"));
        message_->clear();
    } else {
        show_message(QStringLiteral("数据保成成功！"));
    }
    // The item shows the stored text: empty after a delete, because the box was cleared, and the
    // saved text after a save.
    item->setText(2, message_->text());
}

void CallerDisplayWindow::start_repair_order()
{
    // A partner on the card is passed by its ID. Otherwise the value is a minus sign followed by
    // the selected call's number, or by g_caller_number when no call row is current.
    if (is_record_id(g_caller_card_customer_id)) {
        g_caller_customer_id = g_caller_card_customer_id;
    } else {
        // The selected call's number: the card shown is that call's.
        const int row = calls_->currentRow();
        g_caller_customer_id = QLatin1Char('-') + (row >= 1 ? calls_->cell_text(row, 0) : g_caller_number);
    }
    g_repair_order_kind = QStringLiteral("wxsj");
    open_window(QStringLiteral("RepairOrderWindow"), WindowMode::Modal, QStringLiteral("新增"));
}

void CallerDisplayWindow::start_complaint()
{
    // Sets the complaint kind and clears the complaint ID before opening the complaint window in
    // 新增 mode.
    g_complaint_kind = QStringLiteral("35");
    g_complaint_id.clear();
    open_window(QStringLiteral("ComplaintWindow"), WindowMode::Modal, QStringLiteral("新增"));
}

void CallerDisplayWindow::new_partner()
{
    // An empty edit ID with mode 新增 opens the partner window for a new partner.
    g_partner_edit_id.clear();
    open_window(QStringLiteral("PartnerEditWindow"), WindowMode::Modal, QStringLiteral("新增"));
}

void CallerDisplayWindow::edit_partner()
{
    // Without a partner on the card there is nothing to edit.
    if (g_caller_card_customer_id.isEmpty())
        return;
    g_partner_edit_id = g_caller_card_customer_id;
    open_window(QStringLiteral("PartnerEditWindow"), WindowMode::Modal, QStringLiteral("修改"));
}
