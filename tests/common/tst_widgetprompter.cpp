// The real dialogs behind the message procedures, answered by a timer that
// presses a button of the active modal dialog.
#include <functional>

#include <QApplication>
#include <QDialogButtonBox>
#include <QInputDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include "common/messages.h"
#include "common/widgetprompter.h"

// Installs a real WidgetPrompter for the whole run, so ShowError(), AskYesNo() and prompter() open
// Qt dialogs. Those calls return only once the dialog is closed. A test therefore arms whenModal()
// first, then makes the call, and afterwards checks m_answered and what its lambda recorded.
class TestWidgetPrompter : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void messageBox();
    void questionDefaultsToYes();
    void questionEscapeIsNo();
    void inputText();
    void inputCancelled();

private:
    // Runs 'answer' on the modal dialog as soon as it is shown.
    void whenModal(std::function<void(QWidget *)> answer);
    WidgetPrompter m_prompter;
    Prompter *m_previous = nullptr;
    // Becomes true when the timer finds a modal dialog; it stays false if the call returned
    // without showing one.
    bool m_answered = false;
};

void TestWidgetPrompter::initTestCase()
{
    m_previous = setPrompter(&m_prompter);
}

void TestWidgetPrompter::cleanupTestCase()
{
    // m_prompter dies with this test object, so the global pointer must not keep pointing at it.
    setPrompter(m_previous);
}

// Polls every 20 ms with a timer, which keeps firing inside the event loop of the open dialog. One
// call serves one dialog.
void TestWidgetPrompter::whenModal(std::function<void(QWidget *)> answer)
{
    m_answered = false;
    auto *timer = new QTimer(this);
    timer->setInterval(20);
    // The lambda holds its own copy of 'answer', because whenModal() has returned long before the
    // timer fires. The locals that the tests capture by reference are still alive then, as the
    // test is waiting in the dialog call.
    connect(timer, &QTimer::timeout, this, [this, timer, answer] {
        if (QWidget *modal = QApplication::activeModalWidget()) {
            // Stopped before answering, so that no further tick can answer a second time. The
            // timer is deleted later because this code runs inside its own signal.
            timer->stop();
            timer->deleteLater();
            m_answered = true;
            answer(modal);
        }
    });
    timer->start();
}

void TestWidgetPrompter::messageBox()
{
    QString title, text, button;
    // Starts as true so that the check below can only pass if the lambda has looked at the box.
    bool hasIcon = true;
    whenModal([&](QWidget *w) {
        auto *box = qobject_cast<QMessageBox *>(w);
        // A dialog of another kind is closed so that the waiting call can return; the comparisons
        // then fail instead of the test hanging.
        if (!box) {
            w->close();
            return;
        }
        title = box->windowTitle();
        text = box->text();
        hasIcon = box->icon() != QMessageBox::NoIcon;
        button = box->defaultButton()->text();
        box->defaultButton()->click();
    });
    ShowError("保存失败，错误信息：<b>no such table</b>");
    QVERIFY(m_answered);
    QCOMPARE(title, QString("错误提示"));
    QCOMPARE(text, QString("保存失败，错误信息：<b>no such table</b>"));
    QVERIFY(!hasIcon);
    QCOMPARE(button, QString("确定"));
}

void TestWidgetPrompter::questionDefaultsToYes()
{
    QStringList buttons;
    QString defaultText;
    whenModal([&](QWidget *w) {
        auto *box = qobject_cast<QMessageBox *>(w);
        if (!box) {
            w->close();
            return;
        }
        for (QAbstractButton *b : box->buttons())
            buttons << b->text();
        defaultText = box->defaultButton()->text();
        box->defaultButton()->click();
    });
    QVERIFY(AskYesNo("确定要删除吗？"));
    QVERIFY(m_answered);
    // The order of the buttons depends on the platform's dialog layout, so they are sorted before
    // comparing.
    buttons.sort();
    QCOMPARE(buttons, QStringList({"否", "是"}));
    QCOMPARE(defaultText, QString("是"));
}

void TestWidgetPrompter::questionEscapeIsNo()
{
    // Escape must mean no, even though yes is the default button.
    whenModal([](QWidget *w) { QTest::keyClick(w, Qt::Key_Escape); });
    QVERIFY(!AskYesNo("确定要删除吗？"));
    QVERIFY(m_answered);
}

void TestWidgetPrompter::inputText()
{
    QLineEdit::EchoMode echo = QLineEdit::Normal;
    whenModal([&](QWidget *w) {
        auto *dialog = qobject_cast<QInputDialog *>(w);
        if (!dialog) {
            w->close();
            return;
        }
        echo = dialog->textEchoMode();
        dialog->setTextValue("secret");
        dialog->accept();
    });
    const auto answer = prompter().inputText("系统询问", "请输入密码：", QString(), true);
    QVERIFY(m_answered);
    QCOMPARE(echo, QLineEdit::Password);
    QCOMPARE(answer, std::optional<QString>("secret"));
}

void TestWidgetPrompter::inputCancelled()
{
    QString cancelText;
    whenModal([&](QWidget *w) {
        auto *box = w->findChild<QDialogButtonBox *>();
        QPushButton *cancel = box ? box->button(QDialogButtonBox::Cancel) : nullptr;
        if (!cancel) {
            w->close();
            return;
        }
        // Read before the click, which closes the dialog.
        cancelText = cancel->text();
        cancel->click();
    });
    const auto answer = prompter().inputText("系统询问", "名称：", "默认", false);
    QVERIFY(m_answered);
    // Cancelling gives an empty optional, not the preset text.
    QVERIFY(!answer.has_value());
    QCOMPARE(cancelText, QString("取消"));
}

QTEST_MAIN(TestWidgetPrompter)
#include "tst_widgetprompter.moc"
