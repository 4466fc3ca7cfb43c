/*
 * Gathers what a report prints, its master row, detail rows, program variables and number masks,
 * into one ReportData. forKind() reads bill kinds from the database by bill number and list kinds
 * from the data module's open datasets, while forModels() takes models the caller supplies. On
 * each path the column names are brought to the spellings of the report kind, because a template's
 * tags are looked up by exact name.
 */
#include "printing/reportsource.h"

#include <QSqlQuery>

#include "data/dberror.h"
#include "data/dialect.h"
#include "data/tdm.h"

namespace ReportSource {

QString sqlBillLines(const SqlDialect &dialect)
{
    // Barcode and brand are null for a line with no matching product. The quoted aliases become
    // the column names of the ReportTable and so the names a template uses.
    return QStringLiteral("SELECT a.SpCode AS \"商品编码\", a.SpName AS \"商品名称\", a.SpKg AS \"规格型号\", "
                          "a.SpDW AS \"单位\", a.SpColor AS \"颜色\", b.SpSn AS \"条码\", b.SpPinPai AS \"品牌\", "
                          "a.SpPrice AS \"单价\", a.SpQty AS \"数量\", a.JK AS \"折扣\", a.JKPrice AS \"折后价\", "
                          "a.SpMoney AS \"金额\", a.SpNote AS \"备注\", a.SH AS \"序号\" "
                          "FROM SXCH_2 a LEFT JOIN ZlSpInfo b ON %1 "
                          "WHERE a.BillCode = :sCode ORDER BY a.SH")
        .arg(dialect.sameText(QStringLiteral("b.SpCode"), QStringLiteral("a.SpCode")));
}

const QString SqlCountLines = QStringLiteral(
    "SELECT SpCode AS \"商品编码\", SpName AS \"商品名称\", SpKg AS \"规格型号\", SpDw AS \"单位\", "
    "SpColor AS \"颜色\", SpPdQty AS \"实际库存\", SpSysQty AS \"系统库存\", SpQty AS \"损溢数量\", "
    "SpNote AS \"备注\", SH AS \"序号\" "
    "FROM KCPD_2 WHERE BillCode = :sCode ORDER BY SH");

namespace {

ReportTable select(const QSqlDatabase &db, const QString &sql, const QString &billCode, const QStringList &columns)
{
    // Each statement passed in has one placeholder, which takes the trimmed bill number.
    QSqlQuery query = Sql::exec(db, sql, {billCode.trimmed()});
    ReportTable table = ReportTable::fromQuery(query);
    table.canonicalize(columns);
    return table;
}

SharedDataset *datasetNamed(Tdm &dm, const QString &name)
{
    for (SharedDataset *ds : dm.datasets())
        if (ds->name() == name)
            return ds;
    return nullptr;
}

ReportVariables variables()
{
    return ReportVariables::fromProgramVars();
}

} // namespace

ReportTable billLines(const QSqlDatabase &db, const QString &billCode)
{
    return select(db, sqlBillLines(SqlDialect::forDriver(db.driverName())), billCode, ReportKinds::billLineColumns());
}

ReportTable countLines(const QSqlDatabase &db, const QString &billCode)
{
    return select(db, SqlCountLines, billCode, ReportKinds::countLineColumns());
}

ReportTable billHeader(const QSqlDatabase &db, const QString &table, const QString &billCode)
{
    // 'table' comes from the fixed kind list, never from input.
    Q_ASSERT(table == u"SXCH" || table == u"KCPD");
    // A table name cannot be a bound parameter, so it goes into the SQL text; the bill number is
    // bound.
    return select(db, QStringLiteral("SELECT * FROM %1 WHERE BillCode = ?").arg(table), billCode,
                  table == u"KCPD" ? ReportKinds::kcpdColumns() : ReportKinds::sxchColumns());
}

ReportData forKind(Tdm &dm, TBillType kind, const QString &billCode)
{
    const ReportKindInfo &info = ReportKinds::info(kind);
    SharedDataset *masterSet = datasetNamed(dm, info.masterDataset);
    ReportData data;
    data.variables = variables();
    data.masks = ReportMasks::fromProgramVars();

    if (info.detailSource != DetailSource::Dataset) {
        QString code = billCode.trimmed();
        // Without a number the current master row decides. If there is no such dataset either, the
        // code stays empty and is queried as it is.
        if (code.isEmpty() && masterSet)
            code = masterSet->field(QStringLiteral("BillCode")).toString().trimmed();
        data.master = billHeader(dm.ADOCon(), info.billTable, code);
        data.detail = info.detailSource == DetailSource::CountLines ? countLines(dm.ADOCon(), code)
                                                                    : billLines(dm.ADOCon(), code);
        return data;
    }

    SharedDataset *detailSet = datasetNamed(dm, info.detailDataset);
    // A dataset that is absent or closed leaves its table without columns or rows, and
    // canonicalize() then changes nothing.
    if (masterSet && masterSet->isOpen())
        data.master = ReportTable::fromModelRow(masterSet, masterSet->currentRow());
    if (detailSet && detailSet->isOpen())
        data.detail = ReportTable::fromModel(detailSet);
    data.master.canonicalize(info.masterColumns);
    data.detail.canonicalize(info.detailColumns);
    return data;
}

ReportData forModels(TBillType kind, QAbstractItemModel *master, int masterRow, QAbstractItemModel *detail)
{
    const ReportKindInfo &info = ReportKinds::info(kind);
    ReportData data;
    data.variables = variables();
    data.masks = ReportMasks::fromProgramVars();
    // A null model gives an empty table; a masterRow out of range gives the master's columns with
    // no row.
    data.master = ReportTable::fromModelRow(master, masterRow);
    data.detail = ReportTable::fromModel(detail);
    data.master.canonicalize(info.masterColumns);
    data.detail.canonicalize(info.detailColumns);
    return data;
}

} // namespace ReportSource
