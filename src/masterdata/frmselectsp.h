#pragma once

#include "masterdata/pickerform.h"

class QLabel;
class QTreeWidget;

// The product picker: products in use, filtered by the class tree or by a
// keyword, with the price column that suits the caller's bill kind; several
// rows may be chosen.
class TfrmSelectSp : public PickerForm
{
    Q_OBJECT

public:
    explicit TfrmSelectSp(QWidget *parent = nullptr);

    QTreeWidget *tvClass = nullptr;
    QLineEdit *edtSpKey = nullptr;
    QPushButton *btnSelect = nullptr;
    QPushButton *btnOut = nullptr;
    QPushButton *btnAddSp = nullptr;
    QLabel *lblHint = nullptr;

    // True when the caller has loaded its own rows (Preload), which the
    // picker then shows instead of every product in use.
    bool bIsSnScan = false;

    static inline const QString KeyHint = QStringLiteral("输入编码、名称、规格、条码、拼音码等关键字按回车键搜索");

    // Prepares the picker for a bill kind ("SX" or "CK": out-price column;
    // "JH" or "RK": in-price column; any other: neither) and shows it
    // modally; returns when it closes.
    void ShowSpInfo(const QString &Kind);
    // The code of the first chosen product; empty when nothing was chosen.
    QString GetSpCode() const { return chosenText(QStringLiteral("SpCode")); }

    // Products in use with the class or keyword condition. Failures are shown.
    bool RefreshRecord(const WhereCondition &Where);
    // Loads the rows 'condition' selects, products of any state, and sets
    // bIsSnScan. Returns how many there are. Throws DbError.
    int Preload(const WhereCondition &condition);

    // A scanned barcode: no product carries it (found 0), exactly one does
    // (taken without asking), or several, which the picker offers for a
    // choice; 'product' is empty when the operator left the picker.
    struct BarcodeResult
    {
        int found = 0;
        QSqlRecord product;
    };
    static BarcodeResult PickByBarcode(const QString &barcode, const QString &Kind, QWidget *parent = nullptr);

public slots:
    void btnAddSpClick();

protected:
    void searchEntered(QLineEdit *box) override;

private:
    void tvClassChange();
    void showPriceColumns(const QString &kind);

    bool m_fillingTree = false;
};
