/*
 * Each function answers with a constant, without reading its arguments or reaching a database:
 * false for the use test, NotOffered for the changes.
 */
#include "masterdata/masterrecords.h"

namespace MasterRecords {

bool isInUse(MasterKind kind, const QString &code)
{
    Q_UNUSED(kind);
    Q_UNUSED(code);
    return false;
}

Outcome remove(MasterKind kind, const QString &code)
{
    Q_UNUSED(kind);
    Q_UNUSED(code);
    return Outcome::NotOffered;
}

Outcome regenerateIMCodes(MasterKind kind, const QStringList &codes)
{
    Q_UNUSED(kind);
    Q_UNUSED(codes);
    return Outcome::NotOffered;
}

} // namespace MasterRecords
