// The wait window and its guard.
#include <stdexcept>

#include <QApplication>
#include <QLabel>
#include <QTest>

#include "data/frmprocess.h"

// Checks that a wait window and wait cursor appear while a guard object lives and are gone once it
// is destroyed. ProcessWait is tried directly, in normal use and during an exception; WaitScope is
// tried through the indicator that ProcessWaitIndicator installs. The tests look at the
// application's real top-level widgets and override cursor.
class TestFrmProcess : public QObject
{
    Q_OBJECT

private slots:
    void guardShowsAndRestores();
    void guardRestoresAfterAnError();
    void coreWorkShowsTheWindow();
};

// Hidden windows are found as well, so an empty list means the window was destroyed and not just
// hidden.
static QList<TfrmProcess *> waitWindows()
{
    QList<TfrmProcess *> found;
    for (QWidget *w : QApplication::topLevelWidgets()) {
        if (auto *p = qobject_cast<TfrmProcess *>(w))
            found << p;
    }
    return found;
}

void TestFrmProcess::guardShowsAndRestores()
{
    QWidget owner;
    owner.resize(800, 600);
    owner.show();
    QVERIFY(!QApplication::overrideCursor());
    {
        ProcessWait wait(&owner);
        QVERIFY(QApplication::overrideCursor());
        QCOMPARE(QApplication::overrideCursor()->shape(), Qt::WaitCursor);
        QCOMPARE(waitWindows().size(), 1);
        TfrmProcess *w = wait.window();
        QVERIFY(w->isVisible());
        QCOMPARE(w->size(), QSize(423, 28));
        QVERIFY(w->windowFlags() & Qt::FramelessWindowHint);
        QCOMPARE(w->Label1->objectName(), QString("Label1"));
        QCOMPARE(w->Label1->text(), TfrmProcess::DefaultText);
        wait.setText("正在统计...");
        QCOMPARE(w->Label1->text(), QString("正在统计..."));
        // Centred over the calling window.
        QCOMPARE(w->frameGeometry().center().x() / 10, owner.frameGeometry().center().x() / 10);
    }
    QVERIFY(!QApplication::overrideCursor());
    QVERIFY(waitWindows().isEmpty());
}

void TestFrmProcess::guardRestoresAfterAnError()
{
    try {
        ProcessWait wait;
        // Unwinding destroys the guard before the handler runs.
        throw std::runtime_error("work failed");
    } catch (const std::runtime_error &) {
    }
    QVERIFY(!QApplication::overrideCursor());
    QVERIFY(waitWindows().isEmpty());
}

void TestFrmProcess::coreWorkShowsTheWindow()
{
    ProcessWaitIndicator::install();
    {
        WaitScope outer("正在准备登陆指定账套...");
        QCOMPARE(waitWindows().size(), 1);
        QCOMPARE(waitWindows()[0]->Label1->text(), QString("正在准备登陆指定账套..."));
        {
            // A nested scope gets its own window, and its end must leave the outer one in place.
            WaitScope inner("正在压缩...");
            QCOMPARE(waitWindows().size(), 2);
        }
        QCOMPARE(waitWindows().size(), 1);
    }
    QVERIFY(waitWindows().isEmpty());
    QVERIFY(!QApplication::overrideCursor());
    // The indicator is global, so it is taken out again for whatever runs next.
    setWaitIndicator(nullptr);
}

QTEST_MAIN(TestFrmProcess)
#include "tst_frmprocess.moc"
