// Printing the repair order, designing its template, and the shortage request
// raised from it.

#include "repair_intake/repair_order_window.h"

#include "app_frame/module_registry.h"
#include "app_frame/operation_log.h"
#include "app_frame/prompt.h"
#include "app_frame/rights.h"
#include "app_frame/session.h"
#include "documents/posting_rules.h"
#include "documents/print_engine.h"
#include "documents/print_template_window.h"
#include "documents/template_table.h"
#include "repair_intake/repair_order_window_internal.h"

#include <QAction>
#include <QComboBox>
#include <QLineEdit>

using namespace order_window_internal;

// The print right for the order's kind and a chosen template are required first. With "打印时保存"
// checked, a modified order is saved and reopened for editing before printing. Otherwise a new,
// unsaved order cannot be printed. Returns true only when printing succeeded and was logged.
bool RepairOrderWindow::print_repair_order()
{
    const QString right = kind_action_right(kind_id(state_.kind_info), KindAction::Print);
    if (!check_right(right, false))
        return false;
    QComboBox* templates = combo(QStringLiteral("打印组合框"));
    if (templates->currentIndex() < 0) {
        show_message(QStringLiteral("选择报表名称！"));
        return false;
    }
    if (actions_.value(QStringLiteral("打印时保存"))->isChecked() && state_.modified == 1) {
        if (!save_order()) {
            hide_overlay();
            return false;
        }
        // Reopening loads the just-saved order as an edit, so what is printed is the stored
        // record.
        reopen_as(kEdit);
        hide_overlay();
    } else if (tag_ == kNew) {
        show_message(QStringLiteral("请先保存数据！"));
        return false;
    }
    // One TemplateTable lives for the whole program and is shared by every call.
    static TemplateTable table;
    if (!print_with_right(right, templates->currentData().toString(), templates->currentText(), state_.order_id,
                          QString(), table))
        return false;
    // Example log text: 打印{ followed by the order number, then }： and the template name.
    write_operation_log(QStringLiteral("打印{") + edit(QStringLiteral("单号编辑框"))->text() + QStringLiteral("}：")
                            + templates->currentText(),
                        state_.order_id);
    return true;
}

void RepairOrderWindow::design_order_template()
{
    const QString right = kind_action_right(kind_id(state_.kind_info), KindAction::Design);
    if (!check_right(right, false))
        return;
    // With no template chosen, currentData is invalid and gives an empty ID.
    open_print_template_designer(right, combo(QStringLiteral("打印组合框"))->currentData().toString());
}

// Needs a saved order. The order ID goes to a global as the shortage source, the stock document
// kind is set to qjsq and the document ID is cleared before StockDocumentWindow opens modal as
// new.
void RepairOrderWindow::request_missing_parts()
{
    if (tag_ == kNew) {
        show_message(QStringLiteral("请先保存!"));
        return;
    }
    g_shortage_source_order_id = state_.order_id;
    g_stock_doc_kind = QStringLiteral("qjsq");
    g_stock_doc_id.clear();
    open_window(QStringLiteral("StockDocumentWindow"), WindowMode::Modal, kNew);
}
