#pragma once

#include <QString>

// Stored form of operator passwords, recovery answers and account-set
// passwords: "pbkdf2-sha256$<iterations>$<salt>$<hash>" (salt and hash in
// Base64). Older rows hold the plain text; they are accepted and should then
// be rewritten in the stored form.
QString MakePasswordHash(const QString &plain);

struct PasswordCheck
{
    bool matches = false;
    // True when the stored value was plain text (or weaker than today's
    // form) and the caller should store MakePasswordHash(plain) instead.
    bool needsRehash = false;
};

// Compares in constant time. An empty stored value matches only an empty password.
PasswordCheck CheckPasswordHash(const QString &plain, const QString &stored);

bool isPasswordHash(const QString &stored);
