/*
 * Runs the entry dialog shared by the bill kinds: it builds the header fields, line grid and
 * buttons, moves data between them and a BillDocument, and drives saving, auditing and printing.
 * NewBill() and loadBill() set m_loaded, the document as last read or stored; document() lays the
 * window's values over a copy of it for the checks and the save. A successful save replaces
 * m_loaded, and AuditBill() audits that copy. FOpt has to be set before a bill is loaded, and
 * FIfsave opens the way to the audit. Cell editing, product picking and scanning are passed to
 * LineGridController.
 */
#include "documents/frmbasebillinput.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QDateEdit>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTableView>
#include <QToolButton>
#include <QVBoxLayout>

#include "common/commonproc.h"
#include "common/messages.h"
#include "data/dberror.h"
#include "data/programvars.h"
#include "data/rightsui.h"
#include "data/tdm.h"
#include "documents/billlinemodel.h"
#include "documents/billdialogs.h"
#include "documents/linegridcontroller.h"
#include "forms/base/buttonededit.h"
#include "forms/base/datebox.h"
#include "forms/base/gridlayout.h"
#include "forms/base/silentabort.h"
#include "masterdata/partnerstore.h"

namespace {

QString tableName(BillKind kind)
{
    return QLatin1String(billKindInfo(kind).headerTable);
}

} // namespace

// The line model has to exist before buildWindow(), which attaches it to the grid and hands it to
// the controller. Window and model get the same kind, and m_loaded starts as an empty document of
// that kind.
TfrmBaseBillInput::TfrmBaseBillInput(BillKind kind, const Texts &texts, QWidget *parent)
    : TfrmBaseInput(parent)
    , m_kind(kind)
    , m_texts(texts)
    , m_loaded(kind)
{
    setObjectName(texts.componentName);
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint
                   | Qt::WindowMaximizeButtonHint | Qt::WindowCloseButtonHint);
    setSizeGripEnabled(true);
    // Enter belongs to the grid here, not to the move to the next control.
    setEnterMovesFocus(false);
    m_lines = new BillLineModel(kind, this);
    buildWindow();
}

TfrmBaseBillInput::~TfrmBaseBillInput()
{
    // ~QDialog hides the window, which takes the focus from an open cell
    // editor and commits it into the model; by then this is no longer a bill
    // window, so nothing of the grid or the model may call back into it.
    delete m_grid;
    m_grid = nullptr;
    m_lines->disconnect(this);
    strGrid->disconnect(this);
    strGrid->selectionModel()->disconnect(this);
}

void TfrmBaseBillInput::buildWindow()
{
    auto *outer = static_cast<QVBoxLayout *>(layout());
    // The code relies on the base's outer layout being a vertical box with the inputs at index 0,
    // a stretch at index 1 and the button row last. takeAt() hands the stretch item to the caller,
    // hence the delete.
    outer->setSizeConstraint(QLayout::SetDefaultConstraint);
    // The base's stretch between the inputs and the buttons gives way to the grid.
    delete outer->takeAt(1);

    lblCode->setText(QStringLiteral("单据编号"));
    edtCode->setReadOnly(true);
    edtCode->setStyleSheet(QStringLiteral("QLineEdit { background: rgb(236, 236, 236); }"));
    btnAdd->setText(QStringLiteral("开单(&A)"));

    QGridLayout *g = clientLayout();
    g->setColumnMinimumWidth(1, 170);
    // Decides which header fields exist. The fields of the other layout are not created and must
    // stay null, since prepareView() and showTotals() test the pointers instead of the kind.
    const bool count = m_kind == BillKind::StockCount;

    dDate = new DateBox(this, QStringLiteral("dDate"));
    dDate->setMinimumWidth(130);
    lblDate = new QLabel(QStringLiteral("业务日期 "), this);
    lblDate->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    lblDate->setBuddy(dDate);
    g->addWidget(lblDate, 0, 2);
    g->addWidget(dDate, 0, 3);

    edtEmp = new ButtonedEdit(this);
    edtEmp->setObjectName(QStringLiteral("edtEmp"));
    edtEmp->setReadOnly(true);
    auto *lblEmp = new QLabel(QStringLiteral("经手人"), this);
    lblEmp->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    connect(edtEmp, &ButtonedEdit::rightButtonClicked, this, &TfrmBaseBillInput::edtEmpRightButtonClick);

    edtRemark = new QLineEdit(this);
    edtRemark->setObjectName(QStringLiteral("edtRemark"));

    btnScan = new QCheckBox(QStringLiteral("条码扫描"), this);
    btnScan->setObjectName(QStringLiteral("btnScan"));
    btnScan->setVisible(!count);
    connect(btnScan, &QCheckBox::clicked, this, &TfrmBaseBillInput::btnScanClick);

    const auto label = [this](const QString &text) {
        auto *l = new QLabel(text, this);
        l->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        return l;
    };
    if (count) {
        g->addWidget(lblEmp, 0, 4);
        g->addWidget(edtEmp, 0, 5);
        edtNote = new QLineEdit(this);
        edtNote->setObjectName(QStringLiteral("edtNote"));
        g->addWidget(label(QStringLiteral("盘点说明")), 1, 0);
        g->addWidget(edtNote, 1, 1, 1, 5);
        g->addWidget(label(QStringLiteral("盘点备注")), 2, 0);
        g->addWidget(edtRemark, 2, 1, 1, 5);
        // Enter in these two boxes is dealt with by eventFilter(), which walks the focus from the
        // note to the remark and on into the grid.
        setHandlesEnter(edtNote);
        setHandlesEnter(edtRemark);
        edtNote->installEventFilter(this);
        edtRemark->installEventFilter(this);
    } else {
        cbbType = new ButtonedEdit(this);
        cbbType->setObjectName(QStringLiteral("cbbType"));
        g->addWidget(label(m_texts.typeLabel), 0, 4);
        g->addWidget(cbbType, 0, 5);
        connect(cbbType, &ButtonedEdit::rightButtonClicked, this, &TfrmBaseBillInput::cbbTypeRightButtonClick);
        edtCustomName = new ButtonedEdit(this);
        edtCustomName->setObjectName(QStringLiteral("edtCustomName"));
        // Read-only because the text is a composite, "code)name", that document() splits again;
        // free typing could break that form. The type box above has no such structure and stays
        // open to typing.
        edtCustomName->setReadOnly(true);
        connect(edtCustomName, &ButtonedEdit::rightButtonClicked, this,
                &TfrmBaseBillInput::edtCustomNameRightButtonClick);
        g->addWidget(label(m_texts.partnerLabel), 1, 0);
        g->addWidget(edtCustomName, 1, 1, 1, 3);
        g->addWidget(lblEmp, 1, 4);
        g->addWidget(edtEmp, 1, 5);
        g->addWidget(label(QStringLiteral("摘要说明")), 2, 0);
        g->addWidget(edtRemark, 2, 1, 1, 5);
    }
    g->addWidget(btnScan, 0, 6);
    g->setColumnStretch(1, 2);
    g->setColumnStretch(3, 1);
    g->setColumnStretch(5, 1);

    strGrid = new QTableView(this);
    strGrid->setObjectName(QStringLiteral("strGrid"));
    strGrid->setModel(m_lines);
    strGrid->verticalHeader()->hide();
    strGrid->verticalHeader()->setDefaultSectionSize(25);
    strGrid->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    strGrid->horizontalHeader()->setFixedHeight(30);
    strGrid->horizontalHeader()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    strGrid->horizontalHeader()->setHighlightSections(false);
    strGrid->horizontalHeader()->setStretchLastSection(true);
    strGrid->setSelectionMode(QAbstractItemView::SingleSelection);
    strGrid->setSelectionBehavior(QAbstractItemView::SelectItems);
    // CurrentChanged opens the editor as soon as a cell becomes current, so moving through the
    // grid is already editing. That is why the save flow and setGridEnabled() have to deal with an
    // open editor first.
    strGrid->setEditTriggers(QAbstractItemView::CurrentChanged | QAbstractItemView::AnyKeyPressed
                             | QAbstractItemView::EditKeyPressed | QAbstractItemView::SelectedClicked);
    strGrid->setAlternatingRowColors(true);
    strGrid->setStyleSheet(QStringLiteral(
        "QTableView { gridline-color: rgb(215, 215, 215); background: white; alternate-background-color: "
        "rgb(245, 245, 245); color: black; }"
        "QHeaderView::section { background: rgb(218, 236, 249); color: black; padding-left: 6px;"
        " border: 0px; border-right: 1px solid rgb(215, 215, 215); border-bottom: 1px solid rgb(215, 215, 215); }"));
    strGrid->setContextMenuPolicy(Qt::CustomContextMenu);
    setHandlesEnter(strGrid);
    // Takes index 1, the place of the stretch removed above, with a stretch factor of 1, so that
    // extra height goes to the grid.
    outer->insertWidget(1, strGrid, 1);

    connect(m_lines, &BillLineModel::totalsChanged, this, &TfrmBaseBillInput::showTotals);

    btnSelectSP = new QToolButton(this);
    btnSelectSP->setObjectName(QStringLiteral("btnSelectSP"));
    btnSelectSP->setText(QStringLiteral("..."));
    btnSelectSP->setFixedSize(22, 22);
    // Without a focus policy a click on this button leaves the focus in the cell editor, which
    // would otherwise close before the pick starts.
    btnSelectSP->setFocusPolicy(Qt::NoFocus);
    btnSelectSP->hide();

    pnlSn = new QFrame(this);
    pnlSn->setObjectName(QStringLiteral("pnlSn"));
    pnlSn->setAutoFillBackground(true);
    pnlSn->setStyleSheet(QStringLiteral("#pnlSn { background: rgb(200, 200, 255); border: 1px solid rgb(150, 150, 210); }"));
    pnlSn->setCursor(Qt::SizeAllCursor);
    auto *snLayout = new QHBoxLayout(pnlSn);
    snLayout->setContentsMargins(10, 6, 10, 6);
    snLayout->addWidget(new QLabel(QStringLiteral("条形码"), pnlSn));
    edtSn = new QLineEdit(pnlSn);
    edtSn->setObjectName(QStringLiteral("edtSn"));
    edtSn->setMinimumWidth(220);
    edtSn->setCursor(Qt::IBeamCursor);
    snLayout->addWidget(edtSn);
    pnlSn->adjustSize();
    pnlSn->hide();
    setHandlesEnter(edtSn);

    // The controller works on the grid, the pick button, the scan panel and its edit, so all four
    // have to be built by now. Its onLastEnter hook leads to the same save flow as the save
    // button, without going through that button.
    m_grid = new LineGridController(m_kind, m_texts.pickerKind, m_lines, {strGrid, btnSelectSP, pnlSn, edtSn}, this);
    m_grid->onLastEnter = [this] { runSaveFlow(); };

    // Totals at the left of the button row; print and audit before close.
    auto *buttons = static_cast<QHBoxLayout *>(outer->itemAt(outer->count() - 1)->layout());
    btnPrint = new QPushButton(QStringLiteral("打印(&P)"), this);
    btnPrint->setObjectName(QStringLiteral("btnPrint"));
    btnSh = new QPushButton(QStringLiteral("审核(&Y)"), this);
    btnSh->setObjectName(QStringLiteral("btnSh"));
    for (QPushButton *b : {btnPrint, btnSh}) {
        // Push buttons in a QDialog are auto-default unless told otherwise, and Enter could then
        // trigger print or audit.
        b->setAutoDefault(false);
        b->setMinimumWidth(90);
    }
    // Both inserts look up the close button afresh, so the second lands between print and close:
    // print, audit, close.
    buttons->insertWidget(buttons->indexOf(btnClose), btnPrint);
    buttons->insertWidget(buttons->indexOf(btnClose), btnSh);
    if (!count) {
        edtqty = new QLineEdit(QStringLiteral("0"), this);
        edtqty->setObjectName(QStringLiteral("edtqty"));
        edtMoney = new QLineEdit(QStringLiteral("0"), this);
        edtMoney->setObjectName(QStringLiteral("edtMoney"));
        // Counts up through the insert positions: caption 0, box 1, caption 2, box 3, all ahead of
        // the buttons already in the row.
        int at = 0;
        for (auto [caption, box] : {std::pair{QStringLiteral("合计数量"), edtqty},
                                    std::pair{QStringLiteral("合计金额"), edtMoney}}) {
            box->setReadOnly(true);
            box->setAlignment(Qt::AlignRight);
            box->setFixedWidth(120);
            box->setFocusPolicy(Qt::NoFocus);
            buttons->insertWidget(at++, new QLabel(caption, this));
            buttons->insertWidget(at++, box);
        }
    }
    connect(btnAdd, &QPushButton::clicked, this, &TfrmBaseBillInput::btnAddClick);
    connect(btnSave, &QPushButton::clicked, this, &TfrmBaseBillInput::btnSaveClick);
    connect(btnSh, &QPushButton::clicked, this, &TfrmBaseBillInput::btnShClick);
    connect(btnPrint, &QPushButton::clicked, this, &TfrmBaseBillInput::btnPrintClick);

    pMenu = new QMenu(this);
    pMenu->setObjectName(QStringLiteral("pMenu"));
    const auto entry = [this](const char *name, const QString &text) {
        QAction *a = pMenu->addAction(text);
        a->setObjectName(QLatin1String(name));
        return a;
    };
    mmAddSp = entry("mmAddSp", QStringLiteral("增加信息"));
    mmPrint = entry("mmPrint", QStringLiteral("打印单据"));
    mmDel = entry("mmDel", QStringLiteral("删除选中行"));
    N2 = entry("N2", QStringLiteral("复制表格信息"));
    pMenu->addSeparator();
    mmClean = entry("mmClean", QStringLiteral("清除表格数据"));
    connect(mmAddSp, &QAction::triggered, this, &TfrmBaseBillInput::btnSelectSPClick);
    connect(mmPrint, &QAction::triggered, this, &TfrmBaseBillInput::btnPrintClick);
    connect(mmDel, &QAction::triggered, this, &TfrmBaseBillInput::mmDelClick);
    connect(N2, &QAction::triggered, this, &TfrmBaseBillInput::N2Click);
    connect(mmClean, &QAction::triggered, this, &TfrmBaseBillInput::mmCleanClick);
    // A scroll area reports this position in viewport coordinates; mapping it from the grid itself
    // would shift the menu by the height of the header.
    connect(strGrid, &QWidget::customContextMenuRequested, this,
            [this](const QPoint &pos) { pMenu->popup(strGrid->viewport()->mapToGlobal(pos)); });

    // Each call links one pair, so the chain has to run without a gap from the number through the
    // header fields of this kind to the grid and the buttons.
    setTabOrder(edtCode, dDate);
    if (count) {
        setTabOrder(dDate, edtEmp);
        setTabOrder(edtEmp, edtNote);
        setTabOrder(edtNote, edtRemark);
    } else {
        setTabOrder(dDate, cbbType);
        setTabOrder(cbbType, edtCustomName);
        setTabOrder(edtCustomName, edtEmp);
        setTabOrder(edtEmp, edtRemark);
    }
    setTabOrder(edtRemark, strGrid);
    setTabOrder(strGrid, btnAdd);
    setTabOrder(btnAdd, btnSave);
    setTabOrder(btnSave, btnPrint);
    setTabOrder(btnPrint, btnSh);
    setTabOrder(btnSh, btnClose);
}

// Titles come before the widths and the first totals. The widths set here are the defaults of the
// kind; GetFormInfo() replaces them at FormShow() when a stored layout is found.
void TfrmBaseBillInput::FormCreate()
{
    TfrmBaseInput::FormCreate();
    FIfsave = false;
    dDate->setDate(dm ? dm->today() : QDate::currentDate());
    InitGrid();
    m_lines->setMasks(vars().CountSet, vars().PriceSet, vars().MoneySet);
    resize(m_texts.clientSize);
    for (int c = 0; c < m_texts.widths.size(); ++c)
        strGrid->setColumnWidth(c, m_texts.widths.at(c));
    showTotals();
}

void TfrmBaseBillInput::InitGrid()
{
    m_lines->setTitles(m_texts.titles);
    m_lines->clearAll();
}

// Menu entries are first set by mode, then ModuleIfTrue() applies the operator's rights to the
// window. When the rights cannot be read, the error is shown and the window carries on with the
// button states it has.
void TfrmBaseBillInput::FormShow()
{
    TfrmBaseInput::FormShow();
    GetFormInfo();
    mmClean->setEnabled(FOpt == otAdd);
    for (QAction *a : {mmAddSp, mmDel})
        a->setEnabled(FOpt != otView);
    try {
        ModuleIfTrue(m_texts.rightsModule, this);
    } catch (const DbError &e) {
        ShowError(QStringLiteral("读取操作权限失败：") + e.message());
    }
    // Has to be taken after the rights were applied. AuditBill() switches the button off later,
    // and btnAddClick() uses this remembered state to give it back for the next bill.
    m_auditAllowed = btnSh->isEnabled();
    m_grid->placePickButton();
    strGrid->setFocus();
    // A new or edited count starts at the handler field, overriding the grid focus set just
    // before.
    if (m_kind == BillKind::StockCount && FOpt != otView)
        edtEmp->setFocus();
}

void TfrmBaseBillInput::done(int result)
{
    // Every way out (the close button, the close box, Escape) ends here.
    if (isVisible())
        SaveFormInfo();
    // Comes after the layout is stored, because the base's done() hides the dialog and the
    // visibility test above would then fail. A window that was never shown stores no layout.
    TfrmBaseInput::done(result);
}

void TfrmBaseBillInput::resizeEvent(QResizeEvent *event)
{
    TfrmBaseInput::resizeEvent(event);
    // Resize events can arrive while the window is still being built, before the controller
    // exists, and the destructor sets the pointer to null as well.
    if (m_grid)
        m_grid->placeScanPanel();
}

bool TfrmBaseBillInput::eventFilter(QObject *watched, QEvent *event)
{
    if ((watched == edtNote || watched == edtRemark) && m_kind == BillKind::StockCount
        && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent *>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            if (watched == edtNote) {
                edtRemark->setFocus();
            } else {
                strGrid->setFocus();
                strGrid->setCurrentIndex(m_lines->index(0, BillLineModel::ColCode));
            }
            // True swallows the key, so neither the line edit nor the dialog acts on the same
            // Enter.
            return true;
        }
    }
    return TfrmBaseInput::eventFilter(watched, event);
}

// ----- modes -------------------------------------------------------------

bool TfrmBaseBillInput::prepareAdd()
{
    // The three prepare functions share one order: create the window, set FOpt, then fill in the
    // bill. Their result tells the record functions below whether there is anything to show; on
    // false the error message is already out.
    ensureCreated();
    FOpt = otAdd;
    setWindowTitle(m_texts.captionNew);
    return NewBill();
}

bool TfrmBaseBillInput::prepareEdit(const QString &code)
{
    ensureCreated();
    btnSave->setEnabled(true);
    // Set before loadBill(), which locks an audited bill only when it finds otEdit here.
    FOpt = otEdit;
    setWindowTitle(m_texts.captionEdit);
    return loadBill(code);
}

// Shuts each way of changing the bill separately: grid, buttons, header boxes and their pick
// buttons. The loops test for null because a window holds either the count fields or the partner
// and type fields. Printing stays available.
bool TfrmBaseBillInput::prepareView(const QString &code)
{
    ensureCreated();
    FOpt = otView;
    m_grid->setViewOnly(true);
    btnSelectSP->setEnabled(false);
    btnSelectSP->hide();
    for (QWidget *w : {static_cast<QWidget *>(btnSave), static_cast<QWidget *>(btnSh), static_cast<QWidget *>(btnAdd)})
        w->setVisible(false);
    m_lines->setReadOnly(true);
    for (QLineEdit *e : {edtRemark, edtNote, static_cast<QLineEdit *>(cbbType)}) {
        if (e)
            e->setReadOnly(true);
    }
    dDate->setReadOnly(true);
    for (ButtonedEdit *e : {edtEmp, edtCustomName, cbbType}) {
        if (e)
            e->rightButton()->setEnabled(false);
    }
    btnScan->setEnabled(false);
    setWindowTitle(m_texts.captionView);
    return loadBill(code);
}

void TfrmBaseBillInput::AddRecord()
{
    if (prepareAdd())
        exec();
}

void TfrmBaseBillInput::EditRecord(const QString &code)
{
    if (prepareEdit(code))
        exec();
}

void TfrmBaseBillInput::ViewRecord(const QString &code)
{
    if (prepareView(code))
        exec();
}

// Builds a new service for each call, so the window keeps no connection of its own between
// operations. The data module has to be set by then.
BillService TfrmBaseBillInput::service() const
{
    return BillService::forDataModule(*dm, m_kind);
}

QString TfrmBaseBillInput::billCode() const
{
    return edtCode->text().trimmed();
}

// Fills the window from the stored bill. On a failed read it reports the error and returns before
// touching m_loaded or a field, so the window keeps what it had.
bool TfrmBaseBillInput::loadBill(const QString &code)
{
    BillDocument doc(m_kind);
    const BillResult r = service().load(code.trimmed(), &doc);
    if (!r.ok()) {
        if (r.status == BillResult::Status::NotFound)
            ShowWarning(r.message);
        else
            ShowError(QStringLiteral("读取单据失败：") + r.message);
        return false;
    }
    // From here on this is the baseline: document() starts from it, and the service compares the
    // stored bill with it on an edit or audit.
    m_loaded = doc;
    const BillHeader &h = doc.header;
    edtCode->setText(h.billCode.trimmed());
    dDate->setDate(h.date);
    edtEmp->setText(h.handler.trimmed());
    if (m_kind == BillKind::StockCount) {
        edtNote->setText(h.note.trimmed());
        edtRemark->setText(h.remark.trimmed());
    } else {
        // Outside the count window the remark box shows the header's note, not its remark;
        // document() has to write it back to the same field.
        edtRemark->setText(h.note.trimmed());
        cbbType->setText(h.inOutType.trimmed());
        const bool partner = !h.unitCode.trimmed().isEmpty() || !h.unitName.trimmed().isEmpty();
        // Joins code and name as "code)name", for example K01 and East give "K01)East". With both
        // empty the box stays empty instead of showing a lone bracket.
        edtCustomName->setText(partner ? h.unitCode.trimmed() + QLatin1Char(')') + h.unitName.trimmed() : QString());
        FCusAddr = h.unitAddr.trimmed();
        FCusPhone = h.unitPhone.trimmed();
        FCusMan = h.unitMan.trimmed();
    }
    m_lines->loadLines(doc.filledLines());
    if (h.audited && FOpt == otEdit) {
        // Audited elsewhere since the list was read: nothing may change here.
        btnSave->setEnabled(false);
        btnSh->setEnabled(false);
        setGridEnabled(false);
    }
    return true;
}

// Starts from a copy of m_loaded rather than a blank document, so that the baseline and header
// values without a field here, such as the remark of a stock-out bill, survive the round trip.
BillDocument TfrmBaseBillInput::document() const
{
    BillDocument doc = m_loaded;
    BillHeader &h = doc.header;
    h.billCode = billCode();
    h.date = dDate->date();
    h.handler = edtEmp->text().trimmed();
    if (m_kind == BillKind::StockCount) {
        h.note = edtNote->text().trimmed();
        h.remark = edtRemark->text().trimmed();
    } else {
        h.note = edtRemark->text().trimmed();
        h.inOutType = cbbType->text().trimmed();
        const QString partner = edtCustomName->text();
        const int cut = partner.indexOf(QLatin1Char(')'));
        // Cuts at the first bracket, so a name may contain more of them: "K01)East (North)" has
        // its cut at index 3 and gives code K01 and name "East (North)". Text without a bracket
        // counts as a code with no name.
        h.unitCode = cut < 0 ? partner.trimmed() : partner.left(cut).trimmed();
        h.unitName = cut < 0 ? QString() : partner.mid(cut + 1).trimmed();
        h.unitAddr = FCusAddr.trimmed();
        h.unitPhone = FCusPhone.trimmed();
        h.unitMan = FCusMan.trimmed();
    }
    doc.lines = m_lines->filledLines();
    return doc;
}

// Resets the window for a new bill. The partner details and m_loaded go first, so nothing of the
// previous bill serves as a baseline. Not everything is emptied: the type stays as it is, a
// stock-out bill also keeps its remark text, and the handler returns to the default one, or to
// blank for a count.
bool TfrmBaseBillInput::NewBill()
{
    FCusAddr.clear();
    FCusPhone.clear();
    FCusMan.clear();
    dDate->setDate(dm->today());
    m_loaded = BillDocument(m_kind);
    const BillKindInfo &info = billKindInfo(m_kind);
    try {
        // The number shown is a proposal; SaveAdd() replaces it with the one the bill was really
        // stored under.
        edtCode->setText(dm->GetBillCode(tableName(m_kind), QStringLiteral("BillCode"), QLatin1String(info.prefix)).trimmed());
    } catch (const DbError &e) {
        edtCode->clear();
        ShowError(QStringLiteral("取新单据编号失败：") + e.message());
        return false;
    }
    if (m_kind == BillKind::StockCount) {
        edtEmp->clear();
        edtNote->clear();
        edtRemark->clear();
    } else {
        edtCustomName->clear();
        edtEmp->setText(vars().DefaultEmp.trimmed());
        if (m_kind == BillKind::StockIn)
            edtRemark->clear();
    }
    m_lines->clearAll();
    return true;
}

// ----- the save and audit flow -------------------------------------------

void TfrmBaseBillInput::CheckInput()
{
    // Refuses by throwing SilentAbort after its own message, so the caller only has to stop. The
    // order is bill number, the service's checks together with cells that are not numbers, then
    // the stock question.
    if (billCode().isEmpty()) {
        ShowWarning(QStringLiteral("单据编号不能为空。"));
        edtCode->setFocus();
        throw SilentAbort();
    }
    const BillDocument doc = document();
    const BillResult r = service().validate(doc);
    const auto bad = m_lines->invalidCell();
    if (bad && (r.ok() || r.line != 0)) {
        // A value that is not a number is refused, never stored as 0.
        const auto [row, column] = *bad;
        ShowWarning(QStringLiteral("第 %1 行的“%2”不是有效的数字：%3")
                        .arg(m_lines->line(row).sh)
                        .arg(m_lines->title(column), m_lines->cellText(row, column)));
        strGrid->setCurrentIndex(m_lines->index(row, column));
        throw SilentAbort();
    }
    if (!r.ok()) {
        ShowWarning(r.message);
        throw SilentAbort();
    }
    // The stock question is asked for stock-out bills only, and only with this setting at 1. Each
    // short line gets its own question, and a single No abandons the whole save; a failed stock
    // lookup abandons it too.
    if (m_kind == BillKind::StockOut && vars().NotOutStock == 1) {
        QList<StockShortage> shortages;
        const BillResult s = service().findShortages(doc, &shortages);
        if (!s.ok()) {
            ShowError(s.message);
            throw SilentAbort();
        }
        for (const StockShortage &sh : shortages) {
            if (!AskYesNo(QStringLiteral("商品【%1】的当前出库数量大于该商品的库存数量，是否继续保存该单据？").arg(sh.spCode)))
                throw SilentAbort();
        }
    }
}

// On success the document comes back as stored and becomes m_loaded, which a following audit
// needs. The number box is refreshed as well, since the proposed number may have been taken
// meanwhile. A count stays silent here on failure; runSaveFlow() still reports that the save
// failed.
bool TfrmBaseBillInput::SaveAdd()
{
    BillDocument doc = document();
    const BillResult r = service().saveNew(doc);
    if (!r.ok()) {
        if (m_kind != BillKind::StockCount)
            ShowWarning(QStringLiteral("提示：") + r.message);
        return false;
    }
    m_loaded = doc;
    edtCode->setText(r.billCode);
    afterStored(r.billCode);
    return true;
}

bool TfrmBaseBillInput::SaveEdit()
{
    BillDocument doc = document();
    const BillResult r = service().saveEdit(doc);
    if (!r.ok()) {
        // The count window keeps quiet about database faults, not about
        // another workstation's change, delete or audit.
        if (m_kind != BillKind::StockCount || r.status != BillResult::Status::DatabaseError)
            ShowWarning(QStringLiteral("提示：") + r.message);
        return false;
    }
    m_loaded = doc;
    // Falls back to the number on screen when the result carries none, so that billChanged does
    // not go out with an empty number.
    afterStored(r.billCode.isEmpty() ? billCode() : r.billCode);
    return true;
}

bool TfrmBaseBillInput::AuditBill()
{
    // A new bill has no stored counterpart until FIfsave is set; a bill opened for editing passes
    // this test.
    if (FOpt == otAdd && !FIfsave) {
        ShowWarning(QStringLiteral("单据尚未保存，不能执行审核操作。"));
        return false;
    }
    // The bill as this window stored it: changed elsewhere since, it is refused.
    BillDocument saved = m_loaded;
    // Audits the copy of m_loaded, not document(), so values typed since the last save play no
    // part in the comparison.
    saved.header.billCode = billCode();
    const BillResult r = service().audit(saved);
    if (!r.ok()) {
        if (m_kind == BillKind::StockCount)
            ShowError(QStringLiteral("错误：") + r.message);
        else
            ShowWarning(QStringLiteral("提示：") + r.message);
        return false;
    }
    // Runs only after success: a refused audit leaves the audit button as it was, so the operator
    // can try again.
    btnSh->setEnabled(false);
    btnSave->setEnabled(false);
    m_loaded.header.audited = true;
    afterStored(billCode());
    return true;
}

// Keeps each number once, in the order first stored, but emits the signal on every call. Saving
// and then auditing one bill gives one entry and two signals.
void TfrmBaseBillInput::afterStored(const QString &code)
{
    if (!m_storedBills.contains(code))
        m_storedBills << code;
    emit billChanged(code);
}

// Locks or frees the line area as a whole. The model becomes read-only first, then the open editor
// is closed, then the widgets are disabled. Enabling cannot lift view mode, and the entry that
// clears the grid comes back only for a new bill.
void TfrmBaseBillInput::setGridEnabled(bool enabled)
{
    m_lines->setReadOnly(!enabled || FOpt == otView);
    if (!enabled) {
        strGrid->closePersistentEditor(strGrid->currentIndex());
        if (QWidget *editor = strGrid->indexWidget(strGrid->currentIndex()))
            editor->hide();
        strGrid->setCurrentIndex(strGrid->currentIndex()); // closes an open editor
    }
    strGrid->setEnabled(enabled);
    btnScan->setEnabled(enabled && FOpt != otView);
    pnlSn->setEnabled(enabled);
    if (!enabled)
        btnSelectSP->hide();
    for (QAction *a : {mmAddSp, mmDel, mmClean})
        a->setEnabled(enabled && FOpt != otView && (a != mmClean || FOpt == otAdd));
}

void TfrmBaseBillInput::btnSaveClick()
{
    runSaveFlow();
}

void TfrmBaseBillInput::runSaveFlow()
{
    // The flow can also start from Enter on the last cell, which bypasses the button, so the
    // button's state is tested here. This keeps an already stored or audited bill from being saved
    // again.
    if (!btnSave->isEnabled() || !btnSave->isVisibleTo(this) || FOpt == otView)
        return;
    // An open cell editor holds the last typed value.
    if (QWidget *editor = QApplication::focusWidget(); editor && strGrid->isAncestorOf(editor))
        strGrid->setFocus();
    try {
        CheckInput();
    } catch (const SilentAbort &) {
        return;
    }
    const bool ok = FOpt == otAdd ? SaveAdd() : FOpt == otEdit ? SaveEdit() : false;
    if (!ok) {
        // Follows the more specific message of SaveAdd() or SaveEdit(), and is the only one when a
        // count kept quiet.
        ShowError(QStringLiteral("保存失败"));
        return;
    }
    // The stored bill is locked against further changes before the audit is offered, so what is
    // audited is what the operator sees. In add mode the next bill can now be started.
    btnSave->setEnabled(false);
    setGridEnabled(false);
    if (FOpt == otAdd)
        btnAdd->setEnabled(true);
    FIfsave = true;

    // Without the right to audit, or with the button already off, the flow ends with a draft,
    // which may still be printed.
    if (!btnSh->isEnabled() || !m_auditAllowed) {
        ShowTip(QStringLiteral("单据已成功存入草稿。"));
        printAfterSave();
        return;
    }
    const QString failed = QStringLiteral("单据审核失败，请关闭该窗口，刷新后重试。");
    // With this setting at 1 the audit follows without a question. If it fails, the bill remains
    // stored as a draft and is not printed.
    if (vars().SaveAndSh == 1) {
        if (AuditBill()) {
            ShowTip(QStringLiteral("单据信息已保存并审核入账成功。"));
            printAfterSave();
        } else {
            ShowError(failed);
        }
        return;
    }
    if (!AskYesNo(QStringLiteral("单据信息已成功存入草稿，审核后单据正式生效，是否审核？"))) {
        printAfterSave();
        return;
    }
    if (AuditBill()) {
        ShowTip(QStringLiteral("单据信息已审核入账成功。"));
        printAfterSave();
    } else {
        ShowError(failed);
    }
}

void TfrmBaseBillInput::printAfterSave()
{
    // Needs both the setting and an enabled print button, so automatic printing does not get round
    // a disabled button.
    if (vars().SavedPopPrint == 1 && btnPrint->isEnabled())
        PrintBill();
}

void TfrmBaseBillInput::btnShClick()
{
    // Stricter than AuditBill(): a bill opened for editing also has to be saved once in this
    // window before it can be audited from the button.
    if (!FIfsave) {
        ShowWarning(QStringLiteral("单据未保存，不能执行审核过程。"));
        return;
    }
    if (AuditBill()) {
        if (FOpt == otAdd)
            btnAdd->setEnabled(true);
        ShowTip(QStringLiteral("审核成功，本单据已生效！"));
    } else {
        ShowError(QStringLiteral("审核失败，请关闭窗口重试。"));
    }
}

void TfrmBaseBillInput::btnAddClick()
{
    FIfsave = false;
    NewBill();
    btnAdd->setEnabled(false);
    btnSave->setEnabled(true);
    setGridEnabled(true);
    // Restores the state remembered at FormShow() instead of plainly enabling, because the audit
    // of the previous bill may have switched the button off, and an operator without the right
    // must not gain it here.
    btnSh->setEnabled(m_auditAllowed);
}

void TfrmBaseBillInput::btnPrintClick()
{
    PrintBill();
}

// ----- lines ------------------------------------------------------------

void TfrmBaseBillInput::showTotals()
{
    // The count window has no total boxes, yet the model's signal and FormCreate() still lead
    // here.
    if (!edtqty)
        return;
    edtqty->setText(m_lines->totalQty().format(vars().CountSet));
    edtMoney->setText(m_lines->totalAmount().format(vars().MoneySet));
}

bool TfrmBaseBillInput::strGridDblClick()
{
    return m_grid->doubleClick();
}

void TfrmBaseBillInput::searchCode(int row, const QString &text)
{
    m_grid->searchCode(row, text);
}

void TfrmBaseBillInput::btnSelectSPClick()
{
    m_grid->pickProducts();
}

void TfrmBaseBillInput::FillSpToGrid(const QStringList &codes)
{
    m_grid->fill(codes);
}

void TfrmBaseBillInput::FillSpToGrid_SN(const QString &sn)
{
    m_grid->fillFromBarcode(sn);
}

void TfrmBaseBillInput::edtSnReturn()
{
    m_grid->scanReturn();
}

void TfrmBaseBillInput::btnScanClick()
{
    m_grid->showScanPanel(btnScan->isChecked());
}

void TfrmBaseBillInput::mmDelClick()
{
    // The read-only test covers the time after a save, when the mode is still add or edit but the
    // lines are locked.
    if (FOpt == otView || m_lines->isReadOnly())
        return;
    if (!AskYesNo(QStringLiteral("是否真的要删除选中的信息行？删除后不能恢复。")))
        return;
    const QModelIndex current = strGrid->currentIndex();
    if (!current.isValid())
        return;
    // A stored line goes with the next save, in its transaction.
    m_lines->removeRow(current.row());
}

void TfrmBaseBillInput::mmCleanClick()
{
    if (FOpt != otAdd || m_lines->isReadOnly())
        return;
    if (AskYesNo(QStringLiteral("确定要清除表格中的数据吗？")))
        m_lines->clearAll();
}

void TfrmBaseBillInput::N2Click()
{
    QApplication::clipboard()->setText(m_lines->clipboardText());
}

// ----- header pickers ----------------------------------------------------

void TfrmBaseBillInput::edtEmpRightButtonClick()
{
    if (FOpt == otView)
        return;
    // The first pair of brackets fetches the installed picker, the second runs it. An empty answer
    // empties the field, while the type picker below keeps the old text.
    edtEmp->setText(BillDialogs::pickEmployee()().trimmed());
}

void TfrmBaseBillInput::edtCustomNameRightButtonClick()
{
    if (!edtCustomName || FOpt == otView)
        return;
    edtCustomName->setText(BillDialogs::pickPartner()().trimmed());
    // The picker's answer has the form "code)name"; the part before the bracket is the key for the
    // partner lookup.
    SaveCusInfo(LeftOf(edtCustomName->text(), QStringLiteral(")")));
}

void TfrmBaseBillInput::cbbTypeRightButtonClick()
{
    if (!cbbType || FOpt == otView)
        return;
    const QString picked = BillDialogs::pickInOutType()();
    if (!picked.isEmpty())
        cbbType->setText(picked);
}

// Copies the partner's address, phone and contact into members that have no field in the window;
// document() writes them into the bill header, so the bill keeps them as they were when the
// partner was picked.
void TfrmBaseBillInput::SaveCusInfo(const QString &cusCode)
{
    if (cusCode.trimmed().isEmpty())
        return;
    try {
        if (const std::optional<Partner> p = PartnerStore(dm->ADOCon()).find(cusCode.trimmed())) {
            FCusAddr = p->CusAddr.trimmed();
            FCusPhone = p->CusPhone.trimmed();
            FCusMan = p->CusMan.trimmed();
        }
    } catch (const DbError &e) {
        ShowError(e.message());
    }
}

// ----- layout file ------------------------------------------------------

QString TfrmBaseBillInput::layoutFile() const
{
    return WindowLayoutFile::pathFor(m_texts.componentName);
}

void TfrmBaseBillInput::SaveFormInfo()
{
    QList<WindowLayoutFile::Column> columns;
    // Column 0, the line number, is left out of the stored layout and keeps its default width.
    for (int c = 1; c < BillLineModel::ColumnCount; ++c)
        columns.append({m_lines->title(c), strGrid->columnWidth(c)});
    WindowLayoutFile::save(layoutFile(), size(), columns); // a layout that cannot be kept is not worth a message
}

// The titles are collected in the same order and range as in SaveFormInfo(), and the loaded widths
// follow that order.
void TfrmBaseBillInput::GetFormInfo()
{
    QStringList titles;
    for (int c = 1; c < BillLineModel::ColumnCount; ++c)
        titles << m_lines->title(c);
    const std::optional<WindowLayoutFile::Layout> layout = WindowLayoutFile::load(layoutFile(), titles);
    if (!layout)
        return;
    resize(layout->size);
    for (int c = 1; c < BillLineModel::ColumnCount; ++c) {
        // The list starts at column 1, so column 1 reads entry 0 and column 8 entry 7. A column
        // without a stored width keeps the one it has.
        if (const std::optional<int> width = layout->widths.at(c - 1))
            strGrid->setColumnWidth(c, *width);
    }
}

// ----- printing ---------------------------------------------------------

void TfrmBaseBillInput::PrintBill()
{
    // Prints what is stored, not what is on screen: the bill is first read back, and the printer
    // hook receives just kind and number. Unsaved changes therefore do not appear.
    const QString code = billCode();
    BillDocument stored(m_kind);
    BillResult r;
    // Preset so that an empty number, which skips the read, ends in the same warning as a bill
    // that is not in the database.
    r.status = BillResult::Status::NotFound;
    if (!code.isEmpty())
        r = service().load(code, &stored);
    if (r.status == BillResult::Status::NotFound) {
        ShowWarning(QStringLiteral("不能执行打印，系统找不到该单据，请保存本单据再执行打印。"));
        return;
    }
    if (!r.ok()) {
        ShowError(QStringLiteral("打印出错,读取系统表失败，错误信息：") + r.message);
        return;
    }
    BillDialogs::printBill()(m_kind, code);
}
