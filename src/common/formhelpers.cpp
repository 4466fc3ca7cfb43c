#include "common/formhelpers.h"

#include <functional>

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAbstractSlider>
#include <QAbstractSpinBox>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTableView>
#include <QTextEdit>

#include "common/cellvalues.h"
#include "common/xlsxexport.h"
#include "data/fieldcatalogue.h"

namespace {

// The controls an operator works with; their inner widgets (the line edit of
// a date box, the scroll bars of a list) belong to them and are not visited.
bool isControl(const QWidget *w)
{
    return qobject_cast<const QAbstractButton *>(w) || qobject_cast<const QLineEdit *>(w)
        || qobject_cast<const QTextEdit *>(w) || qobject_cast<const QPlainTextEdit *>(w)
        || qobject_cast<const QAbstractSpinBox *>(w) || qobject_cast<const QComboBox *>(w)
        || qobject_cast<const QAbstractItemView *>(w) || qobject_cast<const QAbstractSlider *>(w);
}

// Visits the controls and labels of a window in creation order.
void forEachControl(QWidget *parent, const std::function<void(QWidget *)> &fn)
{
    const auto children = parent->children();
    for (QObject *o : children) {
        auto *w = qobject_cast<QWidget *>(o);
        if (!w || w->isWindow())
            continue;
        if (isControl(w) || qobject_cast<QLabel *>(w)) {
            fn(w);
            continue;
        }
        forEachControl(w, fn);
    }
}

const char *const KeepOnClearProperty = "vantrelKeepOnClear";

} // namespace

void SetKeepOnClear(QWidget *control, bool keep)
{
    if (control)
        control->setProperty(KeepOnClearProperty, keep);
}

void ClearInputs(QWidget *form)
{
    if (!form)
        return;
    forEachControl(form, [](QWidget *w) {
        if (w->property(KeepOnClearProperty).toBool())
            return;
        if (auto *e = qobject_cast<QLineEdit *>(w))
            e->clear();
        else if (auto *t = qobject_cast<QTextEdit *>(w))
            t->clear();
        else if (auto *p = qobject_cast<QPlainTextEdit *>(w))
            p->clear();
        else if (auto *d = qobject_cast<QDateTimeEdit *>(w))
            d->setDate(QDate::currentDate());
    });
}

void SetReadOnly(QWidget *form)
{
    if (!form)
        return;
    forEachControl(form, [](QWidget *w) {
        const QString name = w->objectName().toUpper();
        const bool keep = name == QLatin1String("BTNCLOSE") || name == QLatin1String("BTNPRINT");
        w->setEnabled(keep && !qobject_cast<QLabel *>(w));
    });
}

bool ExportGridToXls(QTableView *grid, QAbstractItemModel *, const QString &title, const QString &fileName)
{
    try {
        if (!grid || !grid->model() || fileName.trimmed().isEmpty())
            return false;
        QAbstractItemModel *model = grid->model();
        const QHeaderView *header = grid->horizontalHeader();
        QList<XlsxExport::Column> columns;
        for (int v = 0; v < header->count(); ++v) {
            const int logical = header->logicalIndex(v);
            if (header->isSectionHidden(logical))
                continue;
            XlsxExport::Column c;
            c.modelColumn = logical;
            c.title = model->headerData(logical, Qt::Horizontal, Qt::DisplayRole).toString();
            const QVariant kind = model->headerData(logical, Qt::Horizontal, CellRoles::CellKindRole);
            c.kind = kind.isValid() ? CellKind(kind.toInt()) : CellValues::detectKind(model, logical);
            c.mask = model->headerData(logical, Qt::Horizontal, CellRoles::DisplayMaskRole).toString();
            // The sheet holds what the grid shows, flags as their words.
            const QString field = model->headerData(logical, Qt::Horizontal, CellRoles::FieldNameRole).toString();
            c.shown = [field, kind = c.kind](const QVariant &value) {
                return FieldCatalogue::shownValue(field, value, kind);
            };
            columns << c;
        }
        return XlsxExport::write(XlsxExport::fileNameFor(fileName), model, columns, title);
    } catch (const std::exception &e) {
        // The caller reports the failure with its own text.
        qWarning().noquote() << "grid export failed:" << e.what();
        return false;
    }
}

void AutoFitColumns(QTableView *grid)
{
    if (!grid || !grid->model())
        return;
    QAbstractItemModel *model = grid->model();
    CellValues::fetchAll(model);
    const int columns = model->columnCount();
    const int rows = model->rowCount();
    const int current = grid->currentIndex().isValid() ? grid->currentIndex().row() : (rows > 0 ? 0 : -1);
    const int unit = std::max(1, grid->fontMetrics().horizontalAdvance(QLatin1Char('0')));
    for (int c = 0; c < columns; ++c) {
        const QVariant kindRole = model->headerData(c, Qt::Horizontal, CellRoles::CellKindRole);
        const CellKind kind = kindRole.isValid() ? CellKind(kindRole.toInt()) : CellValues::detectKind(model, c);
        const QString mask = model->headerData(c, Qt::Horizontal, CellRoles::DisplayMaskRole).toString();
        const QVariant currentValue = current >= 0 ? model->index(current, c).data(Qt::EditRole) : QVariant();
        int width = current >= 0 && currentValue.isNull()
            ? 10
            : CellValues::ansiLength(model->headerData(c, Qt::Horizontal, Qt::DisplayRole).toString());
        for (int r = 0; r < rows; ++r) {
            const QVariant v = model->index(r, c).data(Qt::EditRole);
            if (v.isNull())
                continue;
            width = std::max(width, CellValues::ansiLength(CellValues::displayText(v, kind, mask).trimmed()));
        }
        grid->setColumnWidth(c, (width + 2) * unit);
    }
}
