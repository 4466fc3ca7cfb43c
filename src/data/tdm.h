#pragma once

#include <functional>

#include <QDate>
#include <QObject>
#include <QSqlDatabase>

class QThread;

#include "common/money.h"
#include "data/dialect.h"
#include "data/rights.h"
#include "data/shareddataset.h"

// The data module: the one door to the open account set. It owns the
// connection, the datasets that windows share, and the data services.
class Tdm : public QObject
{
    Q_OBJECT

public:
    static inline const QString ConnectionName = QStringLiteral("ADOCon");

    // What the start-up does after DataModuleCreate().
    enum class CreateResult {
        Connected,        // connected and settings loaded: go on with the login
        SingleUserFailed, // message shown: end the program
        NetworkedFailed,  // message shown: show the server configuration dialog, then end
        UnknownMode,      // DBType is neither 326 nor 929; message shown: end the program
    };

    // Shipped defaults of installation settings.
    static inline const QString DefaultLookupHost = QString(); // not configured
    static constexpr int LookupTimeoutMs = 15000;

    static inline const QString MissingFileText =
        QStringLiteral("账套文件不存在，不能启动应用程序！请您与软件开发商联系");
    static inline const QString RemoteServerFailedText =
        QStringLiteral("连接到远程服务器失败，请正确配置服务器信息。");
    static inline const QString PreparingLoginText = QStringLiteral("正在准备登陆指定账套...");

    explicit Tdm(QObject *parent = nullptr);
    ~Tdm() override;

    // Sets AppPath and HelpFileName, opens the account set named by CurDBName
    // in the mode DBType names, and loads the settings. Failures are shown
    // under "错误提示"; the result tells the start-up how to go on.
    CreateResult DataModuleCreate();

    // Opens data/<trimmed CurDBName>.db in the program folder. Throws DbError.
    void ConnToAccess();
    // Opens the PostgreSQL database CurDBName on the server of section
    // Servercfg, looking the address up when LinkFlag is not 1. Throws
    // DbError with the remote-server text.
    void ConnToMSSQL2000();
    // Statements on the server connection run without a time limit.
    void SetDBTimeOut();

    // Loads the company data and the settings into vars(); tests may put
    // another loader in place with setInitVarFunction().
    void InitVar();
    static void setInitVarFunction(std::function<void(Tdm &)> function);

    // Compacts the single-user account-set file (VACUUM); no file is moved
    // or deleted. False when the file is missing or the compaction failed
    // (the error is then shown). Closes the shared datasets first.
    bool CompressDB(const QString &fileName);

    // The vendor support address of the missing-file message: [SysSet]
    // SupportAddress of the settings file, or the shipped default.
    static QString supportAddress();

    // Data services on the account-set connection (see DataServices).
    QString GetAutoCode(const QString &table, const QString &column, const QString &prefix);
    QString GetBillCode(const QString &table, const QString &column, const QString &prefix);
    bool CheckStock(const QString &spCode, Money quantity);
    Money GetCosPrice(const QString &spCode);
    QString GetSpField(const QString &spCode, const QString &column);
    bool HaveValue(const QString &table, const QString &column, const QString &value);

    // Stores a new bill under a freshly drawn number, inside the caller's
    // open transaction (see BillNumberDrawer: other savers of the prefix
    // wait until it ends). Returns the number.
    QString insertWithBillCode(const QString &table, const QString &column, const QString &prefix,
                               const std::function<void(const QString &code)> &insertRows);

    // Today's date for bill numbers; tests install a fixed clock.
    QDate today() const;
    void setClock(std::function<QDate()> clock);

    // The logged-in operator's rights (vars().LoginUserCode): main-menu rows
    // and the rows of one window kind. Throw DbError.
    QList<Rights::Row> menuRights();
    QList<Rights::Row> moduleRights(const QString &moduleName);

    // The account-set connection.
    QSqlDatabase ADOCon() const;
    bool isConnected() const;
    // The dialect of the open connection (SQLite when none is open).
    const SqlDialect &dialect() const;

    // Binds the module (and every dataset) to an already open connection
    // registered under 'connectionName'; the module takes it over.
    void useConnection(const QString &connectionName);
    void closeConnection();

    // The shared datasets, under the names the windows know them by.
    SharedDataset *dsQryZlEmployee;
    SharedDataset *dsQryZlCustom;
    SharedDataset *dsQrySp;
    SharedDataset *dsQrySXCH1;
    SharedDataset *dsQrySpClass;
    SharedDataset *dsQryCountNotGet;
    SharedDataset *dsQrySXCHDetail;
    SharedDataset *ADO_Pop;
    SharedDataset *ADOQUer;
    SharedDataset *dsQryDaySale;
    SharedDataset *dsQryMonthSale;
    SharedDataset *dsQryYearSale;
    SharedDataset *dsQryUser;
    SharedDataset *dsQryYsMoney;
    SharedDataset *dsQryYsSum;
    SharedDataset *dsQryYfSum;
    SharedDataset *dsQrySelectSp;
    SharedDataset *dsQrySXCH2;
    SharedDataset *dsQryKHDetail;
    SharedDataset *dsQryEmpSum;
    SharedDataset *dsSpQtySum;
    SharedDataset *dsQrySXTH;
    SharedDataset *dsQrySXTH2;
    SharedDataset *dsQrySXTHDetail;
    SharedDataset *dsQrySXSK;
    SharedDataset *dsQryViewStock;
    SharedDataset *dsQryInOutDetail;
    SharedDataset *dsQryBase;
    SharedDataset *dsQryShare;
    SharedDataset *dsQryKCPD1;
    SharedDataset *dsQryInOutSum;

    QList<SharedDataset *> datasets() const { return m_datasets; }

    // Pause between attempts to reach a server whose connection was lost.
    static constexpr int ReconnectRetryMs = 3000;

signals:
    // The server connection was lost and has been made usable again. Work
    // also resumes without it: the next unit of work or query reconnects.
    void connectionRestored();

private:
    // A lost server connection was met somewhere (any DbError of that
    // kind): from here on the server is tried in the background until it
    // answers, and the connection is then opened again.
    void connectionLost();
    void tryReconnect();
    void probeDone(bool serverAnswers);

    SharedDataset *addDataset(const QString &name, const QString &columns, const QString &from, int limit = 0);

    QList<SharedDataset *> m_datasets;
    QString m_connectionName;
    std::function<QDate()> m_clock;
    bool m_recovering = false;
    QThread *m_probe = nullptr;
};

// The one data module of the process; null until the start-up creates it.
extern Tdm *dm;
