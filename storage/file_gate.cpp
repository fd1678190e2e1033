/*
 * A guard flag and a count of open gates, raised and lowered in pairs, decide whether files may be
 * written.
 */
#include "storage/file_gate.h"

namespace {
bool g_guarded = false;
int g_open_gates = 0;
} // namespace

bool file_writes_allowed()
{
    return !g_guarded || g_open_gates > 0;
}

void set_file_writes_guarded(bool guarded)
{
    g_guarded = guarded;
}

void open_file_writes()
{
    ++g_open_gates;
}

void close_file_writes()
{
    --g_open_gates;
}
