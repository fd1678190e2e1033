#pragma once
// Registers the windows of repair intake in the window registry.

void register_repair_intake_windows();
