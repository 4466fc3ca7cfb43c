/*
 * Opens one account set, either a SQLite file or a PostgreSQL database, and binds its connection
 * to every shared dataset and data service. Start-up runs the connect step for vars().DBType first
 * and the settings load second, since the company data comes from the opened set. The connection
 * is kept by name and looked up on each use, so a switch goes through useConnection() and
 * closeConnection(), which keep the datasets in step. Lost server connections are reported through
 * process-wide hooks and retried by a timer and a probe thread, with all recovery state touched
 * only on the module's own thread.
 */
#include "data/tdm.h"

#include <QFileInfo>
#include <QMutex>
#include <QThread>
#include <QTimer>
#include <QSqlError>
#include <QSqlQuery>

#include "common/inifile.h"
#include "common/messages.h"
#include "data/accountsetfiles.h"
#include "data/addresslookup.h"
#include "data/apppaths.h"
#include "data/billnumberdrawer.h"
#include "data/connection.h"
#include "data/dataservices.h"
#include "data/dberror.h"
#include "data/dblog.h"
#include "data/programvars.h"
#include "data/installsettings.h"
#include "data/serverconfig.h"
#include "data/serverlogin.h"
#include "data/syssettings.h"
#include "data/transaction.h"
#include "data/waitindicator.h"

// The constructor does not set this; the code that creates the module assigns it. The destructor
// clears it only when it still points at the module being destroyed.
Tdm *dm = nullptr;

namespace {

// One loader for the whole process, held in a function-local static so that it exists by the time
// of its first use, even from another static initializer.
std::function<void(Tdm &)> &initVarFunction()
{
    static std::function<void(Tdm &)> function;
    return function;
}

// An AppPath already set wins, so the settings file is found in the same folder the rest of the
// program uses; the fallback serves calls made before DataModuleCreate().
QString programFolder()
{
    return vars().AppPath.isEmpty() ? AppPaths::programFolder() : vars().AppPath;
}

// The modules to tell when a lost server connection is met.
QMutex modulesMutex;
QList<Tdm *> modules;

// The mutex is held for the whole walk and is not recursive, so 'tell' must not create or destroy
// a Tdm. In return, no module can finish its destruction while 'tell' is using it.
void forEachModule(const std::function<void(Tdm *)> &tell)
{
    QMutexLocker lock(&modulesMutex);
    for (Tdm *module : std::as_const(modules))
        tell(module);
}

} // namespace

Tdm::Tdm(QObject *parent)
    : QObject(parent)
{
    {
        // Registered before the hooks go in, so an error met from here on already reaches this
        // module.
        QMutexLocker lock(&modulesMutex);
        modules << this;
    }
    // A static initializer runs once per process, so a second module does not install the hooks
    // again. The lambdas capture no module and go through the list instead, which keeps them valid
    // after any single module is gone.
    static const bool hooked = [] {
        setConnectionLostHandler([] {
            // Only posted: the handler runs wherever the error was made.
            forEachModule([](Tdm *module) {
                // Queued with the module as context: the call runs on the module's thread, and Qt
                // drops it if the module is destroyed first.
                QMetaObject::invokeMethod(module, [module] { module->connectionLost(); }, Qt::QueuedConnection);
            });
        });
        setClosedConnectionCheck([] {
            bool closed = false;
            forEachModule([&closed](Tdm *module) {
                // A Qt database connection may be used only from the thread that created it, so
                // modules of other threads are passed over.
                if (module->thread() != QThread::currentThread() || module->m_connectionName.isEmpty())
                    return;
                const QSqlDatabase db = module->ADOCon();
                // Closed means registered but not open; a module without a connection gives an
                // invalid handle and does not count. One closed server connection among the
                // modules is enough for true.
                closed = closed || (db.isValid() && db.driverName() == QLatin1String("QPSQL") && !db.isOpen());
            });
            return closed;
        });
        return true;
    }();
    Q_UNUSED(hooked);
    setObjectName(QStringLiteral("dm"));
    // The base queries of the shared datasets; windows add their conditions.
    // Row limits are kept, with an order so the newest bills and the lowest
    // product codes come first.
    dsQryZlEmployee = addDataset(QStringLiteral("dsQryZlEmployee"), QStringLiteral("*"), QStringLiteral("ZlEmployee"));
    dsQryZlCustom = addDataset(QStringLiteral("dsQryZlCustom"), QStringLiteral("*"), QStringLiteral("ZlCustom"));
    dsQrySp = addDataset(QStringLiteral("dsQrySp"), QStringLiteral("*"), QStringLiteral("ZlSpInfo"), 50);
    dsQrySp->query().orderBy(QStringLiteral("SpCode"));
    dsQrySXCH1 = addDataset(QStringLiteral("dsQrySXCH1"), QStringLiteral("*"), QStringLiteral("SXCH"), 20);
    dsQrySXCH1->query().orderBy(QStringLiteral("dDate DESC, BillCode DESC"));
    dsQrySpClass = addDataset(QStringLiteral("dsQrySpClass"), QStringLiteral("*"), QStringLiteral("ZlSpClass"));
    // NoGet is worked out by the database: YsMoney 100 with GetedMoney 30 gives 70.
    dsQryCountNotGet = addDataset(QStringLiteral("dsQryCountNotGet"),
                                  QStringLiteral("*, (YsMoney - GetedMoney) AS NoGet"), QStringLiteral("SXCH"));
    // Datasets added with empty texts have no base query; the window using one has to supply the
    // whole statement.
    dsQrySXCHDetail = addDataset(QStringLiteral("dsQrySXCHDetail"), QString(), QString());
    ADO_Pop = addDataset(QStringLiteral("ADO_Pop"), QString(), QString());
    ADOQUer = addDataset(QStringLiteral("ADOQUer"), QString(), QString());
    dsQryDaySale = addDataset(QStringLiteral("dsQryDaySale"), QString(), QString());
    dsQryMonthSale = addDataset(QStringLiteral("dsQryMonthSale"), QString(), QString());
    dsQryYearSale = addDataset(QStringLiteral("dsQryYearSale"), QString(), QString());
    dsQryUser = addDataset(QStringLiteral("dsQryUser"), QStringLiteral("*"), QStringLiteral("ZlUserInfo"));
    dsQryYsMoney = addDataset(QStringLiteral("dsQryYsMoney"), QStringLiteral("*"), QStringLiteral("ZlInitMoney"));
    // Part of the base query, so the conditions windows add narrow the rows of BillType 1 further.
    dsQryYsMoney->query().fixedWhere(QStringLiteral("BillType = 1"));
    dsQryYsSum = addDataset(QStringLiteral("dsQryYsSum"), QString(), QString());
    dsQryYfSum = addDataset(QStringLiteral("dsQryYfSum"), QString(), QString());
    dsQrySelectSp = addDataset(QStringLiteral("dsQrySelectSp"), QStringLiteral("*"), QStringLiteral("ZlSpInfo"));
    dsQrySXCH2 = addDataset(QStringLiteral("dsQrySXCH2"), QStringLiteral("*"), QStringLiteral("SXCH_2"));
    dsQryKHDetail = addDataset(QStringLiteral("dsQryKHDetail"), QString(), QString());
    dsQryEmpSum = addDataset(QStringLiteral("dsQryEmpSum"), QString(), QString());
    dsSpQtySum = addDataset(QStringLiteral("dsSpQtySum"), QString(), QString());
    dsQrySXTH = addDataset(QStringLiteral("dsQrySXTH"), QStringLiteral("*"), QStringLiteral("SXCH"));
    dsQrySXTH2 = addDataset(QStringLiteral("dsQrySXTH2"), QStringLiteral("*"), QStringLiteral("SXCH_2"));
    dsQrySXTHDetail = addDataset(QStringLiteral("dsQrySXTHDetail"), QString(), QString());
    dsQrySXSK = addDataset(QStringLiteral("dsQrySXSK"), QStringLiteral("*"), QStringLiteral("SXSK"));
    dsQryViewStock = addDataset(QStringLiteral("dsQryViewStock"), QString(), QString());
    dsQryInOutDetail = addDataset(QStringLiteral("dsQryInOutDetail"), QString(), QString());
    dsQryBase = addDataset(QStringLiteral("dsQryBase"), QString(), QString());
    dsQryShare = addDataset(QStringLiteral("dsQryShare"), QString(), QString());
    dsQryKCPD1 = addDataset(QStringLiteral("dsQryKCPD1"), QStringLiteral("*"), QStringLiteral("KCPD"));
    dsQryInOutSum = addDataset(QStringLiteral("dsQryInOutSum"), QString(), QString());
}

Tdm::~Tdm()
{
    {
        // Leaves the list first, so no further lost-connection call is posted to a module that is
        // being taken down.
        QMutexLocker lock(&modulesMutex);
        modules.removeAll(this);
    }
    if (m_probe) {
        // The probe thread's function uses 'this', so the module must outlive it. This can block
        // for as long as the connection attempt takes.
        m_probe->wait();
        delete m_probe;
    }
    // Runs while the datasets still exist; they are children and are deleted later, by the QObject
    // destructor.
    closeConnection();
    if (dm == this)
        dm = nullptr;
}

// The module owns the dataset as its QObject parent. The list entry is what makes useConnection()
// and closeConnection() reach it, so a dataset created any other way would miss connection
// changes.
SharedDataset *Tdm::addDataset(const QString &name, const QString &columns, const QString &from, int limit)
{
    auto *ds = new SharedDataset(name, this);
    if (!from.isEmpty())
        ds->query().select(columns).from(from).limit(limit);
    m_datasets << ds;
    return ds;
}

QSqlDatabase Tdm::ADOCon() const
{
    // The 'false' keeps Qt from opening a closed connection as a side effect of looking it up;
    // callers can therefore see that it is closed.
    return m_connectionName.isEmpty() ? QSqlDatabase() : QSqlDatabase::database(m_connectionName, false);
}

bool Tdm::isConnected() const
{
    return ADOCon().isOpen();
}

const SqlDialect &Tdm::dialect() const
{
    const QSqlDatabase db = ADOCon();
    // Asks for validity, not for openness: a server connection that was lost keeps its PostgreSQL
    // dialect while it is down.
    return SqlDialect::forDriver(db.isValid() ? db.driverName() : QStringLiteral("QSQLITE"));
}

void Tdm::useConnection(const QString &connectionName)
{
    // The same name again only rebinds the datasets. Closing here in that case would remove the
    // very connection the caller has just opened under it.
    if (!m_connectionName.isEmpty() && m_connectionName != connectionName)
        closeConnection();
    m_connectionName = connectionName;
    const QSqlDatabase db = ADOCon();
    for (SharedDataset *ds : std::as_const(m_datasets))
        ds->setDatabase(db);
}

void Tdm::closeConnection()
{
    for (SharedDataset *ds : std::as_const(m_datasets)) {
        ds->close();
        // Each dataset gives up its handle before the connection is removed, because Qt requires
        // that no copy is in use at removal.
        ds->setDatabase(QSqlDatabase());
    }
    if (!m_connectionName.isEmpty())
        Connections::remove(m_connectionName);
    m_connectionName.clear();
}

Tdm::CreateResult Tdm::DataModuleCreate()
{
    // Comes before connecting, since the server mode finds its settings file through AppPath.
    // DBType and CurDBName must be set before this call; the settings load below runs too late to
    // supply them.
    vars().AppPath = AppPaths::programFolder();
    vars().HelpFileName = vars().AppPath + AppPaths::HelpFile;

    switch (vars().DBType) {
    case DbTypes::SingleUser:
        try {
            ConnToAccess();
        } catch (const std::exception &e) {
            ShowError(DbLog::textOf(e), Captions::Error);
            return CreateResult::SingleUserFailed;
        }
        break;
    case DbTypes::Networked:
        try {
            ConnToMSSQL2000();
            SetDBTimeOut();
        } catch (const std::exception &e) {
            // SetDBTimeOut() can fail after the connection is already bound, so it is closed here;
            // NetworkedFailed then means that nothing is open.
            closeConnection();
            ShowError(DbLog::textOf(e), Captions::Error);
            return CreateResult::NetworkedFailed;
        }
        break;
    default:
        ShowError(QStringLiteral("设置文件中的 DBType 值 %1 无效（单机版为 326，网络版为 929），不能打开账套。")
                      .arg(vars().DBType),
                  Captions::Error);
        return CreateResult::UnknownMode;
    }

    // Without a connection there is nothing to load; with one, a failure
    // while loading is reported and the login still follows.
    try {
        InitVar();
    } catch (const std::exception &e) {
        ShowError(DbLog::textOf(e), Captions::Error);
    }
    return CreateResult::Connected;
}

QString Tdm::supportAddress()
{
    return InstallSettings::supportAddress().trimmed();
}

void Tdm::ConnToAccess()
{
    const QString name = vars().CurDBName.trimmed();
    // The name and the file are checked before the current connection is closed, so a bad name or
    // a missing file leaves the open account set in use.
    if (!AppPaths::isSafeSetName(name))
        throw DbError(QStringLiteral("账套名称“%1”无效，不能作为文件名使用。").arg(name));
    const QString file = AppPaths::accountSetFile(name);
    if (!QFileInfo(file).isFile())
        throw DbError(MissingFileText + supportAddress() + QStringLiteral("。"));
    closeConnection();
    // Anything but an account set of ours gets one plain answer instead of
    // the driver's text, or a failure at the first window that reads it.
    const QString notOurs = AccountSetFiles::NotAnAccountSetText.arg(file);
    // SQLite opens a zero-byte file as a new, empty database without complaint, so this case is
    // caught before the driver sees it.
    if (QFileInfo(file).size() == 0)
        throw DbError(notOurs);
    QSqlDatabase db;
    try {
        db = Connections::openSqlite(ConnectionName, file);
    } catch (const DbError &e) {
        // The file is examined only after opening failed, to tell a foreign file from other
        // trouble; in the second case the original error goes on unchanged.
        if (AccountSetFiles::check(file) == AccountSetFiles::Outcome::NotAnAccountSet)
            throw DbError(notOurs);
        throw;
    }
    if (!AccountSetFiles::missingColumns(db).isEmpty()) {
        // The local handle is dropped first, as the connection must have no user left when it is
        // removed.
        db = QSqlDatabase();
        Connections::remove(ConnectionName);
        throw DbError(notOurs);
    }
    // The last step, so the datasets are bound only to a file that passed the column check.
    useConnection(ConnectionName);
}

void Tdm::ConnToMSSQL2000()
{
    const IniFile ini(programFolder() + AppPaths::SettingsFileName);
    const ServerConfig cfg = ServerConfig::read(ini, DefaultLookupHost);
    // Declared outside the try block, so it lasts through the handler below but ends before
    // DataModuleCreate() shows the error.
    WaitScope wait(PreparingLoginText);
    try {
        const Connections::ServerLogin login = serverLoginFromConfig(cfg);
        closeConnection();
        Connections::openPostgres(ConnectionName, login, vars().CurDBName.trimmed());
        useConnection(ConnectionName);
    } catch (const std::exception &e) {
        // Covers failures before and after the old connection was closed: whichever step threw,
        // the module ends up without a connection.
        closeConnection();
        throw DbError(RemoteServerFailedText + u'\n' + DbLog::textOf(e));
    }
}

void Tdm::SetDBTimeOut()
{
    const QSqlDatabase db = ADOCon();
    if (!db.isOpen() || dialect().isSQLite())
        return;
    // Not prepared: PostgreSQL cannot prepare SET.
    QSqlQuery q(db);
    // In PostgreSQL a statement_timeout of 0 turns the limit off.
    if (!q.exec(QStringLiteral("SET statement_timeout = 0")))
        throw DbError(QString(), q.lastError());
}

void Tdm::setInitVarFunction(std::function<void(Tdm &)> function)
{
    // Applies to every module; an empty function brings the normal loader back.
    initVarFunction() = std::move(function);
}

void Tdm::InitVar()
{
    if (initVarFunction())
        initVarFunction()(*this);
    else
        SysSettings::initVar(ADOCon());
}

// The open account set is compacted over its own connection, another file over a temporary one.
// SQLite refuses VACUUM inside a transaction, so the caller must not have one open.
bool Tdm::CompressDB(const QString &fileName)
{
    const QFileInfo file(fileName);
    if (!file.isFile())
        return false;
    try {
        QSqlDatabase db = ADOCon();
        // Canonical paths resolve links and relative parts, so the open file is recognised even
        // when it is named differently.
        const bool isOpenFile = db.isOpen() && db.driverName() == QLatin1String("QSQLITE")
            && QFileInfo(db.databaseName()).canonicalFilePath() == file.canonicalFilePath();
        if (isOpenFile) {
            // VACUUM refuses to run while a statement of the connection is
            // still reading; the datasets read their rows when they open and
            // keep no statement, so the open windows keep showing their data.
            Sql::exec(db, QStringLiteral("VACUUM"));
        } else {
            const QString name = QStringLiteral("CompressDB");
            {
                // The inner block ends the life of 'other' before the connection is removed; on an
                // error the handler clears it by hand for the same reason.
                QSqlDatabase other = Connections::openSqlite(name, file.absoluteFilePath());
                try {
                    Sql::exec(other, QStringLiteral("VACUUM"));
                } catch (...) {
                    other = QSqlDatabase();
                    Connections::remove(name);
                    throw;
                }
            }
            Connections::remove(name);
        }
        return true;
    } catch (const std::exception &e) {
        ShowError(DbLog::textOf(e), Captions::Error);
        return false;
    }
}

void Tdm::connectionLost()
{
    const QSqlDatabase db = ADOCon();
    // One outage can raise many errors; the flag lets the first start the retries and ignores the
    // rest until recovery ends.
    if (m_recovering || !db.isValid() || db.driverName() != QLatin1String("QPSQL"))
        return;
    m_recovering = true;
    tryReconnect();
}

void Tdm::tryReconnect()
{
    const QSqlDatabase db = ADOCon();
    // The account set may have been closed or replaced by a SQLite one while the timer ran;
    // recovery then has no purpose and ends.
    if (!db.isValid() || db.driverName() != QLatin1String("QPSQL")) {
        m_recovering = false;
        return;
    }
    // At most one probe at a time; probeDone() clears the pointer and carries on from there.
    if (m_probe)
        return;
    // A unit of work still unwinding keeps its connection until it ends.
    if (Transaction::depth(db) > 0) {
        QTimer::singleShot(ReconnectRetryMs, this, &Tdm::tryReconnect);
        return;
    }
    // Asked from a thread of its own: an unreachable host can take the
    // whole connect time-out to answer, and the windows must not freeze.
    const Connections::Settings settings = Connections::settingsOf(db);
    m_probe = QThread::create([this, settings] {
        const bool answers = Connections::canConnect(settings);
        // Posts the answer back to the module's thread, so m_probe and m_recovering need no lock.
        QMetaObject::invokeMethod(this, [this, answers] { probeDone(answers); }, Qt::QueuedConnection);
    });
    m_probe->start();
}

void Tdm::probeDone(bool serverAnswers)
{
    if (m_probe) {
        // Posting the answer was the thread's last act, so this wait is short; deleting a QThread
        // that still runs would abort the program.
        m_probe->wait();
        delete m_probe;
        m_probe = nullptr;
    }
    QSqlDatabase db = ADOCon();
    if (!db.isValid()) {
        m_recovering = false;
        return;
    }
    // The depth is asked again, since a unit of work may have begun while the probe was out.
    if (serverAnswers && Transaction::depth(db) == 0) {
        // A statement that works means someone reconnected meanwhile; the
        // rows the windows still hold then stay valid.
        QSqlQuery check(db);
        // The order matters: reopening is tried only when the test statement fails, so a working
        // connection is left alone.
        if (check.exec(QStringLiteral("SELECT 1")) || Connections::reopen(db)) {
            m_recovering = false;
            emit connectionRestored();
            return;
        }
    }
    // Reached when the server is silent, a transaction is open or reopening failed. m_recovering
    // stays true, so new errors do not start a second chain of timers.
    QTimer::singleShot(ReconnectRetryMs, this, &Tdm::tryReconnect);
}

QDate Tdm::today() const
{
    // Asked on each call, so a program left running past midnight gets the new date.
    return m_clock ? m_clock() : QDate::currentDate();
}

void Tdm::setClock(std::function<QDate()> clock)
{
    m_clock = std::move(clock);
}

QString Tdm::GetAutoCode(const QString &table, const QString &column, const QString &prefix)
{
    // Like the services below, looks the connection up at call time and so follows a change of
    // account set.
    return DataServices::GetAutoCode(ADOCon(), table, column, prefix);
}

QString Tdm::GetBillCode(const QString &table, const QString &column, const QString &prefix)
{
    return DataServices::GetBillCode(ADOCon(), table, column, prefix, today());
}

bool Tdm::CheckStock(const QString &spCode, Money quantity)
{
    return DataServices::CheckStock(ADOCon(), spCode, quantity);
}

Money Tdm::GetCosPrice(const QString &spCode)
{
    return DataServices::GetCosPrice(ADOCon(), spCode);
}

QString Tdm::GetSpField(const QString &spCode, const QString &column)
{
    return DataServices::GetSpField(ADOCon(), spCode, column);
}

bool Tdm::HaveValue(const QString &table, const QString &column, const QString &value)
{
    return DataServices::HaveValue(ADOCon(), table, column, value);
}

QString Tdm::insertWithBillCode(const QString &table, const QString &column, const QString &prefix,
                                const std::function<void(const QString &code)> &insertRows)
{
    // Takes the date from today(), as GetBillCode() does, so an installed clock governs both ways
    // of numbering.
    BillNumberDrawer drawer(ADOCon(), table, column, prefix, today());
    return drawer.insert(insertRows);
}

QList<Rights::Row> Tdm::menuRights()
{
    // The operator is read from vars() at each call, so after a new login the next call returns
    // that operator's rows.
    return Rights::menuRights(ADOCon(), vars().LoginUserCode);
}

QList<Rights::Row> Tdm::moduleRights(const QString &moduleName)
{
    return Rights::moduleRights(ADOCon(), vars().LoginUserCode, moduleName);
}
