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

-- Document headers and lines, ledger and settlement rows, opening values,
-- service staff of repair orders, and the stock tables.
-- Every column reads as text; NUMERIC where the program orders or compares by
-- number (amounts, quantities, prices, balances).

-- Header row of every business document (KID = its kind in klb). XGBJ is the
-- change stamp: every guarded save, audit and un-audit moves it on.
CREATE TABLE wxsj (
  ID INTEGER PRIMARY KEY,
  BH TEXT, KID TEXT, RQ TEXT, ZDYG TEXT, ZDRQ TEXT, ZDYGID TEXT, BY1 TEXT, BY2 TEXT,
  SH TEXT, SHYG TEXT, SHRQ TEXT, BZ TEXT,
  YGID TEXT, KFID TEXT, ZHID TEXT, DWID TEXT, JSDWID TEXT, GDID TEXT, GDBH TEXT,
  -- customer
  KHXM TEXT, KHLX TEXT, GDDH TEXT, YDDH TEXT, LXDZ TEXT, XXLY TEXT, DJLX TEXT,
  -- appliance
  PPID TEXT, PPBH TEXT, DQPP TEXT, LBID TEXT, LBBH TEXT, DQLB TEXT,
  XHID TEXT, XHBH TEXT, DQXH TEXT, JH1 TEXT, JH2 TEXT, JH3 TEXT,
  GJRQ TEXT, GMSD TEXT, FPHM TEXT, BX TEXT, BXKH TEXT, FJ TEXT, JQWG TEXT, DQCS TEXT, CPBH TEXT,
  -- fault and repair
  BXGZ TEXT, GZCXQK TEXT, CLJG TEXT, CLJGBH TEXT, GZYY TEXT, GZYYBH TEXT,
  WXCS TEXT, WXCSBH TEXT, CQYY TEXT, YYWH TEXT, YSFY NUMERIC, FWLX TEXT, YHYJ TEXT,
  -- state, times and hand-back
  HHZT TEXT, YYRQ TEXT, PGRQ TEXT, WGRQ TEXT, FJRQ TEXT, FJPH TEXT, QJRQ TEXT,
  JFFS TEXT, JFSM TEXT, WXBX TEXT,
  -- fees and settlement
  JCF NUMERIC, CLF NUMERIC, QTF NUMERIC, HJFXX TEXT, HJJE NUMERIC, BCJS NUMERIC,
  JSFS TEXT, SYPJ TEXT, WXF NUMERIC, YHJE NUMERIC,
  -- repairmen
  WXYID TEXT, WXYXM TEXT, WXYTC TEXT, WXYQTTC TEXT, ZDSX TEXT, YJYGID TEXT,
  -- follow-up visit
  HFNR TEXT, HFSJ TEXT, HFRY TEXT, HFXS TEXT, HFSM TEXT, BFHR TEXT, HFJG TEXT,
  -- factory batch settlement; YJSDWID the order's JSDWID before the settlement
  -- took it, given back when the settlement lets it go
  JSBH TEXT, JSLB TEXT, YJSDWID TEXT,
  -- store columns (read only)
  MDID TEXT, PDBMID TEXT, PDRQ TEXT, JDYID TEXT, JDRQ TEXT, SFTS TEXT, SFFX TEXT,
  XGBJ INTEGER DEFAULT 0
);
{{indexes|wxsj|KID|BH|RQ|DWID|JSDWID|ZHID|YGID|KFID|ZDYGID|GDID|JSBH}}
-- Numbering: a kind's numbers by their last four bytes (bytes, not characters,
-- so that GBK text reads right), for "is this serial taken" without reading
-- every number of the kind.
CREATE INDEX wxsj_KID_BH_tail ON wxsj(KID, substr(CAST(BH AS BLOB), -4), BH);
-- The same by the last six bytes, for the serials of six or more digits of a
-- large shop, which share their last four with many numbers.
CREATE INDEX wxsj_KID_BH_tail6 ON wxsj(KID, substr(CAST(BH AS BLOB), -6), BH);

-- The number of wxsj rows of each kind, kept by the triggers below, so that
-- numbering need not count every document of the kind.
CREATE TABLE IF NOT EXISTS wxsj_js (KID TEXT PRIMARY KEY, N INTEGER NOT NULL) WITHOUT ROWID;
CREATE TRIGGER wxsj_js_insert AFTER INSERT ON wxsj WHEN new.KID IS NOT NULL BEGIN
  INSERT INTO wxsj_js (KID, N) VALUES (new.KID, 1) ON CONFLICT (KID) DO UPDATE SET N = N + 1;
END;
CREATE TRIGGER wxsj_js_update AFTER UPDATE OF KID ON wxsj WHEN old.KID IS NOT new.KID BEGIN
  UPDATE wxsj_js SET N = N - 1 WHERE KID = old.KID;
  INSERT INTO wxsj_js (KID, N) SELECT new.KID, 1 WHERE new.KID IS NOT NULL ON CONFLICT (KID) DO UPDATE SET N = N + 1;
END;
CREATE TRIGGER wxsj_js_delete AFTER DELETE ON wxsj WHEN old.KID IS NOT NULL BEGIN
  UPDATE wxsj_js SET N = N - 1 WHERE KID = old.KID;
END;

-- The number of wxsj rows of each kind and state, and the sums of their
-- charges, kept by the triggers below, so that the repair list shows its count
-- and totals of a kind in some states without reading every order. A NULL
-- state is kept as ''; rows without a kind are not kept.
CREATE TABLE IF NOT EXISTS wxsj_zt (KID TEXT NOT NULL, HHZT TEXT NOT NULL, N INTEGER NOT NULL, JCF REAL NOT NULL,
  CLF REAL NOT NULL, QTF REAL NOT NULL, HJJE REAL NOT NULL, PRIMARY KEY (KID, HHZT)) WITHOUT ROWID;
-- The triggers' pieces, each written once (see tools/schema_text.cpp): a new
-- row's key and charges; an old row's count and charges taken away; a row's
-- share added to its (kind, state) row (N: the count it adds).
-- template state_sums_of_new()
new.KID, coalesce(new.HHZT, ''), 1, coalesce(CAST(new.JCF AS REAL), 0),
      coalesce(CAST(new.CLF AS REAL), 0), coalesce(CAST(new.QTF AS REAL), 0), coalesce(CAST(new.HJJE AS REAL), 0)
-- end template
-- template state_sums_take_out_old()
  UPDATE wxsj_zt SET N = N - 1, JCF = JCF - coalesce(CAST(old.JCF AS REAL), 0),
      CLF = CLF - coalesce(CAST(old.CLF AS REAL), 0), QTF = QTF - coalesce(CAST(old.QTF AS REAL), 0),
      HJJE = HJJE - coalesce(CAST(old.HJJE AS REAL), 0)
    WHERE KID = old.KID AND HHZT = coalesce(old.HHZT, '');
-- end template
-- template state_sums_add(N)
    ON CONFLICT (KID, HHZT) DO UPDATE SET N = N + {N}, JCF = JCF + excluded.JCF, CLF = CLF + excluded.CLF,
      QTF = QTF + excluded.QTF, HJJE = HJJE + excluded.HJJE;
-- end template
CREATE TRIGGER wxsj_zt_insert AFTER INSERT ON wxsj WHEN new.KID IS NOT NULL BEGIN
  INSERT INTO wxsj_zt (KID, HHZT, N, JCF, CLF, QTF, HJJE)
    VALUES ({{state_sums_of_new}})
{{state_sums_add|1}}
END;
CREATE TRIGGER wxsj_zt_update AFTER UPDATE OF KID, HHZT, JCF, CLF, QTF, HJJE ON wxsj BEGIN
{{state_sums_take_out_old}}
  INSERT INTO wxsj_zt (KID, HHZT, N, JCF, CLF, QTF, HJJE)
    SELECT {{state_sums_of_new}}
    WHERE new.KID IS NOT NULL
{{state_sums_add|1}}
END;
CREATE TRIGGER wxsj_zt_delete AFTER DELETE ON wxsj WHEN old.KID IS NOT NULL BEGIN
{{state_sums_take_out_old}}
END;

-- The repair list's pages of a kind in some states, in order: the state is
-- tested in the index, so that a page far down steps over the orders before it
-- without reading their rows. The order number rides along: a quick search of
-- a text the number holds ("wx202") counts such orders without their rows. So
-- does the visit's result: the follow-up list counts the orders of a result
-- from the index alone and reads the rows of its page only.
-- (It replaces wxsj_KID_ID_HHZT and wxsj_KID_ID_HHZT_BH, which an upgrade drops.)
CREATE INDEX wxsj_KID_ID_HHZT_BH_HFJG ON wxsj(KID, ID, HHZT, BH, HFJG);

-- Date-ranged statistics: a kind's documents by date and by finish date.
CREATE INDEX wxsj_KID_RQ ON wxsj(KID, RQ);
CREATE INDEX wxsj_KID_WGRQ ON wxsj(KID, WGRQ);

-- The repair list's quick search: the keys text_grams gives of the fifteen
-- columns it searches, each with the order holding them (filled by the schema
-- upgrade for a file that lacks the table). It only narrows the search: the
-- like test still decides.
CREATE TABLE IF NOT EXISTS wxsj_cx (
  GRAM INTEGER NOT NULL, ID INTEGER NOT NULL, PRIMARY KEY (GRAM, ID)
) WITHOUT ROWID;
-- The orders written since the program last brought wxsj_cx up to date, each
-- with the texts wxsj_cx holds keys of (none for an order new since then). The
-- triggers are plain SQL, so that any program may write wxsj; this program
-- brings the index up to date and empties the table (sync_quick_search_index),
-- and its quick search tests these orders besides those the index gives.
CREATE TABLE IF NOT EXISTS wxsj_cx_dd (
  ID INTEGER PRIMARY KEY, KHXM, GDDH, YDDH, DQPP, DQXH, BH, WXYXM, BX, JH1, LXDZ, DQLB, XXLY, DJLX, KHLX, BZ
);
-- While wxsj_cx is being filled a slice at a time (after an upgrade emptied
-- it, once the shop has logged in): one row, the highest order ID filled so
-- far. The quick search takes the plain road until the row is gone.
CREATE TABLE IF NOT EXISTS wxsj_cx_tc (ID INTEGER NOT NULL);
-- The keys of the index an upgrade set aside (it renames the whole index to
-- this table and begins an empty one, rather than deleting 16 million keys in
-- its transaction): deleted a slice at a time after the login, once the new
-- index is whole. Empty at any other time; nothing reads it.
CREATE TABLE IF NOT EXISTS wxsj_cx_jj (
  GRAM INTEGER NOT NULL, ID INTEGER NOT NULL, PRIMARY KEY (GRAM, ID)
) WITHOUT ROWID;
CREATE TRIGGER wxsj_cx_insert AFTER INSERT ON wxsj BEGIN
  INSERT INTO wxsj_cx_dd (ID) SELECT new.ID WHERE NOT EXISTS (SELECT 1 FROM wxsj_cx_dd WHERE ID = new.ID);
END;
CREATE TRIGGER wxsj_cx_update AFTER UPDATE OF ID, KHXM, GDDH, YDDH, DQPP, DQXH, BH, WXYXM, BX, JH1, LXDZ, DQLB, XXLY, DJLX, KHLX, BZ ON wxsj
  WHEN old.ID IS NOT new.ID OR old.KHXM IS NOT new.KHXM OR old.GDDH IS NOT new.GDDH OR old.YDDH IS NOT new.YDDH OR old.DQPP IS NOT new.DQPP OR old.DQXH IS NOT new.DQXH OR old.BH IS NOT new.BH OR old.WXYXM IS NOT new.WXYXM OR old.BX IS NOT new.BX OR old.JH1 IS NOT new.JH1 OR old.LXDZ IS NOT new.LXDZ OR old.DQLB IS NOT new.DQLB OR old.XXLY IS NOT new.XXLY OR old.DJLX IS NOT new.DJLX OR old.KHLX IS NOT new.KHLX OR old.BZ IS NOT new.BZ
BEGIN
  INSERT INTO wxsj_cx_dd (ID, KHXM, GDDH, YDDH, DQPP, DQXH, BH, WXYXM, BX, JH1, LXDZ, DQLB, XXLY, DJLX, KHLX, BZ)
    SELECT old.ID, old.KHXM, old.GDDH, old.YDDH, old.DQPP, old.DQXH, old.BH, old.WXYXM, old.BX, old.JH1, old.LXDZ, old.DQLB, old.XXLY, old.DJLX, old.KHLX, old.BZ
    WHERE NOT EXISTS (SELECT 1 FROM wxsj_cx_dd WHERE ID = old.ID);
  INSERT INTO wxsj_cx_dd (ID) SELECT new.ID WHERE new.ID IS NOT old.ID AND NOT EXISTS (SELECT 1 FROM wxsj_cx_dd WHERE ID = new.ID);
END;
CREATE TRIGGER wxsj_cx_delete AFTER DELETE ON wxsj BEGIN
  INSERT INTO wxsj_cx_dd (ID, KHXM, GDDH, YDDH, DQPP, DQXH, BH, WXYXM, BX, JH1, LXDZ, DQLB, XXLY, DJLX, KHLX, BZ)
    SELECT old.ID, old.KHXM, old.GDDH, old.YDDH, old.DQPP, old.DQXH, old.BH, old.WXYXM, old.BX, old.JH1, old.LXDZ, old.DQLB, old.XXLY, old.DJLX, old.KHLX, old.BZ
    WHERE NOT EXISTS (SELECT 1 FROM wxsj_cx_dd WHERE ID = old.ID);
END;

-- Detail lines of documents. KCB names the stock table a line moved in place of
-- its kind's main one (a repair order's part taken from the staff member's
-- holding: 'ygpjkc'); empty for the kind's own. YGKFID is the warehouse of the
-- staff member's holding row (ygpjkc) the line moved when that is not KFID (a
-- part given back or used at another warehouse than the one it was lent
-- from); empty for KFID. CBTZ is what the line's movement was worth (SL x
-- CBDJ) beyond what its stock rows took (goods filling a row below zero at
-- the row's price, a row left empty): its document books it as a cost
-- adjustment; empty for none.
CREATE TABLE wxmx (
  ID INTEGER PRIMARY KEY,
  DJID TEXT, RQ TEXT, BH TEXT, DWID TEXT, TDWID TEXT, TYGID TEXT, TPPID TEXT, TDWJSID TEXT,
  ZHID TEXT, YGID TEXT, KFID TEXT, PJID TEXT, SH TEXT, ZDYG TEXT, ZDRQ TEXT, KID TEXT,
  GDID TEXT, GDBH TEXT, SL NUMERIC, XSL NUMERIC, DJ NUMERIC, JE NUMERIC, CBDJ NUMERIC,
  ZT TEXT, JJRK TEXT, SHYG TEXT, SHRQ TEXT, KCB TEXT, YGKFID TEXT, CBTZ NUMERIC
);
CREATE INDEX wxmx_DJID ON wxmx(DJID, KID);
CREATE INDEX wxmx_PJID_KFID ON wxmx(PJID, KFID);
CREATE INDEX wxmx_KID ON wxmx(KID);
-- The lines of a period in date order, with what the line reports test of each
-- line (its kind, state and part), so that they are found in the index alone.
CREATE INDEX wxmx_RQ_ID ON wxmx(RQ, ID, KID, ZT, PJID);
{{indexes|wxmx|DWID|TDWID|YGID|ZHID|GDID}}

-- The business summary's sums per day, kept by the triggers below, so that a
-- long period reads a row per day rather than every document: for each kind it
-- reads and each date column it may go by (LM), per day (RQ: the first ten
-- bytes of the stored date), the sums of cast(HJJE as real) and
-- cast(QTF as real) of the documents, and CBJE, the cost of their lines as the
-- summary takes it: quantity times the line's stored cost, a cost of 0 (or
-- none) counting 0, never its part's purchase price (lines '待用' left out; a
-- line belongs to the document whose ID reads as its DJID text). The kinds kept, with their date columns and
-- whether their lines' cost is kept, are listed once, in wxsj_rhz_lm: every
-- trigger below and the fill join it, so that a kind added there is kept by
-- all of them. Only dates stored as text and not empty are kept:
-- typeof(date) || date > 'text'. The triggers are plain
-- SQL, so that any program may write these tables.
-- X'B4FDD3C3' is '待用' as the file stores its texts (GBK).
CREATE TABLE IF NOT EXISTS wxsj_rhz (
  KID TEXT NOT NULL, LM TEXT NOT NULL, RQ TEXT NOT NULL, HJJE REAL NOT NULL, QTF REAL NOT NULL, CBJE REAL NOT NULL,
  PRIMARY KEY (KID, LM, RQ)
) WITHOUT ROWID;
-- While wxsj_rhz is being filled a slice at a time (after an upgrade emptied
-- it, once the shop has logged in): one row, the highest document ID whose
-- sums it holds. The triggers keep only the documents up to that ID (and their
-- lines); the slices add the rest, raising the ID in the same transaction, and
-- the last one deletes the row. No row: every document is kept.
CREATE TABLE IF NOT EXISTS wxsj_rhz_tc (ID INTEGER NOT NULL);
-- The kinds the day sums keep (KID), each with the date columns it is kept by
-- (LM) and CB 1 where its lines' cost is kept: repair orders ('1') by all five
-- date columns, sales ('3'), sales returns ('34'), salaries ('39'), daily
-- income ('7') and expense ('21') by RQ; the cost of repair orders, sales and
-- sales returns.
-- The upgrade gives a file these rows as they stand here. (A table, not a
-- view: SQLite's quick_check leaves out its count of the file's pages once the
-- schema holds a view.)
CREATE TABLE IF NOT EXISTS wxsj_rhz_lm (KID TEXT NOT NULL, LM TEXT NOT NULL, CB INTEGER NOT NULL,
  PRIMARY KEY (KID, LM)) WITHOUT ROWID;
INSERT INTO wxsj_rhz_lm (KID, LM, CB) VALUES ('1', 'RQ', 1), ('1', 'PGRQ', 1), ('1', 'WGRQ', 1),
  ('1', 'FJRQ', 1), ('1', 'GJRQ', 1), ('3', 'RQ', 1), ('34', 'RQ', 1), ('39', 'RQ', 0), ('7', 'RQ', 0),
  ('21', 'RQ', 0);
-- The list is the program's: a plain delete, an update or an INSERT OR REPLACE
-- of a listed row is refused (a kind left out would be missing from the day
-- sums for good). The program compares the list with its own at every start
-- and puts it back, past these triggers.
CREATE TRIGGER wxsj_rhz_lm_delete BEFORE DELETE ON wxsj_rhz_lm BEGIN
  SELECT RAISE(ABORT, 'wxsj_rhz_lm is the program''s list of the kinds the day sums keep: it is not changed');
END;
CREATE TRIGGER wxsj_rhz_lm_update BEFORE UPDATE ON wxsj_rhz_lm
  WHEN new.KID IS NOT old.KID OR new.LM IS NOT old.LM OR new.CB IS NOT old.CB BEGIN
  SELECT RAISE(ABORT, 'wxsj_rhz_lm is the program''s list of the kinds the day sums keep: it is not changed');
END;
CREATE TRIGGER wxsj_rhz_lm_insert BEFORE INSERT ON wxsj_rhz_lm
  WHEN typeof(new.CB) <> 'integer' OR EXISTS (SELECT 1 FROM wxsj_rhz_lm WHERE KID = new.KID AND LM = new.LM) BEGIN
  SELECT RAISE(ABORT, 'wxsj_rhz_lm is the program''s list of the kinds the day sums keep: it is not changed');
END;
-- The triggers' pieces, each written once (see tools/schema_text.cpp). The
-- date of row ROW by the date column c.LM; its day (the first ten bytes); the
-- test that keeps only a date stored as text and not empty.
-- template day_of(ROW)
CASE c.LM WHEN 'RQ' THEN {ROW}.RQ WHEN 'PGRQ' THEN {ROW}.PGRQ WHEN 'WGRQ' THEN {ROW}.WGRQ
          WHEN 'FJRQ' THEN {ROW}.FJRQ ELSE {ROW}.GJRQ END
-- end template
-- template day_key(ROW)
CAST(substr(CAST({{day_of|{ROW}}} AS BLOB), 1, 10) AS TEXT)
-- end template
-- template day_kept(ROW)
        AND typeof({{day_of|{ROW}}})
          || {{day_of|{ROW}}} > 'text'
-- end template
-- The test that keeps only a document (its ID: DOCUMENT) whose sums the day
-- sums already hold while they are being filled (wxsj_rhz_tc).
-- template day_filled(DOCUMENT)
        AND NOT EXISTS (SELECT 1 FROM wxsj_rhz_tc f WHERE f.ID < {DOCUMENT})
-- end template
-- A document's share (row ROW of wxsj, its ID in column ID), added (SIGN
-- empty) or taken away (SIGN -): its sums, and its lines' cost where its kind
-- keeps it. FROM and WHERE: where ROW comes from when it is no row of the
-- trigger (a copy).
-- template document_day_sums(ROW, ID, SIGN, WHERE, FROM)
  INSERT INTO wxsj_rhz (KID, LM, RQ, HJJE, QTF, CBJE)
    SELECT {ROW}.KID, c.LM, {{day_key|{ROW}}},
      {SIGN}coalesce(CAST({ROW}.HJJE AS REAL), 0), {SIGN}coalesce(CAST({ROW}.QTF AS REAL), 0),
      CASE WHEN c.CB = 1 THEN {SIGN}(SELECT total(CAST(m.SL AS REAL) * ifnull(CAST(m.CBDJ AS REAL), 0)) FROM wxmx m
          WHERE m.DJID = CAST({ROW}.{ID} AS TEXT) AND ifnull(m.ZT, '') <> CAST(X'B4FDD3C3' AS TEXT)) ELSE 0 END
      FROM {FROM}wxsj_rhz_lm c
      WHERE {WHERE}c.KID = {ROW}.KID
{{day_kept|{ROW}}}
{{day_filled|{ROW}.{ID}}}
    ON CONFLICT (KID, LM, RQ) DO UPDATE SET HJJE = HJJE + excluded.HJJE, QTF = QTF + excluded.QTF,
      CBJE = CBJE + excluded.CBJE;
-- end template
-- A line's cost (row ROW of wxmx) to its document's days, the same way.
-- template line_day_cost(ROW, SIGN, WHERE, FROM)
  INSERT INTO wxsj_rhz (KID, LM, RQ, HJJE, QTF, CBJE)
    SELECT s.KID, c.LM, {{day_key|s}}, 0, 0, {SIGN}coalesce(CAST({ROW}.SL AS REAL) * ifnull(CAST({ROW}.CBDJ AS REAL), 0), 0)
      FROM {FROM}wxsj s, wxsj_rhz_lm c
      WHERE {WHERE}s.ID = {ROW}.DJID AND CAST(s.ID AS TEXT) = {ROW}.DJID AND c.KID = s.KID AND c.CB = 1
{{day_kept|s}}
{{day_filled|s.ID}}
    ON CONFLICT (KID, LM, RQ) DO UPDATE SET CBJE = CBJE + excluded.CBJE;
-- end template
-- The triggers NAME_insert, NAME_update and NAME_delete of table T, by which
-- a row's share (the template SHARE) goes in, out and in again, out. CHANGED:
-- the columns and condition of the update that moves the share.
-- template share_triggers(NAME, T, SHARE, CHANGED)
CREATE TRIGGER {NAME}_insert AFTER INSERT ON {T} BEGIN
{{{SHARE}|new|ID}}
END;
CREATE TRIGGER {NAME}_update AFTER UPDATE OF {CHANGED}
BEGIN
{{{SHARE}|old|ID|-}}
{{{SHARE}|new|ID}}
END;
CREATE TRIGGER {NAME}_delete AFTER DELETE ON {T} BEGIN
{{{SHARE}|old|ID|-}}
END;
-- end template
-- A document in (its sums and its lines' cost) or out (the same taken away).
{{share_triggers|wxsj_rhz|wxsj|document_day_sums|ID, KID, RQ, PGRQ, WGRQ, FJRQ, GJRQ, HJJE, QTF ON wxsj
  WHEN (old.ID IS NOT new.ID OR old.KID IS NOT new.KID OR old.RQ IS NOT new.RQ OR old.PGRQ IS NOT new.PGRQ
      OR old.WGRQ IS NOT new.WGRQ OR old.FJRQ IS NOT new.FJRQ OR old.GJRQ IS NOT new.GJRQ OR old.HJJE IS NOT new.HJJE
      OR old.QTF IS NOT new.QTF)}}
-- A line's cost in (to its document's days) or out.
CREATE TRIGGER wxsj_rhz_wxmx_insert AFTER INSERT ON wxmx WHEN ifnull(new.ZT, '') <> CAST(X'B4FDD3C3' AS TEXT) BEGIN
{{line_day_cost|new}}
END;
CREATE TRIGGER wxsj_rhz_wxmx_update AFTER UPDATE OF DJID, SL, CBDJ, ZT, PJID ON wxmx
  WHEN old.DJID IS NOT new.DJID OR old.SL IS NOT new.SL OR old.CBDJ IS NOT new.CBDJ OR old.ZT IS NOT new.ZT
    OR old.PJID IS NOT new.PJID
BEGIN
{{line_day_cost|old|-|ifnull(old.ZT, '') <> CAST(X'B4FDD3C3' AS TEXT) AND }}
{{line_day_cost|new||ifnull(new.ZT, '') <> CAST(X'B4FDD3C3' AS TEXT) AND }}
END;
CREATE TRIGGER wxsj_rhz_wxmx_delete AFTER DELETE ON wxmx WHEN ifnull(old.ZT, '') <> CAST(X'B4FDD3C3' AS TEXT) BEGIN
{{line_day_cost|old|-}}
END;

-- A row another program overwrites (INSERT OR REPLACE, or UPDATE OR REPLACE
-- renumbering a row onto a taken ID) goes without a delete trigger. Its share of
-- the kept tables is taken out all the same: the BEFORE triggers hold a copy of
-- the row about to be overwritten (any earlier copy is dropped), and once the
-- new row is in, the AFTER triggers take the copy's share out. An insert that
-- is ignored or turns into an upsert's update never reaches them, and a failed
-- statement takes everything back. The quick search notes the old texts at
-- once (a note of a row that stays is harmless). The triggers state no conflict
-- policy: the statement that fires them imposes its own on theirs.
CREATE TABLE IF NOT EXISTS wxsj_th (
  YID INTEGER PRIMARY KEY, KID TEXT, HHZT TEXT, JCF NUMERIC, CLF NUMERIC, QTF NUMERIC, HJJE NUMERIC,
  RQ TEXT, PGRQ TEXT, WGRQ TEXT, FJRQ TEXT, GJRQ TEXT
);
CREATE TABLE IF NOT EXISTS wxmx_th (YID INTEGER PRIMARY KEY, DJID TEXT, SL NUMERIC, CBDJ NUMERIC, ZT TEXT, PJID TEXT);
-- The four triggers of table T (the columns COLUMNS of its copy T_th): the
-- BEFORE triggers hold the copy, the AFTER triggers take out the copy's share
-- (the template T_copy_out) and drop it.
-- template overwrite_triggers(T, COLUMNS)
CREATE TRIGGER {T}_th_insert_before BEFORE INSERT ON {T} BEGIN
  DELETE FROM {T}_th;
  INSERT INTO {T}_th (YID, {COLUMNS}) SELECT ID, {COLUMNS} FROM {T} WHERE ID = new.ID;
END;
CREATE TRIGGER {T}_th_insert AFTER INSERT ON {T} WHEN EXISTS (SELECT 1 FROM {T}_th WHERE YID = new.ID) BEGIN
{{{T}_copy_out}}
  DELETE FROM {T}_th;
END;
CREATE TRIGGER {T}_th_renumber_before BEFORE UPDATE OF ID ON {T} WHEN new.ID IS NOT old.ID BEGIN
  DELETE FROM {T}_th;
  INSERT INTO {T}_th (YID, {COLUMNS}) SELECT ID, {COLUMNS} FROM {T} WHERE ID = new.ID;
END;
CREATE TRIGGER {T}_th_renumber AFTER UPDATE OF ID ON {T} WHEN new.ID IS NOT old.ID
  AND EXISTS (SELECT 1 FROM {T}_th WHERE YID = new.ID)
BEGIN
{{{T}_copy_out}}
  DELETE FROM {T}_th;
END;
-- end template
-- An order's share of the kind counts, the state sums and the day sums.
-- template wxsj_copy_out()
  INSERT INTO wxsj_js (KID, N) SELECT t.KID, -1 FROM wxsj_th t WHERE t.YID = new.ID AND t.KID IS NOT NULL
    ON CONFLICT (KID) DO UPDATE SET N = N + excluded.N;
  INSERT INTO wxsj_zt (KID, HHZT, N, JCF, CLF, QTF, HJJE)
    SELECT t.KID, coalesce(t.HHZT, ''), -1, -coalesce(CAST(t.JCF AS REAL), 0), -coalesce(CAST(t.CLF AS REAL), 0),
      -coalesce(CAST(t.QTF AS REAL), 0), -coalesce(CAST(t.HJJE AS REAL), 0)
    FROM wxsj_th t WHERE t.YID = new.ID AND t.KID IS NOT NULL
{{state_sums_add|excluded.N}}
{{document_day_sums|t|YID|-|t.YID = new.ID AND |wxsj_th t, }}
-- end template
-- A line's cost.
-- template wxmx_copy_out()
{{line_day_cost|t|-|t.YID = new.ID AND ifnull(t.ZT, '') <> CAST(X'B4FDD3C3' AS TEXT) AND |wxmx_th t, }}
-- end template
{{overwrite_triggers|wxsj|KID, HHZT, JCF, CLF, QTF, HJJE, RQ, PGRQ, WGRQ, FJRQ, GJRQ}}
-- The quick search notes the texts of an order about to be overwritten.
CREATE TRIGGER wxsj_cx_overwrite BEFORE INSERT ON wxsj BEGIN
  INSERT INTO wxsj_cx_dd (ID, KHXM, GDDH, YDDH, DQPP, DQXH, BH, WXYXM, BX, JH1, LXDZ, DQLB, XXLY, DJLX, KHLX, BZ)
    SELECT ID, KHXM, GDDH, YDDH, DQPP, DQXH, BH, WXYXM, BX, JH1, LXDZ, DQLB, XXLY, DJLX, KHLX, BZ FROM wxsj WHERE ID = new.ID AND NOT EXISTS (SELECT 1 FROM wxsj_cx_dd WHERE ID = new.ID);
END;
CREATE TRIGGER wxsj_cx_renumber BEFORE UPDATE OF ID ON wxsj WHEN new.ID IS NOT old.ID BEGIN
  INSERT INTO wxsj_cx_dd (ID, KHXM, GDDH, YDDH, DQPP, DQXH, BH, WXYXM, BX, JH1, LXDZ, DQLB, XXLY, DJLX, KHLX, BZ)
    SELECT ID, KHXM, GDDH, YDDH, DQPP, DQXH, BH, WXYXM, BX, JH1, LXDZ, DQLB, XXLY, DJLX, KHLX, BZ FROM wxsj WHERE ID = new.ID AND NOT EXISTS (SELECT 1 FROM wxsj_cx_dd WHERE ID = new.ID);
END;
{{overwrite_triggers|wxmx|DJID, SL, CBDJ, ZT, PJID}}
-- A row new under an ID (any insert, a row written over by INSERT OR REPLACE,
-- a row renumbered) takes its stamp from a counter per table (BM: wxsj, ts)
-- that is first raised to the stamp of every row leaving an ID (deleted,
-- written over, renumbered away): no later row under an ID ever shows a stamp
-- an earlier row under it had, so a form that read a row that is gone is
-- refused whatever another program inserted since. Whatever stamp the writer
-- gave a new row is replaced.
CREATE TABLE IF NOT EXISTS xgbj_gw (BM TEXT PRIMARY KEY, N INTEGER NOT NULL) WITHOUT ROWID;
-- Each value the counter is given is at least the one it holds (the upserts
-- of the triggers give the counter's next value, not a step), so that the
-- counter refuses every write that would lower it: a plain delete, an update
-- that lowers or renames a row, an INSERT OR REPLACE below it. Only a change
-- of the schema gets past, and the program notices that at its next start.
CREATE TRIGGER xgbj_gw_delete BEFORE DELETE ON xgbj_gw BEGIN
  SELECT RAISE(ABORT, 'xgbj_gw is the change-stamp counter: its rows are never deleted');
END;
-- The counter holds integers only: a text or a real (which SQLite orders
-- above or between the integers) is refused as a lowering is.
CREATE TRIGGER xgbj_gw_update BEFORE UPDATE ON xgbj_gw
  WHEN typeof(new.N) <> 'integer' OR (typeof(old.N) = 'integer' AND new.N < old.N) OR new.BM IS NOT old.BM BEGIN
  SELECT RAISE(ABORT, 'xgbj_gw is the change-stamp counter: it holds integers only and is never lowered');
END;
CREATE TRIGGER xgbj_gw_insert BEFORE INSERT ON xgbj_gw
  WHEN typeof(new.N) <> 'integer' OR new.N < (SELECT N FROM xgbj_gw WHERE BM = new.BM) BEGIN
  SELECT RAISE(ABORT, 'xgbj_gw is the change-stamp counter: it holds integers only and is never lowered');
END;
-- The change stamp moves on with every change of a row of table T (wxsj, ts),
-- also when the writer (a list command, another program) does not move it
-- itself, so that every form that read the row before is refused its save;
-- and a row new under an ID takes its stamp from the counter, as above.
-- template stamp_triggers(T)
CREATE TRIGGER {T}_xgbj AFTER UPDATE ON {T} WHEN new.XGBJ IS old.XGBJ AND new.ID IS old.ID BEGIN
  UPDATE {T} SET XGBJ = coalesce(XGBJ, 0) + 1 WHERE ID = new.ID;
END;
CREATE TRIGGER {T}_xgbj_overwrite BEFORE INSERT ON {T} BEGIN
  INSERT INTO xgbj_gw (BM, N) SELECT '{T}', max(coalesce(CAST(XGBJ AS INTEGER), 0), coalesce((SELECT N FROM xgbj_gw WHERE BM = '{T}'), 0)) FROM {T} WHERE ID = new.ID
    ON CONFLICT (BM) DO UPDATE SET N = max(N, excluded.N);
END;
CREATE TRIGGER {T}_xgbj_insert AFTER INSERT ON {T} BEGIN
  INSERT INTO xgbj_gw (BM, N) VALUES ('{T}', coalesce((SELECT N FROM xgbj_gw WHERE BM = '{T}'), 0) + 1)
    ON CONFLICT (BM) DO UPDATE SET N = max(N, excluded.N);
  UPDATE {T} SET XGBJ = (SELECT N FROM xgbj_gw WHERE BM = '{T}') WHERE ID = new.ID;
END;
CREATE TRIGGER {T}_xgbj_renumber_before BEFORE UPDATE OF ID ON {T} WHEN new.ID IS NOT old.ID BEGIN
  INSERT INTO xgbj_gw (BM, N) SELECT '{T}', max(coalesce(CAST(XGBJ AS INTEGER), 0), coalesce((SELECT N FROM xgbj_gw WHERE BM = '{T}'), 0)) FROM {T} WHERE ID = new.ID
    ON CONFLICT (BM) DO UPDATE SET N = max(N, excluded.N);
END;
CREATE TRIGGER {T}_xgbj_renumber AFTER UPDATE OF ID ON {T} WHEN new.ID IS NOT old.ID BEGIN
  INSERT INTO xgbj_gw (BM, N) VALUES ('{T}', max(coalesce(CAST(old.XGBJ AS INTEGER), 0), coalesce((SELECT N FROM xgbj_gw WHERE BM = '{T}'), 0)) + 1)
    ON CONFLICT (BM) DO UPDATE SET N = max(N, excluded.N);
  UPDATE {T} SET XGBJ = (SELECT N FROM xgbj_gw WHERE BM = '{T}') WHERE ID = new.ID;
END;
CREATE TRIGGER {T}_xgbj_delete AFTER DELETE ON {T} BEGIN
  INSERT INTO xgbj_gw (BM, N) VALUES ('{T}', max(coalesce(CAST(old.XGBJ AS INTEGER), 0), coalesce((SELECT N FROM xgbj_gw WHERE BM = '{T}'), 0)))
    ON CONFLICT (BM) DO UPDATE SET N = max(N, excluded.N);
END;
-- end template
{{stamp_triggers|wxsj}}
-- Ledger rows: money posted to an account or subject.
CREATE TABLE djfygl (
  ID INTEGER PRIMARY KEY,
  DJID TEXT, ZHID TEXT, DWID TEXT, YGID TEXT, KFID TEXT, KID TEXT, RQ TEXT, BZ TEXT, JE NUMERIC
);
{{indexes|djfygl|DJID|ZHID|DWID|YGID|RQ}}

-- Settlement rows: which document settles which.
CREATE TABLE sfkmx (
  ID INTEGER PRIMARY KEY,
  DJID TEXT, RQ TEXT, JE NUMERIC, SFKDID TEXT, SFKDKID TEXT, TYPE TEXT, DWID TEXT, KID TEXT
);
CREATE INDEX sfkmx_DJID ON sfkmx(DJID);
CREATE INDEX sfkmx_SFKDID ON sfkmx(SFKDID, SFKDKID);
{{indexes|sfkmx|DWID|RQ}}

-- Opening values of parts (PJID), partners (DWID) and accounts (ZHID).
CREATE TABLE qc (
  ID INTEGER PRIMARY KEY,
  PJID TEXT, DWID TEXT, ZHID TEXT, KFID TEXT, SL NUMERIC, JE NUMERIC, DJ NUMERIC, RQ TEXT, ZDYGID TEXT
);
CREATE INDEX qc_PJID_KFID ON qc(PJID, KFID);
{{indexes|qc|DWID|ZHID}}

-- Service staff of repair orders.
CREATE TABLE wxyg (
  ID INTEGER PRIMARY KEY,
  DJID TEXT, YGID TEXT, WXYTC NUMERIC, WXYQTTC NUMERIC, RQ TEXT
);
{{indexes|wxyg|DJID|YGID}}

-- Parts held by staff members, per part, warehouse and staff member.
CREATE TABLE ygpjkc (
  ID INTEGER PRIMARY KEY,
  YGID TEXT, PJID TEXT, KFID TEXT, Qty NUMERIC, JJSL NUMERIC, Price NUMERIC, Total NUMERIC
);
CREATE INDEX ygpjkc_PJID_YGID ON ygpjkc(PJID, YGID, KFID);
CREATE INDEX ygpjkc_YGID ON ygpjkc(YGID);

-- Stock on hand per part and warehouse.
CREATE TABLE pjkc (
  ID INTEGER PRIMARY KEY,
  PJID TEXT, KFID TEXT, Qty NUMERIC, JJSL NUMERIC, Price NUMERIC, Total NUMERIC
);
CREATE INDEX pjkc_PJID_KFID ON pjkc(PJID, KFID);
-- Wide enough to cover the book-stock list's grouping and totals, which then
-- read no table rows.
CREATE INDEX pjkc_PJID_KFID_Qty_Price_JJSL ON pjkc(PJID, KFID, Qty, Price, JJSL);
CREATE INDEX pjkc_KFID ON pjkc(KFID);

-- Latest price per part, partner and document kind.
CREATE TABLE jggl (
  ID INTEGER PRIMARY KEY,
  PJID TEXT, DWID TEXT, KID TEXT, XJRQ TEXT, XJHJ NUMERIC
);
CREATE INDEX jggl_PJID_DWID_KID ON jggl(PJID, DWID, KID);

-- Draft ledger rows of money documents saved without audit.
CREATE TABLE cg_djfygl (
  ID INTEGER PRIMARY KEY,
  DJID TEXT, ZHID TEXT, DWID TEXT, YGID TEXT, KFID TEXT, KID TEXT, RQ TEXT, BZ TEXT, JE NUMERIC
);
CREATE INDEX cg_djfygl_DJID ON cg_djfygl(DJID);

-- Draft settlement rows of unaudited receipts and payments (MDID = store).
CREATE TABLE cg_sfkmx (
  ID INTEGER PRIMARY KEY,
  DJID TEXT, RQ TEXT, JE NUMERIC, SFKDID TEXT, SFKDKID TEXT, TYPE TEXT, DWID TEXT, KID TEXT, MDID TEXT
);
CREATE INDEX cg_sfkmx_DJID ON cg_sfkmx(DJID);
CREATE INDEX cg_sfkmx_SFKDID ON cg_sfkmx(SFKDID, SFKDKID);

-- A document is its header and its lines: every insert, update or delete of a
-- row of a line table T (its document's ID in DJID) moves the change stamp of
-- the document it leaves and of the one it joins, whoever writes it, so that
-- every form that read the document before is refused its save. A row written
-- over (INSERT OR REPLACE, or renumbered onto a taken ID) goes without a delete
-- trigger: its document is stamped before the new row goes in. The document is
-- the wxsj row whose ID reads as the DJID text.
-- template line_stamp_triggers(T)
CREATE TRIGGER {T}_djxgbj_insert AFTER INSERT ON {T} BEGIN
  UPDATE wxsj SET XGBJ = coalesce(XGBJ, 0) + 1 WHERE ID = new.DJID AND CAST(ID AS TEXT) = new.DJID;
END;
CREATE TRIGGER {T}_djxgbj_update AFTER UPDATE ON {T} BEGIN
  UPDATE wxsj SET XGBJ = coalesce(XGBJ, 0) + 1
    WHERE ID IN (old.DJID, new.DJID) AND CAST(ID AS TEXT) IN (old.DJID, new.DJID);
END;
CREATE TRIGGER {T}_djxgbj_delete AFTER DELETE ON {T} BEGIN
  UPDATE wxsj SET XGBJ = coalesce(XGBJ, 0) + 1 WHERE ID = old.DJID AND CAST(ID AS TEXT) = old.DJID;
END;
CREATE TRIGGER {T}_djxgbj_overwrite BEFORE INSERT ON {T} WHEN new.ID IS NOT NULL BEGIN
  UPDATE wxsj SET XGBJ = coalesce(XGBJ, 0) + 1
    WHERE ID IN (SELECT DJID FROM {T} WHERE ID = new.ID) AND CAST(ID AS TEXT) IN (SELECT DJID FROM {T} WHERE ID = new.ID);
END;
CREATE TRIGGER {T}_djxgbj_renumber BEFORE UPDATE OF ID ON {T} WHEN new.ID IS NOT old.ID BEGIN
  UPDATE wxsj SET XGBJ = coalesce(XGBJ, 0) + 1
    WHERE ID IN (SELECT DJID FROM {T} WHERE ID = new.ID) AND CAST(ID AS TEXT) IN (SELECT DJID FROM {T} WHERE ID = new.ID);
END;
-- end template
{{line_stamp_triggers|wxmx}}
{{line_stamp_triggers|wxyg}}
{{line_stamp_triggers|djfygl}}
{{line_stamp_triggers|sfkmx}}
{{line_stamp_triggers|cg_djfygl}}
{{line_stamp_triggers|cg_sfkmx}}
-- A repair order's automatic 旧件入库单 (KID '37', ZDYGID the order's ID)
-- belongs to the order: whatever moves the receipt's stamp (a change of its
-- header or of its lines) or deletes it moves the order's stamp too.
CREATE TRIGGER wxsj_xgbj_owner AFTER UPDATE OF XGBJ ON wxsj
  WHEN new.KID = '37' AND new.XGBJ IS NOT old.XGBJ AND new.ZDYGID IS NOT CAST(new.ID AS TEXT) BEGIN
  UPDATE wxsj SET XGBJ = coalesce(XGBJ, 0) + 1 WHERE ID = new.ZDYGID AND CAST(ID AS TEXT) = new.ZDYGID;
END;
CREATE TRIGGER wxsj_xgbj_owner_delete AFTER DELETE ON wxsj WHEN old.KID = '37' BEGIN
  UPDATE wxsj SET XGBJ = coalesce(XGBJ, 0) + 1 WHERE ID = old.ZDYGID AND CAST(ID AS TEXT) = old.ZDYGID;
END;
-- A receipt that leaves its order (it names another order, or turns into
-- another kind) moves the stamp of the order it leaves as well.
CREATE TRIGGER wxsj_xgbj_owner_leave AFTER UPDATE OF KID, ZDYGID ON wxsj
  WHEN old.KID = '37' AND (new.KID IS NOT old.KID OR new.ZDYGID IS NOT old.ZDYGID)
  AND old.ZDYGID IS NOT CAST(old.ID AS TEXT) BEGIN
  UPDATE wxsj SET XGBJ = coalesce(XGBJ, 0) + 1 WHERE ID = old.ZDYGID AND CAST(ID AS TEXT) = old.ZDYGID;
END;
-- A factory batch settlement (厂家结算) holds the repair orders that name it in
-- JSBH: they are its lines. An order that joins or leaves a settlement,
-- whoever writes it (its JSBH changed; the order inserted, deleted or
-- renumbered), moves the change stamp of the settlement it leaves and of the
-- one it joins, so that every form that read the settlement before is refused
-- its save. The settlement is the row whose ID the JSBH text reads as, compared
-- as a number the way the program asks whether a settlement holds an order.
-- The order's other columns leave the settlement's stamp alone: every write of
-- the settlement works its total out from its orders as they stand then.
CREATE TRIGGER wxsj_xgbj_jsbh AFTER UPDATE OF JSBH, ID ON wxsj
  WHEN new.JSBH IS NOT old.JSBH OR new.ID IS NOT old.ID BEGIN
  UPDATE wxsj SET XGBJ = coalesce(XGBJ, 0) + 1 WHERE ID IN (old.JSBH, new.JSBH);
END;
CREATE TRIGGER wxsj_xgbj_jsbh_insert AFTER INSERT ON wxsj WHEN new.JSBH <> '' BEGIN
  UPDATE wxsj SET XGBJ = coalesce(XGBJ, 0) + 1 WHERE ID = new.JSBH;
END;
CREATE TRIGGER wxsj_xgbj_jsbh_delete AFTER DELETE ON wxsj WHEN old.JSBH <> '' BEGIN
  UPDATE wxsj SET XGBJ = coalesce(XGBJ, 0) + 1 WHERE ID = old.JSBH;
END;
-- A row written over (INSERT OR REPLACE, or another row renumbered onto its
-- ID) goes without a delete trigger: the settlement that holds it and the
-- order that owns it (a 旧件入库单) are stamped before the new row goes in.
CREATE TRIGGER wxsj_xgbj_holder_overwrite BEFORE INSERT ON wxsj WHEN new.ID IS NOT NULL BEGIN
  UPDATE wxsj SET XGBJ = coalesce(XGBJ, 0) + 1 WHERE ID IN (SELECT JSBH FROM wxsj WHERE ID = new.ID
    UNION ALL SELECT ZDYGID FROM wxsj WHERE ID = new.ID AND KID = '37' AND ZDYGID IS NOT CAST(ID AS TEXT));
END;
CREATE TRIGGER wxsj_xgbj_holder_renumber BEFORE UPDATE OF ID ON wxsj WHEN new.ID IS NOT old.ID BEGIN
  UPDATE wxsj SET XGBJ = coalesce(XGBJ, 0) + 1 WHERE ID IS NOT old.ID AND ID IN (SELECT JSBH FROM wxsj WHERE ID = new.ID
    UNION ALL SELECT ZDYGID FROM wxsj WHERE ID = new.ID AND KID = '37' AND ZDYGID IS NOT CAST(ID AS TEXT));
END;

-- Print templates: MC name, KID owning kind, WJM working-copy file in RePort,
-- LBBM template class (110 repair-order forms, 250 batch dispatch), HLX content
-- row (1-based, 0 none), FKID detail kind, BZ the template file's bytes (.frf),
-- XT '1' system template.
CREATE TABLE dylb (
  ID INTEGER PRIMARY KEY,
  MC TEXT, KID TEXT, WJM TEXT, LBBM TEXT, HLX TEXT, FKID TEXT, BZ BLOB, XT TEXT
);
{{indexes|dylb|KID|LBBM}}

-- The stock-value difference a database brought from the older program or an
-- earlier release (what their audits left between the stock rows and the
-- stock-value account), recorded once by the upgrade that brought it up to
-- this schema, one row per version upgraded from: an opening adjustment the
-- posting checker allows for, so that it tells an inherited difference from a
-- new one.
CREATE TABLE IF NOT EXISTS kcjz_tz (XTBB TEXT PRIMARY KEY, JE REAL NOT NULL, RQ TEXT NOT NULL) WITHOUT ROWID;
-- Every other mismatch the posting checker found in such a database at the
-- first start of this program on it (WT: the checker's text), recorded once:
-- the checker names it as inherited rather than as a new fault.
CREATE TABLE IF NOT EXISTS jcwt (WT TEXT PRIMARY KEY, RQ TEXT NOT NULL) WITHOUT ROWID;
