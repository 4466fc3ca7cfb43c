#include "printing/reportxlsx.h"

#include <xlsxwriter.h>

#include "common/money.h"

namespace {

// Excel's number format for a display mask: "0" or "0.00…".
std::string numberFormat(const QString &mask)
{
    const int decimals = Money::decimalsOfMask(mask);
    return decimals > 0 ? "0." + std::string(size_t(decimals), '0') : "0";
}

} // namespace

bool writeReportXlsx(const ReportTable &table, const ReportMasks &masks, const QString &path, QString *error)
{
    const QByteArray file = path.toUtf8();
    lxw_workbook *workbook = workbook_new(file.constData());
    if (!workbook) {
        if (error)
            *error = QStringLiteral("无法创建文件");
        return false;
    }
    lxw_worksheet *sheet = workbook_add_worksheet(workbook, "报表");
    lxw_format *title = workbook_add_format(workbook);
    format_set_bold(title);
    lxw_format *price = workbook_add_format(workbook);
    format_set_num_format(price, numberFormat(masks.price).c_str());
    lxw_format *count = workbook_add_format(workbook);
    format_set_num_format(count, numberFormat(masks.count).c_str());
    lxw_format *money = workbook_add_format(workbook);
    format_set_num_format(money, numberFormat(masks.money).c_str());

    for (int c = 0; c < table.columns.size(); ++c) {
        const QByteArray name = table.columns[c].toUtf8();
        worksheet_write_string(sheet, 0, lxw_col_t(c), name.constData(), title);
        worksheet_set_column(sheet, lxw_col_t(c), lxw_col_t(c), std::max(10.0, table.columns[c].size() * 2.2), nullptr);
    }
    for (int r = 0; r < table.rowCount(); ++r) {
        const lxw_row_t row = lxw_row_t(r + 1);
        for (int c = 0; c < table.columns.size(); ++c) {
            const QString &column = table.columns[c];
            const QVariant value = c < table.rows[r].size() ? table.rows[r][c] : QVariant();
            if (value.isNull() || !value.isValid())
                continue;
            lxw_format *format = nullptr;
            switch (columnKind(column)) {
            case ColumnKind::Price: format = price; break;
            case ColumnKind::Quantity: format = count; break;
            case ColumnKind::Amount: format = money; break;
            default: break;
            }
            if (format) {
                worksheet_write_number(sheet, row, lxw_col_t(c), Money::fromVariant(value).toDouble(), format);
            } else {
                const QByteArray text = ReportValues::display(value, column, masks).toUtf8();
                worksheet_write_string(sheet, row, lxw_col_t(c), text.constData(), nullptr);
            }
        }
    }
    const lxw_error result = workbook_close(workbook);
    if (result != LXW_NO_ERROR) {
        if (error)
            *error = QString::fromUtf8(lxw_strerror(result));
        return false;
    }
    return true;
}
