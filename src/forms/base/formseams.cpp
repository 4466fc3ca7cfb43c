#include "forms/base/formseams.h"

namespace FormSeams {

AutoCodeFn &autoCode()
{
    static AutoCodeFn fn = [](const QString &, const QString &, const QString &) { return QString(); };
    return fn;
}

DeniedControlsFn &deniedControls()
{
    static DeniedControlsFn fn = [](const QString &) { return QStringList(); };
    return fn;
}

} // namespace FormSeams
