-- Brings the code keys of a server account set made from an earlier
-- schema.sql to the current one. Earlier sets indexed lower(code) under the
-- database's collation, which also folds full-width letters; the program now
-- compares codes on lower(code COLLATE "C"), which folds A-Z alone, and
-- without these indexes every lookup, join and numbering by code reads the
-- whole table (right, but slow). Run it once per set, in one transaction, as
-- the login that owns the tables:
--   psql -h SERVER -U vantrel -d SET -v ON_ERROR_STOP=1 -1 -f sql/postgresql/upgrade-keys.sql
-- Running it again does no harm. Each index is built while the table is
-- locked for writing, so run it when no one is saving.
DROP INDEX IF EXISTS ix_sxch_lower_unitcode;
DROP INDEX IF EXISTS ix_sxch_2_lower_spcode;
DROP INDEX IF EXISTS ux_zlspinfo_spcode;
DROP INDEX IF EXISTS ux_zlcustom_cuscode;
DROP INDEX IF EXISTS ux_zlemployee_empcode;
DROP INDEX IF EXISTS ux_sxch_billcode;
DROP INDEX IF EXISTS ux_sxch_2_billcode_sh;
DROP INDEX IF EXISTS ux_kcpd_billcode;
DROP INDEX IF EXISTS ux_kcpd_2_billcode_sh;
DROP INDEX IF EXISTS ux_zluserinfo_usercode;
DROP INDEX IF EXISTS ux_zlusermodule_usercode_mainkey;
DROP INDEX IF EXISTS ux_sxsk_billcode;
CREATE INDEX ix_sxch_lower_unitcode ON SXCH (lower(UnitCode COLLATE "C"));
CREATE INDEX ix_sxch_2_lower_spcode ON SXCH_2 (lower(SpCode COLLATE "C"));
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
