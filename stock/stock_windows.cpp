/*
 * Registers the stock subsystem's windows by calling each window's own registration function in
 * turn, one call per included window header.
 */
#include "stock/stock_windows.h"

#include "stock/part_detail_stats_window.h"
#include "stock/part_edit_window.h"
#include "stock/parts_catalog_window.h"
#include "stock/shortage_request_window.h"
#include "stock/staff_loan_stock_window.h"
#include "stock/stock_document_window.h"
#include "stock/stock_ledger_window.h"
#include "stock/stock_list_window.h"
#include "stock/stocktake_window.h"
#include "stock/warehouse_window.h"

// Makes ten calls, one for each window header included above; a new stock window needs both its
// include and a call here.
void register_stock_windows()
{
    register_parts_catalog_window();
    register_part_edit_window();
    register_warehouse_window();
    register_stock_ledger_window();
    register_stock_list_window();
    register_staff_loan_stock_window();
    register_part_detail_stats_window();
    register_stock_document_window();
    register_stocktake_window();
    register_shortage_request_window();
}
