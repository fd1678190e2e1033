-- Commission schemes: a header row per scheme (BH '0', MC the name) and its
-- formula lines (BH the header's ID, GSMX one formula text), in ID order.
CREATE TABLE tcgs (ID INTEGER PRIMARY KEY, BH TEXT, MC TEXT, GSMX TEXT);
CREATE INDEX tcgs_BH ON tcgs(BH);
