#include <QTemporaryDir>
#include <QTest>

#include "common/inifile.h"
#include "common/secretbox.h"
#include "data/serverconfig.h"

class TestServerConfig : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void defaults();
    void protectedRoundTrip();
    void olderFormsAreRead();

private:
    QTemporaryDir m_dir;
};

void TestServerConfig::initTestCase()
{
    qputenv("VANTREL_KEY_FILE", QFile::encodeName(m_dir.filePath("settings.key")));
}

void TestServerConfig::defaults()
{
    IniFile ini;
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
    ini.fromText("[servercfg]\nPWD=plainpw\nWanPsw=" + QByteArray("wanpw").toBase64() + "\nserverip=1.2.3.4\n");
    const ServerConfig c = ServerConfig::read(ini);
    QCOMPARE(c.PWD, QString("plainpw"));
    QCOMPARE(c.WanPsw, QString("wanpw"));
    QCOMPARE(c.ServerIP, QString("1.2.3.4"));
}

QTEST_GUILESS_MAIN(TestServerConfig)
#include "tst_serverconfig.moc"
