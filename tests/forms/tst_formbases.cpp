// The window bases through a small window of each family: names, popup
// entries bound to their buttons, keyboard flow, the save dispatch, the
// searches, the guards, the export, closing and the class tree.
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QDateEdit>
#include <QDir>
#include <QFileInfo>
#include <QScopeGuard>
#include <QIcon>
#include <QInputMethodEvent>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QSplitter>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QTreeWidget>

#include "common/dates.h"
#include "common/messages.h"
#include "data/apppaths.h"
#include "data/connection.h"
#include "data/dberror.h"
#include "data/programvars.h"
#include "data/shareddataset.h"
#include "data/tdm.h"
#include "documents/billdialogs.h"
#include "documents/billwindows.h"
#include "forms/base/buttonededit.h"
#include "forms/base/classtree.h"
#include "forms/base/datagrid.h"
#include "forms/base/datebox.h"
#include "forms/base/fieldcombobox.h"
#include "forms/base/formseams.h"
#include "forms/base/frmbasebaseinfoinput.h"
#include "forms/base/frmbasebaseinfoleftmanager.h"
#include "forms/base/frmbasedataleftmanager.h"
#include "forms/base/frmbasequeryleftmanager.h"
#include "forms/base/frmsetcol.h"
#include "forms/base/gridlayout.h"
#include "forms/base/gridservices.h"
#include "forms/base/pickercombobox.h"
#include "masterdata/frmeditemployee.h"
#include "masterdata/frmeditsp.h"
#include "masterdata/frmeditspclass.h"
#include "masterdata/frmgroup.h"
#include "queries/frmbilldetail.h"
#include "queries/frmgroupsum.h"
#include "queries/frminoutdetail.h"
#include "queries/frminoutsum.h"
#include "queries/frmperiodsale.h"
#include "queries/frmysgetcount.h"
#include "queries/frmyssum.h"
#include "support/logcapture.h"
#include "support/scriptedprompter.h"
#include "support/testdb.h"
#include "support/xlsxreader.h"

// ---------------------------------------------------------------------------
// A small window of each family.

class TestEntry : public TfrmBaseBaseInfoInput
{
public:
    // Builds the rows after the base has made edtCode and the buttons. The optional name becomes
    // the objectName, which lets one class stand in for dialogs with different form names.
    explicit TestEntry(const QString &name = "frmEditTest")
    {
        setObjectName(name);
        edtName = new QLineEdit(this);
        edtName->setObjectName("edtName");
        addInputRow("名称", edtName);
        mmNote = new QPlainTextEdit(this);
        mmNote->setObjectName("mmNote");
        mmNote->setFixedHeight(60);
        addInputRow("备注", mmNote);
        // Chains the tab order code, name, note, so the memo is the last stop. The Enter tests
        // depend on this: Return in the memo has nowhere further to go and must wrap to the start.
        setTabOrder(edtCode, edtName);
        setTabOrder(edtName, mmNote);
    }

    QLineEdit *edtName;
    QPlainTextEdit *mmNote;
    // The switches below script the next save. The tests set them after the dialog has been opened
    // in its mode, just before btnSaveClick().
    bool failCheck = false;
    bool throwOnSave = false;
    bool duplicateOnSave = false;
    // What SaveAdd() and SaveEdit() hand back when nothing throws. False means "not saved" without
    // a reason: the row "add returns false" expects no message and the typed input kept.
    bool saveResult = true;
    // Calls of SaveAdd(), counted on entry, so a save that throws still counts as one attempt.
    int adds = 0;
    int edits = 0;
    // Empty stands for a dialog with typed codes. The auto code service must then not be asked at
    // all.
    std::optional<AutoCodeSource> codeSource;

protected:
    std::optional<AutoCodeSource> autoCodeSource() const override { return codeSource; }
    // The complaint about edtName has to end the save: saveDispatch() expects one warning and
    // neither SaveAdd() nor SaveEdit() called after it.
    void CheckInput() override
    {
        if (failCheck)
            failInput(edtName, "名称不能为空。");
    }
    bool SaveAdd() override
    {
        ++adds;
        if (throwOnSave)
            throw DbError("disk full");
        if (duplicateOnSave) {
            // The same EmpCode goes in twice, so the second insert at the latest breaks the unique
            // rule, whatever the table held before. The error then comes from the real database
            // and not from a made-up text.
            for (int i = 0; i < 2; ++i)
                Sql::exec(dm->ADOCon(), "INSERT INTO ZlEmployee (EmpCode, EmpName) VALUES ('E99999', '重复')");
        }
        return saveResult;
    }
    bool SaveEdit() override
    {
        ++edits;
        if (throwOnSave)
            throw DbError("disk full");
        return saveResult;
    }
};

// A list whose record methods only write their names into calls. A test can so tell whether a
// button, menu entry or shortcut reached the method, and in which order, without a dialog opening.
class TestMasterList : public TfrmBaseBaseInfoLeftManager
{
public:
    TestMasterList()
    {
        setObjectName("frmTestMaster");
        setWindowTitle("员工资料管理");
    }

    QStringList calls;
    // Optional, to keep two cases apart: no refresh has run yet, and a refresh ran with an empty
    // condition, which means all records.
    std::optional<WhereCondition> lastWhere;

    void AddRecord() override { calls << "AddRecord"; }
    void EditRecord() override { calls << "EditRecord"; }
    void DelRecord() override { calls << "DelRecord"; }
    void ViewRecord() override { calls << "ViewRecord"; }
    void PrintRecord() override { calls << "PrintRecord"; }
    void RefreshRecord(const WhereCondition &Where) override
    {
        calls << "RefreshRecord";
        lastWhere = Where;
    }
    void FillComboBoxField() override
    {
        // The tests choose fields by position, so the order counts: 0 is the code, 1 the name, 2
        // the date field that takes the date check in masterSearch().
        addSearchField({"EmpCode", "工号"});
        addSearchField({"EmpName", "姓名"});
        addSearchField({"EmpInDate", "入职日期"});
    }
};

// Keeps the full arguments of each SearchRecord() call instead of running a query, so the tests
// can read which period, field and state the window worked out from its controls.
class TestBillList : public TfrmBaseDataLeftManager
{
public:
    TestBillList()
    {
        setObjectName("frmTestBills");
        setWindowTitle("货品出库单据管理");
    }

    // Filled by brace initialisation in SearchRecord(), so the members must stay in the order of
    // that method's parameters. Four of them are strings, and a swap among those would still
    // compile.
    struct Search
    {
        QString begin, end, field, value;
        bool like;
        TBillState state;
    };
    QList<Search> searches;
    QStringList calls;

    void SearchRecord(const QString &BeginDate, const QString &EndDate, const QString &FieldName,
                      const QString &FieldValue, bool Like, TBillState BillState) override
    {
        searches.append({BeginDate, EndDate, FieldName, FieldValue, Like, BillState});
    }
    void FillComboBoxField() override
    {
        // Position 1, SxMan, is the field billListPeriodAndOptions() selects by index.
        addSearchField({"BillCode", "单据编号"});
        addSearchField({"SxMan", "经手人"});
    }
    void ConfirRecord() override { calls << "ConfirRecord"; }
    void CancelRecord() override { calls << "CancelRecord"; }
    void AddRecord() override { calls << "AddRecord"; }
};

// ViewRecord() and PrintRecord() note their names, so an empty calls list proves that the guard in
// front of them stopped the click.
class TestQuery : public TfrmBaseQueryLeftManager
{
public:
    TestQuery()
    {
        setObjectName("frmTestQuery");
        setWindowTitle("货品出库明细报表");
    }
    QStringList calls;
    void ViewRecord() override { calls << "ViewRecord"; }
    void PrintRecord() override { calls << "PrintRecord"; }
};

using MakeWindow = std::function<TfrmBase *()>;
// Test data columns travel inside QVariant, so the factory type has to be known to the meta-type
// system before addColumn and QFETCH can carry it.
Q_DECLARE_METATYPE(MakeWindow)

// ---------------------------------------------------------------------------

class TestFormBases : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test finds these four by name: initTestCase and cleanupTestCase run once around the whole
    // class, init and cleanup around each test and each data row. The other slots run in the order
    // declared, and a slot ending in _data supplies the rows for its namesake.
    void initTestCase();
    void init();
    void cleanup();
    void cleanupTestCase();

    void entryDialogLayout();
    void enterMovesAndWraps();
    void enterInAMemoMovesOn();
    void enterInAnotherDialogIsLeftAlone();
    void saveDispatch_data();
    void saveDispatch();
    void databaseErrorShownAndLogged();
    void resetDrawsTheDialogsAutoCode_data();
    void resetDrawsTheDialogsAutoCode();
    void viewAndEditModes();
    void autoCodeFromTheDataModule();

    void masterListNames();
    void masterPopupNeedsEnabledAndShownButton();
    void masterShortcutFollowsButton();
    void masterSearch();
    void searchBoxesHandleEnter();
    void controlRightsDisable();
    void exportFlow();
    void exportOpensTheFile_data();
    void exportOpensTheFile();
    void exportDialogStartsInTheDocuments_data();
    void exportDialogStartsInTheDocuments();
    void closingSavesLayoutAndFreesTheTab();
    void closingDoesNotCallBackIntoTheGoneWindow();

    void billListNames();
    void billListInitialSearch();
    void billListPeriodAndOptions();
    void billPopupNeedsOnlyEnabled();

    void queryGuards();
    void queryLeftPage();

    void dateBoxesLeaveOnTab_data();
    void dateBoxesLeaveOnTab();
    void pickerFieldsOpenFromTheKeyboard_data();
    void pickerFieldsOpenFromTheKeyboard();

    void classTree();
    void renderFamilies();

private:
    // Replaces the whole employee table with count rows. It writes to the table alone, so a
    // dataset that is already open shows the new rows after a refresh or a reopening.
    void fillEmployees(int count);
    // Holds the database file and the exported workbooks for the whole run. As the first member it
    // is destroyed last, after the data module that uses the file. Exports share it, so two of
    // them may not use the same file name.
    QTemporaryDir m_dir;
    std::unique_ptr<TestDb::ProgramFolder> m_folder;
    std::unique_ptr<Tdm> m_dm;
    // New for each test, so queued answers and recorded messages do not leak from one test into
    // the next.
    std::unique_ptr<ScriptedPrompter> m_prompt;
    // The auto code function found before init() puts its stub in place.
    // autoCodeFromTheDataModule() needs it to test the real numbering.
    FormSeams::AutoCodeFn m_dataModuleCode;
};

void TestFormBases::initTestCase()
{
    QIcon::setThemeName("Adwaita"); // as the program does at start
    m_folder = std::make_unique<TestDb::ProgramFolder>();
    TestDb::createSqlite("forms", m_dir.filePath("forms.db"), true);
    m_dm = std::make_unique<Tdm>();
    m_dm->useConnection("forms");
    dm = m_dm.get();
    // Must be read here: init() runs before the first test and overwrites the function.
    m_dataModuleCode = FormSeams::autoCode();
}

void TestFormBases::init()
{
    m_prompt = std::make_unique<ScriptedPrompter>();
    // A fixed size, because masterListNames() compares the grid's font with 9 points.
    vars().FontSize = 9;
    vars().AutoSpCode = 1;
    // The stub gives every dialog an empty code, so opening one in add mode does not depend on the
    // rows in the tables. Tests about codes put their own function over it.
    FormSeams::autoCode() = [](const QString &, const QString &, const QString &) { return QString(); };
}

void TestFormBases::cleanup()
{
    // Destroyed here and not by the assignment in init(). There the new prompter would be built
    // before the old one went, and for a moment two would exist.
    m_prompt.reset();
}

void TestFormBases::cleanupTestCase()
{
    // The global pointer is cleared before its object is destroyed, so it never points to a dead
    // data module.
    dm = nullptr;
    m_dm.reset();
}

void TestFormBases::fillEmployees(int count)
{
    QSqlDatabase db = dm->ADOCon();
    Sql::exec(db, "DELETE FROM ZlEmployee");
    // The number is padded to five digits: row 1 is E00001, row 12 would be E00012. A count of 0
    // skips the loop and leaves the table empty, which queryGuards() uses for a run without rows.
    for (int i = 1; i <= count; ++i)
        Sql::exec(db, "INSERT INTO ZlEmployee (EmpCode, EmpName, EmpInDate) VALUES (?, ?, ?)",
                  {QString("E%1").arg(i, 5, 10, QChar('0')), QString("职员%1").arg(i), "2011-01-05"});
}

// --- entry dialogs ----------------------------------------------------------

void TestFormBases::entryDialogLayout()
{
    TestEntry w;
    // Finishes the window's setup without showing it, so the layout can be checked with no window
    // on the screen.
    w.ensureCreated();
    QCOMPARE(w.btnAdd->objectName(), QString("btnAdd"));
    QCOMPARE(w.btnAdd->text(), QString("新增(&A)"));
    QCOMPARE(w.btnSave->text(), QString("保存(&S)"));
    QCOMPARE(w.btnClose->text(), QString("关闭(&C)"));
    QCOMPARE(w.edtCode->objectName(), QString("edtCode"));
    QCOMPARE(w.lblCode->text(), QString("编码"));
    QVERIFY(!w.btnAdd->isEnabled());
    // Tab order: save, add, close, code.
    auto nextStop = [](QWidget *from) {
        // Qt's focus chain is a ring of all child widgets, labels included, so the helper walks on
        // until it meets one that accepts Tab. It does not look at the enabled state, which is why
        // the disabled add button still counts as a stop here. The ring returns to the start, so
        // the loop ends as long as the start itself accepts Tab.
        QWidget *n = from->nextInFocusChain();
        while (!(n->focusPolicy() & Qt::TabFocus))
            n = n->nextInFocusChain();
        return n;
    };
    QCOMPARE(nextStop(w.btnSave), static_cast<QWidget *>(w.btnAdd));
    QCOMPARE(nextStop(w.btnAdd), static_cast<QWidget *>(w.btnClose));
    QCOMPARE(nextStop(w.btnClose), static_cast<QWidget *>(w.edtCode));
}

void TestFormBases::enterMovesAndWraps()
{
    TestEntry w;
    w.show();
    QVERIFY(QTest::qWaitForWindowActive(&w));
    // The tab order begins at the save button, yet the cursor starts in the code field.
    QCOMPARE(QApplication::focusWidget(), static_cast<QWidget *>(w.edtCode)); // the active control
    QTest::keyClick(w.edtCode, Qt::Key_Return);
    QCOMPARE(QApplication::focusWidget(), static_cast<QWidget *>(w.edtName));
    // The keypad's Enter is a different key code from the main Return key, so both are pressed
    // once along the way.
    QTest::keyClick(w.edtName, Qt::Key_Enter, Qt::KeypadModifier);
    QCOMPARE(QApplication::focusWidget(), static_cast<QWidget *>(w.mmNote));
    // From the last control to the first of the tab order; the disabled add
    // button is passed over.
    QTest::keyClick(w.mmNote, Qt::Key_Return);
    QCOMPARE(QApplication::focusWidget(), static_cast<QWidget *>(w.btnSave));
    // The focus has arrived on the save button, but the same key press must not also click it.
    QCOMPARE(w.adds, 0);
}

void TestFormBases::enterInAMemoMovesOn()
{
    TestEntry w;
    w.show();
    QVERIFY(QTest::qWaitForWindowActive(&w));
    w.mmNote->setFocus();
    w.mmNote->setPlainText("第一行");
    // With the cursor at the end, a line break let through by the memo would lengthen the text to
    // a second line, and the comparison below would notice it.
    w.mmNote->moveCursor(QTextCursor::End);
    QTest::keyClick(w.mmNote, Qt::Key_Return);
    QCOMPARE(w.mmNote->toPlainText(), QString("第一行"));
    QVERIFY(QApplication::focusWidget() != w.mmNote);
}

void TestFormBases::enterInAnotherDialogIsLeftAlone()
{
    TestEntry w;
    w.show();
    // Declared after its parent window, so it is destroyed first and the parent does not try to
    // delete an object on the stack.
    QDialog other(&w); // a file or input dialog opened over the window
    auto *edit = new QLineEdit(&other);
    auto *second = new QLineEdit(&other);
    other.show();
    QVERIFY(QTest::qWaitForWindowActive(&other));
    edit->setFocus();
    // returnPressed shows that the key really reached the line edit, and was not swallowed by the
    // window's own Enter handling on the way.
    QSignalSpy returned(edit, &QLineEdit::returnPressed);
    QTest::keyClick(edit, Qt::Key_Return);
    QCOMPARE(returned.count(), 1);
    QVERIFY(QApplication::focusWidget() != second);
}

// Each row gives the mode and the scripted outcome, then what must follow: the messages shown, the
// number of save calls, whether the typed name survives and the dialog's result.
void TestFormBases::saveDispatch_data()
{
    QTest::addColumn<int>("mode");
    QTest::addColumn<bool>("failCheck");
    QTest::addColumn<bool>("throws");
    QTest::addColumn<bool>("result");
    QTest::addColumn<QStringList>("texts");
    QTest::addColumn<int>("saves");
    QTest::addColumn<bool>("keepsInput");
    QTest::addColumn<int>("dialogResult");

    // Neither Rejected (0) nor Accepted (1). A result still at -1 after the save proves that the
    // dialog was not closed either way.
    const int open = -1;
    // After a saved addition the dialog stays open with cleared fields, ready for the next record.
    // A saved edit closes with Accepted and leaves the fields as they are.
    QTest::newRow("add saved") << int(otAdd) << false << false << true << QStringList{"保存成功，可继续录入下笔记录。"}
                               << 1 << false << open;
    QTest::newRow("add fails") << int(otAdd) << false << true << true
                               << QStringList{"保存失败，错误信息：disk full"} << 1 << true << open;
    QTest::newRow("add returns false") << int(otAdd) << false << false << false << QStringList() << 1 << true << open;
    QTest::newRow("check aborts silently") << int(otAdd) << true << false << true << QStringList{"名称不能为空。"} << 0
                                           << true << open;
    QTest::newRow("edit saved") << int(otEdit) << false << false << true << QStringList{"保存成功，即将关闭该窗口。"}
                                << 1 << true << int(QDialog::Accepted);
    QTest::newRow("edit fails") << int(otEdit) << false << true << true << QStringList{"修改失败，错误信息：disk full"}
                                << 1 << true << open;
    // Refused before any save method is called, hence 0 saves.
    QTest::newRow("view refuses") << int(otView) << false << false << true
                                  << QStringList{"保存失败，不是新增或修改状态。"} << 0 << true << open;
}

void TestFormBases::saveDispatch()
{
    QFETCH(int, mode);
    QFETCH(bool, failCheck);
    QFETCH(bool, throws);
    QFETCH(bool, result);
    QFETCH(QStringList, texts);
    QFETCH(int, saves);
    QFETCH(bool, keepsInput);
    QFETCH(int, dialogResult);

    TestEntry w;
    if (mode == otAdd)
        w.AddRecord();
    else if (mode == otEdit)
        w.EditRecord("E00001");
    else
        w.ViewRecord("E00001");
    // Set after the mode has been opened, directly before the save, so that the value found
    // afterwards can come only from btnSaveClick().
    w.setResult(-1);
    w.edtName->setText("张三");
    w.failCheck = failCheck;
    w.throwOnSave = throws;
    w.saveResult = result;
    // Drops whatever opening the dialog may have shown, so the texts compared below belong to the
    // save alone.
    m_prompt->clear();

    w.btnSaveClick();

    QStringList shown;
    for (const auto &s : m_prompt->shown)
        shown << s.text;
    QCOMPARE(shown, texts);
    // The sum shows how many saves ran, not which kind. With 1 expected, a second attempt or a
    // skipped one would both be caught.
    QCOMPARE(w.adds + w.edits, saves);
    QCOMPARE(w.edtName->text().isEmpty(), !keepsInput);
    QCOMPARE(w.result(), dialogResult);
    // A failed check is the operator's to correct and comes as a warning; an exception from the
    // save comes as an error.
    if (failCheck)
        QCOMPARE(m_prompt->shown.first().caption, Captions::Warning);
    if (throws)
        QCOMPARE(m_prompt->shown.first().caption, Captions::Error);
    // A saved addition must lead straight back into add mode: save enabled, add disabled, the
    // title for a new record, just as after AddRecord().
    if (mode == otAdd && result && !throws && !failCheck) {
        QCOMPARE(w.FOpt, otAdd);
        QVERIFY(w.btnSave->isEnabled());
        QVERIFY(!w.btnAdd->isEnabled());
        QCOMPARE(w.windowTitle(), QString("新增记录"));
    }
}

// The database's own text reaches the operator and the log.
void TestFormBases::databaseErrorShownAndLogged()
{
    // Starts from an empty table, so the first of the two inserts in SaveAdd() succeeds and the
    // second one is the duplicate.
    Sql::exec(dm->ADOCon(), "DELETE FROM ZlEmployee");
    TestEntry w;
    w.AddRecord();
    w.edtName->setText("张三");
    w.duplicateOnSave = true;
    m_prompt->clear();
    // The capture has to exist before the save, since it can hold only what is logged during its
    // lifetime.
    LogCapture log("vantrel.db");

    w.btnSaveClick();

    QCOMPARE(m_prompt->shown.size(), 1);
    const QString text = m_prompt->shown.first().text;
    QVERIFY2(text.startsWith("保存失败，错误信息：") && text.contains("UNIQUE", Qt::CaseInsensitive), qPrintable(text));
    // Cuts off the fixed heading and keeps the database's own words. The log must contain exactly
    // these too, so the operator's message can be matched with the log entry.
    const QString dbText = text.mid(QString("保存失败，错误信息：").size());
    QVERIFY2(log.has({"保存失败", dbText}), qPrintable(log.messages().join('\n')));
    // A failed addition keeps the typed name, so the operator can correct the record and try
    // again.
    QCOMPARE(w.edtName->text(), QString("张三"));
    Sql::exec(dm->ADOCon(), "DELETE FROM ZlEmployee");
}

// The source is written as table, column and prefix joined by dots, and empty for a dialog without
// one. The request is what the service must be asked for, in the same form.
void TestFormBases::resetDrawsTheDialogsAutoCode_data()
{
    QTest::addColumn<QString>("form");
    QTest::addColumn<QString>("source");
    QTest::addColumn<QString>("request");
    // The dialog names its own source; the base knows no dialog by name.
    QTest::newRow("a dialog the base does not know") << "frmEditSupplierCard" << "ZlCustom.CusCode.K"
                                                     << "ZlCustom.CusCode.K";
    QTest::newRow("product") << "frmEditSp" << "ZlSpInfo.SpCode.S" << "ZlSpInfo.SpCode.S";
    // The form name is that of the product dialog, but without a source no code may be requested.
    // The name alone decides nothing.
    QTest::newRow("typed codes") << "frmEditSp" << "" << "";
}

void TestFormBases::resetDrawsTheDialogsAutoCode()
{
    QFETCH(QString, form);
    QFETCH(QString, source);
    QFETCH(QString, request);
    QString asked;
    // Joins its three arguments back into the dotted form, so one comparison checks table, column
    // and prefix together. The answer is the prefix plus a fixed number.
    FormSeams::autoCode() = [&asked](const QString &t, const QString &c, const QString &p) {
        asked = t + "." + c + "." + p;
        return p + "00042";
    };
    TestEntry w(form);
    if (!source.isEmpty()) {
        const QStringList parts = source.split('.');
        w.codeSource = TfrmBaseBaseInfoInput::AutoCodeSource{parts[0], parts[1], parts[2]};
    }
    w.AddRecord();
    // A typed code that btnAddClick() has to replace, or clear when there is no source. Without it
    // an untouched field could pass for a cleared one.
    w.edtCode->setText("typed");
    w.btnAddClick();
    QCOMPARE(asked, request);
    // The prefixes in the rows are one letter long, so the last character of the request is the
    // prefix: ZlSpInfo.SpCode.S gives S00042.
    QCOMPARE(w.edtCode->text(), request.isEmpty() ? QString() : request.right(1) + "00042");

    // A failing code service is reported, the dialog stays usable.
    FormSeams::autoCode() = [](const QString &, const QString &, const QString &) -> QString {
        throw DbError("bad code");
    };
    m_prompt->clear();
    w.btnAddClick();
    // A dialog with typed codes never calls the service, so for that row the failure stays
    // unnoticed and no message appears.
    QCOMPARE(m_prompt->lastText(), request.isEmpty() ? QString() : QString("bad code"));
}

void TestFormBases::viewAndEditModes()
{
    // View mode switches off the inputs, their labels and both writing buttons. Close is the
    // button that must still work.
    TestEntry view;
    view.ViewRecord("S00001");
    QCOMPARE(view.FOpt, otView);
    QCOMPARE(view.windowTitle(), QString("查看记录"));
    QVERIFY(!view.btnSave->isEnabled());
    QVERIFY(!view.btnAdd->isEnabled());
    QVERIFY(!view.edtName->isEnabled());
    QVERIFY(!view.mmNote->isEnabled());
    QVERIFY(!view.lblCode->isEnabled());
    QVERIFY(view.btnClose->isEnabled());

    TestEntry edit;
    edit.EditRecord("S00001");
    QCOMPARE(edit.FOpt, otEdit);
    QCOMPARE(edit.windowTitle(), QString("修改记录"));
    // The code identifies the record being edited, so it is locked while the other fields stay
    // open.
    QVERIFY(!edit.edtCode->isEnabled());
    QVERIFY(!edit.btnAdd->isEnabled());
    QVERIFY(edit.edtName->isEnabled());
}

void TestFormBases::autoCodeFromTheDataModule()
{
    // Replaces the stub that init() installed with the function kept since the start of the run.
    FormSeams::autoCode() = m_dataModuleCode;
    Sql::exec(dm->ADOCon(), "DELETE FROM ZlSpInfo");
    // The highest stored code is S00041, so the next one drawn must be S00042.
    Sql::exec(dm->ADOCon(), "INSERT INTO ZlSpInfo (SpCode, SpName) VALUES ('S00041', 'x')");
    TestEntry w("frmEditSp");
    w.codeSource = TfrmBaseBaseInfoInput::AutoCodeSource{"ZlSpInfo", "SpCode", "S"};
    w.AddRecord();
    w.btnAddClick();
    QCOMPARE(w.edtCode->text(), QString("S00042"));
    w.edtName->setText("新货品");
    w.btnSaveClick();
    QCOMPARE(w.edtCode->text(), QString("S00042")); // the base saves nothing itself
    QVERIFY(w.edtName->text().isEmpty());
}

// --- master-data lists ------------------------------------------------------

void TestFormBases::masterListNames()
{
    // The window is never shown. The toolbar and menu must therefore be complete after
    // construction.
    TestMasterList w;
    struct Button
    {
        QString name, caption, hint;
        bool shown;
    };
    const QList<Button> buttons = {
        {"btnAdd", "    新增    ", "打开新增记录窗体", true},
        {"btnMod", "修改", "打开修改当前记录的窗体", true},
        {"btnDel", "删除", "删除记录选中的记录", true},
        {"btnView", "查看", "打开查看当前记录的窗体", true},
        {"btnRefresh", "刷新", "刷新当前数据列表", true},
        {"btnExcel", "导出", "把当前数据列表中的所有记录导出到EXCEL文件", true},
        {"btnPrint", "打印", "打印当前数据列表中的所有记录", false},
        {"btnFirst", "首笔", "定位到第一条记录", false},
        {"btnUp", "上笔", "当前记录的上一条记录", false},
        {"btnNext", "下笔", "当前记录的下一条记录", false},
        {"btnLast", "尾笔", "定位到最后一条记录", false},
        {"ToolButton1", "设置", "", true},
        {"btnClose", "退出", "退出当前窗体", true},
    };
    // Direct children come in the order they were created, so the comparison by index checks the
    // order of the buttons as well as their names.
    const auto tools = w.ttBar->findChildren<QToolButton *>(QString(), Qt::FindDirectChildrenOnly);
    QCOMPARE(tools.size(), buttons.size());
    for (int i = 0; i < buttons.size(); ++i) {
        QCOMPARE(tools[i]->objectName(), buttons[i].name);
        QCOMPARE(tools[i]->text(), buttons[i].caption);
        QCOMPARE(tools[i]->toolTip(), buttons[i].hint);
        // isHidden() tells whether a button was itself hidden and works on a window that is not on
        // the screen, where isVisible() would be false for all of them.
        QCOMPARE(!tools[i]->isHidden(), buttons[i].shown);
        if (buttons[i].shown)
            QVERIFY2(!tools[i]->icon().isNull(), qPrintable(buttons[i].name));
    }
    QVERIFY(!w.btnPrint->isEnabled());

    // An empty name marks a separator. The separators take no number in this menu, so N6 follows
    // N5 directly; in the bill list they do take one.
    const QList<QPair<QString, QString>> entries = {
        {"N1", "新增记录"}, {"N2", "修改记录"}, {"N3", "删除记当"}, {"N4", "查看记录"},
        {"N5", "刷新记录"}, {"", ""}, {"N6", "导出EXCEL文件"}, {"N7", "打印报表"}, {"", ""},
        {"N8", "定位到首笔记录"}, {"N9", "定位到上笔记录"}, {"N10", "定位到下笔记录"}, {"N11", "定位到尾笔记录"},
        {"", ""}, {"N12", "关闭当前窗口"},
    };
    const auto actions = w.PopupMenu->actions();
    QCOMPARE(actions.size(), entries.size());
    for (int i = 0; i < entries.size(); ++i) {
        QCOMPARE(actions[i]->isSeparator(), entries[i].first.isEmpty());
        QCOMPARE(actions[i]->objectName(), entries[i].first);
        QCOMPARE(actions[i]->text(), entries[i].second);
    }
    // The print entry follows its button, which is among the hidden ones.
    QVERIFY(!w.N7->isVisible());
    QCOMPARE(w.N1->shortcut(), QKeySequence("Ctrl+A"));
    QCOMPARE(w.N2->shortcut(), QKeySequence("Ctrl+M"));
    QCOMPARE(w.N3->shortcut(), QKeySequence("Ctrl+D"));
    QCOMPARE(w.N6->shortcut(), QKeySequence("Ctrl+E"));
    QCOMPARE(w.DBGrid->objectName(), QString("DBGrid"));
    QCOMPARE(w.DBGrid->emptyText(), QString("暂无数据显示"));
    QCOMPARE(w.DBGrid->font().pointSize(), 9);
    QCOMPARE(w.Panel2->objectName(), QString("Panel2"));
    QCOMPARE(w.cbxLike->text(), QString("精确查询"));
    QCOMPARE(w.btnSearch->text(), QString("查找(&S)"));
    QCOMPARE(w.Label1->text(), QString("查询字段 "));
}

void TestFormBases::masterPopupNeedsEnabledAndShownButton()
{
    // Five rows, so the grid's record positions run from 0 to 4.
    fillEmployees(5);
    dm->dsQryZlEmployee->open();
    TestMasterList w;
    w.DBGrid->setDataModel(dm->dsQryZlEmployee);
    w.N1->trigger();
    QCOMPARE(w.calls, QStringList{"AddRecord"});
    w.btnAdd->setEnabled(false);
    w.N1->trigger();
    // Still a single call: the second trigger found the button disabled and added nothing.
    QCOMPARE(w.calls, QStringList{"AddRecord"});

    // The navigation entries need their (hidden) buttons shown.
    w.DBGrid->setCurrentRecord(3);
    w.N8->trigger();
    // btnFirst is enabled but hidden, so the entry must leave the position at 3. Once the button
    // is shown, the same trigger goes to 0.
    QCOMPARE(w.DBGrid->currentRecord(), 3);
    w.btnFirst->show();
    w.N8->trigger();
    QCOMPARE(w.DBGrid->currentRecord(), 0);
    w.btnLast->show();
    w.N11->trigger();
    QCOMPARE(w.DBGrid->currentRecord(), 4);

    // The open menu greys out the entries that would do nothing.
    QTimer::singleShot(0, w.PopupMenu, [&w] {
        QVERIFY(!w.N1->isEnabled());
        QVERIFY(w.N2->isEnabled());
        QVERIFY(!w.N9->isEnabled());
        w.PopupMenu->close();
    });
    w.PopupMenu->exec(QPoint(10, 10));
    QVERIFY(w.N1->isEnabled()); // only greyed while the menu is open

    // The refresh passes the empty condition; a double-click views.
    w.btnRefresh->click();
    // Both halves matter: a refresh arrived, and it carried no condition, which reads the whole
    // list.
    QVERIFY(w.lastWhere && w.lastWhere->isEmpty());
    emit w.DBGrid->doubleClicked(w.DBGrid->model()->index(0, 0));
    QCOMPARE(w.calls.last(), QString("ViewRecord"));
    // The double-click obeys the view button like a menu entry does, so hiding the button also
    // switches it off.
    w.btnView->hide();
    w.calls.clear();
    emit w.DBGrid->doubleClicked(w.DBGrid->model()->index(0, 0));
    QVERIFY(w.calls.isEmpty());
}

void TestFormBases::masterShortcutFollowsButton()
{
    auto *w = new TestMasterList;
    w->show();
    // Shortcuts are delivered only to the active window, so the key may not be sent before the
    // window is active.
    QVERIFY(QTest::qWaitForWindowActive(w));
    w->DBGrid->setFocus();
    QTest::keyClick(w->DBGrid, Qt::Key_D, Qt::ControlModifier);
    QCOMPARE(w->calls, QStringList{"DelRecord"});
    // The shortcut belongs to the menu entry, yet a disabled button has to silence it as well; the
    // list of calls stays at one.
    w->btnDel->setEnabled(false);
    QTest::keyClick(w->DBGrid, Qt::Key_D, Qt::ControlModifier);
    QCOMPARE(w->calls, QStringList{"DelRecord"});
    delete w;
}

void TestFormBases::masterSearch()
{
    TestMasterList w;
    // Nothing is chosen in the field box yet. The search must ask for a field and not fall back to
    // the first one or to all records.
    w.btnSearch->click();
    QCOMPARE(m_prompt->lastText(), QString("请选择查询字段。"));
    QVERIFY(w.calls.isEmpty());
    w.cbbField->hidePopup();

    // Loads the entries from FillComboBoxField(), as dropping down the list does, but without
    // opening it.
    w.cbbField->refill();
    QCOMPARE(w.cbbField->count(), 3);
    w.cbbField->setCurrentIndex(2); // 入职日期: a date field
    // Month 13 and day 40 do not exist. A date field is checked before the search starts, so no
    // refresh may be recorded.
    w.edtKey->setText("2011/13/40");
    m_prompt->clear();
    w.btnSearch->click();
    QCOMPARE(m_prompt->lastText(), QString("日期非法，请重新输入。格式如：2011-01-01"));
    QVERIFY(w.calls.isEmpty());

    w.edtKey->setText("2011-01-05");
    w.btnSearch->click();
    QCOMPARE(w.calls, QStringList{"RefreshRecord"});
    // A date search binds two values for the one day typed, where the text search further down
    // binds one.
    QCOMPARE(w.lastWhere->values.size(), 2);

    w.cbbField->setCurrentIndex(1);
    // Two things are tested at once: the blanks around the text are trimmed, and the quote goes in
    // as a bound value. The SQL text itself must not contain any part of the name.
    w.edtKey->setText(" O'Neil ");
    w.cbxLike->setChecked(true);
    w.btnSearch->click();
    QCOMPARE(w.lastWhere->values, QVariantList{"O'Neil"});
    QVERIFY(!w.lastWhere->sql.contains("Neil"));

    // Blanks alone count as no key, so the search turns into a refresh with the empty condition
    // although a field is chosen.
    w.edtKey->setText("  ");
    w.btnSearch->click();
    QVERIFY(w.lastWhere->isEmpty());

    // Dropping the list down again keeps the chosen field.
    w.cbbField->refill();
    QCOMPARE(w.cbbField->currentText(), QString("姓名"));
}

void TestFormBases::searchBoxesHandleEnter()
{
    auto *w = new TestMasterList;
    w->show();
    QVERIFY(QTest::qWaitForWindowActive(w));
    w->cbbField->refill();
    w->cbbField->setCurrentIndex(0);
    w->cbbField->setFocus();
    QTest::keyClick(w->cbbField, Qt::Key_X);
    QCOMPARE(w->cbbField->currentText(), QString("工号")); // typing picks nothing
    // Chinese text arrives through an input method event and not as key presses, so it needs a
    // test of its own. The committed text is the name of another entry in the list, and the box
    // still may not jump to it.
    QInputMethodEvent committed;
    committed.setCommitString(QStringLiteral("姓名"));
    QApplication::sendEvent(w->cbbField, &committed);
    QCOMPARE(w->cbbField->currentText(), QString("工号"));
    // Enter leads from the field box to the key box, and there it starts the search. The focus
    // then stays in the key box, so the next key can be typed at once.
    QTest::keyClick(w->cbbField, Qt::Key_Return);
    QCOMPARE(QApplication::focusWidget(), static_cast<QWidget *>(w->edtKey));
    w->edtKey->setText("E00001");
    QTest::keyClick(w->edtKey, Qt::Key_Return);
    QCOMPARE(w->calls, QStringList{"RefreshRecord"});
    QCOMPARE(QApplication::focusWidget(), static_cast<QWidget *>(w->edtKey));
    delete w;
}

void TestFormBases::controlRightsDisable()
{
    // The operator may not delete employees: the list's delete button and
    // its popup entry are off; a window without a module keeps everything.
    QSqlDatabase db = dm->ADOCon();
    // The rights are looked up for this user. init() does not reset the code, so it stays set for
    // the tests that follow.
    vars().LoginUserCode = "admin";
    // Several windows can have a btnDel row. The subquery finds the row of mmEmp and limits the
    // change to the delete button below it.
    Sql::exec(db, "UPDATE ZlUserModule SET CanPop = 0 WHERE UserCode = 'admin' AND ModuleEnName = 'btnDel'"
                  " AND UpKey = (SELECT MainKey FROM ZlUserModule WHERE UserCode = 'admin' AND ModuleEnName = 'mmEmp')");
    auto *w = new TestMasterList;
    // Set before show(), because the buttons are checked for their rights right after it.
    w->setRightsModule("mmEmp");
    w->show();
    QVERIFY(!w->btnDel->isEnabled());
    QVERIFY(w->btnMod->isEnabled());
    w->N3->trigger();
    QVERIFY(w->calls.isEmpty());
    delete w;

    // Without a module the same denied right has no effect, although the user and the stored rows
    // are unchanged.
    auto *free = new TestMasterList;
    free->show();
    QVERIFY(free->btnDel->isEnabled());
    delete free;
    // Gives the operator all rights back, so that later tests do not meet a disabled button.
    Sql::exec(db, "UPDATE ZlUserModule SET CanPop = 1 WHERE UserCode = 'admin'");
}

void TestFormBases::exportFlow()
{
    fillEmployees(3);
    // The dataset belongs to the shared data module and may have been left open by an earlier
    // test.
    dm->dsQryZlEmployee->close();
    TestMasterList w;
    w.DBGrid->setDataModel(dm->dsQryZlEmployee);
    w.DBGrid->setColumns({{"EmpCode", "工号"}, {"EmpName", "职员姓名"}});

    // Closed list: a warning, and no dialog.
    m_prompt->fileAnswers.enqueue(m_dir.filePath("never"));
    w.btnExcel->click();
    QCOMPARE(m_prompt->lastText(), QString("没有数据可导出。"));
    // The queued file name is still there, which proves that the save dialog was not asked for.
    QCOMPARE(m_prompt->fileAnswers.size(), 1);
    m_prompt->fileAnswers.clear();

    dm->dsQryZlEmployee->open();
    const QString name = m_dir.filePath("employees");
    // The name is given without an extension. The export adds .xlsx, as the check below for the
    // file shows.
    m_prompt->fileAnswers.enqueue(name);
    m_prompt->yesNoAnswers.enqueue(false);
    w.btnExcel->click();
    QVERIFY(QFile::exists(name + ".xlsx"));
    QCOMPARE(m_prompt->questions.last(), QString("文件已经成功导出，是否现在打开该文件？"));
    // Four rows in the sheet: one with the column titles and three employees.
    QCOMPARE(int(readZipMember(name + ".xlsx", "xl/worksheets/sheet1.xml").count("<row ")), 4);

    // The same name again is refused; the file stays as it was.
    m_prompt->clear();
    m_prompt->fileAnswers.enqueue(name);
    // The menu entry takes the same way as the button. The name is again given without extension,
    // so the check for an existing file has to look at the completed name.
    w.N6->trigger();
    QCOMPARE(m_prompt->lastText(), QString("文件已经存在，请输入其它的文件名。"));
    QVERIFY(m_prompt->questions.isEmpty());

    // A cancelled dialog ends quietly.
    m_prompt->clear();
    // No file name is queued, which the scripted prompter treats as a cancelled dialog.
    w.btnExcel->click();
    QVERIFY(m_prompt->shown.isEmpty());

    // A file that cannot be written is reported.
    m_prompt->fileAnswers.enqueue(m_dir.filePath("missing/folder/x"));
    w.btnExcel->click();
    QCOMPARE(m_prompt->lastText(), QString("导出文件失败，请您重新试一下次。"));
    QCOMPARE(m_prompt->shown.last().caption, Captions::Error);
}

// 是 to the question opens the written file; when nothing on the desktop
// opens it, the clerk is told so and where the file is.
void TestFormBases::exportOpensTheFile_data()
{
    QTest::addColumn<bool>("answer");
    QTest::addColumn<bool>("opens");
    QTest::addColumn<QString>("message");
    QTest::addColumn<int>("tries");
    QTest::newRow("opened") << true << true << QString() << 1;
    QTest::newRow("no program opens it") << true << false << TfrmBaseManager::CannotOpenExportText << 1;
    QTest::newRow("not now") << false << true << QString() << 0;
}

void TestFormBases::exportOpensTheFile()
{
    QFETCH(bool, answer);
    QFETCH(bool, opens);
    QFETCH(QString, message);
    QFETCH(int, tries);
    fillEmployees(2);
    dm->dsQryZlEmployee->open();
    TestMasterList w;
    w.DBGrid->setDataModel(dm->dsQryZlEmployee);
    QStringList opened;
    // Stands in for the desktop: it notes the path and reports the scripted outcome, so no program
    // is started.
    FormSeams::openFile() = [&](const QString &path) {
        opened << path;
        return opens;
    };
    // The function holds references to local variables. The guard takes it out again on every way
    // out of the test, including a failed comparison, which returns early.
    const auto reset = qScopeGuard([] { FormSeams::openFile() = {}; });
    // Each row writes its own file, since the folder is shared and an existing name is refused.
    // The row "not now" becomes open-not-now.
    const QString name = m_dir.filePath(QString("open-%1").arg(QTest::currentDataTag()).replace(' ', '-'));
    const QString file = QFileInfo(name + ".xlsx").absoluteFilePath();
    m_prompt->fileAnswers.enqueue(name);
    m_prompt->yesNoAnswers.enqueue(answer);
    w.btnExcel->click();
    QVERIFY(QFile::exists(file));
    QCOMPARE(opened.size(), tries);
    if (tries)
        QCOMPARE(opened.first(), file);
    if (message.isEmpty()) {
        QVERIFY(m_prompt->shown.isEmpty());
    } else {
        // The expected text has a place for the path, which is shown in the desktop's own notation
        // so that the clerk can find the file.
        QCOMPARE(m_prompt->lastText(), message.arg(QDir::toNativeSeparators(file)));
        QCOMPARE(m_prompt->shown.last().caption, Captions::Warning);
    }
}

// The save dialog starts in the user's documents, or where this run last
// exported; never in the program's folder. Its title and file name stay.
void TestFormBases::exportDialogStartsInTheDocuments_data()
{
    QTest::addColumn<bool>("documents"); // the home folder has one
    QTest::addColumn<QString>("lastExport"); // under the home folder; empty: none yet
    QTest::addColumn<QString>("expected");   // under the home folder
    QTest::newRow("documents") << true << QString() << "Documents";
    QTest::newRow("no documents folder") << false << QString() << "";
    QTest::newRow("after an export") << true << "reports" << "reports";
    QTest::newRow("last folder gone") << true << "gone" << "Documents";
}

void TestFormBases::exportDialogStartsInTheDocuments()
{
    QFETCH(bool, documents);
    QFETCH(QString, lastExport);
    QFETCH(QString, expected);
    QTemporaryDir home;
    QVERIFY(home.isValid());
    // On Linux, Qt finds the documents folder through HOME and the user-dirs file in the
    // configuration folder. Both are pointed into an empty temporary home, so the settings of the
    // machine running the test cannot change the result.
    const QByteArray oldHome = qgetenv("HOME");
    const QByteArray oldConfig = qgetenv("XDG_CONFIG_HOME");
    qputenv("HOME", QFile::encodeName(home.path()));
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(home.filePath(".config")));
    const auto restore = qScopeGuard([&] {
        qputenv("HOME", oldHome);
        // A variable that was not set reads as a null array. It must be removed again and not set
        // to an empty text, which is a different state.
        if (oldConfig.isNull())
            qunsetenv("XDG_CONFIG_HOME");
        else
            qputenv("XDG_CONFIG_HOME", oldConfig);
    });
    if (documents)
        QVERIFY(QDir(home.path()).mkpath("Documents"));

    // The variables outlive a single test, and the exports before this one have left their folder
    // in them.
    vars().LastExportDir.clear(); // as at the start of the program
    fillEmployees(2);
    dm->dsQryZlEmployee->open();
    TestMasterList w;
    w.DBGrid->setDataModel(dm->dsQryZlEmployee);
    // Makes a real export first, so the program itself remembers the folder. For the row "gone"
    // the folder is then deleted, and the next dialog must fall back to Documents.
    if (!lastExport.isEmpty()) {
        QVERIFY(QDir(home.path()).mkpath(lastExport));
        m_prompt->fileAnswers.enqueue(home.filePath(lastExport + "/first"));
        w.btnExcel->click();
        QVERIFY(QFile::exists(home.filePath(lastExport + "/first.xlsx")));
        if (lastExport == "gone")
            QVERIFY(QDir(home.filePath(lastExport)).removeRecursively());
        // Forgets the folder offered to the first export, so the list compared below holds the
        // second dialog's folder alone.
        m_prompt->clear();
    }
    w.btnExcel->click(); // cancelled
    // The folder is recorded even though the dialog was cancelled. cleanPath() gives both sides
    // the same form, also for the row where the expected name is empty.
    QCOMPARE(m_prompt->saveFolders, QStringList{QDir::cleanPath(home.filePath(expected))});
    QVERIFY(m_prompt->shown.isEmpty());
}

void TestFormBases::closingSavesLayoutAndFreesTheTab()
{
    fillEmployees(3);
    dm->dsQryZlEmployee->open();
    // A guarded pointer: it becomes null when the window is deleted, which is how the test learns
    // that closing really freed it.
    QPointer<TestMasterList> w = new TestMasterList;
    w->DBGrid->setDataModel(dm->dsQryZlEmployee);
    w->DBGrid->setColumns({{"EmpCode", "工号"}, {"EmpName", "职员姓名"}, {"EmpInDate", "入职日期"}});
    QTabWidget tabs; // the main window's tab strip
    tabs.addTab(w, w->windowTitle());
    tabs.show();
    // Adding it to the tab widget has given the list a parent, so it is no longer a window of its
    // own, and closing must also remove the tab.
    QVERIFY(!w->isWindow());
    QVERIFY(w->isVisible());
    QTest::keyClick(w->DBGrid, Qt::Key_Escape); // a tab does not close on Esc
    QVERIFY(w->isVisible());
    // Two changes that differ from what setColumns() sets up: a width of 160 and a hidden third
    // column. They are the marks looked for when the layout is read back.
    w->DBGrid->setColumnWidthAt(1, 160);
    w->DBGrid->setColumnVisibleAt(2, false);
    QSignalSpy closing(w.data(), &TfrmBaseManager::closeMPISheet);
    w->btnClose->click();
    QCOMPARE(closing.count(), 1);
    // The test waits with the event loop running, so the deletion may also happen after the click
    // has been handled.
    QTRY_VERIFY(w.isNull());
    QCOMPARE(tabs.count(), 0);
    QVERIFY(!dm->dsQryZlEmployee->isOpen()); // the list's dataset is closed with it

    // The layout file carries the objectName of the window, so two lists with the same name would
    // share one layout.
    const QString file = AppPaths::programFolder() + "GridDB/frmTestMaster.db";
    QVERIFY(QFile::exists(file));

    // Opened again, the list shows the saved layout once its data is open.
    dm->dsQryZlEmployee->open();
    auto *again = new TestMasterList;
    again->DBGrid->setDataModel(dm->dsQryZlEmployee);
    again->DBGrid->setColumns({{"EmpCode", "工号"}, {"EmpName", "职员姓名"}, {"EmpInDate", "入职日期"}});
    // The columns have to exist before the stored layout is applied to them, and the dataset was
    // reopened because closing the first list had closed it.
    GetDBGridCol(again->formName(), again->DBGrid);
    QCOMPARE(again->DBGrid->column(1).width, 160);
    QVERIFY(!again->DBGrid->column(2).visible);
    delete again;
}

// A list that follows its current record, as the concrete lists do; it notes
// a call that arrives after its own part is gone.
static bool followingListGone = false;
// Both notes live outside the object, because they are written and read when its own members no
// longer exist.
static int callsIntoGoneList = 0;

// Listens to the grid and to the dataset directly, the two sources that can still speak while the
// window is being taken down.
class FollowingList : public TestMasterList
{
public:
    FollowingList()
    {
        connect(DBGrid, &DataGrid::currentRecordChanged, this, &FollowingList::follow);
        connect(dm->dsQryZlEmployee, &SharedDataset::currentRowChanged, this, &FollowingList::follow);
    }
    // The derived destructor runs before those of the base classes. From here on the base part
    // still closes the dataset, and any signal that then reaches follow() meets an object whose
    // own members are gone.
    ~FollowingList() override { followingListGone = true; }
    QStringList followed;
    void follow(int row)
    {
        // Looks at the static flag first. A late call is counted and does not touch the list of
        // rows, which has already been destroyed.
        if (followingListGone)
            ++callsIntoGoneList;
        else
            followed << QString::number(row);
    }
};

void TestFormBases::closingDoesNotCallBackIntoTheGoneWindow()
{
    fillEmployees(3);
    dm->dsQryZlEmployee->open();
    followingListGone = false;
    callsIntoGoneList = 0;
    auto *w = new FollowingList;
    w->DBGrid->setDataModel(dm->dsQryZlEmployee);
    // Proves that the connections work. Otherwise a count of zero at the end would say nothing.
    w->DBGrid->setCurrentRecord(1);
    QVERIFY(!w->followed.isEmpty());
    delete w; // closes the list's dataset on the way out
    QVERIFY(followingListGone);
    QVERIFY(!dm->dsQryZlEmployee->isOpen());
    QCOMPARE(callsIntoGoneList, 0);
}

// --- bill lists ----------------------------------------------------------------

void TestFormBases::billListNames()
{
    TestBillList w;
    const QStringList names = {"btnAdd", "btnMod", "btnDel", "btnView", "btnRefresh", "btnExcel", "btnPrint",
                               "btnSh", "btnNoSh", "btnClose", "ToolButton2", "btnFirst", "btnUp", "btnNext",
                               "btnLast"};
    const auto tools = w.ttBar->findChildren<QToolButton *>(QString(), Qt::FindDirectChildrenOnly);
    QStringList found;
    for (auto *b : tools)
        found << b->objectName();
    QCOMPARE(found, names);
    QCOMPARE(w.btnAdd->text(), QString("   新开单   "));
    QCOMPARE(w.btnSh->toolTip(), QString("过帐(审核)当前记录"));
    QCOMPARE(w.btnNoSh->toolTip(), QString("出帐(去审)当前记录"));
    QCOMPARE(w.btnLast->toolTip(), QString("定位到最后一条记录"));
    QVERIFY(w.btnLast->isHidden());
    // This button exists as a member but is missing from the toolbar's children listed above.
    QVERIFY(w.ToolButton1->isHidden());

    QStringList entries;
    // Name and text are joined into one string, with a dash for a separator. Here the separators
    // have numbers of their own (N6, N9, N14, N17), so the entries after them are counted
    // differently from those in the master list.
    for (QAction *a : w.PopupMenu->actions())
        entries << a->objectName() + (a->isSeparator() ? "-" : ":" + a->text());
    QCOMPARE(entries, (QStringList{"N1:新增单据", "N2:修改单据", "N3:删除单据", "N4:查看单据", "N5:刷新单据", "N6-",
                                   "N7:导出EXCEL文件", "N8:打印报表", "N9-", "N10:定位到首笔单据",
                                   "N11:定位到上笔单据", "N12:定位到下笔单据", "N13:定位到尾笔单据", "N14-",
                                   "N15:审核当前单据", "N16:去审当前单据", "N17-", "N18:关闭当前窗口"}));
    QCOMPARE(w.N15->shortcut(), QKeySequence("Ctrl+S"));
    QCOMPARE(w.N16->shortcut(), QKeySequence("Ctrl+O"));

    QCOMPARE(w.pgLeft->tabText(0), QString("查询信息"));
    QCOMPARE(w.stLeft->objectName(), QString("stLeft"));
    QCOMPARE(w.lsbYear->count(), 5);
    QCOMPARE(w.lsbMonth->count(), 15);
    // The month list runs beyond the twelve months; its last entry, at position 14, is the second
    // half of the year.
    QCOMPARE(w.lsbMonth->item(14)->text(), QString("下半年"));
    QCOMPARE(w.cbxLike->text(), QString("确精查询"));
    QCOMPARE(w.btnSearch->text(), QString("查询(&S)"));
    QCOMPARE(w.RadioGroup1->title(), QString("选项"));
    QCOMPARE(w.DBGridMain->objectName(), QString("DBGridMain"));
    QCOMPARE(w.DBGridEh1->objectName(), QString("DBGridEh1"));
    QCOMPARE(w.Splitter2->widget(1), static_cast<QWidget *>(w.DBGridEh1));
}

void TestFormBases::billListInitialSearch()
{
    TestBillList w;
    // Construction alone must not search. SearchRecord() is virtual, and a call from a base
    // constructor would not reach the subclass. The first search belongs to ensureCreated().
    QVERIFY(w.searches.isEmpty());
    w.ensureCreated();
    QCOMPARE(w.searches.size(), 1);
    const QDate today = QDate::currentDate();
    const auto &s = w.searches.first();
    // The first search covers the whole current month. In February 2024 that would be 2024-02-01
    // to 2024-02-29.
    QCOMPARE(s.begin, QDate(today.year(), today.month(), 1).toString("yyyy-MM-dd"));
    QCOMPARE(s.end, QDate(today.year(), today.month(), today.daysInMonth()).toString("yyyy-MM-dd"));
    QVERIFY(s.field.isEmpty() && s.value.isEmpty());
    QVERIFY(!s.like);
    QCOMPARE(s.state, bsAll);
    // No option is ticked at the start, and yet the search asks for all states: nothing ticked
    // counts as all.
    QVERIFY(!w.btnShed->isChecked() && !w.btnNotSh->isChecked() && !w.btnAll->isChecked());
    QCOMPARE(w.lsbYear->currentItem()->text(), QString("今年"));
    QCOMPARE(w.lsbMonth->currentItem()->text(), QString("%1月份").arg(today.month()));
    w.show(); // showing does not search again
    QCOMPARE(w.searches.size(), 1);
}

void TestFormBases::billListPeriodAndOptions()
{
    TestBillList w;
    w.ensureCreated();
    const int year = QDate::currentDate().year();
    // The first entry steps one year back from the year chosen so far, not from today. Two clicks
    // therefore lead to the year before last.
    w.lsbYearClick(w.lsbYear->item(0)); // 上一年
    w.lsbYearClick(w.lsbYear->item(0));
    QCOMPARE(w.searches.last().begin, QString("%1-01-01").arg(year - 2));
    w.lsbMonthClick(w.lsbMonth->item(1)); // 2月份
    // The last day of February is taken as the day before 1 March, which gives 29 in a leap year
    // and 28 otherwise.
    QCOMPARE(w.searches.last().end, QDate(year - 2, 3, 1).addDays(-1).toString("yyyy-MM-dd"));

    w.btnShed->click();
    QCOMPARE(w.searches.last().state, bsComfir);
    w.btnNotSh->click();
    QCOMPARE(w.searches.last().state, bsCancel);

    // Remembers the number of searches, so the refused one can be shown to have added none.
    const int before = w.searches.size();
    w.btnSearch->click();
    QCOMPARE(m_prompt->lastText(), QString("请选择查询字段。"));
    QCOMPARE(w.searches.size(), before);
    w.cbbField->hidePopup();

    w.cbbField->refill();
    w.cbbField->setCurrentIndex(1);
    w.edtKey->setText(" 张三 ");
    w.btnSearch->click();
    auto s = w.searches.last();
    QCOMPARE(s.field, QString("SxMan"));
    QCOMPARE(s.value, QString("张三"));
    QVERIFY(s.like); // the exact box unticked
    QCOMPARE(s.state, bsCancel); // the field search keeps period and state
    // The period still comes from the year and month clicked above, so a field search narrows the
    // list within it.
    QCOMPARE(s.begin, QString("%1-02-01").arg(year - 2));
    w.cbxLike->setChecked(true);
    w.btnSearch->click();
    QVERIFY(!w.searches.last().like);

    // The same controls turned into a ready condition. The name appears among the bound values,
    // already trimmed.
    const BillSearch::Result r = w.searchCondition();
    QCOMPARE(r.status, BillSearch::Status::Ok);
    QVERIFY(r.where.values.contains(QVariant("张三")));
}

void TestFormBases::billPopupNeedsOnlyEnabled()
{
    fillEmployees(4);
    dm->dsQryZlEmployee->open();
    TestBillList w;
    w.DBGridMain->setDataModel(dm->dsQryZlEmployee);
    w.DBGridMain->setCurrentRecord(2);
    w.N10->trigger(); // hidden but enabled: navigates
    QCOMPARE(w.DBGridMain->currentRecord(), 0);
    w.N13->trigger();
    QCOMPARE(w.DBGridMain->currentRecord(), 3);
    // In this family the enabled state alone decides. With btnFirst disabled, the entry that
    // worked a moment ago leaves the grid on record 3.
    w.btnFirst->setEnabled(false);
    w.N10->trigger();
    QCOMPARE(w.DBGridMain->currentRecord(), 3);

    w.N15->trigger();
    w.btnNoSh->setEnabled(false);
    w.N16->trigger();
    // N15 went through, N16 found btnNoSh disabled, so the cancel call is missing.
    QCOMPARE(w.calls, QStringList{"ConfirRecord"});
}

// --- query windows ----------------------------------------------------------------

void TestFormBases::queryGuards()
{
    TestQuery w;
    const QStringList names = {"btnView", "btnRefresh", "btnExcel", "btnPrint", "btnClose", "ToolButton1"};
    QStringList found;
    // The report windows have neither tool tips nor a popup menu, unlike the two list families.
    for (auto *b : w.ttBar->findChildren<QToolButton *>(QString(), Qt::FindDirectChildrenOnly)) {
        found << b->objectName();
        QVERIFY(b->toolTip().isEmpty());
    }
    QCOMPARE(found, names);
    QCOMPARE(w.btnView->text(), QString("    查看     "));
    QVERIFY(!w.findChild<QMenu *>());

    // Before the first run each guard answers with its own warning.
    w.btnView->click();
    QCOMPARE(m_prompt->lastText(), QString("没有数据可查看。"));
    w.btnExcel->click();
    QCOMPARE(m_prompt->lastText(), QString("没有数据可导出。"));
    w.btnPrint->click();
    QCOMPARE(m_prompt->lastText(), QString("没有数据可打印。"));
    QCOMPARE(m_prompt->shown.last().caption, Captions::Warning);
    QVERIFY(w.calls.isEmpty());

    // A run without rows: no dialog either.
    fillEmployees(0);
    dm->dsQryZlEmployee->open();
    w.DBGrid->setDataModel(dm->dsQryZlEmployee);
    m_prompt->fileAnswers.enqueue(m_dir.filePath("never2"));
    w.btnExcel->click();
    QCOMPARE(m_prompt->lastText(), QString("没有数据可导出。"));
    // The answer was left in the queue, so an open dataset without rows is stopped before the save
    // dialog just like a missing one.
    QCOMPARE(m_prompt->fileAnswers.size(), 1);
    m_prompt->fileAnswers.clear();

    fillEmployees(2);
    // The dataset is already open and still holds the empty result, so the two new rows have to be
    // read in.
    dm->dsQryZlEmployee->refresh();
    w.btnView->click();
    w.btnPrint->click();
    QCOMPARE(w.calls, (QStringList{"ViewRecord", "PrintRecord"}));
    // A double-click does nothing in the base.
    emit w.DBGrid->doubleClicked(w.DBGrid->model()->index(0, 0));
    QCOMPARE(w.calls.size(), 2);
}

void TestFormBases::queryLeftPage()
{
    TestQuery w;
    QCOMPARE(w.pgLeft->tabText(0), QString("查询信息"));
    QCOMPARE(w.tsLeft->objectName(), QString("tsLeft"));
    QCOMPARE(w.Label1->text(), QString("开始日期 "));
    QCOMPARE(w.Label2->text(), QString("结束日期 "));
    QCOMPARE(w.btnCount->text(), QString("生成报表"));
    QCOMPARE(w.dDate1->objectName(), QString("dDate1"));
    w.dDate1->setDate(QDate(2024, 2, 1));
    w.dDate2->setDate(QDate(2024, 2, 29));
    // The day after 29 February 2024 is 1 March, so the range has to step over the end of the
    // month in a leap year.
    QCOMPARE(w.range().dayAfterTo(), QDate(2024, 3, 1));
    QVERIFY(w.DBGrid->isFooterVisible());
}

// --- date boxes -------------------------------------------------------------------

// Every window of the program with the date boxes and picker fields it holds.
struct EveryWindow
{
    // Becomes the name of the data row, so a failure names the window concerned.
    const char *name;
    // Creates the window when the test row runs, and the caller owns what it returns.
    MakeWindow make;
    // The exact numbers to be found in the window. They must change together with it when a field
    // is added or removed; a 0 leaves the window out of the test in question.
    int dateBoxes;
    int pickerFields;
};

static QList<EveryWindow> everyWindow()
{
    using Make = MakeWindow;
    // Wraps a bill kind into a factory. The inner function copies the kind, because it is called
    // long after this one has returned.
    const auto bill = [](BillKind kind) {
        return Make([kind]() -> TfrmBase * {
            TfrmBaseBillInput *w = BillWindows::create(kind);
            // Puts the bill into add mode first, so its fields are open for input when the window
            // is shown.
            w->prepareAdd();
            return w;
        });
    };
    return {
        {"employee dialog", Make([]() -> TfrmBase * {
             auto *w = new TfrmEditEmployee;
             w->prepareAdd();
             return w;
         }), 1, 0},
        {"product dialog", Make([]() -> TfrmBase * {
             auto *w = new TfrmEditSp;
             w->prepareAdd();
             return w;
         }), 0, 4},
        {"stock-out bill", bill(BillKind::StockOut), 1, 3},
        {"stock-in bill", bill(BillKind::StockIn), 1, 3},
        {"stock-count bill", bill(BillKind::StockCount), 1, 1},
        {"in-out detail", Make([] { return new TfrmInOutDetail; }), 2, 3},
        {"in-out sum", Make([] { return new TfrmInOutSum; }), 2, 3},
        {"receivables", Make([] { return new TfrmYsGetCount; }), 2, 2},
        {"receivables sum", Make([] { return new TfrmYsSum; }), 2, 0},
        {"day sales", Make([] { return new TfrmDaySale; }), 2, 4},
        {"month sales", Make([] { return new TfrmMonthSale; }), 2, 4},
        {"year sales", Make([] { return new TfrmYearSale; }), 2, 4},
        {"stock-out lines", Make([] { return new TfrmSXCHDetail; }), 2, 6},
        {"stock-in lines", Make([] { return new TfrmSXTHDETAIL; }), 2, 6},
        {"by partner", Make([] { return new TfrmKhSum; }), 2, 2},
        {"by handler", Make([] { return new TfrmEmpSum; }), 2, 2},
        {"by product", Make([] { return new TfrmSpSum; }), 2, 3},
    };
}

void TestFormBases::dateBoxesLeaveOnTab_data()
{
    QTest::addColumn<MakeWindow>("make");
    QTest::addColumn<int>("boxes");
    for (const EveryWindow &w : everyWindow()) {
        // The factories are only passed on here. No window is built until its own row runs.
        if (w.dateBoxes > 0)
            QTest::newRow(w.name) << w.make << w.dateBoxes;
    }
}

void TestFormBases::dateBoxesLeaveOnTab()
{
    QFETCH(MakeWindow, make);
    QFETCH(int, boxes);
    std::unique_ptr<TfrmBase> w(make());
    w->show();
    w->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(w.get()));
    const QList<QDateEdit *> found = w->findChildren<QDateEdit *>();
    QCOMPARE(found.size(), boxes);
    const QDate date(2023, 7, 15);
    for (QDateEdit *box : found) {
        // A plain QDateEdit uses Tab to step through year, month and day before it lets the focus
        // go. The window must therefore hold the program's own box at each place.
        QVERIFY2(qobject_cast<DateBox *>(box), qPrintable(box->objectName()));
        for (const bool forward : {true, false}) {
            const Qt::Key key = forward ? Qt::Key_Tab : Qt::Key_Backtab;
            const Qt::Key back = forward ? Qt::Key_Backtab : Qt::Key_Tab;
            box->setDate(date);
            // The reason is passed along because a date edit selects its first part when entered
            // by Tab and its last when entered by Shift+Tab. Going on in the same direction is
            // then the case with the most parts left to cross.
            box->setFocus(forward ? Qt::TabFocusReason : Qt::BacktabFocusReason);
            QTest::keyClick(box, key);
            QWidget *next = QApplication::focusWidget();
            // The line edit inside the date box also counts as still being in the box, so having a
            // different focus widget is not enough.
            QVERIFY2(next && next != box && !box->isAncestorOf(next),
                     qPrintable(box->objectName() + (forward ? " Tab" : " Shift+Tab")));
            // What is typed next goes to the next control, not the date.
            QTest::keyClicks(next, "0512");
            QCOMPARE(box->date(), date);
            // The opposite key must lead back to the same box, so the new stop is its direct
            // neighbour in both directions.
            QTest::keyClick(QApplication::focusWidget(), back);
            QCOMPARE(QApplication::focusWidget(), static_cast<QWidget *>(box));
        }
    }
}

void TestFormBases::pickerFieldsOpenFromTheKeyboard_data()
{
    QTest::addColumn<MakeWindow>("make");
    QTest::addColumn<int>("fields");
    for (const EveryWindow &w : everyWindow()) {
        if (w.pickerFields > 0)
            QTest::newRow(w.name) << w.make << w.pickerFields;
    }
}

void TestFormBases::pickerFieldsOpenFromTheKeyboard()
{
    QFETCH(MakeWindow, make);
    QFETCH(int, fields);
    QSqlDatabase db = dm->ADOCon();
    // One product and one class, so the pickers that read the tables have something to offer.
    Sql::exec(db, "DELETE FROM ZlSpInfo");
    Sql::exec(db, "DELETE FROM ZlSpClass");
    Sql::exec(db, "INSERT INTO ZlSpInfo (SpCode, SpName, SpKg, SpDw, SpState) VALUES ('S001', '可乐', '330ml', '罐', '启用')");
    Sql::exec(db, "INSERT INTO ZlSpClass (MainID, ParentID, ClsName) VALUES (1, 0, '饮料')");

    // Every picker answers at once and is counted.
    int picks = 0;
    // Makes a picker that counts itself and returns a fixed text at once. The counter is shared by
    // reference, the text is copied into each picker.
    const auto answer = [&picks](const QString &text) {
        return [&picks, text] {
            ++picks;
            return text;
        };
    };
    // Copies of the real functions, taken before they are overwritten below. The guard puts them
    // back in the same order.
    const BillDialogs::TextFn billPickers[] = {BillDialogs::pickPartner(), BillDialogs::pickEmployee(),
                                               BillDialogs::pickInOutType()};
    BillDialogs::pickPartner() = answer("C001)华联超市");
    BillDialogs::pickEmployee() = answer("张伟");
    BillDialogs::pickInOutType() = answer("销售出库");
    using Kind = FormSeams::PickerKind;
    const QList<std::pair<Kind, QString>> queryAnswers{{Kind::Partner, "C001)华联超市"}, {Kind::Employee, "张伟"},
                                                       {Kind::Product, "S001"},          {Kind::ProductIn, "S001"},
                                                       {Kind::ProductClass, "1)饮料"},    {Kind::InOutType, "销售出库"}};
    QList<FormSeams::PickFn> queryPickers;
    for (const auto &[kind, text] : queryAnswers) {
        // Saved and replaced in one pass, so that position i in queryPickers belongs to position i
        // in queryAnswers.
        queryPickers << FormSeams::picker(kind);
        FormSeams::picker(kind) = answer(text);
    }
    const auto restore = qScopeGuard([&] {
        BillDialogs::pickPartner() = billPickers[0];
        BillDialogs::pickEmployee() = billPickers[1];
        BillDialogs::pickInOutType() = billPickers[2];
        for (int i = 0; i < queryAnswers.size(); ++i)
            FormSeams::picker(queryAnswers[i].first) = queryPickers[i];
    });
    // The product dialog opens the list and class dialogs themselves: a
    // choice is made in whichever of them comes up.
    QTimer chooser;
    // A modal dialog holds up the test until it closes, but timers still run in its event loop, so
    // the choice is made from here. Other modal windows are left alone.
    QObject::connect(&chooser, &QTimer::timeout, [&picks] {
        QWidget *modal = QApplication::activeModalWidget();
        if (auto *list = qobject_cast<TfrmGroup *>(modal)) {
            ++picks;
            // The choice travels in FClassName and the dialog is closed by reject(). The field is
            // expected to take the name over all the same, so the text counts and not the dialog's
            // result.
            list->FClassName = "箱";
            list->reject();
        } else if (auto *classes = qobject_cast<TfrmEditSpClass *>(modal)) {
            ++picks;
            classes->FClassName = "1)饮料";
            classes->reject();
        }
    });
    chooser.start(5);

    std::unique_ptr<TfrmBase> w(make());
    w->show();
    w->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(w.get()));
    QList<QWidget *> found;
    for (QWidget *field : w->findChildren<QWidget *>()) {
        // Both kinds of picker field count. isVisibleTo() leaves out those hidden inside the
        // window.
        if ((qobject_cast<ButtonedEdit *>(field) || qobject_cast<PickerComboBox *>(field)) && field->isVisibleTo(w.get()))
            found << field;
    }
    QCOMPARE(found.size(), fields);

    const auto textOf = [](QWidget *field) {
        if (auto *e = qobject_cast<ButtonedEdit *>(field))
            return e->text();
        // The cast needs no check, because the list of found fields takes in only these two types.
        return static_cast<PickerComboBox *>(field)->text();
    };
    const auto clear = [](QWidget *field) {
        if (auto *e = qobject_cast<ButtonedEdit *>(field))
            e->clear();
        else
            static_cast<PickerComboBox *>(field)->setText(QString());
    };
    for (QWidget *field : found) {
        const QByteArray name = field->objectName().toUtf8();
        // A filter box waits for its check box; this is about the box.
        field->setEnabled(true);
        w->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(w.get()));
        // Reached by Tab from the control before it.
        QVERIFY2(field->focusPolicy() & Qt::TabFocus, name);
        QWidget *before = field->previousInFocusChain();
        // Goes back to the nearest control that Tab can really stop at: enabled, visible, not
        // handing its focus on and not part of the field itself. If there is no other, the walk
        // ends at the field.
        while (before != field
               && (!(before->focusPolicy() & Qt::TabFocus) || before->focusProxy() || !before->isVisible()
                   || !before->isEnabled() || field->isAncestorOf(before)))
            before = before->previousInFocusChain();
        before->setFocus(Qt::TabFocusReason);
        QTest::keyClick(before, Qt::Key_Tab);
        // The focus may rest on the line edit inside the field, which counts as having reached it.
        QVERIFY2(QApplication::focusWidget() == field || field->isAncestorOf(QApplication::focusWidget()), name);

        // What the button (or the arrow) puts there...
        clear(field);
        // Set before the action. The count proves that a picker opened this time, which the text
        // alone could not show.
        int expectedPicks = picks + 1;
        if (auto *e = qobject_cast<ButtonedEdit *>(field))
            e->rightButton()->trigger();
        else
            static_cast<PickerComboBox *>(field)->showPopup();
        // The choice in a real dialog comes from the timer, so the comparison is repeated until
        // the count is reached. A second picker opened by the same action would push it past the
        // expected number.
        QTRY_COMPARE(picks, expectedPicks);
        const QString picked = textOf(field);
        QVERIFY2(!picked.isEmpty(), name);
        // ... F4 and Alt+Down put there too.
        for (const auto &[key, modifiers] : {std::pair{Qt::Key_F4, Qt::NoModifier}, std::pair{Qt::Key_Down, Qt::AltModifier}}) {
            // Emptied before each key, so the text compared at the end must have been put there by
            // that key.
            clear(field);
            // A picker dialog that closed may have taken the activation along.
            w->activateWindow();
            QVERIFY(QTest::qWaitForWindowActive(w.get()));
            field->setFocus(Qt::TabFocusReason);
            expectedPicks = picks + 1;
            // Sent to whatever holds the focus, as a real key press is, so that an inner line edit
            // has to pass the key on to its field.
            QTest::keyClick(QApplication::focusWidget(), key, modifiers);
            QTRY_COMPARE(picks, expectedPicks);
            QCOMPARE(textOf(field), picked);
        }
    }
}

// --- class tree -------------------------------------------------------------------

void TestFormBases::classTree()
{
    QSqlDatabase db = dm->ADOCon();
    Sql::exec(db, "DELETE FROM ZlSpClass");
    Sql::exec(db, "DELETE FROM ZlSpInfo");
    // A ParentID of 0 makes a top class. Juice belongs to drinks (1), while class 3 names a parent
    // 77 that does not exist.
    Sql::exec(db, "INSERT INTO ZlSpClass (MainID, ParentID, ClsName) VALUES (1, 0, '饮料'), (2, 1, '果汁'),"
                  " (3, 77, '孤儿'), (4, 0, '零食')");
    QTreeWidget tree;
    LoadClassTree("ZlSpClass", &tree);
    QCOMPARE(tree.topLevelItemCount(), 1);
    QTreeWidgetItem *root = tree.topLevelItem(0);
    // The root is added by the loader and stands for all classes; it has no row in the table.
    QCOMPARE(root->text(0), QString("所有类别"));
    QCOMPARE(tree.currentItem(), root);
    QStringList top;
    for (int i = 0; i < root->childCount(); ++i)
        top << root->child(i)->text(0);
    QCOMPARE(top, (QStringList{"饮料", "孤儿", "零食"})); // the orphan stands under the root
    QTreeWidgetItem *drinks = root->child(0);
    QVERIFY(drinks->isExpanded());
    QCOMPARE(drinks->child(0)->text(0), QString("果汁"));
    QCOMPARE(noteRecordOf(drinks->child(0))->MainKey, 2);
    // The list starts with the class itself and goes on with the ones below it: drinks (1), then
    // juice (2).
    QCOMPARE(classSubtreeIds(drinks), (QList<int>{1, 2}));

    // Root refusals.
    AddClass("ZlSpClass", &tree);
    QCOMPARE(m_prompt->lastText(), QString("当前选中的已经是项级分类。。。请新增该项的下级分类"));
    RenameClass("ZlSpClass", &tree);
    QCOMPARE(m_prompt->lastText(), QString("顶级分类，不能再修改。。。"));
    DelClass("ZlSpClass", "ZlSpInfo", &tree);
    QCOMPARE(m_prompt->lastText(), QString("顶级分类不能再删除。"));

    // A new class beside the juice goes under drinks; under the root to the top.
    tree.setCurrentItem(drinks->child(0));
    // The quote in the name must be stored as it is, which works only if the name is bound and not
    // written into the SQL.
    m_prompt->textAnswers.enqueue(QString("茶'饮"));
    AddClass("ZlSpClass", &tree);
    QCOMPARE(m_prompt->inputs.last(), QString("请输入该分类下的不同名称分类："));
    // AddClass() gives the new class the parent of the selected one. Juice lies under 1, so this
    // one does too.
    QCOMPARE(Sql::scalar(db, "SELECT ParentID FROM ZlSpClass WHERE ClsName = ?", {"茶'饮"}).toInt(), 1);
    tree.setCurrentItem(root->child(2)); // beside a top class: another top class
    m_prompt->textAnswers.enqueue(QString("文具"));
    AddClass("ZlSpClass", &tree);
    QCOMPARE(Sql::scalar(db, "SELECT ParentID FROM ZlSpClass WHERE ClsName = ?", {"文具"}).toInt(), 0);
    tree.setCurrentItem(root);
    m_prompt->textAnswers.enqueue(QString("日用"));
    // AddSubClass() puts the new class below the selected one. Below the root that means ParentID
    // 0, the same as a top class.
    AddSubClass("ZlSpClass", &tree);
    QCOMPARE(Sql::scalar(db, "SELECT ParentID FROM ZlSpClass WHERE ClsName = ?", {"日用"}).toInt(), 0);
    // Cancelled, blank or too long: nothing stored.
    const int count = Sql::scalar(db, "SELECT COUNT(*) FROM ZlSpClass").toInt();
    m_prompt->textAnswers.enqueue(std::nullopt);
    AddSubClass("ZlSpClass", &tree);
    m_prompt->textAnswers.enqueue(QString("   "));
    AddSubClass("ZlSpClass", &tree);
    // 51 characters, a name the dialog must refuse.
    m_prompt->textAnswers.enqueue(QString(51, QChar(u'类')));
    AddSubClass("ZlSpClass", &tree);
    QCOMPARE(Sql::scalar(db, "SELECT COUNT(*) FROM ZlSpClass").toInt(), count);

    // Renaming to the same name with blanks changes nothing and says nothing.
    m_prompt->clear();
    tree.setCurrentItem(drinks);
    // Trimmed, this is the name the class already has, so no message appears, not even the one for
    // success.
    m_prompt->textAnswers.enqueue(QString("  饮料 "));
    RenameClass("ZlSpClass", &tree);
    QVERIFY(m_prompt->shown.isEmpty());
    m_prompt->textAnswers.enqueue(QString("饮品"));
    RenameClass("ZlSpClass", &tree);
    QCOMPARE(m_prompt->lastText(), QString("修改成功"));

    // Drinks is still selected and has juice and the new tea class below it. Classes with children
    // are refused first.
    DelClass("ZlSpClass", "ZlSpInfo", &tree);
    QCOMPARE(m_prompt->lastText(), QString("删除失败：该分类下已含有子类，请删除该分类下的子类后再删除该类。"));
    Sql::exec(db, "INSERT INTO ZlSpInfo (SpCode, SpName, SpClass) VALUES ('S00001', '橙汁', 2)");
    // Juice has no children, but the product just stored belongs to class 2, which is the second
    // reason to refuse.
    tree.setCurrentItem(drinks->child(0));
    DelClass("ZlSpClass", "ZlSpInfo", &tree);
    QCOMPARE(m_prompt->lastText(), QString("该分类下有商品资料不能删除。"));
    tree.setCurrentItem(root->child(1)); // the orphan
    DelClass("ZlSpClass", "ZlSpInfo", &tree);
    QCOMPARE(m_prompt->lastText(), QString("删除成功。"));

    // Loads the tree again from the table, to show that the new name was stored and not just
    // changed on the screen.
    LoadClassTree("ZlSpClass", &tree);
    QCOMPARE(tree.topLevelItem(0)->child(0)->text(0), QString("饮品"));
}

// --- looks ------------------------------------------------------------------------

// Renders one window of each family; with VANTREL_SHOT_DIR set the pictures
// are kept for a look.
void TestFormBases::renderFamilies()
{
    const QString shots = qEnvironmentVariable("VANTREL_SHOT_DIR");
    // A failed check inside this helper leaves only the helper. The test is marked as failed, but
    // the remaining windows are still drawn.
    auto save = [&shots](QWidget *w, const QString &name) {
        const QPixmap p = w->grab();
        QVERIFY(!p.isNull());
        if (!shots.isEmpty())
            QVERIFY(p.save(shots + "/" + name + ".png"));
    };
    vars().CountSet = "0.";
    vars().MoneySet = "0.00";
    QSqlDatabase db = dm->ADOCon();
    Sql::exec(db, "DELETE FROM SXCH");
    const QStringList men = {"张三", "李四", "王五"};
    // Rows with some variety: i = 7 gives the bill ending in 00007, dated 2024-03-08, by 李四, for
    // K00002, with the amount 1234.5, audited, quantity 21. The remainder by 28 keeps the day
    // between 1 and 28.
    for (int i = 1; i <= 40; ++i)
        Sql::exec(db,
                  "INSERT INTO SXCH (BillCode, dDate, SXMan, UnitCode, TheUnit, BillMoney, IsSH, BillType, InOutType,"
                  " BillQty, OperMan) VALUES (?, ?, ?, ?, ?, ?, ?, 1, '销售出库', ?, 'admin')",
                  {QString("CK.20240301-%1").arg(i, 5, 10, QChar('0')), QString("2024-03-%1").arg(1 + i % 28, 2, 10, QChar('0')),
                   men[i % 3], QString("K%1").arg(i % 5, 5, 10, QChar('0')), QString("客户公司%1").arg(i % 5),
                   1234.5 * i / 7, i % 2, i * 3});
    fillEmployees(30);
    dm->dsQryZlEmployee->open();
    // Declared before the grids that show it, so it is destroyed after them.
    SharedDataset bills("dsBills");
    bills.setDatabase(db);
    bills.query().select("*").from("SXCH").orderBy("BillCode");
    bills.open();
    const QList<GridColumn> billColumns = {
        {"BillCode", "单据编号", true, 150}, {"dDate", "业务日期", true, 90}, {"SXMan", "经手人", true, 70},
        {"UnitCode", "提货方编码", true, 90}, {"TheUnit", "提货方名称", true, 120}, {"BillMoney", "单据金额", true, 90},
        {"IsSH", "审核状态", true, 70}, {"InOutType", "出库类型", true, 80}, {"BillQty", "单据数量", true, 80}};

    TestEntry entry("frmEditSp");
    entry.AddRecord();
    entry.edtCode->setText("S00042");
    entry.edtName->setText("可口可乐 500ml");
    entry.show();
    save(&entry, "entry");

    auto *master = new TestMasterList;
    master->DBGrid->setDataModel(dm->dsQryZlEmployee);
    master->DBGrid->setColumns({{"EmpCode", "工号", true, 80}, {"EmpName", "职员姓名", true, 110},
                                {"EmpInDate", "入职日期", true, 100}, {"EmpPhone", "电话"}, {"EmpState", "状态"}});
    master->resize(1000, 560);
    master->show();
    save(master, "masterlist");
    delete master;

    // Deleting the master list closed this dataset, as the closing tests show. The bill list's
    // lower grid needs it open.
    dm->dsQryZlEmployee->open();
    auto *billList = new TestBillList;
    billList->DBGridMain->setDataModel(&bills);
    QList<GridColumn> cols = billColumns;
    // The positions follow billColumns: 5 is the amount, 6 the audit state, 8 the quantity. A
    // column inserted before them would shift the formats to the wrong ones.
    cols[5].mask = MaskKind::Money;
    cols[6].kind = CellKind::Bool;
    cols[8].mask = MaskKind::Count;
    billList->DBGridMain->setColumns(cols);
    billList->DBGridEh1->setDataModel(dm->dsQryZlEmployee);
    billList->resize(1200, 640);
    billList->show();
    save(billList, "billlist");
    delete billList;

    auto *query = new TestQuery;
    query->DBGrid->setDataModel(&bills);
    query->DBGrid->setColumns(cols);
    // The columns to sum up are named by their captions, separated by a comma, so these must match
    // the texts in billColumns.
    DBGridEhSum(query->DBGrid, "单据金额,单据数量", FooterKind::Sum);
    query->resize(1100, 560);
    query->show();
    query->DBGrid->titleClick(5);
    save(query, "querylist");
    delete query;

    TfrmSetCol chooser;
    DataGrid grid;
    grid.setDataModel(&bills);
    grid.setColumns(cols);
    // The chooser takes its list from a grid, so the grid gets its dataset and columns first; it
    // need not be shown itself.
    chooser.fill(&grid);
    chooser.show();
    save(&chooser, "setcol");

    Sql::exec(db, "DELETE FROM ZlSpClass");
    // Two levels of classes and one with an unknown parent, 99, which is drawn below the root.
    Sql::exec(db, "INSERT INTO ZlSpClass (MainID, ParentID, ClsName) VALUES (1, 0, '饮料'), (2, 1, '果汁'),"
                  " (3, 1, '茶饮'), (4, 0, '零食'), (5, 4, '饼干'), (6, 99, '旧分类')");
    QTreeWidget tree;
    LoadClassTree("ZlSpClass", &tree);
    tree.resize(240, 200);
    tree.show();
    save(&tree, "classtree");
}

// Creates the QApplication that the widgets need, and then runs the slots of the class.
QTEST_MAIN(TestFormBases)
#include "tst_formbases.moc"
