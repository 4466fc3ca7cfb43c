#pragma once

#include <QAbstractTableModel>

#include "masterdata/workbook.h"

// A worksheet read for import, shown read-only in a grid: its named
// columns, and each row under the row number the spreadsheet shows.
class WorkbookSheetModel final : public QAbstractTableModel
{
    Q_OBJECT

public:
    explicit WorkbookSheetModel(QObject *parent = nullptr);

    void setSheet(WorkbookSheet sheet);
    void clear();
    const WorkbookSheet &sheet() const { return m_sheet; }
    bool isOpen() const { return m_open; }

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

private:
    WorkbookSheet m_sheet;
    bool m_open = false;
};
