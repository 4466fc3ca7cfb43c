#pragma once

#include <QObject>
#include <QSqlDatabase>

#include "data/dialect.h"
#include "data/shareddataset.h"

// The data module: the one door to the open account set. It owns the
// connection, the datasets that windows share, and the data services.
class Tdm : public QObject
{
    Q_OBJECT

public:
    static inline const QString ConnectionName = QStringLiteral("ADOCon");

    explicit Tdm(QObject *parent = nullptr);
    ~Tdm() override;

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

private:
    SharedDataset *addDataset(const QString &name, const QString &columns, const QString &from, int limit = 0);

    QList<SharedDataset *> m_datasets;
    QString m_connectionName;
};

// The one data module of the process; null until the start-up creates it.
extern Tdm *dm;
