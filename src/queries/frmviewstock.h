#pragma once

#include <functional>

#include "forms/base/frmbasequeryleftmanager.h"
#include "queries/viewstock.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTabWidget;
class QTreeWidget;
class QTreeWidgetItem;
class SelectBuilder;

// "查看商品库存": every product with its stock, average cost and stock value,
// filtered by a class subtree or a field search, rows coloured by the stock
// warning and the product's limits; the stock and cost recounts.
class TfrmViewStock : public TfrmBaseQueryNotLeftManager
{
    Q_OBJECT

public:
    explicit TfrmViewStock(QWidget *parent = nullptr);

    QToolButton *ToolButton2 = nullptr; // 核算库存
    QToolButton *ToolButton3 = nullptr; // 核算成本

    QTabWidget *pgLeft = nullptr;
    QWidget *tsLeft = nullptr;
    QTreeWidget *tvSpClass = nullptr;

    QComboBox *cbbField = nullptr;
    QLineEdit *edtKey = nullptr;
    QCheckBox *cbxLike = nullptr;
    QPushButton *btnSearch = nullptr;
    QCheckBox *btnCheckCount = nullptr;
    QLineEdit *edtCount = nullptr;
    QLabel *Label3 = nullptr;

    bool IsShowWarning = false;

    // Lists every product (the toolbar's "刷新").
    void RefreshRecord() override;
    void PrintRecord() override;

    // The colour rules as the grid applies them to a data row.
    ViewStock::RowColour rowColourOf(int row) const;

public slots:
    void btnSearchClick();
    void ToolButton2Click();
    void ToolButton3Click();

protected:
    void FormCreate() override;
    void FormShow() override;

private:
    using Condition = std::function<void(SelectBuilder &)>;
    void RefreshStock(const Condition &condition);
    void tvSpClassChange(QTreeWidgetItem *item);
    void warningChanged();
    // Runs one recount under the wait window; the tip on success, the
    // warning with the database's text on failure.
    void recount(const QString &waitText, const std::function<int()> &work, const QString &done,
                 const QString &failed);
};
