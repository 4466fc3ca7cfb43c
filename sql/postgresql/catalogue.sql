-- Catalogue of account sets (server database MutilDB), PostgreSQL flavour.
-- DBName is the set's database name, unique without regard to ASCII case.
-- DBData is the creation time as text 'yyyy-MM-dd HH:mm:ss'.
-- DBPwd holds pbkdf2-sha256$iterations$salt$hash (older rows a plain text).
CREATE TABLE MultiDBTable (
    DBName       VARCHAR(50) NOT NULL PRIMARY KEY,
    DBData       VARCHAR(50),
    DBPwd        VARCHAR(255),
    DBNote       VARCHAR(255)
);

CREATE UNIQUE INDEX ux_multidbtable_dbname ON MultiDBTable (lower(DBName COLLATE "C"));
