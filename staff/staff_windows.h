#pragma once
// Registers the staff windows with the window registry: StaffListWindow,
// StaffEditWindow, CommissionSchemeWindow, AttendanceSettingsWindow,
// ClockInWindow and AttendanceSheetWindow.

void register_staff_windows();
