#include "common/secretbox.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStandardPaths>

#include <openssl/evp.h>
#include <openssl/rand.h>

namespace SecretBox {

namespace {

constexpr int KeyBytes = 32;
constexpr int NonceBytes = 12;
constexpr int TagBytes = 16;

QByteArray readKey()
{
    QFile file(keyFilePath());
    if (!file.open(QIODevice::ReadOnly))
        return QByteArray();
    const QByteArray key = QByteArray::fromBase64(file.readAll().trimmed());
    return key.size() == KeyBytes ? key : QByteArray();
}

QByteArray keyForWriting()
{
    QByteArray key = readKey();
    if (!key.isEmpty())
        return key;
    key.resize(KeyBytes);
    if (RAND_bytes(reinterpret_cast<unsigned char *>(key.data()), KeyBytes) != 1)
        return QByteArray();
    const QString path = keyFilePath();
    QDir().mkpath(QFileInfo(path).absolutePath());
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return QByteArray();
    file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    file.write(key.toBase64());
    if (!file.commit())
        return QByteArray();
    QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    return key;
}

} // namespace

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

bool isProtected(const QString &stored)
{
    return stored.startsWith(Marker);
}

std::optional<QString> protect(const QString &plain)
{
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
    bool ok = ctx && EVP_EncryptInit_ex(ctx, EVP_aes_256_gcm(), nullptr, nullptr, nullptr) == 1
        && EVP_CIPHER_CTX_ctrl(ctx, EVP_CTRL_GCM_SET_IVLEN, NonceBytes, nullptr) == 1
        && EVP_EncryptInit_ex(ctx, nullptr, nullptr, reinterpret_cast<const unsigned char *>(key.constData()),
                              reinterpret_cast<const unsigned char *>(nonce.constData()))
            == 1
        && EVP_EncryptUpdate(ctx, reinterpret_cast<unsigned char *>(cipher.data()), &len,
                             reinterpret_cast<const unsigned char *>(input.constData()), int(input.size()))
            == 1;
    int finalLen = 0;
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
    if (blob.size() < NonceBytes + TagBytes)
        return std::nullopt;
    const QByteArray key = readKey();
    if (key.isEmpty())
        return std::nullopt;
    const QByteArray nonce = blob.left(NonceBytes);
    QByteArray tag = blob.right(TagBytes);
    const QByteArray cipher = blob.mid(NonceBytes, blob.size() - NonceBytes - TagBytes);
    QByteArray plain(cipher.size(), Qt::Uninitialized);

    EVP_CIPHER_CTX *ctx = EVP_CIPHER_CTX_new();
    int len = 0;
    int finalLen = 0;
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
