#include "masterdata/masterentrydialog.h"

#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QLoggingCategory>
#include <QPlainTextEdit>
#include <QPushButton>

#include "common/messages.h"
#include "common/pinyin.h"
#include "common/prompter.h"
#include "data/dberror.h"
#include "data/fieldcatalogue.h"
#include "data/programvars.h"
#include "data/shareddataset.h"
#include "data/tdm.h"
#include "forms/base/formseams.h"

Q_LOGGING_CATEGORY(lcMasterEntry, "vantrel.masterdata")

namespace {

const QString CodeTakenText = QStringLiteral("系统已存在该编码，请输入另一个。");
const QString CodeChangeQuestion = QStringLiteral(
    "将对所有与该资料相关的信息更新，如果使用的是网络版，请其它客户端停止软件的操作\r\n点击“是” 开始执行更新,点击”否“ 取消操作。");
const QString RecordGoneText = QStringLiteral("该记录已不存在，可能已被其他操作员删除。");

QString textOf(const QWidget *input)
{
    if (auto *e = qobject_cast<const QLineEdit *>(input))
        return e->text();
    if (auto *p = qobject_cast<const QPlainTextEdit *>(input))
        return p->toPlainText();
    if (auto *c = qobject_cast<const QComboBox *>(input))
        return c->currentText();
    return QString();
}

QString tooLongText(const QString &caption, int width)
{
    return QStringLiteral("“%1”最多只能输入%2个字。").arg(caption).arg(width);
}

} // namespace

MasterEntryDialog::MasterEntryDialog(MasterKind kind, Texts texts, QWidget *parent)
    : TfrmBaseBaseInfoInput(parent)
    , m_kind(kind)
    , m_texts(std::move(texts))
{
    // The code row gets the code-change button at its right.
    btn1 = new QPushButton(QStringLiteral("..."), this);
    btn1->setObjectName(QStringLiteral("btn1"));
    btn1->setAutoDefault(false);
    btn1->setFixedWidth(32);
    btn1->setToolTip(QStringLiteral("修改编码"));
    btn1->setVisible(false);
    clientLayout()->removeWidget(edtCode);
    auto *codeRow = new QHBoxLayout;
    codeRow->setSpacing(4);
    codeRow->addWidget(edtCode, 1);
    codeRow->addWidget(btn1);
    clientLayout()->addLayout(codeRow, 0, 1);
    clientLayout()->setColumnMinimumWidth(1, 200);
    clientLayout()->setColumnMinimumWidth(3, 200);
    clientLayout()->setColumnStretch(1, 1);
    clientLayout()->setColumnStretch(3, 1);
    m_bound.append({edtCode, table().codeColumn, QString()});

    edtName = new QLineEdit(this);
    edtName->setObjectName(QStringLiteral("edtName"));
    edtIMCode = new QLineEdit(this);
    edtIMCode->setObjectName(QStringLiteral("edtIMCode"));
    edtIMCode->setReadOnly(true);
    edtIMCode->setFocusPolicy(Qt::NoFocus);
    QPalette grey = edtIMCode->palette();
    grey.setColor(QPalette::Base, palette().color(QPalette::Window));
    edtIMCode->setPalette(grey);

    connect(edtName, &QLineEdit::textChanged, this, &MasterEntryDialog::edtNameChange);
    connect(btn1, &QPushButton::clicked, this, &MasterEntryDialog::btn1Click);
}

QSqlDatabase MasterEntryDialog::database() const
{
    if (!dm || !dm->isConnected())
        throw DbError(QStringLiteral("数据库没有连接。"));
    return dm->ADOCon();
}

bool MasterEntryDialog::autoCodes() const
{
    return autoCodeSetting() == 1;
}

std::optional<TfrmBaseBaseInfoInput::AutoCodeSource> MasterEntryDialog::autoCodeSource() const
{
    if (!autoCodes())
        return std::nullopt;
    return AutoCodeSource{table().table, table().codeColumn, table().codePrefix};
}

QLabel *MasterEntryDialog::place(int row, int column, const QString &caption, QWidget *input, bool required,
                                 const QString &field, int span)
{
    auto *label = new QLabel(caption, this);
    label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    label->setBuddy(input);
    if (required) {
        QPalette red = label->palette();
        red.setColor(QPalette::Active, QPalette::WindowText, QColor(200, 0, 0));
        red.setColor(QPalette::Inactive, QPalette::WindowText, QColor(200, 0, 0));
        label->setPalette(red);
    }
    clientLayout()->addWidget(label, row + 1, column * 2);
    clientLayout()->addWidget(input, row + 1, column * 2 + 1, 1, span * 2 - 1);
    if (!field.isEmpty() && FieldCatalogue::width(table().table, field) > 0)
        m_bound.append({input, field, caption.trimmed()});
    return label;
}

void MasterEntryDialog::setCodeCaption(const QString &caption)
{
    lblCode->setText(caption);
    QPalette red = lblCode->palette();
    red.setColor(QPalette::Active, QPalette::WindowText, QColor(200, 0, 0));
    red.setColor(QPalette::Inactive, QPalette::WindowText, QColor(200, 0, 0));
    lblCode->setPalette(red);
    m_bound.first().caption = caption.trimmed();
}

void MasterEntryDialog::edtNameChange()
{
    edtIMCode->setText(table().pinyinOf(edtName->text()));
}

void MasterEntryDialog::btnAddClick()
{
    TfrmBaseBaseInfoInput::btnAddClick();
    if (!edtCode->isEnabled() || edtCode->isHidden())
        edtName->setFocus(Qt::OtherFocusReason);
}

void MasterEntryDialog::prepareAdd()
{
    TfrmBaseBaseInfoInput::AddRecord();
    if (edtCode->isEnabled() && !edtCode->isHidden())
        edtCode->setFocus(Qt::OtherFocusReason);
    if (const auto source = autoCodeSource()) {
        edtName->setFocus(Qt::OtherFocusReason);
        edtCode->setEnabled(false);
        try {
            edtCode->setText(FormSeams::autoCode()(source->table, source->column, source->prefix));
        } catch (const DbError &e) {
            ShowError(e.message());
        }
    }
}

bool MasterEntryDialog::prepareEdit(const QString &code)
{
    if (code.trimmed().isEmpty())
        return false;
    TfrmBaseBaseInfoInput::EditRecord(code);
    if (!loadShown(code))
        return false;
    edtName->setFocus(Qt::OtherFocusReason);
    btn1->setVisible(true);
    return true;
}

bool MasterEntryDialog::prepareView(const QString &code)
{
    if (code.trimmed().isEmpty())
        return false;
    TfrmBaseBaseInfoInput::ViewRecord(code);
    return loadShown(code);
}

bool MasterEntryDialog::loadShown(const QString &code)
{
    try {
        if (loadRecord(code))
            return true;
        ShowWarning(RecordGoneText);
    } catch (const DbError &e) {
        ShowError(e.message());
    }
    return false;
}

void MasterEntryDialog::AddRecord()
{
    prepareAdd();
    exec();
}

void MasterEntryDialog::EditRecord(const QString &Code)
{
    if (prepareEdit(Code))
        exec();
}

void MasterEntryDialog::ViewRecord(const QString &Code)
{
    if (prepareView(Code))
        exec();
}

void MasterEntryDialog::checkWidths()
{
    for (const BoundText &b : std::as_const(m_bound)) {
        if (!b.input->isEnabled() && b.input != edtCode)
            continue;
        const QString text = textOf(b.input).trimmed();
        if (FieldCatalogue::holdsNul(text))
            failInput(b.input, FieldCatalogue::nulText(b.caption));
        if (!FieldCatalogue::fits(table().table, b.field, text))
            failInput(b.input, tooLongText(b.caption, FieldCatalogue::width(table().table, b.field)));
    }
}

void MasterEntryDialog::checkNewCode()
{
    // An automatic code is drawn again when saving: the one shown is only a
    // proposal, and testing it would stop a save that cannot collide.
    if (FOpt != otAdd || autoCodes())
        return;
    const QString code = edtCode->text().trimmed();
    if (!table().isValidCode(code))
        failInput(edtCode, badCodeText());
    bool taken = false;
    try {
        taken = MasterStore(database(), m_kind).exists(code);
    } catch (const DbError &e) {
        failInput(edtCode, e.message());
    }
    if (taken) {
        edtCode->selectAll();
        failInput(edtCode, m_texts.duplicateCode);
    }
}

bool MasterEntryDialog::codeMissing() const
{
    if (FOpt == otAdd && autoCodes())
        return false;
    return edtCode->text().trimmed().isEmpty();
}

QString MasterEntryDialog::badCodeText() const
{
    if (table().forbiddenInCode.isEmpty())
        return QStringLiteral("编码不能为空。");
    return QStringLiteral("编码不能为空，也不能含有“%1”。").arg(table().forbiddenInCode);
}

bool MasterEntryDialog::SaveAdd()
{
    return save(true);
}

bool MasterEntryDialog::SaveEdit()
{
    return save(false);
}

bool MasterEntryDialog::save(bool isNew)
{
    MasterStore::SaveResult result;
    try {
        result = storeRecord(isNew, isNew && autoCodes());
    } catch (const DbError &e) {
        ShowWarning(QStringLiteral("提示：") + e.message());
        return false;
    }
    switch (result.status) {
    case MasterStore::SaveStatus::Saved:
        break;
    case MasterStore::SaveStatus::DuplicateCode:
        ShowWarning(m_texts.duplicateCode);
        if (edtCode->isEnabled()) {
            edtCode->setFocus(Qt::OtherFocusReason);
            edtCode->selectAll();
        }
        return false;
    case MasterStore::SaveStatus::NotFound:
        ShowWarning(RecordGoneText);
        return false;
    case MasterStore::SaveStatus::BadCode:
        ShowWarning(badCodeText());
        return false;
    }
    edtCode->setText(result.code);
    afterSave();
    showInList(result.code, isNew);
    return true;
}

void MasterEntryDialog::showInList(const QString &code, bool added)
{
    SharedDataset *ds = sharedDataset();
    if (!ds || !ds->isOpen())
        return;
    const QString key = table().codeColumn;
    try {
        // A new record goes after the rows the list shows, as the clerk
        // entered it; a changed one stays where the list has it, or goes
        // there too when the list's condition or limit now leaves it out.
        if (added)
            ds->keepListed(key, code);
        ds->refresh();
        if (!ds->locate(key, code)) {
            ds->keepListed(key, code);
            ds->refresh();
            ds->locate(key, code);
        }
    } catch (const DbError &e) {
        // The record is stored; the list shows it after its next refresh.
        qCWarning(lcMasterEntry) << "reloading" << ds->name() << "failed:" << e.message();
    }
}

void MasterEntryDialog::btn1Click()
{
    if (FOpt != otEdit)
        return;
    const auto answer = prompter().inputText(QStringLiteral("编码修改"), QStringLiteral("请输入一个新的编码"), QString(), false);
    const QString newCode = answer ? answer->trimmed() : QString();
    if (newCode.isEmpty())
        return;
    const QString oldCode = edtCode->text().trimmed();
    try {
        MasterStore store(database(), m_kind);
        if (!store.isValidCode(newCode)) {
            ShowWarning(badCodeText());
            return;
        }
        if (FieldCatalogue::holdsNul(newCode)) {
            ShowWarning(FieldCatalogue::nulText(lblCode->text().trimmed()));
            return;
        }
        if (!FieldCatalogue::fits(table().table, table().codeColumn, newCode)) {
            ShowWarning(tooLongText(lblCode->text().trimmed(), FieldCatalogue::width(table().table, table().codeColumn)));
            return;
        }
        if (newCode.compare(oldCode, Qt::CaseInsensitive) != 0 && store.exists(newCode)) {
            ShowWarning(CodeTakenText);
            return;
        }
        if (m_texts.askOnCodeChange && !AskYesNo(CodeChangeQuestion))
            return;
        const auto result = store.changeCode(oldCode, newCode);
        switch (result.status) {
        case MasterStore::SaveStatus::Saved:
            break;
        case MasterStore::SaveStatus::DuplicateCode:
            ShowWarning(CodeTakenText);
            return;
        case MasterStore::SaveStatus::NotFound:
            ShowWarning(RecordGoneText);
            return;
        case MasterStore::SaveStatus::BadCode:
            ShowWarning(badCodeText());
            return;
        }
        edtCode->setText(result.code);
        showInList(result.code, false);
        ShowTip(m_texts.codeChanged);
        accept();
    } catch (const DbError &e) {
        ShowTip(QStringLiteral("错误：") + e.message());
    }
}
