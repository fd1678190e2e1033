#pragma once
// Registers every window of the administration subsystem (settings, dictionary,
// partners, appliances, service items) with the window registry.

void register_admin_windows();
