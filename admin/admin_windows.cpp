/*
 * Registers the administration windows in a fixed order by calling each subsystem's registration
 * routine in turn. Each routine adds its own window names and factories, so after one call to
 * register_admin_windows those names can be opened by name.
 */
#include "admin/admin_windows.h"

#include "admin/appliance_category_window.h"
#include "admin/dictionary_window.h"
#include "admin/import_wizard_window.h"
#include "admin/operation_log_window.h"
#include "admin/partner_edit_window.h"
#include "admin/partner_list_window.h"
#include "admin/rebuild_window.h"
#include "admin/rights_window.h"
#include "admin/service_item_window.h"
#include "admin/settings_window.h"
#include "admin/upgrade_window.h"

void register_admin_windows()
{
    register_settings_window();
    register_dictionary_window();
    register_partner_list_window();
    register_partner_edit_window();
    register_appliance_windows();
    register_service_item_windows();
    register_rights_window();
    register_operation_log_window();
    register_upgrade_window();
    register_import_wizard_window();
    register_rebuild_window();
}
