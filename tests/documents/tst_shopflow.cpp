// A shop's working day through the real windows, on both back ends: the
// master data entered in its dialogs, a stock-in, a stock-out and a stock
// count entered in the bill windows with the pickers, audited from the window
// and from the lists, the stock-out taken back from its list; then the stock
// and cost of every product, and the printed stock-out bill as a PDF.
// Also: the lists show the wait window while they read the bills again.
#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QIcon>
#include <QLabel>
#include <QLineEdit>
#include <QComboBox>
#include <QProcess>
#include <QRegularExpression>
#include <QPushButton>
#include <QStandardPaths>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QTreeWidget>

#include "billfixture.h"
#include "data/dataservices.h"
#include "data/dberror.h"
#include "data/frmprocess.h"
#include "data/programvars.h"
#include "data/syssettings.h"
#include "data/tdm.h"
#include "documents/billlinemodel.h"
#include "documents/billwindows.h"
#include "documents/frmbilllist.h"
#include "forms/base/buttonededit.h"
#include "forms/base/datagrid.h"
#include "masterdata/frmeditcustom.h"
#include "masterdata/frmeditemployee.h"
#include "masterdata/frmeditsp.h"
#include "masterdata/frmeditspclass.h"
#include "masterdata/frmgroup.h"
#include "masterdata/frmselectcustom.h"
#include "masterdata/frmselectemp.h"
#include "masterdata/frmselectsp.h"
#include "printing/frmbillreport.h"
#include "printing/reportpreview.h"
#include "support/scriptedprompter.h"
#include "support/testdb.h"
#include "support/twobackends.h"

using namespace BillFixture;
using Col = BillLineModel::Column;

Q_DECLARE_METATYPE(BillKind)

namespace {

const QString Cola = QStringLiteral("可口可乐 330ml罐装");
const QString Water = QStringLiteral("农夫山泉 550ml瓶装");
const QString PartnerName = QStringLiteral("华联超市南山店");
const QString Handler = QStringLiteral("李晓明");

// Runs 'answer' on the modal window of type T once it is up. Polls, because a
// window may open a modal dialog only after work of its own.
template <typename T>
void whenModal(std::function<void(T *)> answer)
{
    auto *timer = new QTimer;
    auto tries = std::make_shared<int>(0);
    QObject::connect(timer, &QTimer::timeout, timer, [timer, tries, answer] {
        if (auto *w = qobject_cast<T *>(QApplication::activeModalWidget())) {
            timer->stop();
            timer->deleteLater();
            answer(w);
        } else if (++*tries > 500) {
            timer->stop();
            timer->deleteLater();
            qWarning("no modal %s came up", T::staticMetaObject.className());
        }
    });
    timer->start(10);
}

// Types into the current cell of the grid and leaves it with Enter.
void typeCell(QTableView *grid, const QModelIndex &index, const QString &text)
{
    // Back from a picker the bill window is the active window again.
    grid->window()->activateWindow();
    if (!QTest::qWaitForWindowActive(grid->window()))
        qWarning("the bill window did not become active");
    grid->setFocus();
    grid->setCurrentIndex(index);
    // Key by key to whatever has the focus, as a keyboard delivers them: the
    // first key may open the cell's editor.
    for (const QChar c : text)
        QTest::keyClick(QApplication::focusWidget(), c.toLatin1());
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
}

// The wait windows shown while an object lives.
class WaitWindowWatch : public QObject
{
public:
    WaitWindowWatch() { qApp->installEventFilter(this); }
    ~WaitWindowWatch() override { qApp->removeEventFilter(this); }
    int shown = 0;
    QStringList texts;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Show)
            if (auto *w = qobject_cast<TfrmProcess *>(watched)) {
                ++shown;
                texts << w->Label1->text();
            }
        return false;
    }
};

} // namespace

class TestShopFlow : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase_data();
    void initTestCase();
    void init();
    void cleanup();
    void cleanupTestCase();

    void aDayInTheShop();
    void refreshShowsTheWaitWindow_data();
    void refreshShowsTheWaitWindow();

private:
    QSqlDatabase db() const { return m_sets.db(); }
    QString productCode(const QString &name) const;

    void enterMasterData();
    // A bill window of 'kind' for a new bill, shown and active.
    std::unique_ptr<TfrmBaseBillInput> newBill(BillKind kind);
    // Picks the handler, partner and type through their pickers.
    void pickHeader(TfrmBaseBillInput &w, const QString &type);
    // Picks both products through the product picker into the first rows.
    void pickProducts(TfrmBaseBillInput &w);
    std::unique_ptr<TfrmBillList> openList(BillKind kind);
    void enterStockOut(TfrmBaseBillInput &w, QString *stored);
    QString pdfText(const QString &pdf);

    TestDb::TwoBackends m_sets{QStringLiteral("shopflow")};
    std::unique_ptr<TestDb::ProgramFolder> m_folder;
    std::unique_ptr<ScriptedPrompter> m_prompt;
    QTemporaryDir m_out;
};

void TestShopFlow::initTestCase_data()
{
    TestDb::TwoBackends::addRows();
}

void TestShopFlow::initTestCase()
{
    QIcon::setThemeName("Adwaita");
    m_folder = std::make_unique<TestDb::ProgramFolder>();
    vars().AppPath = m_folder->path();
    SysSettings::loadSettings(vars().AppPath);
    // The shipped bill template, as the program folder holds it.
    const QString reports = m_folder->path() + "Reports/";
    QDir().mkpath(reports);
    const QString shipped = qEnvironmentVariable("VANTREL_SOURCE_DIR") + "/resources/Reports/出库单.html";
    QVERIFY2(QFile::copy(shipped, reports + "出库单.html"), qPrintable(shipped));
    m_sets.create();
    BillWindows::install();
    // KEEP_SHOTS=1 keeps the printed bills for a look.
    m_out.setAutoRemove(qEnvironmentVariableIsEmpty("KEEP_SHOTS"));
}

void TestShopFlow::cleanupTestCase()
{
    dm = nullptr;
}

void TestShopFlow::init()
{
    VANTREL_USE_BACKEND(m_sets);
    m_sets.useDataModule(TestDb::TwoBackends::ModuleConnection::Own);
    // The administrator, with the rights rows the seed gives.
    vars().LoginUserCode = "admin";
    vars().LoginUserName = "系统管理员";
    vars().DefaultEmp.clear();
    vars().AutoSpCode = vars().AutoCusCode = vars().AutoEmpCode = 1;
    vars().CountSet = vars().PriceSet = vars().MoneySet = QStringLiteral("0.00");
    vars().NotOutStock = vars().SaveAndSh = vars().SavedPopPrint = 0;
    vars().IfCosPrice = vars().OutPrice = 0;
    m_prompt = std::make_unique<ScriptedPrompter>();
}

void TestShopFlow::cleanup()
{
    m_prompt.reset();
}

QString TestShopFlow::productCode(const QString &name) const
{
    return Sql::scalar(db(), "SELECT SpCode FROM ZlSpInfo WHERE SpName = ?", {name}).toString();
}

void TestShopFlow::enterMasterData()
{
    // The class, in the class editor.
    {
        TfrmEditSpClass classes;
        classes.show();
        classes.tvClass->setCurrentItem(classes.tvClass->topLevelItem(0));
        m_prompt->textAnswers.enqueue(QString("饮料"));
        classes.btnAddSubClass->click();
        QVERIFY(Sql::scalar(db(), "SELECT MainID FROM ZlSpClass WHERE ClsName = '饮料'").isValid());
    }

    // Two products in one sitting of the product dialog; the class is picked
    // in the class editor its button opens.
    TfrmEditSp product;
    product.prepareAdd();
    product.show();
    const QList<std::tuple<QString, QString, QString, QString>> products{
        {Cola, "330ml×24", "6901234500011", "3.5"}, {Water, "550ml×24", "6901234500028", "2.2"}};
    for (const auto &[name, kg, sn, outPrice] : products) {
        product.edtName->setText(name);
        product.edtkg->setText(kg);
        product.edtSn->setText(sn);
        product.edtDW->setText("瓶");
        product.edtOutPrice->setText(outPrice);
        if (product.cbbCls->text().isEmpty()) {
            whenModal<TfrmEditSpClass>([](TfrmEditSpClass *c) {
                const auto found = c->tvClass->findItems("饮料", Qt::MatchExactly | Qt::MatchRecursive);
                if (!found.isEmpty())
                    c->tvClass->setCurrentItem(found.first());
                c->tvClassDblClick();
            });
            product.cbbCls->rightButton()->trigger();
        }
        m_prompt->clear();
        product.btnSave->click();
        QCOMPARE(m_prompt->lastText(), QString("保存成功，可继续录入下笔记录。"));
    }
    product.close();
    QCOMPARE(productCode(Cola), QString("S00001"));
    QCOMPARE(productCode(Water), QString("S00002"));

    TfrmEditCustom partner;
    partner.prepareAdd();
    partner.show();
    partner.edtName->setText(PartnerName);
    partner.edtMan->setText("王经理");
    partner.edtPhone->setText("0755-26881234");
    partner.edtAddr->setText("深圳市南山区科技园路8号");
    m_prompt->clear();
    partner.btnSave->click();
    QCOMPARE(m_prompt->lastText(), QString("保存成功，可继续录入下笔记录。"));
    partner.close();

    TfrmEditEmployee employee;
    employee.prepareAdd();
    employee.show();
    employee.edtName->setText(Handler);
    employee.edtPhone->setText("13912345678");
    m_prompt->clear();
    employee.btnSave->click();
    QCOMPARE(m_prompt->lastText(), QString("保存成功，可继续录入下笔记录。"));
    employee.close();
}

std::unique_ptr<TfrmBaseBillInput> TestShopFlow::newBill(BillKind kind)
{
    std::unique_ptr<TfrmBaseBillInput> w(BillWindows::create(kind));
    if (!w->prepareAdd())
        qWarning("no new bill: %s", qPrintable(m_prompt->lastText()));
    w->show();
    w->activateWindow();
    if (!QTest::qWaitForWindowActive(w.get()))
        qWarning("the bill window did not become active");
    return w;
}

void TestShopFlow::pickHeader(TfrmBaseBillInput &w, const QString &type)
{
    whenModal<TfrmSelectEmp>([](TfrmSelectEmp *p) {
        p->cbbField->setCurrentText("姓名");
        p->edtCustom->setText(Handler);
        p->btnFind->click();
        p->btnSelect->click();
    });
    w.edtEmp->rightButton()->trigger();
    if (w.kind() == BillKind::StockCount)
        return;
    whenModal<TfrmSelectCustom>([](TfrmSelectCustom *p) {
        p->edtCustom->setText("华联");
        QTest::keyClick(p->edtCustom, Qt::Key_Return);
        p->btnSelect->click();
    });
    w.edtCustomName->rightButton()->trigger();
    whenModal<TfrmGroup>([type](TfrmGroup *g) {
        for (int row = 0; row < g->DBGrid->recordCount(); ++row) {
            g->DBGrid->setCurrentRecord(row);
            if (g->DBGrid->currentValue("名称").toString().trimmed() == type)
                break;
        }
        g->DBGridDblClick();
    });
    w.cbbType->rightButton()->trigger();
}

void TestShopFlow::pickProducts(TfrmBaseBillInput &w)
{
    whenModal<TfrmSelectSp>([](TfrmSelectSp *p) {
        p->edtSpKey->setText("ml");
        QTest::keyClick(p->edtSpKey, Qt::Key_Return);
        p->gdGrid->selectAll();
        p->btnSelect->click();
    });
    w.strGrid->setFocus();
    w.strGrid->setCurrentIndex(w.lines()->index(0, Col::ColCode));
    w.btnSelectSP->click();
}

std::unique_ptr<TfrmBillList> TestShopFlow::openList(BillKind kind)
{
    std::unique_ptr<TfrmBillList> w;
    if (kind == BillKind::StockOut)
        w = std::make_unique<TfrmSXCH>();
    else if (kind == BillKind::StockIn)
        w = std::make_unique<TfrmSXTH>();
    else
        w = std::make_unique<TfrmKCPD>();
    w->resize(1200, 640);
    w->show();
    w->btnRefresh->click(); // this month's bills
    return w;
}

void TestShopFlow::enterStockOut(TfrmBaseBillInput &w, QString *stored)
{
    QCOMPARE(w.kind(), BillKind::StockOut);
    pickHeader(w, "销售出库");
    QCOMPARE(w.edtCustomName->text(),
             Sql::scalar(db(), "SELECT CusCode FROM ZlCustom").toString() + ")" + PartnerName);
    pickProducts(w);
    BillLineModel *m = w.lines();
    QCOMPARE(m->cellText(0, Col::ColPrice), QString("3.50")); // the proposed out-price
    typeCell(w.strGrid, m->index(0, Col::ColQty), "10");
    typeCell(w.strGrid, m->index(1, Col::ColQty), "5");
    QCOMPARE(w.edtMoney->text(), QString("46.00"));
    m_prompt->yesNoAnswers.enqueue(false);
    w.btnSave->click();
    QVERIFY2(w.isSaved(), qPrintable(m_prompt->lastText()));
    *stored = w.edtCode->text();
}

QString TestShopFlow::pdfText(const QString &pdf)
{
    const QString tool = QStandardPaths::findExecutable("pdftotext");
    if (tool.isEmpty())
        return {};
    QProcess process;
    process.start(tool, {"-layout", "-enc", "UTF-8", pdf, "-"});
    if (!process.waitForFinished(60000) || process.exitCode() != 0)
        return {};
    return QString::fromUtf8(process.readAllStandardOutput());
}

// The figures, worked out by hand (stock / SpCosPrice / SpCosQty; the average
// cost is SpCosPrice / SpCosQty):
//
//                              可口可乐 S00001         农夫山泉 S00002
//   new products               0 / 0 / 0               0 / 0 / 0
//   stock-in, audited          24 @ 2.35 = 56.40       12 @ 1.60 = 19.20
//                              24 / 56.4 / 24          12 / 19.2 / 12
//   stock-out 10 @ 3.50 and 5 @ 2.20 (total 15, 46.00), audited: cost unchanged
//                              14 / 56.4 / 24          7 / 19.2 / 12
//   count: 13 against 14 (-1), 8 against 7 (+1), audited
//                              13 / 56.4 / 24          8 / 19.2 / 12
//   stock-out un-audited: its 10 and 5 come back
//                              23 / 56.4 / 24          13 / 19.2 / 12
//   average cost               2.35                    1.60
void TestShopFlow::aDayInTheShop()
{
    enterMasterData();
    if (QTest::currentTestFailed())
        return;
    const QString cola = productCode(Cola);
    const QString water = productCode(Water);

    // Stock-in of both products, audited from its window.
    QString stockIn;
    {
        auto w = newBill(BillKind::StockIn);
        pickHeader(*w, "采购入库");
        pickProducts(*w);
        BillLineModel *m = w->lines();
        QCOMPARE(m->line(0).spCode, cola);
        QCOMPARE(m->line(1).spCode, water);
        typeCell(w->strGrid, m->index(0, Col::ColQty), "24");
        typeCell(w->strGrid, m->index(0, Col::ColPrice), "2.35");
        typeCell(w->strGrid, m->index(1, Col::ColQty), "12");
        typeCell(w->strGrid, m->index(1, Col::ColPrice), "1.6");
        QCOMPARE(w->edtMoney->text(), QString("75.60"));
        m_prompt->yesNoAnswers.enqueue(false); // not yet
        w->btnSave->click();
        QVERIFY2(w->isSaved(), qPrintable(m_prompt->lastText()));
        w->btnSh->click();
        QCOMPARE(m_prompt->lastText(), QString("审核成功，本单据已生效！"));
        stockIn = w->edtCode->text();
        w->close();
    }
    QVERIFY(isAudited(db(), BillKind::StockIn, stockIn));
    QCOMPARE(Sql::scalar(db(), "SELECT SXMan FROM SXCH WHERE BillCode = ?", {stockIn}).toString(), Handler);
    QCOMPARE(Sql::scalar(db(), "SELECT InOutType FROM SXCH WHERE BillCode = ?", {stockIn}).toString(),
             QString("采购入库"));

    // Stock-out, opened from the stock-out list and stored as a draft; the
    // list then stands on it and audits it.
    auto outList = openList(BillKind::StockOut);
    QString stockOut;
    whenModal<TfrmBaseBillInput>([&](TfrmBaseBillInput *w) {
        enterStockOut(*w, &stockOut);
        w->close();
    });
    outList->btnAdd->click();
    QVERIFY(!stockOut.isEmpty());
    QCOMPARE(outList->currentBillCode(), stockOut);
    QCOMPARE(outList->lines()->rowCount(), 2);
    QCOMPARE(outList->lines()->value(1, "SpName").toString(), Water);
    // A look at it from the list, in the window that cannot change it.
    int viewedLines = -1;
    whenModal<TfrmBaseBillInput>([&viewedLines, &stockOut](TfrmBaseBillInput *w) {
        if (w->mode() == TfrmBaseBillInput::otView && w->edtCode->text() == stockOut)
            viewedLines = int(w->lines()->filledLines().size());
        w->close();
    });
    outList->btnView->click();
    QCOMPARE(viewedLines, 2);
    outList->btnSh->click();
    QCOMPARE(m_prompt->lastText(), QString("单据审核成功。"));
    QVERIFY(outList->bills()->field("IsSH").toBool());
    QCOMPARE(figures(db(), cola).count, money("14"));
    QCOMPARE(figures(db(), water).count, money("7"));

    // The stock count finds one bottle less and one more, audited on saving.
    {
        auto w = newBill(BillKind::StockCount);
        pickHeader(*w, QString());
        pickProducts(*w);
        BillLineModel *m = w->lines();
        QCOMPARE(m->cellText(0, Col::ColPrice), QString("14.00")); // the system stock
        QCOMPARE(m->cellText(1, Col::ColPrice), QString("7.00"));
        typeCell(w->strGrid, m->index(0, Col::ColQty), "13");
        typeCell(w->strGrid, m->index(1, Col::ColQty), "8");
        m_prompt->yesNoAnswers.enqueue(true);
        w->btnSave->click();
        QCOMPARE(m_prompt->lastText(), QString("单据信息已审核入账成功。"));
        QVERIFY(isAudited(db(), BillKind::StockCount, w->edtCode->text()));
        w->close();
    }

    // The stock-out is taken back from its list.
    outList->btnRefresh->click();
    QCOMPARE(outList->currentBillCode(), stockOut);
    outList->btnNoSh->click();
    QCOMPARE(m_prompt->lastText(), QString("单据去审核成功。"));
    QVERIFY(!outList->bills()->field("IsSH").toBool());
    QVERIFY(!isAudited(db(), BillKind::StockOut, stockOut));

    QCOMPARE(figures(db(), cola), (Figures{money("23"), money("56.4"), money("24")}));
    QCOMPARE(figures(db(), water), (Figures{money("13"), money("19.2"), money("12")}));
    QCOMPARE(DataServices::GetCosPrice(db(), cola), money("2.35"));
    QCOMPARE(DataServices::GetCosPrice(db(), water), money("1.6"));

    // The stock-out bill printed from its list through the bill template,
    // exported from the preview as a PDF.
    const QString pdf = m_out.filePath(m_sets.backend() + "-出库单.pdf");
    m_prompt->fileAnswers.enqueue(pdf);
    whenModal<TfrmBillReport>([](TfrmBillReport *dialog) {
        const auto found = dialog->ltvReport->findItems("出库单", Qt::MatchExactly);
        if (!found.isEmpty())
            dialog->ltvReport->setCurrentItem(found.first());
        whenModal<ReportPreviewDialog>([](ReportPreviewDialog *preview) {
            preview->exportPdf();
            preview->reject();
        });
        dialog->btnYes->click();
    });
    QCOMPARE(outList->currentBillCode(), stockOut);
    outList->btnPrint->click();
    QVERIFY2(QFile::exists(pdf), qPrintable(m_prompt->lastText()));
    const QString text = pdfText(pdf);
    if (text.isEmpty())
        QSKIP("pdftotext (poppler-utils) is not installed");
    QString flat = text;
    flat.remove(QRegularExpression("\\s"));
    QVERIFY2(flat.contains(stockOut), qPrintable(text));
    // Each line on its row: code, then quantity, price and amount; long
    // names may wrap inside their cell, so they are looked for apart.
    const auto row = [&text](const QString &code) {
        for (const QString &line : text.split(u'\n'))
            if (line.contains(code))
                return line.simplified();
        return QString();
    };
    QVERIFY2(row(cola).contains(QRegularExpression("10\\.00 3\\.50 35\\.00")), qPrintable(text));
    QVERIFY2(row(water).contains(QRegularExpression("5\\.00 2\\.20 11\\.00")), qPrintable(text));
    QVERIFY2(flat.contains(QString(Cola).remove(u' ')), qPrintable(text));
    QVERIFY2(flat.contains(QString(Water).remove(u' ')), qPrintable(text));
    QVERIFY2(flat.contains("合计15.0046.00"), qPrintable(text));
    QVERIFY2(flat.contains(PartnerName), qPrintable(text));
}

void TestShopFlow::refreshShowsTheWaitWindow_data()
{
    QTest::addColumn<BillKind>("kind");
    QTest::newRow("stock-out") << BillKind::StockOut;
    QTest::newRow("stock-in") << BillKind::StockIn;
    QTest::newRow("stock count") << BillKind::StockCount;
}

void TestShopFlow::refreshShowsTheWaitWindow()
{
    QFETCH(BillKind, kind);
    auto list = openList(kind);
    WaitWindowWatch watch;
    list->btnRefresh->click();
    QCOMPARE(watch.shown, 1);
    QCOMPARE(watch.texts, QStringList{TfrmProcess::DefaultText});
    // Gone afterwards, with the normal cursor back.
    QVERIFY(list->findChildren<TfrmProcess *>().isEmpty());
    QVERIFY(!QApplication::overrideCursor());
}

QTEST_MAIN(TestShopFlow)
#include "tst_shopflow.moc"
