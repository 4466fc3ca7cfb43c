/*
 * Asks for the name, note and password of a new account set and hands them to the catalogue, which
 * does the checking, the work and the messages. The dialog itself only moves the focus and decides
 * whether to stay open. It keeps a reference to the catalogue, which must outlive it.
 */
#include "app/frmadddb.h"

#include <QFormLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "app/accountsets.h"
#include "app/dialogparts.h"

TfrmAddDB::TfrmAddDB(AccountSetCatalogue &catalogue, QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint
                          | Qt::MSWindowsFixedSizeDialogHint)
    , m_catalogue(catalogue)
{
    setObjectName(QStringLiteral("frmAddDB"));
    setWindowTitle(QStringLiteral("新建账套"));

    edtName = new QLineEdit(this);
    edtName->setObjectName(QStringLiteral("edtName"));
    // Uses the same constants as createSet(), so the limits of field and check must change
    // together.
    edtName->setMaxLength(AccountSetNames::MaxNameLength);
    mmNote = new QLineEdit(this);
    mmNote->setObjectName(QStringLiteral("mmNote"));
    mmNote->setMaxLength(AccountSetNames::MaxNoteLength);
    edtPWD = new QLineEdit(this);
    edtPWD->setObjectName(QStringLiteral("edtPWD"));
    edtPWD->setEchoMode(QLineEdit::Password);
    lblPwdHint = new QLabel(QStringLiteral("不填写时使用系统默认的账套密码。"), this);
    lblPwdHint->setObjectName(QStringLiteral("lblPwdHint"));
    lblPwdHint->setStyleSheet(QStringLiteral("color: #666666;"));

    auto *form = new QFormLayout;
    form->addRow(QStringLiteral("账套名称："), edtName);
    form->addRow(QStringLiteral("账套说明："), mmNote);
    form->addRow(QStringLiteral("账套密码："), edtPWD);
    form->addRow(QString(), lblPwdHint);

    DialogParts::layOutFormDialog(this, form, btnYes, QStringLiteral("确定(&Y)"), btnClose,
                                  QStringLiteral("取消(&C)"));

    for (QLineEdit *e : {edtName, mmNote, edtPWD})
        e->installEventFilter(this);
    connect(btnYes, &QPushButton::clicked, this, &TfrmAddDB::btnYesClick);
    connect(btnClose, &QPushButton::clicked, this, &QDialog::reject);
}

// Enter acts like Tab in the three fields: from the password field it moves to btnYes without
// submitting. Returning true keeps the key from the field and the dialog.
bool TfrmAddDB::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent *>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            focusNextChild();
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

void TfrmAddDB::btnYesClick()
{
    const auto outcome = m_catalogue.createSet(edtName->text(), mmNote->text(), edtPWD->text());
    // Only refused input keeps the dialog open, with the name selected for retyping. Created and
    // Failed both end in accept(), so an accepted dialog does not prove that a set exists.
    if (outcome == AccountSetCatalogue::CreateOutcome::Refused) {
        edtName->setFocus();
        edtName->selectAll();
        return;
    }
    accept();
}
