/*
 * Shows and edits the customer contact cards (khlx rows) of one repair order. ContactCardWindow
 * lists the cards of g_contact_card_list_order_id in ID order and runs new, edit, delete, export,
 * print and close from a numbered toolbar. Before opening ContactCardEditWindow modally, it copies
 * that order into g_contact_card_order_id and sets g_contact_card_id. The editor steps through the
 * order's cards by their position (g_contact_card_position, an offset in ID order) and saves in a
 * checked transaction. After a save it refreshes the list, which it finds through the static
 * pointer open_.
 */
#include "repair_service/contact_card_window.h"
#include "app_frame/stored_records.h"
#include "repair_service/complaint_widgets.h"

#include "app_frame/combo_helpers.h"
#include "app_frame/data_grid.h"
#include "app_frame/datetime.h"
#include "app_frame/grid_helpers.h"
#include "app_frame/grid_print.h"
#include "app_frame/module_registry.h"
#include "app_frame/numbered_toolbar.h"
#include "app_frame/operator_guard.h"
#include "app_frame/prompt.h"
#include "app_frame/rights.h"
#include "app_frame/session.h"
#include "app_frame/spreadsheet_export.h"
#include "documents/document_rights.h"
#include "documents/named_records.h"
#include "repair_service/complaint_window.h"
#include "storage/database.h"
#include "storage/record_update.h"

#include <QAction>
#include <QComboBox>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QToolBar>
#include <QVBoxLayout>

// A 0-based offset among the order's cards sorted by ID. load_contact_card uses it as the query
// offset.
int g_contact_card_position = 0;
// A QPointer, so it turns null when the list window is destroyed. Each new list replaces the
// previous one.
QPointer<ContactCardWindow> ContactCardWindow::open_;

namespace {

constexpr int kCardIdColumn = 5;

// The place of a card among the cards of the order (ascending ID): the number
// of the order's cards with a smaller ID; a new card (no ID) comes after the
// last. 0 after a failed query (its box shown).
int card_position(const QString& card_id)
{
    QString sql = QStringLiteral("select count(*) from khlx where DJID=?");
    QVariantList params{g_contact_card_order_id};
    if (!card_id.isEmpty()) {
        sql += QStringLiteral(" and ID<?");
        // Example: for cards with IDs 4, 9 and 12, card 9 counts one smaller ID and gets position
        // 1. A new card counts all three and gets position 3.
        params << id_value(card_id);
    }
    RecordSet rs;
    if (!rs.open(sql, params)) {
        show_db_error(QStringLiteral("khlx"), kCareQueryFailed);
        return 0;
    }
    // A query that returns no row also gives 0.
    return rs.next() ? static_cast<int>(rs.number(0)) : 0;
}

} // namespace

// ---------------------------------------------------------------- list

ContactCardWindow::ContactCardWindow(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("ContactCardWindow"));
    setWindowTitle(QStringLiteral("客户联系卡"));
    open_ = this;
    // The callback receives an entry's index in this list, blanks included. The switch in
    // run_contact_card_toolbar uses the same numbers (1 new, 2 edit, 3 delete, 5 export, 6 print,
    // 8 close), so moving an entry changes which case runs.
    QToolBar* toolbar = make_numbered_toolbar(this, QStringLiteral("工具条客户联系卡"),
                                              {{QString(), QString()},
                                               {QStringLiteral("新增"), QString()},
                                               {QStringLiteral("修改"), QString()},
                                               {QStringLiteral("删除"), QString()},
                                               {QString(), QString()},
                                               {QStringLiteral("导出"), QStringLiteral("导出数据")},
                                               {QStringLiteral("打印"), QString()},
                                               {QString(), QString()},
                                               {QStringLiteral("关闭"), QString()}},
                                              [this](int b) { run_contact_card_toolbar(b); });
    toolbar->setToolButtonStyle(Qt::ToolButtonTextOnly);
    auto* header = new QGridLayout;
    const std::pair<const char16_t*, const char16_t*> boxes[] = {
        {u"维修单号编辑框", u"维修单号"}, {u"客户名称编辑框", u"客户名称"}, {u"编辑框1", u"品    牌"}, {u"编辑框2", u"型    号"}};
    QList<QLineEdit*> header_boxes;
    int i = 0;
    // Two boxes per row. Their order matches the columns BH, KHXM, DQPP, DQXH of the query below,
    // which fills them by index.
    for (const auto& [name, label] : boxes) {
        auto* box = named(new QLineEdit(this), QString::fromUtf16(name));
        box->setReadOnly(true);
        header->addWidget(new QLabel(QString::fromUtf16(label), this), i / 2, (i % 2) * 2);
        header->addWidget(box, i / 2, (i % 2) * 2 + 1);
        header_boxes << box;
        ++i;
    }
    grid_ = named(new DataGrid(this), QStringLiteral("高级表格1"));
    // The grid itself is read-only. A double-click runs the edit button (2) on the current row.
    grid_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    connect(grid_, &DataGrid::double_clicked, this, [this](int, int) { run_contact_card_toolbar(2); });
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 4);
    layout->addWidget(toolbar);
    layout->addLayout(header);
    layout->addWidget(grid_, 1);
    resize(700, 420);

    // set_up_contact_card_list
    // Dates with their time, whole.
    set_up_grid(grid_, 22, 1, {110, 200, 100, 110, 120, 0},
                {QStringLiteral("通知日期"), QStringLiteral("通知内容"), QStringLiteral("通知人员"),
                 QStringLiteral("回复日期"), QStringLiteral("回复内容"), QStringLiteral("ID")});
    // An operator limited to his own orders is shown his own order only.
    RecordSet rs;
    // A row that is not found (another repairman's order under the limit) leaves the header boxes
    // empty.
    if (!rs.open(QStringLiteral("select BH, KHXM, DQPP, DQXH from wxsj where ID=?") + own_orders_clause(),
                 {g_contact_card_list_order_id}))
        show_db_error(QStringLiteral("wxsj"), kCareQueryFailed);
    else if (rs.next())
        for (int c = 0; c < 4; ++c)
            header_boxes[c]->setText(rs.text(c));
    fill_contact_cards();
}

ContactCardWindow::~ContactCardWindow() = default;

ContactCardWindow* ContactCardWindow::open_list()
{
    // Null when no list window is open; the editor checks for that before refreshing.
    return open_.data();
}

void ContactCardWindow::fill_contact_cards()
{
    // Keeps only the header row. The left join still lists a card whose employee no longer exists,
    // with an empty name. Sorting by ID gives the same order that card positions count in.
    grid_->setRowCount(1);
    RecordSet rs;
    if (!rs.open(QStringLiteral("select k.TZRQ, k.TZNR, y.MC, k.HFRQ, k.HFNR, k.ID from khlx k "
                                "left join ygsj y on y.ID=k.YGID where k.DJID=? order by k.ID"),
                 {g_contact_card_list_order_id})) {
        show_db_error(QStringLiteral("khlx"), kCareQueryFailed);
        return;
    }
    while (rs.next())
        grid_->set_row_texts(grid_->append_row(),
                             {rs.text(0), rs.text(1), rs.text(2), rs.text(3), rs.text(4), rs.text(5)});
}

void ContactCardWindow::open_editor(const QString& tag)
{
    // The list may have been opened before another computer changed the
    // operator: asked again now.
    if (!may_reach_stored_order(g_contact_card_list_order_id))
        return;
    // Copied only after the check passes, so a refused editor leaves the editor's order unchanged.
    g_contact_card_order_id = g_contact_card_list_order_id;
    open_window(QStringLiteral("ContactCardEditWindow"), WindowMode::Modal, tag);
}

void ContactCardWindow::run_contact_card_toolbar(int button)
{
    const int row = grid_->currentRow();
    // Row 0 is the header, so edit and delete do nothing without a data row selected.
    const bool data_row = row >= 1 && row <= grid_->last_row();
    switch (button) {
    case 1:
        if (!check_right(QStringLiteral("2202"), true))
            return;
        // A cleared ID makes the editor start blank; its set-up then places the new card after the
        // last one.
        g_contact_card_id.clear();
        open_editor(QStringLiteral("新增"));
        break;
    case 2:
        if (!check_right(QStringLiteral("2203"), true) || !data_row)
            return;
        g_contact_card_id = grid_->cell_text(row, kCardIdColumn);
        open_editor(QStringLiteral("修改"));
        break;
    case 3: {
        if (!check_right(QStringLiteral("2204"), true) || !data_row)
            return;
        if (!ask_question(QStringLiteral("此操作将在信息库中删除一条记录，您确认吗？"), QStringLiteral("警告"),
                          QuestionButtons::OkCancel))
            return;
        // The order's limit is asked inside the delete, as every write of a card asks it.
        if (!run_checked_transaction(QStringLiteral("khlx"), QStringLiteral("数据删除出错啦！"), [&] {
                return own_order_allowed(g_contact_card_list_order_id)
                       && execute_or_show_error(QStringLiteral("delete from khlx where ID=?"),
                                                {grid_->cell_text(row, kCardIdColumn)}, QStringLiteral("khlx"),
                                                QStringLiteral("数据删除出错啦！"));
            }))
            return;
        grid_->removeRow(row);
        break;
    }
    case 5:
        if (check_right(QStringLiteral("2206"), true))
            export_grid_to_excel(grid_, this);
        break;
    case 6:
        if (check_right(QStringLiteral("2207"), true))
        {
            // The order the cards belong to, as the boxes above the list show it.
            QList<std::pair<QString, QString>> parts;
            // Reads the header boxes by object name; the captions are given without the padding
            // the labels use.
            for (const auto& [name, caption] : {std::pair{u"维修单号编辑框", u"维修单号"}, std::pair{u"客户名称编辑框", u"客户名称"},
                                                std::pair{u"编辑框1", u"品牌"}, std::pair{u"编辑框2", u"型号"}})
                if (const auto* box = findChild<QLineEdit*>(QString::fromUtf16(name)))
                    parts.append({QString::fromUtf16(caption), box->text()});
            show_grid_print_preview(grid_, {windowTitle(), print_condition(parts)}, this);
        }
        break;
    case 8:
        close();
        break;
    default:
        break;
    }
}

// ---------------------------------------------------------------- edit

ContactCardEditWindow::ContactCardEditWindow(const QString& tag, QWidget* parent) : QDialog(parent), tag_(tag)
{
    setObjectName(QStringLiteral("ContactCardEditWindow"));
    setWindowTitle(QStringLiteral("客户联系卡编辑"));
    toolbar_ = make_numbered_toolbar(this, QStringLiteral("工具条_联系卡编"),
                                     {{QString(), QString()},
                                      {QStringLiteral("新单"), QStringLiteral("输入新单据")},
                                      {QString(), QString()},
                                      {QStringLiteral("上一张"), QStringLiteral("上一张")},
                                      {QStringLiteral("下一张"), QStringLiteral("下一张")}},
                                     [this](int b) { run_contact_card_form_toolbar(b); });
    toolbar_->setToolButtonStyle(Qt::ToolButtonTextOnly);
    notice_date_ = named(new QLineEdit(this), QStringLiteral("接机时间编辑框1"));
    notice_ = named(new QPlainTextEdit(this), QStringLiteral("编辑框2"));
    reply_date_ = named(new QLineEdit(this), QStringLiteral("接机时间编辑框"));
    reply_ = named(new QPlainTextEdit(this), QStringLiteral("编辑框6"));
    handler_ = named(new QComboBox(this), QStringLiteral("经手人组合框"));
    // Both dates accept masked keys and take the business date on a double-click.
    for (QLineEdit* d : {notice_date_, reply_date_})
        make_business_date_box(d);
    auto* save = named(new QPushButton(QStringLiteral("保存"), this), QStringLiteral("按钮1"));
    auto* close_button = named(new QPushButton(QStringLiteral("关闭"), this), QStringLiteral("按钮2"));
    connect(save, &QPushButton::clicked, this, [this] { save_contact_card(); });
    connect(close_button, &QPushButton::clicked, this, &QDialog::reject);
    auto* separator = named(new QFrame(this), QStringLiteral("分组框1"));
    separator->setFrameShape(QFrame::HLine);

    auto* form = new QGridLayout;
    form->addWidget(new QLabel(QStringLiteral("通知日期"), this), 0, 0);
    form->addWidget(notice_date_, 0, 1);
    form->addWidget(new QLabel(QStringLiteral("经手人"), this), 0, 2);
    form->addWidget(handler_, 0, 3);
    form->addWidget(new QLabel(QStringLiteral("通知内容"), this), 1, 0, Qt::AlignTop);
    form->addWidget(notice_, 1, 1, 1, 3);
    form->addWidget(separator, 2, 0, 1, 4);
    form->addWidget(new QLabel(QStringLiteral("回复日期"), this), 3, 0);
    form->addWidget(reply_date_, 3, 1);
    form->addWidget(new QLabel(QStringLiteral("回复内容"), this), 4, 0, Qt::AlignTop);
    form->addWidget(reply_, 4, 1, 1, 3);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(save);
    buttons->addWidget(close_button);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 6, 6);
    layout->addWidget(toolbar_);
    layout->addLayout(form, 1);
    layout->addLayout(buttons);
    resize(480, 360);
    set_up_contact_card_form();
}

void ContactCardEditWindow::set_up_contact_card_form()
{
    // Also called by the "新单" button, so it first resets every field to the blank state of a new
    // card.
    fill_combo(QStringLiteral("ygsj"), handler_, QStringLiteral("MC"), QStringLiteral("XS <>'真' and YWY ='真'"));
    handler_->setCurrentIndex(-1);
    reply_date_->setText(QStringLiteral("0000-00-00 00:00"));
    notice_->clear();
    reply_->clear();
    notice_date_->setText(date_to_text(g_business_date, 2));
    const bool may_step = check_right(QStringLiteral("2203"), false);
    const QList<QAction*> actions = toolbar_->actions();
    // The two stepping buttons are enabled only with 2203, the same right the list's edit button
    // asks for.
    for (int b : {3, 4})
        actions[b]->setEnabled(may_step);
    if (tag_ == QStringLiteral("新增")) {
        setWindowTitle(QStringLiteral("客户联系卡 - 新增"));
        // A new card's position is the count of all the order's cards. With three cards it is 3,
        // so "上一张" loads offset 2, the last card.
        g_contact_card_position = card_position(QString());
    } else {
        g_contact_card_position = card_position(g_contact_card_id);
        load_contact_card(g_contact_card_position, 1);
    }
}

void ContactCardEditWindow::load_contact_card(int position, int count)
{
    RecordSet rs;
    // Only the first row is read, so the card shown is the one at offset position in ID order.
    if (!rs.open(QStringLiteral("select ID, TZRQ, TZNR, HFRQ, HFNR, YGID from khlx where DJID=? order by ID limit ?,?"),
                 {g_contact_card_order_id, position, count})) {
        show_db_error(QStringLiteral("khlx"), kCareQueryFailed);
        return;
    }
    // When no card is found, the fields, the ID and the position keep their values. "下一张" past the
    // last card therefore stays where it was.
    if (!rs.next()) {
        show_message(QStringLiteral("无记录了！"));
        return;
    }
    g_contact_card_id = rs.text(0);
    notice_date_->setText(rs.text(1));
    notice_->setPlainText(rs.text(2));
    reply_date_->setText(rs.text(3));
    reply_->setPlainText(rs.text(4));
    handler_->setCurrentIndex(-1);
    show_record_in_combo(QStringLiteral("ygsj"), handler_, rs.text(5));
    g_contact_card_position = position;
    // Once a stored card has been loaded, the next save updates that card even if the form was
    // opened as new.
    tag_ = QStringLiteral("修改");
    setWindowTitle(QStringLiteral("客户联系卡 - 编辑"));
}

void ContactCardEditWindow::run_contact_card_form_toolbar(int button)
{
    if (button == 1) {
        // Starting a new card here asks for right 2201. The list's new button asks for 2202.
        if (!check_right(QStringLiteral("2201"), true))
            return;
        tag_ = QStringLiteral("新增");
        g_contact_card_id.clear();
        set_up_contact_card_form();
    } else if (button == 3) {
        // Before the first card, the message is shown without a query.
        if (g_contact_card_position - 1 < 0)
            show_message(QStringLiteral("无记录了！"));
        else if (may_reach_stored_order(g_contact_card_order_id))
            load_contact_card(g_contact_card_position - 1, -1);
    } else if (button == 4) {
        // There is no upper bound here; load_contact_card reports the end when no card is found.
        if (may_reach_stored_order(g_contact_card_order_id))
            load_contact_card(g_contact_card_position + 1, 1);
    }
}

bool ContactCardEditWindow::save_contact_card()
{
    // Only the notice text is required. A handler left unselected goes into the existence check
    // below.
    if (notice_->toPlainText().isEmpty()) {
        show_message(QStringLiteral("请输入通知内容!"));
        return false;
    }
    const QString handler = chosen_record_id(handler_);
    const std::optional<QString> notice_date =
        checked_date_text(notice_date_->text(), StoredDate::Minute, QStringLiteral("通知日期"));
    if (!notice_date)
        return false;
    const std::optional<QString> reply_date =
        checked_date_text(reply_date_->text(), StoredDate::Minute, QStringLiteral("回复日期"));
    if (!reply_date)
        return false;
    // The handler the box offered may have been deleted on another computer
    // since; a card edited there may have been deleted too.
    // An operator limited to his own orders (90010) writes the cards of his own
    // orders only: the form may have been opened before the limit came.
    const bool saved = run_checked_transaction(QStringLiteral("khlx"), QStringLiteral("数据保存出错啦！"), [&] {
        // Both checks run inside the transaction, so a refused limit or a missing handler ends it
        // with nothing written.
        if (!own_order_allowed(g_contact_card_order_id)
            || !named_record_exists(QStringLiteral("ygsj"), handler, QStringLiteral("经手人")))
            return false;
        if (tag_ == QStringLiteral("新增"))
            return save_record(QStringLiteral("khlx"),
                               {{QStringLiteral("TZRQ"), *notice_date},
                                {QStringLiteral("TZNR"), notice_->toPlainText()},
                                {QStringLiteral("HFRQ"), *reply_date},
                                {QStringLiteral("HFNR"), reply_->toPlainText()},
                                {QStringLiteral("YGID"), handler},
                                {QStringLiteral("DJID"), g_contact_card_order_id}},
                               QString());
        // Updates the card in g_contact_card_id, which is the card last loaded or stepped to.
        return update_stored_record(QStringLiteral("update khlx set TZRQ=?,TZNR=?,HFRQ=?,HFNR=?,YGID=? where ID=?"),
                                    {*notice_date, notice_->toPlainText(), *reply_date, reply_->toPlainText(), handler,
                                     g_contact_card_id},
                                    QStringLiteral("khlx"), QStringLiteral("数据更新出错啦！"));
    });
    if (!saved)
        return false;
    // The list is refreshed only after a successful save, and only when it is still open.
    if (ContactCardWindow* list = ContactCardWindow::open_list())
        list->fill_contact_cards();
    accept();
    return true;
}
