#pragma once

#include "forms/base/frmbasebaseinfomanager.h"

class FieldComboBox;
class QCheckBox;
class QHBoxLayout;
class QLabel;
class QLineEdit;
class QPushButton;

// The master-data list with its search panel between toolbar and grid.
class TfrmBaseBaseInfoLeftManager : public TfrmBaseBaseInfoManager
{
    Q_OBJECT

public:
    explicit TfrmBaseBaseInfoLeftManager(QWidget *parent = nullptr);

    QFrame *Panel2 = nullptr;
    QLabel *Label1 = nullptr;
    FieldComboBox *cbbField = nullptr;
    QLabel *lblKey = nullptr;
    QLineEdit *edtKey = nullptr;
    QCheckBox *cbxLike = nullptr;
    QPushButton *btnSearch = nullptr;

    // Offers the searchable fields (addSearchField); empty here.
    virtual void FillComboBoxField() {}
    // Builds the condition for the field and key and refreshes with it. A
    // field whose caption contains "日期" is searched by day.
    virtual void SearchRecord(const QString &FieldName, const QString &Key, bool Exact);

    void addSearchField(const TFieldObj &field);
    // Where descendants add their own controls to the search panel.
    QHBoxLayout *searchPanelLayout() const { return m_panelLayout; }

public slots:
    void btnSearchClick();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QHBoxLayout *m_panelLayout = nullptr;
};
