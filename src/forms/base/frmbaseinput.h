#pragma once

#include "forms/base/frmbase.h"

class QFrame;
class QGridLayout;
class QLabel;
class QLineEdit;
class QPushButton;

// The base of the entry dialogs: the code box at the top, the add, save and
// close buttons at the bottom under a full-width line. Descendants put their
// inputs into clientLayout(), below the code row.
class TfrmBaseInput : public TfrmBase
{
    Q_OBJECT

public:
    explicit TfrmBaseInput(QWidget *parent = nullptr);

    QPushButton *btnAdd = nullptr;
    QPushButton *btnSave = nullptr;
    QPushButton *btnClose = nullptr;
    QFrame *Bevel1 = nullptr;
    QLineEdit *edtCode = nullptr;
    QLabel *lblCode = nullptr; // the code box's label "编码"

    // The grid of labelled inputs; row 0 holds the code.
    QGridLayout *clientLayout() const { return m_client; }
    // Appends a row "label  control" to the inputs and returns the label.
    QLabel *addInputRow(const QString &caption, QWidget *control, int columnSpan = 1);

public slots:
    void btnCloseClick();

protected:
    void FormCreate() override;

private:
    QGridLayout *m_client = nullptr;
    int m_rows = 0;
};
