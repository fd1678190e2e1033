-- Chart of accounts, beyond the class and fixed rows of the posting core: a root
-- for every account class that has none (each tab of the chart shows a tree),
-- the heading of the brand-linked repair fee subjects (node key 219, under which
-- the appliance brands add their own subjects), the subject of stock gains and
-- losses (code 1901, on which a stocktake's audit books its net change), the
-- subject of cost adjustments (code 6405, on which the audit of a goods
-- document books what its amount brings beyond the cost of its goods); an older
-- database gets both from the start-up upgrade. And the shop's first cash
-- account. Shipped rows keep IDs up to 283; what the shop adds comes after and
-- may be deleted.
INSERT INTO kjkm (ID, BH, XMBH, FXMBH, PX, MC, QC, CSJE, YE, XT, XS, BZ) VALUES
  (219, '6052', '219', '-1', 14, '维修收费', '', 0, 0, '1', '假', ''),
  (280, '3001', '280', '-1', 15, '清算资金往来', '', 0, 0, '1', '假', ''),
  (281, '4001', '281', '-1', 16, '实收资本', '', 0, 0, '1', '假', ''),
  (282, '5001', '282', '-1', 17, '生产成本', '', 0, 0, '1', '假', ''),
  (230, '1901', '230', '-1', 18, '盘盈盘亏', '', 0, 0, '1', '假', ''),
  (232, '6405', '232', '-1', 19, '成本调整', '', 0, 0, '1', '假', ''),
  (283, '1001001', '283', '1', 1, '现金', '', 0, 0, '', '假', '');

-- A few common income and expense categories (children of 6051 收入类别 and
-- 6402 支出类别), so the category pickers of the first vouchers offer something.
-- Ordinary rows: the shop may rename or delete them.
INSERT INTO kjkm (ID, BH, XMBH, FXMBH, PX, MC, QC, CSJE, YE, XT, XS, BZ) VALUES
  (240, '6051001', '240', '3', 1, '其他收入', '', 0, 0, '', '假', ''),
  (241, '6051002', '241', '3', 2, '旧件变卖', '', 0, 0, '', '假', ''),
  (260, '6402001', '260', '4', 1, '房租', '', 0, 0, '', '假', ''),
  (261, '6402002', '261', '4', 2, '水电费', '', 0, 0, '', '假', ''),
  (262, '6402003', '262', '4', 3, '交通费', '', 0, 0, '', '假', ''),
  (263, '6402004', '263', '4', 4, '通讯费', '', 0, 0, '', '假', ''),
  (264, '6402005', '264', '4', 5, '办公用品', '', 0, 0, '', '假', '');

-- The fees a 厂家结算 counts (检查费, 材料费, 其它费): a warranty claim usually
-- carries all three, so a new shop starts with every switch on; the
-- settlement window's fee menu turns them off.
INSERT INTO sysinfo (BH, MC, SZ) VALUES
  ('9995_01', '是否计算<检查费>', '真'), ('9995_02', '是否计算<材料费>', '真'), ('9995_03', '是否计算<其它费>', '真');
