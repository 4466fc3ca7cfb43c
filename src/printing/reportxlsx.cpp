#include "printing/reportxlsx.h"

#include <QAbstractTableModel>

#include "common/xlsxexport.h"

namespace {

// The captured rows of a report seen as a model, so the shared exporter
// writes them.
class ReportTableModel final : public QAbstractTableModel
{
public:
    explicit ReportTableModel(const ReportTable &table)
        : m_table(table)
    {
    }
    int rowCount(const QModelIndex &parent = {}) const override
    {
        return parent.isValid() ? 0 : m_table.rowCount();
    }
    int columnCount(const QModelIndex &parent = {}) const override
    {
        return parent.isValid() ? 0 : int(m_table.columns.size());
    }
    QVariant data(const QModelIndex &index, int role) const override
    {
        if (!index.isValid() || (role != Qt::DisplayRole && role != Qt::EditRole))
            return {};
        const QVariantList &row = m_table.rows[index.row()];
        return index.column() < row.size() ? row[index.column()] : QVariant();
    }

private:
    const ReportTable &m_table;
};

} // namespace

bool writeReportXlsx(const ReportTable &table, const ReportMasks &masks, const QString &path, QString *error)
{
    QList<XlsxExport::Column> columns;
    for (int c = 0; c < table.columns.size(); ++c) {
        XlsxExport::Column column;
        column.modelColumn = c;
        column.title = table.columns[c];
        switch (columnKind(table.columns[c])) {
        case ColumnKind::Price:
            column.kind = CellKind::Number;
            column.mask = masks.price;
            break;
        case ColumnKind::Quantity:
            column.kind = CellKind::Number;
            column.mask = masks.count;
            break;
        case ColumnKind::Amount:
            column.kind = CellKind::Number;
            column.mask = masks.money;
            break;
        case ColumnKind::Date:
            column.kind = CellKind::Date;
            break;
        default:
            column.kind = CellKind::Text;
            break;
        }
        columns << column;
    }
    ReportTableModel model(table);
    return XlsxExport::write(path, &model, columns, QStringLiteral("报表"), error);
}
