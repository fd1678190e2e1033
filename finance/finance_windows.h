#pragma once
// Registers every window of the finance subsystem with the window registry.

void register_finance_windows();
