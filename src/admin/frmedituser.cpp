/*
 * Runs the dialog that adds a user or changes an existing one, with the same controls for both.
 * AddUser() or EditUser() prepares it by setting FOpt and resetting the inputs, and EditUser()
 * also loads the user's row and keeps its code in m_code. Typed keys are checked in eventFilter()
 * and pasted text by the validators. Saving gathers the inputs, has CheckUserInput() judge them
 * and passes them to UserStore; the dialog closes as accepted only after the database call has
 * succeeded, and otherwise stays open with the inputs kept.
 */
#include "admin/frmedituser.h"

#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QVBoxLayout>

#include "admin/admindialogbase.h"
#include "admin/userpolicy.h"
#include "admin/userstore.h"
#include "common/messages.h"
#include "data/dberror.h"
#include "data/dblog.h"
#include "data/programvars.h"
#include "data/tdm.h"
#include "forms/base/choicecombobox.h"

namespace {

QLineEdit *lineEdit(const char *name, int maxLength, QWidget *parent)
{
    auto *edit = new QLineEdit(parent);
    edit->setObjectName(QLatin1String(name));
    edit->setMaxLength(maxLength);
    return edit;
}

} // namespace

// A valid db is used as given; otherwise the connection comes from dm. When dm does not exist
// either, the invalid db is kept, so the dialog can still be built.
TfrmEditUser::TfrmEditUser(QWidget *parent, const QSqlDatabase &db)
    : QDialog(parent)
    , m_db(db.isValid() || !dm ? db : dm->ADOCon())
{
    setObjectName(QStringLiteral("frmEditUser"));
    setWindowTitle(QStringLiteral("新增用户"));

    edtCode = lineEdit("edtCode", UserLimits::Code, this);
    edtName = lineEdit("edtName", UserLimits::Name, this);
    edtPwd1 = lineEdit("edtPwd1", UserLimits::Password, this);
    edtPwd2 = lineEdit("edtPwd2", UserLimits::Password, this);
    edtPwd1->setEchoMode(QLineEdit::Password);
    edtPwd2->setEchoMode(QLineEdit::Password);
    // Pasted or composed text is held to the same characters as typed keys.
    edtCode->setValidator(
        new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9A-Za-z]*")), edtCode));
    // Both password inputs share this validator, and the dialog owns it because setValidator()
    // takes no ownership. The pattern also matches empty text, so a field can be cleared; whether
    // it may stay empty is judged on saving.
    const auto *passwordChars = new QRegularExpressionValidator(
        QRegularExpression(QStringLiteral("[0-9A-Za-z!._~]*")), this);
    edtPwd1->setValidator(passwordChars);
    edtPwd2->setValidator(passwordChars);
    // The filter sees a key before the input does, so a refused character brings a warning, where
    // the validator alone would drop it silently.
    for (QLineEdit *edit : {edtCode, edtPwd1, edtPwd2})
        edit->installEventFilter(this);

    cbbState = new ChoiceComboBox(this);
    cbbState->setObjectName(QStringLiteral("cbbState"));
    cbbState->addItems({UserTexts::StateInUse, UserTexts::StateDisabled});

    cbbWen = new QComboBox(this);
    cbbWen->setObjectName(QStringLiteral("cbbWen"));
    cbbWen->setEditable(true);
    cbbWen->addItems(UserTexts::recoveryQuestions());
    cbbWen->lineEdit()->setMaxLength(UserLimits::Question);
    // The operator may type a question of their own; it is used for this user but not added to the
    // list.
    cbbWen->setInsertPolicy(QComboBox::NoInsert);

    edtTi = lineEdit("edtTi", UserLimits::Answer, this);

    mmNote = new QPlainTextEdit(this);
    mmNote->setObjectName(QStringLiteral("mmNote"));
    mmNote->setTabChangesFocus(true);
    mmNote->setFixedHeight(64);
    // QPlainTextEdit has no length limit of its own, so longer text is cut here. setPlainText()
    // fires this signal again, but the text then fits and the second call does nothing. It also
    // puts the cursor at the start, hence the move to the end.
    connect(mmNote, &QPlainTextEdit::textChanged, this, [this] {
        const QString text = mmNote->toPlainText();
        if (text.size() > UserLimits::Note) {
            mmNote->setPlainText(text.left(UserLimits::Note));
            mmNote->moveCursor(QTextCursor::End);
        }
    });

    auto *form = new QFormLayout;
    form->addRow(QStringLiteral("用户编码 "), edtCode);
    form->addRow(QStringLiteral("用户名称 "), edtName);
    form->addRow(QStringLiteral("登陆密码 "), edtPwd1);
    form->addRow(QStringLiteral("验证密码 "), edtPwd2);
    form->addRow(QStringLiteral("使用状态 "), cbbState);
    form->addRow(QStringLiteral("提示问题 "), cbbWen);
    form->addRow(QStringLiteral("问题答案"), edtTi);
    form->addRow(QStringLiteral("用户描述 "), mmNote);

    auto *note = new QLabel(QStringLiteral("提示：提示问题、问题答案用于找回密码"), this);
    note->setObjectName(QStringLiteral("lbNote"));

    btnSave = new QPushButton(QIcon::fromTheme(QStringLiteral("document-save")), QStringLiteral("保存(&S)"), this);
    btnSave->setObjectName(QStringLiteral("btnSave"));
    btnExit = new QPushButton(QIcon::fromTheme(QStringLiteral("window-close")), QStringLiteral("退出(&E)"), this);
    btnExit->setObjectName(QStringLiteral("btnExit"));
    // Buttons in a QDialog are auto-default unless told otherwise, and Enter in an input would
    // then press one of them.
    for (QPushButton *button : {btnSave, btnExit})
        button->setAutoDefault(false);

    auto *layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(note);
    layout->addLayout(buttonRow({btnSave, btnExit}));
    setMinimumWidth(340);

    connect(btnSave, &QPushButton::clicked, this, &TfrmEditUser::btnSaveClick);
    connect(btnExit, &QPushButton::clicked, this, &QDialog::reject);
}

void TfrmEditUser::clearInputs()
{
    for (QLineEdit *edit : {edtCode, edtName, edtPwd1, edtPwd2, edtTi})
        edit->clear();
    cbbWen->setCurrentIndex(-1);
    // A question typed by hand belongs to no list entry, so the edit text is emptied as well as
    // the index reset.
    cbbWen->setEditText(QString());
    cbbState->setCurrentText(UserTexts::StateInUse);
    mmNote->clear();
}

void TfrmEditUser::AddUser()
{
    FOpt = otAdd;
    // No user belongs to the dialog until the insert succeeds, when btnSaveClick() stores the new
    // code here.
    m_code.clear();
    setWindowTitle(QStringLiteral("新增用户"));
    edtCode->setReadOnly(false);
    // The default palette takes back the colour that showAsReadOnly() gave the field, so a dialog
    // used for editing can be used again for adding.
    edtCode->setPalette(QPalette());
    clearInputs();
    edtCode->setFocus();
}

// Returns false when the user is missing or the query fails. The operator has then been told
// already, and the inputs are left empty because they are cleared before the query.
bool TfrmEditUser::EditUser(const QString &userCode)
{
    FOpt = otEdit;
    setWindowTitle(QStringLiteral("修改用户"));
    showAsReadOnly(edtCode);
    clearInputs();
    std::optional<UserRow> row;
    try {
        row = UserStore(database()).findUser(userCode);
    } catch (const DbError &e) {
        ShowError(e.message());
        return false;
    }
    if (!row) {
        ShowWarning(QStringLiteral("没有此用户信息。"));
        return false;
    }
    // The code is taken from the row and not from the argument, so saving uses it exactly as the
    // database stores it.
    m_code = row->UserCode;
    edtCode->setText(row->UserCode);
    edtName->setText(row->UserName);
    mmNote->setPlainText(row->UserNote);
    // Only 1 counts as in use; any other stored value is shown as disabled.
    cbbState->setCurrentText(row->UseState == 1 ? UserTexts::StateInUse : UserTexts::StateDisabled);
    // Stored passwords, question and answer are never shown.
    edtName->setFocus();
    return true;
}

bool TfrmEditUser::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::KeyPress) {
        const QString text = static_cast<QKeyEvent *>(event)->text();
        // Control keys (Backspace, Tab, Enter, arrows) pass.
        if (!text.isEmpty() && text.at(0).isPrint()) {
            const bool code = watched == edtCode;
            // One key event can carry several characters, so all of them are tested. Only three
            // inputs have this filter, so whatever is not edtCode is a password field.
            const bool allowed = std::all_of(text.begin(), text.end(), code ? isUserCodeChar : isPasswordChar);
            if (!allowed) {
                ShowWarning(code ? QStringLiteral("非法的用户编号。") : QStringLiteral("非法的密码字符。"));
                // Returning true consumes the key, so the character never reaches the input.
                return true;
            }
        }
    }
    return QDialog::eventFilter(watched, event);
}

void TfrmEditUser::btnSaveClick()
{
    UserInput input;
    // When editing, the code comes from m_code and not from the read-only field, so the update
    // goes to the user that was loaded.
    input.code = FOpt == otEdit ? m_code : edtCode->text();
    input.name = edtName->text();
    input.password1 = edtPwd1->text();
    input.password2 = edtPwd2->text();
    input.state = cbbState->currentText();
    input.question = cbbWen->currentText();
    input.answer = edtTi->text();
    input.note = mmNote->toPlainText();

    UserStore store(database());
    std::optional<UserInputFault> fault;
    try {
        // The lookup is handed over as a function, so CheckUserInput() decides whether the
        // database is asked. An error thrown by that query comes out through the check and is
        // caught here.
        fault = CheckUserInput(input, FOpt == otAdd, [&store](const QString &code) { return store.UserExists(code); });
    } catch (const DbError &e) {
        ShowError(e.message());
        return;
    }
    if (fault) {
        ShowWarning(fault->message);
        using Focus = UserInputFault::Focus;
        // The focus goes to the input at fault. For the two combo boxes the list is opened as
        // well, so the possible choices are in view.
        switch (fault->focus) {
        case Focus::Code: edtCode->setFocus(); break;
        case Focus::Name: edtName->setFocus(); break;
        case Focus::Password1: edtPwd1->setFocus(); break;
        case Focus::Password2: edtPwd2->setFocus(); break;
        case Focus::State: cbbState->setFocus(); cbbState->showPopup(); break;
        case Focus::Question: cbbWen->setFocus(); cbbWen->showPopup(); break;
        case Focus::Answer: edtTi->setFocus(); break;
        case Focus::Note: mmNote->setFocus(); break;
        case Focus::None: break;
        }
        return;
    }

    if (FOpt == otAdd) {
        try {
            store.InsertUser(input);
        } catch (const DbError &e) {
            // The database's own error goes to the log, while the operator sees a fixed text.
            // Returning without accept() keeps the inputs for another try.
            DbLog::record(QStringLiteral("添加用户失败，请关闭该窗口重试。"), e);
            ShowError(QStringLiteral("添加用户失败，请关闭该窗口重试。"));
            return;
        }
        // Set only after the insert has succeeded, and trimmed, so m_code never names a user that
        // was not added.
        m_code = input.code.trimmed();
        ShowTip(QStringLiteral("添加用户成功，请返回用户帐户管理界面赋予该用户权限。"));
        accept();
        return;
    }
    try {
        // m_code selects the user to change; input carries the new values.
        store.UpdateUser(m_code, input);
    } catch (const DbError &e) {
        DbLog::record(QStringLiteral("修改用户失败，请关闭该窗口重试"), e);
        ShowError(QStringLiteral("修改用户失败，请关闭该窗口重试"));
        return;
    }
    ShowTip(QStringLiteral("修改用户成功，请您记住该用户的新信息。"));
    accept();
}
