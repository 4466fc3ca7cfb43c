#pragma once

#include "forms/base/frmbase.h"

class QCheckBox;
class QLabel;
class QPlainTextEdit;
class QPushButton;

// The welcome note of the first start: points to the operation manual and
// can be switched off for later starts.
class TfrmStartTip : public TfrmBase
{
    Q_OBJECT

public:
    explicit TfrmStartTip(QWidget *parent = nullptr);

    QLabel *Image1;
    QPlainTextEdit *Memo1;
    QCheckBox *CheckBox1;
    QPushButton *BitBtn1; // close
    QPushButton *BitBtn2; // operation manual

signals:
    // The manual button was pressed; sent after the window has closed.
    void manualRequested();

private:
    void finish(bool openManual);
};
