/*
 * Adds the repair-intake windows to the window registry: the customer-conflict dialog, built with
 * the request's owner as parent, and the repair order window.
 */
#include "repair_intake/repair_intake_windows.h"

#include "app_frame/module_registry.h"
#include "repair_intake/customer_conflict_dialog.h"
#include "repair_intake/repair_order_window.h"

void register_repair_intake_windows()
{
    register_window(QStringLiteral("CustomerConflictDialog"),
                    [](const WindowRequest& request) -> QWidget* { return new CustomerConflictDialog(request.owner); });
    register_repair_order_window();
}
