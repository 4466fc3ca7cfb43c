#pragma once

#include <QPointer>

#include "forms/base/frmbase.h"

class DataGrid;
class QPushButton;
class QTreeWidget;

// The column chooser of the lists: one line per grid column with a check
// mark for "shown".
class TfrmSetCol : public TfrmBase
{
    Q_OBJECT

public:
    explicit TfrmSetCol(QWidget *parent = nullptr);
    ~TfrmSetCol() override;

    QTreeWidget *lView = nullptr;
    QPushButton *btnSave = nullptr;
    QPushButton *btnCancel = nullptr;
    QPointer<DataGrid> gGrid;

    // Fills the list from the grid and shows the dialog modally.
    void ShowMe(DataGrid *Grid);
    // Fills the list from the grid without showing the dialog.
    void fill(DataGrid *Grid);

public slots:
    void btnSaveClick();
    void btnCancelClick();
};
