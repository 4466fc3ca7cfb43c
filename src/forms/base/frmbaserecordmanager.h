#pragma once

#include <QKeySequence>

#include "forms/base/frmbasemanager.h"

class QAbstractButton;
class QAction;
class QBoxLayout;
class QMenu;

// The base of the lists whose toolbar works on the records of one grid (the
// master-data lists and the bill lists): the record, navigation and close
// buttons, the grid's popup menu and double click, the export, and the
// grid's font and saved layout.
class TfrmBaseRecordManager : public TfrmBaseManager
{
    Q_OBJECT

public:
    QFrame *ttBar = nullptr;
    QToolButton *btnAdd = nullptr;
    QToolButton *btnMod = nullptr;
    QToolButton *btnDel = nullptr;
    QToolButton *btnView = nullptr;
    QToolButton *btnRefresh = nullptr;
    QToolButton *btnExcel = nullptr;
    QToolButton *btnPrint = nullptr;
    QToolButton *btnFirst = nullptr;
    QToolButton *btnUp = nullptr;
    QToolButton *btnNext = nullptr;
    QToolButton *btnLast = nullptr;
    QToolButton *btnClose = nullptr;

    QWidget *Panel1 = nullptr; // holds the grid
    QMenu *PopupMenu = nullptr;
    // The popup menu's first entries, in menu order; what each is, is the
    // list's.
    QAction *N1 = nullptr;
    QAction *N2 = nullptr;
    QAction *N3 = nullptr;
    QAction *N4 = nullptr;
    QAction *N5 = nullptr;
    QAction *N6 = nullptr;
    QAction *N7 = nullptr;
    QAction *N8 = nullptr;
    QAction *N9 = nullptr;
    QAction *N10 = nullptr;
    QAction *N11 = nullptr;
    QAction *N12 = nullptr;

    // The operations the toolbar and the popup menu run; empty here. The
    // refresh button is the list's own: its condition differs per list.
    virtual void AddRecord() {}
    virtual void EditRecord() {}
    virtual void DelRecord() {}
    virtual void ViewRecord() {}
    virtual void PrintRecord() {}

protected:
    // 'needVisible': a hidden button's popup entry and the double click stay
    // off, as they do on the master-data lists; the bill lists still act for
    // their hidden buttons.
    TfrmBaseRecordManager(QWidget *parent, bool needVisible);

    // Starts the toolbar "ttBar" with the record buttons (add to print),
    // wired to the operations and the export.
    void addRecordButtons(const QString &addCaption);
    // The navigation buttons, hidden, moving the record grid's current row.
    void addNavigationButtons();
    // The grid the buttons work on, alone in "Panel1" (made in 'parent' and
    // added to 'into'); it gets the popup menu (filled by the list) and
    // opens the current record on a double click.
    DataGrid *addRecordGrid(const QString &name, QWidget *parent, QBoxLayout *into, int stretch);
    // A popup entry acting like 'button'.
    QAction *addMenuEntry(const QString &name, const QString &caption, QAbstractButton *button,
                          const QKeySequence &shortcut = {});

    void FormCreate() override;
    void FormClose() override;

private:
    void exportList();

    DataGrid *m_grid = nullptr;
    bool m_needVisible;
};
