-- Repair orders: the lookups the repair side makes on wxsj.
{{indexes|wxsj|WGRQ|HHZT}}
-- The duplicate-number check of a save looks a number up within its kind.
CREATE INDEX wxsj_KID_BH ON wxsj(KID, BH);
-- Stores an order can be dispatched to (shown in 派单组合框).
CREATE TABLE mdxx (
  ID INTEGER PRIMARY KEY, MC TEXT
);
