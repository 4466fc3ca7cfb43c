#pragma once

#include <QString>

// The program-wide values: the open account set, the operator who logged in,
// the settings of sections SysSet and FloatSet, and the own company's data.
// One instance for the process (vars()); the start-up, the data module, the
// login and the settings window fill it.
struct ProgramVars
{
    QString AppPath;      // program folder with a trailing "/"
    QString HelpFileName; // AppPath + Help/index.html
    QString CurDBName;    // the open account set

    QString LoginUserCode; // the stored code of the operator who logged in
    QString LoginUserName;

    int MultiDB = 0;
    int DBType = 0;

    QString PriceSet;
    QString CountSet;
    QString MoneySet;
    QString IME;

    int OutIfTip = 0;
    int IfLogin = 0;
    int AutoBackup = 0;
    int FirstRun = 0;
    int ShowZero = 0;
    int FontSize = 0;
    int ShowBlue = 0;
    int ShowGreen = 0;
    int IfCosPrice = 0;
    int NotOutStock = 0;
    int AutoSpCode = 0;
    int AutoEmpCode = 0;
    int AutoCusCode = 0;
    int OutPrice = 0;
    int SavedPopPrint = 0;
    int SaveAndSh = 0;

    QString LastLoginUser;
    QString DefaultEmp;
    QString AutoDir;
    QString LastExportDir; // the folder of this run's last grid export; empty until one

    QString CompanyName;
    QString CompanyAddr;
    QString CompanyPhone;
    QString CompanyFax;
    QString CompanyMan;
    QString CompanyEmail;
};

ProgramVars &vars();
