#include "printing/reportoutput.h"

#include <QFileInfo>

#include "printing/printerbox.h"
#include "printing/reportdesigner.h"
#include "printing/reportdocument.h"
#include "printing/reportpreview.h"
#include "printing/reporttemplate.h"

namespace ReportOutput {

std::unique_ptr<ReportDocument> build(const QString &templatePath, const ReportData &data)
{
    QString error;
    const std::optional<ReportTemplate> tpl = ReportTemplate::load(templatePath, &error);
    if (!tpl)
        throw ReportError(QStringLiteral("无法读取报表文件 %1：%2").arg(QFileInfo(templatePath).fileName(), error));
    return std::make_unique<ReportDocument>(fillReport(*tpl, data));
}

bool run(Mode mode, const Request &request, QWidget *parent)
{
    switch (mode) {
    case Mode::Preview: {
        ReportPreviewDialog preview(build(request.templatePath, request.data), request.title, request.data.masks,
                                    parent);
        preview.exec();
        return true;
    }
    case Mode::Print: {
        std::unique_ptr<ReportDocument> document = build(request.templatePath, request.data);
        return ReportPrinting::print(*document, request.printerName, parent);
    }
    case Mode::Design: {
        ReportDesignerDialog designer(request.templatePath, request.data, request.masterColumns,
                                      request.detailColumns, parent);
        designer.exec();
        return true;
    }
    }
    return false;
}

QStringList knownColumns(const ReportTable &table, const QStringList &declared)
{
    QStringList columns = declared;
    for (const QString &c : table.columns)
        if (!columns.contains(c))
            columns << c;
    return columns;
}

} // namespace ReportOutput
