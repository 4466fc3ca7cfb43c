// The master-data windows on both back ends: the three entry dialogs (add,
// edit, view, automatic codes, checks, code change, default handler), the
// class editor, the lookup dialog and the main-menu entries that open them.
// Each window is also rendered with Chinese data into a temporary folder.
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QDateEdit>
#include <QDir>
#include <QAbstractItemView>
#include <QIcon>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QStandardPaths>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>

#include "app/frmmain.h"
#include "app/windowregistry.h"
#include "common/messages.h"
#include "data/dberror.h"
#include "data/dialect.h"
#include "common/dates.h"
#include "common/inifile.h"
#include "data/programvars.h"
#include "data/syssettings.h"
#include "data/tdm.h"
#include "forms/base/buttonededit.h"
#include "forms/base/datagrid.h"
#include "forms/base/formseams.h"
#include "masterdata/frmeditcustom.h"
#include "masterdata/frmeditemployee.h"
#include "masterdata/frmeditsp.h"
#include "masterdata/frmeditspclass.h"
#include "masterdata/frmgroup.h"
#include "support/scriptedprompter.h"
#include "support/testdb.h"
#include "support/twobackends.h"

// Runs the windows in-process and checks them from three sides: the widgets' state, the texts the
// scripted prompter recorded, and the rows read back over the program's own connection. init()
// gives each test emptied tables, default settings, two seed classes and a new prompter, so tests
// don't depend on one another's order. Windows are mostly driven by filling boxes and calling
// their slots directly, without exec(). Answers to questions and input boxes have to be queued on
// m_prompt before the call that asks for them; dialogs that block in their own event loop are
// handled by whenModal().
class TestMasterDialogs : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase_data();
    void initTestCase();
    void init();
    void cleanup();

    void productAddWithAutomaticCodes();
    void productEditAndView();
    void tabOrderFollowsTheLayout_data();
    void tabOrderFollowsTheLayout();
    void productChecks_data();
    void productChecks();
    void pastedNulIsRefused_data();
    void pastedNulIsRefused();
    void typedCodesAndDuplicates();
    void codeChangeFromTheDialog();
    void partnerDialog();
    void listBoxesTakeNoTypedText_data();
    void listBoxesTakeNoTypedText();
    void employeeDefaultHandlerOnlyAfterSave();
    void employeePhoneTypedAfterTheHireDate();
    void classEditor();
    void lookupDialog();
    void nulInANameIsRefused_data();
    void nulInANameIsRefused();
    void lookupButtonsFillTheProduct();
    void menuEntriesOpenTheWindows();

private:
    // Asks dm for the connection on each call instead of keeping a copy, because init() calls
    // useDataModule() again for each run and a stored connection could belong to an earlier one.
    QSqlDatabase db() const { return dm->ADOCon(); }
    void exec(const QString &sql, const QVariantList &values = {}) { Sql::exec(db(), sql, values); }
    QVariant scalar(const QString &sql, const QVariantList &values = {}) { return Sql::scalar(db(), sql, values); }
    // Gives 0 when no class has that name, since an empty result converts to 0. classEditor() uses
    // this to prove that a deletion took place.
    int classId(const QString &name) { return scalar("SELECT MainID FROM ZlSpClass WHERE ClsName = ?", {name}).toInt(); }
    void fillProduct(TfrmEditSp &w);
    void shoot(QWidget *w, const QString &name);
    // Answers the next modal dialog by running 'fn' on it.
    void whenModal(std::function<void(QWidget *)> fn);

    TestDb::TwoBackends m_sets{QStringLiteral("dialogs")};
    // Made once in initTestCase() and kept until the test object goes, unlike m_prompt, which is
    // replaced for each run.
    std::unique_ptr<TestDb::ProgramFolder> m_folder;
    // No window is handed this object, so constructing it is what puts it in place. It holds both
    // the queued answers and the recorded messages, hence one per test: a leftover answer would
    // otherwise be taken by the next test's first question.
    std::unique_ptr<ScriptedPrompter> m_prompt;
    // The code-drawing function as it was before any test ran. productAddWithAutomaticCodes()
    // swaps in one that throws, and init() puts this one back.
    FormSeams::AutoCodeFn m_dataModuleCode;
};

void TestMasterDialogs::initTestCase_data()
{
    // Rows added in initTestCase_data() are global in Qt Test: each test function runs once per
    // row here, multiplied by the rows of its own _data function. With two rows here, the five
    // rows of productChecks() make ten runs.
    TestDb::TwoBackends::addRows();
}

void TestMasterDialogs::initTestCase()
{
    QIcon::setThemeName("Adwaita");
    m_folder = std::make_unique<TestDb::ProgramFolder>();
    m_folder->useForProgram();
    m_sets.create();
    m_dataModuleCode = FormSeams::autoCode();
}

void TestMasterDialogs::init()
{
    // The back end of the current row is settled before anything else, because the data module,
    // the deletes and the inserts below all have to reach that row's database.
    VANTREL_USE_BACKEND(m_sets);
    m_sets.useDataModule();
    FormSeams::autoCode() = m_dataModuleCode;
    m_prompt = std::make_unique<ScriptedPrompter>();
    // With 1 the add dialogs propose a code and lock the code box. Tests that type their own codes
    // set the values to 0 after this and needn't restore them, as the next init() does.
    vars().AutoSpCode = vars().AutoCusCode = vars().AutoEmpCode = 1;
    vars().LoginUserName = "系统管理员";
    vars().DefaultEmp.clear();
    // Tests count whole tables and expect the first drawn code to be S00001 or K00001, and
    // lookupDialog() begins with empty lists, so rows left by an earlier test would break them.
    for (const char *table : {"ZlSpInfo", "ZlSpClass", "ZlCustom", "ZlEmployee", "SXCH", "SXCH_2", "KCPD_2", "ZlKg",
                              "ZlDW", "ZlSpPinPai", "ZlSpColor", "ZlInOutType"})
        exec(QStringLiteral("DELETE FROM ") + table);
    exec("INSERT INTO ZlSpClass (ParentID, ClsName) VALUES (0, '饮料')");
    // Needs the row inserted just above, whose number the database assigned. The result is a
    // two-level tree: 饮料 has a sub-class and 碳酸饮料 is a leaf, which the delete checks in
    // classEditor() build on.
    exec("INSERT INTO ZlSpClass (ParentID, ClsName) VALUES (?, '碳酸饮料')", {classId("饮料")});
}

void TestMasterDialogs::cleanup()
{
    // Qt Test calls cleanup() after a failed check too, so the prompter goes away even when a test
    // stops half-way.
    m_prompt.reset();
}

// The window stays shown afterwards, and the result of save() is not checked, so a picture that
// can't be written fails no test. The file name doesn't contain the back end: the second run
// replaces the first run's picture.
void TestMasterDialogs::shoot(QWidget *w, const QString &name)
{
    // Looked at by the developer; kept out of the repository.
    const QString dir = QDir::temp().filePath("vantrel-shots");
    QDir().mkpath(dir);
    w->show();
    // Lets the pending show and layout events run first, so that the grab has the window at its
    // final layout.
    QCoreApplication::processEvents();
    w->grab().save(QDir(dir).filePath(name + ".png"));
}

// Call this before the code that opens the dialog. That code blocks in the dialog's own event
// loop, and the zero timer fires inside that loop, when the dialog is already the active modal
// widget. 'fn' has to close the dialog, or the blocked call never returns. One call serves one
// dialog; if none is open when the timer fires, 'fn' is not run and the test notices through its
// later checks.
void TestMasterDialogs::whenModal(std::function<void(QWidget *)> fn)
{
    // 'fn' is captured by value because the timer fires after whenModal() has returned and its
    // parameter is gone.
    QTimer::singleShot(0, this, [fn] {
        QWidget *modal = QApplication::activeModalWidget();
        if (modal)
            fn(modal);
    });
}

// Fills a product that passes the save checks. The boxes it leaves alone matter too: edtCode
// belongs to the code logic under test, edtIMCode is expected to follow from the name, and
// edtPrice stays empty so that the add test can see it stored as 0.
void TestMasterDialogs::fillProduct(TfrmEditSp &w)
{
    w.edtName->setText("可口可乐500ml");
    w.edtSn->setText("6901234567892");
    w.edtkg->setText("500ml*24");
    // The class box holds "number)name", and the number differs between databases, so the text is
    // built from the stored class instead of being written out. The class rows from init() must
    // still exist.
    w.cbbCls->setText(w.GetClass(classId("碳酸饮料")));
    w.cbbPinpai->setText("可口可乐");
    w.edtDW->setText("箱");
    w.edtOutPrice->setText("48.5");
    w.edtRemark->setText("夏季促销");
}

// Three saves cover the ways a code is found: S00001 as proposed, S00003 because S00002 was taken
// in the meantime, and S00004 when no proposal could be drawn at all.
void TestMasterDialogs::productAddWithAutomaticCodes()
{
    TfrmEditSp w;
    w.prepareAdd();
    QCOMPARE(w.windowTitle(), QString("新增记录"));
    QCOMPARE(w.edtCode->text(), QString("S00001"));
    QVERIFY(!w.edtCode->isEnabled());
    QVERIFY(!w.btn1->isVisible());
    QCOMPARE(w.cbbState->currentText(), QString("启用"));
    QCOMPARE(w.cbbState->count(), 2);
    QVERIFY(!w.cbbState->isEditable());
    fillProduct(w);
    // Filled by setText() on the name alone: each Chinese character gives the first letter of its
    // pinyin and the rest is put in upper case, so 可口可乐 becomes KKKL and 500ml becomes 500ML.
    QCOMPARE(w.edtIMCode->text(), QString("KKKL500ML"));
    shoot(&w, "frmEditSp-add");

    w.btnSaveClick();
    QCOMPARE(m_prompt->lastText(), QString("保存成功，可继续录入下笔记录。"));
    QCOMPARE(scalar("SELECT SpName FROM ZlSpInfo WHERE SpCode = 'S00001'").toString(), QString("可口可乐500ml"));
    QCOMPARE(Money::fromVariant(scalar("SELECT SpPrice FROM ZlSpInfo")), Money()); // empty became 0
    // Going through Money compares amounts, not the text or variant type that a driver returns for
    // a decimal column.
    QCOMPARE(Money::fromVariant(scalar("SELECT SpOutPrice FROM ZlSpInfo")), *Money::parse("48.5"));
    QCOMPARE(scalar("SELECT SpClass FROM ZlSpInfo").toInt(), classId("碳酸饮料"));
    QCOMPARE(scalar("SELECT OperMan FROM ZlSpInfo").toString(), QString("系统管理员"));

    // Ready for the next product: plain boxes empty, picked values kept.
    QCOMPARE(w.edtCode->text(), QString("S00002"));
    // QWidget::focusWidget() names the window's own focus child, so this holds even if the window
    // is not the active one.
    QCOMPARE(w.focusWidget(), w.edtName);
    QVERIFY(w.edtName->text().isEmpty());
    QVERIFY(w.edtSn->text().isEmpty());
    QVERIFY(w.edtIMCode->text().isEmpty());
    QVERIFY(w.edtRemark->text().isEmpty());
    QVERIFY(w.edtOutPrice->text().isEmpty());
    QCOMPARE(w.edtkg->text(), QString("500ml*24"));
    QCOMPARE(w.cbbPinpai->text(), QString("可口可乐"));
    QCOMPARE(w.edtDW->text(), QString("箱"));
    // Only the end is compared because the number before the bracket is assigned by the database.
    QVERIFY(w.cbbCls->text().endsWith(")碳酸饮料"));

    // Another workstation took the code shown meanwhile: the save draws
    // again instead of refusing the proposal.
    exec("INSERT INTO ZlSpInfo (SpCode, SpName) VALUES ('S00002', '别处录入')");
    w.edtName->setText("雪碧330ml");
    m_prompt->clear();
    w.btnSaveClick();
    QCOMPARE(m_prompt->lastText(), QString("保存成功，可继续录入下笔记录。"));
    // S00002 was on screen but is now used, so the save moves on to S00003 and the following
    // proposal is S00004. The code shown in the box is thus a forecast, and the stored one is
    // settled at save time.
    QCOMPARE(scalar("SELECT SpName FROM ZlSpInfo WHERE SpCode = 'S00003'").toString(), QString("雪碧330ml"));
    QCOMPARE(w.edtCode->text(), QString("S00004"));

    // The proposal could not be drawn when the dialog opened: the save
    // draws the code itself instead of asking for one in a locked box.
    FormSeams::autoCode() = [](const QString &, const QString &, const QString &) -> QString {
        // Stays in force until the next init(), so it also throws while btnSaveClick() runs below.
        // The save can succeed only if it draws its code by another way than this function, and
        // prepareAdd() has to survive the exception and leave the box empty.
        throw DbError("暂时无法取得编码");
    };
    TfrmEditSp late;
    late.prepareAdd();
    QVERIFY(late.edtCode->text().isEmpty());
    fillProduct(late);
    m_prompt->clear();
    late.btnSaveClick();
    // Looks at the first message and not the last: after the save the form is reset for another
    // product, the proposal fails again, and that may add a message of its own.
    QCOMPARE(m_prompt->shown.first().text, QString("保存成功，可继续录入下笔记录。"));
    // S00004 was already proposed in the first dialog but never saved there. A proposal reserves
    // nothing, so the number is still free for this save.
    QVERIFY(scalar("SELECT 1 FROM ZlSpInfo WHERE SpCode = 'S00004'").isValid());
}

// The blocks share one product row and build on each other: the first renames it, the second views
// the new name, the third removes its class. They can't be reordered without changing the expected
// texts.
void TestMasterDialogs::productEditAndView()
{
    exec("INSERT INTO ZlSpInfo (SpCode, SpName, SpClass, SpState, SpPrice, SpOutPrice, IMCode, SpCount) "
         "VALUES ('S00001', ' 可口可乐 ', ?, '启用', 36.5, 48, 'KKKL', 12)",
         {classId("饮料")});
    {
        TfrmEditSp w;
        QVERIFY(w.prepareEdit("S00001"));
        QCOMPARE(w.windowTitle(), QString("修改记录"));
        // The stored name has a blank on either side; the dialog shows it trimmed.
        QCOMPARE(w.edtName->text(), QString("可口可乐"));
        QCOMPARE(w.edtPrice->text(), QString("36.5"));
        QCOMPARE(w.edtOutPrice->text(), QString("48"));
        QCOMPARE(w.cbbCls->text(), QString("%1)饮料").arg(classId("饮料")));
        QVERIFY(!w.edtCode->isEnabled());
        // isHidden() reports whether the button itself was hidden, so it gives an answer before
        // the window is shown. isVisible() would be false for any child of a window that isn't on
        // screen.
        QVERIFY(!w.btn1->isHidden());
        shoot(&w, "frmEditSp-edit");
        w.edtName->setText("百事可乐");
        w.btnSaveClick();
        QCOMPARE(m_prompt->lastText(), QString("保存成功，即将关闭该窗口。"));
        // The dialog is never run with exec(), so result() is how the test sees that the save
        // accepted it.
        QCOMPARE(w.result(), int(QDialog::Accepted));
        QCOMPARE(scalar("SELECT SpName FROM ZlSpInfo").toString(), QString("百事可乐"));
        // The quantity came from the INSERT and isn't touched in the dialog. Saving a new name has
        // to leave it at 12 instead of writing 0 or NULL over it.
        QCOMPARE(Money::fromVariant(scalar("SELECT SpCount FROM ZlSpInfo")), Money::fromInt(12));
    }
    {
        TfrmEditSp w;
        QVERIFY(w.prepareView("S00001"));
        QCOMPARE(w.windowTitle(), QString("查看记录"));
        QVERIFY(!w.btnSave->isEnabled());
        QVERIFY(!w.edtName->isEnabled());
        QVERIFY(w.btnClose->isEnabled());
        QVERIFY(w.btn1->isHidden());
        QCOMPARE(w.edtName->text(), QString("百事可乐"));
    }
    {
        // A product whose class row is gone shows ")" and cannot be saved
        // until a class is picked.
        exec("DELETE FROM ZlSpClass");
        TfrmEditSp w;
        QVERIFY(w.prepareEdit("S00001"));
        // Number and name are both missing, which leaves just the bracket between them. The box is
        // therefore not empty, and the save must still treat it as no class.
        QCOMPARE(w.cbbCls->text(), QString(")"));
        m_prompt->clear();
        w.btnSaveClick();
        QCOMPARE(m_prompt->lastText(), QString("该货品所属类别不能为空，请检查是否添加了货品分类信息。"));
    }
    TfrmEditSp missing;
    // An empty code and a code without a row both give false. Callers have to look at the result
    // before they show the window.
    QVERIFY(!missing.prepareEdit(QString()));
    QVERIFY(!missing.prepareEdit("S09999"));
}

// The names are the widgets' object names. A list starts with the box that is given the focus and
// ends with the save button, because Enter there would save instead of moving on.
void TestMasterDialogs::tabOrderFollowsTheLayout_data()
{
    QTest::addColumn<QString>("dialog");
    QTest::addColumn<QStringList>("order");
    QTest::newRow("product") << "sp"
                             << QStringList{"edtCode", "edtSn", "edtName", "edtkg", "cbbCls", "cbbState", "cbbPinpai",
                                            "edtDW", "edtOutPrice", "edtPrice", "edtRemark", "btnSave"};
    QTest::newRow("partner") << "custom"
                             << QStringList{"edtCode", "cbbState", "edtName", "edtMan", "edtPhone", "edtFax", "edtEmail",
                                            "edtAddr", "edtUrl", "edtBank", "edtAcc", "edtTax", "edtRemark", "btnSave"};
    // mmNote is a multi-line box and btnDefault a tick box, yet Enter has to leave both of them
    // like the others.
    QTest::newRow("employee") << "employee"
                              << QStringList{"edtCode", "cbbState", "edtName", "cbbSex", "dDate", "edtPhone", "edtAddr",
                                             "mmNote", "btnDefault", "btnSave"};
}

void TestMasterDialogs::tabOrderFollowsTheLayout()
{
    QFETCH(QString, dialog);
    QFETCH(QStringList, order);
    if (m_sets.isPostgres())
        QSKIP("the order does not depend on the back end");
    // Codes are typed here because the automatic setting disables edtCode, and a disabled box
    // can't take the focus the walk starts from.
    vars().AutoSpCode = vars().AutoCusCode = vars().AutoEmpCode = 0;
    std::unique_ptr<MasterEntryDialog> w;
    if (dialog == "sp")
        w = std::make_unique<TfrmEditSp>();
    else if (dialog == "custom")
        w = std::make_unique<TfrmEditCustom>();
    else
        w = std::make_unique<TfrmEditEmployee>();
    w->prepareAdd();
    w->show();
    // QApplication::focusWidget() is null while no window of the program is active, and the lines
    // below dereference it.
    QVERIFY(QTest::qWaitForWindowActive(w.get()));
    w->edtCode->setFocus();
    QStringList seen{QApplication::focusWidget()->objectName()};
    // The first name is recorded already, so one key fewer than there are names is sent. The
    // product list has 12 names and gets 11 Enters, the last of which lands on btnSave without
    // pressing it.
    for (int i = 1; i < order.size(); ++i) {
        // Enter moves on as Tab does (on the save button it saves).
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        seen << QApplication::focusWidget()->objectName();
    }
    QCOMPARE(seen, order);
}

// Each row spoils one value of an otherwise complete product, so the expected message can come
// from one check only.
void TestMasterDialogs::productChecks_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("outPrice");
    QTest::addColumn<QString>("message");
    // Two blanks count as no name: the check looks at the trimmed text.
    QTest::newRow("no name") << "  " << "1" << "货品名称不能为空。";
    QTest::newRow("price with two points") << "可乐" << "1.2.3" << "“预设出价”必须是不小于0的数字，最多四位小数。";
    QTest::newRow("price as words") << "可乐" << "十元" << "“预设出价”必须是不小于0的数字，最多四位小数。";
    QTest::newRow("negative price") << "可乐" << "-5" << "“预设出价”必须是不小于0的数字，最多四位小数。";
    // One character over the limit of 50. The limit counts characters; in UTF-8 this name would be
    // 153 bytes.
    QTest::newRow("name too long") << QString(51, QChar(u'乐')) << "1" << "“货品名称”最多只能输入50个字。";
}

void TestMasterDialogs::productChecks()
{
    QFETCH(QString, name);
    QFETCH(QString, outPrice);
    QFETCH(QString, message);
    TfrmEditSp w;
    w.prepareAdd();
    fillProduct(w);
    // Has to follow fillProduct(), which would otherwise put its valid name and price over the
    // spoilt ones.
    w.edtName->setText(name);
    w.edtOutPrice->setText(outPrice);
    w.btnSaveClick();
    // Exactly one message: the save stops at the first failed check.
    QCOMPARE(m_prompt->shown.size(), 1);
    QCOMPARE(m_prompt->lastText(), message);
    QCOMPARE(m_prompt->shown.last().caption, Captions::Warning);
    QCOMPARE(scalar("SELECT count(*) FROM ZlSpInfo").toInt(), 0);

    // Keys that are no part of a number never reach a price box.
    w.edtPrice->clear();
    // Of the six keys only 1, the point and 5 are let through, which leaves 1.5; the minus is
    // dropped as well. The filter acts on keys, so the setText() calls above get past it and the
    // check at save time is still needed.
    QTest::keyClicks(w.edtPrice, "a1x.5-");
    QCOMPARE(w.edtPrice->text(), QString("1.5"));

    // Choosing "停用" asks first; No saves nothing.
    w.edtName->setText("可乐");
    w.edtOutPrice->setText("1");
    w.cbbState->setCurrentText("停用");
    // Removes the warning from the first save, which would otherwise make shown.isEmpty() fail
    // below.
    m_prompt->clear();
    m_prompt->yesNoAnswers.enqueue(false);
    w.btnSaveClick();
    QCOMPARE(m_prompt->questions.size(), 1);
    QVERIFY(m_prompt->shown.isEmpty());
    QCOMPARE(scalar("SELECT count(*) FROM ZlSpInfo").toInt(), 0);
}

// 'input' is the object name used to find the box, 'caption' the name the message gives it. The
// last row covers a multi-line box, whose text is read differently from that of a line edit.
void TestMasterDialogs::pastedNulIsRefused_data()
{
    QTest::addColumn<QString>("dialog");
    QTest::addColumn<QString>("input");
    QTest::addColumn<QString>("caption");
    QTest::newRow("product name") << "sp" << "edtName" << "货品名称";
    QTest::newRow("partner address") << "cus" << "edtAddr" << "联系地址";
    QTest::newRow("employee note, a text box") << "emp" << "mmNote" << "备注说明";
}

// U+0000 arrives with a paste and shows as nothing; neither back end can
// store it, so the save stops at the box that holds it.
void TestMasterDialogs::pastedNulIsRefused()
{
    QFETCH(QString, dialog);
    QFETCH(QString, input);
    QFETCH(QString, caption);
    std::unique_ptr<MasterEntryDialog> w;
    QString table;
    if (dialog == "sp") {
        // Kept as TfrmEditSp as well because fillProduct() needs that type; w owns the object.
        auto *sp = new TfrmEditSp;
        w.reset(sp);
        sp->prepareAdd();
        fillProduct(*sp);
        table = "ZlSpInfo";
    } else if (dialog == "cus") {
        w.reset(new TfrmEditCustom);
        w->prepareAdd();
        w->edtName->setText("物美超市");
        table = "ZlCustom";
    } else {
        w.reset(new TfrmEditEmployee);
        w->prepareAdd();
        w->edtName->setText("赵六");
        table = "ZlEmployee";
    }
    w->show();
    w->activateWindow();
    // The focus check further down needs an active window.
    QVERIFY(QTest::qWaitForWindowActive(w.get()));
    auto *box = w->findChild<QWidget *>(input);
    QVERIFY(box);
    box->setFocus();
    // QString stores its length, so the zero character sits in the middle and 路 after it is kept.
    // Code that stopped at the zero would see just 八卦.
    QGuiApplication::clipboard()->setText(QString("八卦") + QChar(0) + QString("路"));
    // A real Ctrl+V is used so that the text takes the paste path of the box, which a setText()
    // call would skip.
    QTest::keyClick(box, Qt::Key_V, Qt::ControlModifier);
    w->btnSave->click();
    QCOMPARE(m_prompt->lastText(), "“" + caption + "”中含有不可见的空字符（U+0000），请删除后重新输入。");
    QCOMPARE(m_prompt->shown.last().caption, Captions::Warning);
    QCOMPARE(QApplication::focusWidget(), box);
    QCOMPARE(scalar("SELECT count(*) FROM " + table).toInt(), 0);
}

void TestMasterDialogs::typedCodesAndDuplicates()
{
    // Only typed codes can clash with a stored one; with automatic codes the save simply draws
    // another number.
    vars().AutoSpCode = vars().AutoCusCode = vars().AutoEmpCode = 0;
    exec("INSERT INTO ZlSpInfo (SpCode, SpName) VALUES ('SP-01', '可乐')");
    exec("INSERT INTO ZlCustom (CusCode, CusName) VALUES ('KH-01', '华联')");
    exec("INSERT INTO ZlEmployee (EmpCode, EmpName) VALUES ('YG-01', '王五')");

    TfrmEditSp sp;
    sp.prepareAdd();
    QVERIFY(sp.edtCode->isEnabled());
    QVERIFY(sp.edtCode->text().isEmpty());
    fillProduct(sp);
    // Lower case against the stored SP-01: codes that differ in letter case alone count as the
    // same on both back ends. The partner and employee cases below do likewise.
    sp.edtCode->setText("sp-01");
    sp.btnSaveClick();
    QCOMPARE(m_prompt->lastText(), QString("注：货品编号具有唯一性，不能重复。系统已存在了相同的货品资料编号，重新录入。"));

    TfrmEditCustom custom;
    custom.prepareAdd();
    custom.edtName->setText("物美超市");
    custom.edtCode->setText("kh-01");
    custom.btnSaveClick();
    QCOMPARE(m_prompt->lastText(), QString("系统已存在相同的编码，重新录入。"));
    // The refused save left the dialog open with its other boxes filled, so a new code is enough
    // for the next try.
    custom.edtCode->setText("KH)02");
    custom.btnSaveClick();
    QCOMPARE(m_prompt->lastText(), QString("编码不能为空，也不能含有“)”。"));

    TfrmEditEmployee emp;
    emp.prepareAdd();
    emp.edtName->setText("赵六");
    emp.edtCode->setText("yg-01");
    emp.btnSaveClick();
    QCOMPARE(m_prompt->lastText(), QString("系统已存在相同的工号。"));
    // One seeded row in each table, 1 + 1 + 1, so none of the four refused saves wrote anything.
    QCOMPARE(scalar("SELECT count(*) FROM ZlSpInfo").toInt() + scalar("SELECT count(*) FROM ZlCustom").toInt()
                 + scalar("SELECT count(*) FROM ZlEmployee").toInt(),
             3);

    // With typed codes the reset leaves the code box empty and focused.
    emp.edtCode->setText("YG-02");
    emp.btnSaveClick();
    QCOMPARE(m_prompt->lastText(), QString("保存成功，可继续录入下笔记录。"));
    QVERIFY(emp.edtCode->text().isEmpty());
}

// btn1Click() asks for the new code, checks it, asks for confirmation and then updates. One
// product dialog goes through all the attempts: a refused or declined one leaves it on S00001,
// ready for the next.
void TestMasterDialogs::codeChangeFromTheDialog()
{
    exec("INSERT INTO ZlSpInfo (SpCode, SpName) VALUES ('S00001', '可乐'), ('S00002', '雪碧')");
    // These two detail rows use the old code. They show later that a code change reaches the
    // documents and not just the product table.
    exec("INSERT INTO SXCH_2 (BillCode, SH, SpCode) VALUES ('CK1', 1, 'S00001')");
    exec("INSERT INTO KCPD_2 (BillCode, SH, SpCode) VALUES ('PD1', 1, 'S00001')");
    TfrmEditSp w;
    QVERIFY(w.prepareEdit("S00001"));

    // A taken code is refused before the question.
    m_prompt->textAnswers.enqueue(QString("s00002"));
    w.btn1Click();
    QCOMPARE(m_prompt->lastText(), QString("系统已存在该编码，请输入另一个。"));
    QVERIFY(m_prompt->questions.isEmpty());

    // So is a code holding U+0000, which no back end can store or look up.
    m_prompt->textAnswers.enqueue(QString("S0") + QChar(0) + QString("9"));
    w.btn1Click();
    QCOMPARE(m_prompt->lastText(), QString("“货品编码”中含有不可见的空字符（U+0000），请删除后重新输入。"));
    QVERIFY(m_prompt->questions.isEmpty());

    // No to the question changes nothing.
    m_prompt->textAnswers.enqueue(QString(" S00009 "));
    m_prompt->yesNoAnswers.enqueue(false);
    w.btn1Click();
    QCOMPARE(m_prompt->questions.size(), 1);
    QVERIFY(scalar("SELECT 1 FROM ZlSpInfo WHERE SpCode = 'S00001'").isValid());

    // The blanks around the code are cut off before it is stored, so the dialog and both detail
    // tables end up with plain S00009.
    m_prompt->textAnswers.enqueue(QString(" S00009 "));
    m_prompt->yesNoAnswers.enqueue(true);
    w.btn1Click();
    QCOMPARE(m_prompt->lastText(), QString("编码更新成功。将关闭该窗口"));
    QCOMPARE(w.edtCode->text(), QString("S00009"));
    QCOMPARE(w.result(), int(QDialog::Accepted));
    QCOMPARE(scalar("SELECT SpCode FROM SXCH_2").toString(), QString("S00009"));
    QCOMPARE(scalar("SELECT SpCode FROM KCPD_2").toString(), QString("S00009"));

    // Partners: no ")" in the code-change box either. Employees: no question.
    exec("INSERT INTO ZlCustom (CusCode, CusName) VALUES ('K00001', '华联')");
    TfrmEditCustom custom;
    QVERIFY(custom.prepareEdit("K00001"));
    // The product part above left questions in the record, and the check below needs that list to
    // be empty.
    m_prompt->clear();
    m_prompt->textAnswers.enqueue(QString("K)9"));
    custom.btn1Click();
    QCOMPARE(m_prompt->lastText(), QString("编码不能为空，也不能含有“)”。"));
    QVERIFY(m_prompt->questions.isEmpty());

    exec("INSERT INTO ZlEmployee (EmpCode, EmpName) VALUES ('E00001', '王五')");
    TfrmEditEmployee emp;
    QVERIFY(emp.prepareEdit("E00001"));
    m_prompt->clear();
    m_prompt->textAnswers.enqueue(QString("E00007"));
    emp.btn1Click();
    QVERIFY(m_prompt->questions.isEmpty());
    QCOMPARE(m_prompt->lastText(), QString("更新成功。将关闭该窗口。"));
    QVERIFY(scalar("SELECT 1 FROM ZlEmployee WHERE EmpCode = 'E00007'").isValid());
}

// One partner row goes through three dialogs: added, then put out of use, then viewed. Each
// depends on what the one before it saved.
void TestMasterDialogs::partnerDialog()
{
    TfrmEditCustom w;
    w.prepareAdd();
    QCOMPARE(w.edtCode->text(), QString("K00001"));
    QVERIFY(!w.cbbState->isEditable());
    w.edtName->setText("北京华联超市有限公司");
    // Ten characters give ten letters: 北京 BJ, 华联 HL, 超市 CS, 有限 YX, 公司 GS.
    QCOMPARE(w.edtIMCode->text(), QString("BJHLCSYXGS"));
    w.edtMan->setText("王经理");
    w.edtPhone->setText("010-88886666");
    w.edtFax->setText("010-88886667");
    w.edtEmail->setText("purchase@hualian.example.cn");
    w.edtAddr->setText("北京市海淀区中关村大街18号");
    w.edtUrl->setText("http://www.hualian.example.cn");
    w.edtBank->setText("中国工商银行北京分行海淀支行");
    w.edtAcc->setText("0200004509088123456");
    w.edtTax->setText("91110108MA01ABCD2X");
    w.edtRemark->setText("月结30天");
    shoot(&w, "frmEditCustom-add");
    w.btnSaveClick();
    QCOMPARE(m_prompt->lastText(), QString("保存成功，可继续录入下笔记录。"));
    // The test sets no type anywhere; the dialog supplies this value itself.
    QCOMPARE(scalar("SELECT CusType FROM ZlCustom").toString(), QString("我的客户"));

    TfrmEditCustom edit;
    QVERIFY(edit.prepareEdit("K00001"));
    QCOMPARE(edit.edtBank->text(), QString("中国工商银行北京分行海淀支行"));
    edit.cbbState->setCurrentText("停用");
    m_prompt->yesNoAnswers.enqueue(true);
    edit.btnSaveClick();
    // Stops here if the question never came, since last() on an empty list is not allowed. The
    // text printed is then the message that was shown in its place.
    QVERIFY2(!m_prompt->questions.isEmpty(), qPrintable(m_prompt->lastText()));
    QCOMPARE(m_prompt->questions.last(), QString("是否要停用该信息？停用后在业务单据中将不能使用本信息，继续吗？"));
    QCOMPARE(scalar("SELECT CusState FROM ZlCustom").toString(), QString("停用"));

    TfrmEditCustom view;
    QVERIFY(view.prepareView("K00001"));
    QVERIFY(!view.edtName->isEnabled());
    QVERIFY(!view.btnSave->isEnabled());
}

void TestMasterDialogs::listBoxesTakeNoTypedText_data()
{
    // How the key arrives: "typed" a key event with text (a keyboard or a
    // scanner), "ime" text committed by an input method, "key" a key without
    // text, "list" a key event with text while the list is open.
    QTest::addColumn<QString>("dialog");
    QTest::addColumn<QString>("box");
    QTest::addColumn<QString>("how");
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("key");
    QTest::addColumn<QString>("expected");
    QTest::addColumn<bool>("listShown");
    // For characters that have no key code of their own, so that the event carries its text alone.
    // The input-method rows don't use the key column.
    const int none = Qt::Key_unknown;
    QTest::newRow("partner state, Chinese typed") << "cus" << "cbbState" << "typed" << "停" << none << "启用" << false;
    QTest::newRow("partner state, input method") << "cus" << "cbbState" << "ime" << "停用" << none << "启用" << false;
    QTest::newRow("partner state, typed into the open list")
        << "cus" << "cbbState" << "list" << "停" << none << "启用" << true;
    // A plain QComboBox that isn't editable opens its list on the space key. Here a space counts
    // as typed text, so the list stays closed.
    QTest::newRow("partner state, space") << "cus" << "cbbState" << "typed" << " " << int(Qt::Key_Space) << "启用"
                                          << false;
    QTest::newRow("partner state, arrow down chooses") << "cus" << "cbbState" << "key" << "" << int(Qt::Key_Down)
                                                       << "停用" << false;
    QTest::newRow("partner state, F4 opens the list") << "cus" << "cbbState" << "key" << "" << int(Qt::Key_F4) << "启用"
                                                      << true;
    QTest::newRow("employee sex, Chinese typed") << "emp" << "cbbSex" << "typed" << "女" << none << "男性" << false;
    QTest::newRow("employee sex, letters") << "emp" << "cbbSex" << "typed" << "n" << int(Qt::Key_N) << "男性" << false;
    // End jumps to the last entry, so the value changes from 男性 straight to 未知.
    QTest::newRow("employee sex, arrow keys choose") << "emp" << "cbbSex" << "key" << "" << int(Qt::Key_End) << "未知"
                                                     << false;
    QTest::newRow("employee state, Chinese typed") << "emp" << "cbbState" << "typed" << "离" << none << "在职" << false;
    QTest::newRow("employee state, input method") << "emp" << "cbbState" << "ime" << "离职" << none << "在职" << false;
    QTest::newRow("product state, Chinese typed") << "sp" << "cbbState" << "typed" << "停" << none << "启用" << false;
}

// The list-only boxes of the entry dialogs are chosen from: typed text of any
// origin is dropped, the keys that move through the list or open it work.
void TestMasterDialogs::listBoxesTakeNoTypedText()
{
    QFETCH(QString, dialog);
    QFETCH(QString, box);
    QFETCH(QString, how);
    QFETCH(QString, text);
    QFETCH(int, key);
    QFETCH(QString, expected);
    QFETCH(bool, listShown);
    // A QComboBox that isn't editable still searches its entries for typed text: 停 would silently
    // switch the state from 启用 to 停用. A scanner or an input method aimed at the wrong box could
    // change a record that way, so the cases compare the value before and after.
    std::unique_ptr<MasterEntryDialog> w;
    if (dialog == "sp")
        w = std::make_unique<TfrmEditSp>();
    else if (dialog == "cus")
        w = std::make_unique<TfrmEditCustom>();
    else
        w = std::make_unique<TfrmEditEmployee>();
    w->prepareAdd();
    w->show();
    // Exposed is enough here: the events are sent straight to the widgets and don't depend on the
    // active window. The list does need a window on screen to open over.
    QVERIFY(QTest::qWaitForWindowExposed(w.get()));
    auto *b = w->findChild<QComboBox *>(box);
    QVERIFY(b);
    b->setFocus();
    const int row = b->currentIndex();

    if (how == "ime") {
        QInputMethodEvent commit;
        commit.setCommitString(text);
        // An input method delivers finished text in an event of its own, so dropping key presses
        // alone would not catch it.
        QApplication::sendEvent(b, &commit);
    } else if (how == "list") {
        b->showPopup();
        QKeyEvent typed(QEvent::KeyPress, key, Qt::NoModifier, text);
        // While the list is open, keys go to its view and not to the box, and the view has a
        // search of its own.
        QApplication::sendEvent(b->view(), &typed);
        // The highlighted row must stay put as well: had it moved, the next Enter would choose it
        // although the box still shows the old value.
        QCOMPARE(b->view()->currentIndex().row(), row);
    } else {
        QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, text);
        QApplication::sendEvent(b, &press);
    }
    QCOMPARE(b->view()->isVisible(), listShown);
    // After the check of the open state, because it closes the list. Closing this way chooses
    // nothing, so the text compared next is what the keys alone brought about.
    b->hidePopup();
    QCOMPARE(b->currentText(), expected);
}

// The handler tick takes effect in two places, vars() and the settings file, and only when the
// employee row was really stored. The test fails a save first, then lets it through, then reopens
// the employee.
void TestMasterDialogs::employeeDefaultHandlerOnlyAfterSave()
{
    vars().AutoEmpCode = 0;
    exec("INSERT INTO ZlEmployee (EmpCode, EmpName) VALUES ('E00001', '王五')");
    TfrmEditEmployee w;
    w.prepareAdd();
    QCOMPARE(w.dDate->date(), QDate::currentDate());
    QCOMPARE(w.cbbSex->currentText(), QString("男性"));
    QCOMPARE(w.cbbState->currentText(), QString("在职"));
    w.edtCode->setText("E00001");
    w.edtName->setText("李小红");
    w.cbbSex->setCurrentText("女性");
    w.edtPhone->setText("13912345678");
    w.edtAddr->setText("上海市浦东新区世纪大道100号");
    w.mmNote->setPlainText("负责华东区域的采购与入库");
    w.btnDefault->setChecked(true);
    shoot(&w, "frmEditEmployee-add");

    // The save fails (the code is taken): the default stays as it was.
    w.btnSaveClick();
    QCOMPARE(m_prompt->lastText(), QString("系统已存在相同的工号。"));
    QVERIFY(vars().DefaultEmp.isEmpty());

    // The refused save kept the other boxes and the tick. The default handler checked after this
    // save proves it, as btnDefault is not ticked again.
    w.edtCode->setText("E00002");
    w.dDate->setDate(QDate(2022, 5, 9));
    w.btnSaveClick();
    QCOMPARE(m_prompt->lastText(), QString("保存成功，可继续录入下笔记录。"));
    QCOMPARE(vars().DefaultEmp, QString("李小红"));
    // Opens the settings file anew, so the name is read back from what was written and not from
    // the copy in vars().
    IniFile ini(SysSettings::settingsFile(vars().AppPath));
    QCOMPARE(ini.readString("SysSet", "DefaultEmp", QString()), QString("李小红"));
    // The form stays open for the next employee; a tick left standing would make that one the
    // default handler too.
    QVERIFY(!w.btnDefault->isChecked());
    QCOMPARE(Dates::toDate(scalar("SELECT EmpInDate FROM ZlEmployee WHERE EmpCode = 'E00002'")), QDate(2022, 5, 9));

    TfrmEditEmployee edit;
    QVERIFY(edit.prepareEdit("E00002"));
    // The tick is derived when the dialog loads: it is on because this employee's name is the
    // current default.
    QVERIFY(edit.btnDefault->isChecked());
    QCOMPARE(edit.dDate->date(), QDate(2022, 5, 9));
    edit.btnDefault->setChecked(false);
    edit.btnSaveClick();
    QCOMPARE(vars().DefaultEmp, QString("李小红")); // an unticked box clears nothing

    TfrmEditEmployee view;
    QVERIFY(view.prepareView("E00002"));
    QCOMPARE(view.windowTitle(), QString("查看记录"));
    QCOMPARE(view.mmNote->toPlainText(), QString("负责华东区域的采购与入库"));
    QVERIFY(!view.mmNote->isEnabled());
    QVERIFY(!view.btnDefault->isEnabled());
    QVERIFY(!view.btnSave->isEnabled());
}

// A date edit normally uses Tab to step from one date section to the next, so digits typed after
// one Tab could change the hire date. Here a single Tab has to leave the box.
void TestMasterDialogs::employeePhoneTypedAfterTheHireDate()
{
    vars().AutoEmpCode = 0;
    TfrmEditEmployee w;
    w.prepareAdd();
    w.show();
    QVERIFY(QTest::qWaitForWindowActive(&w));
    w.edtCode->setText("E00009");
    w.edtName->setText("赵六");
    w.dDate->setDate(QDate(2021, 3, 1));
    w.dDate->setFocus(Qt::TabFocusReason);
    QTest::keyClick(w.dDate, Qt::Key_Tab);
    // Sent to whichever widget has the focus and not to edtPhone by name. If the focus were still
    // in the date, the stored date and the stored phone would both come out wrong.
    QTest::keyClicks(QApplication::focusWidget(), "13800138000");
    QTest::mouseClick(w.btnSave, Qt::LeftButton);
    QCOMPARE(m_prompt->lastText(), QString("保存成功，可继续录入下笔记录。"));
    QCOMPARE(Dates::toDate(scalar("SELECT EmpInDate FROM ZlEmployee WHERE EmpCode = 'E00009'")), QDate(2021, 3, 1));
    QCOMPARE(scalar("SELECT EmpPhone FROM ZlEmployee WHERE EmpCode = 'E00009'").toString(), QString("13800138000"));
}

// Works one window through add, rename, delete and pick, comparing the tree with the table as it
// goes. Positions used with child() count in the order the classes were added, so an extra class
// in init() would shift them.
void TestMasterDialogs::classEditor()
{
    // Puts a product into the leaf class, which later makes its deletion fail for another reason
    // than that of its parent.
    exec("INSERT INTO ZlSpInfo (SpCode, SpName, SpClass) VALUES ('S00001', '可乐', ?)", {classId("碳酸饮料")});
    TfrmEditSpClass w;
    w.show();
    QVERIFY(w.btnAdd->isEnabled());
    QVERIFY(w.edtCode->isHidden());
    // Every operation reloads the tree, so nodes are looked up afresh.
    auto root = [&w] { return w.tvClass->topLevelItem(0); };
    QCOMPARE(root()->text(0), QString("所有类别"));
    // The root is selected from the start, so the first sub-class can be added without choosing a
    // node.
    QCOMPARE(w.tvClass->currentItem(), root());

    // Add under the root, then below the new class, then beside it.
    m_prompt->textAnswers.enqueue(QString("日用品"));
    w.btnAddSubClass->click();
    // 饮料 from init() and the new 日用品. 碳酸饮料 sits a level deeper and isn't counted.
    QCOMPARE(root()->childCount(), 2);
    w.tvClass->setCurrentItem(root()->child(1));
    m_prompt->textAnswers.enqueue(QString("洗护用品"));
    w.btnAddSubClass->click();
    QCOMPARE(scalar("SELECT ParentID FROM ZlSpClass WHERE ClsName = '洗护用品'").toInt(), classId("日用品"));
    w.tvClass->setCurrentItem(w.tvClass->topLevelItem(0)->child(1));
    m_prompt->textAnswers.enqueue(QString("文具"));
    // btnAdd puts the new class beside the selected one. 日用品 hangs under the root, so 文具 gets the
    // same parent, 0.
    w.btnAdd->click();
    QCOMPARE(scalar("SELECT ParentID FROM ZlSpClass WHERE ClsName = '文具'").toInt(), 0);

    // Rename.
    w.tvClass->setCurrentItem(w.tvClass->topLevelItem(0)->child(2));
    m_prompt->textAnswers.enqueue(QString("办公文具"));
    w.btnSave->click();
    QCOMPARE(m_prompt->lastText(), QString("修改成功"));
    QVERIFY(classId("办公文具") > 0);

    // Delete: refused while a sub-class or a product uses the class.
    auto select = [&](const QString &name) {
        // The match has to be exact because 饮料 is also part of 碳酸饮料, and recursive because that
        // one lies below the first level.
        const auto found = w.tvClass->findItems(name, Qt::MatchExactly | Qt::MatchRecursive);
        QVERIFY(!found.isEmpty());
        w.tvClass->setCurrentItem(found.first());
    };
    select("饮料");
    // The confirmation comes before the check for use, so a Yes has to be queued even for a
    // deletion that will be refused.
    m_prompt->yesNoAnswers.enqueue(true);
    w.btnDel->click();
    QCOMPARE(m_prompt->lastText(), QString("删除失败：该分类下已含有子类，请删除该分类下的子类后再删除该类。"));
    select("碳酸饮料");
    m_prompt->yesNoAnswers.enqueue(true);
    w.btnDel->click();
    QCOMPARE(m_prompt->lastText(), QString("该分类下有商品资料不能删除。"));
    select("办公文具");
    m_prompt->yesNoAnswers.enqueue(true);
    w.btnDel->click();
    QCOMPARE(m_prompt->lastText(), QString("删除成功。"));
    // No row has the name any more, so the lookup gives 0.
    QCOMPARE(classId("办公文具"), 0);
    shoot(&w, "frmEditSpClass");

    // Picking: not the root; a class gives "number)name".
    w.tvClass->setCurrentItem(w.tvClass->topLevelItem(0));
    w.tvClassDblClick();
    QCOMPARE(m_prompt->lastText(), QString("当前选中的已经是项级分类，不能选择，请重新选择。"));
    // A refused pick leaves the result text empty, so a caller can't take the root for a class.
    QVERIFY(w.FClassName.isEmpty());
    select("碳酸饮料");
    w.tvClassDblClick();
    QCOMPARE(w.FClassName, QString("%1)碳酸饮料").arg(classId("碳酸饮料")));
    QCOMPARE(w.result(), int(QDialog::Accepted));
}

// One window serves five lists; the kind number selects the table, the caption and the prompts. 4
// is no list of this window, and prepare() refuses it.
void TestMasterDialogs::lookupDialog()
{
    for (int kind : {1, 2, 3, 5, 6}) {
        TfrmGroup w;
        QVERIFY(w.prepare(kind));
        QCOMPARE(w.windowTitle(), LookupListStore::kind(kind)->caption);
        QCOMPARE(w.DBGrid->emptyText(), QString("暂无数据显示"));

        // Delete on an empty list does nothing at all.
        m_prompt->clear();
        w.btnDelClick();
        QVERIFY(m_prompt->questions.isEmpty());
        QVERIFY(m_prompt->shown.isEmpty());

        m_prompt->textAnswers.enqueue(QString("红色"));
        w.btnAddClick();
        // Trimmed before it is compared, so this is the same name as the one just added.
        m_prompt->textAnswers.enqueue(QString(" 红色 "));
        w.btnAddClick();
        QCOMPARE(m_prompt->lastText(), QString("已存在该名称，请重新输入。"));
        m_prompt->textAnswers.enqueue(QString("   "));
        w.btnAddClick();
        m_prompt->textAnswers.enqueue(QString("蓝色"));
        w.btnAddClick();
        // Four names were entered and two rows exist: the repeated one and the one made of blanks
        // were not added.
        QCOMPARE(w.DBGrid->model()->rowCount(), 2);
        // A new row becomes the current one, which is why the change below applies to 蓝色.
        QCOMPARE(w.DBGrid->currentValue("名称").toString(), QString("蓝色"));

        // Modify into a name the list has: accepted.
        m_prompt->textAnswers.enqueue(QString("红色"));
        w.btnModClick();
        QCOMPARE(m_prompt->inputs.last(), LookupListStore::kind(kind)->modifyPrompt);
        const QString table = LookupListStore::kind(kind)->table;
        QCOMPARE(scalar("SELECT count(*) FROM " + table).toInt(), 2);

        m_prompt->yesNoAnswers.enqueue(true);
        // Both rows are called 红色 by now, so whichever is deleted, the one left for picking has
        // that name.
        w.btnDelClick();
        QCOMPARE(m_prompt->questions.last(), QString("确定要删除选中的项目吗？"));
        QCOMPARE(scalar("SELECT count(*) FROM " + table).toInt(), 1);

        // Enter on the row picks it, as a double-click does.
        w.DBGrid->setFocus();
        QTest::keyClick(w.DBGrid, Qt::Key_Return);
        QCOMPARE(w.FClassName, QString("红色"));
        QCOMPARE(w.result(), int(QDialog::Accepted));
        // Adds a few units to the one left over, so that the picture shows a filled list.
        if (kind == 5) {
            for (const char *unit : {"箱", "瓶", "千克", "包（20袋）"}) {
                m_prompt->textAnswers.enqueue(QString::fromUtf8(unit));
                w.btnAddClick();
            }
            shoot(&w, "frmGroup");
        }
    }
    TfrmGroup unknown;
    QVERIFY(!unknown.prepare(4));
}

// The first word of 'action' chooses the window and the second the operation, so a new row has to
// keep to that form.
void TestMasterDialogs::nulInANameIsRefused_data()
{
    QTest::addColumn<QString>("action");
    QTest::addColumn<QString>("message");
    const QString className = "“分类名称”中含有不可见的空字符（U+0000），请删除后重新输入。";
    const QString listName = "“名称”中含有不可见的空字符（U+0000），请删除后重新输入。";
    QTest::newRow("new class") << "class add" << className;
    QTest::newRow("renamed class") << "class rename" << className;
    QTest::newRow("new unit") << "list add" << listName;
    QTest::newRow("renamed unit") << "list rename" << listName;
}

// Names typed into the class editor and the lookup lists: a pasted U+0000
// is refused before anything is written, on both back ends.
void TestMasterDialogs::nulInANameIsRefused()
{
    QFETCH(QString, action);
    QFETCH(QString, message);
    const QString name = QString("饮") + QChar(0) + QString("品");
    // Queued before the branches because each of the four actions asks for exactly one name.
    m_prompt->textAnswers.enqueue(name);
    QString table = "ZlSpClass";
    QStringList before;
    if (action.startsWith("class")) {
        before = {"饮料", "碳酸饮料"};
        TfrmEditSpClass w;
        w.show();
        const auto found = w.tvClass->findItems("饮料", Qt::MatchExactly | Qt::MatchRecursive);
        QVERIFY(!found.isEmpty());
        // The selection serves both class actions: the new class would go beside this one, and a
        // rename would change it.
        w.tvClass->setCurrentItem(found.first());
        (action == "class add" ? w.btnAdd : w.btnSave)->click();
    } else {
        table = "ZlDW";
        // Has to come before prepare(), which loads the list; renaming needs a row to work on.
        exec("INSERT INTO ZlDW (DWName) VALUES ('箱')");
        before = {"箱"};
        TfrmGroup w;
        QVERIFY(w.prepare(5));
        if (action == "list add")
            w.btnAddClick();
        else
            w.btnModClick();
    }
    QCOMPARE(m_prompt->lastText(), message);
    QCOMPARE(m_prompt->shown.last().caption, Captions::Warning);
    QStringList names;
    QSqlQuery q = Sql::exec(db(), "SELECT " + QString(table == "ZlDW" ? "DWName" : "ClsName") + " FROM " + table
                                      );
    while (q.next())
        names << q.value(0).toString();
    // Neither query result has a fixed order, and the back ends may sort Chinese text differently,
    // so both lists are sorted here. Comparing the names themselves, and not a count, also catches
    // a name stored cut off at the zero character.
    names.sort();
    before.sort();
    QCOMPARE(names, before);
}

void TestMasterDialogs::lookupButtonsFillTheProduct()
{
    exec("INSERT INTO ZlKg (SpKg) VALUES ('330ml*24')");
    TfrmEditSp w;
    w.prepareAdd();
    w.edtkg->setText("typed");
    // Closing the list without a choice keeps the box's text.
    whenModal([](QWidget *m) {
        QCOMPARE(m->windowTitle(), QString("商品规格管理"));
        m->close();
    });
    // Blocks until the lambda queued above has closed the list; the comparison after it sees the
    // finished state.
    w.edtkgRightButtonClick();
    QCOMPARE(w.edtkg->text(), QString("typed"));
    whenModal([](QWidget *m) {
        if (auto *g = qobject_cast<TfrmGroup *>(m))
            g->DBGridDblClick();
    });
    // Goes through the button inside the box and not the slot, so the connection between the two
    // is covered as well. The list has a single row, which is current without being selected.
    w.edtkg->rightButton()->trigger();
    QCOMPARE(w.edtkg->text(), QString("330ml*24"));

    whenModal([](QWidget *m) {
        if (auto *c = qobject_cast<TfrmEditSpClass *>(m)) {
            // Picking works on the current node, so the class is selected before the double-click
            // is simulated. first() relies on init() having created it.
            c->tvClass->setCurrentItem(c->tvClass->findItems("饮料", Qt::MatchExactly | Qt::MatchRecursive).first());
            c->tvClassDblClick();
        }
    });
    w.cbbClsRightButtonClick();
    QCOMPARE(w.cbbCls->text(), QString("%1)饮料").arg(classId("饮料")));
}

void TestMasterDialogs::menuEntriesOpenTheWindows()
{
    if (m_sets.isPostgres())
        QSKIP("the menu does not depend on the back end");
    // Declared before the main window, which is built from it, so it is destroyed after that
    // window.
    const WindowRegistry registry = WindowRegistry::standard();
    TfrmMain main(registry);
    const QList<std::pair<QString, QString>> entries{
        {"mmSpkg", "商品规格管理"}, {"mmDW", "计量单位管理"}, {"mmCls", "商品分类管理"}, {"mmInOutType", "出入库类型设置"}};
    for (const auto &[menu, caption] : entries) {
        QVERIFY2(main.menuItem(menu)->isEnabled(), qPrintable(menu));
        // New for each entry: if no window opens, the text stays empty and the comparison fails
        // instead of passing on the previous caption.
        QString opened;
        // Capturing 'opened' by reference works because the opener below returns only after the
        // window has been closed, so the variable is still alive when the lambda runs.
        whenModal([&opened](QWidget *m) {
            opened = m->windowTitle();
            m->close();
        });
        registry.opener(menu)(main);
        QCOMPARE(opened, caption);
    }
}

// Supplies main() with the application object and runs the private slots. The class is declared in
// this source file and not in a header, so the .moc include below has to follow it.
QTEST_MAIN(TestMasterDialogs)
#include "tst_masterdialogs.moc"
