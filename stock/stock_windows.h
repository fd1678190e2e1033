#pragma once
// Registers every window of the stock subsystem with the window registry.

void register_stock_windows();
