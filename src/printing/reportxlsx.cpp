/*
 * Exports a report's captured detail rows by handing the shared spreadsheet exporter a column list
 * and a read-only model, and returns its result as is. Each column's cell kind is chosen from its
 * title through columnKind(). Price, quantity and amount columns also get a number format widened
 * to fit their values.
 */
#include "printing/reportxlsx.h"

#include <QAbstractTableModel>

#include "common/money.h"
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
        // A row may hold fewer values than there are columns; the missing trailing cells read as
        // empty instead of indexing past the end.
        return index.column() < row.size() ? row[index.column()] : QVariant();
    }

private:
    // Held by reference, not copied, so the table must outlive the model.
    const ReportTable &m_table;
};

// The number format of a column shows each of its values as the printout
// does: the mask's decimals, or more where a value has more.
QString exactMask(const ReportTable &table, int column, const QString &mask)
{
    // The mask sets the minimum and the scan can only raise it: with two decimals in the mask and
    // a value of 0.125, the format becomes "0.000" for the whole column. Null and missing cells
    // are skipped.
    int decimals = Money::decimalsOfMask(mask);
    for (const QVariantList &row : table.rows)
        if (column < row.size() && !row[column].isNull())
            decimals = std::max(decimals, Money::fromVariant(row[column]).significantDecimals());
    return QStringLiteral("0.") + QString(decimals, u'0');
}

} // namespace

bool writeReportXlsx(const ReportTable &table, const ReportMasks &masks, const QString &path, QString *error)
{
    QList<XlsxExport::Column> columns;
    for (int c = 0; c < table.columns.size(); ++c) {
        XlsxExport::Column column;
        column.modelColumn = c;
        column.title = table.columns[c];
        switch (const ColumnKind kind = columnKind(table.columns[c])) {
        case ColumnKind::Price:
        case ColumnKind::Quantity:
        case ColumnKind::Amount:
            column.kind = CellKind::Number;
            column.mask = exactMask(table, c, masks.of(kind));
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
