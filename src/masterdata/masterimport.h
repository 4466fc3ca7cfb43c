#pragma once

#include <functional>

#include <QDateTime>
#include <QHash>
#include <QList>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>

struct WorkbookSheet;

// What the spreadsheet import fills: employees, partners or products.
enum class ImportTarget { Employees, Partners, Products };

// How one target column gets its value.
enum class ImportRule {
    Code,        // trimmed cell text; a blank cell stops the import; unique
    Name,        // trimmed cell text; a blank cell stops the import
    Text,        // cell text as read; empty cell null, not mapped empty text
    TrimmedText, // the same, trimmed
    Number,      // a number; empty cell or not mapped 0
    Date,        // a date; empty cell null, not mapped the day of the import
    Choice,      // the box's text, chosen from a fixed list
    ProductClass // the class number before ")" in the box's text
};

// One box of an import window and the column it feeds.
struct ImportField
{
    QString box;    // object name of the window's combo box
    QString label;  // its label, also the field's name in messages
    QString column; // target column
    ImportRule rule;
    QStringList choices;  // Choice: the list, the first selected at start
    QString unfilledText; // the box must be filled; this says so
    QString blankCellText; // Code and Name: the message for a blank cell

    bool takesSheetColumn() const { return rule != ImportRule::Choice && rule != ImportRule::ProductClass; }
};

// Everything that sets the three import windows apart.
struct ImportDefinition
{
    ImportTarget target;
    QString table;
    QString formName;     // the window's object name
    QString caption;
    QString groupCaption; // the caption of the box group
    QList<ImportField> fields; // in the order the window shows them
    QStringList checkOrder;    // boxes in the order they are checked
    QString successText;
    QString failurePrefix;
    QString helpText;
    QString templateFile; // under the program folder

    static const ImportDefinition &of(ImportTarget target);
    const ImportField *field(const QString &box) const;
    // The titles a template workbook carries: the labels of the boxes fed
    // by a sheet column.
    QStringList templateColumns() const;
};

// Imports the rows of one worksheet into a master table: every row is
// checked first, then all are written in one transaction with one prepared
// statement, so an import writes all rows or none.
class MasterImport
{
public:
    enum class Status {
        Written,     // committed; 'rows' rows written
        NothingToDo, // no data row in the sheet; nothing written
        Unfilled,    // a box that must be filled is empty
        BlankCell,   // a data row lacks its code or name
        Refused,     // a value the column cannot take, a duplicate, a database error
    };

    struct Outcome
    {
        Status status = Status::Refused;
        QString message; // ready to show; Refused carries the failure prefix
        QString box;     // Unfilled: the box to drop down
        int sheetRow = 0; // the spreadsheet's row number of a refused row
        int rows = 0;
    };

    // Called while the rows are written: rows done of all.
    using Progress = std::function<void(int done, int total)>;

    MasterImport(QSqlDatabase db, ImportTarget target);

    const ImportDefinition &definition() const { return m_def; }

    // A box's text: a sheet column name (empty: not mapped) or a choice.
    void setBox(const QString &box, const QString &text);
    QString box(const QString &box) const { return m_boxes.value(box); }

    // The first box, in the order of the checks, that must be filled and
    // is empty; nullptr when all are filled.
    const ImportField *firstUnfilled() const;

    Outcome run(const WorkbookSheet &sheet, const QString &operatorName, const QDateTime &now,
                const Progress &progress = {});

    // The class entries of the product class box: "MainID)ClsName".
    static QStringList productClassEntries(QSqlDatabase db);

private:
    QSqlDatabase m_db;
    const ImportDefinition &m_def;
    QHash<QString, QString> m_boxes;
};
