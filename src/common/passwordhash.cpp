/*
 * Makes and checks salted PBKDF2 password hashes with OpenSSL. Each stored hash carries its own
 * iteration count and salt, so a check repeats the derivation with those values and compares the
 * results. Values without the prefix are compared as plain text. CheckPasswordHash stores nothing
 * itself; the caller acts on needsRehash.
 */
#include "common/passwordhash.h"

#include <QByteArray>
#include <QStringList>

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/rand.h>

namespace {

const QString Prefix = QStringLiteral("pbkdf2-sha256");
// Raising this keeps older hashes valid: they are checked with their own count and then reported
// for a rehash.
constexpr int Iterations = 100000;
constexpr int SaltBytes = 16;
// Must agree with the hashes already stored, since values of different length never compare equal.
constexpr int HashBytes = 32;

QByteArray derive(const QString &plain, const QByteArray &salt, int iterations)
{
    const QByteArray secret = plain.toUtf8();
    QByteArray out(HashBytes, Qt::Uninitialized);
    if (PKCS5_PBKDF2_HMAC(secret.constData(), int(secret.size()),
                          reinterpret_cast<const unsigned char *>(salt.constData()), int(salt.size()),
                          iterations, EVP_sha256(), int(out.size()),
                          reinterpret_cast<unsigned char *>(out.data()))
        != 1)
        return QByteArray();
    return out;
}

bool equalConstantTime(const QByteArray &a, const QByteArray &b)
{
    // CRYPTO_memcmp reads the same number of bytes from both sides, so the lengths must agree
    // first.
    if (a.size() != b.size())
        return false;
    return CRYPTO_memcmp(a.constData(), b.constData(), size_t(a.size())) == 0;
}

} // namespace

bool isPasswordHash(const QString &stored)
{
    return stored.startsWith(Prefix + u'$');
}

QString MakePasswordHash(const QString &plain)
{
    QByteArray salt(SaltBytes, Qt::Uninitialized);
    RAND_bytes(reinterpret_cast<unsigned char *>(salt.data()), SaltBytes);
    const QByteArray hash = derive(plain, salt, Iterations);
    return QStringLiteral("%1$%2$%3$%4")
        .arg(Prefix)
        .arg(Iterations)
        .arg(QString::fromLatin1(salt.toBase64()), QString::fromLatin1(hash.toBase64()));
}

PasswordCheck CheckPasswordHash(const QString &plain, const QString &stored)
{
    PasswordCheck result;
    if (!isPasswordHash(stored)) {
        // An older row: the plain password itself.
        result.matches = equalConstantTime(plain.toUtf8(), stored.toUtf8());
        result.needsRehash = result.matches;
        return result;
    }
    // Base64 has no '$', so a well-formed value splits into exactly four parts.
    const QStringList parts = stored.split(u'$');
    if (parts.size() != 4)
        return result;
    bool ok = false;
    const int iterations = parts[1].toInt(&ok);
    if (!ok || iterations < 1)
        return result;
    const QByteArray salt = QByteArray::fromBase64(parts[2].toLatin1());
    const QByteArray expected = QByteArray::fromBase64(parts[3].toLatin1());
    // derive returns an empty array on failure, which must not match a stored hash that decodes to
    // nothing.
    result.matches = !expected.isEmpty() && equalConstantTime(derive(plain, salt, iterations), expected);
    result.needsRehash = result.matches && iterations < Iterations;
    return result;
}
