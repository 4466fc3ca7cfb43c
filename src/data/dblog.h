#pragma once

#include <exception>

#include <QLoggingCategory>
#include <QString>

// Database failures: the database's own text is kept in this log wherever a
// window tells the operator a fixed message instead.
Q_DECLARE_LOGGING_CATEGORY(lcDb)

namespace DbLog {

// The text of a failure: a DbError's message (the database's text),
// otherwise what() of the exception.
QString textOf(const std::exception &e);

// Records 'e' with what the operator was shown ('shown' may be empty).
void record(const QString &shown, const std::exception &e);

// Records 'e' and returns 'prefix' followed by its text, for the messages
// that show it ("保存失败，错误信息：" ...).
QString message(const QString &prefix, const std::exception &e);

} // namespace DbLog
