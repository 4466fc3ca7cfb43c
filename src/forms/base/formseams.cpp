/*
 * Hands out references to function-local statics, so assigning to a returned reference installs
 * that service for the whole program.
 */
#include "forms/base/formseams.h"

#include "data/dberror.h"
#include "data/tdm.h"

namespace FormSeams {

AutoCodeFn &autoCode()
{
    // dm is read at each call, so this default can be set up before the data module exists.
    static AutoCodeFn fn = [](const QString &table, const QString &column, const QString &prefix) {
        if (!dm)
            throw DbError(QStringLiteral("数据库没有连接。"));
        return dm->GetAutoCode(table, column, prefix);
    };
    return fn;
}

OpenBillFn &openBill()
{
    static OpenBillFn fn;
    return fn;
}

OpenFileFn &openFile()
{
    static OpenFileFn fn;
    return fn;
}

PickFn &picker(PickerKind kind)
{
    static PickFn partner, employee, product, productIn, productClass, inOutType;
    switch (kind) {
    case PickerKind::Partner:
        return partner;
    case PickerKind::Employee:
        return employee;
    case PickerKind::Product:
        return product;
    case PickerKind::ProductIn:
        return productIn;
    case PickerKind::ProductClass:
        return productClass;
    case PickerKind::InOutType:
        // InOutType falls to the return below, which also gives any unlisted value a valid
        // reference.
        break;
    }
    return inOutType;
}

} // namespace FormSeams
