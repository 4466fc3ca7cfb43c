#pragma once

#include <functional>
#include <optional>

#include <QColor>
#include <QHash>
#include <QList>
#include <QPointer>
#include <QTableView>

#include "common/cellvalues.h"
#include "common/money.h"
#include "forms/base/gridlayout.h"

class SharedDataset;
class GridFooter;
class GridProxyModel;
class DatasetOrderModel;
class QAbstractProxyModel;

// What the footer cell of a column shows.
enum class FooterKind { None, Sum, StaticText };

// Which of the program's display masks a column uses (resolved when shown, so
// a changed setting applies at once). ByField takes the mask the field
// catalogue gives the column's field or alias.
enum class MaskKind { None, Price, Count, Money, ByField };

// One column of a grid: the dataset field it shows and how.
struct GridColumn
{
    QString field;
    QString title;
    bool visible = true;
    int width = 100;
    MaskKind mask = MaskKind::ByField;
    QString displayFormat;          // an explicit mask ("0.00"); wins over 'mask'
    std::optional<CellKind> kind; // from the field catalogue, else the data, when not set
    FooterKind footer = FooterKind::None;
    QString footerText;             // the text of a static footer
    SortMarker marker = SortMarker::None;
    QColor background;
    QColor foreground;
    QColor titleColor;
    bool bold = false;

    GridColumn() = default;
    GridColumn(QString fieldName, QString caption, bool shown = true, int columnWidth = 100)
        : field(std::move(fieldName))
        , title(std::move(caption))
        , visible(shown)
        , width(columnWidth)
    {
    }
};

// The list grid of the program: a read-only table over a dataset (normally a
// SharedDataset) with titled columns, display masks, a footer row with exact
// sums, title-click sorting, a row indicator, the empty-list text, and a
// column layout that can be saved and restored. Whole rows are selected; the
// selected row is the dataset's current row.
class DataGrid : public QTableView
{
    Q_OBJECT

public:
    explicit DataGrid(QWidget *parent = nullptr);
    ~DataGrid() override;

    // The data behind the grid. The grid never changes the model.
    void setDataModel(QAbstractItemModel *model);
    QAbstractItemModel *dataModel() const { return m_source; }
    // The shared dataset behind the grid, if it is one.
    SharedDataset *dataset() const;
    // Same as setDataModel, so the grid's own sorting layer stays in place.
    void setModel(QAbstractItemModel *model) override;

    // True when the data is open (a query has run and delivered its columns).
    bool isDataOpen() const;
    // True when the data is closed or has no rows.
    bool isDataEmpty() const;
    // All rows, fetched completely.
    int recordCount();

    // Columns in their display order. Without definitions every field of the
    // data becomes a column titled with its field name.
    void setColumns(const QList<GridColumn> &columns);
    const QList<GridColumn> &columns() const { return m_columns; }
    int columnCountInGrid() const { return int(m_columns.size()); }
    const GridColumn &column(int index) const { return m_columns.at(index); }
    int indexOfField(const QString &field) const;
    int indexOfTitle(const QString &title) const;
    // Whether the column's field is in the current data.
    bool isColumnInData(int index) const;
    // The detected (or given) kind of a column's values.
    CellKind cellKind(int index) const;
    QString columnMask(int index) const;

    void setColumnVisibleAt(int index, bool visible);
    void setColumnWidthAt(int index, int width);
    void setColumnTitle(int index, const QString &title);
    void setColumnMask(int index, MaskKind mask);
    void setFieldMask(const QString &field, MaskKind mask);
    void setColumnFooter(int index, FooterKind kind, const QString &text = {});
    void moveColumn(int from, int to);

    // The layout as the layout files keep it, and its restoration: listed
    // columns take the listed order, width and visibility, the others follow
    // in their current order. Sort markers are not restored.
    QList<ColumnLayout> columnLayout() const;
    void applyColumnLayout(const QList<ColumnLayout> &layout);
    void setAllColumnWidths(int width);

    // Footer row.
    void setFooterVisible(bool visible);
    bool isFooterVisible() const { return m_footerVisible; }
    // The footer text of a column as shown.
    QString footerText(int index) const;
    Money footerSum(int index) const;
    // Marks the footer for a new calculation, made when it is next shown or
    // read: one pass over every row for the sums not known for this data.
    void recalcFooter();
    int footerHeight() const;

    // A click on a column title: the sort order follows the column's marker
    // as it was before the click (down sorts ascending, anything else
    // descending), then the marker advances (none to up for text columns and
    // to down for the others; down to up; up to down). Without Ctrl the other
    // columns lose their markers.
    void titleClick(int index, Qt::KeyboardModifiers modifiers = Qt::NoModifier);
    void sortByField(const QString &field, Qt::SortOrder order);
    void clearSort();
    QString sortField() const { return m_sortField; }
    Qt::SortOrder sortOrder() const { return m_sortOrder; }
    // The sort as text ("SpCode DESC"), empty when unsorted.
    QString sortText() const;

    // The current record as a row of the data model, -1 when none.
    int currentRecord() const;
    void setCurrentRecord(int sourceRow);
    // The value of a field of the current record.
    QVariant currentValue(const QString &field) const;
    // Navigation in the displayed order.
    bool isAtFirst() const;
    bool isAtLast() const;
    void first();
    void prior();
    void next();
    void last();

    // The grid font size in points (0 keeps the application font).
    void setFontSize(int points);
    void setEmptyText(const QString &text);
    // The text colour of whole rows, asked per data row while painting; an
    // invalid colour keeps the column's or the grid's own.
    using RowColourFn = std::function<QColor(int sourceRow)>;
    void setRowTextColour(RowColourFn colour);
    QString emptyText() const { return m_emptyText; }
    void setOddRowColor(const QColor &color);

    // The data row behind a displayed row, and back.
    int sourceRowOf(int viewRow) const;
    int viewRowOf(int sourceRow) const;
    // The grid column shown in a model column section, -1 for none.
    int columnOfSection(int section) const;
    // What the cell at 'index' (of the view's model) shows: its text, and
    // whether it stands as a number.
    ShownValue shownValue(const QModelIndex &index) const;

signals:
    // A title was clicked, before the sort changes.
    void titleClicked(int index);
    void currentRecordChanged(int sourceRow);

protected:
    void updateGeometries() override;
    void paintEvent(QPaintEvent *event) override;
    void currentChanged(const QModelIndex &current, const QModelIndex &previous) override;
    void scrollContentsBy(int dx, int dy) override;

private:
    friend class GridProxyModel;
    friend class DatasetOrderModel;
    friend class GridFooter;
    friend class GridDelegate;

    struct Resolved
    {
        int modelColumn = -1;
        CellKind kind = CellKind::Text;
        Money sum;
    };

    void connectLayer();
    void onModelReset();
    void onRowsChanged();
    void onSectionResized(int section, int oldSize, int newSize);
    void onSectionMoved(int section, int oldVisual, int newVisual);
    void onSectionClicked(int section);
    void onDatasetRowChanged(int row);
    void resolveColumns();
    void syncHeader();
    QString fieldNameOfModelColumn(int column) const;
    void placeFooter();
    std::optional<QVariant> titleData(int section, Qt::Orientation orientation, int role) const;
    void ensureFooterSums() const;

    QPointer<QAbstractItemModel> m_source;
    QPointer<SharedDataset> m_dataset; // m_source when it is one
    GridProxyModel *m_sorter = nullptr;     // over other models
    DatasetOrderModel *m_ordered = nullptr; // over a shared dataset
    QAbstractProxyModel *m_proxy = nullptr; // the one of the two in use
    GridFooter *m_footer = nullptr;
    QList<GridColumn> m_columns;
    mutable QList<Resolved> m_resolved; // parallel to m_columns; sums filled when read
    QList<QMetaObject::Connection> m_sourceConnections;
    QList<QMetaObject::Connection> m_layerConnections;
    bool m_autoColumns = true;
    bool m_syncing = false;
    bool m_movingRow = false;
    bool m_footerVisible = false;
    // Sums of model columns over every row of the current data; emptied when
    // the data changes, so layouts and footer changes cost no further pass.
    mutable QHash<int, Money> m_columnSums;
    mutable bool m_footerDirty = true;
    bool m_inGeometry = false;
    QString m_sortField;
    Qt::SortOrder m_sortOrder = Qt::AscendingOrder;
    QString m_emptyText;
    RowColourFn m_rowTextColour;
};
