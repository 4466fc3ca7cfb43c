/*
 * Lists the stock-out bill templates and renames them, keeping the ZlReport row in step with the
 * template file on disk. A rename makes its checks while nothing has changed yet: the name rules,
 * then a clash with a file, then a clash with a row. Only then does it move the file and update
 * the row, and an update that fails sends the file back. Database errors leave the listing as
 * DbError, while the rename turns them into a result with a message for the operator.
 */
#include "printing/billtemplates.h"

#include <QDir>
#include <QFile>
#include <QSqlQuery>

#include "common/messages.h"
#include "data/apppaths.h"
#include "data/dberror.h"

namespace BillTemplates {

QStringList list(const QSqlDatabase &db)
{
    QSqlQuery query = Sql::exec(db, QStringLiteral("SELECT ReportName FROM ZlReport ORDER BY ID"));
    QStringList names;
    while (query.next())
        names << query.value(0).toString().trimmed();
    return names;
}

// The first rule broken gives the message. A blank name passes, so emptiness has to be tested
// separately. With the extension .html, 83 Chinese characters of three bytes each make 254 bytes
// and pass, while 84 make 257 and are refused, well before the limit of 100 characters.
QString nameProblem(const QString &name)
{
    for (const QChar c : name) {
        if (c == u'/' || c == u'\\')
            return QStringLiteral("报表名称不能包含“/”或“\\”。");
        // Format characters are invisible, such as the zero-width joiner, so with them two
        // different names could look the same in the list.
        if (c.category() == QChar::Other_Control || c.category() == QChar::Other_Format
            || c == QChar::LineSeparator || c == QChar::ParagraphSeparator)
            return QStringLiteral("报表名称不能包含控制字符。");
    }
    if (name.contains(QLatin1String("..")) || name == u".")
        return QStringLiteral("报表名称不能包含“..”。");
    // The file system takes 255 bytes per name, the extension included.
    if ((name + AppPaths::ReportExtension).toUtf8().size() > 255 || name.size() > 100)
        return QStringLiteral("报表名称太长。");
    return QString();
}

namespace {

RenameResult result(RenameResult::Outcome outcome, const QString &message = QString(),
                    Prompter::Kind kind = Prompter::Kind::Tip, const QString &caption = Captions::Tip)
{
    return RenameResult{outcome, message, kind, caption};
}

const QString MoveFailed = QStringLiteral("错误：请确认是否有重命名权限或文件是否存在。");

} // namespace

RenameResult rename(const QSqlDatabase &db, const QString &folder, const QString &oldName, const QString &newName)
{
    const QString from = oldName.trimmed();
    const QString to = newName.trimmed();
    if (to.isEmpty() || to == from)
        return result(RenameResult::Unchanged);

    // The old name is read from the table, so it is checked like the new one.
    for (const QString &name : {to, from})
        if (const QString problem = nameProblem(name); !problem.isEmpty())
            return result(RenameResult::Refused, problem, Prompter::Kind::Warning, Captions::Warning);

    const QDir dir(folder);
    const QString fromPath = dir.filePath(from + AppPaths::ReportExtension);
    const QString toPath = dir.filePath(to + AppPaths::ReportExtension);
    const QString taken = QStringLiteral("已存在名为“%1”的报表，请换一个名称。").arg(to);
    // A change of case only is the same row, and on this file system another file.
    const bool caseOnly = to.compare(from, Qt::CaseInsensitive) == 0;
    if (QFileInfo::exists(toPath))
        return result(RenameResult::Refused, taken, Prompter::Kind::Warning, Captions::Warning);
    try {
        if (!caseOnly
            && Sql::scalar(db, QStringLiteral("SELECT COUNT(*) FROM ZlReport WHERE ReportName = ?"), {to}).toInt() > 0)
            return result(RenameResult::Refused, taken, Prompter::Kind::Warning, Captions::Warning);
    } catch (const DbError &e) {
        return result(RenameResult::Failed, QStringLiteral("错误：") + e.message());
    }

    // QFile::rename never replaces an existing file.
    if (!QFile::exists(fromPath) || !QFile::rename(fromPath, toPath))
        return result(RenameResult::Failed, MoveFailed);

    // The file has moved by now. A thrown error and an update that matched no row both fall
    // through to the move back below.
    QString failure;
    try {
        // TRIM also matches a row stored with padding, since 'from' was trimmed above.
        const int changed = Sql::execAffected(
            db, QStringLiteral("UPDATE ZlReport SET ReportName = ? WHERE TRIM(ReportName) = ?"), {to, from});
        if (changed > 0)
            return result(RenameResult::Renamed);
        failure = QStringLiteral("错误：报表“%1”已不在报表列表中，可能已被其他用户修改，请重新打开本窗口。").arg(from);
    } catch (const DbError &e) {
        failure = QStringLiteral("错误：") + e.message();
    }
    if (!QFile::rename(toPath, fromPath))
        failure += QStringLiteral("\n模板文件未能改回原名，请将“%1”手工改回“%2”。")
                       .arg(QDir::toNativeSeparators(toPath), QDir::toNativeSeparators(fromPath));
    return result(RenameResult::Failed, failure);
}

} // namespace BillTemplates
