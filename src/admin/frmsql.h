#pragma once

#include "admin/admindialogbase.h"

class QPlainTextEdit;
class QRadioButton;
class QSqlQueryModel;
class DataGrid;
class QLabel;

// Runs SQL typed or loaded by the operator against the open account set: a
// query whose rows are shown, or statements that change data, one per line.
class TfrmSQL : public AdminDialogBase
{
    Q_OBJECT

public:
    explicit TfrmSQL(QWidget *parent = nullptr);

    QPlainTextEdit *mmSQL;
    QRadioButton *RadioButton1;
    QRadioButton *RadioButton2;
    DataGrid *DBGridEh1;
    QSqlQueryModel *ADODataSet1;
    QPushButton *BitBtn1;
    QPushButton *BitBtn2;
    QPushButton *BitBtn4;
    QPushButton *BitBtn3;
    QLabel *lbResult;

public slots:
    void BitBtn1Click();
    void BitBtn2Click();
    void BitBtn4Click();
    void BitBtn3Click();

private:
    void runQuery(const QString &text);
    void runUpdate(const QString &text);
};
