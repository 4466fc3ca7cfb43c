/*
 * Runs the add, edit and view modes of an entry dialog. AddRecord, EditRecord or ViewRecord sets
 * FOpt, and btnSaveClick later reads it to choose the save. Saving runs CheckInput first, then
 * SaveAdd or SaveEdit, each inside runSaveStep, which turns exceptions into a message and a false
 * result. After an add the dialog is reset through btnAddClick for another record; after an edit
 * it closes.
 */
#include "forms/base/frmbasebaseinfoinput.h"

#include <QLineEdit>
#include <QPushButton>

#include "common/formhelpers.h"
#include "common/messages.h"
#include "data/dberror.h"
#include "data/dblog.h"
#include "forms/base/formseams.h"
#include "forms/base/silentabort.h"

TfrmBaseBaseInfoInput::TfrmBaseBaseInfoInput(QWidget *parent)
    : TfrmBaseInput(parent)
{
    // Both slots are virtual, so a descendant's override is what the click runs.
    connect(btnAdd, &QPushButton::clicked, this, &TfrmBaseBaseInfoInput::btnAddClick);
    connect(btnSave, &QPushButton::clicked, this, &TfrmBaseBaseInfoInput::btnSaveClick);
}

bool TfrmBaseBaseInfoInput::SaveAdd()
{
    return true;
}

bool TfrmBaseBaseInfoInput::SaveEdit()
{
    return true;
}

void TfrmBaseBaseInfoInput::CheckInput()
{
}

void TfrmBaseBaseInfoInput::failInput(QWidget *control, const QString &message)
{
    ShowWarning(message);
    if (control && control->isEnabled())
        control->setFocus(Qt::OtherFocusReason);
    // Unwinds the rest of CheckInput; runSaveStep catches it without a second message.
    throw SilentAbort();
}

void TfrmBaseBaseInfoInput::AddRecord()
{
    // FormCreate has to run before the inputs are prepared; left until the dialog is shown, it
    // would run over them.
    ensureCreated();
    FOpt = otAdd;
    setWindowTitle(QStringLiteral("新增记录"));
    ClearInputs(this);
}

void TfrmBaseBaseInfoInput::EditRecord(const QString &)
{
    ensureCreated();
    FOpt = otEdit;
    edtCode->setEnabled(false);
    // btnAddClick sets FOpt to otAdd, which would turn this edit into a new record.
    btnAdd->setEnabled(false);
    setWindowTitle(QStringLiteral("修改记录"));
}

void TfrmBaseBaseInfoInput::ViewRecord(const QString &)
{
    ensureCreated();
    SetReadOnly(this);
    FOpt = otView;
    setWindowTitle(QStringLiteral("查看记录"));
}

void TfrmBaseBaseInfoInput::FormShow()
{
    TfrmBaseInput::FormShow();
    if (edtCode->isEnabled() && !edtCode->isHidden())
        edtCode->setFocus(Qt::OtherFocusReason);
}

std::optional<TfrmBaseBaseInfoInput::AutoCodeSource> TfrmBaseBaseInfoInput::autoCodeSource() const
{
    return std::nullopt;
}

void TfrmBaseBaseInfoInput::btnAddClick()
{
    FOpt = otAdd;
    setWindowTitle(QStringLiteral("新增记录"));
    ClearInputs(this);
    if (edtCode->isEnabled() && !edtCode->isHidden())
        edtCode->setFocus(Qt::OtherFocusReason);
    btnSave->setEnabled(true);
    btnAdd->setEnabled(false);

    // Without a source the code is left for the operator to type. A failed lookup is only shown,
    // and the reset above stands.
    const auto source = autoCodeSource();
    if (!source)
        return;
    try {
        edtCode->setText(FormSeams::autoCode()(source->table, source->column, source->prefix));
    } catch (const DbError &e) {
        ShowError(e.message());
    } catch (const std::exception &e) {
        ShowError(QString::fromLocal8Bit(e.what()));
    }
}

// Runs one step of the save; an error is shown after 'failText' (nothing
// for a silent abort). True only when the step ran and returned true.
template<typename Step>
static bool runSaveStep(Step step, const QString &failText)
{
    // A step that returns false without throwing gets no message here.
    try {
        return step();
    } catch (const SilentAbort &) {
    } catch (const std::exception &e) {
        ShowError(DbLog::message(failText, e));
    }
    return false;
}

void TfrmBaseBaseInfoInput::btnSaveClick()
{
    // CheckInput returns nothing, so the lambda supplies true; a throw from it ends the save
    // before anything is written.
    if (!runSaveStep([this] { CheckInput(); return true; }, QString()))
        return;

    switch (FOpt) {
    case otAdd:
        // On failure the reset is skipped, so what was typed stays for another try.
        if (runSaveStep([this] { return SaveAdd(); }, QStringLiteral("保存失败，错误信息："))) {
            ShowTip(QStringLiteral("保存成功，可继续录入下笔记录。"));
            btnAddClick();
        }
        break;
    case otEdit:
        if (runSaveStep([this] { return SaveEdit(); }, QStringLiteral("修改失败，错误信息："))) {
            ShowTip(QStringLiteral("保存成功，即将关闭该窗口。"));
            accept();
        }
        break;
    case otView:
        ShowError(QStringLiteral("保存失败，不是新增或修改状态。"));
        break;
    }
}
