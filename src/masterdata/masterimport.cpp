/*
 * Turns the rows of a worksheet into inserted table rows, driven by three fixed descriptions of
 * which box feeds which column and by what rule. The constructor preselects the fixed choices, the
 * caller sets the other boxes by name, and run then goes through its stages: required boxes,
 * values that hold for the whole import, stored codes, every sheet row, and only then the writing.
 * Values travel by position: the order of the fields sets the order of the columns, of each row's
 * values and of the placeholders. The first problem ends the run and is returned in the Outcome,
 * but a database error raised before the writing starts is not caught here.
 */
#include "masterdata/masterimport.h"

#include <algorithm>
#include <cmath>

#include <QLoggingCategory>
#include <QSet>
#include <QSqlQuery>

#include "common/money.h"
#include "data/dberror.h"
#include "data/dialect.h"
#include "data/fieldcatalogue.h"
#include "data/transaction.h"
#include "masterdata/masterstore.h"
#include "masterdata/workbook.h"

Q_LOGGING_CATEGORY(lcImport, "vantrel.import")

namespace {

// Rows per insert statement: 100 rows of the widest table (16 columns) stay
// far below the parameter limits of both engines.
constexpr int ImportGroupRows = 100;

QString emptyCell(const QString &field)
{
    return QStringLiteral("EXCEL文件中的%1字段为空，不能导入。请填好EXCEL列。").arg(field);
}

// An empty 'unfilled' text does not by itself make a box optional: checkOrder of the definition
// decides that. A box listed there needs the text, because run shows it as the whole message.
ImportField column(const char *box, const QString &label, const char *target, ImportRule rule,
                   const QString &unfilled = {}, const QString &blank = {})
{
    return ImportField{QString::fromLatin1(box), label, QString::fromLatin1(target), rule, {}, unfilled, blank};
}

ImportField choice(const char *box, const QString &label, const char *target, const QStringList &choices,
                   const QString &unfilled)
{
    return ImportField{QString::fromLatin1(box), label, QString::fromLatin1(target), ImportRule::Choice,
                       choices, unfilled, {}};
}

// Sex and state are choices, so one selection applies to every row of the sheet; a file that mixes
// staff in service with staff who have left has to be split into two imports.
ImportDefinition employees()
{
    ImportDefinition d;
    d.target = ImportTarget::Employees;
    d.table = QStringLiteral("ZlEmployee");
    d.formName = QStringLiteral("frmExceltoEmp");
    d.caption = QStringLiteral("职员信息EXCEL文件导入");
    d.groupCaption = QStringLiteral("请选择与系统职员表对应的字段");
    d.fields = {
        column("cbbCode", QStringLiteral("工号"), "EmpCode", ImportRule::Code,
               QStringLiteral("请选择工号对应的EXCEL列。"), emptyCell(QStringLiteral("工号"))),
        column("cbbName", QStringLiteral("姓名"), "EmpName", ImportRule::Name,
               QStringLiteral("请选择姓名对应的EXCEL列。"), emptyCell(QStringLiteral("姓名"))),
        choice("cbbSex", QStringLiteral("姓别"), "EmpSex",
               {QStringLiteral("男性"), QStringLiteral("女性"), QStringLiteral("未知")},
               QStringLiteral("请选择性别对应的EXCEL列。")),
        column("cbbPhone", QStringLiteral("联系电话"), "EmpPhone", ImportRule::Text),
        column("cbbAddr", QStringLiteral("联系地址"), "EmpAddr", ImportRule::Text),
        column("cbbDate", QStringLiteral("入职日期"), "EmpInDate", ImportRule::Date),
        choice("cbbState", QStringLiteral("使用状态"), "EmpState", {QStringLiteral("在职"), QStringLiteral("离职")},
               QStringLiteral("请选择职员的在职状态。")),
        column("cbbNote", QStringLiteral("备注"), "EmpNote", ImportRule::Text),
    };
    d.checkOrder = {QStringLiteral("cbbCode"), QStringLiteral("cbbName"), QStringLiteral("cbbSex"),
                    QStringLiteral("cbbState")};
    d.successText = QStringLiteral("导入职员信息成功。");
    d.failurePrefix = QStringLiteral("导入职员信息失败：");
    d.helpText = QStringLiteral(
        "点打开要导入的EXCEL文件按钮选择要导入的职员文件，\r\n格式必须按照模版中的格式设置，请选择“打开导入模板”按钮\r\n"
        "查看模版，其中工号，姓名，性别，在职状态为必填项。\r\n请检查待导入的职员信息文件是否规范，工号具有唯一性，不能重复。");
    d.templateFile = QStringLiteral("Excel/职员模板.xlsx");
    return d;
}

// Six more columns are written for partners than there are boxes here; run adds them. A column
// added to this list must not repeat one of those, or the insert would name it twice.
ImportDefinition partners()
{
    ImportDefinition d;
    d.target = ImportTarget::Partners;
    d.table = QStringLiteral("ZlCustom");
    d.formName = QStringLiteral("frmExcelToCustom");
    d.caption = QStringLiteral("EXCEL文件导入");
    d.groupCaption = QStringLiteral("请选择与系统往来单位表对应的字段");
    d.fields = {
        column("cbbCode", QStringLiteral("编码"), "CusCode", ImportRule::Code,
               QStringLiteral("请选择编码对应的EXCEL列。"), emptyCell(QStringLiteral("编码"))),
        column("cbbName", QStringLiteral("名称"), "CusName", ImportRule::Name,
               QStringLiteral("请选择名称对应的EXCEL列。"), emptyCell(QStringLiteral("名称"))),
        column("cbbMan", QStringLiteral("联系人"), "CusMan", ImportRule::Text),
        column("cbbPhone", QStringLiteral("联系电话"), "CusPhone", ImportRule::Text),
        column("cbbAddr", QStringLiteral("联系地址"), "CusAddr", ImportRule::Text),
        choice("cbbState", QStringLiteral("使用状态"), "CusState", {QStringLiteral("启用"), QStringLiteral("停用")},
               QStringLiteral("请选择使用状态。")),
        column("cbbEmail", QStringLiteral("电子邮箱"), "CusEmail", ImportRule::Text),
        column("cbbFax", QStringLiteral("传真"), "CusFax", ImportRule::Text),
        column("cbbURL", QStringLiteral("网址"), "CusUrl", ImportRule::Text),
        column("cbbBank", QStringLiteral("开户行"), "CusBank", ImportRule::TrimmedText),
        column("cbbTax", QStringLiteral("税号"), "CusTaxNo", ImportRule::TrimmedText),
        column("cbbBankNo", QStringLiteral("帐号"), "CusAccNo", ImportRule::TrimmedText),
        column("cbbNote", QStringLiteral("备注"), "CusNote", ImportRule::TrimmedText),
    };
    d.checkOrder = {QStringLiteral("cbbCode"), QStringLiteral("cbbName"), QStringLiteral("cbbState")};
    d.successText = QStringLiteral("导入资料成功。");
    d.failurePrefix = QStringLiteral("导入资料失败：");
    d.helpText = QStringLiteral(
        "点打开要导入的EXCEL文件按钮选择要导入的信息文件，\r\n格式必须按照模版中的格式设置，请选择“打开导入模板”按钮\r\n"
        "查看模版，其中单位编码，名称，所属类别，使用状态为必选项。\r\n请检查待导入的资料文件是否规范，单位编码具有唯一性，不能重复。");
    d.templateFile = QStringLiteral("Excel/往来单位模板.xlsx");
    return d;
}

// All nine boxes stand in checkOrder, so a product import cannot start with a column left
// unmapped, although single cells of most columns may still be empty.
ImportDefinition products()
{
    ImportDefinition d;
    d.target = ImportTarget::Products;
    d.table = QStringLiteral("ZlSpInfo");
    d.formName = QStringLiteral("frmExcelToSp");
    d.caption = QStringLiteral("货品资料导入");
    d.groupCaption = QStringLiteral("请选择与系统商品表对应的字段");
    // The choices stay empty because the classes live in the database and come from
    // productClassEntries. The constructor therefore preselects nothing, and firstUnfilled asks
    // for a class until one is set.
    ImportField productClass{QStringLiteral("cbbSpClass"), QStringLiteral("所属类别"), QStringLiteral("SpClass"),
                             ImportRule::ProductClass, {},
                             QStringLiteral("请选择商品类别，如果没有商品类别请在商品资料中新增。"), {}};
    d.fields = {
        column("cbbSpCode", QStringLiteral("货品编码"), "SpCode", ImportRule::Code,
               QStringLiteral("请选择商品编码对应的EXCEL列。"), emptyCell(QStringLiteral("商品编码"))),
        column("cbbSpSn", QStringLiteral("货品条码"), "SpSn", ImportRule::Text,
               QStringLiteral("请选择商品条码对应的EXCEL列。")),
        column("cbbSpName", QStringLiteral("货品名称"), "SpName", ImportRule::Name,
               QStringLiteral("请选择商品名称对应的EXCEL列。"), emptyCell(QStringLiteral("商品名称"))),
        column("cbbSpKg", QStringLiteral("规格型号"), "SpKg", ImportRule::Text,
               QStringLiteral("请选择商品规格对应的EXCEL列。")),
        productClass,
        choice("cbbSpState", QStringLiteral("使用状态"), "SpState", {QStringLiteral("启用"), QStringLiteral("停用")},
               QStringLiteral("请选择商品的使用状态。")),
        column("cbbSpDw", QStringLiteral("计量单位"), "SpDw", ImportRule::Text,
               QStringLiteral("请选择商品单位对应的EXCEL列。")),
        column("cbbSpOutPrice", QStringLiteral("送货单价"), "SpOutPrice", ImportRule::Number,
               QStringLiteral("请选择商品送货单价对应的EXCEL列。")),
        column("cbbSpNote", QStringLiteral("备注"), "SpNote", ImportRule::TrimmedText,
               QStringLiteral("请选择商品备注对应的EXCEL列。")),
    };
    // The order differs from that of the fields: the state is shown before the unit but checked
    // last. It decides only which missing box is reported first.
    d.checkOrder = {QStringLiteral("cbbSpCode"), QStringLiteral("cbbSpSn"), QStringLiteral("cbbSpName"),
                    QStringLiteral("cbbSpKg"), QStringLiteral("cbbSpClass"), QStringLiteral("cbbSpDw"),
                    QStringLiteral("cbbSpOutPrice"), QStringLiteral("cbbSpNote"), QStringLiteral("cbbSpState")};
    d.successText = QStringLiteral("导入商品资料成功。");
    d.failurePrefix = QStringLiteral("导入商品资料失败：");
    d.helpText = QStringLiteral(
        "点打开要导入的EXCEL文件按钮选择要导入的商品文件，\r\n格式必须按照模版中的格式设置，请选择“打开导入模板”按钮\r\n"
        "查看模版，其中商品编码，商品名称，所属类别，使用状态为必填项。\r\n请检查待导入的商品资料文件是否规范，商品编码具有唯一性，不能重复。");
    d.templateFile = QStringLiteral("Excel/商品资料模板.xlsx");
    return d;
}

// Codes compare without regard to ASCII case, as the unique indexes do.
QString codeKey(const QString &code)
{
    QString key = code;
    for (QChar &c : key)
        if (c.unicode() >= 'A' && c.unicode() <= 'Z')
            c = QChar(c.unicode() + ('a' - 'A'));
    return key;
}

// Brings the accepted spellings to one form before parsing: 2024/3/5, 2024.3.5 and 2024年3月5日 all
// become 2024-3-5. Gives an invalid date for anything else, which run reports as a refused value.
QDate parseDateText(QString text)
{
    text = text.trimmed();
    text.replace(u'/', u'-').replace(u'.', u'-').replace(QStringLiteral("年"), QStringLiteral("-"))
        .replace(QStringLiteral("月"), QStringLiteral("-")).remove(QStringLiteral("日"));
    // A time after the date does not make it less of a date.
    const qsizetype blank = text.indexOf(u' ');
    // With 2024/3/5 14:30 the date part is 2024-3-5 and the rest must read as H:mm or H:mm:ss.
    // Other text after the blank makes the whole cell invalid, so a remark behind a date is not
    // silently dropped.
    const QString datePart = blank > 0 ? text.left(blank) : text;
    if (blank > 0 && !QTime::fromString(text.mid(blank + 1).trimmed(), QStringLiteral("H:mm:ss")).isValid()
        && !QTime::fromString(text.mid(blank + 1).trimmed(), QStringLiteral("H:mm")).isValid())
        return {};
    return QDate::fromString(datePart, QStringLiteral("yyyy-M-d"));
}

} // namespace

// All three definitions are built on the first call and live until the program ends. MasterImport
// keeps a reference and run keeps pointers to single fields, so they must never be changed or
// returned by value.
const ImportDefinition &ImportDefinition::of(ImportTarget target)
{
    static const ImportDefinition e = employees();
    static const ImportDefinition p = partners();
    static const ImportDefinition s = products();
    switch (target) {
    case ImportTarget::Employees:
        return e;
    case ImportTarget::Partners:
        return p;
    case ImportTarget::Products:
        break;
    }
    return s;
}

// Returns a pointer into the list of fields, valid as long as the definition, or nullptr for an
// unknown box name.
const ImportField *ImportDefinition::field(const QString &box) const
{
    for (const ImportField &f : fields)
        if (f.box == box)
            return &f;
    return nullptr;
}

QStringList ImportDefinition::templateColumns() const
{
    QStringList titles;
    for (const ImportField &f : fields)
        if (f.takesSheetColumn())
            titles << f.label;
    return titles;
}

// Each choice box starts with its first entry, for example 启用, so it counts as filled even if
// setBox is never called for it. All other boxes start empty.
MasterImport::MasterImport(QSqlDatabase db, ImportTarget target)
    : m_db(std::move(db))
    , m_def(ImportDefinition::of(target))
{
    for (const ImportField &f : m_def.fields)
        if (!f.choices.isEmpty())
            m_boxes.insert(f.box, f.choices.first());
}

// Nothing is checked here: an unknown box name is stored and then ignored, and a wrong column
// title or class shows up only in run.
void MasterImport::setBox(const QString &box, const QString &text)
{
    m_boxes.insert(box, text);
}

// Blanks alone count as empty. Every name in checkOrder must also occur among the fields;
// otherwise the lookup would give nullptr, which the callers read as all boxes filled.
const ImportField *MasterImport::firstUnfilled() const
{
    for (const QString &box : m_def.checkOrder)
        if (m_boxes.value(box).trimmed().isEmpty())
            return m_def.field(box);
    return nullptr;
}

// The number in front of the bracket is what run reads back, so the format here and the split
// there must change together. The name may itself contain a bracket, as only the part before the
// first one is used.
QStringList MasterImport::productClassEntries(QSqlDatabase db)
{
    QStringList entries;
    QSqlQuery q = Sql::exec(db, QStringLiteral("SELECT MainID, ClsName FROM ZlSpClass ORDER BY MainID"));
    while (q.next())
        entries << QString::number(q.value(0).toLongLong()) + u')' + q.value(1).toString();
    return entries;
}

// Nothing is written unless every row passes. The operator name and the time are the same for all
// rows of one import.
MasterImport::Outcome MasterImport::run(const WorkbookSheet &sheet, const QString &operatorName,
                                        const QDateTime &now, const Progress &progress)
{
    Outcome out;
    if (const ImportField *f = firstUnfilled()) {
        out.status = Status::Unfilled;
        out.message = f->unfilledText;
        out.box = f->box;
        return out;
    }
    // Row 0 stands for a failure that belongs to no single row, such as a missing column or a
    // class that has been deleted.
    auto refused = [&](const QString &message, int sheetRow) {
        out.status = Status::Refused;
        out.message = m_def.failurePrefix + message;
        out.sheetRow = sheetRow;
        return out;
    };
    // A value of the sheet refused, named by row, field and value.
    auto refusedValue = [&](int sheetRow, const QString &label, const QString &value, const QString &problem) {
        // The three texts go into one arg call on purpose: Qt fills them in a single pass, so a
        // cell holding %4 is shown as it is and not taken for a placeholder.
        return refused(QStringLiteral("EXCEL第%1行的%2“%3”%4").arg(sheetRow).arg(label, value, problem), sheetRow);
    };

    const SqlDialect &dialect = SqlDialect::forDriver(m_db.driverName());
    const MasterTable &master = MasterTable::of(m_def.target == ImportTarget::Employees  ? MasterKind::Employee
                                                : m_def.target == ImportTarget::Partners ? MasterKind::Partner
                                                                                          : MasterKind::Product);
    const QString &table = m_def.table;

    // Where each box's value comes from.
    struct Source
    {
        // Points into the static definition, so it stays valid for the whole run.
        const ImportField *field;
        int sheetColumn; // -1: not mapped
        QVariant fixed;
        int width = 0;   // of a text column; 0 unlimited
    };
    QList<Source> sources;
    const ImportField *codeField = nullptr;
    int codeIndex = 0;
    for (const ImportField &f : m_def.fields) {
        Source s{&f, -1, {}, FieldCatalogue::width(table, f.column)};
        const QString text = m_boxes.value(f.box).trimmed();
        if (f.takesSheetColumn()) {
            if (!m_boxes.value(f.box).isEmpty()) {
                // The title is looked up as the box holds it, untrimmed. A title the sheet lacks
                // stops the import instead of counting as not mapped, which would fill the column
                // with defaults unnoticed.
                s.sheetColumn = sheet.columnIndex(m_boxes.value(f.box));
                if (s.sheetColumn < 0)
                    return refused(QStringLiteral("工作表“%1”中没有“%2”列。").arg(sheet.name, m_boxes.value(f.box)), 0);
            }
        } else if (f.rule == ImportRule::ProductClass) {
            bool isNumber = false;
            // For 12)五金 the part before the first bracket is 12. The class is looked up again
            // because it may have been deleted since the box was filled; text without a leading
            // number is refused without a query.
            const qlonglong id = text.section(u')', 0, 0).toLongLong(&isNumber);
            if (!isNumber || !Sql::scalar(m_db, QStringLiteral("SELECT 1 FROM ZlSpClass WHERE MainID = ?"), {id}).isValid())
                return refused(QStringLiteral("所选的商品类别“%1”已不存在。").arg(text), 0);
            s.fixed = id;
        } else {
            // A choice is the same for all rows, so its length is checked once here and the row
            // loop copies it without looking again.
            if (!FieldCatalogue::fits(table, f.column, text))
                return refused(QStringLiteral("%1“%2”太长。").arg(f.label, text), 0);
            s.fixed = text;
        }
        if (f.rule == ImportRule::Code) {
            codeField = &f;
            // Taken before the append, so it is the index this source is about to get. As each
            // source adds exactly one value, it is also the place of the code within a finished
            // row.
            codeIndex = int(sources.size());
        }
        sources.append(s);
    }

    // Columns written besides the boxes.
    QStringList columns;
    for (const Source &s : sources)
        columns << s.field->column;
    // These values must stay in the same order as the column names added beside them; they are
    // appended to every row after the values of the boxes.
    QVariantList extra{dialect.dateTime(now), dialect.dateTime(now), operatorName.trimmed()};
    columns << QStringLiteral("InputDate") << QStringLiteral("LastModDate") << QStringLiteral("OperMan");
    // Partners thus reach 19 values a row: 13 boxes, three common columns and these three. A full
    // group of 100 rows binds 1900 parameters, so count again before adding a column or raising
    // ImportGroupRows.
    if (m_def.target == ImportTarget::Partners) {
        columns << QStringLiteral("CusType") << QStringLiteral("YsMoney") << QStringLiteral("YfMoney");
        extra << QStringLiteral("我的客户") << dialect.money(Money()) << dialect.money(Money());
    }

    // Every row is checked before anything is written. Of the stored codes
    // only those that occur in the sheet are kept.
    QSet<QString> existing;
    if (codeField) {
        // Narrowing the stored codes to those in the sheet keeps memory in proportion to the
        // sheet, not to the table. Both sides go through codeKey; comparing raw text would miss
        // a01 against a stored A01.
        QSet<QString> sheetCodes;
        if (const int column = sources.at(codeIndex).sheetColumn; column >= 0) {
            sheetCodes.reserve(sheet.rows.size());
            for (const WorkbookRow row : sheet.rows)
                if (const std::optional<WorkbookCell> cell = row.cell(column))
                    sheetCodes.insert(codeKey(cell->text().trimmed()));
        }
        // Read once, row by row: nothing else runs on the connection meanwhile.
        QSqlQuery q(m_db);
        // The result is read once from front to back, so the driver need not keep rows already
        // passed.
        q.setForwardOnly(true);
        if (!q.prepare(QStringLiteral("SELECT %1 FROM %2").arg(codeField->column, table)))
            throw DbError(QStringLiteral("读取已有编码失败"), q.lastError());
        Sql::exec(q);
        while (q.next()) {
            const QString key = codeKey(q.value(0).toString());
            if (sheetCodes.contains(key))
                existing.insert(key);
        }
    }
    // Maps the folded code to the sheet row where it first occurred, so that the message for a
    // duplicate can name that row.
    QHash<QString, int> codesInSheet;
    QList<QVariantList> values;
    // Runs parallel to values. Blank rows are left out of both, so an index is not a row number:
    // with rows 2 and 4 filled and row 3 blank it holds 2 and 4.
    QList<int> sheetRows;
    values.reserve(sheet.rows.size());
    // Null and empty text are kept apart: a missing cell in a mapped column is stored as null,
    // while a column that is not mapped gets an empty text.
    const QVariant nullText{QMetaType(QMetaType::QString)};
    const QVariant emptyText(QStringLiteral(""));

    for (const WorkbookRow row : sheet.rows) {
        // Only a wholly empty row is passed over; a row with anything in it
        // must be complete.
        if (row.isBlank())
            continue;
        QVariantList rowValues;
        QString code;
        QString name;
        for (const Source &s : sources) {
            const ImportField &f = *s.field;
            // Choices and the class were settled before the loop. They still take their place in
            // the row, or all later values would slip into the wrong columns.
            if (!f.takesSheetColumn()) {
                rowValues << s.fixed;
                continue;
            }
            const bool mapped = s.sheetColumn >= 0;
            const std::optional<WorkbookCell> cell = mapped ? row.cell(s.sheetColumn) : std::nullopt;
            const QString cellText = cell ? cell->text() : QString();
            // Neither back end can take the character; the operator must
            // find the cell, which shows nothing of it.
            if (cell && FieldCatalogue::holdsNul(cellText))
                return refused(QStringLiteral("EXCEL第%1行%2列（“%3”）含有不可见的空字符（U+0000），不能导入。"
                                              "请在EXCEL中删除后再导入。")
                                   .arg(row.number())
                                   .arg(WorkbookText::columnLetters(s.sheetColumn), sheet.columns.at(s.sheetColumn)),
                               row.number());
            QVariant value;
            switch (f.rule) {
            case ImportRule::Code:
            case ImportRule::Name:
                if (!cell || cell->isBlank()) {
                    // This message has its own status and does not carry the failure prefix,
                    // unlike those built by the refused helper.
                    out.status = Status::BlankCell;
                    out.message = QStringLiteral("EXCEL第%1行：").arg(row.number()) + f.blankCellText;
                    out.sheetRow = row.number();
                    return out;
                }
                // The trimmed text is what gets stored and compared, so a code with a trailing
                // blank counts as a duplicate of the same code without it.
                value = cellText.trimmed();
                (f.rule == ImportRule::Code ? code : name) = value.toString();
                if (f.rule == ImportRule::Code) {
                    // The same characters the entry dialogs refuse in a code.
                    for (const QChar c : master.forbiddenInCode)
                        if (code.contains(c))
                            return refusedValue(row.number(), f.label, code,
                                                QStringLiteral("含有字符“%1”，编码中不能有“%1”。").arg(c));
                }
                break;
            case ImportRule::Text:
            case ImportRule::TrimmedText:
                // An empty text, not null, where the column is not mapped.
                if (!mapped)
                    value = emptyText;
                else if (!cell)
                    value = nullText;
                else if (f.rule == ImportRule::Text)
                    value = cellText;
                else
                    value = cellText.trimmed().isEmpty() ? emptyText : QVariant(cellText.trimmed());
                break;
            case ImportRule::Number: {
                // Keeps its initial value when the column is not mapped or the cell is blank, so a
                // missing price does not stop the import.
                Money number;
                if (cell && cell->kind() == WorkbookCell::Kind::Number) {
                    // The limit is tested on the double, before the conversion to Money, so that a
                    // huge number is refused with its row instead of being converted.
                    if (std::abs(cell->number()) >= 1e14)
                        return refusedValue(row.number(), f.label, cellText, QStringLiteral("超出范围。"));
                    number = Money::fromDouble(cell->number());
                } else if (cell && !cell->isBlank()) {
                    const std::optional<Money> parsed = cell->kind() == WorkbookCell::Kind::Text
                                                            ? Money::parse(cellText.trimmed())
                                                            : std::nullopt;
                    std::optional<Money> number2 = parsed;
                    if (!number2 && cell->kind() == WorkbookCell::Kind::Text) {
                        bool isNumber = false;
                        const double d = cellText.trimmed().toDouble(&isNumber);
                        if (isNumber && std::isfinite(d) && std::abs(d) < 1e14)
                            number2 = Money::fromDouble(d);
                    }
                    if (!number2)
                        return refusedValue(row.number(), f.label, cellText, QStringLiteral("不是数字。"));
                    number = *number2;
                }
                value = dialect.money(number);
                break;
            }
            case ImportRule::Date: {
                if (!mapped) {
                    value = dialect.date(now.date());
                } else if (!cell || cell->isBlank()) {
                    value = dialect.date(QDate());
                } else {
                    // A plain number is not taken for a date, even though spreadsheets keep dates
                    // as numbers: only a cell read as a date or a text that parses is accepted.
                    const QDate date = cell->kind() == WorkbookCell::Kind::Date ? cell->dateTime().date()
                                       : cell->kind() == WorkbookCell::Kind::Text ? parseDateText(cellText)
                                                                                : QDate();
                    if (!date.isValid())
                        return refusedValue(row.number(), f.label, cellText, QStringLiteral("不是日期。"));
                    value = dialect.date(date);
                }
                break;
            }
            // Not reached, since these rules were handled at the top of the loop. The cases keep
            // the switch complete, so a compiler can warn when a new rule is added.
            case ImportRule::Choice:
            case ImportRule::ProductClass:
                break;
            }
            // Most texts are far shorter than their column; only the others
            // need the exact count.
            if (s.width > 0 && value.typeId() == QMetaType::QString && !value.isNull()
                && value.toString().size() > s.width && !FieldCatalogue::fits(table, f.column, value.toString()))
                return refusedValue(row.number(), f.label, value.toString(),
                                    QStringLiteral("超过%1个字符，不能导入。").arg(FieldCatalogue::width(table, f.column)));
            rowValues << value;
        }
        if (codeField) {
            // The stored codes are tested before the earlier rows. If row 2 holds A01 and row 5
            // holds a01, row 5 is refused with a reference to row 2, provided neither is stored
            // yet.
            const QString key = codeKey(code);
            if (existing.contains(key))
                return refusedValue(row.number(), codeField->label, code, QStringLiteral("在系统中已存在。"));
            const auto earlier = codesInSheet.constFind(key);
            if (earlier != codesInSheet.cend())
                return refusedValue(row.number(), codeField->label, code, QStringLiteral("与第%1行重复。").arg(*earlier));
            codesInSheet.insert(key, row.number());
        }
        rowValues << extra;
        values.append(std::move(rowValues));
        sheetRows.append(row.number());
    }

    // Reached with a sheet that has no rows or only blank ones. It also keeps the insert below
    // from ever being built without a row.
    if (values.isEmpty()) {
        out.status = Status::NothingToDo;
        out.message = QStringLiteral("工作表“%1”中没有可导入的数据行，没有导入任何数据。").arg(sheet.name);
        return out;
    }

    // Rows go in groups, one statement each: per-statement work (and on a
    // server the round trip) is paid once per group instead of once per row.
    // A failing group is written again row by row to learn which row it was.
    // Named placeholders: Qt binds a value by name for less than it costs
    // by position.
    const qsizetype perRow = columns.size();
    // Enough names for the largest group that will occur, and no more. Employees have 11 columns,
    // so three rows need :v0 to :v32.
    QStringList names;
    for (qsizetype i = 0; i < perRow * std::min<qsizetype>(ImportGroupRows, values.size()); ++i)
        names << QStringLiteral(":v%1").arg(i);
    // Row r takes the names from r * perRow on: with 11 columns the second row of a group starts
    // at :v11. The binding below counts through the names in the same order.
    auto marks = [&](int rows) {
        QStringList groups;
        for (int r = 0; r < rows; ++r)
            groups << u'(' + names.mid(r * perRow, perRow).join(u',') + u')';
        return groups.join(u',');
    };
    const QString insertHead = QStringLiteral("INSERT INTO %1 (%2) VALUES ").arg(table, columns.join(u','));
    const int total = int(values.size());
    // Declared outside the lambda because the error handling reads it after an exception to find
    // the row that failed.
    int current = 0; // the first row of the group being written
    // Writes all rows from the first one, in its own transaction, and throws DbError on failure.
    // It can therefore be called again with another group size, and progress then starts over as
    // well.
    auto writeRows = [&](int groupRows) {
        Transaction transaction(m_db);
        QSqlQuery insert(m_db);
        int prepared = 0;
        for (current = 0; current < total; current += groupRows) {
            const int rows = std::min(groupRows, total - current);
            // The statement depends on the number of rows, so it is prepared again only when that
            // changes: 250 rows go as 100, 100 and 50, with two prepares.
            if (rows != prepared) {
                if (!insert.prepare(insertHead + marks(rows)))
                    throw DbError(QStringLiteral("准备导入语句失败"), insert.lastError());
                prepared = rows;
            }
            int parameter = 0;
            for (int r = current; r < current + rows; ++r)
                for (const QVariant &value : values.at(r))
                    insert.bindValue(names.at(parameter++), value);
            Sql::exec(insert);
            // Reports at most about every 200 rows whatever the group size, and once more at the
            // end: with 250 rows in groups of 100 the calls come at 200 and 250.
            const int done = current + rows;
            if (progress && (done % 200 < rows || done == total))
                progress(done, total);
        }
        transaction.commit();
    };

    try {
        try {
            writeRows(ImportGroupRows);
        } catch (const DbError &) {
            // With one row per statement, current is exactly the failing row. If no row fails this
            // time, the import is complete and counts as a success.
            writeRows(1);
        }
    } catch (const DbError &e) {
        qCWarning(lcImport) << "import into" << table << "failed at sheet row"
                            << (current < sheetRows.size() ? sheetRows.at(current) : 0) << e.message();
        // If the rows all went in and the commit failed, current has reached the total. No row is
        // to blame then, and the message names none.
        if (current < sheetRows.size()) {
            const int sheetRow = sheetRows.at(current);
            // Another workstation may have stored the same code meanwhile.
            if (codeField) {
                const QString code = values.at(current).at(codeIndex).toString();
                if (Sql::scalar(m_db, QStringLiteral("SELECT 1 FROM %1 WHERE %2")
                                          .arg(table, dialect.equalsIgnoreCase(codeField->column)),
                                {code})
                        .isValid())
                    return refusedValue(sheetRow, codeField->label, code, QStringLiteral("在系统中已存在。"));
            }
            return refused(QStringLiteral("EXCEL第%1行：").arg(sheetRow) + e.message(), sheetRow);
        }
        return refused(e.message(), 0);
    }

    // Reached only after a commit, so the count is that of rows really stored.
    out.status = Status::Written;
    out.rows = int(values.size());
    out.message = m_def.successText + QStringLiteral("共导入%1条记录。").arg(out.rows);
    return out;
}
