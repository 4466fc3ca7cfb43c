#pragma once

#include <QHash>
#include <QWidget>

#include "admin/userpolicy.h"
#include "admin/userstore.h"

class DataGrid;
class QToolBar;
class QToolButton;
class QTreeWidget;
class QTreeWidgetItem;
class SharedDataset;

// The operators of the open account set and, beside them, the rights of the
// selected operator as a tree of menu entries and window controls with a
// tick box each. A tab of the main window, like the list windows: closing
// tells the main window to remove the tab (closeMPISheet) and the window
// frees itself.
class TfrmUserManager : public QWidget
{
    Q_OBJECT

public:
    explicit TfrmUserManager(QWidget *parent = nullptr);

    // The selected operator was deleted meanwhile at another workstation.
    static inline const QString UserGoneText =
        QStringLiteral("该操作员已被其他工作站删除，列表已重新读取。");

    QToolBar *tbTop;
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

signals:
    // The window is closing: the main window removes its tab.
    void closeMPISheet(QWidget *form);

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
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    SharedDataset *users() const;
    QString currentCode() const;
    QString currentName() const;
    bool refused(UserPolicy::Command command);
    void currentRowChanged(int row);
    void LoadUserRights();
    void FillRightTree(const QList<TNoteRecord> &nodes);
    void setAllTicks(bool ticked);
    QList<TNoteRecord> treeRights() const;

    bool m_shown = false;
    bool m_refreshing = false;
    QString m_treeUserCode;
    QString m_treeUserName;
    QHash<QTreeWidgetItem *, TNoteRecord> m_records;
};
