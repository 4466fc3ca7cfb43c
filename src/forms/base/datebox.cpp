/*
 * Starts the date edit at today's date and sends Tab handling straight to QWidget, past the date
 * edit's own.
 */
#include "forms/base/datebox.h"

#include "common/dates.h"

DateBox::DateBox(QWidget *parent, const QString &objectName)
    : QDateEdit(QDate::currentDate(), parent)
{
    if (!objectName.isEmpty())
        setObjectName(objectName);
    setDisplayFormat(Dates::DateFormat);
    setCalendarPopup(true);
}

bool DateBox::focusNextPrevChild(bool next)
{
    // Skips QDateTimeEdit's section stepping.
    return QWidget::focusNextPrevChild(next);
}
