#pragma once

#include "forms/base/frmbase.h"

class QLabel;
class QPushButton;

// The about box: the program's name and version, its folders and the own
// company's name.
class TfrmAbout : public TfrmBase
{
    Q_OBJECT

public:
    explicit TfrmAbout(QWidget *parent = nullptr);

    QLabel *Image1;
    QLabel *lbName, *lbVersion, *lbSetup, *lbData, *lbReg;
    QPushButton *btn1;
};
