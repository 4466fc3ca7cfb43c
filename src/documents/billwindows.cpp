/*
 * Gives the shared bill window its three concrete forms and plugs them into the rest of the
 * program. Each constructor hands TfrmBaseBillInput a kind and a set of texts, titles and widths;
 * the behaviour stays in that base. create() turns a BillKind into the matching window, and
 * install() puts two functions built on it into the hooks of FormSeams and TfrmBillList, so it has
 * to run before those hooks can open these windows.
 */
#include "documents/billwindows.h"

#include <memory>

#include "common/messages.h"
#include "documents/frmbilllist.h"
#include "forms/base/formseams.h"

namespace {

const QStringList LineTitles{QStringLiteral("序号"), QStringLiteral("货品编码"), QStringLiteral("货品名称"),
                             QStringLiteral("规格型号"), QStringLiteral("单位"),     QStringLiteral("数量"),
                             QStringLiteral("单价"), QStringLiteral("金额"),         QStringLiteral("备注")};

TfrmBaseBillInput::Texts stockOutTexts()
{
    return {QStringLiteral("frmSXCHBill"),
            QStringLiteral("mmSXCH"),
            QStringLiteral("新建出库单"),
            QStringLiteral("编辑出库单"),
            QStringLiteral("查看出库单"),
            QStringLiteral("提 货  方"),
            QStringLiteral("出库类型"),
            QStringLiteral("SX"),
            LineTitles,
            {40, 93, 180, 131, 61, 70, 80, 90, 169},
            QSize(960, 560)};
}

TfrmBaseBillInput::Texts stockInTexts()
{
    return {QStringLiteral("frmSHTHBill"),
            QStringLiteral("mmSXTH"),
            QStringLiteral("新建入库单"),
            QStringLiteral("编辑入库单"),
            QStringLiteral("查看入库单"),
            QStringLiteral("供 货  方"),
            QStringLiteral("入库类型"),
            QStringLiteral("JH"),
            LineTitles,
            {40, 106, 180, 135, 50, 70, 80, 90, 149},
            QSize(960, 560)};
}

// The count window has no partner field, no type field and no picker kind, so those three texts
// stay empty. Titles and widths are matched by index: 40 is the width of the number column, 186
// that of the remark column.
TfrmBaseBillInput::Texts stockCountTexts()
{
    return {QStringLiteral("frmKCPDBill"),
            QStringLiteral("mmKCPD"),
            QStringLiteral("新建库存盘点单"),
            QStringLiteral("编辑库存盘点单"),
            QStringLiteral("浏览库存盘点单"),
            QString(),
            QString(),
            QString(),
            {QStringLiteral("序号"), QStringLiteral("货品编码"), QStringLiteral("货品名称"), QStringLiteral("规格型号"),
             QStringLiteral("单位"), QStringLiteral("实际库存"), QStringLiteral("系统库存"), QStringLiteral("损溢数量"),
             QStringLiteral("备注")},
            {40, 93, 180, 120, 60, 80, 80, 80, 186},
            QSize(960, 560)};
}

} // namespace

TfrmSXCHBill::TfrmSXCHBill(QWidget *parent)
    : TfrmBaseBillInput(BillKind::StockOut, stockOutTexts(), parent)
{
}

TfrmSHTHBill::TfrmSHTHBill(QWidget *parent)
    : TfrmBaseBillInput(BillKind::StockIn, stockInTexts(), parent)
{
}

TfrmKCPDBill::TfrmKCPDBill(QWidget *parent)
    : TfrmBaseBillInput(BillKind::StockCount, stockCountTexts(), parent)
{
}

namespace BillWindows {

// Without a parent the caller owns the window; a value outside the three kinds gives null.
TfrmBaseBillInput *create(BillKind kind, QWidget *parent)
{
    switch (kind) {
    case BillKind::StockOut:
        return new TfrmSXCHBill(parent);
    case BillKind::StockIn:
        return new TfrmSHTHBill(parent);
    case BillKind::StockCount:
        return new TfrmKCPDBill(parent);
    }
    return nullptr;
}

void install()
{
    FormSeams::openBill() = [](const QString &billCode, int billType) {
        const std::optional<BillKind> kind = billKindOfType(billType);
        if (!kind) {
            ShowWarning(QStringLiteral("未知的单据类型。"));
            return;
        }
        // ViewRecord() returns only when the dialog is closed, so the window can be destroyed at
        // the end of this scope.
        std::unique_ptr<TfrmBaseBillInput> window(create(*kind));
        window->ViewRecord(billCode);
    };
    TfrmBillList::billWindow() = [](BillKind kind, BillWindowMode mode, const QString &billCode) {
        std::unique_ptr<TfrmBaseBillInput> window(create(kind));
        switch (mode) {
        case BillWindowMode::Add:
            window->AddRecord();
            break;
        case BillWindowMode::Edit:
            window->EditRecord(billCode);
            break;
        case BillWindowMode::View:
            window->ViewRecord(billCode);
            return billCode;
        }
        // One window can store several bills in a row; the list gets the last number, or an empty
        // string when nothing was stored.
        const QStringList stored = window->storedBills();
        return stored.isEmpty() ? QString() : stored.last();
    };
}

} // namespace BillWindows
