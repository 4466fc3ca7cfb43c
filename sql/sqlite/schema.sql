-- Account-set database, SQLite flavour.
-- The PostgreSQL flavour in ../postgresql/schema.sql has the same tables and
-- columns in the same order, so the two files can be read side by side.
--
-- Column kinds:
--   text n        VARCHAR(n). SQLite does not enforce the width, the program
--                 checks it before storing. Codes, names and other texts that
--                 are searched or compared carry COLLATE NOCASE, so equality,
--                 ordering, grouping and the unique keys ignore ASCII case.
--   money, qty    REAL, never NUMERIC: NUMERIC affinity stores 100.0 as the
--                 integer 100 and then 100/3 gives 33. The program rounds
--                 every computed write to four decimals.
--   flag          INTEGER 0/1 DEFAULT 0.
--   date-time     TEXT 'yyyy-MM-dd HH:mm:ss', date alone 'yyyy-MM-dd'.
--                 Declared TEXT, not DATE, which would get NUMERIC affinity.
--   auto key      INTEGER PRIMARY KEY AUTOINCREMENT.
--
-- Statements end with a semicolon at the end of a line, so that the program
-- can run the file statement by statement.

-- Products.
CREATE TABLE ZlSpInfo (
    SpCode       VARCHAR(50)  COLLATE NOCASE NOT NULL PRIMARY KEY,
    SpName       VARCHAR(50)  COLLATE NOCASE,
    SpPinPai     VARCHAR(50)  COLLATE NOCASE,
    SpColor      VARCHAR(50)  COLLATE NOCASE,
    SpKg         VARCHAR(50)  COLLATE NOCASE,
    SpSn         VARCHAR(50)  COLLATE NOCASE,
    SpClass      INTEGER,
    SpDw         VARCHAR(255) COLLATE NOCASE,
    SpPrice      REAL DEFAULT 0,
    SpOutPrice   REAL DEFAULT 0,
    SpNote       VARCHAR(255) COLLATE NOCASE,
    SpCount      REAL DEFAULT 0,
    InputDate    TEXT,
    LastModDate  TEXT,
    OperMan      VARCHAR(255) COLLATE NOCASE,
    SpState      VARCHAR(255) COLLATE NOCASE,
    -- accumulated cost amount and quantity of all audited stock-in lines
    SpCosPrice   REAL DEFAULT 0,
    SpCosQty     REAL DEFAULT 0,
    SpLow        REAL DEFAULT 0,
    SpHi         REAL DEFAULT 0,
    IMCode       VARCHAR(20)  COLLATE NOCASE
);

-- Product class tree. ParentID 0 marks a top class.
CREATE TABLE ZlSpClass (
    MainID       INTEGER PRIMARY KEY AUTOINCREMENT,
    ParentID     INTEGER DEFAULT 0,
    ClsName      VARCHAR(50)  COLLATE NOCASE,
    OperMan      VARCHAR(255) COLLATE NOCASE,
    InputDate    TEXT,
    LastModDate  TEXT
);

-- Lookup lists. A list may hold the same name twice, so each row has its
-- own key for editing and deleting.
CREATE TABLE ZlSpColor (
    ID           INTEGER PRIMARY KEY AUTOINCREMENT,
    SpColor      VARCHAR(50)  COLLATE NOCASE
);

CREATE TABLE ZlSpPinPai (
    ID           INTEGER PRIMARY KEY AUTOINCREMENT,
    SpPinPai     VARCHAR(50)  COLLATE NOCASE
);

CREATE TABLE ZlKg (
    ID           INTEGER PRIMARY KEY AUTOINCREMENT,
    SpKg         VARCHAR(50)  COLLATE NOCASE
);

CREATE TABLE ZlDW (
    ID           INTEGER PRIMARY KEY AUTOINCREMENT,
    DWName       VARCHAR(50)  COLLATE NOCASE
);

CREATE TABLE ZlInOutType (
    ID           INTEGER PRIMARY KEY AUTOINCREMENT,
    InOutType    VARCHAR(50)  COLLATE NOCASE
);

-- Partners: customers and suppliers alike.
CREATE TABLE ZlCustom (
    CusCode      VARCHAR(50)  COLLATE NOCASE NOT NULL PRIMARY KEY,
    CusName      VARCHAR(50)  COLLATE NOCASE,
    CusMan       VARCHAR(50)  COLLATE NOCASE,
    CusAddr      VARCHAR(50)  COLLATE NOCASE,
    CusPhone     VARCHAR(50)  COLLATE NOCASE,
    CusEmail     VARCHAR(50)  COLLATE NOCASE,
    CusUrl       VARCHAR(50)  COLLATE NOCASE,
    CusFax       VARCHAR(50)  COLLATE NOCASE,
    CusNote      VARCHAR(50)  COLLATE NOCASE,
    CusBank      VARCHAR(255) COLLATE NOCASE,
    CusAccNo     VARCHAR(255) COLLATE NOCASE,
    CusTaxNo     VARCHAR(255) COLLATE NOCASE,
    CusType      VARCHAR(50)  COLLATE NOCASE,
    CusState     VARCHAR(255) COLLATE NOCASE,
    InputDate    TEXT,
    LastModDate  TEXT,
    OperMan      VARCHAR(255) COLLATE NOCASE,
    YsMoney      REAL DEFAULT 0,
    YfMoney      REAL DEFAULT 0,
    CusPrice     REAL DEFAULT 0,
    IMCode       VARCHAR(20)  COLLATE NOCASE
);

-- Employees, the handlers of bills. EmpInDate is a date alone.
CREATE TABLE ZlEmployee (
    EmpCode      VARCHAR(50)  COLLATE NOCASE NOT NULL PRIMARY KEY,
    EmpName      VARCHAR(50)  COLLATE NOCASE,
    EmpSex       VARCHAR(50)  COLLATE NOCASE,
    EmpPhone     VARCHAR(50)  COLLATE NOCASE,
    EmpAddr      VARCHAR(50)  COLLATE NOCASE,
    EmpInDate    TEXT,
    EmpNote      VARCHAR(50)  COLLATE NOCASE,
    EmpState     VARCHAR(255) COLLATE NOCASE,
    OperMan      VARCHAR(255) COLLATE NOCASE,
    InputDate    TEXT,
    LastModDate  TEXT,
    IfDefault    INTEGER DEFAULT 0,
    IMCode       VARCHAR(20)  COLLATE NOCASE
);

-- Stock-out (BillType 1) and stock-in (BillType 2) bill headers.
-- dDate is a date alone.
CREATE TABLE SXCH (
    BillCode     VARCHAR(255) COLLATE NOCASE NOT NULL PRIMARY KEY,
    dDate        TEXT,
    SXMan        VARCHAR(255) COLLATE NOCASE,
    UnitCode     VARCHAR(255) COLLATE NOCASE,
    TheUnit      VARCHAR(255) COLLATE NOCASE,
    UnitAddr     VARCHAR(255) COLLATE NOCASE,
    UnitPhone    VARCHAR(255) COLLATE NOCASE,
    UnitMan      VARCHAR(255) COLLATE NOCASE,
    DBillCode    VARCHAR(255) COLLATE NOCASE,
    BillMoney    REAL DEFAULT 0,
    YhMoney      REAL DEFAULT 0,
    YsMoney      REAL DEFAULT 0,
    GetedMoney   REAL DEFAULT 0,
    SxNote       VARCHAR(255) COLLATE NOCASE,
    IsOver       INTEGER DEFAULT 0,
    IsSH         INTEGER DEFAULT 0,
    IsPrint      INTEGER DEFAULT 0,
    OperMan      VARCHAR(255) COLLATE NOCASE,
    InputDate    TEXT,
    LastDate     TEXT,
    IsFp         INTEGER DEFAULT 0,
    FpCode       VARCHAR(50)  COLLATE NOCASE,
    SHMan        VARCHAR(50)  COLLATE NOCASE,
    WlUnit       VARCHAR(50)  COLLATE NOCASE,
    WLMan        VARCHAR(50)  COLLATE NOCASE,
    WLPhone      VARCHAR(50)  COLLATE NOCASE,
    WLBillCode   VARCHAR(50)  COLLATE NOCASE,
    WLMoney      REAL DEFAULT 0,
    BillType     INTEGER,
    InOutType    VARCHAR(50)  COLLATE NOCASE,
    BillQty      REAL DEFAULT 0
);

-- Lines of SXCH bills. A line is identified by (BillCode, SH).
CREATE TABLE SXCH_2 (
    ID           INTEGER PRIMARY KEY AUTOINCREMENT,
    BillCode     VARCHAR(255) COLLATE NOCASE NOT NULL,
    SpCode       VARCHAR(255) COLLATE NOCASE,
    SpName       VARCHAR(255) COLLATE NOCASE,
    SpKg         VARCHAR(255) COLLATE NOCASE,
    SpDW         VARCHAR(255) COLLATE NOCASE,
    SpPrice      REAL DEFAULT 0,
    SpQty        REAL DEFAULT 0,
    SpMoney      REAL DEFAULT 0,
    SpNote       VARCHAR(255) COLLATE NOCASE,
    SH           INTEGER NOT NULL,
    SpColor      VARCHAR(50)  COLLATE NOCASE,
    JK           INTEGER,
    JKPrice      REAL DEFAULT 0,
    UNIQUE (BillCode, SH)
);

-- Stock-count bill headers. dDate is a date alone.
CREATE TABLE KCPD (
    BillCode     VARCHAR(255) COLLATE NOCASE NOT NULL PRIMARY KEY,
    dDate        TEXT,
    PDMan        VARCHAR(255) COLLATE NOCASE,
    PDNote       VARCHAR(255) COLLATE NOCASE,
    PDRemark     VARCHAR(255) COLLATE NOCASE,
    IsSH         INTEGER DEFAULT 0,
    IsPrint      INTEGER DEFAULT 0,
    OperMan      VARCHAR(255) COLLATE NOCASE,
    InputDate    TEXT,
    LastDate     TEXT,
    SHMan        VARCHAR(50)  COLLATE NOCASE
);

-- Lines of stock-count bills: counted, system and difference quantities.
CREATE TABLE KCPD_2 (
    BillCode     VARCHAR(255) COLLATE NOCASE NOT NULL,
    SH           INTEGER NOT NULL,
    SpCode       VARCHAR(255) COLLATE NOCASE,
    SpName       VARCHAR(255) COLLATE NOCASE,
    SpKg         VARCHAR(255) COLLATE NOCASE,
    SpDw         VARCHAR(255) COLLATE NOCASE,
    SpColor      VARCHAR(50)  COLLATE NOCASE,
    SpPdQty      REAL DEFAULT 0,
    SpSysQty     REAL DEFAULT 0,
    SpQty        REAL DEFAULT 0,
    SpNote       VARCHAR(255) COLLATE NOCASE,
    PRIMARY KEY (BillCode, SH)
);

-- Operators. UserPassWord and UserDaan hold pbkdf2-sha256$iterations$salt$hash
-- (older rows a plain text), compared by the program, so no NOCASE there.
CREATE TABLE ZlUserInfo (
    UserCode     VARCHAR(10)  COLLATE NOCASE NOT NULL PRIMARY KEY,
    UserName     VARCHAR(20)  COLLATE NOCASE,
    UserPassWord VARCHAR(255),
    UserNote     VARCHAR(255) COLLATE NOCASE,
    UseState     INTEGER DEFAULT 1,
    UserWenTi    VARCHAR(50)  COLLATE NOCASE,
    UserDaan     VARCHAR(255)
);

-- Rights catalogue: main-menu entries (IfForm 1, UpKey 0) and, below the
-- entry of a window, the controls of that window (IfForm 0, UpKey = the
-- entry's MainKey). Every MainKey is larger than its UpKey, so rows read
-- in UpKey order bring each parent before its children.
CREATE TABLE ZlFunModule (
    MainKey      INTEGER NOT NULL PRIMARY KEY,
    UpKey        INTEGER NOT NULL DEFAULT 0,
    ModuleEnName VARCHAR(50)  COLLATE NOCASE,
    ModuleChName VARCHAR(50)  COLLATE NOCASE,
    IfForm       INTEGER NOT NULL DEFAULT 0
);

-- Rights: one copy of every catalogue row per operator. CanPop 1 allowed.
CREATE TABLE ZlUserModule (
    UserCode     VARCHAR(10)  COLLATE NOCASE NOT NULL,
    MainKey      INTEGER NOT NULL,
    UpKey        INTEGER NOT NULL DEFAULT 0,
    ModuleEnName VARCHAR(50)  COLLATE NOCASE,
    ModuleChName VARCHAR(50)  COLLATE NOCASE,
    IfForm       INTEGER NOT NULL DEFAULT 0,
    CanPop       INTEGER NOT NULL DEFAULT 0,
    PRIMARY KEY (UserCode, MainKey)
);

-- The own company, one row.
CREATE TABLE ZlCompany (
    ID           INTEGER PRIMARY KEY AUTOINCREMENT,
    CompanyName  VARCHAR(255) COLLATE NOCASE,
    CompanyMan   VARCHAR(255) COLLATE NOCASE,
    CompanyAddr  VARCHAR(255) COLLATE NOCASE,
    CompanyPhone VARCHAR(255) COLLATE NOCASE,
    CompanyEMail VARCHAR(255) COLLATE NOCASE,
    CompanyNote  VARCHAR(255) COLLATE NOCASE,
    CompanyUrl   VARCHAR(255) COLLATE NOCASE,
    CompanyFax   VARCHAR(255) COLLATE NOCASE,
    CompanyYB    VARCHAR(255) COLLATE NOCASE
);

-- Stock-out bill print templates: Reports/<ReportName>.html
CREATE TABLE ZlReport (
    ID           INTEGER PRIMARY KEY AUTOINCREMENT,
    ReportName   VARCHAR(255) COLLATE NOCASE
);

-- Opening receivables (BillType 1) and payables (BillType 2) per partner.
-- No window writes it. Kept minimal so that the report datasets declared
-- on it can open.
CREATE TABLE ZlInitMoney (
    ID           INTEGER PRIMARY KEY AUTOINCREMENT,
    BillType     INTEGER,
    UnitCode     VARCHAR(255) COLLATE NOCASE,
    TheUnit      VARCHAR(255) COLLATE NOCASE,
    InitMoney    REAL DEFAULT 0,
    OperMan      VARCHAR(255) COLLATE NOCASE,
    InputDate    TEXT
);

-- Receipt bills. No window writes it. Kept minimal so that the receipt
-- report dataset can open.
CREATE TABLE SXSK (
    BillCode     VARCHAR(255) COLLATE NOCASE NOT NULL PRIMARY KEY,
    dDate        TEXT,
    SXMan        VARCHAR(255) COLLATE NOCASE,
    UnitCode     VARCHAR(255) COLLATE NOCASE,
    TheUnit      VARCHAR(255) COLLATE NOCASE,
    SKMoney      REAL DEFAULT 0,
    SKNote       VARCHAR(255) COLLATE NOCASE,
    IsSH         INTEGER DEFAULT 0,
    OperMan      VARCHAR(255) COLLATE NOCASE,
    InputDate    TEXT,
    LastDate     TEXT
);

-- Indexes. The keys above already index the codes, SXCH_2 and KCPD_2 by
-- (BillCode, SH), which also serves lookups by BillCode alone.
CREATE INDEX ix_zlspinfo_spclass ON ZlSpInfo (SpClass);
CREATE INDEX ix_zlspclass_parentid ON ZlSpClass (ParentID);
CREATE INDEX ix_sxch_billtype_ddate ON SXCH (BillType, dDate);
CREATE INDEX ix_sxch_2_spcode ON SXCH_2 (SpCode);
CREATE INDEX ix_kcpd_ddate ON KCPD (dDate);
CREATE INDEX ix_kcpd_2_spcode ON KCPD_2 (SpCode);

-- The statistics and line queries. Bills are found by kind and date through
-- ix_sxch_billtype_ddate and their lines by bill number through the key of
-- SXCH_2; a partner filter finds the partner's bills directly.
CREATE INDEX ix_sxch_unitcode ON SXCH (UnitCode);
-- The receivables statement takes bills of every kind by date alone, which
-- the (BillType, dDate) index cannot serve without reading every bill.
CREATE INDEX ix_sxch_ddate ON SXCH (dDate);
