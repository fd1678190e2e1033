#include "admin/admin_windows.h"

#include "admin/dictionary_window.h"
#include "admin/rights_window.h"
#include "admin/settings_window.h"

void register_admin_windows()
{
    register_settings_window();
    register_dictionary_window();
    register_rights_window();
}
