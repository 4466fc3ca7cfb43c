#pragma once

#include <QDialog>

#include "app/accountsets.h"

class QFrame;
class QLabel;
class QPushButton;
class QSqlQueryModel;
class QTableView;

// The account-set chooser of the start-up: lists the catalogue, enters,
// creates and deletes sets and changes their passwords. In the networked
// mode only entering is offered. Its catalogue connection lives as long as
// the window.
class TfrmSelectDB : public QDialog
{
    Q_OBJECT

public:
    // 'serverDatabase': the server catalogue to list in the networked mode.
    explicit TfrmSelectDB(QWidget *parent = nullptr,
                          const QString &serverDatabase = AccountSetCatalogue::defaultServerDatabase());
    ~TfrmSelectDB() override;

    // True after a set was entered; CurDBName then holds its name.
    bool CanLogin() const { return m_canLogin; }
    // The catalogue could not be opened: the start-up ends without showing the window.
    bool terminationRequested() const { return m_terminate; }

    void LoadMultiDB();
    AccountSetCatalogue &catalogue() { return m_catalogue; }
    // The set name of the list's current row.
    QString currentName() const;
    int rowCount() const;

    QFrame *Panel1;
    QFrame *Image1;
    QFrame *Image2;
    QWidget *Panel2;
    QPushButton *btnIn;
    QPushButton *btnNew;
    QPushButton *btnClose;
    QTableView *DBGrid1;
    QPushButton *btnDel;
    QPushButton *btnMod;
    QSqlQueryModel *ADODataSet;

    void done(int result) override;

private slots:
    void btnInClick();
    void btnNewClick();
    void btnDelClick();
    void btnModClick();
    void btnCloseClick();

private:
    void closeCatalogue();

    AccountSetCatalogue m_catalogue;
    QString sDBPath;
    bool m_canLogin = false;
    bool m_terminate = false;
    bool m_closed = false;
};
