/*
 * Shows 期初设置 for one record on three pages (part, partner and account), of which only the page of
 * the handed-over kind is visible. The opener sets g_opening_edit_mode and g_opening_edit_id; the
 * registered factory then builds the window and calls init_opening_entry, which reads the record's
 * name and current opening figures into the boxes. 确定 gathers every box into an OpeningEntry and
 * passes it to the store's save_opening_balance. The outcome decides whether the window closes and
 * whether the open OpeningBalanceWindow row is refreshed.
 */
#include "finance/opening_balance_edit_window.h"

#include "app_frame/combo_helpers.h"
#include "app_frame/figure_box.h"
#include "app_frame/module_registry.h"
#include "app_frame/prompt.h"
#include "app_frame/stored_records.h"
#include "documents/posting_rules.h"
#include "finance/opening_balance_store.h"
#include "finance/opening_balance_window.h"
#include "storage/database.h"

#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

#include <algorithm>

// Read only by init_opening_entry, which clamps it, so a value outside 0..2 falls to the nearest
// page.
int g_opening_edit_mode = 0;
QString g_opening_edit_id;

namespace {

// Every box holds a figure: the one the window puts there is replaced by
// what is typed.
QLineEdit* edit_box(const QString& name, QWidget* parent)
{
    auto* box = new QLineEdit(parent);
    box->setObjectName(name);
    select_figure_on_entry(box);
    return box;
}

} // namespace

OpeningBalanceEditWindow::OpeningBalanceEditWindow(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("OpeningBalanceEditWindow"));
    setWindowTitle(QStringLiteral("期初设置"));
    object_ = new QLabel(QStringLiteral("期初应收应付调整"), this);
    object_->setObjectName(QStringLiteral("标签_调整对象"));

    pages_ = new QTabWidget(this);
    pages_->setObjectName(QStringLiteral("分页框1"));
    auto* part = new QWidget(pages_);
    warehouse_ = new QComboBox(part);
    warehouse_->setObjectName(QStringLiteral("组合框_库房"));
    new_quantity_ = edit_box(QStringLiteral("编辑框_新件数量"), part);
    old_quantity_ = edit_box(QStringLiteral("编辑框_旧件数量"), part);
    cost_price_ = edit_box(QStringLiteral("编辑框_成本单价"), part);
    auto* part_form = new QFormLayout(part);
    part_form->addRow(QStringLiteral("库房名称"), warehouse_);
    part_form->addRow(QStringLiteral("新件数量"), new_quantity_);
    part_form->addRow(QStringLiteral("旧件数量"), old_quantity_);
    part_form->addRow(QStringLiteral("成本单价"), cost_price_);
    auto* partner = new QWidget(pages_);
    receivable_ = edit_box(QStringLiteral("编辑框_应收款"), partner);
    payable_ = edit_box(QStringLiteral("编辑框_应付款"), partner);
    auto* partner_form = new QFormLayout(partner);
    partner_form->addRow(QStringLiteral("应收款"), receivable_);
    partner_form->addRow(QStringLiteral("应付款"), payable_);
    auto* account = new QWidget(pages_);
    amount_ = edit_box(QStringLiteral("编辑框_期初金额"), account);
    auto* account_form = new QFormLayout(account);
    account_form->addRow(QStringLiteral("期初金额"), amount_);
    pages_->addTab(part, QStringLiteral("配件"));
    pages_->addTab(partner, QStringLiteral("客户"));
    pages_->addTab(account, QStringLiteral("帐户"));

    auto* ok = new QPushButton(QStringLiteral("确定"), this);
    ok->setObjectName(QStringLiteral("按钮_确定"));
    ok->setDefault(true);
    auto* cancel = new QPushButton(QStringLiteral("取消"), this);
    cancel->setObjectName(QStringLiteral("按钮_取消"));
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(object_);
    layout->addWidget(pages_, 1);
    layout->addLayout(buttons);
    resize(360, 240);

    connect(ok, &QPushButton::clicked, this, [this] { save_opening_balance(); });
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    // activated fires only when the user picks an item, so filling the combo does not trigger it;
    // init_opening_entry therefore calls choose_warehouse itself.
    connect(warehouse_, &QComboBox::activated, this, [this] { choose_warehouse(); });
}

bool OpeningBalanceEditWindow::init_opening_entry()
{
    // An empty ID means nothing was handed over; the factory then deletes the window and returns
    // no window.
    if (g_opening_edit_id.isEmpty()) {
        show_message(QStringLiteral("数据传送错误！"));
        return false;
    }
    // For example, a mode of 5 becomes 2, the account page, and -1 becomes 0, the part page.
    mode_ = std::clamp(g_opening_edit_mode, 0, 2);
    id_ = g_opening_edit_id;
    // Only the page of the record is shown; it cannot be switched.
    for (int i = 0; i < pages_->count(); ++i)
        pages_->setTabVisible(i, i == mode_);
    pages_->setCurrentIndex(mode_);
    // The warehouse combo is filled for every kind, although only the part page shows it.
    fill_combo(QStringLiteral("kfsj"), warehouse_, QStringLiteral("MC"));
    const QString prefix = QStringLiteral("调整对象：　");
    if (mode_ == 0) {
        setWindowTitle(QStringLiteral("配件期初设置"));
        object_->setText(prefix + read_field_by_key(QStringLiteral("pjsj"), QStringLiteral("MC"), id_));
        // The part's purchase price is the starting cost; choose_warehouse replaces it when the
        // chosen warehouse already has an opening row.
        cost_price_->setText(read_field_by_key(QStringLiteral("pjsj"), QStringLiteral("JHJ"), id_));
        choose_warehouse();
    } else if (mode_ == 1) {
        setWindowTitle(QStringLiteral("应收应付期初设置"));
        RecordSet rs;
        if (rs.open(QStringLiteral("select MC from khsj where ID=?"), {id_}) && rs.next()) {
            object_->setText(prefix + rs.text(0));
            rs.close();
            // The first opening row; none shows 0 under 应收款.
            RecordSet qc;
            const double n = qc.open(QStringLiteral("select SL from qc where DWID=?"), {id_}) && qc.next()
                                 ? qc.number(0)
                                 : 0;
            (n < -0.0000001 ? payable_ : receivable_)->setText(plain_number_text(std::fabs(n)));
        }
    } else {
        setWindowTitle(QStringLiteral("帐户期初设置"));
        RecordSet rs;
        if (rs.open(QStringLiteral("select MC from kjkm where ID=?"), {id_}) && rs.next()) {
            object_->setText(prefix + rs.text(0));
            rs.close();
            RecordSet sum;
            // The account's balance shown is the sum of all its qc rows.
            if (sum.open(QStringLiteral("select sum(SL) from qc where ZHID=?"), {id_}) && sum.next())
                amount_->setText(sum.text(0));
        }
    }
    return true;
}

QString OpeningBalanceEditWindow::warehouse_id() const
{
    // Both no choice and a non-positive ID give "-1", which choose_warehouse and the store's
    // is_chosen treat as no warehouse.
    const qint64 id = warehouse_->currentIndex() >= 0 ? warehouse_->currentData().toLongLong() : -1;
    return QString::number(id > 0 ? id : -1);
}

void OpeningBalanceEditWindow::choose_warehouse()
{
    if (mode_ != 0)
        return;
    const QString warehouse = warehouse_id();
    const bool chosen = warehouse != QStringLiteral("-1");
    if (chosen) {
        RecordSet rs;
        // A failed query shows the error and leaves the three boxes as they were.
        if (!rs.open(QStringLiteral("select SL,JE,DJ from qc where PJID=? and KFID=?"), {id_, warehouse}))
            show_db_error(QString(), QString());
        else if (rs.next()) {
            new_quantity_->setText(rs.text(0));
            old_quantity_->setText(rs.text(1));
            cost_price_->setText(rs.text(2));
        } else {
            // No opening stock here yet: the cost starts at the part's purchase price.
            cost_price_->setText(read_field_by_key(QStringLiteral("pjsj"), QStringLiteral("JHJ"), id_));
        }
    }
    // The part boxes take input only while a warehouse is chosen, since opening stock belongs to
    // one warehouse.
    for (QLineEdit* box : {new_quantity_, old_quantity_, cost_price_})
        box->setEnabled(chosen);
}

void OpeningBalanceEditWindow::save_opening_balance()
{
    OpeningEntry entry;
    // mode_ is cast straight to OpeningKind, so the page order must match the enum's order of
    // part, partner, account.
    entry.kind = static_cast<OpeningKind>(mode_);
    entry.record_id = id_;
    entry.warehouse_id = warehouse_id();
    entry.new_quantity = new_quantity_->text();
    entry.old_quantity = old_quantity_->text();
    entry.cost_price = cost_price_->text();
    entry.receivable = receivable_->text();
    entry.payable = payable_->text();
    entry.amount = amount_->text();
    const OpeningResult result = ::save_opening_balance(entry);
    // Saved updates the list's current row with the changed cells and closes. Referenced closes
    // without saving. Refused and Failed keep the window open for another try.
    if (result.outcome == OpeningOutcome::Saved) {
        if (OpeningBalanceWindow* list = OpeningBalanceWindow::open_list())
            list->set_current_row_cells(result.list_cells);
        accept();
    } else if (result.outcome == OpeningOutcome::Referenced) {
        reject();
    }
}

void register_opening_balance_edit_window()
{
    // When init_opening_entry fails, no window results: it is deleted and nullptr is returned.
    register_window(QStringLiteral("OpeningBalanceEditWindow"), [](const WindowRequest&) -> QWidget* {
        auto* window = new OpeningBalanceEditWindow;
        if (window->init_opening_entry())
            return window;
        delete window;
        return nullptr;
    });
}
