-- Chart of accounts, beyond the class and fixed rows of the posting core: a root
-- for every account class that has none (each tab of the chart shows a tree),
-- the heading of the brand-linked repair fee subjects (node key 219, under which
-- the appliance brands add their own subjects), the subject of stock gains and
-- losses (code 1901, on which a stocktake's audit books its net change; an
-- older database gets it at its first stocktake audit), and the shop's first
-- cash account. Shipped rows keep IDs up to 283; what the shop adds comes after and
-- may be deleted.
INSERT INTO kjkm (ID, BH, XMBH, FXMBH, PX, MC, QC, CSJE, YE, XT, XS, BZ) VALUES
  (219, '6052', '219', '-1', 14, '维修收费', '', 0, 0, '1', '假', ''),
  (280, '3001', '280', '-1', 15, '清算资金往来', '', 0, 0, '1', '假', ''),
  (281, '4001', '281', '-1', 16, '实收资本', '', 0, 0, '1', '假', ''),
  (282, '5001', '282', '-1', 17, '生产成本', '', 0, 0, '1', '假', ''),
  (230, '1901', '230', '-1', 18, '盘盈盘亏', '', 0, 0, '1', '假', ''),
  (283, '1001001', '283', '1', 1, '现金', '', 0, 0, '', '假', '');
