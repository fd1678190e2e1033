#pragma once
// Registers every window of repair management and customer care with the
// window registry.

void register_repair_service_windows();
