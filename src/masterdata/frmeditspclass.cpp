/*
 * Shows the product classes as a tree in which the operator adds, renames and deletes classes or
 * picks one. The changes are made by the class tree helpers; the editing handlers here pass them
 * the table and the tree and then reload. A pick is handed over in FClassName, set just before the
 * dialog accepts, so a caller reads it after exec and finds it empty when the dialog was merely
 * closed.
 */
#include "masterdata/frmeditspclass.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTreeWidget>

#include "common/messages.h"
#include "forms/base/classtree.h"
#include "forms/base/formtools.h"

namespace {
const QString ClassTable = QStringLiteral("ZlSpClass");
const QString ProductTable = QStringLiteral("ZlSpInfo");
} // namespace

TfrmEditSpClass::TfrmEditSpClass(QWidget *parent)
    : TfrmBaseBaseInfoInput(parent)
{
    setObjectName(QStringLiteral("frmEditSpClass"));
    setWindowTitle(QStringLiteral("商品分类管理"));
    edtCode->hide();
    lblCode->hide();

    tvClass = new QTreeWidget(this);
    tvClass->setObjectName(QStringLiteral("tvClass"));
    tvClass->setHeaderHidden(true);
    // In-place editing is off, so a double-click activates a class instead of opening an editor on
    // it; names change through RenameClass.
    tvClass->setEditTriggers(QAbstractItemView::NoEditTriggers);
    tvClass->setMinimumSize(420, 380);
    clientLayout()->addWidget(tvClass, 1, 0, 1, 2);

    btnAdd->setText(QStringLiteral("新增同级分类"));
    btnSave->setText(QStringLiteral("修改当前分类"));
    btnSave->setIcon(FormTools::themeIcon({QStringLiteral("document-edit"), QStringLiteral("accessories-text-editor")}));
    btnClose->setText(QStringLiteral("退出"));
    btnAddSubClass = new QPushButton(FormTools::themeIcon({QStringLiteral("list-add")}), QStringLiteral("新增下级分类"), this);
    btnAddSubClass->setObjectName(QStringLiteral("btnAddSubClass"));
    btnDel = new QPushButton(FormTools::themeIcon({QStringLiteral("edit-delete")}), QStringLiteral("删除当前分类"), this);
    btnDel->setObjectName(QStringLiteral("btnDel"));
    for (QPushButton *b : {btnAddSubClass, btnDel})
        b->setAutoDefault(false);
    // Into the base's button row, in the order the operator reads them.
    if (auto *row = layout()->findChild<QHBoxLayout *>()) {
        row->insertWidget(row->indexOf(btnAdd) + 1, btnAddSubClass);
        // This index is asked for after the first insertion has shifted the row, so btnDel still
        // lands right behind btnSave.
        row->insertWidget(row->indexOf(btnSave) + 1, btnDel);
    }
    setTabOrder(tvClass, btnAdd);
    setTabOrder(btnAdd, btnAddSubClass);
    setTabOrder(btnAddSubClass, btnSave);
    setTabOrder(btnSave, btnDel);
    setTabOrder(btnDel, btnClose);

    connect(btnAddSubClass, &QPushButton::clicked, this, &TfrmEditSpClass::btnAddSubClassClick);
    connect(btnDel, &QPushButton::clicked, this, &TfrmEditSpClass::btnDelClick);
    // A double-click or Enter on a class picks it.
    setHandlesEnter(tvClass);
    connect(tvClass, &QTreeWidget::itemActivated, this, &TfrmEditSpClass::tvClassDblClick);
}

void TfrmEditSpClass::FormShow()
{
    // Not the entry base's: there is no code box to focus here.
    TfrmBaseInput::FormShow();
    btnAdd->setEnabled(true);
    reload();
    tvClass->setFocus(Qt::OtherFocusReason);
}

void TfrmEditSpClass::reload()
{
    LoadClassTree(ClassTable, tvClass);
}

void TfrmEditSpClass::btnAddClick()
{
    AddClass(ClassTable, tvClass);
    // The tree is rebuilt whatever AddClass did, so it shows what the table holds.
    reload();
}

void TfrmEditSpClass::btnAddSubClassClick()
{
    AddSubClass(ClassTable, tvClass);
    reload();
}

void TfrmEditSpClass::btnSaveClick()
{
    RenameClass(ClassTable, tvClass);
    reload();
}

void TfrmEditSpClass::btnDelClick()
{
    if (!AskYesNo(QStringLiteral("确定要删除吗？")))
        return;
    DelClass(ClassTable, ProductTable, tvClass);
    reload();
}

void TfrmEditSpClass::tvClassDblClick()
{
    QTreeWidgetItem *node = tvClass->currentItem();
    if (!node || node->text(0).isEmpty()) {
        ShowTip(QStringLiteral("请选中一个分类再执行操作。"));
        return;
    }
    const auto record = noteRecordOf(node);
    // A node without a record has no key to hand back, so it cannot be picked.
    if (!record) {
        ShowTip(QStringLiteral("当前选中的已经是项级分类，不能选择，请重新选择。"));
        return;
    }
    // A class with key 12 named Paper is returned as "12)Paper", the form from which TfrmEditSp
    // reads the number back.
    FClassName = QString::number(record->MainKey) + u')' + node->text(0);
    accept();
}
