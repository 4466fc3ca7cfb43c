/*
 * Runs the management lists for stock-out, stock-in and stock-count bills. TfrmBillList holds all
 * the behaviour, and the three subclasses at the end only pass it a Setup of datasets, columns and
 * texts. A search rebuilds the query of the bill dataset, and a second grid, where there is one,
 * follows the current bill's lines. Commands first test the row as last read, then call
 * BillService or open a bill window, and finally reread the list by bill number so the grid shows
 * what is now stored. The datasets are shared ones owned by the data module, so the list opens and
 * closes them but never deletes them.
 */
#include "documents/frmbilllist.h"

#include <QDate>
#include <QFile>
#include <QLayout>
#include <QSplitter>
#include <QToolButton>

#include "common/messages.h"
#include "data/dberror.h"
#include "data/frmprocess.h"
#include "data/programvars.h"
#include "data/shareddataset.h"
#include "data/tdm.h"
#include "documents/billservice.h"
#include "forms/base/formseams.h"
#include "forms/base/gridlayout.h"
#include "forms/base/gridservices.h"
#include "printing/frmbillreport.h"
#include "printing/frmreport.h"

namespace {

// A prefix, completed by either the exception's text or the notice that no bill window is
// available.
const QString OpenFailed = QStringLiteral("打开窗体失败。");
// Bills of one day tie on dDate, so BillCode settles their order and keeps it the same from one
// read to the next.
const QString Newest = QStringLiteral("dDate DESC, BillCode DESC");

// The columns of the stock-out and stock-in lists; they differ in the
// partner's and the type's captions only.
QList<GridColumn> sxchColumns(const QString &partner, const QString &type)
{
    // Entries without a width are all hidden ones. IsOver is hidden too but carries a width of 70,
    // because the stock-in list makes it visible.
    QList<GridColumn> c = {
        {"BillCode", "单据编号", true, 170},
        {"dDate", "业务日期", true, 90},
        {"SXMan", "经手人", true, 70},
        {"UnitCode", partner + "编码", true, 90},
        {"TheUnit", partner + "名称", true, 160},
        {"UnitAddr", "联系地址", false},
        {"UnitPhone", "联系电话", false},
        {"UnitMan", "联系人", false},
        {"DBillCode", "DBillCode", false},
        {"BillMoney", "单据金额", true, 100},
        {"YhMoney", "YhMoney", false},
        {"YsMoney", "YsMoney", false},
        {"GetedMoney", "GetedMoney", false},
        {"SxNote", "摘要说明", true, 140},
        {"IsOver", "结算状态", false, 70},
        {"IsSH", "审核状态", true, 70},
        {"IsPrint", "IsPrint", false},
        {"OperMan", "操作员", true, 80},
        {"InputDate", "录入时间", true, 140},
        {"LastDate", "最后修改时间", true, 140},
        {"IsFp", "IsFp", false},
        {"FpCode", "FpCode", false},
        {"SHMan", "审核人", true, 80},
        {"WlUnit", "WlUnit", false},
        {"WLMan", "WLMan", false},
        {"WLPhone", "WLPhone", false},
        {"WLBillCode", "WLBillCode", false},
        {"WLMoney", "WLMoney", false},
        {"BillType", "单据类型", false},
        {"InOutType", type, true, 90},
        {"BillQty", "单据数量", true, 80},
    };
    // Masks are found by field name here, so columns can be added or moved above without touching
    // this loop.
    for (GridColumn &col : c) {
        if (col.field == QLatin1String("BillMoney"))
            col.mask = MaskKind::Money;
        else if (col.field == QLatin1String("BillQty"))
            col.mask = MaskKind::Count;
    }
    return c;
}

QList<GridColumn> sxchLineColumns()
{
    QList<GridColumn> c = {
        {"ID", "ID", false},
        {"BillCode", "单据编号", false},
        {"SpCode", "货品编码", true, 100},
        {"SpName", "货品名称", true, 150},
        {"SpKg", "规格型号", true, 100},
        {"SpDW", "单位", true, 50},
        {"SpPrice", "单价", true, 80},
        {"SpQty", "数量", true, 80},
        {"SpMoney", "金额", true, 80},
        {"SH", "序号", true, 50},
        {"SpNote", "备注", true, 150},
        {"SpColor", "SpColor", false},
        {"JK", "JK", false},
        {"JKPrice", "JKPrice", false},
    };
    // These masks go by position, counted from 0: 6 is SpPrice, 7 is SpQty, 8 is SpMoney.
    // Inserting a column before them means changing the indexes as well.
    c[6].mask = MaskKind::Price;
    c[7].mask = MaskKind::Count;
    c[8].mask = MaskKind::Money;
    return c;
}

} // namespace

// Returns a reference so that the opener can be assigned from outside. One function serves every
// list; until it is set it is empty, which openWindow() tests for.
BillWindowFn &TfrmBillList::billWindow()
{
    static BillWindowFn fn;
    return fn;
}

TfrmBillList::TfrmBillList(const Setup &setup, QWidget *parent)
    : TfrmBaseDataLeftManager(parent)
    , m_kind(setup.kind)
    , m_bills(setup.bills)
    , m_lines(setup.lines)
    , m_searchFields(setup.searchFields)
    , m_texts(setup.texts)
{
    setObjectName(setup.objectName);
    setWindowTitle(setup.caption);
    setRightsModule(setup.rightsModule);

    // The settle buttons are created and connected only for kinds that can be settled, so code
    // using them must allow for the other kinds.
    if (billKindInfo(m_kind).canSettle) {
        ToolButton3 = addToolButton(QStringLiteral("ToolButton3"), QStringLiteral("结算"), QString(),
                                    {QStringLiteral("wallet-open"), QStringLiteral("document-properties")});
        ToolButton4 = addToolButton(QStringLiteral("ToolButton4"), QStringLiteral("反结算"), QString(),
                                    {QStringLiteral("edit-undo")});
        // After the base's visible buttons, before the hidden navigation.
        auto *bar = static_cast<QBoxLayout *>(ttBar->layout());
        // Each button is taken out of the layout and put back directly before ToolButton1. The
        // index is looked up after the removal, when it is final, and the second button lands
        // behind the first: ToolButton3, ToolButton4, ToolButton1.
        for (QToolButton *b : {ToolButton3, ToolButton4}) {
            bar->removeWidget(b);
            bar->insertWidget(bar->indexOf(ToolButton1), b);
        }
        connect(ToolButton3, &QToolButton::clicked, this, &TfrmBillList::ToolButton3Click);
        connect(ToolButton4, &QToolButton::clicked, this, &TfrmBillList::ToolButton4Click);
    }

    DBGridMain->setDataModel(m_bills);
    DBGridMain->setColumns(setup.billColumns);
    // A kind without a line dataset passes null: the lower grid is hidden, nothing is connected,
    // and showLines() returns at once.
    if (m_lines) {
        DBGridEh1->setDataModel(m_lines);
        DBGridEh1->setColumns(setup.lineColumns);
        // This connection is what keeps the lines in step: whatever moves the current bill, a
        // click or selectBill(), reloads them through showLines().
        connect(m_bills, &SharedDataset::currentRowChanged, this, [this] { showLines(); });
    } else {
        DBGridEh1->hide();
    }
}

TfrmBillList::~TfrmBillList()
{
    // The datasets belong to the data module and outlive the list.
    closeGridData(DBGridEh1);
    closeGridData(DBGridMain);
}

void TfrmBillList::FormShow()
{
    TfrmBaseDataLeftManager::FormShow();
    // Without a saved layout the list keeps its own widths, made for its texts.
    if (QFile::exists(GridLayoutFile::pathFor(formName())))
        GetDBGridCol(formName(), DBGridMain);
}

// The precondition for reading fields of the current bill. The commands test it first, since a
// closed or empty dataset has no row to read from.
bool TfrmBillList::hasCurrentBill() const
{
    return m_bills->isOpen() && m_bills->currentRow() >= 0;
}

// Gives an empty string when there is no current bill. The number is trimmed, so padding in the
// stored column does not reach the services or the comparison in selectBill().
QString TfrmBillList::currentBillCode() const
{
    return hasCurrentBill() ? m_bills->field(QStringLiteral("BillCode")).toString().trimmed() : QString();
}

// NULL counts as false, so a bill whose IsSH was never set is treated as not audited. There is no
// row check here; callers make sure of hasCurrentBill() beforehand.
bool TfrmBillList::currentFlag(const QString &field) const
{
    const QVariant v = m_bills->field(field);
    return !v.isNull() && v.toBool();
}

// Expects a trimmed number, as only the stored side is trimmed in the comparison. False means the
// dataset is closed, the number is empty or the bill is outside the current search.
bool TfrmBillList::selectBill(const QString &billCode)
{
    if (!m_bills->isOpen() || billCode.isEmpty())
        return false;
    // Everything is fetched before the scan, so that the rowCount() bound takes in the whole
    // result and not just the rows loaded so far.
    m_bills->fetchAll();
    for (int row = 0; row < m_bills->rowCount(); ++row) {
        if (m_bills->value(row, QStringLiteral("BillCode")).toString().trimmed() == billCode) {
            // The grid and the dataset each get the row: the grid shows the selection, while
            // currentBillCode() and the flags read from the dataset.
            DBGridMain->setCurrentRecord(row);
            m_bills->setCurrentRow(row);
            return true;
        }
    }
    return false;
}

BillService TfrmBillList::service() const
{
    return BillService::forDataModule(*dm, m_kind);
}

void TfrmBillList::FillComboBoxField()
{
    for (const TFieldObj &field : m_searchFields)
        addSearchField(field);
}

void TfrmBillList::SearchRecord(const QString &BeginDate, const QString &EndDate, const QString &FieldName,
                                const QString &FieldValue, bool Like, TBillState BillState)
{
    // The searchable fields double as the list of column names handed to the builder as permitted.
    TSearchObj search{BeginDate, EndDate, FieldName, FieldValue, Like, BillState};
    QStringList allowed;
    for (const TFieldObj &field : m_searchFields)
        allowed << field.FEnName;
    // The condition is built before the dataset is touched, so a search that cannot be built
    // leaves the present list on screen.
    const BillSearch::Result condition = BillSearch::build(dm->dialect(), search, allowed);
    if (condition.status != BillSearch::Status::Ok)
        return;

    const BillKindInfo &info = billKindInfo(m_kind);
    try {
        m_bills->close();
        SelectBuilder &query = m_bills->query();
        // The query object lives on between searches. Without this, the BillType condition would
        // be added again by each one.
        query.clearFixedWhere();
        // Restricts the list to bills of its own type. A kind whose table lacks the column must
        // skip this, or the query would name a field that does not exist.
        if (info.hasBillTypeColumn())
            query.fixedWhere(QStringLiteral("BillType = ?"), {info.billType});
        condition.where.applyTo(query);
        query.orderBy(Newest);
        m_bills->open();
    } catch (const DbError &e) {
        ShowError(e.message());
    }
}

// Runs from a signal as well as from reread(). Database errors are caught here because Qt does not
// support exceptions leaving a slot.
void TfrmBillList::showLines()
{
    if (!m_lines)
        return;
    try {
        const QString code = currentBillCode();
        // Closed before the number is tested, so that with no current bill the grid goes empty
        // instead of keeping the previous bill's lines.
        m_lines->close();
        if (code.isEmpty())
            return;
        // The condition for the previously shown bill is dropped first; the new one is then the
        // only one.
        m_lines->query().clearWhere().where(QStringLiteral("BillCode = ?"), {code}).orderBy(QStringLiteral("SH"));
        m_lines->open();
    } catch (const DbError &e) {
        ShowError(e.message());
    }
}

// Opens the dataset again under the query of the last search, so the operator's conditions stay in
// force. When the bill is found, the row change brings its lines; when it is gone, as after a
// delete, showLines() is called directly for whatever row is current.
void TfrmBillList::reread(const QString &billCode)
{
    try {
        m_bills->open();
    } catch (const DbError &e) {
        ShowError(e.message());
        return;
    }
    if (!selectBill(billCode))
        showLines();
}

// Goes back to the initial period counted from today, which discards the conditions entered
// before. The wait object lasts until the method returns and so covers the search.
void TfrmBillList::RefreshRecord()
{
    ProcessWait wait(this);
    FSearchObj = BillPeriod::initialSearch(QDate::currentDate());
    runSearch();
}

// An installed opener serves every mode; without one, only viewing has a fallback, and adding or
// editing ends in an error.
void TfrmBillList::openWindow(BillWindowMode mode, const QString &billCode)
{
    // The number the opener reports back, empty if none. Adding "B7" rereads and selects B7;
    // editing "A1" with nothing reported still rereads A1; viewing with nothing reported leaves
    // the list alone.
    QString shown;
    if (const BillWindowFn &open = billWindow()) {
        try {
            shown = open(m_kind, mode, billCode);
        } catch (const std::exception &e) {
            ShowError(OpenFailed + QString::fromUtf8(e.what()));
        }
    } else if (mode == BillWindowMode::View && FormSeams::openBill()) {
        FormSeams::openBill()(billCode, billKindInfo(m_kind).billType);
    } else {
        ShowError(OpenFailed + QStringLiteral("单据窗口不可用。"));
        return;
    }
    // The window may have stored, audited or deleted the bill.
    if (mode != BillWindowMode::View || !shown.isEmpty())
        reread(shown.isEmpty() ? billCode : shown);
}

void TfrmBillList::AddRecord()
{
    openWindow(BillWindowMode::Add, QString());
}

void TfrmBillList::EditRecord()
{
    if (!hasCurrentBill()) {
        ShowWarning(m_texts.noRecord);
        return;
    }
    // Tests the flag as last read into the list, before any window is opened.
    if (currentFlag(QStringLiteral("IsSH"))) {
        ShowWarning(QStringLiteral("已审核的单据不能修改，请去审后再修改。"));
        return;
    }
    const QString code = currentBillCode();
    if (code.isEmpty()) {
        // The stock count list switches this warning off and returns silently.
        if (m_texts.blankCodeWarns)
            ShowWarning(QStringLiteral("单据编号不能为空。"));
        return;
    }
    openWindow(BillWindowMode::Edit, code);
}

void TfrmBillList::ViewRecord()
{
    if (!hasCurrentBill()) {
        ShowWarning(m_texts.noRecordView);
        return;
    }
    const QString code = currentBillCode();
    if (code.isEmpty()) {
        if (m_texts.blankCodeWarns)
            ShowWarning(QStringLiteral("单据编号不能为空。"));
        return;
    }
    openWindow(BillWindowMode::View, code);
}

// Turns a refused or failed service call into a message. Refusals are warnings, faults are errors,
// and only the faults use the caller's prefix. There is no default case, so a status added later
// shows nothing until it is given one here.
void TfrmBillList::report(const BillResult &result, const QString &failed)
{
    using S = BillResult::Status;
    switch (result.status) {
    case S::Ok:
        break;
    case S::AlreadyAudited:
        ShowWarning(m_texts.alreadyAudited);
        break;
    case S::NotAudited:
        ShowWarning(m_texts.notAudited);
        break;
    case S::AlreadySettled:
        ShowWarning(QStringLiteral("单据已经处于结算状态，不需执行此操作。"));
        break;
    case S::NotSettled:
        ShowWarning(QStringLiteral("单据已经处于反结算状态，不需执行此操作。"));
        break;
    // For these the service supplies the complete wording.
    case S::NotFound:
    case S::Invalid:
    case S::ChangedElsewhere:
        ShowWarning(result.message);
        break;
    case S::MissingProduct:
    case S::DatabaseError:
        ShowError(failed + result.message);
        break;
    }
}

void TfrmBillList::DelRecord()
{
    if (!hasCurrentBill()) {
        ShowWarning(m_texts.noRecordView);
        return;
    }
    if (currentFlag(QStringLiteral("IsSH"))) {
        ShowWarning(m_texts.deleteAudited);
        return;
    }
    if (!AskYesNo(m_texts.deleteQuestion))
        return;
    const QString code = currentBillCode();
    // The service can still refuse although the check above passed, because the list's flag may be
    // out of date.
    const BillResult result = service().remove(code);
    if (result.ok()) {
        ShowTip(QStringLiteral("已成功删除本张单据信息。"));
    } else if (result.status == BillResult::Status::AlreadyAudited) {
        // Audited meanwhile at another workstation.
        ShowWarning(m_texts.deleteAudited);
    } else {
        report(result, QStringLiteral("单据删除失败。错误信息："));
    }
    reread(code);
}

// Serves both directions. With IsSH NULL, audit = true differs from the flag and goes on, while
// audit = false equals it and ends in the "not audited" warning.
void TfrmBillList::changeAudit(bool audit)
{
    if (!hasCurrentBill()) {
        ShowTip(m_texts.noBill);
        return;
    }
    if (currentFlag(QStringLiteral("IsSH")) == audit) {
        ShowWarning(audit ? m_texts.alreadyAudited : m_texts.notAudited);
        return;
    }
    const QString code = currentBillCode();
    const BillResult result = audit ? service().audit(code) : service().unaudit(code);
    if (result.ok())
        ShowTip(audit ? QStringLiteral("单据审核成功。") : m_texts.unauditDone);
    else
        report(result, audit ? QStringLiteral("单据审核失败。") : QStringLiteral("单据去审核失败。"));
    // Reread after failure too: if the refusal came from a change made elsewhere, the list then
    // shows the bill's real state. The number was taken beforehand because reopening can move the
    // current row.
    reread(code);
}

void TfrmBillList::ConfirRecord()
{
    changeAudit(true);
}

void TfrmBillList::CancelRecord()
{
    changeAudit(false);
}

// Works like changeAudit(), but on IsOver. A database error is shown as a warning with its own
// prefix before report() is reached, which is why report() gets an empty one.
void TfrmBillList::changeSettled(bool settle)
{
    if (!hasCurrentBill()) {
        ShowTip(m_texts.noBillSettle);
        return;
    }
    if (currentFlag(QStringLiteral("IsOver")) == settle) {
        ShowWarning(settle ? QStringLiteral("单据已经处于结算状态，不需执行此操作。")
                           : QStringLiteral("单据已经处于反结算状态，不需执行此操作。"));
        return;
    }
    const QString code = currentBillCode();
    const BillResult result = settle ? service().settle(code) : service().unsettle(code);
    if (result.ok())
        ShowTip(QStringLiteral("操作成功。"));
    else if (result.status == BillResult::Status::DatabaseError)
        ShowWarning(QStringLiteral("错误：") + result.message);
    else
        report(result, QString());
    reread(code);
}

void TfrmBillList::ToolButton3Click()
{
    changeSettled(true);
}

void TfrmBillList::ToolButton4Click()
{
    changeSettled(false);
}

void TfrmBillList::PrintRecord()
{
    if (!hasCurrentBill()) {
        ShowWarning(QStringLiteral("没有数据可打印。"));
        return;
    }
    const QString code = currentBillCode();
    if (code.isEmpty())
        return;
    try {
        // Stock-out bills go through their own dialog. Of the rest, anything that is not stock-in
        // prints as a stock count, so a further kind would need its own branch here.
        if (m_kind == BillKind::StockOut) {
            TfrmBillReport dialog;
            dialog.setBillCode(code);
            dialog.exec();
        } else {
            TfrmReport report;
            report.ShowReport(m_kind == BillKind::StockIn ? btSXTH : btKCPD, code);
        }
    } catch (const DbError &e) {
        ShowError(e.message());
    }
}

// --- the three lists ----------------------------------------------------------------

TfrmSXCH::TfrmSXCH(QWidget *parent)
    : TfrmBillList({BillKind::StockOut,
                    QStringLiteral("frmSXCH"),
                    QStringLiteral("货品出库单据管理"),
                    QStringLiteral("mmSXCH"),
                    dm->dsQrySXCH1,
                    dm->dsQrySXCH2,
                    sxchColumns(QStringLiteral("提货方"), QStringLiteral("出库类型")),
                    sxchLineColumns(),
                    {{"BillCode", "单据编号"},
                     {"SxMan", "经手人"},
                     {"TheUnit", "提货方名称"},
                     {"UnitCode", "提货方编码"},
                     {"InOutType", "出库类型"}},
                    {QStringLiteral("当前没有出库单记录。"), QStringLiteral("当前没有出库单记录。"),
                     QStringLiteral("当前没有出库单。"), QStringLiteral("当前没有出库单据。"),
                     QStringLiteral("单据已审核不能删除，请去审后再删除。"),
                     QStringLiteral("是否真的要删除当前选中的出库单？"),
                     QStringLiteral("单据已经处于审核状态，不需执行此操作。"),
                     QStringLiteral("单据已经处于去审核状态，不需执行此操作。"), QStringLiteral("单据去审核成功。")}},
                   parent)
{
}

// As for the other lists, the datasets are taken from dm while the Setup is built, so the data
// module must exist before the window is constructed.
TfrmSXTH::TfrmSXTH(QWidget *parent)
    : TfrmBillList({BillKind::StockIn,
                    QStringLiteral("frmSXTH"),
                    QStringLiteral("货品入库单据管理"),
                    QStringLiteral("mmSXTH"),
                    dm->dsQrySXTH,
                    dm->dsQrySXTH2,
                    [] {
                        // Starts from the columns shared with the stock-out list and changes one
                        // thing: the settlement state is visible here.
                        QList<GridColumn> c = sxchColumns(QStringLiteral("供货方"), QStringLiteral("入库类型"));
                        for (GridColumn &col : c)
                            if (col.field == QLatin1String("IsOver"))
                                col.visible = true;
                        return c;
                    }(),
                    sxchLineColumns(),
                    {{"BillCode", "单据编号"},
                     {"SxMan", "经手人"},
                     {"TheUnit", "供货方名称"},
                     {"UnitCode", "供货方编码"},
                     {"InOutType", "入库类型"}},
                    {QStringLiteral("当前没有入库单记录。"), QStringLiteral("当前没有入库单记录。"),
                     QStringLiteral("当前没有入库单据。"), QStringLiteral("当前没有入库单据。"),
                     QStringLiteral("单据已审核不能删除，请去审后再删除。"),
                     QStringLiteral("是否真的要删除当前选中的入库单？"),
                     QStringLiteral("单据已经处于审核状态，不需执行此操作。"),
                     QStringLiteral("单据已经处于去审状态，不需执行此操作。"), QStringLiteral("单据去审核成功。")}},
                   parent)
{
}

// Passes null for the lines and an empty column list, which leaves this window with the bill grid
// alone.
TfrmKCPD::TfrmKCPD(QWidget *parent)
    : TfrmBillList({BillKind::StockCount,
                    QStringLiteral("frmKCPD"),
                    QStringLiteral("库存盘点单管理"),
                    QStringLiteral("mmKCPD"),
                    dm->dsQryKCPD1,
                    nullptr,
                    {{"BillCode", "单据编号", true, 170},
                     {"dDate", "业务日期", true, 90},
                     {"PDMan", "经手人", true, 80},
                     {"PDNote", "盘点说明", true, 200},
                     {"PDRemark", "备注", true, 200},
                     {"IsSH", "审核状态", true, 70},
                     {"IsPrint", "IsPrint", false},
                     {"OperMan", "操作员", true, 80},
                     {"InputDate", "录入时间", true, 140},
                     {"LastDate", "最后修改时间", true, 140},
                     {"SHMan", "审核人", true, 80}},
                    {},
                    {{"BillCode", "单据编号"}, {"PDMan", "经手人"}},
                    {QStringLiteral("当前没有库存盘点单记录。"), QStringLiteral("当前没有商品库存盘点单记录。"),
                     QStringLiteral("当前没有商品库存盘点单据。"), QString(),
                     QStringLiteral("已审核的单据不能删除，请去审后再删除。"),
                     QStringLiteral("是否真的要删除当前选中的商品库存盘点单？"),
                     QStringLiteral("单据已经处于审核状态，不需再执行此操作。"),
                     QStringLiteral("单据已经处于未审核状态，不需执行此操作。"), QStringLiteral("单据去审成功。"),
                     false}},
                   parent)
{
}
