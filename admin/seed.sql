-- Rows the shipped database holds for the administration windows.

-- Further switches of page 详细设置 ('真' on, anything else off).
INSERT INTO sysinfo (BH, MC, SZ) VALUES ('9997_04', '维修单经手人不可选', '假');
INSERT INTO sysinfo (BH, MC, SZ) VALUES ('9997_05', '日期时间框按格式输入', '假');
INSERT INTO sysinfo (BH, MC, SZ) VALUES ('9997_08', '多费用时保内须选厂家品牌', '假');
INSERT INTO sysinfo (BH, MC, SZ) VALUES ('9997_09', '应收金额和检查费显示在第六页', '假');
INSERT INTO sysinfo (BH, MC, SZ) VALUES ('9997_30', '员工借还单类别改为维修单号', '假');

-- The password a new staff member's login starts with.
INSERT INTO sysinfo (BH, MC, SZ) VALUES ('9997_93', '新员工初始密码', '123');

-- Part system classes: MC is the class name parts store in pjsj.PJFL; right
-- "914" + ID guards each class.
INSERT INTO sysinfo (BH, MC, SZ) VALUES ('9998', '通用配件', '');
INSERT INTO sysinfo (BH, MC, SZ) VALUES ('9998', '电视配件', '');
INSERT INTO sysinfo (BH, MC, SZ) VALUES ('9998', '空调配件', '');
INSERT INTO sysinfo (BH, MC, SZ) VALUES ('9998', '冰洗配件', '');

-- Built-in work-order states. YS is a 0x00BBGGRR colour as decimal text, BJSJ
-- the alarm days from intake, ZHSJ the date whose entry switches an order here.
INSERT INTO ztk (MC, YS, BZ, BJSJ, ZHSJ, XS, XT) VALUES
  ('待修', '255', '已接机，尚未派工', 3, '', '', '真'),
  ('在修', '33023', '已派工，正在维修', 7, '派工日期', '', '真'),
  ('已完工', '32768', '维修完毕，待取件', 0, '完工日期', '', '真'),
  ('已发件', '16711680', '已送回客户', 0, '发件日期', '', '真'),
  ('取消', '8421504', '工单已取消', 0, '', '', '真');

-- Dictionary: the customer type that intake writes for a new customer.
INSERT INTO jcxx (MC, LBBM, XS) VALUES ('客户', '2010', '');
-- First entries of the order form's drop-downs (客户类型 2010, 信息来源 2015,
-- 单据类型 2020, 服务类型 3045), so that a new shop takes its first orders
-- without typing them; the dictionary window edits them.
INSERT INTO jcxx (MC, LBBM, XS) VALUES
  ('个人', '2010', ''), ('单位', '2010', ''),
  ('老客户', '2015', ''), ('电话', '2015', ''), ('网络', '2015', ''), ('介绍', '2015', ''),
  ('维修', '2020', ''), ('安装', '2020', ''), ('移机', '2020', ''), ('保养', '2020', ''),
  ('送修', '3045', ''), ('上门', '3045', ''), ('寄修', '3045', '');

-- Column set of the service items and repair phrases (wxxm), so that the
-- spreadsheet import can target them. XT '4' like the dqxh row: no kind list
-- shows it, and it draws no numbers.
INSERT INTO klb (MC, DM, CD, BMFS, FGF, FX, SHWL, XS, XT, KMC, NO, RQ, PX)
VALUES ('维修项目', '', '', '', '||', '', '', '', '4', 'wxxm', 0, '', 29);
INSERT INTO zdylm (KID, YMC, LM, SZMC, LK, XS, PX, LPZXS, DYXS, FZ)
SELECT ID, '代码', 'BH', '代码', '80', '', 1, '*', '', '' FROM klb WHERE KMC = 'wxxm' AND XT = '4';
INSERT INTO zdylm (KID, YMC, LM, SZMC, LK, XS, PX, LPZXS, DYXS, FZ)
SELECT ID, '项目名称', 'MC', '项目名称', '200', '', 2, '*', '', '' FROM klb WHERE KMC = 'wxxm' AND XT = '4';
INSERT INTO zdylm (KID, YMC, LM, SZMC, LK, XS, PX, LPZXS, DYXS, FZ)
SELECT ID, '备注', 'BZ', '备注', '200', '', 3, '*', '', '' FROM klb WHERE KMC = 'wxxm' AND XT = '4';
