/*
 * Cuts a script into single statements and executes them in order on one connection. runFile()
 * reads the whole file and hands its text to run(), which has split() cut all of it before the
 * first statement is executed. Failures leave as DbError, and commit() is reached only after the
 * last statement has succeeded.
 */
#include "data/sqlscript.h"

#include <QFile>
#include <QSqlQuery>

#include "data/dberror.h"
#include "data/transaction.h"

namespace SqlScript {

QStringList split(const QString &script)
{
    QStringList statements;
    QString current;
    enum class State { Code, Single, Double, LineComment, BlockComment } state = State::Code;

    for (int i = 0; i < script.size(); ++i) {
        const QChar c = script[i];
        // Past the end this is a null character, so a lone '-' or '/' at the end opens no comment.
        const QChar next = i + 1 < script.size() ? script[i + 1] : QChar();
        switch (state) {
        case State::Code:
            if (c == u'\'') {
                state = State::Single;
            } else if (c == u'"') {
                state = State::Double;
            } else if (c == u'-' && next == u'-') {
                state = State::LineComment;
                ++i;
                continue;
            } else if (c == u'/' && next == u'*') {
                state = State::BlockComment;
                ++i;
                continue;
            } else if (c == u';') {
                if (!current.trimmed().isEmpty())
                    statements << current.trimmed();
                current.clear();
                continue;
            }
            break;
        case State::Single:
            if (c == u'\'')
                state = State::Code; // a doubled quote re-enters at once
            break;
        case State::Double:
            if (c == u'"')
                state = State::Code;
            break;
        case State::LineComment:
            if (c == u'\n') {
                state = State::Code;
                // The line break is kept so that the words before and after the comment stay
                // apart.
                current += c;
            }
            continue;
        case State::BlockComment:
            if (c == u'*' && next == u'/') {
                state = State::Code;
                ++i;
            }
            continue;
        }
        current += c;
    }
    // The last statement needs no semicolon; blank text after the final one is dropped.
    if (!current.trimmed().isEmpty())
        statements << current.trimmed();
    return statements;
}

void run(QSqlDatabase db, const QString &script)
{
    Transaction transaction(db);
    for (const QString &statement : split(script)) {
        QSqlQuery query(db);
        // The error carries at most the first 200 characters of the statement.
        if (!query.exec(statement))
            throw DbError(statement.left(200), query.lastError());
    }
    transaction.commit();
}

void runFile(QSqlDatabase db, const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw DbError(QStringLiteral("无法读取脚本文件：") + path);
    run(db, QString::fromUtf8(file.readAll()));
}

} // namespace SqlScript
