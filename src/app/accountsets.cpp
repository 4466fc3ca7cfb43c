/*
 * Keeps a table of account sets in step with the database files those sets live in. open()
 * connects to an SQLite file or a PostgreSQL database according to the mode, and later queries
 * fetch that connection by name through database(), so open() has to come first. Creating a set
 * copies the template file and then inserts the row; deleting moves the file aside, removes the
 * row and then drops the file, so a failed row change can be undone on disk. enter() records the
 * chosen name in the shared program variables. Database errors are shown or logged, except in
 * open() and storedPassword(), which let DbError pass to the caller.
 */
#include "app/accountsets.h"

#include <QDateTime>
#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include "data/installsettings.h"
#include "data/serverlogin.h"
#include "common/dates.h"
#include "common/inifile.h"
#include "common/messages.h"
#include "common/passwordhash.h"
#include "common/prompter.h"
#include "data/apppaths.h"
#include "data/connection.h"
#include "data/dberror.h"
#include "data/dblog.h"
#include "data/dialect.h"
#include "data/programvars.h"
#include "data/serverconfig.h"
#include "data/tdm.h"

namespace AccountSetNames {

bool isDemoSetName(const QString &name)
{
    const QString n = name.trimmed();
    const QString demo = AppPaths::TemplateSetName;
    return n.compare(demo + AppPaths::DbExtension, Qt::CaseInsensitive) == 0
        || n.compare(demo + QStringLiteral(".MDB"), Qt::CaseInsensitive) == 0;
}

bool setFileExists(const QString &name)
{
    const QString fileName = name.trimmed() + AppPaths::DbExtension;
    // The folder is listed and compared by hand because a plain existence test follows the case
    // rules of the file system. With the extension ".db", the name "Books" thus collides with an
    // existing "books.db" on a case-sensitive disk too. Hidden and system files count as taken
    // names.
    const QStringList files = QDir(AppPaths::dataFolder()).entryList(QDir::Files | QDir::Hidden | QDir::System);
    for (const QString &f : files) {
        if (f.compare(fileName, Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}

} // namespace AccountSetNames

namespace {

const QString SetPasswordCaption = QStringLiteral("账套密码");

// The support address and a full stop are appended, so the text passed in must end where the
// address should begin.
QString vendorMessage(const QString &text)
{
    return text + InstallSettings::supportAddress() + QStringLiteral("。");
}

// An empty optional makes the callers stop without a message or a change. An empty string that is
// present still counts as an entered password and goes on to the checks.
std::optional<QString> askSetPassword(const QString &label)
{
    return prompter().inputText(SetPasswordCaption, label, QString(), true);
}

// Removes an SQLite file together with the journals it may have left, so
// that a later set of the same name does not inherit a stale journal.
void removeJournals(const QString &file)
{
    // A journal that does not exist just makes the removal return false, which is ignored.
    for (const char *suffix : {"-journal", "-wal", "-shm"})
        QFile::remove(file + QLatin1String(suffix));
}

} // namespace

AccountSetCatalogue::AccountSetCatalogue(int dbType, const QString &serverDatabase)
    : m_dbType(dbType)
    , m_serverDatabase(serverDatabase)
{
}

AccountSetCatalogue::~AccountSetCatalogue()
{
    close();
}

QString AccountSetCatalogue::defaultServerDatabase()
{
    // Created unquoted on the server, so PostgreSQL folded it to lower case.
    return AppPaths::ServerCatalogueName.toLower();
}

bool AccountSetCatalogue::isNetworked() const
{
    return m_dbType == DbTypes::Networked;
}

void AccountSetCatalogue::open()
{
    if (m_dbType == DbTypes::SingleUser)
        openSqliteCatalogue();
    else if (m_dbType == DbTypes::Networked)
        openServerCatalogue();
}

void AccountSetCatalogue::openSqliteCatalogue()
{
    const QString file = AppPaths::catalogueFile();
    // Tested before connecting because SQLite by default creates an empty database for a missing
    // path, which would hide the loss of the catalogue until the first query.
    if (!QFileInfo(file).isFile())
        throw DbError(vendorMessage(QStringLiteral("账套管理文件不存在，不能启动应用程序！请您与软件开发商联系")));
    Connections::openSqlite(ConnectionName, file);
}

void AccountSetCatalogue::openServerCatalogue()
{
    // The configuration is read inside the try block too, so a DbError from either step reaches
    // the caller with the same lead text, followed by its own message.
    try {
        const ServerConfig config = ServerConfig::read(IniFile(AppPaths::settingsFile()), Tdm::DefaultLookupHost);
        Connections::openPostgres(ConnectionName, serverLoginFromConfig(config, QStringLiteral("正在登陆Quelvo...")),
                                  m_serverDatabase);
    } catch (const DbError &e) {
        throw DbError(QStringLiteral("连接到远程服务器失败，请点击【确定】按钮，配置服务器信息。") + e.message());
    }
}

void AccountSetCatalogue::close()
{
    Connections::remove(ConnectionName);
}

bool AccountSetCatalogue::isOpen() const
{
    return database().isOpen();
}

QSqlDatabase AccountSetCatalogue::database() const
{
    // Without a registered connection an invalid handle is returned, whose isOpen() is false; this
    // lets isOpen() be called before open() and after close(). The false argument stops Qt from
    // opening a closed connection as a side effect of the lookup.
    return QSqlDatabase::contains(ConnectionName) ? QSqlDatabase::database(ConnectionName, false) : QSqlDatabase();
}

QString AccountSetCatalogue::listSql()
{
    return QStringLiteral("SELECT DBName AS \"账套名称\", DBData AS \"建日时间\", DBNote AS \"账套说明\" "
                          "FROM MultiDBTable ORDER BY DBData, DBName");
}

bool AccountSetCatalogue::registerDefaultSet()
{
    if (m_dbType != DbTypes::SingleUser || !isOpen())
        return false;
    const QString name = AppPaths::DefaultSetName;
    if (!QFileInfo(AppPaths::accountSetFile(name)).isFile())
        return false;
    try {
        const QSqlDatabase db = database();
        // This count makes repeated calls harmless: the first call inserts the row, the next one
        // finds a count of 1 and returns false.
        if (Sql::scalar(db, QStringLiteral("SELECT COUNT(*) FROM MultiDBTable WHERE DBName = ?"), {name}).toInt() > 0)
            return false;
        Sql::exec(db, QStringLiteral("INSERT INTO MultiDBTable (DBName, DBData, DBPwd, DBNote) VALUES (?, ?, ?, ?)"),
                  {name, Dates::formatDateTime(QDateTime::currentDateTime()),
                   MakePasswordHash(InstallSettings::defaultSetPassword().trimmed()), QString()});
        return true;
    } catch (const DbError &e) {
        // The set can still be entered once the catalogue is writable again.
        DbLog::record(QStringLiteral("default account set not entered in the catalogue"), e);
        return false;
    }
}

bool AccountSetCatalogue::enter(int rowCount, const QString &name) const
{
    if (rowCount <= 0) {
        ShowError(QStringLiteral("当前没有账套信息，不能进入系统。"));
        return false;
    }
    const QString n = name.trimmed();
    if (n.isEmpty()) {
        ShowWarning(QStringLiteral("请选择一个账套。"));
        return false;
    }
    // The name becomes a file name in data/; a row edited by hand must not
    // lead anywhere else.
    if (m_dbType == DbTypes::SingleUser && !AppPaths::isSafeSetName(n)) {
        ShowError(QStringLiteral("当前选中的账套名称无效，不能进入系统。"));
        return false;
    }
    // Only the choice is stored here; no connection to the chosen set is opened.
    vars().CurDBName = n;
    return true;
}

// The input checks run first and touch neither disk nor table, so Refused means that nothing was
// changed. The file is copied before the row is inserted, so the list does not show a set whose
// copy failed.
AccountSetCatalogue::CreateOutcome AccountSetCatalogue::createSet(const QString &nameText, const QString &noteText,
                                                                  const QString &passwordText)
{
    using namespace AccountSetNames;
    const QString name = nameText.trimmed();
    const QString note = noteText.trimmed();
    if (name.isEmpty()) {
        ShowWarning(QStringLiteral("请输入账套名称！"));
        return CreateOutcome::Refused;
    }
    if (isDemoSetName(name)) {
        ShowWarning(QStringLiteral("系统演示账套，不能建立，请重新输入。"));
        return CreateOutcome::Refused;
    }
    if (!AppPaths::isSafeSetName(name)) {
        ShowWarning(QStringLiteral("账套名称不能含有“/”、“\\”、“..”或控制字符，请重新输入。"));
        return CreateOutcome::Refused;
    }
    // The limit is inclusive: with 50 allowed, a name of 50 passes and one of 51 is refused.
    // size() counts UTF-16 units after trimming, so a character outside the basic plane counts as
    // two.
    if (name.size() > MaxNameLength) {
        ShowWarning(QStringLiteral("账套名称不能超过%1个字符，请重新输入。").arg(MaxNameLength));
        return CreateOutcome::Refused;
    }
    if (note.size() > MaxNoteLength) {
        ShowWarning(QStringLiteral("账套说明不能超过%1个字符，请重新输入。").arg(MaxNoteLength));
        return CreateOutcome::Refused;
    }
    // Trimming comes before the test for empty, so a password made of spaces also gives the
    // default one.
    QString password = passwordText.trimmed();
    if (password.isEmpty())
        password = InstallSettings::defaultSetPassword().trimmed();

    try {
        const bool listed = Sql::scalar(database(), QStringLiteral("SELECT COUNT(*) FROM MultiDBTable WHERE DBName = ?"),
                                        {name}).toInt() > 0;
        // Either trace of the name blocks it: a row whose file is gone, or a file without a row.
        // The file test ignores letter case.
        if (listed || setFileExists(name)) {
            ShowWarning(QStringLiteral("该账套文件已存在，请重新输入。"));
            return CreateOutcome::Refused;
        }
    } catch (const DbError &e) {
        ShowError(QStringLiteral("建立账套失败。") + e.message());
        return CreateOutcome::Failed;
    }

    const QString file = AppPaths::accountSetFile(name);
    // QFile::copy refuses an existing destination and writes through a
    // temporary file, so a half-copied set never carries the name.
    if (!QFile::copy(AppPaths::templateSetFile(), file)) {
        ShowError(QStringLiteral("建立账套失败。"));
        return CreateOutcome::Failed;
    }
    // QFile::copy carries the template's permissions over, so a read-only template would otherwise
    // give a set that its owner cannot write to.
    QFile::setPermissions(file, QFile::permissions(file) | QFile::ReadOwner | QFile::WriteOwner);

    try {
        Sql::exec(database(),
                  QStringLiteral("INSERT INTO MultiDBTable (DBName, DBData, DBPwd, DBNote) VALUES (?, ?, ?, ?)"),
                  {name, Dates::formatDateTime(QDateTime::currentDateTime()), MakePasswordHash(password), note});
    } catch (const DbError &e) {
        // A file without its row could neither be listed nor created again.
        QFile::remove(file);
        ShowError(QStringLiteral("建立账套失败。") + e.message());
        return CreateOutcome::Failed;
    }
    ShowTip(QStringLiteral("建立账套成功。"));
    return CreateOutcome::Created;
}

// Expects a name that is already trimmed, as both callers pass it; one made of spaces would not
// count as empty here. The two texts come from the caller because delete and password change word
// these cases differently.
bool AccountSetCatalogue::checkSelectedFile(int rowCount, const QString &name, const QString &noNameText,
                                            const QString &missingText) const
{
    if (rowCount <= 0) {
        ShowWarning(QStringLiteral("当前没有账套信息。"));
        return false;
    }
    if (name.isEmpty()) {
        ShowWarning(noNameText);
        return false;
    }
    // A name that cannot be a file name in data/ has no file there.
    if (!AppPaths::isSafeSetName(name) || !QFileInfo(AppPaths::accountSetFile(name)).isFile()) {
        ShowError(missingText);
        return false;
    }
    return true;
}

// The comparison is taken from the dialect of the connected driver, since the same query has to
// run on SQLite and on PostgreSQL. Letter case in the name is ignored for this lookup.
QString AccountSetCatalogue::storedPassword(const QString &name) const
{
    const QSqlDatabase db = database();
    const SqlDialect &dialect = SqlDialect::forDriver(db.driverName());
    return Sql::scalar(db, QStringLiteral("SELECT DBPwd FROM MultiDBTable WHERE ") + dialect.equalsIgnoreCase(QStringLiteral("DBName")),
                       {name})
        .toString();
}

bool AccountSetCatalogue::deleteSet(int rowCount, const QString &nameText)
{
    const QString name = nameText.trimmed();
    if (!checkSelectedFile(rowCount, name, QStringLiteral("请在列表中选择一个账套。"),
                           QStringLiteral("当前选中的账套文件不存在，删除失败。")))
        return false;
    if (!AskYesNo(QStringLiteral("是否真的要删除当前选中的账套文件：[ ") + name + QStringLiteral(" ]")))
        return false;
    const std::optional<QString> typed = askSetPassword(QStringLiteral("输入账套密码:"));
    if (!typed)
        return false;

    const QString file = AppPaths::accountSetFile(name);
    try {
        // Checked before the file is touched. storedPassword() may throw, and the outer catch then
        // reports it with the set still intact.
        if (!CheckPasswordHash(typed->trimmed(), storedPassword(name)).matches) {
            ShowWarning(QStringLiteral("您提供的账套密码不正确，不能删除。"));
            return false;
        }
        // The file is moved aside first: should the row survive, the file
        // comes back and the set stays usable.
        const QString aside = file + QStringLiteral(".deleting");
        // QFile::rename does not overwrite, so a file left under this name by an interrupted
        // deletion would block each later attempt.
        QFile::remove(aside);
        if (!QFile::rename(file, aside)) {
            ShowError(QStringLiteral("删除账套失败。"));
            return false;
        }
        try {
            Sql::exec(database(), QStringLiteral("DELETE FROM MultiDBTable WHERE DBName = ?"), {name});
        } catch (const DbError &) {
            // The file gets its name back before the exception goes on to the outer catch, which
            // tells the operator and returns false.
            QFile::rename(aside, file);
            throw;
        }
        QFile::remove(aside);
        // The journals carry the original file name, not the one set aside. They stay until the
        // row is gone, so a file that is moved back still finds them.
        removeJournals(file);
    } catch (const DbError &e) {
        ShowError(QStringLiteral("删除账套发生错误:") + e.message());
        return false;
    }
    ShowTip(QStringLiteral("该账套已删除。"));
    return true;
}

// All three passwords are asked for before anything is compared, and cancelling one of them ends
// the call with nothing written. A mismatch between the new entries is therefore reported before a
// wrong old password.
bool AccountSetCatalogue::changePassword(int rowCount, const QString &nameText)
{
    const QString name = nameText.trimmed();
    if (!checkSelectedFile(rowCount, name, QStringLiteral("请选择一个账套。"), QStringLiteral("当前选中的账套文件不存在。")))
        return false;
    const std::optional<QString> oldPassword = askSetPassword(QStringLiteral("请输入旧密码："));
    if (!oldPassword)
        return false;
    const std::optional<QString> newPassword = askSetPassword(QStringLiteral("请输入新密码："));
    if (!newPassword)
        return false;
    const std::optional<QString> repeated = askSetPassword(QStringLiteral("请再次输入新密码："));
    if (!repeated)
        return false;
    // Compared after trimming because the trimmed text is what gets hashed: "abc" and "abc " count
    // as the same entry.
    if (newPassword->trimmed() != repeated->trimmed()) {
        ShowWarning(QStringLiteral("两次输入的新密码不一致，请重新输入。"));
        return false;
    }
    try {
        if (!CheckPasswordHash(oldPassword->trimmed(), storedPassword(name)).matches) {
            ShowWarning(QStringLiteral("输入的账套旧密码不正确，请重试。"));
            return false;
        }
        // The trimming here must match the trimming before CheckPasswordHash in this method and in
        // deleteSet(), or a password typed with outer spaces would later fail.
        Sql::exec(database(), QStringLiteral("UPDATE MultiDBTable SET DBPwd = ? WHERE DBName = ?"),
                  {MakePasswordHash(newPassword->trimmed()), name});
    } catch (const DbError &e) {
        ShowError(QStringLiteral("修改失败：") + e.message());
        return false;
    }
    ShowTip(QStringLiteral("该账套的新密码修改成功，请记住新密码。"));
    return true;
}
