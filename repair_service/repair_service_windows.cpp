#include "repair_service/repair_service_windows.h"

void register_repair_service_windows()
{
}
