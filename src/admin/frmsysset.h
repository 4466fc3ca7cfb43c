#pragma once

#include "admin/admindialogbase.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QTabWidget;
class QToolButton;

// System settings: the own company's data, the display precision and the
// operator's settings, one page at a time. Each page is read from storage
// when it is shown, and saving writes the page that is shown.
class TfrmSysSet : public AdminDialogBase
{
    Q_OBJECT

public:
    explicit TfrmSysSet(QWidget *parent = nullptr);

    QTabWidget *MainPage;
    QWidget *tbCompany;
    QWidget *tbFloat;
    QWidget *tbSysSet;

    QLineEdit *edtName;
    QLineEdit *edtAddr;
    QLineEdit *edtMan;
    QLineEdit *edtPhone;
    QLineEdit *edtFax;
    QLineEdit *edtEmail;
    QLineEdit *edtYB;
    QLineEdit *edtURL;
    QLineEdit *edtNote;

    QComboBox *cbbPrice;
    QComboBox *cbbCnt;
    QComboBox *cbbMoney;

    QCheckBox *btnOutTip;
    QCheckBox *btnIfOut;
    QCheckBox *btnUpUser;
    QCheckBox *btnAutoBackup;
    QCheckBox *btnShowZero;
    QCheckBox *btnHiColor;
    QCheckBox *btnLowColor;
    QComboBox *cbbFontSize;
    QCheckBox *btnCosPrice;
    QCheckBox *btnSpAutoCode;
    QCheckBox *btnCusAutoCode;
    QCheckBox *btnEmpAutoCode;
    QComboBox *cbbIme;
    QCheckBox *btnOutPrice;
    QLineEdit *edtAutoDir;
    QToolButton *SpeedButton1;
    QCheckBox *btnSavedPopPrint;
    QCheckBox *btnSaveAndSh;

    QPushButton *btnSave;
    QPushButton *btnClose;

    // Shown, followed by the reason, when the company page could not be
    // read; the page then stays locked until it is read on a later visit.
    static inline const QString CompanyNotLoadedText =
        QStringLiteral("读取企业信息失败，该页暂不能修改。请稍后切换回本页重新读取。\n错误信息：");

public slots:
    void MainPageChange();
    void btnSaveClick();

private:
    QWidget *buildCompanyPage();
    QWidget *buildFloatPage();
    QWidget *buildSysSetPage();

    void loadCompany();
    void loadFloat();
    void loadSysSet();
    void saveCompany();
    void saveFloat();
    void saveSysSet();

    void autoBackupChanged(bool checked);
    void chooseBackupFolder();

    // Values of the settings page the operator cannot change (ShowBlue,
    // ShowGreen) are written back as read.
    int m_showBlue = 0;
    int m_showGreen = 0;
    bool m_companyLoaded = false;
};
