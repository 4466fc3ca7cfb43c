/*
 * Lets the operator pick a bill template to preview, print, design or rename. The constructor
 * builds the widgets and fills the list. The output buttons and a double-click lead to output(),
 * which checks the selected template, gathers the bill through billData() and hands a request to
 * ReportOutput::run. When that returns true the dialog closes; a refusal or an error leaves it
 * open for another try. Renaming goes through BillTemplates::rename and then reloads the list. The
 * data module dm must exist before the dialog is made, because the constructor reads the list over
 * its connection.
 */
#include "printing/frmbillreport.h"

#include <QFileInfo>
#include <QPushButton>
#include <QTreeWidget>

#include "common/messages.h"
#include "common/prompter.h"
#include "data/dberror.h"
#include "data/tdm.h"
#include "printing/billtemplates.h"
#include "printing/printerbox.h"
#include "printing/reportkinds.h"
#include "printing/reportoutput.h"
#include "printing/reportsource.h"
#include "printing/reporttemplate.h"

namespace {
// The values index the modes array in output(), so both must keep the same order.
enum OutputMode { Preview = 0, Print = 1, Design = 2 };
const QString ChooseTemplate = QStringLiteral("请选择列表中的报表。");
} // namespace

TfrmBillReport::TfrmBillReport(QWidget *parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("frmBillReport"));
    setWindowTitle(QStringLiteral("送货单报表管理"));

    ComboBox1 = new PrinterBox(this);
    ltvReport = ReportOutput::makeReportList(this);
    ltvReport->setToolTip(QStringLiteral("双击可执行报表输出操作"));
    // A double-click previews, the output a double-click is expected to give.
    connect(ltvReport, &QTreeWidget::itemDoubleClicked, this, [this] { output(Preview); });

    const ReportOutput::OutputButtons outputs = ReportOutput::makeOutputButtons(this);
    btnYes = outputs.preview;
    btnPrint = outputs.print;
    btnDes = outputs.design;
    BitBtn1 = ReportOutput::makeButton(this, QStringLiteral("BitBtn1"), QStringLiteral("edit-rename"),
                                       QStringLiteral("重命名单据"));
    btnClose = ReportOutput::makeButton(this, QStringLiteral("btnClose"), QStringLiteral("window-close"),
                                        QStringLiteral("关闭(&E)"));
    for (QPushButton *b : {btnYes, btnPrint, btnDes})
        connect(b, &QPushButton::clicked, this, &TfrmBillReport::btnYesClick);
    connect(BitBtn1, &QPushButton::clicked, this, &TfrmBillReport::BitBtn1Click);
    ReportOutput::layOut(this, ComboBox1, ltvReport, {btnYes, btnPrint, btnDes, BitBtn1}, btnClose);

    LoadTemplates();
}

void TfrmBillReport::LoadTemplates()
{
    ltvReport->clear();
    try {
        // The names are fetched in full before the first item is made, so a DbError leaves the
        // list empty, not half filled.
        for (const QString &name : BillTemplates::list(dm->ADOCon()))
            new QTreeWidgetItem(ltvReport, {name});
    } catch (const DbError &e) {
        ShowError(QStringLiteral("读取报表列表失败，错误信息：%1").arg(e.message()));
    }
    // With the first row current, the buttons work without a click in the list.
    if (ltvReport->topLevelItemCount() > 0)
        ltvReport->setCurrentItem(ltvReport->topLevelItem(0));
}

QStringList TfrmBillReport::templateNames() const
{
    QStringList names;
    for (int i = 0; i < ltvReport->topLevelItemCount(); ++i)
        names << ltvReport->topLevelItem(i)->text(0);
    return names;
}

QString TfrmBillReport::selectedName() const
{
    const QTreeWidgetItem *item = ltvReport->currentItem();
    return item ? item->text(0).trimmed() : QString();
}

// The header has two sources. Without a set code it is taken from the current row of dsQrySXCH1,
// and the bill code is then read out of that row; with one, it is queried by that code. The lines
// are queried by code in both cases.
ReportData TfrmBillReport::billData() const
{
    ReportData data;
    data.variables = ReportVariables::fromProgramVars();
    data.masks = ReportMasks::fromProgramVars();
    SharedDataset *headers = dm->dsQrySXCH1;
    QString code = m_billCode;
    if (code.isEmpty()) {
        data.master = ReportTable::fromModelRow(headers, headers->currentRow());
        data.master.canonicalize(ReportKinds::sxchColumns());
        code = data.master.value(0, QStringLiteral("BillCode")).toString().trimmed();
    } else {
        data.master = ReportSource::billHeader(dm->ADOCon(), QStringLiteral("SXCH"), code);
    }
    data.detail = ReportSource::billLines(dm->ADOCon(), code);
    return data;
}

// Tells the buttons apart by object name, compared in lower case, so btnYes, btnPrint and btnDes
// must keep those names. A call without a sender, or from another object, does nothing; the
// double-click therefore calls output() itself.
void TfrmBillReport::btnYesClick()
{
    const QString name = sender() ? sender()->objectName().toLower() : QString();
    if (name == u"btnyes")
        output(Preview);
    else if (name == u"btnprint")
        output(Print);
    else if (name == u"btndes")
        output(Design);
}

void TfrmBillReport::output(int mode)
{
    const QString templateName = selectedName();
    if (templateName.isEmpty()) {
        ShowWarning(ChooseTemplate);
        return;
    }
    const QString path = ReportFiles::templatePath(templateName);
    // The name comes from the table, so one unfit for a file name is refused here with the same
    // message as a missing file.
    if (!BillTemplates::nameProblem(templateName).isEmpty() || !QFileInfo::exists(path)) {
        ShowWarning(QStringLiteral("报表文件不存在，请联系软件开发商。"));
        return;
    }

    ReportOutput::Request request;
    if (mode == Print) {
        request.printerName = ReportOutput::chosenPrinter(ComboBox1);
        if (request.printerName.isEmpty())
            return;
    }
    const ReportKindInfo &sxch = ReportKinds::info(btSXCH);
    request.templatePath = path;
    request.title = templateName;
    try {
        request.data = billData();
        request.masterColumns = ReportOutput::knownColumns(request.data.master, sxch.masterColumns);
        request.detailColumns = ReportOutput::knownColumns(request.data.detail, sxch.detailColumns);
        const ReportOutput::Mode modes[] = {ReportOutput::Mode::Preview, ReportOutput::Mode::Print,
                                            ReportOutput::Mode::Design};
        if (!ReportOutput::run(modes[mode], request, this))
            return;
    } catch (const DbError &e) {
        ShowError(QStringLiteral("读取单据失败，错误信息：%1").arg(e.message()));
        return;
    } catch (const ReportError &e) {
        ReportOutput::showFailure(e.message());
        return;
    }
    accept();
}

void TfrmBillReport::BitBtn1Click()
{
    const QString oldName = selectedName();
    if (oldName.isEmpty()) {
        ShowWarning(ChooseTemplate);
        return;
    }
    const std::optional<QString> answer = prompter().inputText(
        QStringLiteral("重命名单据名称"), QStringLiteral("旧名：%1。请输入新的报表名称：").arg(oldName), oldName, false);
    if (!answer)
        return;
    const BillTemplates::RenameResult result =
        BillTemplates::rename(dm->ADOCon(), ReportFiles::folder(), oldName, *answer);
    // Unchanged and Renamed carry no message, so the operator sees one only after Refused or
    // Failed.
    if (!result.message.isEmpty())
        prompter().message(result.kind, result.message, result.caption);
    if (result.outcome == BillTemplates::RenameResult::Renamed) {
        LoadTemplates();
        // The reload has made the first row current, so the renamed template is selected again.
        // The answer is trimmed because rename() stored it that way.
        const QList<QTreeWidgetItem *> found = ltvReport->findItems(answer->trimmed(), Qt::MatchExactly);
        if (!found.isEmpty())
            ltvReport->setCurrentItem(found.first());
    }
}
