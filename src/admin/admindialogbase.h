#pragma once

#include <initializer_list>

#include <QDialog>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>

// TODO(base): the settings, password, question, clearing, SQL and mail
// dialogs derive from the root window base (Enter moves to the next
// control) once it is in main; the two names below are then the only lines
// to change: the alias becomes TfrmBase and keepsEnter() calls
// TfrmBase::setHandlesEnter().
using AdminDialogBase = QDialog;

// A control that keeps the Enter key for itself (memos that take line breaks).
inline void keepsEnter(QWidget *) {}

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
