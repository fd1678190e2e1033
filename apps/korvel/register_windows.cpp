#include "apps/korvel/register_windows.h"

#include "admin/admin_windows.h"
#include "app_frame/frame_windows.h"
#include "documents/document_kind_window.h"
#include "documents/posting_invariants.h"
#include "documents/print_template_window.h"
#include "finance/finance_windows.h"
#include "repair_intake/repair_intake_windows.h"
#include "repair_service/repair_service_windows.h"
#include "staff/staff_windows.h"
#include "statistics/all_document_routines.h"
#include "statistics/statistics_windows.h"
#include "stock/stock_windows.h"

void register_korvel_windows()
{
    register_frame_windows();
    register_document_kind_window();
    register_print_template_window();
    register_admin_windows();
    register_stock_windows();
    register_finance_windows();
    register_staff_windows();
    register_repair_intake_windows();
    register_repair_service_windows();
    register_statistics_windows();
    // The cancel-audit and delete of every document family, which the windows share.
    register_all_document_routines();
    // Not a window: the start-up upgrade's record of an older file's stock value.
    record_inherited_stock_value_at_upgrade();
}
