#pragma once

#include <QString>

class QDialog;
class QFormLayout;
class QFrame;
class QPushButton;
class QWidget;

// Pieces the start-up windows share.
namespace DialogParts {

// The coloured band across the top (the program's name, the window's
// purpose and an icon of the theme) and the rule below it, named as the
// windows name their banner and rule images.
QFrame *banner(QWidget *parent, const QString &subtitle, const QString &iconName,
               const QString &objectName = QStringLiteral("Image1"));
QFrame *rule(QWidget *parent, const QString &objectName = QStringLiteral("Image2"));

// Lays out a small input dialog: 'form' above a row with a confirm button
// ("btnYes") and a close button ("btnClose") on the right; the dialog gets
// a fixed size. Neither button reacts to Enter by itself.
void layOutFormDialog(QDialog *dialog, QFormLayout *form, QPushButton *&btnYes, const QString &yesText,
                      QPushButton *&btnClose, const QString &closeText);

} // namespace DialogParts
