#include "staff/staff_windows.h"

#include "app_frame/module_registry.h"
#include "staff/commission_scheme_window.h"
#include "staff/staff_edit_window.h"
#include "staff/staff_list_window.h"

void register_staff_windows()
{
    register_window(QStringLiteral("StaffListWindow"), [](const WindowRequest&) { return new StaffListWindow; });
    register_window(QStringLiteral("StaffEditWindow"),
                    [](const WindowRequest& request) { return new StaffEditWindow(request.tag); });
    register_window(QStringLiteral("CommissionSchemeWindow"),
                    [](const WindowRequest&) { return new CommissionSchemeWindow; });
}
