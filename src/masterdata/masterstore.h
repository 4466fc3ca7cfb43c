#pragma once

#include <utility>

#include <QList>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>
#include <QVariant>

#include "common/money.h"

// The three kinds of master data that bills refer to by code.
enum class MasterKind { Product, Partner, Employee };

// What the stores know of each kind: its table, code and name columns, the
// prefix of automatic codes, where bills copy the code and what counts as
// use.
struct MasterTable
{
    struct Column
    {
        QString table;
        QString column;
    };

    MasterKind kind;
    QString table;
    QString codeColumn;
    QString nameColumn;
    QString codePrefix;
    // Columns that hold a copy of the code and follow a code change, before
    // the master row itself.
    QList<Column> codeCopies;
    // Columns whose rows keep a record in use: they hold its code, or its
    // name when 'useByName' (bills store handler names, not codes).
    QList<Column> uses;
    bool useByName = false;
    // Characters a code may not contain.
    QString forbiddenInCode;

    static const MasterTable &of(MasterKind kind);

    // Whether a code can be stored: not empty and free of forbidden
    // characters (a partner code may not hold ")", which the bill windows
    // use to split "code)name").
    bool isValidCode(const QString &code) const;
    // The pinyin code of a name as stored: initials, cut to the width of
    // the IMCode column.
    QString pinyinOf(const QString &name) const;
};

// The writes every master-data kind shares: insert under a typed or an
// automatic code, update, code change carried into the bills, the in-use test
// with the delete, and the pinyin codes. Texts are stored trimmed and checked
// against their column widths first. Values are always bound; every change
// runs in one transaction. Database failures throw DbError.
class MasterStore
{
public:
    // A column and the value to store in it.
    using Columns = QList<std::pair<QString, QVariant>>;

    enum class SaveStatus {
        Saved,
        DuplicateCode, // another record has the code (ASCII case ignored)
        NotFound,      // the record to change is gone
        BadCode,       // empty, or holding a character codes may not contain
    };
    struct SaveResult
    {
        SaveStatus status = SaveStatus::Saved;
        QString code; // the stored code
    };

    enum class RemoveResult { Removed, InUse, NotFound };

    MasterStore(QSqlDatabase db, MasterKind kind);
    virtual ~MasterStore() = default;

    const MasterTable &definition() const { return *m_def; }
    QSqlDatabase database() const { return m_db; }

    bool isValidCode(const QString &code) const { return m_def->isValidCode(code); }
    // True when a record has the trimmed code (ASCII case ignored).
    bool exists(const QString &code) const;

    // Gives the record 'oldCode' the code 'newCode' and rewrites every copy
    // of it in the bills, all in one transaction: nothing changes when any
    // statement fails.
    SaveResult changeCode(const QString &oldCode, const QString &newCode);

    // Deletes the record unless something uses it; the test and the delete
    // are one statement in one transaction.
    RemoveResult remove(const QString &code);

    // Writes the pinyin code of each listed record from its stored name, cut
    // to the column's width; one prepared statement, one transaction. Codes
    // that no longer exist are skipped. Returns the number of records
    // written.
    int regeneratePinyin(const QStringList &codes);

    QString pinyinOf(const QString &name) const { return m_def->pinyinOf(name); }

    // The first text column of 'columns' whose value is wider than the
    // column; empty when all fit.
    QString tooWide(const Columns &columns) const;

protected:
    // Inserts the record with 'columns' (the code column excluded) under
    // 'code', or under a freshly drawn automatic code when 'autoCode'.
    SaveResult insertRecord(const QString &code, bool autoCode, const Columns &columns);
    // Updates the record 'code' with 'columns'.
    SaveResult updateRecord(const QString &code, const Columns &columns);
    // The stored row of 'code', its columns by name; empty when none.
    QVariantMap readRecord(const QString &code) const;

    // A condition "column = ?" that ignores ASCII case on both back ends.
    QString sameCode(const QString &column) const;
    // 'columns' with OperMan and LastModDate, and InputDate for a new record.
    Columns stamped(Columns columns, const QString &operatorName, bool isNew) const;
    // Values bound in the form the back end stores.
    QVariant moneyValue(Money value) const;
    QVariant dateValue(const QDate &value) const;

private:
    Columns prepared(const Columns &columns) const;

    QSqlDatabase m_db;
    const MasterTable *m_def;
};
