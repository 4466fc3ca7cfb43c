#pragma once

#include <QByteArray>
#include <QString>

// Workbooks that cost far more to read than they weigh, written directly
// with minizip: quick, deterministic and small enough to make in a test,
// for the readers' caps and the seeds of the fuzz corpus.
namespace XlsxBombs {

// A workbook of one sheet "Sheet1" whose sheet part is 'sheetXml', stored
// or deflated, with 'sharedStrings' as its shared strings part when given.
bool write(const QString &path, const QByteArray &sheetXml, bool deflate = true,
           const QByteArray &sharedStrings = QByteArray());

// A sheet part of 'blanks' spaces inside <sheetData>, deflated about a
// thousandfold (a deflated megabyte of blanks repeated). With 'declared'
// above 0 the archive claims the part unpacks to that many bytes instead.
bool writeBlanks(const QString &path, qint64 blanks, qint64 declared = 0);

// A sheet of a title row and 'rows' rows of 'columns' numbers each, stored
// or deflated (deflated, numbers pack about tenfold).
QByteArray rowsXml(int rows, int columns);

// A shared strings part of 'strings' items "a".
QByteArray stringsXml(qint64 strings);

} // namespace XlsxBombs
