#include "repair_service/repair_service_windows.h"

#include "app_frame/module_registry.h"
// complaints, contact cards, assistant, caller display
#include "repair_service/call_log_window.h"
#include "repair_service/caller_display_window.h"
#include "repair_service/complaint_list_window.h"
#include "repair_service/complaint_window.h"
#include "repair_service/contact_card_window.h"
#include "repair_service/repair_assistant_window.h"

void register_repair_service_windows()
{
    // complaints, contact cards, assistant, caller display
    register_window(QStringLiteral("ComplaintWindow"),
                    [](const WindowRequest& r) -> QWidget* { return new ComplaintWindow(r.tag, r.owner); });
    register_window(QStringLiteral("ComplaintListWindow"),
                    [](const WindowRequest&) -> QWidget* { return new ComplaintListWindow; });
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
