/*
 * Builds the search panel of a master-data list and turns its input into a condition. Enter in the
 * field box moves on to the key box, Enter there clicks the button, and the button's slot hands
 * field, key and the exact flag to SearchRecord. That method lets MasterSearch build the
 * condition, tells the operator about a refused input, and otherwise calls the virtual
 * RefreshRecord, where a descendant runs its query.
 */
#include "forms/base/frmbasebaseinfoleftmanager.h"

#include <QCheckBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "common/messages.h"
#include "data/fieldcatalogue.h"
#include "data/tdm.h"
#include "forms/base/fieldcombobox.h"
#include "forms/base/formtools.h"

TfrmBaseBaseInfoLeftManager::TfrmBaseBaseInfoLeftManager(QWidget *parent)
    : TfrmBaseBaseInfoManager(parent)
{
    Panel2 = new QFrame(this);
    Panel2->setObjectName(QStringLiteral("Panel2"));
    m_panelLayout = new QHBoxLayout(Panel2);
    m_panelLayout->setContentsMargins(8, 6, 8, 6);
    m_panelLayout->setSpacing(6);

    Label1 = new QLabel(QStringLiteral("查询字段 "), Panel2);
    Label1->setObjectName(QStringLiteral("Label1"));
    cbbField = new FieldComboBox(Panel2);
    cbbField->setObjectName(QStringLiteral("cbbField"));
    cbbField->setMinimumWidth(130);
    // The fields are asked for through a callback, not here: during construction a call to the
    // virtual FillComboBoxField would still reach the empty version of this class and not a
    // descendant's override.
    cbbField->beforePopup = [this] { FillComboBoxField(); };
    lblKey = new QLabel(QStringLiteral("查询内容"), Panel2);
    lblKey->setObjectName(QStringLiteral("lblKey"));
    edtKey = new QLineEdit(Panel2);
    edtKey->setObjectName(QStringLiteral("edtKey"));
    edtKey->setMinimumWidth(180);
    lblKey->setBuddy(edtKey);
    cbxLike = new QCheckBox(QStringLiteral("精确查询"), Panel2);
    cbxLike->setObjectName(QStringLiteral("cbxLike"));
    btnSearch = new QPushButton(QStringLiteral("查找(&S)"), Panel2);
    btnSearch->setObjectName(QStringLiteral("btnSearch"));
    btnSearch->setIcon(FormTools::themeIcon({QStringLiteral("system-search"), QStringLiteral("edit-find")}));
    btnSearch->setAutoDefault(false);

    m_panelLayout->addWidget(Label1);
    m_panelLayout->addWidget(cbbField);
    m_panelLayout->addSpacing(8);
    m_panelLayout->addWidget(lblKey);
    m_panelLayout->addWidget(edtKey);
    m_panelLayout->addWidget(cbxLike);
    m_panelLayout->addWidget(btnSearch);
    m_panelLayout->addStretch(1);
    mainLayout()->insertWidget(1, Panel2);

    // Both boxes handle Enter themselves: the field box moves to the key, the
    // key runs the search.
    setHandlesEnter(cbbField);
    setHandlesEnter(edtKey);
    cbbField->installEventFilter(this);
    edtKey->installEventFilter(this);

    connect(btnSearch, &QPushButton::clicked, this, &TfrmBaseBaseInfoLeftManager::btnSearchClick);
    setTabOrder(cbbField, edtKey);
    setTabOrder(edtKey, cbxLike);
    setTabOrder(cbxLike, btnSearch);
}

void TfrmBaseBaseInfoLeftManager::addSearchField(const TFieldObj &field)
{
    cbbField->addField(field);
}

// Returning true ends the key press here, so the box never sees the Enter that moved the focus or
// started the search. Key_Enter is the keypad's key, Key_Return the main one; both count. Other
// keys and events go on to the base filter.
bool TfrmBaseBaseInfoLeftManager::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::KeyPress) {
        auto *key = static_cast<QKeyEvent *>(event);
        const bool enter = key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter;
        if (watched == cbbField && enter) {
            edtKey->setFocus(Qt::TabFocusReason);
            return true;
        }
        if (watched == edtKey && enter) {
            // Going through click() keeps Enter and the mouse on one path, and a disabled button
            // ignores both.
            btnSearch->click();
            return true;
        }
    }
    return TfrmBaseBaseInfoManager::eventFilter(watched, event);
}

void TfrmBaseBaseInfoLeftManager::btnSearchClick()
{
    if (cbbField->currentText().trimmed().isEmpty()) {
        ShowTip(QStringLiteral("请选择查询字段。"));
        cbbField->showPopup();
        return;
    }
    // The field's FEnName goes on, not the caption shown in the box. The key is trimmed, so " abc
    // " is searched as "abc".
    SearchRecord(cbbField->selectedField().FEnName.trimmed(), edtKey->text().trimmed(), cbxLike->isChecked());
}

void TfrmBaseBaseInfoLeftManager::SearchRecord(const QString &FieldName, const QString &Key, bool Exact)
{
    // Without a data module the SQLite dialect stands in, so a null dm is not dereferenced.
    const SqlDialect &dialect = dm ? dm->dialect() : SqlDialect::sqlite();
    // The test reads the caption in the box, not FieldName: with "入库日期" selected the search is by
    // day, even if a caller passes another field name.
    const bool dateField = cbbField->currentText().contains(QStringLiteral("日期"));
    const MasterSearch::Result r =
        MasterSearch::build(dialect, FieldName, Key, Exact, dateField, cbbField->fieldNames());
    // The refused results return before RefreshRecord, so the list keeps the rows it shows. Empty
    // is no error and refreshes just as Ok does.
    switch (r.status) {
    case MasterSearch::Status::InvalidDate:
        ShowWarning(QStringLiteral("日期非法，请重新输入。格式如：2011-01-01"));
        return;
    case MasterSearch::Status::InvalidField:
        ShowWarning(QStringLiteral("请选择查询字段。"));
        return;
    case MasterSearch::Status::HoldsNul:
        ShowWarning(FieldCatalogue::nulText(lblKey->text().trimmed()));
        edtKey->selectAll();
        edtKey->setFocus();
        return;
    case MasterSearch::Status::Empty:
    case MasterSearch::Status::Ok:
        break;
    }
    RefreshRecord(r.where);
}
