-- Commission schemes: a header row per scheme (BH '0', MC the name) and its
-- formula lines (BH the header's ID, GSMX one formula text), in ID order.
CREATE TABLE tcgs (ID INTEGER PRIMARY KEY, BH TEXT, MC TEXT, GSMX TEXT);
CREATE INDEX tcgs_BH ON tcgs(BH);

-- Attendance settings: shifts (LX '0': MC name, RQ start and RQ1 end as "hh:mm",
-- YCSJ grace in minutes) and deduction brackets (LX '1': MC the reason, RQ and
-- RQ1 the bounds in minutes, YCSJ the amount). Bounds and amounts compare as
-- numbers; shift times are no numbers and stay texts.
CREATE TABLE kqsz (ID INTEGER PRIMARY KEY, LX TEXT, MC TEXT, RQ NUMERIC, RQ1 NUMERIC, YCSJ NUMERIC);
CREATE INDEX kqsz_LX ON kqsz(LX);

-- Punches (LX 上班 / 下班, JE the deduction as a negative amount or empty) and
-- the leave and absence marks of the attendance sheet (LX 事假 / 病假 / 旷工).
CREATE TABLE kqdk (ID INTEGER PRIMARY KEY, YGID TEXT, RQ TEXT, SJ TEXT, LX TEXT, BC TEXT, JE NUMERIC);
{{indexes|kqdk|RQ|YGID}}

-- Salary lines: one row per staff member of a saved payroll month (YF the
-- year-and-month key, DJID the salary document's wxsj ID, JSLX the order date
-- column the sheet used).
CREATE TABLE gzmx (ID INTEGER PRIMARY KEY, YF TEXT, YGID TEXT, DJID TEXT, JBGZ NUMERIC, TC NUMERIC, QTTC NUMERIC,
                   KQKK NUMERIC, GZBZ NUMERIC, JL NUMERIC, KC NUMERIC, BZ TEXT, HJ NUMERIC, WTCHJ NUMERIC, JSLX TEXT);
{{indexes|gzmx|YF|DJID|YGID}}
{{line_stamp_triggers|gzmx}}

-- Commission evaluation and the payroll read a handler's documents of one kind
-- in a month: by handler and kind first (the kind alone spans every order).
CREATE INDEX wxsj_YGID_KID ON wxsj(YGID, KID);
