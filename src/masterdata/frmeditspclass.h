#pragma once

#include "forms/base/frmbasebaseinfoinput.h"

class QTreeWidget;

// Edits the product class tree and lets the caller pick a class with a
// double-click. It keeps the entry base's buttons under their names but
// none of its save flow.
class TfrmEditSpClass : public TfrmBaseBaseInfoInput
{
    Q_OBJECT

public:
    explicit TfrmEditSpClass(QWidget *parent = nullptr);

    // The picked class as "MainID)ClsName"; empty when none was picked.
    QString FClassName;

    QTreeWidget *tvClass = nullptr;
    QPushButton *btnAddSubClass = nullptr;
    QPushButton *btnDel = nullptr;

public slots:
    void btnAddClick() override;
    void btnAddSubClassClick();
    void btnSaveClick() override;
    void btnDelClick();
    void tvClassDblClick();

protected:
    void FormShow() override;

private:
    void reload();
};
