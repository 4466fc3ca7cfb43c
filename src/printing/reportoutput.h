#pragma once

#include <memory>

#include <QString>
#include <QStringList>

#include "printing/reportdata.h"

class QWidget;
class ReportDocument;

// What both print dialogs do with a template and its data.
namespace ReportOutput {

enum class Mode { Preview, Print, Design };

struct Request
{
    QString templatePath;
    QString title;
    ReportData data;
    QStringList masterColumns; // what the template check knows
    QStringList detailColumns;
    QString printerName;
};

// Loads, fills and lays out the template; throws ReportError.
std::unique_ptr<ReportDocument> build(const QString &templatePath, const ReportData &data);

// Shows the preview, prints, or opens the designer. Throws ReportError when
// the template cannot be read or filled. False when the operator cancelled
// the print dialog.
bool run(Mode mode, const Request &request, QWidget *parent);

// The columns a template may name: the report kind's, and any other the
// data carries.
QStringList knownColumns(const ReportTable &table, const QStringList &declared);

} // namespace ReportOutput
