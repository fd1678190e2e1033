-- Attendance: one day shift, so the staff can clock in from the first day
-- (on duty 08:00, off duty 18:00, ten minutes' grace either way). The shop
-- renames it or adds its own shifts in 考勤设置.
INSERT INTO kqsz (ID, LX, MC, RQ, RQ1, YCSJ) VALUES
  (1, '0', '白班', '08:00', '18:00', '10');
