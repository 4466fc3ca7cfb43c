#include "documents/frmbasebillinput.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QDateEdit>
#include <QDir>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QStyledItemDelegate>
#include <QTableView>
#include <QToolButton>
#include <QVBoxLayout>

#include "common/commonproc.h"
#include "common/inifile.h"
#include "common/messages.h"
#include "data/apppaths.h"
#include "data/dberror.h"
#include "data/fieldcatalogue.h"
#include "data/programvars.h"
#include "data/rightsui.h"
#include "data/tdm.h"
#include "documents/billlinemodel.h"
#include "documents/billdialogs.h"
#include "documents/lineproducts.h"
#include "forms/base/buttonededit.h"
#include "forms/base/datebox.h"
#include "forms/base/silentabort.h"
#include "masterdata/partnerstore.h"

namespace {

const QString TooManyText =
    QStringLiteral("当前表格不足填充您所选择的商品，部份选择的商品行被载断，请在下一张单中录入。");

// The cell editors: plain line edits; value cells take only what a number
// can be made of. Enter commits the cell and hands the key to the window's
// grid navigation.
class BillCellDelegate : public QStyledItemDelegate
{
public:
    BillCellDelegate(QObject *parent, std::function<void()> enter, std::function<bool()> doubleClick)
        : QStyledItemDelegate(parent)
        , m_enter(std::move(enter))
        , m_doubleClick(std::move(doubleClick))
    {
    }

    QWidget *createEditor(QWidget *parent, const QStyleOptionViewItem &, const QModelIndex &index) const override
    {
        auto *edit = new QLineEdit(parent);
        edit->setFrame(false);
        const int c = index.column();
        if (c == BillLineModel::ColQty || c == BillLineModel::ColPrice || c == BillLineModel::ColAmount)
            edit->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[-0-9.]*")), edit));
        return edit;
    }

    void setEditorData(QWidget *editor, const QModelIndex &index) const override
    {
        static_cast<QLineEdit *>(editor)->setText(index.data(Qt::EditRole).toString());
    }

    void setModelData(QWidget *editor, QAbstractItemModel *model, const QModelIndex &index) const override
    {
        model->setData(index, static_cast<QLineEdit *>(editor)->text(), Qt::EditRole);
    }

protected:
    bool eventFilter(QObject *object, QEvent *event) override
    {
        if (event->type() == QEvent::KeyPress) {
            const int key = static_cast<QKeyEvent *>(event)->key();
            if (key == Qt::Key_Return || key == Qt::Key_Enter) {
                auto *editor = qobject_cast<QWidget *>(object);
                emit commitData(editor);
                emit closeEditor(editor, QAbstractItemDelegate::NoHint);
                m_enter();
                return true;
            }
        }
        // An open editor covers its cell: its double-click is the grid's.
        if (event->type() == QEvent::MouseButtonDblClick && m_doubleClick())
            return true;
        return QStyledItemDelegate::eventFilter(object, event);
    }

private:
    std::function<void()> m_enter;
    std::function<bool()> m_doubleClick;
};

QString tableName(BillKind kind)
{
    return QLatin1String(billKindInfo(kind).headerTable);
}

} // namespace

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
    m_lines->disconnect(this);
    strGrid->disconnect(this);
    strGrid->selectionModel()->disconnect(this);
}

void TfrmBaseBillInput::buildWindow()
{
    auto *outer = static_cast<QVBoxLayout *>(layout());
    outer->setSizeConstraint(QLayout::SetDefaultConstraint);
    // The base's stretch between the inputs and the buttons gives way to the grid.
    delete outer->takeAt(1);

    lblCode->setText(QStringLiteral("单据编号"));
    edtCode->setReadOnly(true);
    edtCode->setStyleSheet(QStringLiteral("QLineEdit { background: rgb(236, 236, 236); }"));
    btnAdd->setText(QStringLiteral("开单(&A)"));

    QGridLayout *g = clientLayout();
    g->setColumnMinimumWidth(1, 170);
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
    strGrid->setItemDelegate(new BillCellDelegate(strGrid, [this] { gridEnter(); }, [this] { return strGridDblClick(); }));
    strGrid->verticalHeader()->hide();
    strGrid->verticalHeader()->setDefaultSectionSize(25);
    strGrid->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    strGrid->horizontalHeader()->setFixedHeight(30);
    strGrid->horizontalHeader()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    strGrid->horizontalHeader()->setHighlightSections(false);
    strGrid->horizontalHeader()->setStretchLastSection(true);
    strGrid->setSelectionMode(QAbstractItemView::SingleSelection);
    strGrid->setSelectionBehavior(QAbstractItemView::SelectItems);
    strGrid->setEditTriggers(QAbstractItemView::CurrentChanged | QAbstractItemView::AnyKeyPressed
                             | QAbstractItemView::EditKeyPressed | QAbstractItemView::SelectedClicked);
    strGrid->setAlternatingRowColors(true);
    strGrid->setStyleSheet(QStringLiteral(
        "QTableView { gridline-color: rgb(215, 215, 215); background: white; alternate-background-color: "
        "rgb(245, 245, 245); color: black; }"
        "QHeaderView::section { background: rgb(218, 236, 249); color: black; padding-left: 6px;"
        " border: 0px; border-right: 1px solid rgb(215, 215, 215); border-bottom: 1px solid rgb(215, 215, 215); }"));
    strGrid->setContextMenuPolicy(Qt::CustomContextMenu);
    strGrid->installEventFilter(this);
    setHandlesEnter(strGrid);
    outer->insertWidget(1, strGrid, 1);

    connect(strGrid->selectionModel(), &QItemSelectionModel::currentChanged, this,
            [this] { placePickButton(); });
    connect(strGrid, &QTableView::doubleClicked, this, &TfrmBaseBillInput::strGridDblClick);
    connect(m_lines, &BillLineModel::totalsChanged, this, &TfrmBaseBillInput::showTotals);

    btnSelectSP = new QToolButton(this);
    btnSelectSP->setObjectName(QStringLiteral("btnSelectSP"));
    btnSelectSP->setText(QStringLiteral("..."));
    btnSelectSP->setFixedSize(22, 22);
    btnSelectSP->setFocusPolicy(Qt::NoFocus);
    btnSelectSP->hide();
    connect(btnSelectSP, &QToolButton::clicked, this, &TfrmBaseBillInput::btnSelectSPClick);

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
    pnlSn->installEventFilter(this);
    setHandlesEnter(edtSn);
    edtSn->installEventFilter(this);

    // Totals at the left of the button row; print and audit before close.
    auto *buttons = static_cast<QHBoxLayout *>(outer->itemAt(outer->count() - 1)->layout());
    btnPrint = new QPushButton(QStringLiteral("打印(&P)"), this);
    btnPrint->setObjectName(QStringLiteral("btnPrint"));
    btnSh = new QPushButton(QStringLiteral("审核(&Y)"), this);
    btnSh->setObjectName(QStringLiteral("btnSh"));
    for (QPushButton *b : {btnPrint, btnSh}) {
        b->setAutoDefault(false);
        b->setMinimumWidth(90);
    }
    buttons->insertWidget(buttons->indexOf(btnClose), btnPrint);
    buttons->insertWidget(buttons->indexOf(btnClose), btnSh);
    if (!count) {
        edtqty = new QLineEdit(QStringLiteral("0"), this);
        edtqty->setObjectName(QStringLiteral("edtqty"));
        edtMoney = new QLineEdit(QStringLiteral("0"), this);
        edtMoney->setObjectName(QStringLiteral("edtMoney"));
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
    connect(strGrid, &QWidget::customContextMenuRequested, this,
            [this](const QPoint &pos) { pMenu->popup(strGrid->viewport()->mapToGlobal(pos)); });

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
    m_auditAllowed = btnSh->isEnabled();
    placePickButton();
    strGrid->setFocus();
    if (m_kind == BillKind::StockCount && FOpt != otView)
        edtEmp->setFocus();
}

void TfrmBaseBillInput::done(int result)
{
    // Every way out (the close button, the close box, Escape) ends here.
    if (isVisible())
        SaveFormInfo();
    TfrmBaseInput::done(result);
}

void TfrmBaseBillInput::resizeEvent(QResizeEvent *event)
{
    TfrmBaseInput::resizeEvent(event);
    if (pnlSn && strGrid && !pnlSn->property("moved").toBool()) {
        const QRect g = strGrid->geometry();
        pnlSn->move(g.left() + 1, g.bottom() - pnlSn->height() - 1);
    }
    placePickButton();
}

bool TfrmBaseBillInput::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == strGrid && event->type() == QEvent::FocusIn) {
        // Tabbing into the grid starts where the next product goes.
        const Qt::FocusReason reason = static_cast<QFocusEvent *>(event)->reason();
        if (reason == Qt::TabFocusReason || reason == Qt::BacktabFocusReason) {
            const int empty = m_lines->isReadOnly() ? 0 : m_lines->firstEmptyRow();
            const int row = empty >= 0 ? empty : std::max(0, strGrid->currentIndex().row());
            const QModelIndex code = m_lines->index(row, BillLineModel::ColCode);
            strGrid->setCurrentIndex(code);
            // The cell's editor takes the keys, also where the cursor was
            // already on it and its editor closed when the focus left.
            if (QWidget *editor = strGrid->indexWidget(code))
                editor->setFocus(reason);
            else if (m_lines->flags(code) & Qt::ItemIsEditable)
                strGrid->edit(code);
        }
    }
    if (watched == strGrid && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent *>(event)->key();
        // Enter stays with the grid even where it does nothing, lest it
        // reach the window and move the focus.
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            gridEnter();
            return true;
        }
    }
    if (watched == edtSn && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent *>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            edtSnReturn();
            return true;
        }
    }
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
            return true;
        }
    }
    // The barcode panel can be dragged out of the way.
    if (watched == pnlSn) {
        static QPoint grab;
        if (event->type() == QEvent::MouseButtonPress) {
            grab = static_cast<QMouseEvent *>(event)->position().toPoint();
        } else if (event->type() == QEvent::MouseMove
                   && (static_cast<QMouseEvent *>(event)->buttons() & Qt::LeftButton)) {
            QPoint to = pnlSn->mapToParent(static_cast<QMouseEvent *>(event)->position().toPoint() - grab);
            to.setX(std::clamp(to.x(), 0, std::max(0, width() - pnlSn->width())));
            to.setY(std::clamp(to.y(), 0, std::max(0, height() - pnlSn->height())));
            pnlSn->move(to);
            pnlSn->setProperty("moved", true);
        }
    }
    return TfrmBaseInput::eventFilter(watched, event);
}

// ----- modes -------------------------------------------------------------

bool TfrmBaseBillInput::prepareAdd()
{
    ensureCreated();
    FOpt = otAdd;
    setWindowTitle(m_texts.captionNew);
    return NewBill();
}

bool TfrmBaseBillInput::prepareEdit(const QString &code)
{
    ensureCreated();
    btnSave->setEnabled(true);
    FOpt = otEdit;
    setWindowTitle(m_texts.captionEdit);
    return loadBill(code);
}

bool TfrmBaseBillInput::prepareView(const QString &code)
{
    ensureCreated();
    FOpt = otView;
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

BillService TfrmBaseBillInput::service() const
{
    return BillService::forDataModule(*dm, m_kind);
}

QString TfrmBaseBillInput::billCode() const
{
    return edtCode->text().trimmed();
}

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
    m_loaded = doc;
    const BillHeader &h = doc.header;
    edtCode->setText(h.billCode.trimmed());
    dDate->setDate(h.date);
    edtEmp->setText(h.handler.trimmed());
    if (m_kind == BillKind::StockCount) {
        edtNote->setText(h.note.trimmed());
        edtRemark->setText(h.remark.trimmed());
    } else {
        edtRemark->setText(h.note.trimmed());
        cbbType->setText(h.inOutType.trimmed());
        const bool partner = !h.unitCode.trimmed().isEmpty() || !h.unitName.trimmed().isEmpty();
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
        h.unitCode = cut < 0 ? partner.trimmed() : partner.left(cut).trimmed();
        h.unitName = cut < 0 ? QString() : partner.mid(cut + 1).trimmed();
        h.unitAddr = FCusAddr.trimmed();
        h.unitPhone = FCusPhone.trimmed();
        h.unitMan = FCusMan.trimmed();
    }
    doc.lines = m_lines->filledLines();
    return doc;
}

bool TfrmBaseBillInput::NewBill()
{
    FCusAddr.clear();
    FCusPhone.clear();
    FCusMan.clear();
    dDate->setDate(dm->today());
    m_loaded = BillDocument(m_kind);
    const BillKindInfo &info = billKindInfo(m_kind);
    try {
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
    afterStored(r.billCode.isEmpty() ? billCode() : r.billCode);
    return true;
}

bool TfrmBaseBillInput::AuditBill()
{
    if (FOpt == otAdd && !FIfsave) {
        ShowWarning(QStringLiteral("单据尚未保存，不能执行审核操作。"));
        return false;
    }
    // The bill as this window stored it: changed elsewhere since, it is refused.
    BillDocument saved = m_loaded;
    saved.header.billCode = billCode();
    const BillResult r = service().audit(saved);
    if (!r.ok()) {
        if (m_kind == BillKind::StockCount)
            ShowError(QStringLiteral("错误：") + r.message);
        else
            ShowWarning(QStringLiteral("提示：") + r.message);
        return false;
    }
    btnSh->setEnabled(false);
    btnSave->setEnabled(false);
    m_loaded.header.audited = true;
    afterStored(billCode());
    return true;
}

void TfrmBaseBillInput::afterStored(const QString &code)
{
    if (!m_storedBills.contains(code))
        m_storedBills << code;
    emit billChanged(code);
}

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
        ShowError(QStringLiteral("保存失败"));
        return;
    }
    btnSave->setEnabled(false);
    setGridEnabled(false);
    if (FOpt == otAdd)
        btnAdd->setEnabled(true);
    FIfsave = true;

    if (!btnSh->isEnabled() || !m_auditAllowed) {
        ShowTip(QStringLiteral("单据已成功存入草稿。"));
        printAfterSave();
        return;
    }
    const QString failed = QStringLiteral("单据审核失败，请关闭该窗口，刷新后重试。");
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
    if (vars().SavedPopPrint == 1 && btnPrint->isEnabled())
        PrintBill();
}

void TfrmBaseBillInput::btnShClick()
{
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
    btnSh->setEnabled(m_auditAllowed);
}

void TfrmBaseBillInput::btnPrintClick()
{
    PrintBill();
}

// ----- lines ------------------------------------------------------------

void TfrmBaseBillInput::showTotals()
{
    if (!edtqty)
        return;
    edtqty->setText(m_lines->totalQty().format(vars().CountSet));
    edtMoney->setText(m_lines->totalAmount().format(vars().MoneySet));
}

void TfrmBaseBillInput::placePickButton()
{
    if (!btnSelectSP || !strGrid)
        return;
    btnSelectSP->hide();
    const QModelIndex current = strGrid->currentIndex();
    if (FOpt == otView || m_lines->isReadOnly() || !current.isValid()
        || (current.column() != BillLineModel::ColCode && current.column() != BillLineModel::ColName))
        return;
    const QRect cell = strGrid->visualRect(current);
    if (!cell.isValid() || !strGrid->viewport()->rect().intersects(cell))
        return;
    const QPoint bottomRight = strGrid->viewport()->mapTo(this, cell.bottomRight());
    const int side = std::min(22, cell.height());
    btnSelectSP->setFixedSize(side, side);
    btnSelectSP->move(bottomRight.x() - side + 1, bottomRight.y() - side + 1);
    btnSelectSP->show();
    btnSelectSP->raise();
}

bool TfrmBaseBillInput::strGridDblClick()
{
    const int column = strGrid->currentIndex().column();
    if (FOpt == otView || m_lines->isReadOnly()
        || (column != BillLineModel::ColCode && column != BillLineModel::ColName))
        return false;
    btnSelectSPClick();
    return true;
}

bool TfrmBaseBillInput::gridEnter()
{
    const QModelIndex current = strGrid->currentIndex();
    if (!current.isValid())
        return false;
    const int row = current.row();
    const auto go = [this](int r, int c) {
        strGrid->setFocus();
        strGrid->setCurrentIndex(m_lines->index(r, c));
    };
    switch (current.column()) {
    case BillLineModel::ColCode: {
        const QString text = m_lines->line(row).spCode.trimmed();
        if (!text.isEmpty() && !m_lines->isReadOnly())
            searchCode(row, text);
        return true;
    }
    case BillLineModel::ColQty:
        go(row, m_kind == BillKind::StockCount ? BillLineModel::ColNote : BillLineModel::ColPrice);
        return true;
    case BillLineModel::ColPrice:
        go(row, BillLineModel::ColNote);
        return true;
    case BillLineModel::ColNote:
        if (row + 1 < BillLineModel::RowCount)
            go(row + 1, BillLineModel::ColCode);
        else
            runSaveFlow();
        return true;
    default:
        return false;
    }
}

static LineProducts lineProducts()
{
    return LineProducts(dm->ADOCon(), {vars().IfCosPrice == 1, vars().OutPrice == 1});
}

void TfrmBaseBillInput::searchCode(int row, const QString &text)
{
    if (FieldCatalogue::holdsNul(text)) {
        ShowWarning(FieldCatalogue::nulText(m_lines->title(BillLineModel::ColCode)));
        return;
    }
    QStringList picked;
    try {
        const QStringList candidates = lineProducts().codesMatching(text);
        picked = BillDialogs::pickProducts()({m_texts.pickerKind, candidates, true});
    } catch (const DbError &e) {
        ShowError(e.message());
        return;
    }
    if (picked.isEmpty())
        return;
    strGrid->setCurrentIndex(m_lines->index(row, BillLineModel::ColCode));
    FillSpToGrid(picked);
    strGrid->setFocus();
    strGrid->setCurrentIndex(m_lines->index(row, BillLineModel::ColQty));
}

void TfrmBaseBillInput::btnSelectSPClick()
{
    if (FOpt == otView || m_lines->isReadOnly())
        return;
    const QStringList picked = BillDialogs::pickProducts()({m_texts.pickerKind, std::nullopt, true});
    if (picked.isEmpty())
        return;
    FillSpToGrid(picked);
    strGrid->setFocus();
    const int row = std::max(0, strGrid->currentIndex().row());
    strGrid->setCurrentIndex(m_lines->index(row, BillLineModel::ColQty));
}

void TfrmBaseBillInput::FillSpToGrid(const QStringList &codes)
{
    if (codes.isEmpty())
        return;
    const int current = strGrid->currentIndex().isValid() ? strGrid->currentIndex().row() : -1;
    for (const QString &code : codes) {
        if (m_lines->rowOfCode(code, current) >= 0) {
            ShowWarning(QStringLiteral("表格中已存在相同编码的货品信息，请重新选择。编码：") + code.trimmed());
            return;
        }
    }
    try {
        const LineProducts products = lineProducts();
        for (const QString &code : codes) {
            const int row = codes.size() == 1 && current >= 0 ? current : m_lines->firstEmptyRow();
            if (row < 0) {
                ShowWarning(TooManyText);
                return;
            }
            const std::optional<LineProduct> p = products.find(code, m_kind);
            if (!p)
                continue;
            m_lines->fillRow(row, *p, m_kind == BillKind::StockCount ? std::optional(Money::fromInt(1)) : std::nullopt);
        }
    } catch (const DbError &e) {
        ShowError(e.message());
    }
}

void TfrmBaseBillInput::FillSpToGrid_SN(const QString &sn)
{
    if (sn.trimmed().isEmpty())
        return;
    if (FieldCatalogue::holdsNul(sn)) {
        ShowWarning(FieldCatalogue::nulText(QStringLiteral("条形码")));
        edtSn->selectAll();
        edtSn->setFocus();
        return;
    }
    try {
        const LineProducts products = lineProducts();
        QStringList codes = products.codesOfBarcode(sn);
        if (codes.isEmpty()) {
            ShowWarning(QStringLiteral("系统找不到该货品条码，请重新扫描。"));
            edtSn->selectAll();
            edtSn->setFocus();
            return;
        }
        if (codes.size() > 1) {
            codes = BillDialogs::pickProducts()({m_texts.pickerKind, codes, false});
            if (codes.isEmpty())
                return;
        }
        const QString code = codes.first();
        if (const int row = m_lines->rowOfCode(code); row >= 0) {
            m_lines->addQuantity(row, Money::fromInt(1));
            return;
        }
        const int row = m_lines->firstEmptyRow();
        if (row < 0) {
            ShowWarning(TooManyText);
            return;
        }
        if (const std::optional<LineProduct> p = products.find(code, m_kind))
            m_lines->fillRow(row, *p);
    } catch (const DbError &e) {
        ShowError(e.message());
    }
}

void TfrmBaseBillInput::edtSnReturn()
{
    const QString text = edtSn->text();
    if (text.trimmed().isEmpty() || m_lines->isReadOnly())
        return;
    FillSpToGrid_SN(text);
    edtSn->selectAll();
    edtSn->setFocus();
}

void TfrmBaseBillInput::btnScanClick()
{
    const bool on = btnScan->isChecked();
    pnlSn->setVisible(on);
    edtSn->setVisible(on);
    if (on) {
        pnlSn->raise();
        edtSn->selectAll();
        edtSn->setFocus();
    }
}

void TfrmBaseBillInput::mmDelClick()
{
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
    edtEmp->setText(BillDialogs::pickEmployee()().trimmed());
}

void TfrmBaseBillInput::edtCustomNameRightButtonClick()
{
    if (!edtCustomName || FOpt == otView)
        return;
    edtCustomName->setText(BillDialogs::pickPartner()().trimmed());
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
    return AppPaths::programFolder() + AppPaths::GridDir + QLatin1Char('/') + m_texts.componentName
           + QStringLiteral(".ini");
}

void TfrmBaseBillInput::SaveFormInfo()
{
    IniFile ini;
    ini.load(layoutFile());
    ini.writeInteger(QStringLiteral("FormXY"), QStringLiteral("x"), width());
    ini.writeInteger(QStringLiteral("FormXY"), QStringLiteral("Y"), height());
    for (int c = 1; c < BillLineModel::ColumnCount; ++c)
        ini.writeInteger(QStringLiteral("FormGrid"), m_lines->title(c), strGrid->columnWidth(c));
    QDir().mkpath(QFileInfo(layoutFile()).absolutePath());
    ini.save(); // a layout that cannot be kept is not worth a message
}

void TfrmBaseBillInput::GetFormInfo()
{
    IniFile ini;
    if (!QFileInfo::exists(layoutFile()) || !ini.load(layoutFile()))
        return;
    resize(ini.readInteger(QStringLiteral("FormXY"), QStringLiteral("X"), 862),
           ini.readInteger(QStringLiteral("FormXY"), QStringLiteral("Y"), 530));
    const QStringList keys = ini.keys(QStringLiteral("FormGrid"));
    for (int c = 1; c < BillLineModel::ColumnCount; ++c) {
        for (const QString &key : keys) {
            if (key.trimmed() == m_lines->title(c).trimmed()) {
                strGrid->setColumnWidth(c, ini.readInteger(QStringLiteral("FormGrid"), key, 80));
                break;
            }
        }
    }
}

// ----- printing ---------------------------------------------------------

void TfrmBaseBillInput::PrintBill()
{
    const QString code = billCode();
    BillDocument stored(m_kind);
    BillResult r;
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
