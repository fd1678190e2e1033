#pragma once
// Registers the windows of every Korvel subsystem with the window registry.

void register_korvel_windows();
