#include "admin/admin_windows.h"

void register_admin_windows()
{
}
