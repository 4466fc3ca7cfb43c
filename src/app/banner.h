#pragma once

#include <QString>

class QFrame;
class QWidget;

// The coloured band across the top of the start-up windows (the program's
// name, the window's purpose and an icon of the theme) and the rule below
// it. Named as the windows name their banner and rule images.
namespace Banner {

QFrame *create(QWidget *parent, const QString &subtitle, const QString &iconName,
               const QString &objectName = QStringLiteral("Image1"));
QFrame *rule(QWidget *parent, const QString &objectName = QStringLiteral("Image2"));

} // namespace Banner
