#pragma once

#include <QDialog>

#include "app/netconfigvalues.h"

class QFrame;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QWidget;

// Where the server of the networked mode is and how to log in to it,
// edited in section Servercfg of SysSet.ini. Saved values take effect at
// the next start.
class TfrmNetConfig : public QDialog
{
    Q_OBJECT

public:
    explicit TfrmNetConfig(QWidget *parent = nullptr);

    QPushButton *btnYes;
    QPushButton *btnNo;
    QFrame *Image1;
    QFrame *Image2;
    QLineEdit *edtIP;
    QLineEdit *edtPort;
    QLineEdit *edtName;
    QLineEdit *edtPwd;
    QPushButton *BitBtn1;
    QRadioButton *btnLan;
    QRadioButton *btnWan;
    QLineEdit *edtWanUser;
    QLineEdit *edtWanPSW;

    // The values of the inputs as they stand.
    NetConfigValues values() const;
    bool moreShown() const;

private slots:
    void btnYesClick();
    void BitBtn1Click();
    void updateView();

private:
    void showValues(const NetConfigValues &v);
    QLineEdit *editFor(NetConfigValues::Field field) const;

    QWidget *m_lanBox;
    QWidget *m_wanBox;
    QWidget *m_moreBox;
};
