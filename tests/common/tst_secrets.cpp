/*
 * Tests the password hashes and the SecretBox encryption of stored secrets. SecretBox finds its
 * key file through an environment variable, which is pointed at a temporary folder before the
 * first test. Two tests redirect it to other paths and put the earlier value back at the end, so
 * the tests after them use the shared key again. The rest is round trips, altered data, many
 * threads creating the key at once and key files that can't be used.
 */
#include <atomic>
#include <thread>
#include <vector>

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

#include "common/passwordhash.h"
#include "common/secretbox.h"

class TestSecrets : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void hashRoundTrip_data();
    void hashRoundTrip();
    void plainStoredValueIsAcceptedOnce();
    void saltMakesEachHashDifferent();
    void tamperedHashFails();
    void secretRoundTrip();
    void secretKeyFileIsPrivate();
    void tamperedSecretIsRefused();
    void keyIsCreatedOnceByConcurrentStarts();
    void unusableKeyFileIsNeverReplaced_data();
    void unusableKeyFileIsNeverReplaced();

private:
    QTemporaryDir m_dir;
};

void TestSecrets::initTestCase()
{
    // The subfolder doesn't exist yet, so the first call that needs the key also has to create the
    // folder.
    qputenv("VANTREL_KEY_FILE", QFile::encodeName(m_dir.filePath("key/settings.key")));
}

void TestSecrets::hashRoundTrip_data()
{
    QTest::addColumn<QString>("password");
    QTest::addColumn<QString>("attempt");
    QTest::addColumn<bool>("matches");
    // Matching is exact: case and a trailing blank both count, and an empty password is a valid
    // one that only an empty attempt matches.
    QTest::newRow("same") << "secret" << "secret" << true;
    QTest::newRow("other case") << "secret" << "SECRET" << false;
    QTest::newRow("padded") << "secret" << "secret " << false;
    QTest::newRow("empty password") << "" << "" << true;
    QTest::newRow("empty attempt") << "x" << "" << false;
    QTest::newRow("chinese") << "密码123" << "密码123" << true;
}

void TestSecrets::hashRoundTrip()
{
    QFETCH(QString, password);
    QFETCH(QString, attempt);
    QFETCH(bool, matches);
    const QString stored = MakePasswordHash(password);
    QVERIFY(isPasswordHash(stored));
    const PasswordCheck check = CheckPasswordHash(attempt, stored);
    QCOMPARE(check.matches, matches);
    // A hash just made is up to date, so no renewal is asked for even when the attempt is wrong.
    QVERIFY(!check.needsRehash);
}

void TestSecrets::plainStoredValueIsAcceptedOnce()
{
    // A stored value that isn't a hash is compared as plain text. A match then asks for a rehash,
    // so that the caller can replace the value; a mismatch must not ask for it.
    PasswordCheck check = CheckPasswordHash("old", "old");
    QVERIFY(check.matches);
    QVERIFY(check.needsRehash);
    check = CheckPasswordHash("OLD", "old");
    QVERIFY(!check.matches);
    QVERIFY(!check.needsRehash);
    QVERIFY(CheckPasswordHash("", "").matches);
    QVERIFY(!CheckPasswordHash("x", "").matches);
}

void TestSecrets::saltMakesEachHashDifferent()
{
    // The salt differs on each call, so two hashes of one password can't be compared as text;
    // CheckPasswordHash has to do it.
    QVERIFY(MakePasswordHash("same") != MakePasswordHash("same"));
}

void TestSecrets::tamperedHashFails()
{
    QString stored = MakePasswordHash("pw");
    QVERIFY(!CheckPasswordHash("pw", stored.left(stored.size() - 4) + "AAA=").matches);
    // These carry the hash prefix but no usable fields after it, and must simply not match.
    QVERIFY(!CheckPasswordHash("pw", "pbkdf2-sha256$x$y$z").matches);
    QVERIFY(!CheckPasswordHash("pw", "pbkdf2-sha256$").matches);
}

void TestSecrets::secretRoundTrip()
{
    const auto stored = SecretBox::protect("服务器密码 pw!");
    QVERIFY(stored.has_value());
    QVERIFY(SecretBox::isProtected(*stored));
    QVERIFY(!stored->contains("pw!"));
    QCOMPARE(SecretBox::unprotect(*stored).value_or(QString()), QString("服务器密码 pw!"));
    // Empty text stays empty and counts as success; the "x" would show up if no value came back.
    QCOMPARE(SecretBox::protect("").value_or("x"), QString());
    QVERIFY(!SecretBox::unprotect("plain").has_value());
}

void TestSecrets::secretKeyFileIsPrivate()
{
    // Protecting something first makes sure that the key file exists, even when this test is run
    // alone.
    QVERIFY(SecretBox::protect("x").has_value());
    const QFileInfo key(SecretBox::keyFilePath());
    QVERIFY(key.exists());
    // The mask picks out the read and write bits of group and others, and none may be set. The
    // owner's rights are not looked at.
    QCOMPARE(key.permissions() & (QFile::ReadGroup | QFile::ReadOther | QFile::WriteGroup | QFile::WriteOther),
             QFile::Permissions());
}

void TestSecrets::tamperedSecretIsRefused()
{
    const QString stored = *SecretBox::protect("abc");
    QByteArray blob = QByteArray::fromBase64(stored.mid(SecretBox::Marker.size()).toLatin1());
    // Flips the lowest bit of one byte at a time and encodes the result as valid Base64 again.
    // Each position must lead to a refusal, so no part of the stored data may be left out of the
    // integrity check.
    for (int i = 0; i < blob.size(); ++i) {
        QByteArray changed = blob;
        changed[i] = char(changed[i] ^ 0x01);
        QVERIFY(!SecretBox::unprotect(SecretBox::Marker + QString::fromLatin1(changed.toBase64())).has_value());
    }
}

// Programs started together all create the key at once: every one of them
// must end up with the same key, so that what each stored stays readable.
void TestSecrets::keyIsCreatedOnceByConcurrentStarts()
{
    const QByteArray previous = qgetenv("VANTREL_KEY_FILE");
    for (int round = 0; round < 5; ++round) {
        // A new folder for each round, so the key is missing again and the threads have to compete
        // to create it. The variable is changed only while none of them is running.
        qputenv("VANTREL_KEY_FILE", QFile::encodeName(m_dir.filePath(QStringLiteral("race%1/settings.key").arg(round))));
        constexpr int Starts = 8;
        std::atomic<int> ready{0};
        std::vector<QString> stored(Starts);
        std::vector<std::thread> threads;
        for (int i = 0; i < Starts; ++i) {
            threads.emplace_back([&, i] {
                ++ready;
                // Each thread waits here until all eight have started, so that the calls to
                // protect begin as close together as possible.
                while (ready.load() < Starts)
                    std::this_thread::yield();
                // The vector already has its full size and each thread writes its own element, so
                // no lock is needed.
                stored[i] = SecretBox::protect(QStringLiteral("密码%1").arg(i)).value_or(QString());
            });
        }
        for (std::thread &t : threads)
            t.join();
        // Runs after all threads have ended and reads with the key now in the file. A thread that
        // had used another key, or had failed, would not give its text back.
        for (int i = 0; i < Starts; ++i)
            QCOMPARE(SecretBox::unprotect(stored[i]).value_or(QString()), QStringLiteral("密码%1").arg(i));
        // Nothing left behind beside the key.
        QCOMPARE(QDir(QFileInfo(SecretBox::keyFilePath()).absolutePath()).entryList(QDir::Files).size(), 1);
    }
    qputenv("VANTREL_KEY_FILE", previous);
}

void TestSecrets::unusableKeyFileIsNeverReplaced_data()
{
    QTest::addColumn<QByteArray>("content"); // empty: a folder stands where the file should be
    QTest::newRow("not a key") << QByteArray("dGhpcyBpcyBub3QgYSBrZXk=\n");
    // One line break rather than no bytes, since empty content selects the folder case.
    QTest::newRow("empty file") << QByteArray("\n");
    QTest::newRow("cannot be read") << QByteArray();
}

void TestSecrets::unusableKeyFileIsNeverReplaced()
{
    QFETCH(QByteArray, content);
    const QByteArray previous = qgetenv("VANTREL_KEY_FILE");
    // The row name is part of the path, so no row finds the leftovers of another.
    const QString path = m_dir.filePath(QStringLiteral("broken-%1/settings.key").arg(QTest::currentDataTag()));
    qputenv("VANTREL_KEY_FILE", QFile::encodeName(path));
    QVERIFY(QDir().mkpath(QFileInfo(path).absolutePath()));
    if (content.isEmpty()) {
        // A folder under the key's name can't be read as a file, whatever rights the user has.
        QVERIFY(QDir().mkpath(path));
    } else {
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(content);
        f.close();
    }

    // Protecting must fail instead of making a new key, because secrets stored under the old key
    // could then never be read again.
    QVERIFY(!SecretBox::protect("new secret").has_value());
    const QString problem = SecretBox::keyProblem();
    QVERIFY2(problem.contains(path), qPrintable(problem));
    if (content.isEmpty()) {
        QVERIFY(QFileInfo(path).isDir());
    } else {
        QFile f(path);
        QVERIFY(f.open(QIODevice::ReadOnly));
        QCOMPARE(f.readAll(), content);
    }
    qputenv("VANTREL_KEY_FILE", previous);
    // With the earlier path back in place the problem is gone, so keyProblem must not hold on to
    // the last failure.
    QVERIFY(SecretBox::keyProblem().isEmpty());
}

QTEST_GUILESS_MAIN(TestSecrets)
#include "tst_secrets.moc"
