/*
 * Edits the company details, the decimal places and the program settings on three tabs, each with
 * its own load and save. MainPageChange loads the tab that comes up and btnSaveClick saves only
 * the tab in view, so edits left unsaved on a tab are replaced when the operator returns to it.
 * Reading and writing go through SysSetStore. m_companyLoaded blocks saving company details that
 * could not be read, and m_showBlue and m_showGreen carry two settings whose tick boxes are
 * hidden.
 */
#include "admin/frmsysset.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>

#include "admin/syssetstore.h"
#include "common/messages.h"
#include "common/prompter.h"
#include "data/dberror.h"
#include "data/fieldcatalogue.h"
#include "data/syssettings.h"
#include "data/tdm.h"
#include "forms/base/choicecombobox.h"

namespace {

// The input-method box offers the methods the system lists each time it
// drops down; with none listed it keeps what it has.
class InputMethodBox : public QComboBox
{
public:
    using QComboBox::QComboBox;

    // Refilled before the base class opens the list, so the drop-down shows current methods.
    // clear() also empties the edit text, which is why the first method is then put in; with
    // nothing listed, text and items stay untouched.
    void showPopup() override
    {
        const QStringList methods = SysSettings::installedInputMethods();
        if (!methods.isEmpty()) {
            clear();
            addItems(methods);
            setCurrentText(methods.first());
        }
        QComboBox::showPopup();
    }
};

// Makes a named input for the company page; the name lets the widget be found as a child object.
QLineEdit *lineEdit(const char *name, QWidget *parent)
{
    auto *edit = new QLineEdit(parent);
    edit->setObjectName(QLatin1String(name));
    edit->setMaxLength(255); // the width of the company columns
    return edit;
}

// Makes a named tick box that starts unticked; loadSysSet sets its state later.
QCheckBox *tickBox(const char *name, const QString &caption, QWidget *parent)
{
    auto *box = new QCheckBox(caption, parent);
    box->setObjectName(QLatin1String(name));
    return box;
}

// Only a listed number of places can be chosen.
QComboBox *placesBox(const char *name, QWidget *parent)
{
    auto *box = new ChoiceComboBox(parent);
    box->setObjectName(QLatin1String(name));
    // Starting at 0 makes the item index equal to the number of places: index 2 is the entry "2".
    // loadFloat and saveFloat rely on this and use the index as the value, so the list must stay
    // complete and in order.
    for (int i = 0; i <= SysSetStore::MaxPlaces; ++i)
        box->addItem(QString::number(i));
    return box;
}

} // namespace

// Builds the three pages and the buttons, then loads the company page that the dialog opens on.
TfrmSysSet::TfrmSysSet(QWidget *parent)
    : AdminDialogBase(parent)
{
    setObjectName(QStringLiteral("frmSysSet"));
    setWindowTitle(QStringLiteral("系统设置"));

    MainPage = new QTabWidget(this);
    MainPage->setObjectName(QStringLiteral("MainPage"));
    // The pages are created without a parent; addTab below hands them to the tab widget, which
    // then owns them.
    tbCompany = buildCompanyPage();
    tbFloat = buildFloatPage();
    tbSysSet = buildSysSetPage();
    MainPage->addTab(tbCompany, QStringLiteral("企业信息设置"));
    MainPage->addTab(tbFloat, QStringLiteral("小数点设置"));
    MainPage->addTab(tbSysSet, QStringLiteral("系统参数"));

    btnSave = dialogButton(QStringLiteral("btnSave"), QStringLiteral("保存(&S)"), QStringLiteral("document-save"), this);
    btnClose = dialogButton(QStringLiteral("btnClose"), QStringLiteral("关闭(&C)"), QStringLiteral("window-close"), this);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(MainPage);
    layout->addLayout(buttonRow({btnSave, btnClose}));

    // Connected after the tabs are added, because adding the first one already changes the current
    // tab and would start a load before btnSave's state is wanted.
    connect(MainPage, &QTabWidget::currentChanged, this, &TfrmSysSet::MainPageChange);
    connect(btnSave, &QPushButton::clicked, this, &TfrmSysSet::btnSaveClick);
    connect(btnClose, &QPushButton::clicked, this, &QDialog::reject);

    MainPage->setCurrentWidget(tbCompany);
    // The first tab added is already current, so setCurrentWidget sends no signal and the first
    // load has to be called by hand.
    MainPageChange();
}

// Builds the company page. saveCompany looks up field captions through this page's layout, so it
// has to remain a QFormLayout set directly on the page.
QWidget *TfrmSysSet::buildCompanyPage()
{
    auto *page = new QWidget;
    page->setObjectName(QStringLiteral("tbCompany"));
    edtName = lineEdit("edtName", page);
    edtAddr = lineEdit("edtAddr", page);
    edtMan = lineEdit("edtMan", page);
    edtPhone = lineEdit("edtPhone", page);
    edtFax = lineEdit("edtFax", page);
    edtEmail = lineEdit("edtEmail", page);
    edtYB = lineEdit("edtYB", page);
    edtURL = lineEdit("edtURL", page);
    edtNote = lineEdit("edtNote", page);

    auto *form = new QFormLayout(page);
    form->addRow(QStringLiteral("企业名称"), edtName);
    form->addRow(QStringLiteral("联系地址"), edtAddr);
    form->addRow(QStringLiteral("联系人"), edtMan);
    form->addRow(QStringLiteral("联系电话"), edtPhone);
    form->addRow(QStringLiteral("传真"), edtFax);
    form->addRow(QStringLiteral("电子邮箱"), edtEmail);
    form->addRow(QStringLiteral("邮政编码"), edtYB);
    form->addRow(QStringLiteral("企业网址"), edtURL);
    form->addRow(QStringLiteral("企业描述"), edtNote);
    return page;
}

// Builds the page with the three boxes for decimal places and a note on when to set them.
QWidget *TfrmSysSet::buildFloatPage()
{
    auto *page = new QWidget;
    page->setObjectName(QStringLiteral("tbFloat"));
    cbbPrice = placesBox("cbbPrice", page);
    cbbCnt = placesBox("cbbCnt", page);
    cbbMoney = placesBox("cbbMoney", page);

    auto *form = new QFormLayout;
    // Keeps the boxes at their natural width instead of stretching them across the page.
    form->setFieldGrowthPolicy(QFormLayout::FieldsStayAtSizeHint);
    form->addRow(QStringLiteral("单价小数位数 "), cbbPrice);
    form->addRow(QStringLiteral("数量小数位数 "), cbbCnt);
    form->addRow(QStringLiteral("金额小数位数 "), cbbMoney);

    auto *note = new QLabel(QStringLiteral("提示：建议在系统正式开帐前设置好小数位数，使用过程中设置小数点\n"
                                           "位数会影响已录入单据的小数点位数。"),
                            page);
    note->setObjectName(QStringLiteral("lbFloatNote"));

    auto *layout = new QVBoxLayout(page);
    layout->addLayout(form);
    layout->addSpacing(12);
    layout->addWidget(note);
    layout->addStretch();
    return page;
}

// Builds the settings page: tick boxes in two columns, the font size and input method, and the
// backup folder.
QWidget *TfrmSysSet::buildSysSetPage()
{
    auto *page = new QWidget;
    page->setObjectName(QStringLiteral("tbSysSet"));
    btnOutTip = tickBox("btnOutTip", QStringLiteral("退出系统时不显示提示信息框"), page);
    btnIfOut = tickBox("btnIfOut", QStringLiteral("当出库数量大于库存数量时给出信息提示"), page);
    btnUpUser = tickBox("btnUpUser", QStringLiteral("记住上次登陆的用户名"), page);
    btnAutoBackup = tickBox("btnAutoBackup", QStringLiteral("退出系统时自动备份当前账套"), page);
    btnShowZero = tickBox("btnShowZero", QStringLiteral("不显示库存数量为0的货品记录"), page);
    btnHiColor = tickBox("btnHiColor", QStringLiteral("当库存数量大于库存上限时以蓝色字体显示"), page);
    btnLowColor = tickBox("btnLowColor", QStringLiteral("当库存数量小于库存下限时以绿色字体显示"), page);
    // These two stay out of the grid and out of sight. loadSysSet still ticks them, but their
    // stored numbers are saved from m_showBlue and m_showGreen.
    btnHiColor->hide();
    btnLowColor->hide();
    btnCosPrice = tickBox("btnCosPrice", QStringLiteral("入库时使用成本均价作为参考价"), page);
    btnSpAutoCode = tickBox("btnSpAutoCode", QStringLiteral("商品资料自动编码"), page);
    btnCusAutoCode = tickBox("btnCusAutoCode", QStringLiteral("客户供应商自动编码"), page);
    btnEmpAutoCode = tickBox("btnEmpAutoCode", QStringLiteral("职员档案自动编码"), page);
    btnOutPrice = tickBox("btnOutPrice", QStringLiteral("出库时使用成本均价作为参考价"), page);
    btnSavedPopPrint = tickBox("btnSavedPopPrint", QStringLiteral("单据保存成功后弹出打印窗口"), page);
    btnSaveAndSh = tickBox("btnSaveAndSh", QStringLiteral("单据保存成功后自动执行审核过程"), page);

    cbbFontSize = new QComboBox(page);
    cbbFontSize->setObjectName(QStringLiteral("cbbFontSize"));
    // Sizes outside the list can be typed; saveSysSet turns the text into a number through
    // fontSizeFromText.
    cbbFontSize->setEditable(true);
    for (int size = SysSetStore::MinFontSize; size <= SysSetStore::MaxFontSize; ++size)
        cbbFontSize->addItem(QString::number(size));
    cbbFontSize->setMinimumContentsLength(4);

    cbbIme = new InputMethodBox(page);
    cbbIme->setObjectName(QStringLiteral("cbbIme"));
    cbbIme->setEditable(true);
    cbbIme->setMinimumContentsLength(16);

    edtAutoDir = new QLineEdit(page);
    edtAutoDir->setObjectName(QStringLiteral("edtAutoDir"));
    // The folder is not typed but comes from the stored settings, the default or the folder
    // dialog.
    edtAutoDir->setReadOnly(true);
    SpeedButton1 = new QToolButton(page);
    SpeedButton1->setObjectName(QStringLiteral("SpeedButton1"));
    SpeedButton1->setText(QStringLiteral("..."));

    auto *ticks = new QGridLayout;
    const QList<QCheckBox *> left = {btnOutTip, btnIfOut, btnUpUser, btnAutoBackup, btnShowZero, btnSavedPopPrint,
                                     btnSaveAndSh};
    const QList<QCheckBox *> right = {btnCosPrice, btnOutPrice, btnSpAutoCode, btnCusAutoCode, btnEmpAutoCode};
    // The position in the list is the grid row, so reordering a list reorders its column:
    // btnOutTip is left[0] and sits in row 0.
    for (int i = 0; i < left.size(); ++i)
        ticks->addWidget(left[i], i, 0);
    for (int i = 0; i < right.size(); ++i)
        ticks->addWidget(right[i], i, 1);
    ticks->setColumnStretch(0, 1);
    ticks->setColumnStretch(1, 1);

    auto *font = new QHBoxLayout;
    font->addWidget(new QLabel(QStringLiteral("设置表格中的字体为"), page));
    font->addWidget(cbbFontSize);
    font->addWidget(new QLabel(QStringLiteral("号"), page));
    font->addSpacing(24);
    font->addWidget(new QLabel(QStringLiteral("设置默认输入法 "), page));
    font->addWidget(cbbIme, 1);

    auto *folder = new QHBoxLayout;
    folder->addWidget(new QLabel(QStringLiteral("自动备份目录："), page));
    folder->addWidget(edtAutoDir, 1);
    folder->addWidget(SpeedButton1);

    auto *layout = new QVBoxLayout(page);
    layout->addLayout(ticks);
    layout->addSpacing(8);
    layout->addLayout(font);
    layout->addLayout(folder);
    layout->addStretch();

    // toggled also fires when loadSysSet changes the box, not only on a click, but not when the
    // state stays the same.
    connect(btnAutoBackup, &QCheckBox::toggled, this, &TfrmSysSet::autoBackupChanged);
    connect(SpeedButton1, &QToolButton::clicked, this, &TfrmSysSet::chooseBackupFolder);
    return page;
}

// Reloads the page from the store each time it comes up, so it shows stored values and not earlier
// unsaved input.
void TfrmSysSet::MainPageChange()
{
    QWidget *page = MainPage->currentWidget();
    if (page == tbCompany)
        loadCompany();
    else if (page == tbFloat)
        loadFloat();
    else if (page == tbSysSet)
        loadSysSet();
    // Save is off only while the company page is shown without loaded data; the other two pages
    // keep it on.
    btnSave->setEnabled(page != tbCompany || m_companyLoaded);
}

// Saves the visible page alone; the other pages are not touched.
void TfrmSysSet::btnSaveClick()
{
    QWidget *page = MainPage->currentWidget();
    if (page == tbCompany)
        saveCompany();
    else if (page == tbFloat)
        saveFloat();
    else if (page == tbSysSet)
        saveSysSet();
}

// Fills the company page. If the read fails, c is still blank, so the fields are emptied, the page
// is disabled and saving is blocked until a later load succeeds.
void TfrmSysSet::loadCompany()
{
    SysSetStore::CompanyInfo c;
    try {
        // Without a data module nothing is read, yet the page counts as loaded: it opens blank,
        // and saveCompany then reports that no account set is open.
        if (dm)
            c = SysSetStore::loadCompany(dm->ADOCon());
        m_companyLoaded = true;
    } catch (const DbError &e) {
        // Blank fields saved back would blank the stored company row.
        m_companyLoaded = false;
        ShowError(CompanyNotLoadedText + e.message());
    }
    tbCompany->setEnabled(m_companyLoaded);
    edtName->setText(c.CompanyName);
    edtAddr->setText(c.CompanyAddr);
    edtMan->setText(c.CompanyMan);
    edtPhone->setText(c.CompanyPhone);
    edtFax->setText(c.CompanyFax);
    edtYB->setText(c.CompanyYB);
    edtEmail->setText(c.CompanyEMail);
    edtURL->setText(c.CompanyUrl);
    edtNote->setText(c.CompanyNote);
}

// The stored numbers serve directly as indexes, since entry n of each box stands for n places.
void TfrmSysSet::loadFloat()
{
    const SysSetStore::FloatPlaces places = SysSetStore::loadFloatPlaces();
    cbbPrice->setCurrentIndex(places.price);
    cbbCnt->setCurrentIndex(places.count);
    cbbMoney->setCurrentIndex(places.money);
}

// Shows the stored settings; a number other than 0 counts as ticked.
void TfrmSysSet::loadSysSet()
{
    const ProgramVars v = SysSetStore::loadUserSettings();
    btnOutTip->setChecked(v.OutIfTip != 0);
    btnIfOut->setChecked(v.NotOutStock != 0);
    btnUpUser->setChecked(v.IfLogin != 0);
    btnAutoBackup->setChecked(v.AutoBackup != 0);
    btnShowZero->setChecked(v.ShowZero != 0);
    // The numbers are kept as read, because a tick box knows only on and off: a stored 2 would go
    // back as 1.
    m_showBlue = v.ShowBlue;
    m_showGreen = v.ShowGreen;
    btnHiColor->setChecked(v.ShowBlue != 0);
    btnLowColor->setChecked(v.ShowGreen != 0);
    // The box is editable, so a size missing from the list is still shown as text.
    cbbFontSize->setCurrentText(QString::number(v.FontSize));
    btnCosPrice->setChecked(v.IfCosPrice != 0);
    btnSpAutoCode->setChecked(v.AutoSpCode != 0);
    btnCusAutoCode->setChecked(v.AutoCusCode != 0);
    btnEmpAutoCode->setChecked(v.AutoEmpCode != 0);
    cbbIme->setCurrentText(v.IME);
    btnOutPrice->setChecked(v.OutPrice != 0);
    edtAutoDir->setText(v.AutoDir);
    btnSavedPopPrint->setChecked(v.SavedPopPrint != 0);
    btnSaveAndSh->setChecked(v.SaveAndSh != 0);
    // The edit follows the box also when the load leaves it unchanged.
    autoBackupChanged(btnAutoBackup->isChecked());
}

// Checks the company details and writes them; the first problem found stops the save, and nothing
// is stored until the checks have passed.
void TfrmSysSet::saveCompany()
{
    // Saving is also refused here, so the stored row stays protected even if the slot is reached
    // with the button disabled.
    if (!m_companyLoaded)
        return;
    SysSetStore::CompanyInfo c;
    c.CompanyName = edtName->text();
    c.CompanyAddr = edtAddr->text();
    c.CompanyMan = edtMan->text();
    c.CompanyPhone = edtPhone->text();
    c.CompanyFax = edtFax->text();
    c.CompanyYB = edtYB->text();
    c.CompanyEMail = edtEmail->text();
    c.CompanyUrl = edtURL->text();
    c.CompanyNote = edtNote->text();
    // A name of spaces alone counts as missing.
    if (c.CompanyName.trimmed().isEmpty()) {
        ShowWarning(SysSetStore::CompanyNameMissing);
        edtName->setFocus();
        return;
    }
    // A paste can bring U+0000 along unseen; neither back end stores it.
    const auto *form = qobject_cast<QFormLayout *>(tbCompany->layout());
    // Goes through the inputs in the order listed and stops at the first hit, so the warning and
    // the focus concern one field at a time.
    for (QLineEdit *edit : {edtName, edtAddr, edtMan, edtPhone, edtFax, edtEmail, edtYB, edtURL, edtNote}) {
        if (!FieldCatalogue::holdsNul(edit->text()))
            continue;
        // The caption comes from the form, so the message names the field as the operator sees it;
        // without a label the name is left empty.
        const auto *label = form ? qobject_cast<QLabel *>(form->labelForField(edit)) : nullptr;
        ShowWarning(FieldCatalogue::nulText(label ? label->text().trimmed() : QString()));
        edit->setFocus();
        return;
    }
    try {
        // Thrown inside the try, so a missing account set is reported in the same way as a
        // database error.
        if (!dm)
            throw DbError(QStringLiteral("没有打开的账套。"));
        SysSetStore::saveCompany(dm->ADOCon(), c);
    } catch (const DbError &e) {
        ShowError(QStringLiteral("保存失败，错误信息：") + e.message());
        return;
    }
    ShowTip(QStringLiteral("保存成功。"));
}

// The three indexes go in the order price, count, money. The error text is shown only when the
// store reports failure.
void TfrmSysSet::saveFloat()
{
    QString error;
    if (!SysSetStore::saveFloatPlaces({cbbPrice->currentIndex(), cbbCnt->currentIndex(), cbbMoney->currentIndex()},
                                      &error)) {
        ShowError(error);
        return;
    }
    ShowTip(QStringLiteral("保存成功"));
}

void TfrmSysSet::saveSysSet()
{
    // Starts from the program's current values, so settings without an input on this page are
    // passed on unchanged instead of being reset.
    ProgramVars v = vars();
    v.OutIfTip = btnOutTip->isChecked() ? 1 : 0;
    v.IfLogin = btnUpUser->isChecked() ? 1 : 0;
    v.AutoBackup = btnAutoBackup->isChecked() ? 1 : 0;
    v.AutoDir = edtAutoDir->text();
    v.ShowZero = btnShowZero->isChecked() ? 1 : 0;
    // The size may have been typed, so it is converted from text and not taken from the list
    // index.
    v.FontSize = SysSetStore::fontSizeFromText(cbbFontSize->currentText());
    // Taken from the numbers loadSysSet kept, not from the hidden boxes, so a save leaves these
    // two settings as they were read.
    v.ShowBlue = m_showBlue;
    v.ShowGreen = m_showGreen;
    v.IfCosPrice = btnCosPrice->isChecked() ? 1 : 0;
    v.NotOutStock = btnIfOut->isChecked() ? 1 : 0;
    v.AutoSpCode = btnSpAutoCode->isChecked() ? 1 : 0;
    v.AutoEmpCode = btnEmpAutoCode->isChecked() ? 1 : 0;
    v.AutoCusCode = btnCusAutoCode->isChecked() ? 1 : 0;
    v.OutPrice = btnOutPrice->isChecked() ? 1 : 0;
    v.SavedPopPrint = btnSavedPopPrint->isChecked() ? 1 : 0;
    v.SaveAndSh = btnSaveAndSh->isChecked() ? 1 : 0;
    v.IME = cbbIme->currentText();
    QString error;
    if (!SysSetStore::saveUserSettings(v, &error)) {
        ShowError(error);
        return;
    }
    ShowTip(QStringLiteral("保存成功"));
}

// Makes the folder field follow the tick box. An empty folder gets the default even when the box
// is off, so a path is already there once backup is turned on.
void TfrmSysSet::autoBackupChanged(bool checked)
{
    edtAutoDir->setEnabled(checked);
    if (edtAutoDir->text().trimmed().isEmpty())
        edtAutoDir->setText(SysSetStore::defaultBackupFolder());
}

// Opens the folder choice at the present folder; an empty answer, as after a cancel, keeps the
// present one.
void TfrmSysSet::chooseBackupFolder()
{
    const QString folder =
        prompter().existingFolder(QStringLiteral("自动备份目录选择"), edtAutoDir->text().trimmed()).trimmed();
    if (!folder.isEmpty())
        edtAutoDir->setText(folder);
}
