-- Shipped rows of the frame: version, shop settings, switches, administrator.
INSERT INTO xt (ID, build, XTBB, YXRQ) VALUES (1, '10.1118', '10.1', '2026-12-01');

-- The 26 shop settings, each followed by "┞" (the defaults of the program).
INSERT INTO sysinfo (ID, BH, MC, SZ) VALUES (1, '', '系统设置',
  'Ombrin科技┞上海┞周经理┞021-55550123┞┞服务业┞自定义┞10┞安装维修质量如何？使用情况如何？┞有无乱收费现象？服务质量如何？┞是否留下联系方法？┞服务条款┞真┞假┞2┞13┞┞假┞┞┞┞┞500┞┞假┞┞');

-- Switches ('真' on, anything else off).
INSERT INTO sysinfo (BH, MC, SZ) VALUES ('9997_01', '维修用语按品牌过滤', '假');
INSERT INTO sysinfo (BH, MC, SZ) VALUES ('9997_02', '维修用语按类别过滤', '假');
INSERT INTO sysinfo (BH, MC, SZ) VALUES ('9997_03', '新增配件默认待用状态', '假');
INSERT INTO sysinfo (BH, MC, SZ) VALUES ('9997_60', '禁止重复运行程序', '假');
INSERT INTO sysinfo (BH, MC, SZ) VALUES ('9997_61', '使用数据库时间', '假');

-- The built-in administrator: system person with the full rights, empty password.
INSERT INTO ygsj (ID, BH, MC, PYBM, MM, QX, CZY, YWY, QXZID, XS, XT, LB, ZW, BMid, BMMC,
                  DH, SJ, DZ, EMAIL, XL, BZ, JBGZ, DZRQ, CSRQ, TCID)
VALUES (1, '000', '系统管理员', 'XTGLY', '', '', '真', '假', '假', '假', '1', '', '', '', '',
        '', '', '', '', '', '', '', '', '', '');

-- The password that the restore of a backup asks for.
INSERT INTO sysinfo (BH, MC, SZ) VALUES ('9997_90', '恢复密码', '947');
