-- Starting content of a new account set. Plain SQL that runs unchanged on
-- SQLite and on PostgreSQL, after the schema of either. It writes no flag
-- column, so no Boolean literal is needed.

-- The built-in administrator, with an empty password. The program stores
-- the hashed form the first time the password is checked or changed.
INSERT INTO ZlUserInfo (UserCode, UserName, UserPassWord, UserNote, UseState, UserWenTi, UserDaan) VALUES
    ('admin', '超级管理员', '', '', 1, '', '');

-- Rights catalogue.
-- Main-menu entries are top nodes of the rights tree (UpKey 0, IfForm 1),
-- numbered by menu and position: 1xx 系统管理, 2xx 资料管理, 3xx 库存管理,
-- 4xx 报表中心, 5xx 系统帮助. The menus themselves have no rows: only their
-- items are governed by rights.
-- The controls of a window hang below the entry that opens it (IfForm 0),
-- numbered entry * 100 + n, so every MainKey is larger than its UpKey.
-- A list window and its bill window share the entry, and a row governs
-- every control of that name in either window.

-- 系统管理
INSERT INTO ZlFunModule (MainKey, UpKey, ModuleEnName, ModuleChName, IfForm) VALUES
    (101, 0, 'mmSysSet', '系统全局参数设置', 1),
    (102, 0, 'mmNetConne', '服务器连接设置', 1),
    (103, 0, 'mmOperMan', '系统操作员管理', 1),
    (104, 0, 'mmModWenTi', '修改密码提示问题', 1),
    (105, 0, 'mmModPas', '修改我的登陆密码', 1),
    (106, 0, 'mmBackup', '备份当前账套数据', 1),
    (107, 0, 'mmRest', '恢复旧的账套数据', 1),
    (108, 0, 'mmReBuildData', '压缩整理当前账套', 1),
    (109, 0, 'mmSQL', 'SQL命令维护工具', 1),
    (110, 0, 'mmClean', '系统状态初始化管理', 1),
    (111, 0, 'mmClose', '关闭打开的所有页面', 1),
    (112, 0, 'N9', '重启软件', 1),
    (113, 0, 'mmLock', '锁定系统', 1),
    (114, 0, 'mmOut', '退出系统', 1);

-- 资料管理
INSERT INTO ZlFunModule (MainKey, UpKey, ModuleEnName, ModuleChName, IfForm) VALUES
    (201, 0, 'mmCustom', '提/供货方资料', 1),
    (202, 0, 'mmEmp', '职员档案管理', 1),
    (203, 0, 'mmSpkg', '商品规格管理', 1),
    (204, 0, 'mmDW', '计量单位管理', 1),
    (205, 0, 'mmCls', '货品分类管理', 1),
    (206, 0, 'mmSpInfo', '货品资料管理', 1);

-- 库存管理
INSERT INTO ZlFunModule (MainKey, UpKey, ModuleEnName, ModuleChName, IfForm) VALUES
    (301, 0, 'mmInOutType', '出入库类型设置', 1),
    (302, 0, 'mmSXTH', '货品入库单管理', 1),
    (303, 0, 'mmSXCH', '货品出库单管理', 1),
    (304, 0, 'mmKCPD', '库存盘点单管理', 1),
    (305, 0, 'mmviewstock', '查看货品库存表', 1),
    (306, 0, 'mmInOut', '货品出入明细表', 1),
    (307, 0, 'N17', '商品进出存汇总表', 1);

-- 报表中心 (the last two items are hidden in the menu)
INSERT INTO ZlFunModule (MainKey, UpKey, ModuleEnName, ModuleChName, IfForm) VALUES
    (401, 0, 'mmDaySaleReport', '每日出入库统计报表', 1),
    (402, 0, 'mmMonthSaleReport', '每月出入库统计报表', 1),
    (403, 0, 'mmYearSaleReport', '年终出入库统计报表', 1),
    (404, 0, 'mmSXCHDetail', '货品出库明细报表', 1),
    (405, 0, 'mmSXTHDetail', '货品入库明细报表', 1),
    (406, 0, 'mmkhsum', '按提/供货方统计出入报表', 1),
    (407, 0, 'mmempsum', '按经手人统计出入库报表', 1),
    (408, 0, 'mmspsum', '按货品统计出入库报表', 1),
    (409, 0, 'mmYSSum', '应收客户账款总帐', 1),
    (410, 0, 'mmYs', '应收客户账款明细对账单', 1);

-- 系统帮助 (N13 and mmUpdate are hidden in the menu)
INSERT INTO ZlFunModule (MainKey, UpKey, ModuleEnName, ModuleChName, IfForm) VALUES
    (501, 0, 'N5', '操作手册', 1),
    (502, 0, 'N13', '转换为单机版', 1),
    (503, 0, 'N11', '联系我们', 1),
    (504, 0, 'mmUpdate', '在线更新', 1),
    (505, 0, 'N65', '关于...', 1);

-- Operator manager (mmOperMan)
INSERT INTO ZlFunModule (MainKey, UpKey, ModuleEnName, ModuleChName, IfForm) VALUES
    (10301, 103, 'btnAdd', '新建', 0),
    (10302, 103, 'btnMod', '修改', 0),
    (10303, 103, 'btnDel', '删除', 0),
    (10304, 103, 'btnSave', '保存权限', 0),
    (10305, 103, 'btnSelectAll', '全选', 0),
    (10306, 103, 'btnClean', '全清', 0),
    (10307, 103, 'btnClose', '退出', 0);

-- Partner list (mmCustom)
INSERT INTO ZlFunModule (MainKey, UpKey, ModuleEnName, ModuleChName, IfForm) VALUES
    (20101, 201, 'btnAdd', '新增', 0),
    (20102, 201, 'btnMod', '修改', 0),
    (20103, 201, 'btnDel', '删除', 0),
    (20104, 201, 'btnView', '查看', 0),
    (20105, 201, 'btnRefresh', '刷新', 0),
    (20106, 201, 'btnExcel', '导出', 0),
    (20107, 201, 'btnPrint', '导入', 0),
    (20108, 201, 'ToolButton1', '设置', 0),
    (20109, 201, 'btnClose', '退出', 0),
    (20110, 201, 'BitBtn1', '生成拼音简码', 0);

-- Employee list (mmEmp)
INSERT INTO ZlFunModule (MainKey, UpKey, ModuleEnName, ModuleChName, IfForm) VALUES
    (20201, 202, 'btnAdd', '新增', 0),
    (20202, 202, 'btnMod', '修改', 0),
    (20203, 202, 'btnDel', '删除', 0),
    (20204, 202, 'btnView', '查看', 0),
    (20205, 202, 'btnRefresh', '刷新', 0),
    (20206, 202, 'btnExcel', '导出', 0),
    (20207, 202, 'btnPrint', '导入', 0),
    (20208, 202, 'ToolButton1', '设置', 0),
    (20209, 202, 'btnClose', '退出', 0),
    (20210, 202, 'BitBtn1', '生成拼音简码', 0);

-- Product list (mmSpInfo)
INSERT INTO ZlFunModule (MainKey, UpKey, ModuleEnName, ModuleChName, IfForm) VALUES
    (20601, 206, 'btnAdd', '新增', 0),
    (20602, 206, 'btnMod', '修改', 0),
    (20603, 206, 'btnDel', '删除', 0),
    (20604, 206, 'btnView', '查看', 0),
    (20605, 206, 'btnRefresh', '刷新', 0),
    (20606, 206, 'btnExcel', '导出', 0),
    (20607, 206, 'btnPrint', '导入', 0),
    (20608, 206, 'ToolButton1', '设置', 0),
    (20609, 206, 'btnClose', '退出', 0),
    (20610, 206, 'BitBtn1', '生成拼音简码', 0);

-- Stock-in list and stock-in bill (mmSXTH). btnSave exists in the bill only.
INSERT INTO ZlFunModule (MainKey, UpKey, ModuleEnName, ModuleChName, IfForm) VALUES
    (30201, 302, 'btnAdd', '新开单', 0),
    (30202, 302, 'btnMod', '修改', 0),
    (30203, 302, 'btnDel', '删除', 0),
    (30204, 302, 'btnView', '查看', 0),
    (30205, 302, 'btnRefresh', '刷新', 0),
    (30206, 302, 'btnExcel', '导出', 0),
    (30207, 302, 'btnPrint', '打印', 0),
    (30208, 302, 'btnSh', '审核', 0),
    (30209, 302, 'btnNoSh', '去审', 0),
    (30210, 302, 'btnClose', '退出', 0),
    (30211, 302, 'ToolButton2', '设置', 0),
    (30212, 302, 'ToolButton3', '结算', 0),
    (30213, 302, 'ToolButton4', '反结算', 0),
    (30214, 302, 'btnSave', '保存', 0);

-- Stock-out list and stock-out bill (mmSXCH). btnSave exists in the bill only.
INSERT INTO ZlFunModule (MainKey, UpKey, ModuleEnName, ModuleChName, IfForm) VALUES
    (30301, 303, 'btnAdd', '新开单', 0),
    (30302, 303, 'btnMod', '修改', 0),
    (30303, 303, 'btnDel', '删除', 0),
    (30304, 303, 'btnView', '查看', 0),
    (30305, 303, 'btnRefresh', '刷新', 0),
    (30306, 303, 'btnExcel', '导出', 0),
    (30307, 303, 'btnPrint', '打印', 0),
    (30308, 303, 'btnSh', '审核', 0),
    (30309, 303, 'btnNoSh', '去审', 0),
    (30310, 303, 'btnClose', '退出', 0),
    (30311, 303, 'ToolButton2', '设置', 0),
    (30312, 303, 'ToolButton3', '结算', 0),
    (30313, 303, 'ToolButton4', '反结算', 0),
    (30314, 303, 'btnSave', '保存', 0);

-- Stock-count list and stock-count bill (mmKCPD): no settling.
INSERT INTO ZlFunModule (MainKey, UpKey, ModuleEnName, ModuleChName, IfForm) VALUES
    (30401, 304, 'btnAdd', '新开单', 0),
    (30402, 304, 'btnMod', '修改', 0),
    (30403, 304, 'btnDel', '删除', 0),
    (30404, 304, 'btnView', '查看', 0),
    (30405, 304, 'btnRefresh', '刷新', 0),
    (30406, 304, 'btnExcel', '导出', 0),
    (30407, 304, 'btnPrint', '打印', 0),
    (30408, 304, 'btnSh', '审核', 0),
    (30409, 304, 'btnNoSh', '去审', 0),
    (30410, 304, 'btnClose', '退出', 0),
    (30411, 304, 'ToolButton2', '设置', 0),
    (30412, 304, 'btnSave', '保存', 0);

-- The administrator holds every right.
INSERT INTO ZlUserModule (UserCode, MainKey, UpKey, ModuleEnName, ModuleChName, IfForm, CanPop)
    SELECT 'admin', MainKey, UpKey, ModuleEnName, ModuleChName, IfForm, 1 FROM ZlFunModule;

-- The own company. Every column is filled so that reading it never yields NULL.
INSERT INTO ZlCompany (CompanyName, CompanyMan, CompanyAddr, CompanyPhone, CompanyEMail, CompanyNote, CompanyUrl, CompanyFax, CompanyYB) VALUES
    ('我的公司', '', '', '', '', '', '', '', '');

-- Stock-out bill templates shipped in Reports/.
INSERT INTO ZlReport (ReportName) VALUES
    ('出库单');

-- Stock-out and stock-in types offered by the bill windows.
INSERT INTO ZlInOutType (InOutType) VALUES
    ('销售出库'),
    ('领用出库'),
    ('退货出库'),
    ('报损出库'),
    ('调拨出库'),
    ('其他出库'),
    ('采购入库'),
    ('退货入库'),
    ('生产入库'),
    ('调拨入库'),
    ('其他入库');

-- Units of measure.
INSERT INTO ZlDW (DWName) VALUES
    ('个'),
    ('件'),
    ('箱'),
    ('台'),
    ('套'),
    ('只'),
    ('包'),
    ('盒'),
    ('瓶'),
    ('张'),
    ('米'),
    ('千克');
