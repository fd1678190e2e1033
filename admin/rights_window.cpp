/*
 * Edits operators' rights. A grid lists the employees whose CZY is 真, a combo holds the other
 * employees who can be granted a login, and a checkable tree is built from rights_tree(). The
 * tree's ticks are read from and written back to the QX text in ygsj. entries_ and items_ are
 * parallel lists; a group keeps its own right in kGroupOnRole while its box shows the combined
 * state. Each employee's XGBJ stamp is kept in stamps_ so that writes are refused over another
 * computer's change. Every action that leaves the shown operator first calls settle_unsaved_ticks.
 */
#include "admin/rights_window.h"

#include "app_frame/balloon_tip.h"
#include "app_frame/data_grid.h"
#include "app_frame/grid_helpers.h"
#include "app_frame/module_registry.h"
#include "app_frame/prompt.h"
#include "app_frame/session.h"
#include "app_frame/stored_records.h"
#include "app_frame/wait_cursor.h"
#include "documents/write_guard.h"
#include "storage/database.h"

#include <QComboBox>
#include <QCursor>
#include <QHBoxLayout>
#include <QHash>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QToolBar>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {

const QString kTable = QStringLiteral("ygsj");
// Whether a group's own code is on, whatever its members hold.
constexpr int kGroupOnRole = Qt::UserRole + 1;

} // namespace

QString operator_rights_text(const QString& operator_id)
{
    // Operator "1" is always given the full rights text and is never read from the table.
    if (operator_id == QLatin1String("1"))
        return full_rights_text();
    return read_field_by_key(kTable, QStringLiteral("QX"), operator_id);
}

// Collects the code of every tree entry that check_right accepts against the rights text.
QSet<QString> granted_rights_codes(const QList<RightsTreeEntry>& tree, const QString& rights)
{
    QSet<QString> granted;
    for (const RightsTreeEntry& e : tree)
        if (check_right(e.code, false, rights))
            granted.insert(e.code);
    return granted;
}

// Every entry is written, in tree order, with =1 or =0. Codes 10 and 11 with only 10 ticked give
// "#10=1#11=0#"; an empty tree gives "#".
QString rights_text_from_ticked(const QList<RightsTreeEntry>& tree, const QSet<QString>& ticked)
{
    QString text;
    for (const RightsTreeEntry& e : tree)
        text += QLatin1Char('#') + e.code + (ticked.contains(e.code) ? QStringLiteral("=1") : QStringLiteral("=0"));
    return text + QLatin1Char('#');
}

RightsWindow::RightsWindow(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("RightsWindow"));
    setWindowTitle(QStringLiteral("权限设置"));
    setModal(true);

    auto* toolbar = new QToolBar(this);  // kept for the window's look; it has no commands
    toolbar->setObjectName(QStringLiteral("工具条1"));

    operators_ = new DataGrid(this);
    operators_->setObjectName(QStringLiteral("员工高级表格"));
    operators_->setSelectionBehavior(QAbstractItemView::SelectRows);
    operators_->setSelectionMode(QAbstractItemView::SingleSelection);
    operators_->setContextMenuPolicy(Qt::CustomContextMenu);
    operators_->setMinimumWidth(240);
    connect(operators_, &QWidget::customContextMenuRequested, this, &RightsWindow::show_row_menu);

    candidates_ = new QComboBox(this);
    candidates_->setObjectName(QStringLiteral("组合框1"));
    candidates_->setMinimumWidth(120);
    auto* grant = new QPushButton(QStringLiteral("确定"), this);
    grant->setObjectName(QStringLiteral("确定"));
    auto* candidate_row = new QHBoxLayout;
    candidate_row->addWidget(new QLabel(QStringLiteral("添加员工权限"), this));
    candidate_row->addWidget(candidates_, 1);
    candidate_row->addWidget(grant);

    tree_ = new QTreeWidget(this);
    tree_->setObjectName(QStringLiteral("树型框1"));
    tree_->setHeaderHidden(true);
    tree_->setMinimumWidth(300);

    const auto button = [this](const QString& caption) {
        auto* b = new QPushButton(caption, this);
        b->setObjectName(caption);
        return b;
    };
    QPushButton* expand_all = button(QStringLiteral("扩展（全部）"));
    QPushButton* toggle = button(QStringLiteral("收缩/扩展"));
    QPushButton* save = button(QStringLiteral("保存数据"));
    QPushButton* revoke = button(QStringLiteral("删除权限"));
    QPushButton* add = button(QStringLiteral("新增员工"));

    auto* left = new QVBoxLayout;
    left->addWidget(operators_, 1);
    left->addWidget(new QLabel(QStringLiteral("  单击右键复制和粘贴权限"), this));
    left->addLayout(candidate_row);
    auto* left_buttons = new QHBoxLayout;
    left_buttons->addWidget(add);
    left_buttons->addWidget(revoke);
    left->addLayout(left_buttons);
    auto* right = new QVBoxLayout;
    right->addWidget(tree_, 1);
    auto* right_buttons = new QHBoxLayout;
    right_buttons->addWidget(expand_all);
    right_buttons->addWidget(toggle);
    right_buttons->addStretch(1);
    right_buttons->addWidget(save);
    right->addLayout(right_buttons);
    auto* panes = new QHBoxLayout;
    panes->addLayout(left, 2);
    panes->addLayout(right, 3);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(toolbar);
    layout->addLayout(panes, 1);
    resize(720, 560);

    balloon_ = new BalloonTip(this);
    connect(expand_all, &QPushButton::clicked, tree_, &QTreeView::expandAll);
    connect(toggle, &QPushButton::clicked, this, &RightsWindow::toggle_selected_node);
    connect(save, &QPushButton::clicked, this, &RightsWindow::save_operator_rights);
    connect(revoke, &QPushButton::clicked, this, &RightsWindow::revoke_login);
    connect(grant, &QPushButton::clicked, this, &RightsWindow::grant_login);
    connect(add, &QPushButton::clicked, this, &RightsWindow::add_staff);
    // itemChanged fires for programmatic check changes too, which is why node_changed honours
    // syncing_.
    connect(tree_, &QTreeWidget::itemChanged, this, &RightsWindow::node_changed);
    connect(operators_, &QTableWidget::currentCellChanged, this,
            [this](int row, int, int previous_row) { operator_row_changed(row, previous_row); });

    load_rights_editor();
}

// The shown operator and the baseline are cleared first, so nothing counts as unsaved while the
// editor is rebuilt.
void RightsWindow::load_rights_editor()
{
    shown_operator_.clear();
    loaded_ticks_.clear();
    // Grid signals are blocked while the rows are rebuilt, so operator_row_changed does not run
    // for each row.
    QSignalBlocker block(operators_);
    set_up_grid(operators_, 22, 1, {80, 140, 0, 0},
                {QStringLiteral("工号"), QStringLiteral("姓名"), QStringLiteral("岗位"), QString()});
    candidates_->clear();
    // The leading empty entry means no candidate is picked until one is chosen; grant_login
    // refuses empty text.
    candidates_->addItem(QString());
    stamps_.clear();
    RecordSet rs;
    if (rs.open(QStringLiteral("select ID, BH, MC, ZW, CZY, coalesce(XGBJ, 0) as XGBJ from ygsj order by ID"))) {
        while (rs.next()) {
            // Stamps are kept for every employee, candidates included, because grant_login guards
            // its write with one.
            stamps_.insert(rs.text(QStringLiteral("ID")), rs.text(QStringLiteral("XGBJ")).toLongLong());
            if (rs.text(QStringLiteral("CZY")) == QStringLiteral("真")) {
                const int row = operators_->append_row();
                operators_->set_row_texts(row, {rs.text(QStringLiteral("BH")), rs.text(QStringLiteral("MC")),
                                                rs.text(QStringLiteral("ZW")), rs.text(QStringLiteral("ID"))});
            } else {
                candidates_->addItem(rs.text(QStringLiteral("MC")), rs.text(QStringLiteral("ID")));
            }
        }
    }
    operators_->set_read_only(1, 0, operators_->last_row(), operators_->last_column());

    syncing_ = true;
    tree_->clear();
    items_.clear();
    entries_ = rights_tree();
    QHash<QString, QTreeWidgetItem*> by_code;
    for (const RightsTreeEntry& e : entries_) {
        // A parent must come before its children in rights_tree(); a parent not yet seen leaves
        // the item at the top level.
        QTreeWidgetItem* parent = e.parent.isEmpty() ? nullptr : by_code.value(e.parent);
        auto* item = parent ? new QTreeWidgetItem(parent) : new QTreeWidgetItem(tree_);
        item->setText(0, e.label);
        item->setData(0, Qt::UserRole, e.code.toInt());
        // Automatic tristate is removed, so Qt does not derive group states; node_changed and
        // group_state set them instead.
        item->setFlags((item->flags() | Qt::ItemIsUserCheckable) & ~Qt::ItemIsAutoTristate);
        item->setCheckState(0, Qt::Unchecked);
        by_code.insert(e.code, item);
        items_.append(item);
    }
    syncing_ = false;
    block.unblock();
    if (operators_->last_row() >= 1) {
        // The current cell is reset and then set to row 1, so the change fires even when row 1 was
        // current already. The first reset arrives as row -1 and loads nothing; the second loads
        // the first operator.
        operators_->setCurrentCell(-1, -1);
        operators_->setCurrentCell(1, 1);
    }
}

QTreeWidgetItem* RightsWindow::node(const QString& code) const
{
    // Linear search; the matching index in entries_ picks the item in items_.
    for (int i = 0; i < entries_.size(); ++i)
        if (entries_[i].code == code)
            return items_[i];
    return nullptr;
}

QSet<QString> RightsWindow::ticked_codes() const
{
    QSet<QString> ticked;
    for (int i = 0; i < entries_.size(); ++i) {
        const QTreeWidgetItem* item = items_[i];
        // A group counts by its own flag, a leaf by its box.
        if (item->childCount() > 0 ? item->data(0, kGroupOnRole).toBool() : item->checkState(0) == Qt::Checked)
            ticked.insert(entries_[i].code);
    }
    return ticked;
}

// Checked needs the group's own right and every member checked. A group whose own right is on
// shows partial even with no member ticked. A group that is off shows partial when any member is
// checked or partial.
Qt::CheckState RightsWindow::group_state(const QTreeWidgetItem* group)
{
    bool all = group->data(0, kGroupOnRole).toBool();
    bool any = all;
    for (int i = 0; i < group->childCount(); ++i) {
        const Qt::CheckState member = group->child(i)->checkState(0);
        all = all && member == Qt::Checked;
        any = any || member != Qt::Unchecked;
    }
    return all ? Qt::Checked : any ? Qt::PartiallyChecked : Qt::Unchecked;
}

// Sets the group's own flag and box, and recurses into member groups so that every descendant
// follows.
void RightsWindow::set_group(QTreeWidgetItem* group, bool on)
{
    group->setData(0, kGroupOnRole, on);
    group->setCheckState(0, on ? Qt::Checked : Qt::Unchecked);
    for (int i = 0; i < group->childCount(); ++i) {
        QTreeWidgetItem* member = group->child(i);
        if (member->childCount() > 0)
            set_group(member, on);
        else
            member->setCheckState(0, on ? Qt::Checked : Qt::Unchecked);
    }
}

void RightsWindow::node_changed(QTreeWidgetItem* item)
{
    if (syncing_ || !item)
        return;
    syncing_ = true;
    const Qt::CheckState state = item->checkState(0);
    // A click never leaves a box partly ticked: a partly ticked group clicked
    // becomes ticked with all its members.
    if (item->childCount() > 0 && state != Qt::PartiallyChecked)
        set_group(item, state == Qt::Checked);
    // Each ancestor is recomputed from the bottom up, so every level sees its members' new states.
    for (QTreeWidgetItem* group = item->parent(); group; group = group->parent())
        group->setCheckState(0, group_state(group));
    syncing_ = false;
}

QString RightsWindow::current_operator() const
{
    const int row = operators_->currentRow();
    return row < 1 ? QString() : operators_->cell_text(row, operators_->last_column());
}

void RightsWindow::load_operator_rights(const QString& operator_id)
{
    WaitCursor wait;
    // The stamp first: a change between the two reads refuses the save.
    stamps_.insert(operator_id, read_loaded_record(kTable, operator_id).stamp);
    // Each item's own flag and box are set straight from the granted codes before any group state
    // is derived.
    const QSet<QString> granted = granted_rights_codes(entries_, operator_rights_text(operator_id));
    syncing_ = true;
    for (int i = 0; i < entries_.size(); ++i) {
        const bool on = granted.contains(entries_[i].code);
        items_[i]->setData(0, kGroupOnRole, on);
        items_[i]->setCheckState(0, on ? Qt::Checked : Qt::Unchecked);
    }
    // Members come after their group: from the end, every group finds its
    // members shown already.
    for (qsizetype i = items_.size() - 1; i >= 0; --i)
        if (items_[i]->childCount() > 0)
            items_[i]->setCheckState(0, group_state(items_[i]));
    syncing_ = false;
    shown_operator_ = operator_id;
    // The ticks just loaded become the baseline that ticks_changed compares against.
    loaded_ticks_ = ticked_codes();
}

bool RightsWindow::ticks_changed() const
{
    // Nothing counts as changed while no operator is shown or the tree is empty.
    return !shown_operator_.isEmpty() && !items_.isEmpty() && ticked_codes() != loaded_ticks_;
}

bool RightsWindow::save_operator_rights()
{
    const QString id = current_operator();
    return !id.isEmpty() && save_rights_of(id);
}

bool RightsWindow::save_rights_of(const QString& operator_id)
{
    // The ticks are read and the text is built before the operator-1 check, but nothing is written
    // for that operator.
    const QSet<QString> ticked = ticked_codes();
    const QString text = rights_text_from_ticked(entries_, ticked);
    if (operator_id == QLatin1String("1")) {
        show_message(QStringLiteral("系统设定，权限不能更改！"));
        return false;
    }
    // Another computer may have deleted the operator, or taken his login away,
    // since the list was read: nothing is saved for him then. Nor is anything
    // saved over another change of his row since his rights were read.
    bool gone = false;
    LoadedRecord loaded{kTable, operator_id, QString(), stamps_.value(operator_id), true};
    const bool written = run_checked_transaction(kTable, QStringLiteral("数据更新出错啦！"), [&] {
        RecordSet rs;
        if (!rs.open(QStringLiteral("select CZY from ygsj where ID=?"), {operator_id}))
            return show_db_error(kTable, QStringLiteral("数据查询出错啦！"));
        gone = !rs.next() || rs.text(0) != QStringLiteral("真");
        rs.close();
        // Nothing is written when the row is gone, has lost its 真 flag, or its stamp differs from
        // the one kept in stamps_.
        if (gone || !record_unchanged(loaded))
            return false;
        if (!g_database.execute(QStringLiteral("update ygsj set QX=? where ID=?"), {text, operator_id}))
            return show_db_error(kTable, QStringLiteral("数据更新出错啦！"));
        return step_change_stamp(loaded);
    });
    if (gone) {
        show_message(QStringLiteral("该操作员已不存在或已无登录系统的权力，权限没有保存！"));
        return false;
    }
    if (!written)
        return false;
    // stamps_ takes the stamp from loaded after the write, so a second save is judged against the
    // row as just written.
    stamps_.insert(operator_id, loaded.stamp);
    // The baseline moves only when the saved operator is the one shown.
    if (operator_id == shown_operator_)
        loaded_ticks_ = ticked;
    show_message(QStringLiteral("数据保存成功，需要重新登录才有效！"));
    return true;
}

bool RightsWindow::settle_unsaved_ticks()
{
    if (!ticks_changed())
        return true;
    // Cancel gives no value and keeps the caller where it is. Yes saves, and the save's result
    // decides. No drops the ticks.
    const std::optional<bool> answer = ask_yes_no_cancel(QStringLiteral("内容已改变，是否保存？"), QString(), this);
    if (!answer)
        return false;
    if (*answer)
        return save_rights_of(shown_operator_);
    loaded_ticks_ = ticked_codes();  // dropped
    return true;
}

void RightsWindow::operator_row_changed(int row, int previous_row)
{
    // Returning to the shown operator's row, for example after a restore, reloads nothing.
    if (row >= 1 && operators_->cell_text(row, operators_->last_column()) == shown_operator_)
        return;
    if (!settle_unsaved_ticks()) {
        // Kept: the row of the operator whose ticks they are stays current.
        QSignalBlocker block(operators_);
        // Signals are blocked so that restoring the previous row does not re-enter this handler.
        operators_->setCurrentCell(previous_row, operators_->currentColumn());
        return;
    }
    if (row >= 1)
        load_operator_rights(operators_->cell_text(row, operators_->last_column()));
}

// Closing or Esc goes through the same unsaved-ticks question; Cancel keeps the dialog open.
void RightsWindow::reject()
{
    if (settle_unsaved_ticks())
        QDialog::reject();
}


bool RightsWindow::set_login_flag(const QString& operator_id, const QString& flag)
{
    // The write is guarded by the stamp kept for this employee, so a login change over another
    // computer's edit is refused.
    LoadedRecord loaded{kTable, operator_id, QString(), stamps_.value(operator_id), true};
    return run_guarded_write(loaded, kTable, QStringLiteral("数据更新出错啦！"), [&] {
        // The result is the execute's success; when it fails, show_db_error's result is returned
        // instead.
        return g_database.execute(QStringLiteral("update ygsj set CZY=? where ID=?"), {flag, operator_id})
               || show_db_error(kTable, QStringLiteral("数据更新出错啦！"));
    });
}

void RightsWindow::grant_login()
{
    // Unsaved ticks are settled first, because the reload below discards them.
    if (candidates_->currentIndex() < 0 || candidates_->currentText().isEmpty() || !settle_unsaved_ticks())
        return;
    if (!set_login_flag(candidates_->currentData().toString(), QStringLiteral("真")))
        return;
    // The reload moves the employee from the combo into the operator grid.
    load_rights_editor();
}

void RightsWindow::revoke_login()
{
    const QString id = current_operator();
    if (id.isEmpty())
        return;
    if (id == QLatin1String("1")) {
        show_message(QStringLiteral("系统设定，不能设置权限！"));
        return;
    }
    if (!settle_unsaved_ticks()
        || !ask_question(QStringLiteral("确定取消此员工的登录权限吗？"), QString(), QuestionButtons::YesNo, this))
        return;
    // The reload afterwards drops the operator from the grid and returns him to the combo.
    if (!set_login_flag(id, QStringLiteral("假")))
        return;
    load_rights_editor();
}

void RightsWindow::copy_rights()
{
    // Only the operator's ID is remembered; the rights pasted are those stored for him when the
    // paste runs.
    copied_ = current_operator();
}

void RightsWindow::paste_rights()
{
    if (copied_.isEmpty())
        return;
    // The copied rights become ticks of the operator shown, not yet saved.
    const QString shown = shown_operator_;
    const QSet<QString> loaded = loaded_ticks_;
    load_operator_rights(copied_);
    shown_operator_ = shown;
    loaded_ticks_ = loaded;
    // A copy serves one paste.
    copied_.clear();
}

void RightsWindow::add_staff()
{
    // Unsaved ticks are settled first, because the reload after the edit window discards them.
    if (!settle_unsaved_ticks())
        return;
    // An empty ID opens the staff window on a new record; the grid and combo are reloaded after it
    // closes.
    g_staff_edit_id.clear();
    open_window(QStringLiteral("StaffEditWindow"), WindowMode::Modal, QStringLiteral("新增"));
    load_rights_editor();
}

void RightsWindow::toggle_selected_node()
{
    QTreeWidgetItem* item = tree_->currentItem();
    // The node must be both current and selected; otherwise a notice appears at the mouse.
    if (!item || !item->isSelected()) {
        balloon_->show_notice(QStringLiteral("请选择项目！"), QCursor::pos());
        return;
    }
    item->setExpanded(!item->isExpanded());
}

void RightsWindow::show_row_menu(const QPoint& pos)
{
    // The menu needs an operator row; paste stays disabled until something has been copied.
    if (current_operator().isEmpty())
        return;
    QMenu menu(QStringLiteral("右键"), this);
    menu.addAction(QStringLiteral("复制权限"), this, &RightsWindow::copy_rights);
    QAction* paste = menu.addAction(QStringLiteral("粘贴权限"), this, &RightsWindow::paste_rights);
    paste->setEnabled(!copied_.isEmpty());
    menu.exec(operators_->viewport()->mapToGlobal(pos));
}

void register_rights_window()
{
    register_window(QStringLiteral("RightsWindow"), [](const WindowRequest&) { return new RightsWindow; });
}
