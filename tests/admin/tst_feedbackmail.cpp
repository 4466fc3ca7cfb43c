// The feedback mail: its settings, the message and its delivery to a small
// SMTP server inside the test.
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include "admin/feedbackmail.h"
#include "common/inifile.h"
#include "common/secretbox.h"
#include "data/programvars.h"
#include "data/syssettings.h"
#include "fakesmtpserver.h"

// Follows a feedback mail from the form to the wire: settings are built in memory or read from an
// ini file, turned into a message, and handed to a delivery that talks to an SMTP server inside
// the test. One temporary directory holds both the settings file and the key file for the stored
// password. Before each test row the program variables start afresh and the settings file is
// removed, while the key file stays. Delivery tests attach a signal spy before starting, because
// the outcome arrives through the finished signal, where an empty string means the mail was sent.
class TestFeedbackMail : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();

    void bodyEscapesAndKeepsLines_data();
    void bodyEscapesAndKeepsLines();
    void replyTo_data();
    void replyTo();
    void longHeaderIsFolded();
    void settingsHaveNoBuiltInValues();
    void passwordIsStoredEncrypted();
    void handTypedPasswordIsSealed();
    void deliveredToServer();
    void unreachableServerReportsError();
    void silentServerEndsWithinTheLimit_data();
    void silentServerEndsWithinTheLimit();
    void unreadablePasswordIsRefused_data();
    void unreadablePasswordIsRefused();
    void badSettingsAreRefused_data();
    void badSettingsAreRefused();

private:
    MailSettings settingsFor(quint16 port) const;
    QTemporaryDir m_dir;
};

// The key file need not exist yet: protecting a password creates a key when the named file is
// missing, which unreadablePasswordIsRefused also relies on.
void TestFeedbackMail::initTestCase()
{
    QVERIFY(m_dir.isValid());
    qputenv("VANTREL_KEY_FILE", m_dir.filePath("settings.key").toUtf8());
}

void TestFeedbackMail::init()
{
    vars() = ProgramVars();
    vars().AppPath = m_dir.path() + u'/';
    // Without this, settings saved by one test would be loaded by the next, and
    // settingsHaveNoBuiltInValues would depend on the test order.
    QFile::remove(SysSettings::settingsFile(vars().AppPath));
}

// User and Password stay unset, so a test that needs a stored password adds both itself.
MailSettings TestFeedbackMail::settingsFor(quint16 port) const
{
    MailSettings s;
    s.Host = "127.0.0.1";
    s.Port = port;
    s.Sender = "feedback@example.com";
    s.Recipient = "support@example.com";
    return s;
}

void TestFeedbackMail::bodyEscapesAndKeepsLines_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("html");
    // Double quotes become &quot; while single quotes pass through unchanged.
    QTest::newRow("markup is shown, not run")
        << "<script>alert('x')</script> & \"q\"" << "&lt;script&gt;alert('x')&lt;/script&gt; &amp; &quot;q&quot;";
    // LF and CRLF each give exactly one <br>, and the blanks around the whole text are dropped.
    QTest::newRow("line breaks kept") << "  第一行\n第二行\r\n第三行  " << "第一行<br>第二行<br>第三行";
}

void TestFeedbackMail::bodyEscapesAndKeepsLines()
{
    QFETCH(QString, text);
    QFETCH(QString, html);
    FeedbackForm form;
    form.email = " a<b@example.com ";
    form.qq = "12345";
    form.company = "A&B 公司";
    form.phone = "010";
    form.text = text;
    const QString body = FeedbackMail::htmlBody(form);
    // The address is trimmed and escaped but still shown, although it could not serve as a reply
    // address. The expected text follows its label directly, so blanks left at its start would
    // fail the match.
    QVERIFY2(body.contains("用户邮件：a&lt;b@example.com<br>QQ号码:12345<br>公司名称:A&amp;B 公司<br>"
                           "联系电话：010<br>反馈问题：" + html),
             qPrintable(body));
}

void TestFeedbackMail::replyTo_data()
{
    QTest::addColumn<QString>("email");
    QTest::addColumn<QByteArray>("replyTo");
    QTest::newRow("one address") << " user@example.com " << QByteArray("<user@example.com>");
    // An empty expectation means the header is absent or blank. Anything but one bare address is
    // dropped, not repaired: the first of two is not picked, nor is the address taken out of a
    // "name <address>" form.
    QTest::newRow("two addresses") << "a@example.com, b@example.com" << QByteArray();
    // Copied as typed, the part after the line break would become a header of its own, which the
    // Bcc check would find.
    QTest::newRow("line break with a header after it") << "a@example.com\r\nBcc: x@example.com" << QByteArray();
    QTest::newRow("name and address") << "Bob <bob@example.com>" << QByteArray();
    QTest::newRow("not an address") << "我的邮箱" << QByteArray();
    QTest::newRow("no domain part") << "bob@" << QByteArray();
}

void TestFeedbackMail::replyTo()
{
    QFETCH(QString, email);
    QFETCH(QByteArray, replyTo);
    FeedbackForm form;
    form.email = email;
    form.text = "text";
    const QByteArray message = FeedbackMail::buildMessage(settingsFor(25), form);
    QCOMPARE(FakeSmtpServer::header(message, "Reply-To"), replyTo);
    QCOMPARE(FakeSmtpServer::header(message, "Bcc"), QByteArray());
    // Headers are plain ASCII whatever the operator typed.
    const QByteArray head = message.left(message.indexOf("\r\n\r\n"));
    // The cast matters where char is signed: a UTF-8 byte such as 0xE5 would be negative there and
    // pass the comparison with 0x80.
    QVERIFY(std::all_of(head.begin(), head.end(), [](char c) { return uchar(c) < 0x80; }));
}

void TestFeedbackMail::longHeaderIsFolded()
{
    // 80 characters of three UTF-8 bytes each make 240 bytes, or 320 characters in Base64, so they
    // cannot fit into one encoded word of at most 75 characters.
    const QString text = QString("反馈").repeated(40);
    const QByteArray encoded = FeedbackMail::encodeHeader(text);
    // Trimming removes the carriage return and the blank that starts a continuation line, so the
    // limit applies to the encoded word alone.
    for (const QByteArray &line : encoded.split('\n'))
        QVERIFY(line.trimmed().size() <= 75);
    // Decoding the folded lines must give the text back whole, so no character may be lost where
    // one word ends and the next begins.
    QCOMPARE(FakeSmtpServer::decodedSubject("Subject: " + encoded + "\r\n\r\n"), text);
}

void TestFeedbackMail::settingsHaveNoBuiltInValues()
{
    const MailSettings s = MailSettings::load();
    QVERIFY(s.Host.isEmpty());
    QVERIFY(s.Sender.isEmpty());
    QVERIFY(s.Recipient.isEmpty());
    QCOMPARE(s.Port, 25);
    QVERIFY(!s.isConfigured());
    // Incomplete settings come back as this fixed text, returned directly and not through a
    // signal.
    QCOMPARE(FeedbackMail::send(s, "x"), FeedbackMail::NotConfigured);
}

void TestFeedbackMail::passwordIsStoredEncrypted()
{
    MailSettings s = settingsFor(2525);
    s.User = "feedback";
    s.Password = "s3cret!";
    IniFile ini(SysSettings::settingsFile(vars().AppPath));
    // write() only fills the ini object; nothing reaches the disk until save().
    QVERIFY(s.write(ini));
    QVERIFY(ini.save());

    // Opened afresh, so the checks see what the file holds and not what the first object
    // remembers.
    const IniFile saved(SysSettings::settingsFile(vars().AppPath));
    QVERIFY(SecretBox::isProtected(saved.readString("Mail", "Password")));
    // Searching the whole text also catches the password stored under some other key.
    QVERIFY(!saved.toText().contains("s3cret!"));
    const MailSettings read = MailSettings::load();
    QCOMPARE(read.Password, QString("s3cret!"));
    QCOMPARE(read.Port, 2525);
    QCOMPARE(read.Recipient, QString("support@example.com"));
    QVERIFY(read.isConfigured());
}

void TestFeedbackMail::handTypedPasswordIsSealed()
{
    IniFile ini(SysSettings::settingsFile(vars().AppPath));
    ini.writeString("Mail", "Host", "smtp.example.com");
    ini.writeString("Mail", "Password", "typed-by-hand");
    QVERIFY(ini.save());
    // Loading has a side effect here: it returns the typed password and also writes it back
    // sealed. The file is therefore opened again only after this call, and the second load has to
    // decrypt.
    QCOMPARE(MailSettings::load().Password, QString("typed-by-hand"));
    const IniFile after(SysSettings::settingsFile(vars().AppPath));
    QVERIFY(SecretBox::isProtected(after.readString("Mail", "Password")));
    QCOMPARE(MailSettings::load().Password, QString("typed-by-hand"));
}

void TestFeedbackMail::deliveredToServer()
{
    FakeSmtpServer server;
    QVERIFY(server.port() != 0);
    FeedbackForm form;
    form.email = "user@example.com";
    form.company = "星光";
    form.text = "打印<不>出来\n第二行";

    MailDelivery delivery;
    QSignalSpy finished(&delivery, &MailDelivery::finished);
    QVERIFY(delivery.start(settingsFor(server.port()), FeedbackMail::buildMessage(settingsFor(server.port()), form)));
    // start() returns while the delivery is still running, so the busy state can be seen here and
    // a second start is turned away.
    QVERIFY(delivery.isBusy());
    QVERIFY(!delivery.start(settingsFor(server.port()), "again")); // one at a time
    QVERIFY(finished.wait(20000));
    QCOMPARE(finished.first().first().toString(), QString());
    QVERIFY(!delivery.isBusy());

    // One mail, although start() was called twice: the refused "again" never reached the server.
    QCOMPARE(server.mails.size(), 1);
    const FakeSmtpServer::Mail &mail = server.mails.first();
    // The envelope sender and recipient come from the SMTP commands and are kept with their angle
    // brackets, separate from the message headers.
    QCOMPARE(mail.from, QByteArray("<feedback@example.com>"));
    QCOMPARE(mail.rcpt, QStringList({"<support@example.com>"}));
    QCOMPARE(FakeSmtpServer::decodedSubject(mail.data), QString("Vantrel软件用户问题反馈"));
    QCOMPARE(FakeSmtpServer::header(mail.data, "Content-Type"), QByteArray("text/html; charset=UTF-8"));
    QCOMPARE(FakeSmtpServer::header(mail.data, "Reply-To"), QByteArray("<user@example.com>"));
    const QString body = FakeSmtpServer::decodedBody(mail.data);
    QVERIFY2(body.contains("公司名称:星光<br>"), qPrintable(body));
    QVERIFY2(body.contains("反馈问题：打印&lt;不&gt;出来<br>第二行"), qPrintable(body));
}

void TestFeedbackMail::unreachableServerReportsError()
{
    MailDelivery delivery;
    QSignalSpy finished(&delivery, &MailDelivery::finished);
    const MailSettings s = settingsFor(FakeSmtpServer::closedPort());
    // Even with no server to reach, start() succeeds; the failure is reported later by the signal.
    QVERIFY(delivery.start(s, FeedbackMail::buildMessage(s, FeedbackForm())));
    QVERIFY(finished.wait(30000));
    QVERIFY(!finished.first().first().toString().isEmpty());
}

// Whatever the server leaves unanswered, the send ends within its limit;
// a message the server accepted counts as sent even when the closing QUIT
// gets no answer.
void TestFeedbackMail::silentServerEndsWithinTheLimit_data()
{
    QTest::addColumn<bool>("answersMessage");
    QTest::addColumn<bool>("answersQuit");
    // The result follows answersMessage in all three rows; whether QUIT is answered makes no
    // difference to it.
    QTest::addColumn<bool>("sent");
    QTest::newRow("QUIT never answered") << true << false << true;
    QTest::newRow("the message never answered") << false << true << false;
    QTest::newRow("nothing answered after the message") << false << false << false;
}

void TestFeedbackMail::silentServerEndsWithinTheLimit()
{
    QFETCH(bool, answersMessage);
    QFETCH(bool, answersQuit);
    QFETCH(bool, sent);
    FakeSmtpServer server;
    server.answersMessage = answersMessage;
    server.answersQuit = answersQuit;
    const MailSettings s = settingsFor(server.port());
    // The limit covers the whole send, so with the second of leeway the signal must arrive within
    // 5000 ms.
    const std::chrono::milliseconds limit(4000);

    MailDelivery delivery;
    QSignalSpy finished(&delivery, &MailDelivery::finished);
    QVERIFY(delivery.start(s, FeedbackMail::buildMessage(s, FeedbackForm()), limit));
    // A second's leeway for the threads, no more.
    QVERIFY(finished.wait(int(limit.count()) + 1000));
    const QString error = finished.first().first().toString();
    QVERIFY2(error.isEmpty() == sent, qPrintable(error));
    QCOMPARE(server.mails.size(), sent ? 1 : 0);
    // QUIT may reach the server only after finished was seen, so the check polls instead of
    // looking once.
    if (sent) // closed politely all the same
        QTRY_VERIFY(server.commands.contains("QUIT"));
}

// A stored password that cannot be decrypted is never replaced by an empty
// one: the send is refused before connecting and says what to do.
void TestFeedbackMail::unreadablePasswordIsRefused_data()
{
    // The value selects the case and also names the key file: "none" never gets one, "other" gets
    // a valid but different key, "damaged" gets unusable contents.
    QTest::addColumn<QString>("key");
    QTest::newRow("settings copied to a user without a key") << "none";
    QTest::newRow("settings copied to a user with a key of his own") << "other";
    QTest::newRow("damaged key file") << "damaged";
}

void TestFeedbackMail::unreadablePasswordIsRefused()
{
    QFETCH(QString, key);
    const QByteArray ownKey = qgetenv("VANTREL_KEY_FILE");
    // A failing QVERIFY leaves the function at once; the guard still puts the key path back, so
    // later tests do not run with the wrong key.
    const auto restoreKey = qScopeGuard([&] { qputenv("VANTREL_KEY_FILE", ownKey); });
    FakeSmtpServer server;
    MailSettings stored = settingsFor(server.port());
    stored.User = "feedback";
    stored.Password = "s3cret!";
    {
        IniFile ini(SysSettings::settingsFile(vars().AppPath));
        QVERIFY(stored.write(ini));
        QVERIFY(ini.save());
    }
    const QString otherKey = m_dir.filePath(key + ".key");
    QFile::remove(otherKey);
    if (key == "damaged") {
        QVERIFY(QFile::copy(QFile::decodeName(ownKey), otherKey));
        QFile f(otherKey);
        QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        // The file object ends with this block, which flushes and closes the file before anything
        // reads the key.
        f.write("broken\n");
    }
    qputenv("VANTREL_KEY_FILE", QFile::encodeName(otherKey));
    // Protecting any text creates the missing key file. The key is valid, but it is not the one
    // that sealed the password.
    if (key == "other")
        QVERIFY(SecretBox::protect("makes a key").has_value());

    const MailSettings read = MailSettings::load();
    QVERIFY(read.Password.isEmpty());
    QVERIFY2(read.passwordProblem.contains("发信密码无法解密"), qPrintable(read.passwordProblem));
    // A damaged file is named in the message; in the other cases the operator is told to enter the
    // password again.
    if (key == "damaged")
        QVERIFY2(read.passwordProblem.contains(otherKey), qPrintable(read.passwordProblem));
    else
        QVERIFY2(read.passwordProblem.contains("重新输入 Password"), qPrintable(read.passwordProblem));

    MailDelivery delivery;
    QSignalSpy finished(&delivery, &MailDelivery::finished);
    // The refusal also travels through the signal: start() accepts the job, and finished carries
    // the same text that load() left in passwordProblem.
    QVERIFY(delivery.start(read, FeedbackMail::buildMessage(read, FeedbackForm()), std::chrono::seconds(5)));
    QVERIFY(finished.wait(5000));
    QCOMPARE(finished.first().first().toString(), read.passwordProblem);
    QCOMPARE(server.connections, 0);
    // Still stored as it was, for the user whose key can read it.
    qputenv("VANTREL_KEY_FILE", ownKey);
    // load() can rewrite the file, as it does for a hand-typed password, so this shows that the
    // failed load left the sealed value alone.
    QCOMPARE(MailSettings::load().Password, QString("s3cret!"));
}

void TestFeedbackMail::badSettingsAreRefused_data()
{
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("value");
    QTest::newRow("recipient with a second header") << "Recipient" << "a@example.com>\r\nRCPT TO:<b@example.com";
    QTest::newRow("sender list") << "Sender" << "a@example.com,b@example.com";
    QTest::newRow("host with a path") << "Host" << "example.com/../x?y";
    // Ports have 16 bits, so 65535 is the highest.
    QTest::newRow("port out of range") << "Port" << "70000";
}

void TestFeedbackMail::badSettingsAreRefused()
{
    QFETCH(QString, key);
    QFETCH(QString, value);
    // The settings start out complete and each row spoils one field, here by calling send()
    // directly, without a delivery object.
    MailSettings s = settingsFor(25);
    if (key == "Recipient")
        s.Recipient = value;
    else if (key == "Sender")
        s.Sender = value;
    else if (key == "Host")
        s.Host = value;
    else
        s.Port = value.toInt();
    const QString error = FeedbackMail::send(s, "x");
    QVERIFY(!error.isEmpty());
}

// No GUI is needed, but the application object is: the signal spies wait in its event loop.
QTEST_GUILESS_MAIN(TestFeedbackMail)
#include "tst_feedbackmail.moc"
