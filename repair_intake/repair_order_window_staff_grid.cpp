// The service staff grid of the repair order form: repairmen picked from the
// side list, removed, and their commissions edited by hand.

#include "repair_intake/repair_order_window.h"

#include "app_frame/balloon_tip.h"
#include "app_frame/data_grid.h"
#include "app_frame/prompt.h"
#include "app_frame/session.h"
#include "app_frame/stored_records.h"
#include "app_frame/wait_cursor.h"
#include "repair_intake/repair_order_window_internal.h"
#include "storage/database.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCursor>
#include <QLineEdit>
#include <QTabWidget>
#include <QTreeWidget>

using namespace order_window_internal;

namespace {

// Returns true only for a non-empty order id whose query opens and yields at least one row: a wxmx
// line of this order with KID '1' and ZT '已确认'. An empty id returns false without touching the
// database, and a query that fails to open also counts as false.
bool order_has_confirmed_line(const QString& order_id)
{
    if (order_id.isEmpty())
        return false;
    RecordSet rs;
    return rs.open(QStringLiteral("select ID from wxmx where ZT='已确认' and KID='1' and DJID=? limit 1"),
                   {order_id})
           && rs.next();
}

} // namespace

void RepairOrderWindow::pick_repairman()
{
    if (order_has_confirmed_line(state_.order_id)) {
        // The notice is shown only while the cursor stands in column 0 or 1; from any other column
        // the refusal is silent.
        if (staff_->currentColumn() <= 1)
            balloon()->show_notice(QStringLiteral("配件已确认用件，不能更改维修员工！"), QCursor::pos());
        return;
    }
    WaitCursor wait;
    side_list_->clear();
    side_list_->setColumnCount(3);
    side_list_->setHeaderLabels({QString(), QStringLiteral("编号"), QStringLiteral("员工姓名")});
    side_list_->setColumnWidth(0, 40);
    side_list_->setColumnWidth(1, 90);
    side_list_->setColumnWidth(2, 190);
    // This tab caption is the marker choose_from_side_list tests to tell staff picking apart from
    // the history list, so it must be set before any item can be chosen.
    side_pages_->setTabText(0, QStringLiteral("员工选择"));
    QString sql = QStringLiteral("select ID, BH, MC from ygsj where QXZID='真' and XS<>'真'");
    QVariantList values;
    // Row 0 is skipped. Each repairman already in the grid adds one "ID<>?" condition bound to the
    // ID in the grid's last column, so only employees not yet chosen are listed. With two
    // repairmen in rows 1 and 2, the query gets two conditions and two bound values.
    for (int row = 1; row < staff_->rowCount(); ++row) {
        sql += QStringLiteral(" and ID<>?");
        values.append(staff_->cell_text(row, staff_->last_column()));
    }
    RecordSet rs;
    if (!rs.open(sql, values)) {
        show_db_error(QStringLiteral("ygsj"), QStringLiteral("数据查询出错啦"));
    } else {
        while (rs.next()) {
            auto* item = new QTreeWidgetItem(side_list_, {QString(), rs.text(1), rs.text(2)});
            // The employee ID rides in column 0's user data. choose_from_side_list copies it into
            // the grid's last column, and the filter above reads it back from there.
            item->setData(0, Qt::UserRole, rs.text(0));
        }
    }
    // Opening the list while the cursor is on a repairman's column 1 also offers to remove that
    // repairman. The value 46 is the only key remove_repairman acts on, and it still asks before
    // deleting.
    if (staff_->currentColumn() == 1 && staff_->currentRow() >= 1) {
        state_.modified = 1;
        remove_repairman(46);
    }
}

void RepairOrderWindow::choose_from_side_list(int index)
{
    if (index < 0)
        return;
    QTreeWidgetItem* item = side_list_->topLevelItem(index);
    if (!item)
        return;
    // Any other caption means the list holds earlier orders rather than employees.
    if (side_pages_->tabText(0) != QStringLiteral("员工选择")) {
        // History mode: the balloon offers the earlier order's data.
        side_list_->setCurrentItem(item);
        QString text = QStringLiteral("请选择：<br><br><hr color=red><br><a event=显示详细信息>显示详细信息</a>      ");
        // The two filling links are left out only when the customer id is a record id and the
        // window is in edit mode.
        if (!(is_record_id(state_.customer_id) && tag_ == kEdit))
            text += QStringLiteral("<a event=填写接机信息>填写接机信息</a>      <a event=填写客户信息>填写客户信息</a><br>");
        balloon()->show_text(text, QCursor::pos(), QRect(mapToGlobal(QPoint(0, 0)), size()));
        return;
    }
    // filling_ is raised while the row is written and then restored to its earlier value rather
    // than cleared, so a call made while already filling leaves it raised.
    const bool was = filling_;
    filling_ = true;
    const int row = staff_->append_row();
    // Five cells are written: number, name, two empty commission cells, and the employee ID.
    // Column 1 is therefore the name that refill_staff_combo and remove_repairman read.
    staff_->set_row_texts(row, {item->text(1), item->text(2), QString(), QString(), item->data(0, Qt::UserRole).toString()});
    // takeTopLevelItem hands the item over, and it is deleted here. The employee thus disappears
    // from the list and cannot be added twice.
    delete side_list_->takeTopLevelItem(index);
    // Number and name stay read-only on every repairman row; only the new row's columns 2–3, the
    // commissions, become editable.
    staff_->set_read_only(1, 0, staff_->last_row(), 1, true);
    staff_->set_read_only(row, 2, row, 3, false);
    filling_ = was;
    // Picking a repairman stamps the dispatch time with now and selects the first repairman in the
    // rebuilt combo. The order status is then derived from that dispatch field, and the fees are
    // recalculated with the new staff.
    edit(QStringLiteral("派工时间编辑框"))->setText(now_text());
    refill_staff_combo();
    combo(QStringLiteral("员工组合框"))->setCurrentIndex(0);
    apply_status_from_date_field(edit(QStringLiteral("派工时间编辑框")));
    state_.modified = 1;
    recalc_order_fees();
}

void RepairOrderWindow::remove_repairman(int key)
{
    const int row = staff_->currentRow();
    // The method acts only for key 46, on a repairman row (row 1 or below), and while no part line
    // of the order is confirmed; anything else returns without asking.
    if (key != 46 || row < 1 || order_has_confirmed_line(state_.order_id))
        return;
    if (!ask_question(QStringLiteral("确定移除维修员") + staff_->cell_text(row, 1) + QStringLiteral("吗？"), QString(),
                      QuestionButtons::YesNo, this))
        return;
    staff_->removeRow(row);
    refill_staff_combo();
    // After the removal the first remaining repairman is selected, or none (-1) once the grid has
    // no repairman rows.
    combo(QStringLiteral("员工组合框"))->setCurrentIndex(combo(QStringLiteral("员工组合框"))->count() ? 0 : -1);
    state_.modified = 1;
    // The next repairman may stand where the removed one stood, the index
    // unchanged: the rows' 取自 follow whoever is chosen now.
    show_part_sources();
}

void RepairOrderWindow::refill_staff_combo()
{
    QComboBox* box = combo(QStringLiteral("员工组合框"));
    const int index = box->currentIndex();
    // Signals stay blocked while the box is cleared and refilled, so its index-change handlers do
    // not fire for each intermediate state; the earlier blocking state is restored afterwards.
    const bool was = box->blockSignals(true);
    box->clear();
    for (int row = 1; row < staff_->rowCount(); ++row)
        box->addItem(staff_->cell_text(row, 1), staff_->cell_text(row, staff_->last_column()));
    // The previous index is kept while it is still in range. For example, index 2 with only two
    // repairmen left becomes -1.
    box->setCurrentIndex(index < box->count() ? index : -1);
    box->blockSignals(was);
}

void RepairOrderWindow::remember_staff_cell(int row, int column)
{
    // The cell's text before editing is kept as the grid's tag, so note_commission_edit can tell a
    // real change from a visit.
    if (row > 0 && column > 0)
        set_tag_of(staff_, staff_->cell_text(row, column));
}

void RepairOrderWindow::note_commission_edit(int row, int column)
{
    if (row < 1)
        return;
    const QString text = staff_->cell_text(row, column);
    // Only a changed, non-empty value unticks automatic commission and marks the order modified;
    // clearing a cell does neither.
    if (text != tag_of(staff_) && !text.isEmpty()) {
        check(QStringLiteral("选择框_自动提成"))->setChecked(false);
        state_.modified = 1;
    }
}
