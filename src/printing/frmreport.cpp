/*
 * Binds a report's data and template to a modal dialog and carries out the output button that is
 * clicked. ShowReport goes through PrepareReport, which stores kind, data and template path in
 * members, and opens the dialog only when the template file exists. A click then reads those
 * members back in btnYesClick, builds a request and hands it to ReportOutput::run. Preparation has
 * to come before a click, since the slot relies on what it stored.
 */
#include "printing/frmreport.h"

#include <QFileInfo>
#include <QPushButton>
#include <QTreeWidget>

#include "common/messages.h"
#include "data/dberror.h"
#include "data/tdm.h"
#include "printing/printerbox.h"
#include "printing/reportoutput.h"
#include "printing/reportsource.h"
#include "printing/reporttemplate.h"

TfrmReport::TfrmReport(QWidget *parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("frmReport"));
    setWindowTitle(QStringLiteral("报表输出"));

    ComboBox1 = new PrinterBox(this);
    ltvReport = ReportOutput::makeReportList(this);
    const ReportOutput::OutputButtons outputs = ReportOutput::makeOutputButtons(this);
    btnYes = outputs.preview;
    btnPrint = outputs.print;
    btnDes = outputs.design;
    btnExit = ReportOutput::makeButton(this, QStringLiteral("btnExit"), QStringLiteral("window-close"),
                                       QStringLiteral("关闭(&C)"));
    // The slot compares object names, so renaming one of these buttons also means changing the
    // comparisons in btnYesClick.
    for (QPushButton *b : {btnYes, btnPrint, btnDes})
        connect(b, &QPushButton::clicked, this, &TfrmReport::btnYesClick);
    ReportOutput::layOut(this, ComboBox1, ltvReport, {btnYes, btnPrint, btnDes}, btnExit);
}

void TfrmReport::addListItem()
{
    ltvReport->clear();
    auto *item = new QTreeWidgetItem(ltvReport, {QStringLiteral("报表模版")});
    ltvReport->setCurrentItem(item);
}

bool TfrmReport::chooseTemplate(const QString &file)
{
    // An empty name stays empty instead of becoming a path, so a kind without a template and a
    // missing file end in the same message and false.
    m_reportFileName = file.isEmpty() ? QString() : ReportFiles::templatePath(file);
    if (m_reportFileName.isEmpty() || !QFileInfo::exists(m_reportFileName)) {
        ShowError(QStringLiteral("报表文件不存在，请联系软件开发商。"));
        return false;
    }
    return true;
}

bool TfrmReport::PrepareReport(TBillType kind, const QString &billCode)
{
    m_kind = kind;
    addListItem();
    // A null dm ends the call here by exception, before m_data is replaced.
    if (!dm)
        throw DbError(QStringLiteral("没有打开的账套。"));
    m_data = ReportSource::forKind(*dm, kind, billCode);
    return chooseTemplate(ReportKinds::info(kind).templateName);
}

bool TfrmReport::PrepareReport(TBillType kind, QAbstractItemModel *master, int masterRow, QAbstractItemModel *detail)
{
    m_kind = kind;
    addListItem();
    m_data = ReportSource::forModels(kind, master, masterRow, detail);
    // Other kinds pass an empty name, which chooseTemplate answers with the error and false, so
    // the dialog does not open for them.
    const bool hasTemplate = kind == btSXCH || kind == btSXTH || kind == btSXSK || kind == btKCPD;
    return chooseTemplate(hasTemplate ? ReportKinds::info(kind).templateName : QString());
}

bool TfrmReport::ShowReport(TBillType kind, const QString &billCode)
{
    if (!PrepareReport(kind, billCode))
        return false;
    // The result of exec is dropped: true means that the dialog was shown, not that something was
    // printed.
    exec();
    return true;
}

bool TfrmReport::ShowReport(TBillType kind, QAbstractItemModel *master, int masterRow, QAbstractItemModel *detail)
{
    if (!PrepareReport(kind, master, masterRow, detail))
        return false;
    exec();
    return true;
}

ReportData TfrmReport::reportData() const
{
    // Works on a copy, so the public fields may still be set after PrepareReport and m_data stays
    // as it was bound.
    ReportData data = m_data;
    data.variables.vtBeginDate = FBeginDate;
    data.variables.vtEndDate = FEndDate;
    data.variables.vtInOutType = FInOutType;
    return data;
}

void TfrmReport::btnYesClick()
{
    // Without a sender the name is empty and the slot returns. Lower case makes btnYes match
    // "btnyes".
    const QString name = sender() ? sender()->objectName().toLower() : QString();
    ReportOutput::Mode mode;
    if (name == u"btnyes")
        mode = ReportOutput::Mode::Preview;
    else if (name == u"btnprint")
        mode = ReportOutput::Mode::Print;
    else if (name == u"btndes")
        mode = ReportOutput::Mode::Design;
    else
        return;

    // Checked again because the file can disappear while the dialog is open.
    if (!QFileInfo::exists(m_reportFileName)) {
        ShowError(QStringLiteral("报表文件不存在，请与软件开发商联系。"));
        return;
    }
    ReportOutput::Request request;
    if (mode == ReportOutput::Mode::Print) {
        request.printerName = ReportOutput::chosenPrinter(ComboBox1);
        if (request.printerName.isEmpty())
            return;
    }
    const ReportKindInfo &info = ReportKinds::info(m_kind);
    request.templatePath = m_reportFileName;
    request.title = info.title;
    request.data = reportData();
    // Both column lists are worked out from request.data, so it has to be filled first.
    request.masterColumns = ReportOutput::knownColumns(request.data.master, info.masterColumns);
    request.detailColumns = ReportOutput::knownColumns(request.data.detail, info.detailColumns);
    try {
        if (!ReportOutput::run(mode, request, this))
            return; // print dialog cancelled: the dialog stays
    } catch (const ReportError &e) {
        ReportOutput::showFailure(e.message());
        return;
    } catch (const std::exception &e) {
        ReportOutput::showFailure(QString::fromStdString(e.what()));
        return;
    }
    accept();
}
