/*
 * Runs a dataset's statement a second time through a plain QSqlQuery and compares columns, then
 * cells, then the number of rows, stopping at the first difference.
 */
#include "support/datasetcheck.h"

#include <QDateTime>
#include <QSqlField>
#include <QSqlQuery>
#include <QSqlRecord>

#include "data/dberror.h"
#include "data/shareddataset.h"

namespace TestDb {

QString differenceFromDriver(SharedDataset &ds, const QSqlDatabase &db, int *rows)
{
    QSqlQuery reference(db);
    ds.query().prepare(reference);
    Sql::exec(reference);
    const QSqlRecord fields = reference.record();
    if (ds.columnCount() != fields.count())
        return QStringLiteral("%1 columns, driver %2").arg(ds.columnCount()).arg(fields.count());
    for (int c = 0; c < fields.count(); ++c) {
        if (ds.headerData(c, Qt::Horizontal).toString() != fields.fieldName(c)
            || ds.record().field(c).metaType() != fields.field(c).metaType())
            return QStringLiteral("field %1").arg(fields.fieldName(c));
    }
    int row = 0;
    while (reference.next()) {
        for (int c = 0; c < fields.count(); ++c) {
            const QVariant want = reference.value(c);
            const QVariant got = ds.index(row, c).data(Qt::EditRole);
            // Each cell is read both through the model and through record(). Types are compared
            // first because QVariant's equality converts between numbers: int 1 equals double 1.0.
            bool same = got.metaType() == want.metaType() && got.isNull() == want.isNull() && got == want
                && ds.record(row).value(c) == want;
            // QDateTime equality compares instants, so 12:00 UTC equals 14:00 local time at UTC+2;
            // only the time spec tells them apart.
            if (same && want.typeId() == QMetaType::QDateTime)
                same = got.toDateTime().timeSpec() == want.toDateTime().timeSpec();
            if (!same)
                return QStringLiteral("row %1 %2: %3 %4, driver %5 %6")
                    .arg(row)
                    .arg(fields.fieldName(c), QString::fromLatin1(got.metaType().name()), got.toString().left(40),
                         QString::fromLatin1(want.metaType().name()), want.toString().left(40));
        }
        ++row;
    }
    if (rows)
        *rows = row;
    // Rows the dataset has beyond the driver's last one are found only here, since the loop
    // follows the driver.
    if (ds.rowCount() != row)
        return QStringLiteral("%1 rows, driver %2").arg(ds.rowCount()).arg(row);
    return QString();
}

} // namespace TestDb
