-- Catalogue of account sets (data/MultiDB.db), SQLite flavour.
-- DBName is the set's file name without .db, unique without regard to case.
-- DBData is the creation time as text 'yyyy-MM-dd HH:mm:ss'.
-- DBPwd holds pbkdf2-sha256$iterations$salt$hash (older rows a plain text).
CREATE TABLE MultiDBTable (
    DBName       VARCHAR(50)  COLLATE NOCASE NOT NULL PRIMARY KEY,
    DBData       VARCHAR(50),
    DBPwd        VARCHAR(255),
    DBNote       VARCHAR(255) COLLATE NOCASE
);
