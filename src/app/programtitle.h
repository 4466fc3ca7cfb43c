#pragma once

#include <QString>

// The program's title: the application's display name, the main window's
// caption and the about box.
inline const QString ProgramTitle = QStringLiteral("Vantrel库存管理软件简易版");
