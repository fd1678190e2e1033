/*
 * Lists the khsj rows whose MC equals g_conflict_name in a grid read-only from row 1. Ending the
 * dialog leaves the choice in g_conflict_customer_id: choose_existing_customer stores the row's
 * ID, and keep_new_customer clears it. Both set finishing_ before accept(). closeEvent ignores
 * every close while finishing_ is false, and reject() does nothing, so Escape and the close box
 * keep it open.
 */
#include "repair_intake/customer_conflict_dialog.h"

#include "app_frame/data_grid.h"
#include "app_frame/grid_helpers.h"
#include "repair_intake/repair_order_save.h"
#include "storage/database.h"

#include <QCloseEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

const char* const kColumns[] = {"BH", "MC", "GDDH", "YDDH", "LXDZ", "CZ", "DZYJ", "DWLX", "BZ", "ID"};

} // namespace

CustomerConflictDialog::CustomerConflictDialog(QWidget* parent) : QDialog(parent)
{
    setWindowTitle(QStringLiteral("客户名称冲突"));
    auto* label = new QLabel(
        QStringLiteral("   当前客户名称已存在，请您确认是否是以下某条客户信息，如果不是点“新建”。"), this);
    label->setObjectName(QStringLiteral("标签1"));
    label->setWordWrap(true);
    grid_ = new DataGrid(this);
    grid_->setObjectName(QStringLiteral("高级表格1"));
    auto* ok = new QPushButton(QStringLiteral("确定"), this);
    ok->setObjectName(QStringLiteral("确定超级按钮1"));
    auto* create = new QPushButton(QStringLiteral("新建"), this);
    create->setObjectName(QStringLiteral("超级按钮2"));

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(ok);
    buttons->addWidget(create);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(label);
    layout->addWidget(grid_, 1);
    layout->addLayout(buttons);
    resize(1040, 340);

    connect(ok, &QPushButton::clicked, this, &CustomerConflictDialog::choose_existing_customer);
    connect(create, &QPushButton::clicked, this, &CustomerConflictDialog::keep_new_customer);
    connect(grid_, &DataGrid::double_clicked, this, [this](int, int) { choose_existing_customer(); });
    list_conflicting_customers();
}

void CustomerConflictDialog::list_conflicting_customers()
{
    // The phone columns are wide enough for a whole eleven-digit number.
    set_up_grid(grid_, 22, 1, {95, 150, 105, 105, 150, 120, 120, 80, 80, 0},
                {QStringLiteral("编号"), QStringLiteral("客户名称"), QStringLiteral("电话"), QStringLiteral("手机"),
                 QStringLiteral("地址"), QStringLiteral("传真"), QStringLiteral("邮件"), QStringLiteral("单位类型"),
                 QStringLiteral("备注"), QString()});
    // Cleared before the query, so a failed open or an empty result leaves no earlier choice
    // behind.
    g_conflict_customer_id.clear();
    RecordSet rs;
    if (!rs.open(QStringLiteral("select * from khsj where MC=? order by ID"), {g_conflict_name}))
        return;
    while (rs.next()) {
        // texts starts with a placeholder that is removed after the loop, so texts[c] lines up
        // with kColumns. The last column, ID, gets width 0 but is read back by
        // choose_existing_customer.
        QStringList texts{QString()};
        for (const char* column : kColumns)
            texts << rs.text(QLatin1String(column));
        texts.removeFirst();
        const int row = grid_->append_row();
        for (int c = 0; c < texts.size(); ++c)
            grid_->set_cell_text(row, c, texts[c]);
    }
    grid_->set_read_only(1, 0, grid_->last_row(), grid_->last_column());
}

void CustomerConflictDialog::choose_existing_customer()
{
    const int row = grid_->currentRow();
    // Only rows above 0 are taken, matching the read-only range that starts at row 1. With no such
    // row and no ID already stored, the dialog stays open.
    if (row > 0)
        g_conflict_customer_id = grid_->cell_text(row, grid_->last_column());
    if (is_record_id(g_conflict_customer_id)) {
        finishing_ = true;
        accept();
    }
}

void CustomerConflictDialog::keep_new_customer()
{
    g_conflict_customer_id.clear();
    finishing_ = true;
    accept();
}

void CustomerConflictDialog::closeEvent(QCloseEvent* event)
{
    if (finishing_)
        event->accept();
    else
        event->ignore();
}

void CustomerConflictDialog::reject()
{
    // Escape and the close box leave the dialog open: only 确定 or 新建 end it.
}
