// The server address lookup of the networked mode against a small HTTP
// server inside the test, and what the connection makes of its answers.
#include <memory>

#include <QFile>
#include <QStringEncoder>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>

#include "app/accountsets.h"
#include "common/inifile.h"
#include "data/addresslookup.h"
#include "data/dberror.h"
#include "data/programvars.h"
#include "data/tdm.h"
#include "data/waitindicator.h"
#include "support/scriptedprompter.h"
#include "support/testdb.h"

namespace {

// Answers every POST with 'status' and 'body' and keeps the last request.
class FakeLookupServer
{
public:
    // The body and status have to be set before the lookup runs, as they are read when the answer
    // is sent.
    QByteArray body;
    int status = 200;
    QByteArray lastRequest;
    int requests = 0;

    FakeLookupServer()
    {
        // Port 0 lets the system pick a free port, so tests running side by side do not collide;
        // webUrl() reports the one chosen.
        m_server.listen(QHostAddress::LocalHost, 0);
        QObject::connect(&m_server, &QTcpServer::newConnection, [this] {
            // One signal can stand for several waiting connections, so all of them are taken.
            while (QTcpSocket *socket = m_server.nextPendingConnection())
                serve(socket);
        });
    }

    QString webUrl() const { return QStringLiteral("127.0.0.1:%1").arg(m_server.serverPort()); }

private:
    // Collects a request until its head and its announced body are complete, then records it,
    // answers and closes. Each socket deletes itself once disconnected.
    void serve(QTcpSocket *socket)
    {
        // TCP may deliver a request in pieces, so they are gathered in one buffer per connection.
        // The lambda shares its ownership and keeps it alive between signals.
        auto received = std::make_shared<QByteArray>();
        QObject::connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
        QObject::connect(socket, &QTcpSocket::readyRead, socket, [this, socket, received] {
            received->append(socket->readAll());
            const qsizetype headEnd = received->indexOf("\r\n\r\n");
            if (headEnd < 0)
                return;
            qsizetype length = 0;
            for (const QByteArray &line : received->left(headEnd).split('\n')) {
                // The prefix has 15 characters. Splitting at '\n' leaves a '\r' at the end of the
                // line, which trimmed() removes before the number is read.
                if (line.toLower().startsWith("content-length:"))
                    length = line.mid(15).trimmed().toLongLong();
            }
            // The 4 stands for the blank line "\r\n\r\n" behind the head. With the head ending at
            // 100 and a body of 6 bytes, nothing is answered before 110 bytes are there.
            if (received->size() < headEnd + 4 + length)
                return;
            lastRequest = *received;
            ++requests;
            socket->write("HTTP/1.1 " + QByteArray::number(status) + " Answer\r\nContent-Type: text/plain\r\n"
                          + "Content-Length: " + QByteArray::number(body.size()) + "\r\nConnection: close\r\n\r\n"
                          + body);
            // Bytes still waiting to be written are sent before the connection closes.
            socket->disconnectFromHost();
        });
    }

    QTcpServer m_server;
};

// A port on which nothing listens.
int closedPort()
{
    // Listens briefly to obtain a free port number and gives it up again, so that connecting to it
    // is refused.
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    const int port = probe.serverPort();
    probe.close();
    return port;
}

// Records the waiting texts and counts begin() against end(); 'open' is back at 0 when each
// begin() has had its end().
class RecordingWait final : public WaitIndicator
{
public:
    QStringList texts;
    int open = 0;
    void begin(const QString &text) override
    {
        texts << text;
        ++open;
    }
    void end() override { --open; }
};

} // namespace

class TestAddressLookup : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();

    void replies_data();
    void replies();
    void requestIsEncoded();
    void noServer();
    void notConfigured();

    void connectionAfterLookup_data();
    void connectionAfterLookup();
    void connectionUsesLookedUpAddress_data();
    void connectionUsesLookedUpAddress();
};

void TestAddressLookup::initTestCase()
{
    // The fake server is local; a proxy from the environment must not intervene.
    for (const char *name : {"http_proxy", "HTTP_PROXY", "https_proxy", "HTTPS_PROXY", "all_proxy", "ALL_PROXY"})
        qunsetenv(name);
}

void TestAddressLookup::replies_data()
{
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<int>("status");
    QTest::addColumn<int>("outcome");
    QTest::addColumn<QString>("address");
    // Only a part of the message is given, and an empty one matches whatever comes.
    QTest::addColumn<QString>("message");

    const int address = int(AddressLookup::Status::Address);
    const int refused = int(AddressLookup::Status::Refused);
    const int failed = int(AddressLookup::Status::Failed);
    QStringEncoder gbk("GB18030");

    QTest::newRow("address with a line break") << QByteArray("10.1.2.3\r\n") << 200 << address << "10.1.2.3" << "";
    QTest::newRow("address alone") << QByteArray("192.168.1.10") << 200 << address << "192.168.1.10" << "";
    // The server's own wording is not passed on; each known reply has a message of its own for the
    // user.
    QTest::newRow("unknown user") << QString("用户名不存在").toUtf8() << 200 << refused << ""
                                  << "您的Quelvo用户名或密码不正确";
    QTest::newRow("account stopped, line break") << QString("用户已停用\n").toUtf8() << 200 << refused << ""
                                                 << "您的Quelvo帐户已停用";
    QTest::newRow("account expired") << QString("帐户失效").toUtf8() << 200 << refused << ""
                                     << "您的Quelvo帐户已失效或余额不足";
    // The same reply as in the row before, but in bytes that are not valid UTF-8. It must still be
    // recognised.
    QTest::newRow("account expired, GB18030") << QByteArray(gbk.encode(QString("帐户失效"))) << 200 << refused
                                              << "" << "您的Quelvo帐户已失效或余额不足";
    // An answer that makes no sense counts as refused; Failed is kept for the cases where no
    // usable HTTP answer arrived.
    QTest::newRow("any other text") << QByteArray("<html>maintenance</html>") << 200 << refused << ""
                                    << "返回服务器信息错误";
    QTest::newRow("address starting with 0") << QByteArray("0.1.2.3") << 200 << refused << ""
                                             << "返回服务器信息错误";
    QTest::newRow("empty answer") << QByteArray() << 200 << refused << "" << "返回服务器信息错误";
    // The body would be a good address, but the HTTP status decides first and the body is not
    // used.
    QTest::newRow("HTTP error") << QByteArray("10.1.2.3") << 500 << failed << "" << "HTTP 500";
}

void TestAddressLookup::replies()
{
    QFETCH(QByteArray, body);
    QFETCH(int, status);
    QFETCH(int, outcome);
    QFETCH(QString, address);
    QFETCH(QString, message);
    FakeLookupServer server;
    server.body = body;
    server.status = status;
    // The fake server runs in this same thread, so it can only answer because lookup() keeps
    // events running while it waits.
    const AddressLookup::Result r = AddressLookup::lookup({server.webUrl(), "shop", "secret", 5000});
    QCOMPARE(int(r.status), outcome);
    QCOMPARE(r.address, address);
    QVERIFY2(r.message.contains(message), qPrintable(r.message));
    // One lookup sends one request; neither a refusal nor an HTTP error is tried again.
    QCOMPARE(server.requests, 1);
}

void TestAddressLookup::requestIsEncoded()
{
    FakeLookupServer server;
    server.body = "10.0.0.1";
    // The blanks around the user name are to be cut off, while the one inside stays and becomes
    // %20.
    const AddressLookup::Result r = AddressLookup::lookup({server.webUrl(), " 张 三&x=1 ", "p&w=1 %+", 5000});
    QCOMPARE(int(r.status), int(AddressLookup::Status::Address));
    const QByteArray request = server.lastRequest;
    QVERIFY2(request.startsWith("POST /Ipnexa/getip.asp?strUserName=%E5%BC%A0%20%E4%B8%89%26x%3D1 HTTP/1.1\r\n"),
             request.constData());
    QVERIFY(request.contains("\r\nContent-Type: application/x-www-form-urlencoded\r\n"));
    // The password travels in the body, not in the address. Its '&' would otherwise start a new
    // field, and a bare '+' would be read as a blank.
    QVERIFY(request.endsWith("\r\n\r\nstrUserPsw=p%26w%3D1%20%25%2B"));
}

void TestAddressLookup::noServer()
{
    const AddressLookup::Result r =
        AddressLookup::lookup({QStringLiteral("127.0.0.1:%1").arg(closedPort()), "shop", "secret", 5000});
    QCOMPARE(int(r.status), int(AddressLookup::Status::Failed));
    // The wording is left open here; there just has to be some text to show.
    QVERIFY(!r.message.isEmpty());
}

void TestAddressLookup::notConfigured()
{
    // A host made up of blanks counts as not set, and the message must name the key to fill in.
    const AddressLookup::Result r = AddressLookup::lookup({"  ", "shop", "secret", 5000});
    QCOMPARE(int(r.status), int(AddressLookup::Status::NotConfigured));
    QVERIFY(r.message.contains("WEBURL"));
}

// The file name is appended directly, so 'folder' must end with a separator. A failing QVERIFY
// returns from this helper only: the test is marked as failed but runs on.
static void writeServerConfig(const QString &folder, const QList<QPair<QString, QString>> &keys)
{
    IniFile ini(folder + "SysSet.ini");
    for (const auto &kv : keys)
        ini.writeString("Servercfg", kv.first, kv.second);
    QVERIFY(ini.save());
}

void TestAddressLookup::connectionAfterLookup_data()
{
    QTest::addColumn<int>("linkFlag");
    QTest::addColumn<bool>("withLookupHost");
    QTest::addColumn<QByteArray>("reply");
    QTest::addColumn<QString>("expected");

    // The reason from the lookup follows on a second line below the general text.
    const QString remote = Tdm::RemoteServerFailedText + '\n';
    QTest::newRow("unknown user") << 2 << true << QString("用户名不存在").toUtf8()
                                  << remote + "您的Quelvo用户名或密码不正确";
    QTest::newRow("account stopped") << 2 << true << QString("用户已停用").toUtf8() << remote + "您的Quelvo帐户已停用";
    QTest::newRow("account expired") << 2 << true << QString("帐户失效").toUtf8()
                                     << remote + "您的Quelvo帐户已失效或余额不足";
    QTest::newRow("other answer") << 2 << true << QByteArray("?") << remote + "返回服务器信息错误";
    QTest::newRow("any flag but 1 looks up") << 7 << true << QByteArray("?") << remote + "返回服务器信息错误";
    QTest::newRow("lookup host not configured")
        << 2 << false << QByteArray() << remote + "未配置服务器地址查询服务（WEBURL），请正确配置服务器信息。";
    // The test writes no key for a fixed address, so flag 1 finds none. It fails with its own
    // message although a lookup host is configured.
    QTest::newRow("fixed address empty") << 1 << true << QByteArray() << remote + "没有设置服务器地址。";
}

// A failed lookup is reported once and no connection is tried with a made-up address.
void TestAddressLookup::connectionAfterLookup()
{
    QFETCH(int, linkFlag);
    QFETCH(bool, withLookupHost);
    QFETCH(QByteArray, reply);
    QFETCH(QString, expected);
    TestDb::ProgramFolder folder;
    FakeLookupServer server;
    server.body = reply;
    writeServerConfig(folder.path(), {{"LinkFlag", QString::number(linkFlag)},
                                      {"ServerPort", QString::number(closedPort())},
                                      {"WEBURL", withLookupHost ? server.webUrl() : QString()},
                                      {"WanUser", "shop"},
                                      {"WanPsw", QString(QByteArray("secret").toBase64())}});
    // The data module takes these global variables as its input, so they are set before
    // DataModuleCreate() runs.
    vars().DBType = 929;
    vars().CurDBName = "shop2024";
    ScriptedPrompter prompter;
    RecordingWait wait;
    // 'wait' is a local object, while the indicator is set globally.
    WaitIndicator *previous = setWaitIndicator(&wait);
    Tdm tdm;
    const Tdm::CreateResult result = tdm.DataModuleCreate();
    // Put back before the first check: a failing QCOMPARE leaves the function at once, and the
    // global pointer would then refer to a destroyed object.
    setWaitIndicator(previous);

    QCOMPARE(result, Tdm::CreateResult::NetworkedFailed);
    // Exactly one message, so the failure is not reported a second time further up.
    QCOMPARE(prompter.shown.size(), 1);
    QCOMPARE(prompter.shown[0].text, expected);
    QCOMPARE(prompter.shown[0].caption, QString("错误提示"));
    QVERIFY(!tdm.isConnected());
    QCOMPARE(wait.texts, QStringList{Tdm::PreparingLoginText});
    // The waiting display must be closed on the failure path too.
    QCOMPARE(wait.open, 0);
    // The rows with a fixed address or without a lookup host send no request that could be
    // examined.
    if (linkFlag != 1 && withLookupHost) {
        QCOMPARE(server.requests, 1);
        // The settings file holds the password as Base64, and the request must carry it decoded.
        QVERIFY(server.lastRequest.endsWith("strUserPsw=secret"));
    }
}

void TestAddressLookup::connectionUsesLookedUpAddress_data()
{
    QTest::addColumn<bool>("chooser");
    QTest::newRow("data module") << false;
    // The account-set chooser finds the server the same way.
    QTest::newRow("account-set chooser") << true;
}

void TestAddressLookup::connectionUsesLookedUpAddress()
{
    QFETCH(bool, chooser);
    TestDb::ProgramFolder folder;
    FakeLookupServer server;
    server.body = "127.0.0.1\r\n";
    // The lookup succeeds but nothing listens at this port. The connection is refused, and its
    // error text shows which address was tried.
    const int port = closedPort();
    writeServerConfig(folder.path(), {{"LinkFlag", "2"},
                                      {"ServerPort", QString::number(port)},
                                      {"WEBURL", server.webUrl()},
                                      {"WanUser", "shop"}});
    vars().DBType = 929;
    vars().CurDBName = "shop2024";
    ScriptedPrompter prompter;
    QString text;
    if (chooser) {
        AccountSetCatalogue catalogue(929);
        // The chooser reports by throwing, whereas the data module shows its message through the
        // prompter; both ways end in 'text'. If open() did not throw, 'text' would stay empty and
        // the last check would fail.
        try {
            catalogue.open();
        } catch (const DbError &e) {
            text = e.message();
        }
        QVERIFY(!catalogue.isOpen());
    } else {
        Tdm tdm;
        QCOMPARE(tdm.DataModuleCreate(), Tdm::CreateResult::NetworkedFailed);
        QCOMPARE(prompter.shown.size(), 1);
        text = prompter.shown[0].text;
        QVERIFY2(text.startsWith(Tdm::RemoteServerFailedText + '\n'), qPrintable(text));
    }
    // Both ways ask the lookup server exactly once.
    QCOMPARE(server.requests, 1);
    // The refusal names the address as received, without its line break.
    QVERIFY2(text.contains("\"127.0.0.1\"") && text.contains(QString::number(port)), qPrintable(text));
}

QTEST_GUILESS_MAIN(TestAddressLookup)
#include "tst_addresslookup.moc"
