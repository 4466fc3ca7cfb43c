#pragma once

#include "admin/admindialogbase.h"
#include "admin/initsys.h"

class QRadioButton;
class QTableWidget;

// Clears chosen parts of the open account set for a fresh start.
class TfrmInitSys : public AdminDialogBase
{
    Q_OBJECT

public:
    explicit TfrmInitSys(QWidget *parent = nullptr);

    QTableWidget *lstView;
    QRadioButton *RadioButton1;
    QRadioButton *RadioButton2;
    QPushButton *btnYes;
    QPushButton *btnClose;

    // Adds a row for an item; an item without a table is not added.
    void AddClearItem(const InitSys::ClearItem &item);
    void RunClearing();

public slots:
    void btnYesClick();

private:
    void tickAll(bool ticked);
    QList<InitSys::ClearItem> m_items;
};
