#include "data/tdm.h"

#include "data/connection.h"

Tdm *dm = nullptr;

Tdm::Tdm(QObject *parent)
    : QObject(parent)
{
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
    dsQryCountNotGet = addDataset(QStringLiteral("dsQryCountNotGet"),
                                  QStringLiteral("*, (YsMoney - GetedMoney) AS NoGet"), QStringLiteral("SXCH"));
    dsQrySXCHDetail = addDataset(QStringLiteral("dsQrySXCHDetail"), QString(), QString());
    ADO_Pop = addDataset(QStringLiteral("ADO_Pop"), QString(), QString());
    ADOQUer = addDataset(QStringLiteral("ADOQUer"), QString(), QString());
    dsQryDaySale = addDataset(QStringLiteral("dsQryDaySale"), QString(), QString());
    dsQryMonthSale = addDataset(QStringLiteral("dsQryMonthSale"), QString(), QString());
    dsQryYearSale = addDataset(QStringLiteral("dsQryYearSale"), QString(), QString());
    dsQryUser = addDataset(QStringLiteral("dsQryUser"), QStringLiteral("*"), QStringLiteral("ZlUserInfo"));
    dsQryYsMoney = addDataset(QStringLiteral("dsQryYsMoney"), QStringLiteral("*"), QStringLiteral("ZlInitMoney"));
    dsQryYsMoney->query().where(QStringLiteral("BillType = 1"));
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
    closeConnection();
    if (dm == this)
        dm = nullptr;
}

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
    return m_connectionName.isEmpty() ? QSqlDatabase() : QSqlDatabase::database(m_connectionName, false);
}

bool Tdm::isConnected() const
{
    return ADOCon().isOpen();
}

const SqlDialect &Tdm::dialect() const
{
    const QSqlDatabase db = ADOCon();
    return SqlDialect::forDriver(db.isValid() ? db.driverName() : QStringLiteral("QSQLITE"));
}

void Tdm::useConnection(const QString &connectionName)
{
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
        ds->setDatabase(QSqlDatabase());
    }
    if (!m_connectionName.isEmpty())
        Connections::remove(m_connectionName);
    m_connectionName.clear();
}
