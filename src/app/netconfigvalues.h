#pragma once

#include <QString>

class IniFile;

// The values of the server configuration dialog and its rules: which view
// a settings file opens in, what must be filled in before saving, and how
// section Servercfg is written (passwords protected, never in the clear).
struct NetConfigValues
{
    enum class View { Lan, Wan };
    enum class Field { None, ServerIP, ServerPort, LoginNetName, WanUser, WanPsw };

    struct Problem
    {
        Field field = Field::None;
        QString message;
        bool isNone() const { return field == Field::None; }
    };

    View view = View::Lan;
    QString ServerIP;
    QString ServerPort;
    QString LoginNetName;
    QString PWD;
    QString WanUser;
    QString WanPsw;

    // Section Servercfg as the dialog shows it. LinkFlag 1: the LAN view with
    // the address (default 127.0.0.1); 2: the lookup view with the account;
    // anything else: the LAN view with an empty address. A missing PWD gives
    // 'defaultServerPassword'.
    static NetConfigValues load(const IniFile &ini, const QString &defaultServerPassword);

    // The first input of the chosen view that cannot be saved.
    Problem validate() const;

    // Writes the keys of the chosen view (trimmed) into the file of 'ini'
    // and saves it; the other view's keys keep their values. Returns the
    // error text, empty on success.
    QString save(IniFile &ini) const;
};
