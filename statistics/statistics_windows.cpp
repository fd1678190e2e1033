#include "statistics/statistics_windows.h"

void register_statistics_windows()
{
}
