/*
 * Passwords written by ServerConfig must be sealed in the IniFile and come back readable, while
 * older unsealed forms still load. Each test fills an IniFile in memory and compares what
 * ServerConfig::read returns. Only the key lives on disk, at the path in VANTREL_KEY_FILE inside a
 * temporary directory shared by the tests. The last test points that variable at its own key file,
 * damages it and puts the earlier path back.
 */
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include "common/inifile.h"
#include "common/secretbox.h"
#include "data/dberror.h"
#include "data/serverconfig.h"
#include "data/serverlogin.h"

class TestServerConfig : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void defaults();
    void protectedRoundTrip();
    void olderFormsAreRead();
    void unusableKeyKeepsStoredPasswords();

private:
    QTemporaryDir m_dir;
};

void TestServerConfig::initTestCase()
{
    // Qt Test runs this before the other slots, so the path is in place before a password is
    // sealed.
    qputenv("VANTREL_KEY_FILE", QFile::encodeName(m_dir.filePath("settings.key")));
}

void TestServerConfig::defaults()
{
    IniFile ini;
    // The ini is empty, so the values are defaults; the second argument comes back as WEBURL.
    const ServerConfig c = ServerConfig::read(ini, "lookup.example");
    QCOMPARE(c.LinkFlag, 1);
    QCOMPARE(c.ServerIP, QString());
    QCOMPARE(c.ServerPort, QString("5432"));
    QCOMPARE(c.LoginNetName, QString("sa"));
    QCOMPARE(c.WEBURL, QString("lookup.example"));
}

void TestServerConfig::protectedRoundTrip()
{
    IniFile ini;
    ServerConfig c;
    c.ServerIP = "db.local";
    c.PWD = "s3cret";
    c.WanPsw = "wan-pass";
    QVERIFY(c.write(ini));
    QVERIFY(SecretBox::isProtected(ini.readString("Servercfg", "PWD")));
    QVERIFY(!ini.toText().contains("s3cret"));
    QVERIFY(!ini.toText().contains("wan-pass"));
    const ServerConfig back = ServerConfig::read(ini);
    QCOMPARE(back.PWD, QString("s3cret"));
    QCOMPARE(back.WanPsw, QString("wan-pass"));
    QCOMPARE(back.ServerIP, QString("db.local"));
}

void TestServerConfig::olderFormsAreRead()
{
    IniFile ini;
    // PWD is plain text and WanPsw is Base64, neither sealed; the lower-case section and serverip
    // must be found too.
    ini.fromText("[servercfg]\nPWD=plainpw\nWanPsw=" + QByteArray("wanpw").toBase64() + "\nserverip=1.2.3.4\n");
    const ServerConfig c = ServerConfig::read(ini);
    QCOMPARE(c.PWD, QString("plainpw"));
    QCOMPARE(c.WanPsw, QString("wanpw"));
    QCOMPARE(c.ServerIP, QString("1.2.3.4"));
}

// The key file was damaged after the passwords were stored: the operator is
// told instead of a refused login, and nothing stored is overwritten.
void TestServerConfig::unusableKeyKeepsStoredPasswords()
{
    const QByteArray previous = qgetenv("VANTREL_KEY_FILE");
    const QString keyFile = m_dir.filePath("damaged.key");
    qputenv("VANTREL_KEY_FILE", QFile::encodeName(keyFile));
    IniFile ini;
    ServerConfig c;
    c.ServerIP = "db.local";
    c.PWD = "s3cret";
    QVERIFY(c.write(ini));
    const QString sealed = ini.readString("Servercfg", "PWD");
    // With the key intact there is no problem, so the one reported below comes from the damage.
    QVERIFY(ServerConfig::read(ini).keyProblem.isEmpty());

    QFile key(keyFile);
    // WriteOnly truncates, so nothing of the real key remains.
    QVERIFY(key.open(QIODevice::WriteOnly));
    key.write("broken\n");
    key.close();

    const ServerConfig back = ServerConfig::read(ini);
    QVERIFY(back.PWD.isEmpty());
    QVERIFY2(back.keyProblem.contains(keyFile), qPrintable(back.keyProblem));
    try {
        serverLoginFromConfig(back);
        // Reached only if no exception came; the DbError must carry the same text as keyProblem.
        QFAIL("connected with a password that could not be read");
    } catch (const DbError &e) {
        QCOMPARE(e.message(), back.keyProblem);
    }
    // Saving again does not replace the key nor the stored password.
    ServerConfig changed = back;
    changed.PWD = "new";
    QVERIFY(!changed.write(ini));
    QCOMPARE(ini.readString("Servercfg", "PWD"), sealed);
    QVERIFY(key.open(QIODevice::ReadOnly));
    QCOMPARE(key.readAll(), QByteArray("broken\n"));
    qputenv("VANTREL_KEY_FILE", previous);
}

QTEST_GUILESS_MAIN(TestServerConfig)
#include "tst_serverconfig.moc"
