/*
 * Collects a user code, a recovery question and its answer and passes them to LoginService, which
 * decides the outcome. Leaving the code field looks up the question stored for that code;
 * submitting sends all three texts. A service object is made for each request from the data
 * module's current connection, or from an invalid handle when there is no data module.
 */
#include "app/frmgetpassword.h"

#include <QFormLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>

#include "app/dialogparts.h"
#include "app/loginservice.h"
#include "common/messages.h"
#include "data/dberror.h"
#include "data/tdm.h"

TfrmGetPassWord::TfrmGetPassWord(QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint
                          | Qt::MSWindowsFixedSizeDialogHint)
{
    setObjectName(QStringLiteral("frmGetPassWord"));
    setWindowTitle(QStringLiteral("找回密码"));

    edtUserCode = new QLineEdit(this);
    edtUserCode->setObjectName(QStringLiteral("edtUserCode"));
    edtWen = new QLineEdit(this);
    edtWen->setObjectName(QStringLiteral("edtWen"));
    edtTi = new QLineEdit(this);
    edtTi->setObjectName(QStringLiteral("edtTi"));

    auto *form = new QFormLayout;
    form->addRow(QStringLiteral("用户编码"), edtUserCode);
    form->addRow(QStringLiteral("密码提示问题"), edtWen);
    form->addRow(QStringLiteral("密码提示答案"), edtTi);

    DialogParts::layOutFormDialog(this, form, btnYes, QStringLiteral("提交(&Y)"), btnClose,
                                  QStringLiteral("关闭(&C)"));

    // The question field has no filter, so Enter is handled here only in the code and answer
    // fields.
    edtUserCode->installEventFilter(this);
    edtTi->installEventFilter(this);
    connect(edtUserCode, &QLineEdit::editingFinished, this, &TfrmGetPassWord::edtUserCodeExit);
    connect(btnYes, &QPushButton::clicked, this, &TfrmGetPassWord::btnYesClick);
    connect(btnClose, &QPushButton::clicked, this, &QDialog::reject);
}

bool TfrmGetPassWord::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent *>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            if (watched == edtUserCode) {
                // The filter swallows Enter before the line edit sees it, so the field does not
                // report the end of editing for this key and the lookup is called directly. In the
                // answer field Enter submits.
                edtUserCodeExit();
                edtTi->setFocus();
            } else {
                btnYesClick();
            }
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

void TfrmGetPassWord::edtUserCodeExit()
{
    if (edtUserCode->text().trimmed().isEmpty())
        return;
    try {
        const QString question = LoginService(dm ? dm->ADOCon() : QSqlDatabase()).recoveryQuestion(edtUserCode->text());
        // An empty result leaves the question field as it is, including text typed by hand.
        if (!question.isEmpty())
            edtWen->setText(question);
    } catch (const DbError &e) {
        ShowError(e.message());
    }
}

void TfrmGetPassWord::btnYesClick()
{
    const LoginService service(dm ? dm->ADOCon() : QSqlDatabase());
    // The three Missing results move the focus to the field to be filled in. Any other result
    // changes nothing here, and the dialog stays open until it is closed.
    switch (service.recover(edtUserCode->text(), edtWen->text(), edtTi->text())) {
    case LoginService::RecoveryResult::MissingCode:
        edtUserCode->setFocus();
        break;
    case LoginService::RecoveryResult::MissingQuestion:
        edtWen->setFocus();
        break;
    case LoginService::RecoveryResult::MissingAnswer:
        edtTi->setFocus();
        break;
    default:
        break;
    }
}
