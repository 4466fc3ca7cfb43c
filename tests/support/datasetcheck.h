#pragma once

#include <QSqlDatabase>
#include <QString>

class SharedDataset;

namespace TestDb {

// Compares every cell of an open dataset (type, null, value, whether a
// timestamp is local or UTC) and its fields with what a plain scrollable query of the
// same statement gives: the driver's own reading. Returns the first
// difference, empty when there is none; 'rows' gets the rows compared.
QString differenceFromDriver(SharedDataset &ds, const QSqlDatabase &db, int *rows = nullptr);

} // namespace TestDb
