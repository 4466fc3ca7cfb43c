#include "printing/frmreport.h"

#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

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
    ltvReport = new QTreeWidget(this);
    ltvReport->setObjectName(QStringLiteral("ltvReport"));
    ltvReport->setHeaderLabels({QStringLiteral("报表名称")});
    ltvReport->setRootIsDecorated(false);
    ltvReport->setMinimumHeight(140);

    btnYes = new QPushButton(QIcon::fromTheme(QStringLiteral("document-print-preview")), QStringLiteral("打印预览"), this);
    btnYes->setObjectName(QStringLiteral("btnYes"));
    btnPrint = new QPushButton(QIcon::fromTheme(QStringLiteral("document-print")), QStringLiteral("直接打印"), this);
    btnPrint->setObjectName(QStringLiteral("btnPrint"));
    btnDes = new QPushButton(QIcon::fromTheme(QStringLiteral("document-edit")), QStringLiteral("设计单据"), this);
    btnDes->setObjectName(QStringLiteral("btnDes"));
    btnExit = new QPushButton(QIcon::fromTheme(QStringLiteral("window-close")), QStringLiteral("关闭(&C)"), this);
    btnExit->setObjectName(QStringLiteral("btnExit"));
    for (QPushButton *b : {btnYes, btnPrint, btnDes})
        connect(b, &QPushButton::clicked, this, &TfrmReport::btnYesClick);
    connect(btnExit, &QPushButton::clicked, this, &QDialog::reject);

    auto *printerRow = new QHBoxLayout;
    printerRow->addWidget(new QLabel(QStringLiteral("选择打印机 "), this));
    printerRow->addWidget(ComboBox1, 1);
    auto *buttons = new QVBoxLayout;
    for (QPushButton *b : {btnYes, btnPrint, btnDes})
        buttons->addWidget(b);
    buttons->addStretch();
    buttons->addWidget(btnExit);
    auto *body = new QHBoxLayout;
    body->addWidget(ltvReport, 1);
    body->addLayout(buttons);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(printerRow);
    layout->addLayout(body);
    setFixedSize(sizeHint().expandedTo(QSize(460, 240)));
}

void TfrmReport::addListItem()
{
    ltvReport->clear();
    auto *item = new QTreeWidgetItem(ltvReport, {QStringLiteral("报表模版")});
    ltvReport->setCurrentItem(item);
}

bool TfrmReport::chooseTemplate(const QString &file)
{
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
    m_data = ReportSource::forKind(*dm, kind, billCode);
    return chooseTemplate(ReportKinds::info(kind).templateName);
}

bool TfrmReport::PrepareReport(TBillType kind, QAbstractItemModel *master, int masterRow, QAbstractItemModel *detail)
{
    m_kind = kind;
    addListItem();
    m_data = ReportSource::forModels(kind, master, masterRow, detail);
    const bool hasTemplate = kind == btSXCH || kind == btSXTH || kind == btSXSK || kind == btKCPD;
    return chooseTemplate(hasTemplate ? ReportKinds::info(kind).templateName : QString());
}

bool TfrmReport::ShowReport(TBillType kind, const QString &billCode)
{
    if (!PrepareReport(kind, billCode))
        return false;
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
    ReportData data = m_data;
    data.variables.vtBeginDate = FBeginDate;
    data.variables.vtEndDate = FEndDate;
    data.variables.vtInOutType = FInOutType;
    return data;
}

void TfrmReport::btnYesClick()
{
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

    if (!QFileInfo::exists(m_reportFileName)) {
        ShowError(QStringLiteral("报表文件不存在，请与软件开发商联系。"));
        return;
    }
    ReportOutput::Request request;
    if (mode == ReportOutput::Mode::Print) {
        request.printerName = ComboBox1->printerName();
        if (request.printerName.isEmpty()) {
            ShowWarning(QStringLiteral("请选择打印机。"));
            ComboBox1->showPopup();
            return;
        }
    }
    const ReportKindInfo &info = ReportKinds::info(m_kind);
    request.templatePath = m_reportFileName;
    request.title = info.title;
    request.data = reportData();
    request.masterColumns = ReportOutput::knownColumns(request.data.master, info.masterColumns);
    request.detailColumns = ReportOutput::knownColumns(request.data.detail, info.detailColumns);
    try {
        if (!ReportOutput::run(mode, request, this))
            return; // print dialog cancelled: the dialog stays
    } catch (const std::exception &e) {
        const QString message = dynamic_cast<const ReportError *>(&e) ? static_cast<const ReportError &>(e).message()
                                                                      : QString::fromStdString(e.what());
        ShowError(QStringLiteral("打印失败，调用打印进程出错，错误信息：%1; 请与软件开发商联系。").arg(message));
        return;
    }
    accept();
}
