#pragma once

#include <QDateEdit>

// The program's date box: yyyy-MM-dd with a drop-down calendar. Tab and
// Shift+Tab leave it for the next or previous control as in any other input;
// a plain QDateEdit spends them on walking its year, month and day, and what
// the operator types next then lands in the date.
class DateBox : public QDateEdit
{
    Q_OBJECT

public:
    explicit DateBox(QWidget *parent = nullptr, const QString &objectName = QString());

protected:
    bool focusNextPrevChild(bool next) override;
};
