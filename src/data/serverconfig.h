#pragma once

#include <QString>

class IniFile;

// Section Servercfg of the settings file: where the server of the networked
// mode is and how to log in. The two passwords are stored encrypted
// (SecretBox); values from older files are still read: PWD as plain text,
// WanPsw as Base64 of the text.
struct ServerConfig
{
    static inline const QString Section = QStringLiteral("Servercfg");
    static constexpr int DefaultPort = 5432; // PostgreSQL's port

    int LinkFlag = 1;       // 1: ServerIP; anything else: look the address up
    QString ServerIP;       // empty when missing (the dialog shows 127.0.0.1)
    QString ServerPort = QString::number(DefaultPort);
    QString LoginNetName = QStringLiteral("sa");
    QString PWD;            // plain text in memory only
    QString WEBURL;         // host (and path) of the address-lookup service
    QString WanUser;
    QString WanPsw;         // plain text in memory only
    // Set by read() when a stored password could not be decrypted because
    // the key file is unusable: what the operator must be told.
    QString keyProblem;

    // Reads with the connections' defaults; WEBURL defaults to 'lookupHost'.
    static ServerConfig read(const IniFile &ini, const QString &lookupHost = QString());
    // Writes every key, the passwords encrypted. False when no key for the
    // encryption could be made (nothing is then written in the clear).
    bool write(IniFile &ini) const;

    static QString decodePWD(const QString &stored);
    static QString decodeWanPsw(const QString &stored);
};
