-- ---------------------------------------------------------------------------
-- klb: document kinds, complaint kinds and the numbering rows of the numbered
-- master tables (settings text, number pattern, counter).
-- ---------------------------------------------------------------------------
CREATE TABLE klb (
  ID INTEGER PRIMARY KEY,
  MC TEXT,      -- kind name
  DM TEXT,      -- number prefix
  CD TEXT,      -- counter period: '' one counter, 1 year, 2 month, 3 day (shown only)
  BMFS TEXT,    -- number pattern: date part, separator, counter placeholder
  FGF TEXT,     -- the three parts of BMFS joined by '|'
  FX TEXT,      -- stock direction 进 / 出
  SHWL TEXT,    -- settings text
  XS TEXT,      -- 真 / 假: kind enabled
  XT TEXT,      -- 1 kinds stored in wxsj, 3 kinds stored in ts, other: KMC table numbering
  KMC TEXT,     -- numbered table or lookup key
  NO NUMERIC,   -- counter: highest serial known to be taken
  RQ TEXT,      -- business date of the last counter write
  PX NUMERIC    -- display order
);
CREATE INDEX klb_KMC ON klb(KMC);
-- ------------------------------------------------------------------ end of klb
