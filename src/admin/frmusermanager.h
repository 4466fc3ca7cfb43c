#pragma once

#include <QHash>

#include "admin/userpolicy.h"
#include "admin/userstore.h"
#include "forms/base/frmbasemanager.h"

class DataGrid;
class QFrame;
class QToolButton;
class QTreeWidget;
class QTreeWidgetItem;
class SharedDataset;
class Tdm;

// The operators of the open account set and, beside them, the rights of the
// selected operator as a tree of menu entries and window controls with a
// tick box each. A tab of the main window on the list windows' base: closing
// tells the main window to remove the tab (closeMPISheet) and the window
// frees itself.
class TfrmUserManager : public TfrmBaseManager
{
    Q_OBJECT

public:
    // Works on the data module 'data'; without one, on the program's (dm).
    explicit TfrmUserManager(QWidget *parent = nullptr, Tdm *data = nullptr);

    // The selected operator was deleted meanwhile at another workstation.
    static inline const QString UserGoneText =
        QStringLiteral("该操作员已被其他工作站删除，列表已重新读取。");

    QFrame *tbTop;
    QToolButton *btnAdd;
    QToolButton *btnMod;
    QToolButton *btnDel;
    QToolButton *btnSave;
    QToolButton *btnSelectAll;
    QToolButton *btnClean;
    QToolButton *btnClose;
    DataGrid *DBGrid;
    QTreeWidget *TVQX;

    // The operator whose rights the tree shows (the selected one).
    QString shownUserCode() const { return m_treeUserCode; }

public slots:
    void btnAddClick();
    void btnModClick();
    void btnDelClick();
    void btnSaveClick();
    void btnSelectAllClick();
    void btnCleanClick();
    void btnCloseClick();
    // Reads the list again and shows the rights of the operator 'keepCode'
    // (or of the first one when he is gone).
    void refreshUsers(const QString &keepCode = QString());

protected:
    void FormShow() override;

private:
    SharedDataset *users() const;
    QSqlDatabase database() const;
    QString currentCode() const;
    QString currentName() const;
    bool refused(UserPolicy::Command command);
    void currentRowChanged(int row);
    void LoadUserRights();
    void FillRightTree(const QList<UserRights::TNoteRecord> &nodes);
    void setAllTicks(bool ticked);
    QList<UserRights::TNoteRecord> treeRights() const;

    Tdm *m_data;
    bool m_shown = false;
    bool m_refreshing = false;
    QString m_treeUserCode;
    QString m_treeUserName;
    QHash<QTreeWidgetItem *, UserRights::TNoteRecord> m_records;
};
