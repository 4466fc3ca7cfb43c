/*
 * Encrypts short texts with AES-256-GCM under a key kept in a file of its own, and decrypts them
 * again. protect gets the key through keyForWriting, which creates the file when there is none;
 * unprotect only reads it. The stored form is Marker followed by the Base64 of nonce, cipher text
 * and tag, and both directions rely on that order. The key is read from the file whenever it is
 * needed, so a restored file works without a restart.
 */
#include "common/secretbox.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QStandardPaths>

#include <fcntl.h>
#include <unistd.h>

#include <openssl/evp.h>
#include <openssl/rand.h>

namespace SecretBox {

namespace {

// These lengths fix where unprotect cuts the stored bytes; changing one makes values already saved
// unreadable.
constexpr int KeyBytes = 32;
constexpr int NonceBytes = 12;
constexpr int TagBytes = 16;

// Missing and Unusable stay apart because only Missing allows a new key to be created.
enum class KeyState { Missing, Usable, Unusable };

// Sets 'key' only for Usable, and 'why' only for Unusable when the caller passed one.
KeyState readKey(QByteArray *key, QString *why = nullptr)
{
    const QString path = keyFilePath();
    QFile file(path);
    if (!file.exists())
        return KeyState::Missing;
    if (!file.open(QIODevice::ReadOnly)) {
        if (why)
            *why = file.errorString();
        return KeyState::Unusable;
    }
    const QByteArray decoded = QByteArray::fromBase64(file.readAll().trimmed());
    // fromBase64 skips characters it does not know, so the decoded length is the test that the
    // file holds a key.
    if (decoded.size() != KeyBytes) {
        if (why)
            *why = QStringLiteral("内容不是本程序的密钥");
        return KeyState::Unusable;
    }
    *key = decoded;
    return KeyState::Usable;
}

// Creates the key file exclusively: written completely under a private name,
// then linked to its final name, which fails when another process got there
// first. Every process then uses the key that is in the file.
QByteArray createKey(const QString &path)
{
    QByteArray key(KeyBytes, Qt::Uninitialized);
    if (RAND_bytes(reinterpret_cast<unsigned char *>(key.data()), KeyBytes) != 1)
        return QByteArray();
    QDir().mkpath(QFileInfo(path).absolutePath());
    // Placed in the target's folder, since a hard link cannot cross file systems; the process id
    // and random number keep the name apart from other attempts.
    const QByteArray temp = QFile::encodeName(path) + ".new-" + QByteArray::number(qint64(::getpid())) + '-'
        + QByteArray::number(QRandomGenerator::global()->generate64(), 16);
    // O_EXCL refuses an existing name, and mode 0600 limits the key to its owner from the start.
    const int fd = ::open(temp.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0)
        return QByteArray();
    const QByteArray text = key.toBase64();
    // A short write counts as failure, and fsync comes before link so that the final name does not
    // appear ahead of its content on disk.
    const bool written = ::write(fd, text.constData(), size_t(text.size())) == text.size() && ::fsync(fd) == 0;
    ::close(fd);
    // link fails on an existing name, where rename would replace a key another process may already
    // use.
    const bool linked = written && ::link(temp.constData(), QFile::encodeName(path).constData()) == 0;
    ::unlink(temp.constData());
    if (linked)
        return key;
    QByteArray theirs;
    return readKey(&theirs) == KeyState::Usable ? theirs : QByteArray();
}

QByteArray keyForWriting()
{
    QByteArray key;
    switch (readKey(&key)) {
    case KeyState::Usable:
        return key;
    case KeyState::Unusable:
        // Never replaced: the values stored under it would be lost for good.
        return QByteArray();
    case KeyState::Missing:
        break;
    }
    return createKey(keyFilePath());
}

} // namespace

// VANTREL_KEY_FILE wins as the full path; otherwise the folder is XDG_CONFIG_HOME or, when that is
// unset or empty, .config in the home folder.
QString keyFilePath()
{
    const QString overridden = qEnvironmentVariable("VANTREL_KEY_FILE");
    if (!overridden.isEmpty())
        return overridden;
    QString config = qEnvironmentVariable("XDG_CONFIG_HOME");
    if (config.isEmpty())
        config = QDir::homePath() + QStringLiteral("/.config");
    return config + QStringLiteral("/vantrel/settings.key");
}

QString keyProblem()
{
    QByteArray key;
    QString why;
    // A missing file is not reported, because protect creates one on demand.
    if (readKey(&key, &why) != KeyState::Unusable)
        return QString();
    return QStringLiteral("密钥文件“%1”无法使用（%2）。已保存的密码仍加密保存在设置文件中：请恢复该密钥文件后再试；"
                          "若确已丢失，请删除该文件并重新输入服务器密码。")
        .arg(keyFilePath(), why);
}

bool isProtected(const QString &stored)
{
    return stored.startsWith(Marker);
}

std::optional<QString> protect(const QString &plain)
{
    // Empty text stays empty, without Marker, and needs no key.
    if (plain.isEmpty())
        return QString();
    const QByteArray key = keyForWriting();
    if (key.isEmpty())
        return std::nullopt;

    QByteArray nonce(NonceBytes, Qt::Uninitialized);
    RAND_bytes(reinterpret_cast<unsigned char *>(nonce.data()), NonceBytes);
    const QByteArray input = plain.toUtf8();
    QByteArray cipher(input.size(), Qt::Uninitialized);
    QByteArray tag(TagBytes, Qt::Uninitialized);

    EVP_CIPHER_CTX *ctx = EVP_CIPHER_CTX_new();
    int len = 0;
    // The nonce length must be set after the cipher is chosen and before the nonce itself is
    // given, hence the two init calls.
    bool ok = ctx && EVP_EncryptInit_ex(ctx, EVP_aes_256_gcm(), nullptr, nullptr, nullptr) == 1
        && EVP_CIPHER_CTX_ctrl(ctx, EVP_CTRL_GCM_SET_IVLEN, NonceBytes, nullptr) == 1
        && EVP_EncryptInit_ex(ctx, nullptr, nullptr, reinterpret_cast<const unsigned char *>(key.constData()),
                              reinterpret_cast<const unsigned char *>(nonce.constData()))
            == 1
        && EVP_EncryptUpdate(ctx, reinterpret_cast<unsigned char *>(cipher.data()), &len,
                             reinterpret_cast<const unsigned char *>(input.constData()), int(input.size()))
            == 1;
    int finalLen = 0;
    // The tag can be fetched only after the final step.
    ok = ok && EVP_EncryptFinal_ex(ctx, reinterpret_cast<unsigned char *>(cipher.data()) + len, &finalLen) == 1
        && EVP_CIPHER_CTX_ctrl(ctx, EVP_CTRL_GCM_GET_TAG, TagBytes, tag.data()) == 1;
    EVP_CIPHER_CTX_free(ctx);
    if (!ok)
        return std::nullopt;
    return Marker + QString::fromLatin1((nonce + cipher + tag).toBase64());
}

std::optional<QString> unprotect(const QString &stored)
{
    if (!isProtected(stored))
        return std::nullopt;
    const QByteArray blob = QByteArray::fromBase64(stored.mid(Marker.size()).toLatin1());
    // Exactly 28 bytes is allowed and means an empty cipher text; with fewer, nonce and tag would
    // overlap.
    if (blob.size() < NonceBytes + TagBytes)
        return std::nullopt;
    QByteArray key;
    if (readKey(&key) != KeyState::Usable)
        return std::nullopt;
    const QByteArray nonce = blob.left(NonceBytes);
    QByteArray tag = blob.right(TagBytes);
    // A stored value of 33 bytes leaves 33 - 12 - 16 = 5 bytes of cipher text.
    const QByteArray cipher = blob.mid(NonceBytes, blob.size() - NonceBytes - TagBytes);
    QByteArray plain(cipher.size(), Qt::Uninitialized);

    EVP_CIPHER_CTX *ctx = EVP_CIPHER_CTX_new();
    int len = 0;
    int finalLen = 0;
    // The tag is handed over before the final step, which compares it. Another key or a changed
    // byte makes that step fail, and the bytes already written to 'plain' are then dropped.
    const bool ok = ctx && EVP_DecryptInit_ex(ctx, EVP_aes_256_gcm(), nullptr, nullptr, nullptr) == 1
        && EVP_CIPHER_CTX_ctrl(ctx, EVP_CTRL_GCM_SET_IVLEN, NonceBytes, nullptr) == 1
        && EVP_DecryptInit_ex(ctx, nullptr, nullptr, reinterpret_cast<const unsigned char *>(key.constData()),
                              reinterpret_cast<const unsigned char *>(nonce.constData()))
            == 1
        && EVP_DecryptUpdate(ctx, reinterpret_cast<unsigned char *>(plain.data()), &len,
                             reinterpret_cast<const unsigned char *>(cipher.constData()), int(cipher.size()))
            == 1
        && EVP_CIPHER_CTX_ctrl(ctx, EVP_CTRL_GCM_SET_TAG, TagBytes, tag.data()) == 1
        && EVP_DecryptFinal_ex(ctx, reinterpret_cast<unsigned char *>(plain.data()) + len, &finalLen) == 1;
    EVP_CIPHER_CTX_free(ctx);
    if (!ok)
        return std::nullopt;
    plain.truncate(len + finalLen);
    return QString::fromUtf8(plain);
}

} // namespace SecretBox
