#include "masterdata/masterdatalist.h"

#include <memory>

#include <QHBoxLayout>
#include <QPushButton>
#include <QToolButton>

#include "common/messages.h"
#include "data/dberror.h"
#include "data/dblog.h"
#include "data/frmprocess.h"
#include "data/shareddataset.h"
#include "forms/base/datagrid.h"
#include "forms/base/fieldcombobox.h"
#include "forms/base/formtools.h"
#include "forms/base/gridservices.h"
#include "masterdata/entrydialogs.h"
#include "masterdata/frmexceltocustom.h"
#include "masterdata/frmexceltoemp.h"
#include "masterdata/frmexceltosp.h"

MasterDataList::MasterDataList(const MasterListSettings &settings, QWidget *parent)
    : TfrmBaseBaseInfoLeftManager(parent)
    , m_settings(settings)
{
    setObjectName(settings.formName);
    setWindowTitle(settings.caption);
    setRightsModule(settings.rightsModule);
    DBGrid->setColumns(settings.columns);
    DBGrid->setDataModel(settings.dataset);

    btnPrint->setText(QStringLiteral("导入"));
    btnPrint->setToolTip(QStringLiteral("从EXCEL文件导入资料"));
    btnPrint->setIcon(FormTools::themeIcon({QStringLiteral("document-import"), QStringLiteral("document-open")}));
    btnPrint->setEnabled(true);
    btnPrint->show();
    connect(btnPrint, &QToolButton::clicked, this, &MasterDataList::btnPrintClick);

    BitBtn1 = new QPushButton(QStringLiteral("生成拼音简码"), Panel2);
    BitBtn1->setObjectName(QStringLiteral("BitBtn1"));
    BitBtn1->setAutoDefault(false);
    // Beside the search button, before the stretch that ends the panel.
    searchPanelLayout()->insertWidget(searchPanelLayout()->count() - 1, BitBtn1);
    connect(BitBtn1, &QPushButton::clicked, this, &MasterDataList::BitBtn1Click);
}

void MasterDataList::FormShow()
{
    TfrmBaseBaseInfoLeftManager::FormShow();
    if (m_loaded)
        return;
    m_loaded = true;
    firstLoad();
    RestoreSavedGridCol(formName(), DBGrid);
}

void MasterDataList::firstLoad()
{
    RefreshRecord(WhereCondition());
}

void MasterDataList::FillComboBoxField()
{
    for (const TFieldObj &f : m_settings.searchFields)
        addSearchField(f);
}

void MasterDataList::RefreshRecord(const WhereCondition &Where)
{
    SharedDataset *ds = m_settings.dataset;
    if (!ds)
        return;
    try {
        ProcessWait wait(this);
        ds->close();
        Where.applyTo(ds->query());
        ds->query().orderBy(m_settings.codeColumn);
        ds->open();
        m_where = Where;
    } catch (const DbError &e) {
        ShowError(DbLog::message(QString(), e));
    }
}

QString MasterDataList::currentCode() const
{
    return DBGrid->currentValue(m_settings.codeColumn).toString().trimmed();
}

void MasterDataList::openEntry(TOpType mode, const QString &code)
{
    // The dialog reloads the list after each save, with the stored record
    // current under its code as stored.
    EntryDialogs::open(m_settings.kind, mode, code, this);
}

void MasterDataList::AddRecord()
{
    openEntry(otAdd, QString());
}

void MasterDataList::EditRecord()
{
    if (DBGrid->isDataEmpty()) {
        ShowWarning(m_settings.texts.editEmpty);
        return;
    }
    const QString code = currentCode();
    if (code.isEmpty()) {
        if (m_settings.kind == MasterKind::Product)
            ShowWarning(QStringLiteral("货品编码为空，不能修改。"));
        return;
    }
    openEntry(otEdit, code);
}

void MasterDataList::ViewRecord()
{
    if (DBGrid->isDataEmpty()) {
        ShowWarning(m_settings.texts.viewEmpty);
        return;
    }
    const QString code = currentCode();
    if (!code.isEmpty())
        openEntry(otView, code);
}

MasterStore MasterDataList::store() const
{
    return MasterStore(m_settings.dataset ? m_settings.dataset->database() : QSqlDatabase(), m_settings.kind);
}

void MasterDataList::DelRecord()
{
    if (DBGrid->isDataEmpty()) {
        ShowWarning(m_settings.texts.deleteEmpty);
        return;
    }
    const QString code = currentCode();
    try {
        MasterStore records = store();
        if (records.isInUse(code)) {
            ShowWarning(m_settings.texts.inUse);
            return;
        }
        if (!AskYesNo(m_settings.texts.askDelete))
            return;
        // The delete tests again in its own transaction: a bill saved
        // meanwhile keeps the record.
        if (records.remove(code) == MasterStore::RemoveResult::InUse)
            ShowWarning(m_settings.texts.inUse);
        else
            ShowTip(QStringLiteral("删除成功。"));
    } catch (const DbError &e) {
        ShowError(DbLog::message(QStringLiteral("删除失败。错误信息："), e));
    }
    refreshKeepingRow();
}

void MasterDataList::refreshKeepingRow()
{
    SharedDataset *ds = m_settings.dataset;
    if (!ds || !ds->isOpen())
        return;
    try {
        ProcessWait wait(this);
        ds->refresh();
    } catch (const DbError &e) {
        ShowError(DbLog::message(QString(), e));
    }
}

void MasterDataList::BitBtn1Click()
{
    SharedDataset *ds = m_settings.dataset;
    if (DBGrid->isDataEmpty()) {
        ShowWarning(m_settings.texts.pinyinEmpty);
        return;
    }
    // The rows the list shows, and only those.
    QStringList codes;
    ds->fetchAll();
    for (int row = 0; row < ds->rowCount(); ++row)
        codes << ds->value(row, m_settings.codeColumn).toString().trimmed();
    try {
        store().regeneratePinyin(codes);
        ShowTip(QStringLiteral("生成拼音简码成功。"));
    } catch (const DbError &e) {
        ShowTip(DbLog::message(QStringLiteral("错误:"), e));
    }
    // Show the codes as stored.
    refreshKeepingRow();
}

void MasterDataList::btnPrintClick()
{
    try {
        std::unique_ptr<QDialog> importer;
        switch (m_settings.kind) {
        case MasterKind::Product:
            importer = std::make_unique<TfrmExcelToSp>(this);
            break;
        case MasterKind::Partner:
            importer = std::make_unique<TfrmExcelToCustom>(this);
            break;
        case MasterKind::Employee:
            importer = std::make_unique<TfrmExceltoEmp>(this);
            break;
        }
        importer->exec();
    } catch (const std::exception &e) {
        ShowError(DbLog::message(QStringLiteral("打开窗体失败。"), e));
        return;
    }
    // Whatever class or search was active, the imported rows show.
    showEverything();
}

void MasterDataList::showEverything()
{
    RefreshRecord(WhereCondition());
}
