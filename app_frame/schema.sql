-- Tables of the frame and the master tables it reads.
-- Every column reads as text; NUMERIC where the program orders or compares by
-- number (amounts, quantities, prices, balances, PX).
-- template indexes(T, C...)
CREATE INDEX {T}_{C} ON {T}({C});
-- end template

-- Version row, shop settings and switches, operation log.
CREATE TABLE xt (ID INTEGER PRIMARY KEY, build TEXT, XTBB TEXT, YXRQ TEXT);
CREATE TABLE sysinfo (ID INTEGER PRIMARY KEY, BH TEXT, MC TEXT, SZ TEXT);
CREATE INDEX sysinfo_BH ON sysinfo(BH);
-- The highest ID each table ever held (BM = table name in lower case), kept by
-- an AFTER DELETE trigger idgw_<table> per table: a new record's ID lies above it,
-- so no record inherits the ID of a deleted one. The database builder adds the
-- triggers once every table exists (id_high_water.h). It is the program's own
-- bookkeeping: an older database gets it (and the triggers) when it is upgraded.
CREATE TABLE IF NOT EXISTS idgw (BM TEXT PRIMARY KEY, ZDID INTEGER NOT NULL DEFAULT 0);
-- A mark is never deleted nor lowered (a new record would take the ID of a
-- deleted one), and holds integers only: a text or a real, which SQLite orders
-- above or between the integers, is refused as a lowering is. The delete
-- triggers make a mark's row only where there is none and then raise it.
-- (The guards are not named idgw_<table>: those names are the delete triggers.)
CREATE TRIGGER keep_idgw_delete BEFORE DELETE ON idgw BEGIN
  SELECT RAISE(ABORT, 'idgw holds the highest ID of each table: its rows are never deleted');
END;
CREATE TRIGGER keep_idgw_update BEFORE UPDATE ON idgw
  WHEN typeof(new.ZDID) <> 'integer' OR (typeof(old.ZDID) = 'integer' AND new.ZDID < old.ZDID) OR new.BM IS NOT old.BM
BEGIN
  SELECT RAISE(ABORT, 'idgw holds the highest ID of each table: it holds integers only and is never lowered');
END;
CREATE TRIGGER keep_idgw_insert BEFORE INSERT ON idgw
  WHEN typeof(new.ZDID) <> 'integer' OR new.ZDID < (SELECT ZDID FROM idgw WHERE BM = new.BM) BEGIN
  SELECT RAISE(ABORT, 'idgw holds the highest ID of each table: it holds integers only and is never lowered');
END;
-- The schema generation that last brought the file up (SD) and the release
-- that did (BB): a program of an earlier generation changes nothing of the
-- schema of a file of a later one. JC 1 once what the file brought from
-- earlier releases (what the posting checker calls inherited) is recorded,
-- at the first start of a release that records it.
CREATE TABLE IF NOT EXISTS sjjg (SD INTEGER NOT NULL, BB TEXT NOT NULL, JC INTEGER NOT NULL DEFAULT 0);
-- Never deleted, nor taken back to an earlier generation or to "not recorded"
-- (a program of an earlier generation would then change the file's schema,
-- the recorders run again).
CREATE TRIGGER sjjg_delete BEFORE DELETE ON sjjg BEGIN
  SELECT RAISE(ABORT, 'sjjg records the schema generation of the file: its rows are never deleted');
END;
-- Its numbers are integers only: a text (which SQLite orders above every
-- number) or a real is refused as a lowering is.
CREATE TRIGGER sjjg_update BEFORE UPDATE ON sjjg
  WHEN typeof(new.SD) <> 'integer' OR typeof(new.JC) <> 'integer' OR (typeof(old.SD) = 'integer' AND new.SD < old.SD)
    OR (typeof(old.JC) = 'integer' AND new.JC < old.JC) BEGIN
  SELECT RAISE(ABORT, 'sjjg records the schema generation of the file: it holds integers only and is never lowered');
END;
CREATE TRIGGER sjjg_insert BEFORE INSERT ON sjjg WHEN typeof(new.SD) <> 'integer' OR typeof(new.JC) <> 'integer' BEGIN
  SELECT RAISE(ABORT, 'sjjg records the schema generation of the file: it holds integers only');
END;
CREATE TABLE czjl (ID INTEGER PRIMARY KEY, MC TEXT, SZ TEXT, RQ TEXT, DJID TEXT, BH TEXT);
{{indexes|czjl|RQ|DJID}}

-- Staff and operators. MC is the login name; MM the password hash; CZY '真' may
-- log in; XS '真' has left; XT '1' system person; QX the rights text; YE the
-- balance (positive: the person owes the shop). XGBJ is the change stamp, as
-- on wxsj: every writer of the row moves it on, so that a form that read the
-- row before (the rights editor, the staff editor) is refused its save.
CREATE TABLE ygsj (
  ID INTEGER PRIMARY KEY,
  BH TEXT, MC TEXT, PYBM TEXT, MM TEXT, QX TEXT,
  CZY TEXT, YWY TEXT, QXZID TEXT, XS TEXT, XT TEXT,
  LB TEXT, ZW TEXT, BMid TEXT, BMMC TEXT,
  DH TEXT, SJ TEXT, DZ TEXT, EMAIL TEXT, XL TEXT, BZ TEXT,
  JBGZ NUMERIC, DZRQ TEXT, CSRQ TEXT, TCID TEXT,
  YE NUMERIC DEFAULT 0,
  XGBJ INTEGER DEFAULT 0
);
{{indexes|ygsj|BH|MC}}
{{stamp_triggers|ygsj}}

-- Parts.
CREATE TABLE pjsj (
  ID INTEGER PRIMARY KEY,
  BH TEXT, PJCB TEXT, PPID TEXT, LBID TEXT, MC TEXT, XH TEXT, GG TEXT, JLDW TEXT,
  SYJX TEXT, PJDJ TEXT, BXQ TEXT,
  JHJ NUMERIC, WXJ NUMERIC, XSJ NUMERIC, ZDKC NUMERIC, ZXKC NUMERIC,
  BZ TEXT, LBBM TEXT, PJFL TEXT, XS TEXT
);
{{indexes|pjsj|BH|MC|PJCB}}

-- Warehouses.
CREATE TABLE kfsj (
  ID INTEGER PRIMARY KEY,
  BH TEXT, MC TEXT, LXR TEXT, YGID TEXT, LXDZ TEXT, DH TEXT, BZ TEXT, XS TEXT
);
CREATE INDEX kfsj_BH ON kfsj(BH);

-- Accounts and subjects: a code tree (BH child codes = parent code + 3 digits).
CREATE TABLE kjkm (
  ID INTEGER PRIMARY KEY,
  BH TEXT, XMBH TEXT, FXMBH TEXT, PX NUMERIC, MC TEXT, QC TEXT,
  CSJE NUMERIC, YE NUMERIC, XT TEXT, XS TEXT, BZ TEXT
);
{{indexes|kjkm|BH|FXMBH}}

-- Business partners.
CREATE TABLE khsj (
  ID INTEGER PRIMARY KEY,
  BH TEXT, MC TEXT, PYBM TEXT, LBBM TEXT, LBMC TEXT, DJ TEXT, DWLX TEXT, LXR TEXT,
  GDDH TEXT, YDDH TEXT, CZ TEXT, LXDZ TEXT, YZBM TEXT, DZYJ TEXT, WZ TEXT, QQ TEXT,
  KHYH TEXT, YHZH TEXT, ZH TEXT, BZ TEXT,
  YE NUMERIC, XT TEXT, XS TEXT, ZDRQ TEXT, MDID TEXT
);
{{indexes|khsj|BH|MC|GDDH|YDDH}}

-- Data dictionary entries (LBBM = the list code).
CREATE TABLE jcxx (ID INTEGER PRIMARY KEY, MC TEXT, LBBM TEXT, XS TEXT);
CREATE INDEX jcxx_LBBM ON jcxx(LBBM);

-- Appliance brands, categories and models. A brand is also the manufacturer of
-- warranty work: YE its balance (positive: it owes the shop), XS '真' stopped.
CREATE TABLE dqpp (
  ID INTEGER PRIMARY KEY, BH TEXT, MC TEXT, SPYM TEXT, SH TEXT, DWID TEXT, BZ TEXT,
  YE NUMERIC DEFAULT 0, XS TEXT DEFAULT ''
);
{{indexes|dqpp|BH|MC}}
CREATE TABLE dqlb (
  ID INTEGER PRIMARY KEY, BH TEXT, MC TEXT, SPYM TEXT, BZ TEXT, PPID TEXT, DQCS TEXT
);
{{indexes|dqlb|BH|MC}}
CREATE TABLE dqxh (
  ID INTEGER PRIMARY KEY, BH TEXT, MC TEXT, PPID TEXT, LBID TEXT, BZ TEXT, SPYM TEXT
);
{{indexes|dqxh|BH|MC}}

-- Service items and repair phrases (LBBM = the phrase class).
CREATE TABLE wxxm (
  ID INTEGER PRIMARY KEY, BH TEXT, MC TEXT, LBBM TEXT, PPID TEXT, LBID TEXT, BZ TEXT
);
{{indexes|wxxm|LBBM|BH}}

-- Repair-order states: MC name, YS colour number, BJSJ overdue days, ZHSJ the
-- date field that selects the state, XS '真' filtered on, XT '真' built in.
CREATE TABLE ztk (
  ID INTEGER PRIMARY KEY, MC TEXT, YS TEXT, BZ TEXT, BJSJ NUMERIC, ZHSJ TEXT, XS TEXT, XT TEXT
);

-- Column definitions of the grids and print field lists, grouped into column
-- sets by KID (a klb ID, "@" detail lines, "$" price choices). XS holds the view
-- tokens ",view," in which a column is shown; PX orders a set.
CREATE TABLE zdylm (
  ID INTEGER PRIMARY KEY,
  KID TEXT, YMC TEXT, LM TEXT, SZMC TEXT, LK TEXT, XS TEXT, PX NUMERIC,
  LPZXS TEXT, DYXS TEXT, FZ TEXT
);
CREATE INDEX zdylm_KID_PX ON zdylm(KID, PX);

-- Notices to operators (read only here): MC the text, YGID the sender, SYGID the
-- recipients' IDs parted by blanks, YDBZ the read marks (ID + "-@" each).
CREATE TABLE xx (ID INTEGER PRIMARY KEY, MC TEXT, YGID TEXT, SYGID TEXT, YDBZ TEXT);

-- Category code trees of parts (pjlbsj) and of business partners (khlbsj):
-- XMBH the category's code (its own ID), FXMBH the parent's code (a top-level
-- category carries its root item's value, -1 or -6), PX the order among siblings.
CREATE TABLE pjlbsj (ID INTEGER PRIMARY KEY, XMBH TEXT, FXMBH TEXT, PX NUMERIC, MC TEXT, BH TEXT);
{{indexes|pjlbsj|XMBH|FXMBH}}
CREATE TABLE khlbsj (ID INTEGER PRIMARY KEY, XMBH TEXT, FXMBH TEXT, PX NUMERIC, MC TEXT, BH TEXT);
{{indexes|khlbsj|XMBH|FXMBH}}
CREATE INDEX kjkm_XMBH ON kjkm(XMBH);
