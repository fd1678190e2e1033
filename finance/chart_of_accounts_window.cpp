/*
 * Shows the chart of accounts in a modal dialog. A tab bar picks one of six account classes, and
 * the tree lists that class's subjects from table kjkm, with the current subject's balance shown
 * below it. Every tab change refills the tree, and every change of current item recomputes the
 * balance. Add and edit open the subject editor and refill the tree only when it sets
 * g_subject_saved to 1. Delete removes the item from the tree in place, and the ledger button
 * opens the current account's ledger.
 */
#include "finance/chart_of_accounts_window.h"

#include "app_frame/code_tree.h"
#include "app_frame/module_registry.h"
#include "app_frame/session.h"
#include "app_frame/wait_cursor.h"
#include "finance/account_books.h"
#include "finance/finance_ui.h"
#include "finance/subject_editing.h"
#include "storage/database.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabBar>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {

// The tab index plus one is the class digit in the code filter, so this order ties 资产类 to codes
// starting with 1 and 损益类 to codes starting with 6.
const char16_t* const kClasses[] = {u"资产类", u"负债类", u"共同类", u"权益类", u"成本类", u"损益类"};

// With auto-default off, a focused button does not become the dialog's default, so Enter does not
// click it.
QPushButton* button(const QString& name, const QString& caption, QWidget* parent)
{
    auto* b = new QPushButton(caption, parent);
    b->setObjectName(name);
    b->setAutoDefault(false);
    return b;
}

} // namespace

ChartOfAccountsWindow::ChartOfAccountsWindow(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("ChartOfAccountsWindow"));
    setWindowTitle(QStringLiteral("会计科目"));
    setModal(true);

    tabs_ = new QTabBar(this);
    tabs_->setObjectName(QStringLiteral("高级选择夹2"));
    for (const char16_t* name : kClasses)
        tabs_->addTab(QString::fromUtf16(name));
    tree_ = new QTreeWidget(this);
    tree_->setObjectName(QStringLiteral("树型框1"));
    tree_->setHeaderHidden(true);
    show_stopped_ = new QCheckBox(QStringLiteral("显示停用"), this);
    show_stopped_->setObjectName(QStringLiteral("选择框1"));
    balance_ = new QLineEdit(this);
    balance_->setObjectName(QStringLiteral("编辑框1"));
    balance_->setReadOnly(true);

    QPushButton* add = button(QStringLiteral("下级按钮2"), QStringLiteral("新增下级科目"), this);
    QPushButton* edit = button(QStringLiteral("修改按钮3"), QStringLiteral("修改科目"), this);
    QPushButton* remove = button(QStringLiteral("删除按钮4"), QStringLiteral("删除科目"), this);
    QPushButton* ledger = button(QStringLiteral("明细按钮6"), QStringLiteral("明细"), this);
    connect(add, &QPushButton::clicked, this, [this] { add_child_subject(); });
    connect(edit, &QPushButton::clicked, this, [this] { edit_subject(); });
    connect(remove, &QPushButton::clicked, this, [this] { delete_subject(); });
    connect(ledger, &QPushButton::clicked, this, [this] { open_chart_ledger(); });

    auto* buttons = new QVBoxLayout;
    for (QPushButton* b : {add, edit, remove, ledger})
        buttons->addWidget(b);
    buttons->addStretch(1);
    auto* balance_row = new QHBoxLayout;
    balance_row->addWidget(show_stopped_);
    balance_row->addStretch(1);
    balance_row->addWidget(new QLabel(QStringLiteral("余额："), this));
    balance_row->addWidget(balance_);
    auto* body = new QHBoxLayout;
    body->addWidget(tree_, 1);
    body->addLayout(buttons);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(tabs_);
    layout->addLayout(body, 1);
    layout->addLayout(balance_row);
    resize(520, 460);

    connect(tree_, &QTreeWidget::currentItemChanged, this, [this] { show_subject_balance(); });
    connect(tabs_, &QTabBar::currentChanged, this, [this] { fill_chart_tree(); });
    fill_chart_tree();
}

void ChartOfAccountsWindow::fill_chart_tree()
{
    QCoreApplication::processEvents();
    // The class digit comes from the tab, never from typed text.
    QString condition = QStringLiteral("BH like '%1%'").arg(tabs_->currentIndex() + 1);
    if (show_stopped_->isChecked())
        condition += QStringLiteral(" and XS ='真'");
    // Each refused id is turned into a number by id_value and joined into a list such as "ID not
    // in (4,9)". With no refused ids, the clause is left out.
    const QSet<QString> refused = refused_account_ids();
    if (!refused.isEmpty()) {
        QStringList ids;
        for (const QString& id : refused)
            ids << QString::number(id_value(id));
        condition += QStringLiteral(" and ID not in (%1)").arg(ids.join(QLatin1Char(',')));
    }
    // The balance is cleared together with the tree, so an empty class leaves no stale balance
    // behind.
    tree_->clear();
    balance_->clear();
    load_code_tree(QStringLiteral("kjkm"), tree_, {}, {}, {}, condition, 1);
    // The second row is preferred over the first. Setting the current item fires
    // currentItemChanged, which shows that subject's balance.
    QTreeWidgetItem* first = tree_->topLevelItem(0);
    if (!first)
        return;
    QTreeWidgetItem* second = tree_->itemBelow(first);
    tree_->setCurrentItem(second ? second : first);
}

QString ChartOfAccountsWindow::current_key() const
{
    return current_tree_code(tree_);
}

QTreeWidgetItem* ChartOfAccountsWindow::find_item(const QString& key) const
{
    return find_tree_item(tree_, key);
}

void ChartOfAccountsWindow::show_subject_balance()
{
    // An empty key means no subject is selected, so the box is cleared instead of asking
    // subject_balance.
    const QString id = current_key();
    if (id.isEmpty()) {
        balance_->clear();
        return;
    }
    WaitCursor wait;
    balance_->setText(subject_balance(id));
}

void ChartOfAccountsWindow::edit_with(const QString& tag, const QString& edit_id)
{
    // The key is taken before the editor opens because the refill deletes every tree item.
    // Resetting g_subject_saved makes sure a 1 left from an earlier edit cannot cause a refill.
    const QString key = current_key();
    g_subject_saved = 0;
    open_subject_editor(tag, edit_id);
    if (g_subject_saved != 1)
        return;
    fill_chart_tree();
    // When the old key is found again it is reselected and expanded. Otherwise the default
    // selection made by fill_chart_tree stays.
    if (QTreeWidgetItem* item = find_item(key)) {
        tree_->setCurrentItem(item);
        item->setExpanded(true);
    }
}

void ChartOfAccountsWindow::add_child_subject()
{
    const QString key = current_key();
    if (!key.isEmpty())
        edit_with(QStringLiteral("新增"), QLatin1Char('-') + key);
}

void ChartOfAccountsWindow::edit_subject()
{
    const QString key = current_key();
    if (!key.isEmpty())
        edit_with(QStringLiteral("修改"), key);
}

void ChartOfAccountsWindow::delete_subject()
{
    QTreeWidgetItem* item = tree_->currentItem();
    if (!item)
        return;
    // The item is deleted only when delete_subject_row returns true. Deleting it also removes its
    // children from the tree without a refill.
    if (!delete_subject_row(tree_item_code(item), QStringLiteral("确定删除吗?"), QuestionButtons::OkCancel, this))
        return;
    delete item;
}

void ChartOfAccountsWindow::open_chart_ledger()
{
    const QString id = current_key();
    if (!id.isEmpty())
        open_ledger_of_account(id, this);
}

void register_chart_of_accounts_window()
{
    // The factory ignores the request and always builds a dialog without a parent.
    register_window(QStringLiteral("ChartOfAccountsWindow"),
                    [](const WindowRequest&) { return new ChartOfAccountsWindow; });
}
