/*
 * Turns the rows of an item model into a workbook with libxlsxwriter. write() loads the rows,
 * opens a workbook under a temporary name, prepares the number formats, writes titles and cells,
 * then closes and renames the file. The workbook owns its sheet and formats, so those pointers are
 * dead once workbook_close() has run.
 */
#include "common/xlsxexport.h"

#include <QAbstractItemModel>
#include <QFile>
#include <QHash>

#include <cstdio>

#include <xlsxwriter.h>

namespace XlsxExport {

// For example "list" becomes "list.xlsx", "list.xlsx.old" stays, and "LIST.XLSX" becomes
// "LIST.XLSX.xlsx".
QString fileNameFor(const QString &name)
{
    return name.contains(QLatin1String(".xlsx")) ? name : name + QStringLiteral(".xlsx");
}

// Excel's rules for sheet names: at most 31 characters, none of []:*?/\ .
static QString safeSheetName(const QString &name)
{
    // Trimming comes first, so a name of blanks ends up empty and falls back to Sheet1; "a/b"
    // becomes "a_b".
    QString s = name.trimmed();
    for (QChar &c : s)
        if (QStringLiteral("[]:*?/\\").contains(c))
            c = u'_';
    s = s.left(31);
    return s.isEmpty() ? QStringLiteral("Sheet1") : s;
}

// The number format of a display mask: "0." shows no decimals.
static QByteArray numberFormat(const QString &mask)
{
    const int decimals = Money::decimalsOfMask(mask);
    // Two decimals give "0." plus "00". Zero is a case of its own, as "0." would print a bare
    // point.
    return decimals == 0 ? QByteArray("0") : QByteArray("0.") + QByteArray(decimals, '0');
}

bool write(const QString &fileName, QAbstractItemModel *model, const QList<Column> &columns,
           const QString &sheetName, QString *error)
{
    // Returns false in every case, so a failing step can store its reason and leave in one
    // statement.
    auto fail = [error](const QString &why) {
        if (error)
            *error = why;
        return false;
    };
    if (!model)
        return fail(QStringLiteral("没有数据。"));
    try {
        CellValues::fetchAll(model);

        // Written beside the target and renamed over it at the end, so a
        // failed export leaves an existing file as it was.
        const QString temp = fileName + QStringLiteral(".writing");
        const QByteArray path = QFile::encodeName(temp);
        lxw_workbook *wb = workbook_new(path.constData());
        if (!wb)
            return fail(QStringLiteral("无法创建文件：") + fileName);
        lxw_worksheet *ws = workbook_add_worksheet(wb, safeSheetName(sheetName).toUtf8().constData());
        if (!ws) {
            // Closing also writes the file, so the removal has to come after it.
            workbook_close(wb);
            QFile::remove(temp);
            return fail(QStringLiteral("无法创建工作表。"));
        }
        lxw_format *titleFormat = workbook_add_format(wb);
        format_set_bold(titleFormat);

        // Columns with equally many decimals share one format. columnFormats runs parallel to
        // 'columns' and holds null where a column is not a number or has a blank mask.
        QHash<QByteArray, lxw_format *> numberFormats;
        QList<lxw_format *> columnFormats;
        for (const Column &c : columns) {
            lxw_format *f = nullptr;
            if (c.kind == CellKind::Number && !c.mask.trimmed().isEmpty()) {
                const QByteArray nf = numberFormat(c.mask);
                f = numberFormats.value(nf);
                if (!f) {
                    f = workbook_add_format(wb);
                    format_set_num_format(f, nf.constData());
                    numberFormats.insert(nf, f);
                }
            }
            columnFormats << f;
        }

        for (int c = 0; c < columns.size(); ++c) {
            const QByteArray title = columns[c].title.toUtf8();
            worksheet_write_string(ws, 0, lxw_col_t(c), title.constData(), titleFormat);
            // A measured length of 10 gives width 14, 2 gives 8 and 70 gives 60.
            const double width = std::clamp(CellValues::ansiLength(columns[c].title) + 4, 8, 60);
            worksheet_set_column(ws, lxw_col_t(c), lxw_col_t(c), width, nullptr);
        }

        // fetchAll() has to have run by now: a lazy model counts only the rows it has delivered.
        const int rows = model->rowCount();
        for (int r = 0; r < rows; ++r) {
            const lxw_row_t row = lxw_row_t(r + 1);
            for (int c = 0; c < columns.size(); ++c) {
                const Column &col = columns[c];
                const QVariant v = model->index(r, col.modelColumn).data(Qt::EditRole);
                // A null leaves the cell empty; a zero is a value and is written.
                if (!v.isValid() || v.isNull())
                    continue;
                const ShownValue shown = col.shown ? col.shown(v) : CellValues::shown(v, col.kind);
                if (shown.number) {
                    // The number comes from the raw value, not from the shown text, so the sheet
                    // can calculate with it; the format changes only its look.
                    worksheet_write_number(ws, row, lxw_col_t(c), Money::fromVariant(v).toDouble(),
                                           columnFormats[c]);
                } else {
                    const QByteArray text = shown.text.toUtf8();
                    if (!text.isEmpty())
                        worksheet_write_string(ws, row, lxw_col_t(c), text.constData(), nullptr);
                }
            }
        }

        // libxlsxwriter puts the file together here, so a full disk or an unwritable folder shows
        // up in this result.
        const lxw_error rc = workbook_close(wb);
        if (rc != LXW_NO_ERROR) {
            QFile::remove(temp);
            return fail(QString::fromUtf8(lxw_strerror(rc)));
        }
        // Both names lie in one folder, so the rename stays within one file system; it replaces an
        // existing target.
        if (std::rename(path.constData(), QFile::encodeName(fileName).constData()) != 0) {
            QFile::remove(temp);
            return fail(QStringLiteral("无法写入文件：") + fileName);
        }
        return true;
    } catch (const std::exception &e) {
        return fail(QString::fromLocal8Bit(e.what()));
    } catch (...) {
        return fail(QStringLiteral("未知错误。"));
    }
}

} // namespace XlsxExport
