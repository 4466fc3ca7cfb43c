#include "app/operatorcombobox.h"

#include <QKeyEvent>

void OperatorComboBox::showPopup()
{
    if (beforePopup)
        beforePopup();
    QComboBox::showPopup();
}

void OperatorComboBox::keyPressEvent(QKeyEvent *event)
{
    // Tab keeps moving the focus; every other key opens the list.
    if (event->key() == Qt::Key_Tab || event->key() == Qt::Key_Backtab) {
        QComboBox::keyPressEvent(event);
        return;
    }
    event->accept();
    showPopup();
}
