-- Tables of the stock windows. Every value reads as text.

-- Stocktakes: a header row per stocktake of a warehouse and date (PJID '') and
-- a count row per counted part (PJID and DWID the part, SL the counted quantity
-- as typed). BH is the stocktake's negative number, shared by its count rows;
-- ZDYGID the state: '0' open, '3' closed. TZDJID is the stock document whose
-- save adjusted the stock to the count row; empty until one is saved.
CREATE TABLE kctz (
  ID INTEGER PRIMARY KEY,
  BH TEXT, RQ TEXT, KFID TEXT, PJID TEXT, SL TEXT, ZDYG TEXT, ZDRQ TEXT, ZDYGID TEXT, DWID TEXT,
  TZDJID TEXT DEFAULT ''
);
CREATE INDEX kctz_BH ON kctz(BH, PJID);
CREATE INDEX kctz_KFID_RQ ON kctz(KFID, RQ);
CREATE INDEX kctz_PJID ON kctz(PJID);

-- The log of counted rows as they were stored (BH the number without its sign).
CREATE TABLE kctzmx (
  ID INTEGER PRIMARY KEY,
  BH TEXT, RQ TEXT, KFID TEXT, SL TEXT, PJID TEXT, ZDYGID TEXT, DWID TEXT
);
CREATE INDEX kctzmx_BH ON kctzmx(BH);
