#pragma once

#include <QSqlDatabase>
#include <QString>

// Names of account sets, checked before they become file names.
namespace AccountSetNames {

// Width of MultiDBTable.DBName.
constexpr int MaxNameLength = 50;
constexpr int MaxNoteLength = 255;

// The template (demonstration) set, with or without extension, in any case.
bool isDemoSetName(const QString &name);
// True when data/ holds <name>.db in any letter case (the template and the
// catalogue included), so that no two sets differ only in case.
bool setFileExists(const QString &name);

} // namespace AccountSetNames

// The catalogue of account sets (MultiDBTable) on its own connection: the
// file data/MultiDB.db in the single-user mode, the server database mutildb
// in the networked mode. The chooser holds one while it is open. Each
// operation tells the operator its outcome through the message procedures.
class AccountSetCatalogue
{
public:
    static inline const QString ConnectionName = QStringLiteral("SelectDBCon");

    // 'serverDatabase' is the server catalogue's name (tests use another).
    explicit AccountSetCatalogue(int dbType, const QString &serverDatabase = defaultServerDatabase());
    ~AccountSetCatalogue();
    AccountSetCatalogue(const AccountSetCatalogue &) = delete;
    AccountSetCatalogue &operator=(const AccountSetCatalogue &) = delete;

    static QString defaultServerDatabase();

    int dbType() const { return m_dbType; }
    bool isNetworked() const;

    // Opens the connection; throws DbError with the text to show. Unknown
    // storage modes open nothing.
    void open();
    void close();
    bool isOpen() const;
    QSqlDatabase database() const;

    // The list shown by the chooser, with the column titles as aliases.
    static QString listSql();

    // Enters the catalogue row of the default set when its file exists and
    // the catalogue has no row for it (a fresh installation), with the
    // default set password. Single-user mode only; false when nothing added.
    bool registerDefaultSet();

    // Choosing a set to enter: 'rowCount' rows in the list, 'name' of the
    // current row. Sets CurDBName and returns true when a set was chosen.
    bool enter(int rowCount, const QString &name) const;

    enum class CreateOutcome {
        Refused, // the input was not accepted; the dialog stays open
        Created,
        Failed   // told to the operator; the dialog closes
    };
    // A new set: a copy of the template under the trimmed name, and its row.
    // An empty password gives the default set password.
    CreateOutcome createSet(const QString &name, const QString &note, const QString &password);

    // Asks for confirmation and the set password, then removes the file and
    // the row. True when the set was deleted.
    bool deleteSet(int rowCount, const QString &name);

    // Asks for the old password and the new one twice. True when changed.
    bool changePassword(int rowCount, const QString &name);

    // DBPwd of the row; empty when there is none. Throws DbError.
    QString storedPassword(const QString &name) const;

private:
    void openSqliteCatalogue();
    void openServerCatalogue();
    // Common checks of delete and password change; false after telling why.
    bool checkSelectedFile(int rowCount, const QString &name, const QString &noNameText,
                           const QString &missingText) const;

    int m_dbType;
    QString m_serverDatabase;
};
