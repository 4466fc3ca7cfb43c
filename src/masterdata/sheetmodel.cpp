/*
 * Presents one worksheet to Qt's views, reading cells out of the held sheet on demand. setSheet
 * and clear swap the whole sheet inside a model reset, and the open flag changes with it, so an
 * open sheet without rows differs from none at all. Since the model offers no editing, a reset is
 * its only change.
 */
#include "masterdata/sheetmodel.h"

#include "common/cellvalues.h"

WorkbookSheetModel::WorkbookSheetModel(QObject *parent)
    : QAbstractTableModel(parent)
{
}

void WorkbookSheetModel::setSheet(WorkbookSheet sheet)
{
    // The sheet changes between the begin and end calls because views must drop their indexes
    // before the old rows go.
    beginResetModel();
    m_sheet = std::move(sheet);
    m_open = true;
    endResetModel();
}

void WorkbookSheetModel::clear()
{
    beginResetModel();
    m_sheet = WorkbookSheet();
    m_open = false;
    endResetModel();
}

int WorkbookSheetModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_sheet.rows.size());
}

int WorkbookSheetModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_sheet.columns.size());
}

QVariant WorkbookSheetModel::data(const QModelIndex &index, int role) const
{
    // The column needs no check here: a column the row does not hold comes back as no cell below.
    if (!index.isValid() || index.row() >= m_sheet.rows.size())
        return {};
    // The cell's text is made when shown: the sheet holds no copy of it.
    const std::optional<WorkbookCell> cell = m_sheet.rows.at(index.row()).cell(index.column());
    if (!cell)
        return {};
    switch (role) {
    case Qt::DisplayRole:
    case Qt::EditRole: // the grid formats this one
    case Qt::ToolTipRole:
        return cell->text();
    case Qt::TextAlignmentRole:
        // Dates align left with the texts; only numbers go right.
        return cell->kind() == WorkbookCell::Kind::Number ? QVariant(Qt::AlignRight | Qt::AlignVCenter)
                                                          : QVariant(Qt::AlignLeft | Qt::AlignVCenter);
    default:
        return {};
    }
}

QVariant WorkbookSheetModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation == Qt::Vertical) {
        // With titles in row 1 and row 3 blank, the data rows can read 2, 4, 5: the file's
        // numbers, not the model's.
        if (role == Qt::DisplayRole && section >= 0 && section < m_sheet.rows.size())
            return m_sheet.rows.at(section).number();
        return {};
    }
    if (section < 0 || section >= m_sheet.columns.size())
        return {};
    switch (role) {
    case Qt::DisplayRole:
    case CellRoles::FieldNameRole:
        return m_sheet.columns.at(section);
    case CellRoles::CellKindRole:
        return int(CellKind::Text);
    default:
        return {};
    }
}
