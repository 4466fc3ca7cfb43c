/*
 * Keeps a pair of account sets alive for a test class and routes each accessor to one of them
 * through a single flag, m_postgres. create() builds the sets, select() then sets the flag, and
 * db(), dialect(), useDataModule() and the connection helpers follow it from there. Connection
 * names are derived from the tag and that flag, so the destructor can rebuild them without a list.
 */
#include "support/twobackends.h"

#include <QTest>

#include "data/connection.h"
#include "data/tdm.h"
#include "support/testdb.h"

namespace TestDb {

namespace {
const QString WorkstationSuffix = QStringLiteral("-workstation");
}

TwoBackends::TwoBackends(const QString &tag, bool seed)
    : m_tag(tag)
    , m_seed(seed)
{
}

TwoBackends::~TwoBackends()
{
    // Modules go before the connections they work on; left to member destruction, they would
    // outlive them, since members are destroyed after this body.
    for (std::unique_ptr<Tdm> &module : m_modules)
        module.reset();
    for (const bool postgres : {false, true}) {
        Connections::remove(connectionName(postgres) + WorkstationSuffix);
        Connections::remove(connectionName(postgres));
    }
    // Comes last because PostgreSQL by default refuses to drop a database that still has sessions.
    if (!m_pgName.isEmpty())
        dropPostgres(m_pgName);
}

void TwoBackends::addRows()
{
    QTest::addColumn<QString>("backend");
    QTest::newRow("sqlite") << QStringLiteral("sqlite");
    QTest::newRow("postgresql") << QStringLiteral("postgresql");
}

void TwoBackends::create(const Fill &fill)
{
    const QSqlDatabase lite = createSqlite(connectionName(false), sqlitePath(), m_seed);
    if (fill)
        fill(lite);
    if (postgresAvailable()) {
        // Recorded before creation, so the destructor attempts the drop even if createPostgres()
        // or fill throws.
        m_pgName = uniqueName(m_tag);
        const QSqlDatabase pg = createPostgres(connectionName(true), m_pgName, m_seed);
        if (fill)
            fill(pg);
    }
}

bool TwoBackends::select()
{
    QFETCH_GLOBAL(QString, backend);
    return select(backend);
}

bool TwoBackends::select(const QString &backend)
{
    // Any name other than "postgresql" selects SQLite.
    m_postgres = backend == QLatin1String("postgresql");
    if (!m_postgres)
        return true;
    QString why;
    if (!postgresAvailable(&why)) {
        // Calls the functions behind QFAIL and QSKIP, because those macros contain a bare return,
        // which a bool function cannot use.
        if (postgresRequired())
            QTest::qFail(qPrintable(QStringLiteral("PostgreSQL required: ") + why), __FILE__, __LINE__);
        else
            QTest::qSkip(qPrintable(QStringLiteral("PostgreSQL not available: ") + why), __FILE__, __LINE__);
        return false;
    }
    // Reached when create() has not run, or when the server began answering only after it.
    if (m_pgName.isEmpty()) {
        QTest::qFail("the PostgreSQL account set was not created", __FILE__, __LINE__);
        return false;
    }
    return true;
}

QString TwoBackends::backend() const
{
    return m_postgres ? QStringLiteral("postgresql") : QStringLiteral("sqlite");
}

QSqlDatabase TwoBackends::db() const
{
    return QSqlDatabase::database(connectionName());
}

const SqlDialect &TwoBackends::dialect() const
{
    return m_postgres ? SqlDialect::postgresql() : SqlDialect::sqlite();
}

QString TwoBackends::connectionName() const
{
    return connectionName(m_postgres);
}

QString TwoBackends::connectionName(bool postgres) const
{
    // Tag "stock" gives "stock-lite" and "stock-pg"; the second connection to the latter is
    // "stock-pg-workstation".
    return m_tag + (postgres ? QStringLiteral("-pg") : QStringLiteral("-lite"));
}

Tdm &TwoBackends::useDataModule(ModuleConnection connection)
{
    // One slot per back end. The connection argument counts only on the call that fills the slot;
    // later calls return the existing module whatever they pass.
    std::unique_ptr<Tdm> &module = m_modules[m_postgres ? 1 : 0];
    if (!module) {
        QString name = connectionName();
        if (connection == ModuleConnection::Own) {
            name += QStringLiteral("-dm");
            openConnection(name);
        }
        module = std::make_unique<Tdm>();
        module->useConnection(name);
    }
    // Set on every call, so after select() switches back ends, dm still points at the former
    // module until this runs again.
    dm = module.get();
    return *module;
}

QSqlDatabase TwoBackends::openConnection(const QString &name) const
{
    if (!m_postgres)
        return Connections::openSqlite(name, sqlitePath());
    const PgLogin pg = pgLogin();
    return Connections::openPostgres(name, {pg.host, pg.port, pg.user, QString()}, m_pgName);
}

QSqlDatabase TwoBackends::workstation() const
{
    const QString name = connectionName() + WorkstationSuffix;
    return QSqlDatabase::contains(name) ? QSqlDatabase::database(name) : openConnection(name);
}

QString TwoBackends::sqlitePath() const
{
    return m_dir.filePath(m_tag + QStringLiteral(".db"));
}

} // namespace TestDb
