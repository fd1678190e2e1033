#include "admin/admin_windows.h"

#include "admin/partner_edit_window.h"
#include "admin/partner_list_window.h"

void register_admin_windows()
{
    register_partner_list_window();
    register_partner_edit_window();
}
