-- Tables of repair management and customer care.

-- Repair management: today's appointments (the state index comes with the
-- repair orders).
CREATE INDEX wxsj_YYRQ ON wxsj(YYRQ);

-- ------------------------------------------------------------------ complaints, contact cards, calls, repair knowledge
-- Complaint (KID 35) and rework (KID 36) records. LSID is the first order of a
-- rework chain, XID the new order a rework save opened, WXID the order the record
-- is about. CHYGID/CHMX: penalised staff and their penalties, position by
-- position, each entry followed by one blank; CHHJ their total (two decimals).
-- XGBJ: the change stamp, as on wxsj.
CREATE TABLE ts (
  ID INTEGER PRIMARY KEY,
  BH TEXT, RQ TEXT, WXID TEXT, LSID TEXT, XID TEXT, KID TEXT, LB TEXT,
  YGID TEXT, CLYGID TEXT, CSYY TEXT, FYNR TEXT, CLFF TEXT, CLRQ TEXT,
  CHYGID TEXT, CHMX TEXT, CHHJ TEXT, BZ TEXT, ZDYG TEXT, ZDRQ TEXT,
  XGBJ INTEGER DEFAULT 0
);
{{indexes|ts|XID|LSID|WXID|RQ|BH}}
-- The change-stamp triggers, as on wxsj (documents/schema.sql).
{{stamp_triggers|ts}}

-- Contact cards of a repair order (DJID = wxsj.ID).
CREATE TABLE khlx (
  ID INTEGER PRIMARY KEY,
  DJID TEXT, TZRQ TEXT, TZNR TEXT, HFRQ TEXT, HFNR TEXT, YGID TEXT
);
CREATE INDEX khlx_DJID ON khlx(DJID);

-- Call log: calling number, business date, clock time, message.
CREATE TABLE ldrz (
  ID INTEGER PRIMARY KEY,
  LDHM TEXT, RQ TEXT, SJ TEXT, LY TEXT
);
{{indexes|ldrz|RQ|LDHM}}

-- Repair knowledge: name, models, group (1 经验, 2 集成电路, 3 搜集), remark,
-- attached file, pin table.
CREATE TABLE wxzl (
  ID INTEGER PRIMARY KEY,
  MC TEXT, XH TEXT, LBBM TEXT, BZ TEXT, FJ TEXT, YJ TEXT
);
CREATE INDEX wxzl_LBBM ON wxzl(LBBM);
-- ------------------------------------------------------------------ end of complaints, contact cards, calls, repair knowledge
