#include "repair_service/repair_service_windows.h"

#include "repair_service/batch_dispatch_window.h"
#include "repair_service/follow_up_windows.h"
#include "repair_service/reminders_window.h"
#include "repair_service/repair_management_window.h"

void register_repair_service_windows()
{
    // Repair management, batch dispatch, reminders and follow-up visits.
    register_repair_management_windows();
    register_batch_dispatch_window();
    register_reminders_window();
    register_follow_up_windows();
}
