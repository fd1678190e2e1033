#pragma once
// Registers the staff windows with the window registry: StaffListWindow,
// StaffEditWindow and CommissionSchemeWindow.

void register_staff_windows();
