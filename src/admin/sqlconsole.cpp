/*
 * Passes typed SQL to the database and loads SQL text from disk. One path sends the whole text as
 * a single statement and throws when it fails; the other cuts the text at line breaks and reports
 * a failure in the returned outcome, which can then be turned into the warning text.
 */
#include "admin/sqlconsole.h"

#include <QFile>
#include <QSqlError>
#include <QStringDecoder>
#include <QStringList>

#include "data/dberror.h"

namespace SqlConsole {

QSqlQuery runQuery(const QSqlDatabase &db, const QString &text)
{
    // Not forward-only: the PostgreSQL driver would lose rows to the next statement.
    QSqlQuery query(db);
    if (!query.exec(text.trimmed()))
        throw DbError(QString(), query.lastError());
    return query;
}

UpdateOutcome runUpdate(const QSqlDatabase &db, const QString &text)
{
    UpdateOutcome outcome;
    const QStringList lines = text.split(u'\n');
    for (int i = 0; i < lines.size(); ++i) {
        const QString statement = lines[i].trimmed();
        if (statement.isEmpty())
            continue;
        QSqlQuery query(db);
        if (!query.exec(statement)) {
            outcome.ok = false;
            // Blank lines are skipped but still counted, so the number matches the memo: if the
            // third line fails after a blank second one, failedLine is 3 and executed is 1.
            outcome.failedLine = i + 1;
            outcome.error = DbError(QString(), query.lastError()).message();
            return outcome;
        }
        ++outcome.executed;
    }
    return outcome;
}

QString failureText(const UpdateOutcome &outcome)
{
    return QStringLiteral("更新失败：第%1行：%2").arg(outcome.failedLine).arg(outcome.error);
}

std::optional<QString> readSqlFile(const QString &path, QString *error)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        if (error)
            *error = QStringLiteral("不能读取文件 %1：%2").arg(path, file.errorString());
        return std::nullopt;
    }
    QByteArray bytes = file.readAll();
    if (bytes.startsWith("\xEF\xBB\xBF"))
        bytes.remove(0, 3);
    // Stateless makes a sequence cut off at the end count as an error too, which sends the bytes
    // to GB18030.
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = utf8.decode(bytes);
    if (utf8.hasError())
        text = QStringDecoder("GB18030").decode(bytes);
    text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    return text;
}

} // namespace SqlConsole
