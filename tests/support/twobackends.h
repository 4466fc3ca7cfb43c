#pragma once

#include <functional>
#include <memory>

#include <QSqlDatabase>
#include <QString>
#include <QTemporaryDir>

#include "data/dialect.h"

class Tdm;

namespace TestDb {

// One account set on SQLite and one on PostgreSQL for a test class whose
// functions run once per back end (a global data column "backend"):
//
//   initTestCase_data()  TwoBackends::addRows();
//   initTestCase()       m_sets.create(fill);          // fill runs on each set
//   init()               VANTREL_USE_BACKEND(m_sets);  // skips (or fails) without a server
//   in a test            m_sets.db(), m_sets.dialect(), m_sets.isPostgres()
//
// A class where only some functions run on both back ends calls addRows() in
// those functions' _data and select(backend) after QFETCH instead.
//
// The PostgreSQL database is dropped and both connections removed when the
// fixture is destroyed.
class TwoBackends
{
public:
    using Fill = std::function<void(const QSqlDatabase &)>;

    // 'tag' names the connections and the database; 'seed' adds the shipped rows.
    explicit TwoBackends(const QString &tag, bool seed = true);
    ~TwoBackends();
    TwoBackends(const TwoBackends &) = delete;
    TwoBackends &operator=(const TwoBackends &) = delete;

    // The global data rows "sqlite" and "postgresql".
    static void addRows();

    // Creates the SQLite set, and the PostgreSQL set when a server answers.
    void create(const Fill &fill = {});

    // Picks the back end of the current global row. False when it cannot be
    // used; the test has then been marked skipped (or failed under
    // REQUIRE_POSTGRES=1) and must return.
    bool select();
    // The same for a test whose own data rows (addRows in its _data
    // function) name the back end.
    bool select(const QString &backend);

    bool isPostgres() const { return m_postgres; }
    QString backend() const;
    QSqlDatabase db() const;
    const SqlDialect &dialect() const;
    QString connectionName() const;
    QString connectionName(bool postgres) const;
    bool hasPostgres() const { return !m_pgName.isEmpty(); }

    // Makes the program's data module `dm` the one on the current set; each
    // is made on first use and lives as long as the fixture. It works on
    // the set's connection, or on one of its own (the program's view of the
    // data apart from what the test reads and writes).
    enum class ModuleConnection { Shared, Own };
    Tdm &useDataModule(ModuleConnection connection = ModuleConnection::Shared);

    // Opens a further connection 'name' to the current set, for an object
    // that owns its connection (a data module).
    QSqlDatabase openConnection(const QString &name) const;

    // A second connection to the current set, as another workstation has
    // one: opened on first use, closed with the fixture.
    QSqlDatabase workstation() const;

    QString sqlitePath() const;
    QString postgresName() const { return m_pgName; }

private:
    QString m_tag;
    bool m_seed;
    bool m_postgres = false;
    QString m_pgName;
    QTemporaryDir m_dir;
    std::unique_ptr<Tdm> m_modules[2];
};

} // namespace TestDb

// In init(): selects the back end of the current row or leaves the test.
#define VANTREL_USE_BACKEND(fixture)                                                  \
    do {                                                                              \
        if (!(fixture).select())                                                      \
            return;                                                                   \
    } while (false)
