-- Repair orders: the lookups the repair side makes on wxsj.
CREATE INDEX wxsj_WGRQ ON wxsj(WGRQ);
CREATE INDEX wxsj_HHZT ON wxsj(HHZT);
-- The duplicate-number check of a save looks a number up within its kind.
CREATE INDEX wxsj_KID_BH ON wxsj(KID, BH);

-- Commission schemes: a header row (BH '0', name MC) and its formula lines
-- (BH = the header's ID, name MC, formula GSMX), read in ID order.
CREATE TABLE tcgs (
  ID INTEGER PRIMARY KEY, BH TEXT, MC TEXT, GSMX TEXT
);
CREATE INDEX tcgs_BH ON tcgs(BH);
