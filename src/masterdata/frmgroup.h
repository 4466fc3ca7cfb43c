#pragma once

#include <optional>

#include "forms/base/frmbase.h"
#include "masterdata/lookupliststore.h"

class DataGrid;
class QPushButton;
class QStandardItemModel;

// Edits one lookup list (colours, brands, models, units, in/out
// types) and lets the caller pick a name with a double-click.
class TfrmGroup : public TfrmBase
{
    Q_OBJECT

public:
    explicit TfrmGroup(QWidget *parent = nullptr);

    // Prepares the dialog for the list kind (1, 2, 3, 5, 6) and shows it
    // modally; afterwards FClassName holds the picked name, empty when none.
    void ShowME(int Kind);
    // The preparation alone; false when the list cannot be read.
    bool prepare(int Kind);

    int FTableType = 0;
    QString FClassName;

    DataGrid *DBGrid = nullptr;
    QPushButton *btnAdd = nullptr;
    QPushButton *btnMod = nullptr;
    QPushButton *btnDel = nullptr;
    QPushButton *btnClose = nullptr;

public slots:
    void btnAddClick();
    void btnModClick();
    void btnDelClick();
    void btnCloseClick();
    void DBGridDblClick();

private:
    void reload(int selectId = 0);
    // The entry of the grid's current row; nothing on an empty list.
    std::optional<LookupListStore::Entry> current() const;
    LookupListStore store() const;
    bool report(LookupListStore::Result result);

    QStandardItemModel *m_model = nullptr;
};
