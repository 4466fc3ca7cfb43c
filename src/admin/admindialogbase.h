#pragma once

#include <initializer_list>

#include <QDialog>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>

#include "forms/base/frmbase.h"

// The settings, password, question, clearing, SQL and mail dialogs are root
// windows of the program: Enter moves to the next control.
using AdminDialogBase = TfrmBase;

// A control that keeps the Enter key for itself (memos that take line breaks).
inline void keepsEnter(QWidget *control)
{
    TfrmBase::setHandlesEnter(control);
}

// Dialog buttons that Enter in an input must not press by accident.
inline QPushButton *dialogButton(const QString &objectName, const QString &text, const QString &icon,
                                 QWidget *parent)
{
    auto *button = new QPushButton(QIcon::fromTheme(icon), text, parent);
    button->setObjectName(objectName);
    button->setAutoDefault(false);
    return button;
}

// A read-only input drawn in the button-face colour, so it reads as fixed.
inline void showAsReadOnly(QLineEdit *edit)
{
    edit->setReadOnly(true);
    QPalette face = edit->palette();
    face.setColor(QPalette::Base, face.color(QPalette::Button));
    edit->setPalette(face);
}

// The row of buttons at the bottom right of a dialog.
inline QHBoxLayout *buttonRow(std::initializer_list<QWidget *> buttons)
{
    auto *row = new QHBoxLayout;
    row->addStretch();
    for (QWidget *button : buttons)
        row->addWidget(button);
    return row;
}
