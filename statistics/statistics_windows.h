#pragma once
// Registers the statistics windows with the window registry.
void register_statistics_windows();
