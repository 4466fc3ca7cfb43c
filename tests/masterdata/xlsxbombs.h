#pragma once

#include <QByteArray>
#include <QString>

// Workbooks that cost far more to read than they weigh, written directly
// with minizip: quick, deterministic and small enough to make in a test,
// for the readers' caps and the seeds of the fuzz corpus.
namespace XlsxBombs {

// A part made of 'head', 'count' copies of 'unit' and 'tail'. It is packed
// as pieces that follow one another in one deflate stream, so a part of
// hundreds of megabytes costs a few calls to write.
struct Repeated
{
    QByteArray head;
    QByteArray unit;
    qint64 count = 0;
    QByteArray tail;
    // Above 0: the packed stream is padded with empty blocks until the part
    // unpacks to this many times its packed size (a whole multiple, as the
    // reader computes it). False from write() when the content packs too
    // poorly to reach it.
    int ratio = 0;
    // Above 0: the archive claims the part unpacks to this many bytes.
    qint64 declared = 0;

    qint64 size() const { return head.size() + unit.size() * count + tail.size(); }
};

// A worksheet part of 'count' copies of 'unit' inside <sheetData>.
Repeated sheet(const QByteArray &unit, qint64 count, int ratio = 0);
// A shared strings part of 'count' copies of 'unit' (an <si> element, or
// several).
Repeated strings(const QByteArray &unit, qint64 count, int ratio = 0);

// A workbook of one sheet "Sheet1" with these parts.
bool write(const QString &path, const Repeated &sheetPart, const Repeated &sharedStrings = Repeated());

// A workbook of one sheet "Sheet1" whose sheet part is 'sheetXml', stored
// or deflated, with 'sharedStrings' as its shared strings part when given.
bool write(const QString &path, const QByteArray &sheetXml, bool deflate = true,
           const QByteArray &sharedStrings = QByteArray());

// A sheet part of 'blanks' spaces inside <sheetData>, deflated about a
// thousandfold, or 'ratio' times when given. With 'declared' above 0 the
// archive claims the part unpacks to that many bytes instead.
bool writeBlanks(const QString &path, qint64 blanks, qint64 declared = 0, int ratio = 0);

// A sheet of a title row and 'rows' rows of 'columns' numbers each, stored
// or deflated (deflated, numbers pack about tenfold).
QByteArray rowsXml(int rows, int columns);

// A shared strings part of 'strings' items "a".
QByteArray stringsXml(qint64 strings);

} // namespace XlsxBombs
