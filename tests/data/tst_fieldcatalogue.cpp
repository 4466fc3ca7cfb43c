// The field catalogue against the schema it is written from, on both back
// ends: every column of every table, its kind and its text width, so the
// two cannot drift apart.
#include <QHash>
#include <QRegularExpression>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>

#include "data/dberror.h"
#include "data/fieldcatalogue.h"
#include "support/testdb.h"

// Creates a fresh database on each engine, reads the column types back from the engine's own
// system tables and compares them with FieldCatalogue. Both sides are reduced to a hash from
// lower-case "table.column" to a short text made by describe(), so compare() needs only string
// equality. The SQLite run folds kinds that its column types can't tell apart; the PostgreSQL run
// keeps them separate. The last test checks lookup by name and the width limit without a database.
class TestFieldCatalogue : public QObject
{
    Q_OBJECT

private slots:
    void matchesSqliteSchema();
    void matchesPostgresSchema();
    void lookupAndFit();

private:
    // "table.column" (lower case) -> "kind width" as the catalogue has it.
    static QHash<QString, QString> catalogue(bool booleansAsIntegers);
    static QString describe(FieldKind kind, int width);
    static void compare(const QHash<QString, QString> &schema, const QHash<QString, QString> &catalogue);
};

// Schema and catalogue both pass through here, so a text column of width 50 reads "text 50" on
// either side. Kinds other than text are described with width 0 by the schema readers, so their
// catalogue width must be 0 too.
QString TestFieldCatalogue::describe(FieldKind kind, int width)
{
    // Indexed by the enum's value: the order must follow FieldKind, and a new kind needs an entry
    // here or the lookup runs past the end.
    static const char *const Names[] = {"text", "number", "integer", "boolean", "date", "datetime"};
    return QString::fromLatin1(Names[int(kind)]) + QStringLiteral(" %1").arg(width);
}

QHash<QString, QString> TestFieldCatalogue::catalogue(bool booleansAsIntegers)
{
    QHash<QString, QString> out;
    for (const FieldInfo &f : FieldCatalogue::all()) {
        FieldKind kind = f.kind;
        // SQLite keeps flags, dates and times as INTEGER and TEXT.
        if (booleansAsIntegers && kind == FieldKind::Boolean)
            kind = FieldKind::Integer;
        // A TEXT column doesn't say whether it holds a day or a timestamp, so both become Date,
        // the kind matchesSqliteSchema() gives to TEXT.
        if (booleansAsIntegers && (kind == FieldKind::Date || kind == FieldKind::DateTime))
            kind = FieldKind::Date;
        out.insert(QStringLiteral("%1.%2").arg(QLatin1String(f.table), QLatin1String(f.column)).toLower(),
                   describe(kind, f.width));
    }
    return out;
}

void TestFieldCatalogue::compare(const QHash<QString, QString> &schema, const QHash<QString, QString> &cat)
{
    // Differences are gathered in both directions and reported together, so one run lists all
    // columns to correct.
    QStringList faults;
    for (auto it = schema.cbegin(); it != schema.cend(); ++it) {
        if (!cat.contains(it.key()))
            faults << it.key() + " missing from the catalogue";
        else if (cat.value(it.key()) != it.value())
            faults << it.key() + ": schema " + it.value() + ", catalogue " + cat.value(it.key());
    }
    for (auto it = cat.cbegin(); it != cat.cend(); ++it)
        if (!schema.contains(it.key()))
            faults << it.key() + " not in the schema";
    // QHash has no fixed order; sorting keeps the report the same from run to run.
    faults.sort();
    // On failure this returns from compare() alone, not from the calling test, so the callers make
    // it their last step.
    QVERIFY2(faults.isEmpty(), qPrintable(faults.join('\n')));
}

void TestFieldCatalogue::matchesSqliteSchema()
{
    // Declared before the connection so that the directory outlives it; its destructor deletes the
    // database file.
    QTemporaryDir dir;
    QSqlDatabase db = TestDb::createSqlite("lite", dir.filePath("schema.db"), false);
    QHash<QString, QString> schema;
    {
        QSqlQuery tables = Sql::exec(db, "SELECT name FROM sqlite_master WHERE type = 'table' AND name NOT LIKE 'sqlite_%'");
        // Captures the declared length, so VARCHAR(50) becomes "text 50".
        static const QRegularExpression Varchar(R"(^VARCHAR\((\d+)\))", QRegularExpression::CaseInsensitiveOption);
        while (tables.next()) {
            const QString table = tables.value(0).toString();
            QSqlQuery cols = Sql::exec(db, QStringLiteral("PRAGMA table_info(%1)").arg(table));
            while (cols.next()) {
                const QString type = cols.value(2).toString().toUpper();
                QString d;
                if (const auto m = Varchar.match(type); m.hasMatch())
                    d = describe(FieldKind::Text, m.captured(1).toInt());
                else if (type == "REAL")
                    d = describe(FieldKind::Number, 0);
                else if (type == "INTEGER")
                    d = describe(FieldKind::Integer, 0);
                else if (type == "TEXT")
                    d = describe(FieldKind::Date, 0);
                else
                    d = "unexpected type " + type;
                // An unknown type is stored as a message that matches no catalogue entry, so
                // compare() reports it instead of passing over the column.
                schema.insert((table + '.' + cols.value(1).toString()).toLower(), d);
            }
        }
    }
    // The queries have ended with the block above. The handle must be cleared too before the
    // connection is removed, or Qt warns that it is still in use.
    db.close();
    db = QSqlDatabase();
    QSqlDatabase::removeDatabase("lite");
    compare(schema, catalogue(true));
}

void TestFieldCatalogue::matchesPostgresSchema()
{
    VANTREL_REQUIRE_PG();
    const QString name = TestDb::uniqueName("catalogue");
    QHash<QString, QString> schema;
    {
        QSqlDatabase db = TestDb::createPostgres("pg", name, false);
        // The join keeps views out, since information_schema.columns lists their columns as well.
        // The maximum length is NULL for types without one and is read just for character varying.
        QSqlQuery cols = Sql::exec(db,
                                   "SELECT c.table_name, c.column_name, c.data_type, c.character_maximum_length "
                                   "FROM information_schema.columns c JOIN information_schema.tables t "
                                   "ON t.table_schema = c.table_schema AND t.table_name = c.table_name "
                                   "WHERE c.table_schema = 'public' AND t.table_type = 'BASE TABLE'");
        while (cols.next()) {
            const QString type = cols.value(2).toString();
            QString d;
            if (type == "character varying")
                d = describe(FieldKind::Text, cols.value(3).toInt());
            else if (type == "numeric")
                d = describe(FieldKind::Number, 0);
            else if (type == "integer")
                d = describe(FieldKind::Integer, 0);
            else if (type == "boolean")
                d = describe(FieldKind::Boolean, 0);
            else if (type == "date")
                d = describe(FieldKind::Date, 0);
            else if (type.startsWith("timestamp"))
                d = describe(FieldKind::DateTime, 0);
            else
                d = "unexpected type " + type;
            schema.insert((cols.value(0).toString() + '.' + cols.value(1).toString()).toLower(), d);
        }
        db.close();
    }
    // The handle and query went out of scope with the block. PostgreSQL refuses to drop a database
    // that still has sessions, so the connection goes before dropPostgres().
    QSqlDatabase::removeDatabase("pg");
    TestDb::dropPostgres(name);
    compare(schema, catalogue(false));
}

void TestFieldCatalogue::lookupAndFit()
{
    QCOMPARE(FieldCatalogue::width("zlspinfo", "SPNAME"), 50);
    // Zero is the answer for a column that isn't text and for an unknown column alike, so it can't
    // be used to test whether a column exists.
    QCOMPARE(FieldCatalogue::width("ZlSpInfo", "SpPrice"), 0);
    QCOMPARE(FieldCatalogue::width("ZlSpInfo", "NoSuchColumn"), 0);
    // The width is 20: twenty characters are the longest that fit, and twenty-one are refused.
    QVERIFY(FieldCatalogue::fits("ZlSpInfo", "IMCode", QString(20, 'A')));
    QVERIFY(!FieldCatalogue::fits("ZlSpInfo", "IMCode", QString(21, 'A')));
    // Characters, as the databases count them: Chinese and astral ones once.
    QVERIFY(FieldCatalogue::fits("ZlSpInfo", "IMCode", QString(20, QChar(u'货'))));
    // This character takes two UTF-16 units, so the string has a size() of 40 and yet counts as 20
    // characters.
    QVERIFY(FieldCatalogue::fits("ZlSpInfo", "IMCode", QString::fromUcs4(U"𠀀").repeated(20)));
}

QTEST_GUILESS_MAIN(TestFieldCatalogue)
#include "tst_fieldcatalogue.moc"
