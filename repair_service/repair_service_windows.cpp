/*
 * Registers the repair-service windows by name with the window registry. Some areas register
 * through their own functions, and the rest use factory lambdas that build the window from the
 * request's tag and owner. The caller display is the one factory that can return nullptr, which it
 * does when a window of its kind is already open.
 */
#include "repair_service/repair_service_windows.h"

#include "app_frame/module_registry.h"
#include "repair_service/batch_dispatch_window.h"
#include "repair_service/call_log_window.h"
#include "repair_service/caller_display_window.h"
#include "repair_service/complaint_list_window.h"
#include "repair_service/complaint_window.h"
#include "repair_service/contact_card_window.h"
#include "repair_service/follow_up_windows.h"
#include "repair_service/reminders_window.h"
#include "repair_service/repair_assistant_window.h"
#include "repair_service/repair_management_window.h"

void register_repair_service_windows()
{
    // Repair management, batch dispatch, reminders and follow-up visits.
    register_repair_management_windows();
    register_batch_dispatch_window();
    register_reminders_window();
    register_follow_up_windows();

    // Complaints and rework, contact cards, the repair assistant, caller display.
    register_window(QStringLiteral("ComplaintWindow"),
                    [](const WindowRequest& r) -> QWidget* { return new ComplaintWindow(r.tag, r.owner); });
    // List windows take nothing from the request, while editing windows take its tag, its owner or
    // both.
    register_window(QStringLiteral("ComplaintListWindow"),
                    [](const WindowRequest&) -> QWidget* { return new ComplaintListWindow; });
    // Only one caller display is kept. If one is open, it is raised and focused, and nullptr is
    // returned so no second window is built. The tests expect this path to log no call.
    register_window(QStringLiteral("CallerDisplayWindow"), [](const WindowRequest&) -> QWidget* {
        if (CallerDisplayWindow* open = CallerDisplayWindow::open_window_instance()) {
            open->raise();
            open->activateWindow();
            return nullptr;
        }
        return new CallerDisplayWindow;
    });
    register_window(QStringLiteral("ContactCardWindow"),
                    [](const WindowRequest& r) -> QWidget* { return new ContactCardWindow(r.owner); });
    register_window(QStringLiteral("ContactCardEditWindow"),
                    [](const WindowRequest& r) -> QWidget* { return new ContactCardEditWindow(r.tag, r.owner); });
    register_window(QStringLiteral("RepairAssistantWindow"),
                    [](const WindowRequest&) -> QWidget* { return new RepairAssistantWindow; });
    register_window(QStringLiteral("CallLogWindow"),
                    [](const WindowRequest&) -> QWidget* { return new CallLogWindow; });
}
