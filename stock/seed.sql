-- Rows the shipped database holds for the stock windows.

-- Units of measure offered by the part form (dictionary list 2050).
INSERT INTO jcxx (MC, LBBM, XS) VALUES ('个', '2050', ''), ('只', '2050', ''), ('台', '2050', ''),
  ('套', '2050', ''), ('块', '2050', ''), ('米', '2050', ''), ('卷', '2050', '');

-- The shop's first warehouse, so that stock can be bought from the first start.
INSERT INTO kfsj (ID, BH, MC, LXR, YGID, LXDZ, DH, BZ, XS) VALUES (1, '001', '总仓库', '', '', '', '', '', '假');
