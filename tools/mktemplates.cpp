// Writes the import template workbooks into the program folder: one title
// row with the titles the import windows offer, so an operator who fills a
// template finds every column under its own name.
#include <cstdio>

#include <QCoreApplication>
#include <QDir>
#include <QFile>

#include <xlsxwriter.h>

#include "masterdata/masterimport.h"

static bool writeTemplate(const QString &programFolder, const ImportDefinition &def)
{
    const QString path = programFolder + u'/' + def.templateFile;
    QDir().mkpath(QFileInfo(path).path());
    const QString temp = path + QStringLiteral(".writing");
    lxw_workbook *book = workbook_new(QFile::encodeName(temp).constData());
    if (!book)
        return false;
    lxw_worksheet *sheet = workbook_add_worksheet(book, def.caption.left(31).toUtf8().constData());
    lxw_format *title = workbook_add_format(book);
    format_set_bold(title);
    format_set_bg_color(title, 0xDDEBF7);
    format_set_border(title, LXW_BORDER_THIN);
    // Codes, bar codes and telephone numbers are texts: a spreadsheet
    // program would otherwise drop their leading zeros.
    lxw_format *text = workbook_add_format(book);
    format_set_num_format(text, "@");
    lxw_format *date = workbook_add_format(book);
    format_set_num_format(date, "yyyy-mm-dd");

    const QStringList titles = def.templateColumns();
    int column = 0;
    for (const ImportField &f : def.fields) {
        if (!f.takesSheetColumn())
            continue;
        lxw_format *format = f.rule == ImportRule::Date ? date : f.rule == ImportRule::Number ? nullptr : text;
        worksheet_set_column(sheet, lxw_col_t(column), lxw_col_t(column), f.rule == ImportRule::Text ? 20 : 14, format);
        worksheet_write_string(sheet, 0, lxw_col_t(column), f.label.toUtf8().constData(), title);
        ++column;
    }
    worksheet_freeze_panes(sheet, 1, 0);
    if (workbook_close(book) != LXW_NO_ERROR) {
        QFile::remove(temp);
        return false;
    }
    QFile::remove(path);
    return QFile::rename(temp, path);
}

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <program folder>\n", argv[0]);
        return 2;
    }
    const QString folder = QString::fromLocal8Bit(argv[1]);
    for (ImportTarget target : {ImportTarget::Employees, ImportTarget::Partners, ImportTarget::Products}) {
        if (!writeTemplate(folder, ImportDefinition::of(target))) {
            std::fprintf(stderr, "cannot write %s\n", qPrintable(ImportDefinition::of(target).templateFile));
            return 1;
        }
    }
    return 0;
}
