/*
 * Maps window names to factories in the window registry so that code such as open_window can
 * create each staff window by name. The registry passes a WindowRequest to each factory. Only the
 * StaffEditWindow factory uses it, passing request.tag as the 新增 or 修改 mode. Every other factory
 * ignores the request and creates its window with no parent.
 */
#include "staff/staff_windows.h"

#include "app_frame/module_registry.h"
#include "staff/attendance_settings_window.h"
#include "staff/attendance_sheet_window.h"
#include "staff/clock_in_window.h"
#include "staff/commission_scheme_window.h"
#include "staff/payroll_query_window.h"
#include "staff/payroll_window.h"
#include "staff/staff_edit_window.h"
#include "staff/staff_list_window.h"

void register_staff_windows()
{
    register_window(QStringLiteral("StaffListWindow"), [](const WindowRequest&) { return new StaffListWindow; });
    // The tag given to open_window becomes the editor's mode.
    register_window(QStringLiteral("StaffEditWindow"),
                    [](const WindowRequest& request) { return new StaffEditWindow(request.tag); });
    register_window(QStringLiteral("CommissionSchemeWindow"),
                    [](const WindowRequest&) { return new CommissionSchemeWindow; });
    register_window(QStringLiteral("AttendanceSettingsWindow"),
                    [](const WindowRequest&) { return new AttendanceSettingsWindow; });
    register_window(QStringLiteral("ClockInWindow"), [](const WindowRequest&) { return new ClockInWindow; });
    register_window(QStringLiteral("AttendanceSheetWindow"),
                    [](const WindowRequest&) { return new AttendanceSheetWindow; });
    register_window(QStringLiteral("PayrollWindow"), [](const WindowRequest&) { return new PayrollWindow; });
    register_window(QStringLiteral("PayrollQueryWindow"), [](const WindowRequest&) { return new PayrollQueryWindow; });
}
