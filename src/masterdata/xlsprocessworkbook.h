#pragma once

#include <memory>

#include "masterdata/workbook.h"

class QIODevice;

// The binary workbook format (.xls), read by a helper program
// (vantrel-xlsread) in a process of its own. FreeXL, which reads the format,
// can crash on a damaged file; in the helper that ends the helper only, and
// the operator is told the file is damaged. The helper reads every sheet
// and sends its rows back as it reads them, a few thousand at a time, in
// one stream kept in a temporary file: the helper holds no sheet whole,
// the program only the sheet being read.
class XlsProcessWorkbook final : public Workbook
{
public:
    static std::unique_ptr<Workbook> open(const QString &fileName, QString *error);

    // The helper's work: reads 'fileName' in this process and writes the
    // stream open() reads to 'out'.
    static void serve(const QString &fileName, QIODevice *out);
    // The workbook a helper's stream describes, or nullptr with the reason.
    // The stream is read once through and again for each sheet read: it
    // must be seekable (a file or a buffer).
    static std::unique_ptr<Workbook> fromStream(std::unique_ptr<QIODevice> stream, QString *error);
    static std::unique_ptr<Workbook> fromStream(const QByteArray &stream, QString *error);

    // The helper program: beside the running program, else in the build's
    // program folder (tests and tools run from the build tree).
    static QString helperProgram();

    QStringList sheetNames() const override;
    bool readSheet(int index, WorkbookSheet &sheet, QString *error) override;

    // What a sheet of the stream holds: its rows, their cells and the
    // characters of their texts.
    struct Counts
    {
        qint64 rows = 0;
        qint64 cells = 0;
        qint64 characters = 0;
    };

private:
    XlsProcessWorkbook() = default;

    struct Entry
    {
        QString name;
        QString error; // why the sheet cannot be read; empty when it can
        qint64 offset = 0; // of the sheet in the stream
        Counts counts;
    };
    QList<Entry> m_sheets;
    std::unique_ptr<QIODevice> m_stream;
};
