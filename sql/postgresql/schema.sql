-- Account-set database, PostgreSQL flavour.
-- The SQLite flavour in ../sqlite/schema.sql has the same tables and
-- columns in the same order, so the two files can be read side by side.
--
-- Column kinds:
--   text n        VARCHAR(n). Names are created unquoted, so they are folded
--                 to lower case and the mixed-case names in queries work
--                 unquoted. Unique codes are also unique ignoring ASCII
--                 case, through the unique indexes at the end on
--                 lower(code COLLATE "C"): under "C", lower() folds A-Z
--                 alone, as SQLite's NOCASE does, where the database's own
--                 collation would also fold full-width letters. Queries
--                 compare codes through the same expression, so these
--                 indexes serve them.
--   money, qty    NUMERIC(19,4).
--   flag          BOOLEAN DEFAULT FALSE.
--   date-time     TIMESTAMP(0), date alone DATE.
--   auto key      SERIAL PRIMARY KEY.
--
-- Statements end with a semicolon at the end of a line, so that the program
-- can run the file statement by statement.

-- Products.
CREATE TABLE ZlSpInfo (
    SpCode       VARCHAR(50) NOT NULL PRIMARY KEY,
    SpName       VARCHAR(50),
    SpPinPai     VARCHAR(50),
    SpColor      VARCHAR(50),
    SpKg         VARCHAR(50),
    SpSn         VARCHAR(50),
    SpClass      INTEGER,
    SpDw         VARCHAR(255),
    SpPrice      NUMERIC(19,4) DEFAULT 0,
    SpOutPrice   NUMERIC(19,4) DEFAULT 0,
    SpNote       VARCHAR(255),
    SpCount      NUMERIC(19,4) DEFAULT 0,
    InputDate    TIMESTAMP(0),
    LastModDate  TIMESTAMP(0),
    OperMan      VARCHAR(255),
    SpState      VARCHAR(255),
    -- accumulated cost amount and quantity of all audited stock-in lines
    SpCosPrice   NUMERIC(19,4) DEFAULT 0,
    SpCosQty     NUMERIC(19,4) DEFAULT 0,
    SpLow        NUMERIC(19,4) DEFAULT 0,
    SpHi         NUMERIC(19,4) DEFAULT 0,
    IMCode       VARCHAR(20)
);

-- Product class tree. ParentID 0 marks a top class.
CREATE TABLE ZlSpClass (
    MainID       SERIAL PRIMARY KEY,
    ParentID     INTEGER DEFAULT 0,
    ClsName      VARCHAR(50),
    OperMan      VARCHAR(255),
    InputDate    TIMESTAMP(0),
    LastModDate  TIMESTAMP(0)
);

-- Lookup lists. A list may hold the same name twice, so each row has its
-- own key for editing and deleting.
CREATE TABLE ZlSpColor (
    ID           SERIAL PRIMARY KEY,
    SpColor      VARCHAR(50)
);

CREATE TABLE ZlSpPinPai (
    ID           SERIAL PRIMARY KEY,
    SpPinPai     VARCHAR(50)
);

CREATE TABLE ZlKg (
    ID           SERIAL PRIMARY KEY,
    SpKg         VARCHAR(50)
);

CREATE TABLE ZlDW (
    ID           SERIAL PRIMARY KEY,
    DWName       VARCHAR(50)
);

CREATE TABLE ZlInOutType (
    ID           SERIAL PRIMARY KEY,
    InOutType    VARCHAR(50)
);

-- Partners: customers and suppliers alike.
CREATE TABLE ZlCustom (
    CusCode      VARCHAR(50) NOT NULL PRIMARY KEY,
    CusName      VARCHAR(50),
    CusMan       VARCHAR(50),
    CusAddr      VARCHAR(50),
    CusPhone     VARCHAR(50),
    CusEmail     VARCHAR(50),
    CusUrl       VARCHAR(50),
    CusFax       VARCHAR(50),
    CusNote      VARCHAR(50),
    CusBank      VARCHAR(255),
    CusAccNo     VARCHAR(255),
    CusTaxNo     VARCHAR(255),
    CusType      VARCHAR(50),
    CusState     VARCHAR(255),
    InputDate    TIMESTAMP(0),
    LastModDate  TIMESTAMP(0),
    OperMan      VARCHAR(255),
    YsMoney      NUMERIC(19,4) DEFAULT 0,
    YfMoney      NUMERIC(19,4) DEFAULT 0,
    CusPrice     NUMERIC(19,4) DEFAULT 0,
    IMCode       VARCHAR(20)
);

-- Employees, the handlers of bills. EmpInDate is a date alone.
CREATE TABLE ZlEmployee (
    EmpCode      VARCHAR(50) NOT NULL PRIMARY KEY,
    EmpName      VARCHAR(50),
    EmpSex       VARCHAR(50),
    EmpPhone     VARCHAR(50),
    EmpAddr      VARCHAR(50),
    EmpInDate    DATE,
    EmpNote      VARCHAR(50),
    EmpState     VARCHAR(255),
    OperMan      VARCHAR(255),
    InputDate    TIMESTAMP(0),
    LastModDate  TIMESTAMP(0),
    IfDefault    BOOLEAN DEFAULT FALSE,
    IMCode       VARCHAR(20)
);

-- Stock-out (BillType 1) and stock-in (BillType 2) bill headers.
-- dDate is a date alone.
CREATE TABLE SXCH (
    BillCode     VARCHAR(255) NOT NULL PRIMARY KEY,
    dDate        DATE,
    SXMan        VARCHAR(255),
    UnitCode     VARCHAR(255),
    TheUnit      VARCHAR(255),
    UnitAddr     VARCHAR(255),
    UnitPhone    VARCHAR(255),
    UnitMan      VARCHAR(255),
    DBillCode    VARCHAR(255),
    BillMoney    NUMERIC(19,4) DEFAULT 0,
    YhMoney      NUMERIC(19,4) DEFAULT 0,
    YsMoney      NUMERIC(19,4) DEFAULT 0,
    GetedMoney   NUMERIC(19,4) DEFAULT 0,
    SxNote       VARCHAR(255),
    IsOver       BOOLEAN DEFAULT FALSE,
    IsSH         BOOLEAN DEFAULT FALSE,
    IsPrint      BOOLEAN DEFAULT FALSE,
    OperMan      VARCHAR(255),
    InputDate    TIMESTAMP(0),
    LastDate     TIMESTAMP(0),
    IsFp         BOOLEAN DEFAULT FALSE,
    FpCode       VARCHAR(50),
    SHMan        VARCHAR(50),
    WlUnit       VARCHAR(50),
    WLMan        VARCHAR(50),
    WLPhone      VARCHAR(50),
    WLBillCode   VARCHAR(50),
    WLMoney      NUMERIC(19,4) DEFAULT 0,
    BillType     INTEGER,
    InOutType    VARCHAR(50),
    BillQty      NUMERIC(19,4) DEFAULT 0
);

-- Lines of SXCH bills. A line is identified by (BillCode, SH).
CREATE TABLE SXCH_2 (
    ID           SERIAL PRIMARY KEY,
    BillCode     VARCHAR(255) NOT NULL,
    SpCode       VARCHAR(255),
    SpName       VARCHAR(255),
    SpKg         VARCHAR(255),
    SpDW         VARCHAR(255),
    SpPrice      NUMERIC(19,4) DEFAULT 0,
    SpQty        NUMERIC(19,4) DEFAULT 0,
    SpMoney      NUMERIC(19,4) DEFAULT 0,
    SpNote       VARCHAR(255),
    SH           INTEGER NOT NULL,
    SpColor      VARCHAR(50),
    JK           INTEGER,
    JKPrice      NUMERIC(19,4) DEFAULT 0,
    UNIQUE (BillCode, SH)
);

-- Stock-count bill headers. dDate is a date alone.
CREATE TABLE KCPD (
    BillCode     VARCHAR(255) NOT NULL PRIMARY KEY,
    dDate        DATE,
    PDMan        VARCHAR(255),
    PDNote       VARCHAR(255),
    PDRemark     VARCHAR(255),
    IsSH         BOOLEAN DEFAULT FALSE,
    IsPrint      BOOLEAN DEFAULT FALSE,
    OperMan      VARCHAR(255),
    InputDate    TIMESTAMP(0),
    LastDate     TIMESTAMP(0),
    SHMan        VARCHAR(50)
);

-- Lines of stock-count bills: counted, system and difference quantities.
CREATE TABLE KCPD_2 (
    BillCode     VARCHAR(255) NOT NULL,
    SH           INTEGER NOT NULL,
    SpCode       VARCHAR(255),
    SpName       VARCHAR(255),
    SpKg         VARCHAR(255),
    SpDw         VARCHAR(255),
    SpColor      VARCHAR(50),
    SpPdQty      NUMERIC(19,4) DEFAULT 0,
    SpSysQty     NUMERIC(19,4) DEFAULT 0,
    SpQty        NUMERIC(19,4) DEFAULT 0,
    SpNote       VARCHAR(255),
    PRIMARY KEY (BillCode, SH)
);

-- Operators. UserPassWord and UserDaan hold pbkdf2-sha256$iterations$salt$hash
-- (older rows a plain text), compared by the program.
CREATE TABLE ZlUserInfo (
    UserCode     VARCHAR(10) NOT NULL PRIMARY KEY,
    UserName     VARCHAR(20),
    UserPassWord VARCHAR(255),
    UserNote     VARCHAR(255),
    UseState     INTEGER DEFAULT 1,
    UserWenTi    VARCHAR(50),
    UserDaan     VARCHAR(255)
);

-- Rights catalogue: main-menu entries (IfForm 1, UpKey 0) and, below the
-- entry of a window, the controls of that window (IfForm 0, UpKey = the
-- entry's MainKey). Every MainKey is larger than its UpKey, so rows read
-- in UpKey order bring each parent before its children.
CREATE TABLE ZlFunModule (
    MainKey      INTEGER NOT NULL PRIMARY KEY,
    UpKey        INTEGER NOT NULL DEFAULT 0,
    ModuleEnName VARCHAR(50),
    ModuleChName VARCHAR(50),
    IfForm       INTEGER NOT NULL DEFAULT 0
);

-- Rights: one copy of every catalogue row per operator. CanPop 1 allowed.
CREATE TABLE ZlUserModule (
    UserCode     VARCHAR(10) NOT NULL,
    MainKey      INTEGER NOT NULL,
    UpKey        INTEGER NOT NULL DEFAULT 0,
    ModuleEnName VARCHAR(50),
    ModuleChName VARCHAR(50),
    IfForm       INTEGER NOT NULL DEFAULT 0,
    CanPop       INTEGER NOT NULL DEFAULT 0,
    PRIMARY KEY (UserCode, MainKey)
);

-- The own company, one row.
CREATE TABLE ZlCompany (
    ID           SERIAL PRIMARY KEY,
    CompanyName  VARCHAR(255),
    CompanyMan   VARCHAR(255),
    CompanyAddr  VARCHAR(255),
    CompanyPhone VARCHAR(255),
    CompanyEMail VARCHAR(255),
    CompanyNote  VARCHAR(255),
    CompanyUrl   VARCHAR(255),
    CompanyFax   VARCHAR(255),
    CompanyYB    VARCHAR(255)
);

-- Stock-out bill print templates: Reports/<ReportName>.html
CREATE TABLE ZlReport (
    ID           SERIAL PRIMARY KEY,
    ReportName   VARCHAR(255)
);

-- Opening receivables (BillType 1) and payables (BillType 2) per partner.
-- No window writes it. Kept minimal so that the report datasets declared
-- on it can open.
CREATE TABLE ZlInitMoney (
    ID           SERIAL PRIMARY KEY,
    BillType     INTEGER,
    UnitCode     VARCHAR(255),
    TheUnit      VARCHAR(255),
    InitMoney    NUMERIC(19,4) DEFAULT 0,
    OperMan      VARCHAR(255),
    InputDate    TIMESTAMP(0)
);

-- Receipt bills. No window writes it. Kept minimal so that the receipt
-- report dataset can open.
CREATE TABLE SXSK (
    BillCode     VARCHAR(255) NOT NULL PRIMARY KEY,
    dDate        DATE,
    SXMan        VARCHAR(255),
    UnitCode     VARCHAR(255),
    TheUnit      VARCHAR(255),
    SKMoney      NUMERIC(19,4) DEFAULT 0,
    SKNote       VARCHAR(255),
    IsSH         BOOLEAN DEFAULT FALSE,
    OperMan      VARCHAR(255),
    InputDate    TIMESTAMP(0),
    LastDate     TIMESTAMP(0)
);

-- Indexes. The keys above index the codes, SXCH_2 and KCPD_2 by
-- (BillCode, SH), which also serves lookups by BillCode alone.
CREATE INDEX ix_zlspinfo_spclass ON ZlSpInfo (SpClass);
CREATE INDEX ix_zlspclass_parentid ON ZlSpClass (ParentID);
CREATE INDEX ix_sxch_billtype_ddate ON SXCH (BillType, dDate);
CREATE INDEX ix_sxch_2_spcode ON SXCH_2 (SpCode);
CREATE INDEX ix_kcpd_ddate ON KCPD (dDate);
CREATE INDEX ix_kcpd_2_spcode ON KCPD_2 (SpCode);

-- The statistics and line queries. Bills are found by kind and date through
-- ix_sxch_billtype_ddate. Their lines come from an index that also holds
-- every line column those queries read: with the plain key the planner
-- scans the whole line table even for one month, several times slower.
-- Partner and product filters compare the codes' keys and find their rows
-- directly.
CREATE INDEX ix_sxch_2_billcode_lines ON SXCH_2 (BillCode, SH)
    INCLUDE (SpCode, SpName, SpKg, SpDW, SpQty, SpPrice, SpMoney, SpNote);
CREATE INDEX ix_sxch_lower_unitcode ON SXCH (lower(UnitCode COLLATE "C"));
CREATE INDEX ix_sxch_2_lower_spcode ON SXCH_2 (lower(SpCode COLLATE "C"));
-- The receivables statement takes bills of every kind by date alone, which
-- the (BillType, dDate) index cannot serve without reading every bill.
CREATE INDEX ix_sxch_ddate ON SXCH (dDate);

-- Codes are unique without regard to ASCII case, as in the SQLite flavour,
-- where the key columns compare with NOCASE. These indexes also serve the
-- lookups, joins and prefix ranges (the next automatic code or bill number)
-- written on lower(code COLLATE "C").
CREATE UNIQUE INDEX ux_zlspinfo_spcode ON ZlSpInfo (lower(SpCode COLLATE "C"));
CREATE UNIQUE INDEX ux_zlcustom_cuscode ON ZlCustom (lower(CusCode COLLATE "C"));
CREATE UNIQUE INDEX ux_zlemployee_empcode ON ZlEmployee (lower(EmpCode COLLATE "C"));
CREATE UNIQUE INDEX ux_sxch_billcode ON SXCH (lower(BillCode COLLATE "C"));
CREATE UNIQUE INDEX ux_sxch_2_billcode_sh ON SXCH_2 (lower(BillCode COLLATE "C"), SH);
CREATE UNIQUE INDEX ux_kcpd_billcode ON KCPD (lower(BillCode COLLATE "C"));
CREATE UNIQUE INDEX ux_kcpd_2_billcode_sh ON KCPD_2 (lower(BillCode COLLATE "C"), SH);
CREATE UNIQUE INDEX ux_zluserinfo_usercode ON ZlUserInfo (lower(UserCode COLLATE "C"));
CREATE UNIQUE INDEX ux_zlusermodule_usercode_mainkey ON ZlUserModule (lower(UserCode COLLATE "C"), MainKey);
CREATE UNIQUE INDEX ux_sxsk_billcode ON SXSK (lower(BillCode COLLATE "C"));

-- Stock view, movements and receivables: the lines are joined to their
-- headers by the bill number as stored, which the lower() keys above cannot
-- serve.
CREATE INDEX ix_sxch_2_billcode ON SXCH_2 (BillCode);
CREATE INDEX ix_kcpd_2_billcode ON KCPD_2 (BillCode);
