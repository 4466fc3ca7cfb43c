/*
 * Turns lists of QVariant rows into an .xlsx file through libxlsxwriter, where the type held by
 * the QVariant decides how its cell is written. The places of a row and a value in their lists are
 * the zero-based row and column, so a skipped value leaves a gap without moving its neighbours.
 * The file is put together when the workbook is closed at the end, and the outcome of that step is
 * what the caller gets.
 */
#include "xlsxfixture.h"

#include <QDate>
#include <QDateTime>
#include <QFile>

#include <xlsxwriter.h>

namespace XlsxFixture {

bool write(const QString &path, const QList<Sheet> &sheets, bool inlineStrings)
{
    lxw_workbook_options options{};
    options.constant_memory = inlineStrings ? LXW_TRUE : LXW_FALSE;
    lxw_workbook *book = workbook_new_opt(QFile::encodeName(path).constData(), &options);
    if (!book)
        return false;
    lxw_format *date = workbook_add_format(book);
    format_set_num_format(date, "yyyy-mm-dd");
    lxw_format *moment = workbook_add_format(book);
    format_set_num_format(moment, "yyyy/m/d h:mm:ss");
    for (const Sheet &sheet : sheets) {
        lxw_worksheet *ws = workbook_add_worksheet(book, sheet.name.toUtf8().constData());
        // Rows go out from top to bottom because constant-memory mode flushes a finished row and
        // cannot return to it.
        for (qsizetype r = 0; r < sheet.rows.size(); ++r) {
            const Row &row = sheet.rows.at(r);
            for (qsizetype c = 0; c < row.size(); ++c) {
                const QVariant &v = row.at(c);
                const auto rr = lxw_row_t(r);
                const auto cc = lxw_col_t(c);
                // The type id of Formula is given at run time and cannot be a case label, so it is
                // tested ahead of the switch, where it would fall into the text branch.
                if (v.metaType() == QMetaType::fromType<Formula>()) {
                    const Formula f = v.value<Formula>();
                    const QByteArray formula = f.formula.toUtf8();
                    if (f.cached.typeId() == QMetaType::QString)
                        worksheet_write_formula_str(ws, rr, cc, formula.constData(), nullptr,
                                                    f.cached.toString().toUtf8().constData());
                    else
                        worksheet_write_formula_num(ws, rr, cc, formula.constData(), nullptr, f.cached.toDouble());
                    continue;
                }
                switch (v.typeId()) {
                case QMetaType::UnknownType:
                    break;
                case QMetaType::Int:
                case QMetaType::LongLong:
                case QMetaType::Double:
                    worksheet_write_number(ws, rr, cc, v.toDouble(), nullptr);
                    break;
                case QMetaType::QDate: {
                    const QDate d = v.toDate();
                    lxw_datetime dt{d.year(), d.month(), d.day(), 0, 0, 0};
                    worksheet_write_datetime(ws, rr, cc, &dt, date);
                    break;
                }
                case QMetaType::QDateTime: {
                    const QDateTime m = v.toDateTime();
                    // Milliseconds are dropped. Noon of 2024-05-01 becomes the serial number
                    // 45413.5, which the format shows as 2024/5/1 12:00:00.
                    lxw_datetime dt{m.date().year(), m.date().month(), m.date().day(),
                                    m.time().hour(), m.time().minute(), double(m.time().second())};
                    worksheet_write_datetime(ws, rr, cc, &dt, moment);
                    break;
                }
                // Types without a case become text, so a bool is written as "true" or "false".
                default:
                    worksheet_write_string(ws, rr, cc, v.toString().toUtf8().constData(), nullptr);
                    break;
                }
            }
        }
    }
    return workbook_close(book) == LXW_NO_ERROR;
}

} // namespace XlsxFixture
