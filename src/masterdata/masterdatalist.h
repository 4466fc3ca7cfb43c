#pragma once

#include "forms/base/datagrid.h"
#include "forms/base/frmbasebaseinfoinput.h"
#include "forms/base/frmbasebaseinfoleftmanager.h"
#include "masterdata/masterstore.h"

class QPushButton;
class SharedDataset;

// What sets the three master-data lists apart.
struct MasterListSettings
{
    MasterKind kind = MasterKind::Product;
    QString formName;     // component name: layout file, rights
    QString caption;
    QString rightsModule; // main-menu entry whose control rights apply
    QString codeColumn;
    QString nameColumn;
    SharedDataset *dataset = nullptr;
    QList<GridColumn> columns;
    QList<TFieldObj> searchFields;

    struct Texts
    {
        QString editEmpty, viewEmpty, deleteEmpty, pinyinEmpty, inUse, askDelete;
    } texts;
};

// A master-data list: a tab of the main window over the master's shared
// dataset, ordered by code, where records are added, edited, viewed,
// deleted, searched, exported, imported and given fresh pinyin codes.
// After every change the list reads the database again, so a row shows as
// it is stored.
class MasterDataList : public TfrmBaseBaseInfoLeftManager
{
    Q_OBJECT

public:
    explicit MasterDataList(const MasterListSettings &settings, QWidget *parent = nullptr);

    QPushButton *BitBtn1 = nullptr; // "生成拼音简码"

    void AddRecord() override;
    void EditRecord() override;
    void DelRecord() override;
    void ViewRecord() override;
    void RefreshRecord(const WhereCondition &Where) override;
    void PrintRecord() override {}
    void FillComboBoxField() override;

    // The condition of the last refresh.
    const WhereCondition &currentCondition() const { return m_where; }
    SharedDataset *dataset() const { return m_settings.dataset; }

public slots:
    void BitBtn1Click();
    void btnPrintClick();

protected:
    void FormShow() override;
    // The first load when the window shows; the product list goes through
    // its class tree.
    virtual void firstLoad();
    // Lists every record again, as after an import.
    virtual void showEverything();
    // Reads the list again with its condition, keeping the current row.
    void refreshKeepingRow();
    MasterStore store() const;

    QString currentCode() const;
    const MasterListSettings &settings() const { return m_settings; }

private:
    void openEntry(TOpType mode, const QString &code);

    MasterListSettings m_settings;
    WhereCondition m_where;
    bool m_loaded = false;
};
