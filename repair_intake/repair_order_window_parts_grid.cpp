// The parts grid of the repair order form (材料及备件): picking and typing
// parts, their prices and line states, the cells a row leaves open, and the
// material fee they add up to.

#include "repair_intake/repair_order_window.h"

#include "app_frame/data_grid.h"
#include "app_frame/grid_helpers.h"
#include "app_frame/money.h"
#include "app_frame/picker_dialog.h"
#include "app_frame/prompt.h"
#include "app_frame/session.h"
#include "app_frame/stored_records.h"
#include "app_frame/wait_cursor.h"
#include "documents/detail_grid.h"
#include "documents/posting_rules.h"
#include "repair_intake/order_helpers.h"
#include "repair_intake/order_part_sources.h"
#include "repair_intake/repair_order_window_internal.h"
#include "storage/database.h"
#include "storage/ini_file.h"

#include <QApplication>
#include <QComboBox>
#include <QCursor>
#include <QLineEdit>
#include <QMenu>

using namespace order_window_internal;

// Gives the grid column of a line field as its index in state_.line_fields, or -1 when the kind's
// grid lacks that field. Most callers here accept only columns above 0, so a field at index 0
// counts as missing for them.
int RepairOrderWindow::field_column(const QString& field) const
{
    return state_.line_fields.indexOf(field);
}

// Falls back to column 0 when there is no ZT column. The only writer through it,
// choose_line_state, first needs line_states_offered to accept the row. That needs a pending or
// used state read from ZT, so with no ZT column nothing is written.
int RepairOrderWindow::line_state_column() const
{
    const int column = field_column(QStringLiteral("ZT"));
    return column < 0 ? 0 : column;
}

// An empty result (no ZT column, or a blank cell) matches none of the line states. Such rows are
// left out of the material fee and offered no state menu.
QString RepairOrderWindow::row_state(int row) const
{
    const int column = field_column(QStringLiteral("ZT"));
    return column < 0 ? QString() : parts_->cell_text(row, column);
}

// Every data row is made fully read-only first. Then cells are reopened only for rows that may
// still be edited. filling_ is restored to its earlier value rather than cleared, so a caller that
// had already set it keeps it set.
void RepairOrderWindow::lock_parts_cells()
{
    const bool was = filling_;
    filling_ = true;
    const int last = parts_->last_column();
    // Data rows start at 1; row 0 is never treated as a part line anywhere in this grid.
    for (int row = 1; row < parts_->rowCount(); ++row) {
        parts_->set_read_only(row, 0, row, last, true);
        // Confirmed lines, and every line while parts input is None, stay fully read-only.
        if (locks_.parts == PartsInput::None || row_state(row) == QString::fromUtf16(kLineConfirmed))
            continue;
        for (const char* field : {"SL", "DJ", "JE", "JJRK"}) {
            const int c = field_column(QLatin1String(field));
            // A result of -1 (field missing) or 0 is skipped, as elsewhere in this file.
            if (c > 0)
                parts_->set_read_only(row, c, row, c, false);
        }
        // The last column holds the chosen part's ID. Column 1 is reopened only while that is
        // empty, so a row's part cannot be retyped once chosen.
        if (parts_->cell_text(row, last).isEmpty())
            parts_->set_read_only(row, 1, row, 1, false);
    }
    filling_ = was;
}

// Acts on the current cell by its field: part columns open the stock picker, DJ opens the price
// choice, and ZT pops up a menu of line states. Audited orders (audit state "3"), parts input
// None, row 0 and confirmed lines get nothing.
void RepairOrderWindow::pick_part_for_order()
{
    const int row = parts_->currentRow();
    const int column = parts_->currentColumn();
    if (state_.audit_state == QLatin1String("3") || locks_.parts == PartsInput::None || row < 1
        || column < 0 || column >= state_.line_fields.size() || row_state(row) == QString::fromUtf16(kLineConfirmed))
        return;
    const QString field = state_.line_fields.value(column);
    // These four fields all lead to the same picker, which needs a warehouse and a repairman
    // because they are its filters.
    if (field == QLatin1String("BH") || field == QLatin1String("MC") || field == QLatin1String("XH")
        || field == QLatin1String("PJCB")) {
        if (combo(QStringLiteral("库房组合框"))->currentIndex() < 0) {
            show_message(QStringLiteral("请选择库房!"));
            return;
        }
        if (!parts_staff_chosen())
            return;
        run_part_picker(QString());
        // Looks up the current cell as if typed. This acts only when the current column is 1; from
        // any other column it just recomputes the grid.
        look_up_typed_part();
    } else if (field == QLatin1String("DJ")) {
        // The row's part ID, partner, kind and warehouse go to the price choice. Its return value
        // is discarded here, unlike in run_price_link, which writes it into DJ.
        choose_part_price(QString(), balloon(), 1, item_id(combo(QStringLiteral("往来单位组合框"))),
                          parts_->cell_text(row, parts_->last_column()), kind_id(state_.kind_info),
                          item_id(combo(QStringLiteral("库房组合框"))));
    } else if (field == QLatin1String("ZT")) {
        const QStringList offered = line_states_offered(row);
        // No menu is shown for a line with no part, or with a state other than pending or used.
        if (offered.isEmpty())
            return;
        QMenu menu(this);
        for (const QString& state : offered)
            menu.addAction(state);
        // choose_line_state checks the chosen text again against the offered states.
        if (QAction* chosen = menu.exec(QCursor::pos()))
            choose_line_state(row, chosen->text());
    }
}

void RepairOrderWindow::run_part_picker(const QString& search)
{
    // The picker shows the warehouse's stock and the repairman's holding.
    g_picker_quantity_mode = kPickerOrderStockMode;
    // The picker's two filters are the IDs of the chosen repairman and warehouse.
    g_picker_filter_1 = item_id(combo(QStringLiteral("员工组合框")));
    g_picker_filter_2 = item_id(combo(QStringLiteral("库房组合框")));
    g_picker_fill_grid = 1;
    {
        PickerDialog picker(QStringLiteral("pjsj"));
        // With search text, the list is searched at once. That is how an unknown typed number is
        // shown to the clerk.
        if (!search.isEmpty()) {
            picker.search_box()->setText(search);
            picker.search_picker_list();
        }
        picker.exec();
    }
    // Cleared afterwards, so the order stock mode is not left set for a later picker.
    g_picker_quantity_mode.clear();
}

void RepairOrderWindow::look_up_typed_part()
{
    look_up_typed_part(parts_->currentRow(), parts_->currentColumn(), false);
}

// In column 1 the typed text is a value of that line field, looked up in pjsj. In any other column
// an edit only recomputes, and a change of the row's source is reported. Nothing happens while
// filling_ is set, so the form's own writes are never looked up.
void RepairOrderWindow::look_up_typed_part(int row, int column, bool offer_picker)
{
    if (filling_)
        return;
    // Rows outside the grid, and grids of two fields or fewer, skip the lookup.
    if (column == 1 && state_.line_fields.size() > 2 && row >= 1 && row < parts_->rowCount()) {
        const QString typed = parts_->cell_text(row, 1);
        // Nothing to do when the cell is blank or still equals the row's part ID.
        if (typed.isEmpty() || parts_->cell_text(row, parts_->last_column()) == typed)
            return;
        // A number refused for want of a repairman or warehouse is taken out of
        // the cell: the same number typed again once they are chosen is a
        // change the grid reports, and is looked up.
        const auto refuse_typed = [this, row] {
            const bool was = filling_;
            filling_ = true;
            parts_->set_cell_text(row, 1, QString());
            filling_ = was;
        };
        if (!parts_staff_chosen()) {
            refuse_typed();
            return;
        }
        if (combo(QStringLiteral("库房组合框"))->currentIndex() < 0) {
            show_message(QStringLiteral("请先选择库房!"));
            refuse_typed();
            return;
        }
        const QString field = state_.line_fields.value(1);
        // The field name is put into the query text. When pjsj has no such column nothing is
        // looked up, and the typed text stays in the cell.
        if (!g_database.table_has_column(QStringLiteral("pjsj"), field))
            return;
        RecordSet rs;
        // Several matches give the one with the lowest ID.
        if (!rs.open(QStringLiteral("select ID from pjsj where %1=? order by ID limit 1").arg(field), {typed})) {
            show_db_error(QStringLiteral("pjsj"), QStringLiteral("数据查询出错啦！"));
            return;
        }
        // The part goes into the row typed into, whatever cell the clerk left it for.
        parts_->setCurrentCell(row, 1);
        if (rs.next()) {
            const QString part = rs.text(0);
            // Declined once for this row: the line is the clerk's to finish or remove.
            if (row == declined_row_ && part == declined_part_) {
                for (int r = 1; r < parts_->rowCount(); ++r)
                    if (r != row && parts_->cell_text(r, parts_->last_column()) == part)
                        return;
            }
            put_part_into_order_grid(part);
        } else if (offer_picker) {
            run_part_picker(typed);
            look_up_typed_part();
        }
        return;
    }
    // A changed quantity may move the row between the holding and the
    // warehouse: never unseen.
    const QString before = part_source(row);
    put_part_into_order_grid(QString());
    const QString after = part_source(row);
    // Example: if row 3's source text changes from one non-empty value to another, the clerk sees
    // 第3行改为取自 followed by the new source. No message is shown when either value is empty.
    if (!before.isEmpty() && !after.isEmpty() && before != after)
        show_message(QStringLiteral("第") + QString::number(row) + QStringLiteral("行改为取自") + after + QStringLiteral("！"));
}

// The message depends on the staff list: with entries the clerk is asked to pick one; when empty,
// to dispatch the order first.
bool RepairOrderWindow::parts_staff_chosen()
{
    QComboBox* staff = combo(QStringLiteral("员工组合框"));
    if (staff->currentIndex() >= 0)
        return true;
    show_message(staff->count() > 0 ? QStringLiteral("请选择员工") : QStringLiteral("请先派工， 再选择员工!"));
    return false;
}

QString RepairOrderWindow::part_source(int row) const
{
    const int column = field_column(kLineSourceField);
    // The source column is added after ZT by set_up_repair_order_form. Without it, and for rows
    // outside the grid, the source is empty.
    return column > 0 && row >= 1 && row < parts_->rowCount() ? parts_->cell_text(row, column) : QString();
}

// part_row_sources gives one entry per row holding a part, in row order, so the index moves only
// on such rows. Example: parts in rows 1 and 3 and none in row 2 give sources[0] to row 1, nothing
// to row 2, and sources[1] to row 3.
void RepairOrderWindow::show_part_sources()
{
    const int column = field_column(kLineSourceField);
    if (column <= 0)
        return;
    const RepairOrderForm form = collect_form();
    QStringList sources;
    if (!part_row_sources(form, sources))
        return;
    const bool was = filling_;
    filling_ = true;
    int index = 0;
    for (int row = 1; row < parts_->rowCount(); ++row) {
        const bool holds_part = !parts_->cell_text(row, parts_->last_column()).isEmpty();
        const QString source = holds_part && index < sources.size() ? sources[index] : QString();
        if (holds_part)
            ++index;
        // Only cells whose text differs are written.
        if (parts_->cell_text(row, column) != source)
            parts_->set_cell_text(row, column, source);
    }
    filling_ = was;
}

// An empty ID only recomputes. Otherwise the ID must exist exactly once in pjsj before
// fill_part_row puts it into the current row. A non-zero result from fill_part_row means the part
// was put in, and the outcome is tracked for look_up_typed_part.
void RepairOrderWindow::put_part_into_order_grid(const QString& part_id)
{
    const bool was = filling_;
    filling_ = true;
    if (!part_id.isEmpty()) {
        RecordSet rs;
        if (!rs.open(QStringLiteral("select ID from pjsj where ID=?"), {part_id})) {
            show_db_error(QStringLiteral("pjsj"), QStringLiteral("数据查询出错啦！"));
        } else if (rs.rewind_and_count() == 1 && rs.next()) {
            // currentRow can be -1 or 0 with no cell chosen; the part then goes into row 1, and a
            // row is appended when the target lies past the last row.
            const int target = std::max(1, parts_->currentRow());
            if (target > parts_->last_row())
                parts_->append_row();
            const QString part = rs.text(0);
            const int put = fill_part_row(state_.line_fields, *parts_, part, QString(), target,
                                          item_id(combo(QStringLiteral("往来单位组合框"))),
                                          kind_id(state_.kind_info));
            const int row = parts_->currentRow();
            // fill_part_row put nothing in but moved to another row that already holds this part.
            // The number typed into the target row is then wiped, if that row has no part of its
            // own.
            if (!put && row != target && row >= 1 && parts_->cell_text(row, parts_->last_column()) == part) {
                // Moved to the part's own line: the number typed for it has been answered.
                if (parts_->cell_text(target, parts_->last_column()).isEmpty())
                    parts_->set_cell_text(target, 1, QString());
            } else if (!put) {
                // A plain refusal is remembered, so retyping the same number in this row does not
                // raise it again while another row holds the part.
                declined_row_ = target;
                declined_part_ = part;
            } else if (declined_row_ == row) {
                declined_row_ = -1;
            }
            if (put && row >= 1) {
                // With setting 9997_03 on, new lines start pending and are left out of the
                // material fee until set to used; otherwise they start used.
                const QString state = setting_is_on(QStringLiteral("9997_03")) ? QString::fromUtf16(kLinePending)
                                                                               : QString::fromUtf16(kLineUsed);
                if (field_column(QStringLiteral("ZT")) > 0)
                    parts_->set_cell_text(row, field_column(QStringLiteral("ZT")), state);
                // The cursor moves to the quantity cell of the row now holding the part.
                if (field_column(QStringLiteral("SL")) > 0)
                    parts_->setCurrentCell(row, field_column(QStringLiteral("SL")));
                state_.modified = 1;
                lock_parts_cells();
            }
            parts_->setFocus();
        }
    }
    QApplication::processEvents();
    // Recomputes in every case, including an empty ID or a failed query.
    recompute_parts();
    filling_ = was;
}

// Finds the first row, top down, with text in a middle column but no part ID, and optionally
// returns that text. Returns 0 when there is none, which is never a data row. Example: "AB12"
// typed in column 1 of row 2, with an empty last column, gives 2 and "AB12". Column 0 is ignored,
// since recompute_parts writes row numbers there.
int RepairOrderWindow::unfinished_part_row(QString* text) const
{
    const int last = parts_->last_column();
    for (int row = 1; row < parts_->rowCount(); ++row) {
        if (!parts_->cell_text(row, last).isEmpty())
            continue;
        for (int c = 1; c < last; ++c) {
            const QString cell = parts_->cell_text(row, c).trimmed();
            if (cell.isEmpty())
                continue;
            if (text)
                *text = cell;
            return row;
        }
    }
    return 0;
}

void RepairOrderWindow::recompute_parts()
{
    const bool was = filling_;
    filling_ = true;
    const int sl = field_column(QStringLiteral("SL"));
    const int dj = field_column(QStringLiteral("DJ"));
    const int je = field_column(QStringLiteral("JE"));
    double total = 0;
    // Only rows holding a part in the used or confirmed state count. Pending rows keep their old
    // JE and get no row number in column 0.
    for (int row = 1; row < parts_->rowCount(); ++row) {
        if (parts_->cell_text(row, parts_->last_column()).isEmpty())
            continue;
        const QString state = row_state(row);
        if (state != QString::fromUtf16(kLineUsed) && state != QString::fromUtf16(kLineConfirmed))
            continue;
        // Without all three of SL, DJ and JE, no amount is written and the fee stays 0.
        if (sl > 0 && dj > 0 && je > 0) {
            // The amount is quantity times unit price, written to JE as money text. The total then
            // adds the amounts as written in JE, not the raw products.
            const double amount = text_to_number(parts_->cell_text(row, sl)) * text_to_number(parts_->cell_text(row, dj));
            parts_->set_cell_text(row, je, money_text(amount));
            total += text_to_number(parts_->cell_text(row, je));
        }
        parts_->set_cell_text(row, 0, QString::number(row));
    }
    filling_ = was;
    // Runs after filling_ is restored; show_part_sources guards its own writes.
    show_part_sources();
    edit(QStringLiteral("材料费编辑框"))->setText(money_text(total));
    // The material fee box receives the total before the order's fees are recalculated.
    recalc_order_fees();
}

// Key code 46 clears the current row. Any other key on the last row appends a row, and the locks
// are applied again so the new row's column 1 opens. Both follow the same guards as
// pick_part_for_order.
void RepairOrderWindow::handle_parts_grid_key(int key)
{
    const int row = parts_->currentRow();
    if (state_.audit_state == QLatin1String("3") || locks_.parts == PartsInput::None || row < 1
        || parts_->currentColumn() >= state_.line_fields.size() || row_state(row) == QString::fromUtf16(kLineConfirmed))
        return;
    const bool was = filling_;
    filling_ = true;
    if (key == 46) {
        clear_grid_row(parts_, row);
        // A cleared row can no longer hold a refusal.
        if (row == declined_row_)
            declined_row_ = -1;
        const int jj = field_column(QStringLiteral("JJRK"));
        // The JJRK check of the row is unchecked as well.
        if (jj > 0)
            parts_->set_checked(row, jj, false);
        state_.modified = 1;
    } else if (row == parts_->last_row()) {
        parts_->append_row();
        lock_parts_cells();
    }
    filling_ = was;
    // Only a cleared row changes the fee, so only then is the grid recomputed.
    if (key == 46)
        recompute_parts();
}

// "刷新全部单价" prices every row by the kind's chosen price name, and clears DJ in rows without a part.
// Any other link text is a price name: it prices only the current row and is stored in the ini
// file under section 单价名称, keyed by the kind ID.
void RepairOrderWindow::run_price_link(const QString& link)
{
    WaitCursor wait;
    const int dj = field_column(QStringLiteral("DJ"));
    // Without a DJ column nothing happens, and the wait cursor ends with the scope.
    if (dj <= 0)
        return;
    const bool was = filling_;
    filling_ = true;
    const QString kind = kind_id(state_.kind_info);
    const QString partner = item_id(combo(QStringLiteral("往来单位组合框")));
    const QString warehouse = item_id(combo(QStringLiteral("库房组合框")));
    const int last = parts_->last_column();
    if (link == QStringLiteral("刷新全部单价")) {
        const QString name = chosen_price_name(kind);
        for (int row = 1; row < parts_->rowCount(); ++row) {
            const QString part = parts_->cell_text(row, last);
            parts_->set_cell_text(row, dj, part.isEmpty() ? QString()
                                                         : choose_part_price(name, nullptr, 0, partner, part, kind, warehouse));
        }
    } else {
        const int row = parts_->currentRow();
        if (row >= 1)
            parts_->set_cell_text(row, dj, choose_part_price(link, nullptr, 0, partner, parts_->cell_text(row, last), kind,
                                                             warehouse));
        write_ini(g_config_path, QStringLiteral("单价名称"), kind, link);
    }
    // The order is marked modified even when no price changed.
    state_.modified = 1;
    filling_ = was;
    recompute_parts();
}

// Offers only pending and used, and only to a line holding a part that is now pending or used.
// Confirmed lines, empty lines, audited orders and parts input None get an empty list.
QStringList RepairOrderWindow::line_states_offered(int row) const
{
    const QString state = row_state(row);
    if (state_.audit_state == QLatin1String("3") || locks_.parts == PartsInput::None
        || parts_->cell_text(row, parts_->last_column()).isEmpty()
        || (state != QString::fromUtf16(kLinePending) && state != QString::fromUtf16(kLineUsed)))
        return {};
    return {QString::fromUtf16(kLinePending), QString::fromUtf16(kLineUsed)};
}

void RepairOrderWindow::choose_line_state(int row, const QString& state)
{
    // Checked again, so a menu left open after the line changed cannot set a state no longer
    // offered.
    if (!line_states_offered(row).contains(state))
        return;
    const bool was = filling_;
    filling_ = true;
    parts_->set_cell_text(row, line_state_column(), state);
    filling_ = was;
    state_.modified = 1;
    recompute_parts();
}
