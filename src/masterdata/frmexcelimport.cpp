/*
 * Runs the spreadsheet import window, configured by the definition of the target table.
 * OpenExcelFile loads a workbook and lists its sheets, OpenExcelSheet puts one into the preview
 * model and offers its columns in the mapping boxes, and btnYesClick hands the box texts and the
 * previewed sheet to MasterImport. m_boxes runs parallel to m_def.fields, so one index serves
 * both. While an import runs, m_importing and the disabled controls keep events handled in between
 * from starting another import or closing the window.
 */
#include "masterdata/frmexcelimport.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDateTime>
#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QUrl>
#include <QVBoxLayout>

#include "common/formhelpers.h"
#include "common/messages.h"
#include "common/prompter.h"
#include "data/apppaths.h"
#include "data/dberror.h"
#include "data/frmprocess.h"
#include "data/programvars.h"
#include "data/tdm.h"
#include "forms/base/datagrid.h"
#include "masterdata/sheetmodel.h"
#include "masterdata/workbook.h"

namespace {

QPushButton *button(const char *name, const QString &text, const char *icon, QWidget *parent)
{
    auto *b = new QPushButton(QIcon::fromTheme(QString::fromLatin1(icon)), text, parent);
    b->setObjectName(QString::fromLatin1(name));
    // Auto-default is off so that Enter in another control does not press one of these buttons.
    b->setAutoDefault(false);
    return b;
}

} // namespace

// m_def is a reference, so the object handed out by ImportDefinition::of has to outlive the
// window.
TfrmExcelImport::TfrmExcelImport(ImportTarget target, QWidget *parent)
    : TfrmBase(parent)
    , m_def(ImportDefinition::of(target))
{
    setObjectName(m_def.formName);
    setWindowTitle(m_def.caption);
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint
                   | Qt::WindowCloseButtonHint);

    btnExcel = button("btnExcel", QStringLiteral("打开要导入的EXCEL文件"), "document-open", this);
    btnMoudle = button("btnMoudle", QStringLiteral("打开导入模板"), "x-office-spreadsheet", this);
    btnYes = button("btnYes", QStringLiteral("开始导入"), "document-import", this);
    btnClose = button("btnClose", QStringLiteral("退出"), "window-close", this);
    btnHelp = button("btnHelp", QStringLiteral("导入帮助"), "help-browser", this);

    cbbSheet = new ChoiceComboBox(this);
    cbbSheet->setObjectName(QStringLiteral("cbbSheet"));
    cbbSheet->setMinimumContentsLength(16);
    auto *sheetLabel = new QLabel(QStringLiteral("工作表："), this);
    sheetLabel->setBuddy(cbbSheet);

    m_model = new WorkbookSheetModel(this);
    DBGrid = new DataGrid(this);
    DBGrid->setObjectName(QStringLiteral("DBGrid"));
    DBGrid->setDataModel(m_model);
    DBGrid->setMinimumSize(760, 230);
    auto *gridLabel = new QLabel(QStringLiteral("EXCEL数据表格"), this);

    grpFields = new QGroupBox(m_def.groupCaption, this);
    grpFields->setObjectName(QStringLiteral("grpFields"));
    auto *fields = new QGridLayout(grpFields);
    fields->setHorizontalSpacing(8);
    constexpr int PairsPerRow = 3;
    for (int i = 0; i < m_def.fields.size(); ++i) {
        const ImportField &f = m_def.fields.at(i);
        auto *box = new ChoiceComboBox(grpFields);
        box->setObjectName(f.box);
        box->setMinimumContentsLength(10);
        auto *label = new QLabel(f.label + u'：', grpFields);
        // Swaps the three-letter prefix of the box name: "cbbName" would give "lblName".
        label->setObjectName(QStringLiteral("lbl") + f.box.mid(3));
        label->setBuddy(box);
        label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        // Fixed choices are filled in once. The class list and the sheet columns can change while
        // the window is open, so those boxes get their entries through beforePopup.
        if (f.rule == ImportRule::Choice) {
            box->addItems(f.choices);
        } else if (f.rule == ImportRule::ProductClass) {
            box->beforePopup = [this, box] { fillClassBox(box); };
        } else {
            box->beforePopup = [this, box] { fillColumnBox(box); };
        }
        // Each field takes two grid columns: with three pairs per row, the field with index 4 goes
        // to row 1, its label in column 2 and its box in column 3.
        fields->addWidget(label, i / PairsPerRow, (i % PairsPerRow) * 2);
        fields->addWidget(box, i / PairsPerRow, (i % PairsPerRow) * 2 + 1);
        m_boxes.append(box);
    }
    for (int c = 0; c < PairsPerRow; ++c)
        fields->setColumnStretch(c * 2 + 1, 1);

    auto *top = new QHBoxLayout;
    top->addWidget(btnExcel);
    top->addSpacing(12);
    top->addWidget(sheetLabel);
    top->addWidget(cbbSheet, 1);
    top->addSpacing(12);
    top->addWidget(btnMoudle);

    auto *bottom = new QHBoxLayout;
    bottom->addWidget(btnHelp);
    bottom->addStretch();
    bottom->addWidget(btnYes);
    bottom->addWidget(btnClose);

    auto *layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(gridLabel);
    layout->addWidget(DBGrid, 1);
    layout->addWidget(grpFields);
    layout->addLayout(bottom);
    layout->setSizeConstraint(QLayout::SetFixedSize);

    connect(btnExcel, &QPushButton::clicked, this, &TfrmExcelImport::btnExcelClick);
    connect(btnMoudle, &QPushButton::clicked, this, &TfrmExcelImport::btnMoudleClick);
    connect(btnYes, &QPushButton::clicked, this, &TfrmExcelImport::btnYesClick);
    connect(btnHelp, &QPushButton::clicked, this, &TfrmExcelImport::btnHelpClick);
    connect(btnClose, &QPushButton::clicked, this, &TfrmExcelImport::reject);
    // activated fires for the operator's choice only. Filling cbbSheet in OpenExcelFile therefore
    // does not read a sheet, and btnExcelClick does that itself.
    connect(cbbSheet, &QComboBox::activated, this, [this] { OpenExcelSheet(cbbSheet->currentText()); });
}

// Defined here because unique_ptr needs the complete Workbook type to delete it, and the header
// only forward-declares the class.
TfrmExcelImport::~TfrmExcelImport() = default;

ChoiceComboBox *TfrmExcelImport::box(const QString &name) const
{
    for (ChoiceComboBox *b : m_boxes)
        if (b->objectName() == name)
            return b;
    return nullptr;
}

bool TfrmExcelImport::OpenExcelFile(const QString &fileName)
{
    // The old workbook and its preview go first, so a failed open leaves nothing behind that could
    // still be imported.
    m_book.reset();
    m_model->clear();
    cbbSheet->clear();
    QString error;
    {
        // The enclosing block ends the wait object before an error message can appear.
        ProcessWait wait(this, QStringLiteral("正在打开EXCEL文件，请稍候..."));
        m_book = Workbook::open(fileName.trimmed(), &error);
    }
    if (!m_book) {
        ShowError(QStringLiteral("打开EXCEL文件失败：") + error);
        return false;
    }
    cbbSheet->addItems(m_book->sheetNames());
    if (cbbSheet->count() > 0)
        cbbSheet->setCurrentIndex(0);
    return true;
}

bool TfrmExcelImport::OpenExcelSheet(const QString &sheetName)
{
    if (!m_book)
        return false;
    const int index = int(m_book->sheetNames().indexOf(sheetName.trimmed()));
    WorkbookSheet sheet;
    QString error;
    bool read = false;
    {
        ProcessWait wait(this, QStringLiteral("正在读取工作表，请稍候..."));
        // An unknown name gives index -1 and skips the read; error is then still empty and the
        // message falls back to the general damaged-file text.
        read = index >= 0 && m_book->readSheet(index, sheet, &error);
    }
    if (!read) {
        m_model->clear();
        ShowError(QStringLiteral("读取工作表“%1”失败：%2").arg(sheetName, error.isEmpty() ? Workbook::damagedText() : error));
        return false;
    }
    m_model->setSheet(std::move(sheet));
    DBGrid->setColumns({});
    AutoFitColumns(DBGrid);
    // The new sheet may have other columns; fixed choices and product classes do not depend on it.
    for (int i = 0; i < m_def.fields.size(); ++i)
        if (m_def.fields.at(i).takesSheetColumn())
            fillColumnBox(m_boxes.at(i));
    return true;
}

void TfrmExcelImport::fillColumnBox(ChoiceComboBox *box)
{
    if (!m_model->isOpen())
        return;
    // The mapping stays when another sheet is shown; a name the sheet lacks
    // is kept so the import can name it.
    const QString current = box->currentText();
    // The empty first entry means no column. With "Price" mapped and a sheet holding only "Code"
    // and "Name", the list becomes "", "Code", "Name", "Price" and index 3 stays selected; an
    // unmapped box gets index 0.
    QStringList entries{QString()};
    entries << m_model->sheet().columns;
    if (!current.isEmpty() && !entries.contains(current))
        entries << current;
    box->clear();
    box->addItems(entries);
    box->setCurrentIndex(int(entries.indexOf(current)));
}

void TfrmExcelImport::fillClassBox(ChoiceComboBox *box)
{
    if (!dm || !dm->isConnected())
        return;
    try {
        const QString current = box->currentText();
        // Queried before the box is cleared, so a database error leaves the old entries and the
        // choice in place.
        const QStringList entries = MasterImport::productClassEntries(dm->ADOCon());
        box->clear();
        box->addItems(entries);
        // A class that is gone from the list gives -1 and leaves the box without a choice, whereas
        // fillColumnBox keeps a missing column.
        box->setCurrentIndex(int(entries.indexOf(current)));
    } catch (const DbError &e) {
        ShowError(e.message());
    }
}

void TfrmExcelImport::btnExcelClick()
{
    const QString chosen = prompter().openFileName(QStringLiteral("打开要导入的EXCEL文件"), QString(),
                                                   QStringLiteral("EXCEL文件 (*.xls *.xlsx)"));
    if (chosen.isEmpty())
        return;
    strExcel = chosen;
    if (strExcel.trimmed().isEmpty())
        return;
    if (OpenExcelFile(strExcel))
        OpenExcelSheet(cbbSheet->currentText());
}

void TfrmExcelImport::btnYesClick()
{
    if (m_importing)
        return;
    MasterImport import(dm ? dm->ADOCon() : QSqlDatabase(), m_def.target);
    for (int i = 0; i < m_def.fields.size(); ++i)
        import.setBox(m_def.fields.at(i).box, m_boxes.at(i)->currentText());
    // The mapping is checked before the sheet: the first unfilled box gets the focus and opens its
    // list, and the import has not started yet.
    if (const ImportField *unfilled = import.firstUnfilled()) {
        ShowWarning(unfilled->unfilledText);
        if (ChoiceComboBox *b = box(unfilled->box)) {
            b->setFocus();
            b->showPopup();
        }
        return;
    }
    if (!m_model->isOpen()) {
        ShowWarning(QStringLiteral("请先打开要导入的EXCEL文件。"));
        return;
    }

    // Declared outside the try block so that a database error can be turned into a Refused outcome
    // and reported by the same switch.
    MasterImport::Outcome out;
    // Has to come before run: the progress callback processes events, and a second click on btnYes
    // would otherwise get through.
    setImporting(true);
    try {
        ProcessWait wait(this, QStringLiteral("正在导入数据，请稍候..."));
        out = import.run(m_model->sheet(), vars().LoginUserName, QDateTime::currentDateTime(),
                         [&wait](int done, int total) {
                             wait.setText(QStringLiteral("正在导入数据：%1 / %2 行").arg(done).arg(total));
                             // Paint the progress; the window's own controls are disabled meanwhile.
                             QApplication::processEvents();
                         });
    } catch (const DbError &e) {
        out.status = MasterImport::Status::Refused;
        out.message = m_def.failurePrefix + e.message();
    }
    setImporting(false);

    switch (out.status) {
    case MasterImport::Status::Written:
        // Success alone closes the window; after the other outcomes it stays open with its
        // mapping, so the operator can correct and retry.
        m_importedRows = out.rows;
        ShowTip(out.message);
        accept();
        break;
    case MasterImport::Status::Unfilled:
    case MasterImport::Status::BlankCell:
    case MasterImport::Status::NothingToDo:
        ShowWarning(out.message);
        break;
    case MasterImport::Status::Refused:
        ShowError(out.message);
        break;
    }
}

void TfrmExcelImport::btnMoudleClick()
{
    const QString folder = vars().AppPath.isEmpty() ? AppPaths::programFolder() : vars().AppPath;
    // The two parts are joined as they are, so the separator has to come with one of them.
    const QString file = folder + m_def.templateFile;
    if (!QFileInfo::exists(file)) {
        ShowWarning(QStringLiteral("找不到导入模板文件：") + QDir::toNativeSeparators(file));
        return;
    }
    if (!QDesktopServices::openUrl(QUrl::fromLocalFile(QFileInfo(file).absoluteFilePath())))
        ShowWarning(QStringLiteral("无法打开导入模板，请确认系统中装有电子表格程序。"));
}

void TfrmExcelImport::btnHelpClick()
{
    ShowInfo(m_def.helpText);
}

void TfrmExcelImport::setImporting(bool importing)
{
    m_importing = importing;
    for (QWidget *w : std::initializer_list<QWidget *>{btnExcel, btnMoudle, btnYes, btnClose, btnHelp, cbbSheet, grpFields})
        w->setEnabled(!importing);
}

void TfrmExcelImport::reject()
{
    // Neither Esc nor the close box leaves a window whose import still runs.
    if (m_importing)
        return;
    TfrmBase::reject();
}

void TfrmExcelImport::closeEvent(QCloseEvent *event)
{
    // processEvents can deliver a close request in the middle of the import; ignoring it keeps the
    // window open until run has returned.
    if (m_importing) {
        event->ignore();
        return;
    }
    TfrmBase::closeEvent(event);
}
