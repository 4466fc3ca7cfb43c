#pragma once

#include <QDialog>
#include <QSqlDatabase>

class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;

// Adds or edits one operator; opened modally by the operator manager.
class TfrmEditUser : public QDialog
{
    Q_OBJECT

public:
    enum TOpType { otAdd, otEdit };

    // Works on the account set 'db'; without one, on the data module's.
    explicit TfrmEditUser(QWidget *parent = nullptr, const QSqlDatabase &db = QSqlDatabase());

    // Prepares the dialog for a new operator; the caller shows it.
    void AddUser();
    // Prepares the dialog for the operator 'userCode'; false (after the
    // warning) when there is no such operator.
    bool EditUser(const QString &userCode);

    TOpType mode() const { return FOpt; }
    // The code of the operator saved last (the stored spelling when editing).
    QString savedCode() const { return m_code; }

    QLineEdit *edtCode;
    QLineEdit *edtName;
    QLineEdit *edtPwd1;
    QLineEdit *edtPwd2;
    QComboBox *cbbState;
    QComboBox *cbbWen;
    QLineEdit *edtTi;
    QPlainTextEdit *mmNote;
    QPushButton *btnSave;
    QPushButton *btnExit;

public slots:
    void btnSaveClick();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void clearInputs();
    QSqlDatabase database() const { return m_db; }

    QSqlDatabase m_db;

    TOpType FOpt = otAdd;
    QString m_code;
};
