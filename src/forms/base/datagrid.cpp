/*
 * Shows an item model as a table with configurable columns, sorting by title click and a footer.
 * Data passes from the source model through a sorting layer to the view: DatasetOrderModel for a
 * SharedDataset, GridProxyModel for other models. m_columns holds the wanted columns; m_resolved,
 * index for index, holds their place in the model, their kind and their sum. A model reset leads
 * to onModelReset, which resolves the columns, arranges the header, sorts again, marks the sums
 * stale and sets the current row. Layers, delegate and footer ask the grid for titles, kinds and
 * texts.
 */
#include "forms/base/datagrid.h"

#include <numeric>

#include <QGuiApplication>
#include <QHeaderView>
#include <QPainter>
#include <QScrollBar>
#include <QAbstractProxyModel>
#include <QSortFilterProxyModel>
#include <QSqlQueryModel>
#include <QSqlRecord>
#include <QStyledItemDelegate>

#include "data/fieldcatalogue.h"
#include "data/programvars.h"
#include "data/roworder.h"
#include "data/shareddataset.h"

// The cell kind the field catalogue knows for a field or alias; computed
// columns of SQLite carry no type, and dates there are text.
static std::optional<CellKind> catalogueKind(const QString &field)
{
    switch (FieldCatalogue::displayKind(field)) {
    case DisplayKind::Price:
    case DisplayKind::Quantity:
    case DisplayKind::Amount:
        return CellKind::Number;
    case DisplayKind::Date:
        return CellKind::Date;
    case DisplayKind::DateTime:
        return CellKind::DateTime;
    // Flags and plain text give no kind, so resolveColumns goes on to detect one from the data.
    case DisplayKind::Flag:
    case DisplayKind::Text:
        break;
    }
    return std::nullopt;
}

// ---------------------------------------------------------------------------
// The titles and column facts that both sorting layers give the header; none
// where the layer's own model answers.
std::optional<QVariant> DataGrid::titleData(int section, Qt::Orientation orientation, int role) const
{
    // An empty QVariant is an answer and keeps row numbers out of the row header; nullopt passes
    // the question on to the layer's own model.
    if (orientation == Qt::Vertical)
        return role == Qt::DisplayRole ? std::optional<QVariant>(QVariant()) : std::nullopt;
    const int c = columnOfSection(section);
    // A model column that no grid column shows can still be asked for its field name; its other
    // roles are left to the model.
    if (c < 0) {
        if (role == CellRoles::FieldNameRole)
            return QVariant(fieldNameOfModelColumn(section));
        return std::nullopt;
    }
    const GridColumn &col = m_columns.at(c);
    switch (role) {
    case Qt::DisplayRole:
        return QVariant(col.title);
    case Qt::ForegroundRole:
        // With no colour set, the answer is an empty value, not nullopt, so the model's own header
        // colour is not consulted.
        return col.titleColor.isValid() ? QVariant(col.titleColor) : QVariant();
    case CellRoles::CellKindRole:
        return QVariant(int(m_resolved.at(c).kind));
    case CellRoles::DisplayMaskRole:
        return QVariant(columnMask(c));
    case CellRoles::FieldNameRole:
        return QVariant(col.field);
    default:
        return std::nullopt;
    }
}

// The sorting layer between a model other than a shared dataset and the
// view: Qt's proxy, comparing values as the grid's columns order them.
class GridProxyModel : public QSortFilterProxyModel
{
public:
    explicit GridProxyModel(DataGrid *grid)
        : QSortFilterProxyModel(grid)
        , m_grid(grid)
    {
    }

    QVariant headerData(int section, Qt::Orientation orientation, int role) const override
    {
        if (const std::optional<QVariant> title = m_grid->titleData(section, orientation, role))
            return *title;
        return QSortFilterProxyModel::headerData(section, orientation, role);
    }

protected:
    bool lessThan(const QModelIndex &left, const QModelIndex &right) const override
    {
        const int c = m_grid->columnOfSection(left.column());
        const QVariant a = left.data(Qt::EditRole);
        const QVariant b = right.data(Qt::EditRole);
        // A model column outside the grid's columns has no resolved kind, so the type of the left
        // value decides how the pair is compared.
        const CellKind kind = c >= 0 ? m_grid->m_resolved.at(c).kind : CellValues::kindOfMetaType(a.typeId());
        return CellValues::compare(a, b, kind) < 0;
    }

private:
    DataGrid *m_grid;
};

// The sorting layer over a shared dataset: the rows in the order a title
// click gave them (RowOrder), the dataset working out the order once from
// its compact rows instead of comparing model values pair by pair.
class DatasetOrderModel : public QAbstractProxyModel
{
public:
    explicit DatasetOrderModel(DataGrid *grid)
        : QAbstractProxyModel(grid)
        , m_grid(grid)
    {
    }

    void setSourceModel(QAbstractItemModel *model) override
    {
        // The reset encloses the whole exchange, so the view does not read rows again until the
        // order has been sized for the new dataset.
        beginResetModel();
        // The old connections go first; a previous dataset that lives on would otherwise keep
        // resetting this layer.
        for (const auto &c : std::as_const(m_connections))
            disconnect(c);
        m_connections.clear();
        // A model of another type casts to null here and leaves the layer without rows or columns.
        m_dataset = qobject_cast<SharedDataset *>(model);
        QAbstractProxyModel::setSourceModel(m_dataset);
        if (m_dataset) {
            // The dataset changes its rows only as a whole.
            m_connections << connect(m_dataset, &QAbstractItemModel::modelAboutToBeReset, this,
                                     [this] { beginResetModel(); });
            m_connections << connect(m_dataset, &QAbstractItemModel::modelReset, this, [this] {
                // The old order refers to rows that the reset has replaced, so the layer falls
                // back to the dataset's order.
                m_order.reset(m_dataset->rowCount());
                // Forgetting the column matters because sort() skips a request equal to the one in
                // force. Without this, sorting the new rows by the same column and direction would
                // do nothing.
                m_sortColumn = -1;
                endResetModel();
            });
            m_connections << connect(m_dataset, &QAbstractItemModel::headerDataChanged, this,
                                     &QAbstractItemModel::headerDataChanged);
        }
        m_order.reset(m_dataset ? m_dataset->rowCount() : 0);
        m_sortColumn = -1;
        endResetModel();
    }

    QModelIndex index(int row, int column, const QModelIndex &parent = QModelIndex()) const override
    {
        if (parent.isValid() || row < 0 || column < 0 || row >= rowCount() || column >= columnCount())
            return QModelIndex();
        return createIndex(row, column);
    }
    QModelIndex parent(const QModelIndex &) const override { return QModelIndex(); }
    int rowCount(const QModelIndex &parent = QModelIndex()) const override
    {
        return parent.isValid() ? 0 : m_order.rowCount();
    }
    int columnCount(const QModelIndex &parent = QModelIndex()) const override
    {
        return parent.isValid() || !m_dataset ? 0 : m_dataset->columnCount();
    }
    bool hasChildren(const QModelIndex &parent = QModelIndex()) const override
    {
        return !parent.isValid() && rowCount() > 0 && columnCount() > 0;
    }

    QModelIndex mapToSource(const QModelIndex &proxy) const override
    {
        // A row number of another model would be looked up in the wrong order, so an index that is
        // not from this layer gives an invalid one.
        if (!m_dataset || !proxy.isValid() || proxy.model() != this)
            return QModelIndex();
        // m_order translates both ways. If dataset row 4 is shown first, shown row 0 maps to
        // source row 4 here, and mapFromSource turns source row 4 back into shown row 0.
        return m_dataset->index(m_order.sourceRow(proxy.row()), proxy.column());
    }
    QModelIndex mapFromSource(const QModelIndex &source) const override
    {
        if (!m_dataset || !source.isValid() || source.row() >= m_order.rowCount())
            return QModelIndex();
        return index(m_order.shownRow(source.row()), source.column());
    }

    QVariant headerData(int section, Qt::Orientation orientation, int role) const override
    {
        if (const std::optional<QVariant> title = m_grid->titleData(section, orientation, role))
            return *title;
        if (!m_dataset)
            return QVariant();
        // Vertical sections are shown rows, so they are turned into dataset rows before the
        // dataset is asked; a section out of range goes through as it is.
        if (orientation == Qt::Vertical)
            section = section >= 0 && section < m_order.rowCount() ? m_order.sourceRow(section) : section;
        return m_dataset->headerData(section, orientation, role);
    }

    // Sorts by a model column (a negative one: the dataset's order); the
    // current row and the selection stay on their records.
    void sort(int column, Qt::SortOrder order) override
    {
        if (!m_dataset || (column == m_sortColumn && order == m_sortOrder))
            return;
        if (column >= columnCount())
            column = -1;
        const int c = m_grid->columnOfSection(column);
        const CellKind kind = c >= 0 ? m_grid->m_resolved.at(c).kind : CellValues::detectKind(m_dataset, column);
        // This signal has to come before the persistent indexes are collected, because listeners
        // such as the selection model create some of theirs in answer to it.
        emit layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
        // Persistent indexes hold shown rows, which are about to change meaning. Their source rows
        // are noted under the old order and turned back into shown rows under the new one: an
        // index on source row 4, shown first before and eighth afterwards, moves from row 0 to row
        // 7.
        const QModelIndexList before = persistentIndexList();
        std::vector<int> sources;
        sources.reserve(size_t(before.size()));
        for (const QModelIndex &i : before)
            sources.push_back(m_order.sourceRow(i.row()));
        m_order.sort(*m_dataset, column, kind, order);
        m_sortColumn = column;
        m_sortOrder = order;
        QModelIndexList after;
        after.reserve(before.size());
        for (qsizetype k = 0; k < before.size(); ++k)
            after << index(m_order.shownRow(sources[size_t(k)]), before[k].column());
        changePersistentIndexList(before, after);
        emit layoutChanged({}, QAbstractItemModel::VerticalSortHint);
    }

private:
    DataGrid *m_grid;
    // Becomes null by itself when the dataset is destroyed, which the mapping, header and sort
    // methods test for.
    QPointer<SharedDataset> m_dataset;
    QList<QMetaObject::Connection> m_connections;
    RowOrder m_order;
    int m_sortColumn = -1;
    Qt::SortOrder m_sortOrder = Qt::AscendingOrder;
};

// ---------------------------------------------------------------------------
// Formats cells for display only: masks, dates, alignment and column colours.
class GridDelegate : public QStyledItemDelegate
{
public:
    explicit GridDelegate(DataGrid *grid)
        : QStyledItemDelegate(grid)
        , m_grid(grid)
    {
    }

protected:
    void initStyleOption(QStyleOptionViewItem *option, const QModelIndex &index) const override
    {
        QStyledItemDelegate::initStyleOption(option, index);
        const int c = m_grid->columnOfSection(index.column());
        // Replaces the text that the base class took from the display role with the one formatted
        // by the grid's kinds and masks.
        const ShownValue shown = m_grid->shownValue(index);
        option->text = shown.text;
        const CellKind kind =
            c >= 0 ? m_grid->m_resolved.at(c).kind : CellValues::kindOfMetaType(index.data(Qt::EditRole).typeId());
        // A numeric column is not enough for right alignment: the shown value must report itself
        // as a number too, or the cell is aligned left.
        option->displayAlignment =
            (kind == CellKind::Number && shown.number ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignVCenter;
        if (c < 0)
            return;
        const GridColumn &col = m_grid->m_columns.at(c);
        if (col.background.isValid())
            option->backgroundBrush = col.background;
        if (col.foreground.isValid())
            option->palette.setColor(QPalette::Text, col.foreground);
        if (col.bold)
            option->font.setBold(true);
        // The row colour is applied after the column colour and wins where both are set. Only
        // QPalette::Text is changed, not HighlightedText.
        if (m_grid->m_rowTextColour) {
            // The function receives the source row, so a colour stays with its record when the
            // rows are sorted.
            const QColor rowColour = m_grid->m_rowTextColour(m_grid->sourceRowOf(index.row()));
            if (rowColour.isValid())
                option->palette.setColor(QPalette::Text, rowColour);
        }
    }

private:
    DataGrid *m_grid;
};

// ---------------------------------------------------------------------------
// The row indicator: a small triangle beside the current row.
class RowIndicatorHeader : public QHeaderView
{
public:
    explicit RowIndicatorHeader(QTableView *view)
        : QHeaderView(Qt::Vertical, view)
        , m_view(view)
    {
        setSectionsClickable(false);
        setHighlightSections(false);
        setSectionResizeMode(QHeaderView::Fixed);
        setFixedWidth(16);
    }

protected:
    void paintSection(QPainter *painter, const QRect &rect, int logicalIndex) const override
    {
        QHeaderView::paintSection(painter, rect, logicalIndex);
        // The arrow belongs to the view's current row. DataGrid::currentChanged repaints this
        // header so that the arrow follows.
        if (!m_view || m_view->currentIndex().row() != logicalIndex)
            return;
        painter->save();
        painter->setClipRect(rect);
        painter->setRenderHint(QPainter::Antialiasing);
        painter->setPen(Qt::NoPen);
        painter->setBrush(palette().color(QPalette::Active, QPalette::WindowText));
        const QPointF c = QRectF(rect).center();
        // The tip points right, towards the row: around a centre of (8, 10) the corners are (5,
        // 5.5), (11, 10) and (5, 14.5).
        const QPointF arrow[3] = {{c.x() - 3, c.y() - 4.5}, {c.x() + 3, c.y()}, {c.x() - 3, c.y() + 4.5}};
        painter->drawPolygon(arrow, 3);
        painter->restore();
    }

private:
    QTableView *m_view;
};

// ---------------------------------------------------------------------------
// The footer row under the rows, cell for cell under the columns.
class GridFooter : public QWidget
{
public:
    explicit GridFooter(DataGrid *grid)
        : QWidget(grid)
        , m_grid(grid)
    {
        setAutoFillBackground(false);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        const QPalette pal = palette();
        p.fillRect(rect(), pal.color(QPalette::Button));
        p.setPen(pal.color(QPalette::Mid));
        p.drawLine(0, 0, width(), 0);

        // Both positions are in the grid's coordinates, and their difference is where the first
        // column begins inside the footer. With the viewport at 18 and the footer at 2, the cells
        // start at 16, to the right of the strip under the row indicator.
        const int left = m_grid->viewport()->geometry().left() - x();
        QHeaderView *h = m_grid->horizontalHeader();
        // Columns scrolled out to the left have positions before the viewport's edge; without the
        // clip they would be painted into the strip under the row indicator.
        p.setClipRect(QRect(left, 0, width() - left, height()));
        QFont bold = font();
        bold.setBold(true);
        for (int i = 0; i < m_grid->m_columns.size(); ++i) {
            const int mc = m_grid->m_resolved.at(i).modelColumn;
            if (mc < 0 || h->isSectionHidden(mc))
                continue;
            // sectionViewportPosition already includes the horizontal scroll offset, so after
            // scrolling the footer needs no more than a repaint.
            const QRect cell(left + h->sectionViewportPosition(mc), 0, h->sectionSize(mc), height());
            p.setPen(pal.color(QPalette::Mid));
            p.drawLine(cell.right(), 2, cell.right(), height() - 3);
            const QString text = m_grid->footerText(i);
            if (text.isEmpty())
                continue;
            const bool sum = m_grid->m_columns.at(i).footer == FooterKind::Sum;
            // The font has to be set before the metrics are read below, so that a bold sum is
            // shortened by its bold width.
            p.setFont(sum ? bold : font());
            p.setPen(pal.color(QPalette::ButtonText));
            const QRect inner = cell.adjusted(4, 1, -5, 0);
            p.drawText(inner, (sum ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignVCenter,
                       p.fontMetrics().elidedText(text, Qt::ElideRight, inner.width()));
        }
    }

private:
    DataGrid *m_grid;
};

// ---------------------------------------------------------------------------

DataGrid::DataGrid(QWidget *parent)
    : QTableView(parent)
    , m_emptyText(QStringLiteral("暂无数据显示"))
{
    m_footer = new GridFooter(this); // before the model: laying out places it
    m_footer->hide();
    m_sorter = new GridProxyModel(this);
    m_ordered = new DatasetOrderModel(this);
    m_proxy = m_sorter;
    // The base class is called by name because the grid's own setModel takes a source model and
    // puts the sorting layer in between.
    QTableView::setModel(m_proxy);
    setItemDelegate(new GridDelegate(this));
    setVerticalHeader(new RowIndicatorHeader(this));
    verticalHeader()->setDefaultSectionSize(20);

    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setWordWrap(false);
    setAlternatingRowColors(true);
    setOddRowColor(QColor(0xF6, 0xF6, 0xF6));
    setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);

    QHeaderView *h = horizontalHeader();
    h->setSectionsMovable(true);
    h->setSectionsClickable(true);
    h->setHighlightSections(false);
    h->setStretchLastSection(false);
    h->setDefaultAlignment(Qt::AlignCenter);
    h->setMinimumSectionSize(16);
    h->setDefaultSectionSize(100);

    connect(h, &QHeaderView::sectionResized, this, &DataGrid::onSectionResized);
    connect(h, &QHeaderView::sectionMoved, this, &DataGrid::onSectionMoved);
    connect(h, &QHeaderView::sectionClicked, this, &DataGrid::onSectionClicked);
    // Comes after QTableView::setModel because Qt runs slots in the order they were connected;
    // onModelReset thus finds the header already up to date with the model.
    connectLayer();
}

// The grid hears of changes of the data from the sorting layer in use, after
// the view and its header have taken them in.
void DataGrid::connectLayer()
{
    for (const auto &c : std::as_const(m_layerConnections))
        disconnect(c);
    m_layerConnections = {
        connect(m_proxy, &QAbstractItemModel::modelReset, this, &DataGrid::onModelReset),
        connect(m_proxy, &QAbstractItemModel::rowsInserted, this, &DataGrid::onRowsChanged),
        connect(m_proxy, &QAbstractItemModel::rowsRemoved, this, &DataGrid::onRowsChanged),
        connect(m_proxy, &QAbstractItemModel::dataChanged, this, &DataGrid::onRowsChanged),
    };
}

DataGrid::~DataGrid()
{
    // A dataset can outlive the grid, so its row changes are cut off before the rest of the view
    // is taken down.
    for (const auto &c : std::as_const(m_sourceConnections))
        disconnect(c);
}

void DataGrid::setModel(QAbstractItemModel *model)
{
    // Code that knows the grid only as a DataGrid and calls setModel still gets the sorting layer
    // and the resolved columns.
    setDataModel(model);
}

void DataGrid::setDataModel(QAbstractItemModel *model)
{
    for (const auto &c : std::as_const(m_sourceConnections))
        disconnect(c);
    m_sourceConnections.clear();
    m_source = model;
    m_dataset = qobject_cast<SharedDataset *>(model);
    if (auto *ds = dataset())
        m_sourceConnections << connect(ds, &SharedDataset::currentRowChanged, this, &DataGrid::onDatasetRowChanged);
    // A shared dataset sorts its own rows; other models go through Qt's proxy.
    QAbstractProxyModel *layer = m_dataset ? static_cast<QAbstractProxyModel *>(m_ordered)
                                           : static_cast<QAbstractProxyModel *>(m_sorter);
    if (layer != m_proxy) {
        // Emptying the old layer resets it. Were it still connected, onModelReset would run in the
        // middle of the exchange, with m_source already new and m_proxy still the old layer.
        for (const auto &c : std::as_const(m_layerConnections))
            disconnect(c);
        m_proxy->setSourceModel(nullptr);
        QItemSelectionModel *selection = selectionModel();
        m_proxy = layer;
        QTableView::setModel(m_proxy);
        // QTableView::setModel creates a new selection model and does not delete the previous one.
        // One with another parent is left to its owner.
        if (selection && selection->parent() == this)
            selection->deleteLater();
        connectLayer();
    }
    m_proxy->setSourceModel(model); // resets, which resolves the columns
    onModelReset();
}

SharedDataset *DataGrid::dataset() const
{
    return m_source ? m_dataset.data() : nullptr;
}

bool DataGrid::isDataOpen() const
{
    if (!m_source)
        return false;
    if (const SharedDataset *ds = dataset())
        return ds->isOpen();
    // Other models have no open state, so having columns stands for it: a query that found nothing
    // is open but empty.
    return m_source->columnCount() > 0;
}

bool DataGrid::isDataEmpty() const
{
    return !isDataOpen() || m_source->rowCount() == 0;
}

int DataGrid::recordCount()
{
    if (!m_source)
        return 0;
    // A model such as QSqlQueryModel can load its rows in batches, and rowCount covers just the
    // loaded ones; the rest is fetched first so the count is that of the whole result.
    CellValues::fetchAll(m_source);
    return m_source->rowCount();
}

QString DataGrid::fieldNameOfModelColumn(int column) const
{
    if (!m_source)
        return QString();
    // The header of an SQL model may have been given other titles, so the name is read from the
    // record. Other models have to carry the field name as their horizontal header text.
    if (const auto *sql = qobject_cast<const QSqlQueryModel *>(m_source.data()))
        return sql->record().fieldName(column);
    return m_source->headerData(column, Qt::Horizontal, Qt::DisplayRole).toString();
}

void DataGrid::resolveColumns()
{
    const int n = m_source ? m_source->columnCount() : 0;
    QStringList fields;
    for (int mc = 0; mc < n; ++mc)
        fields << fieldNameOfModelColumn(mc);
    // Automatic columns are added, not rebuilt: a field already in the list keeps its column with
    // width and title, and a column left from an earlier model stays and resolves to -1.
    if (m_autoColumns) {
        for (const QString &f : std::as_const(fields))
            if (indexOfField(f) < 0)
                m_columns.append(GridColumn(f, f));
    }
    // Both lists keep the same length and order, since the other methods use one index for the
    // two.
    m_resolved.resize(m_columns.size());
    for (int i = 0; i < m_columns.size(); ++i) {
        Resolved &r = m_resolved[i];
        r.modelColumn = -1;
        // Field names are compared without regard to case, and the first match wins. A field that
        // the model lacks keeps -1 and is passed over when the header is arranged.
        for (int mc = 0; mc < n; ++mc) {
            if (fields[mc].compare(m_columns[i].field, Qt::CaseInsensitive) == 0) {
                r.modelColumn = mc;
                break;
            }
        }
        // The kind is settled in this order: the one set on the column, the one from the field
        // catalogue, the one detected from the data, and Text for a field that the model lacks.
        if (m_columns[i].kind)
            r.kind = *m_columns[i].kind;
        else if (const std::optional<CellKind> known = catalogueKind(m_columns[i].field))
            r.kind = *known;
        else
            r.kind = r.modelColumn >= 0 ? CellValues::detectKind(m_source, r.modelColumn) : CellKind::Text;
    }
}

void DataGrid::syncHeader()
{
    QHeaderView *h = horizontalHeader();
    const int n = m_proxy->columnCount();
    // Moving and resizing sections sends the same signals as the operator's mouse. The flag makes
    // the handlers ignore them; otherwise they would write a half-arranged header back into
    // m_columns.
    m_syncing = true;
    QList<bool> mapped(n, false);
    int visual = 0;
    for (int i = 0; i < m_columns.size(); ++i) {
        const int mc = m_resolved[i].modelColumn;
        // A model column has one header section, so when two grid columns name the same field the
        // first one takes it and the second is skipped.
        if (mc < 0 || mc >= n || mapped[mc])
            continue;
        mapped[mc] = true;
        // Sections left of 'visual' are already in place. For sections 0, 1, 2 and grid columns on
        // model columns 2 and 0, section 2 moves to the front, giving 2, 0, 1; section 0 then
        // stands at position 1 and needs no move.
        const int from = h->visualIndex(mc);
        if (from != visual)
            h->moveSection(from, visual);
        ++visual;
        h->setSectionHidden(mc, !m_columns[i].visible);
        if (m_columns[i].visible)
            h->resizeSection(mc, std::max(m_columns[i].width, h->minimumSectionSize()));
    }
    // Model columns that no grid column claimed stay out of sight.
    for (int mc = 0; mc < n; ++mc)
        if (!mapped[mc])
            h->setSectionHidden(mc, true);

    const int sorted = indexOfField(m_sortField);
    if (sorted >= 0 && m_resolved[sorted].modelColumn >= 0) {
        h->setSortIndicatorShown(true);
        h->setSortIndicator(m_resolved[sorted].modelColumn, m_sortOrder);
    } else {
        h->setSortIndicatorShown(false);
    }
    m_syncing = false;
    m_footer->update();
}

void DataGrid::onModelReset()
{
    // The cached sums are keyed by model column and belong to the data before the reset.
    m_columnSums.clear();
    resolveColumns();
    syncHeader();
    // The chosen sort outlives a reload of the data: it is applied again by field name, as the
    // column number may have changed. If the field is gone, the sort and its markers are dropped.
    if (!m_sortField.isEmpty()) {
        const int i = indexOfField(m_sortField);
        if (i >= 0 && m_resolved[i].modelColumn >= 0) {
            // A sorted list shows all rows in order, not a sorted first batch.
            CellValues::fetchAll(m_source);
            m_proxy->sort(m_resolved[i].modelColumn, m_sortOrder);
        } else {
            clearSort();
        }
    }
    recalcFooter();
    // A dataset carries its own current row, which the grid takes over, so grids on one dataset
    // stand on the same record. With another model the first shown row becomes current.
    if (const SharedDataset *ds = dataset()) {
        if (ds->currentRow() >= 0)
            onDatasetRowChanged(ds->currentRow());
    } else if (m_proxy->rowCount() > 0) {
        setCurrentRecord(sourceRowOf(0));
    }
    viewport()->update();
}

void DataGrid::onRowsChanged()
{
    // Inserted, removed or changed rows make the cached sums stale; they are added up again when
    // the footer next reads them.
    m_columnSums.clear();
    recalcFooter();
}

void DataGrid::onSectionResized(int section, int, int newSize)
{
    if (m_syncing || horizontalHeader()->isSectionHidden(section))
        return;
    const int c = columnOfSection(section);
    // Together with the hidden test above, the check for a positive size keeps the 0 of a section
    // being hidden from replacing the stored width, which syncHeader needs when the column is
    // shown again.
    if (c >= 0 && newSize > 0)
        m_columns[c].width = newSize;
    m_footer->update();
}

void DataGrid::onSectionMoved(int, int, int)
{
    if (m_syncing)
        return;
    // The operator dragged a column: take the order from the header.
    QHeaderView *h = horizontalHeader();
    QList<int> order(m_columns.size());
    std::iota(order.begin(), order.end(), 0);
    auto key = [&](int i) {
        const int mc = m_resolved[i].modelColumn;
        // Columns without a model column get keys behind all sections, in their present order:
        // with 5 sections, such a column at index 2 gets key 7.
        return mc >= 0 ? h->visualIndex(mc) : h->count() + i;
    };
    // Two columns on the same field have equal keys; the stable sort keeps them in their order.
    std::stable_sort(order.begin(), order.end(), [&](int a, int b) { return key(a) < key(b); });
    QList<GridColumn> columns;
    QList<Resolved> resolved;
    for (int i : order) {
        columns << m_columns[i];
        resolved << m_resolved[i];
    }
    // Both lists are replaced with the same permutation, so one index still means the same column
    // in each.
    m_columns = columns;
    m_resolved = resolved;
    m_footer->update();
}

void DataGrid::onSectionClicked(int section)
{
    const int c = columnOfSection(section);
    if (c >= 0)
        titleClick(c, QGuiApplication::keyboardModifiers());
}

// Turns a model column, which is also the header's logical section, into an index in m_columns; -1
// when no grid column shows it. With two columns on one field the first is found, the one
// syncHeader gave the section to.
int DataGrid::columnOfSection(int section) const
{
    if (section < 0)
        return -1;
    for (int i = 0; i < m_resolved.size(); ++i)
        if (m_resolved[i].modelColumn == section)
            return i;
    return -1;
}

ShownValue DataGrid::shownValue(const QModelIndex &index) const
{
    const int c = columnOfSection(index.column());
    const QVariant raw = index.data(Qt::EditRole);
    const CellKind kind = c >= 0 ? m_resolved.at(c).kind : CellValues::kindOfMetaType(raw.typeId());
    // Flags read as words, as on the printed lists, not as 0/1 or true/false.
    return FieldCatalogue::shownValue(fieldNameOfModelColumn(index.column()), raw, kind,
                                      c >= 0 ? columnMask(c) : QString());
}

void DataGrid::setColumns(const QList<GridColumn> &columns)
{
    // An empty list switches to automatic columns, so resolveColumns builds one for each field of
    // the model; any other list switches that off.
    m_autoColumns = columns.isEmpty();
    m_columns = columns;
    m_resolved.clear();
    resolveColumns();
    syncHeader();
    recalcFooter();
}

int DataGrid::indexOfField(const QString &field) const
{
    // An empty name stands for "no field". Without this test a cleared m_sortField would match a
    // column that has no field name.
    if (field.isEmpty())
        return -1;
    for (int i = 0; i < m_columns.size(); ++i)
        if (m_columns[i].field.compare(field, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

int DataGrid::indexOfTitle(const QString &title) const
{
    for (int i = 0; i < m_columns.size(); ++i)
        if (m_columns[i].title.trimmed().compare(title.trimmed(), Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

bool DataGrid::isColumnInData(int index) const
{
    return index >= 0 && index < m_resolved.size() && m_resolved[index].modelColumn >= 0;
}

CellKind DataGrid::cellKind(int index) const
{
    return index >= 0 && index < m_resolved.size() ? m_resolved[index].kind : CellKind::Text;
}

QString DataGrid::columnMask(int index) const
{
    if (index < 0 || index >= m_columns.size())
        return QString();
    const GridColumn &c = m_columns[index];
    // A format set on the column goes before its mask kind. An empty result means no mask, and
    // footerText then writes the sum as a plain number.
    if (!c.displayFormat.isEmpty())
        return c.displayFormat;
    switch (c.mask) {
    case MaskKind::Price:
        return vars().PriceSet;
    case MaskKind::Count:
        return vars().CountSet;
    case MaskKind::Money:
        return vars().MoneySet;
    case MaskKind::ByField:
        return FieldCatalogue::displayMask(c.field);
    case MaskKind::None:
        break;
    }
    return QString();
}

void DataGrid::setColumnVisibleAt(int index, bool visible)
{
    if (index < 0 || index >= m_columns.size())
        return;
    m_columns[index].visible = visible;
    syncHeader();
}

void DataGrid::setColumnWidthAt(int index, int width)
{
    if (index < 0 || index >= m_columns.size())
        return;
    // A negative width is stored as 0. syncHeader still gives a visible section at least the
    // header's minimum of 16, while the smaller width stays in m_columns.
    m_columns[index].width = std::max(width, 0);
    syncHeader();
}

void DataGrid::setColumnTitle(int index, const QString &title)
{
    if (index < 0 || index >= m_columns.size())
        return;
    m_columns[index].title = title;
    // Titles come from m_columns through headerData, so the layer does not notice the change by
    // itself and has to announce it for the header to repaint.
    if (m_resolved[index].modelColumn >= 0)
        emit m_proxy->headerDataChanged(Qt::Horizontal, m_resolved[index].modelColumn, m_resolved[index].modelColumn);
}

void DataGrid::setColumnMask(int index, MaskKind mask)
{
    if (index < 0 || index >= m_columns.size())
        return;
    m_columns[index].mask = mask;
    // A mask changes how values are written, not the values, so both parts are repainted and the
    // sums are kept.
    viewport()->update();
    m_footer->update();
}

void DataGrid::setFieldMask(const QString &field, MaskKind mask)
{
    // An unknown field gives index -1, which setColumnMask ignores.
    setColumnMask(indexOfField(field), mask);
}

void DataGrid::setColumnFooter(int index, FooterKind kind, const QString &text)
{
    if (index < 0 || index >= m_columns.size())
        return;
    m_columns[index].footer = kind;
    m_columns[index].footerText = text;
    recalcFooter();
}

void DataGrid::moveColumn(int from, int to)
{
    if (from < 0 || from >= m_columns.size() || to < 0 || to >= m_columns.size() || from == to)
        return;
    // The positions are indexes in m_columns, not model columns. Both lists move alike before
    // syncHeader carries the new order over to the header.
    m_columns.move(from, to);
    m_resolved.move(from, to);
    syncHeader();
}

QList<ColumnLayout> DataGrid::columnLayout() const
{
    QList<ColumnLayout> out;
    for (const GridColumn &c : m_columns)
        out.append({c.field, c.width, c.visible, c.marker});
    return out;
}

void DataGrid::applyColumnLayout(const QList<ColumnLayout> &layout)
{
    QList<GridColumn> columns;
    QList<bool> used(m_columns.size(), false);
    for (const ColumnLayout &l : layout) {
        const int i = indexOfField(l.field);
        // Fields that the grid does not have, and repeats of one already taken, are passed over.
        if (i < 0 || used[i])
            continue;
        used[i] = true;
        // Width and visibility come from the layout; the rest, the sort marker included, stays as
        // the column has it.
        GridColumn c = m_columns[i];
        c.width = l.width;
        c.visible = l.visible;
        columns << c;
    }
    // Columns that the layout does not name follow at the end in their present order, so none is
    // lost: columns A, B, C with the layout C, A become C, A, B.
    for (int i = 0; i < m_columns.size(); ++i)
        if (!used[i])
            columns << m_columns[i];
    m_columns = columns;
    resolveColumns();
    syncHeader();
    recalcFooter();
}

void DataGrid::setAllColumnWidths(int width)
{
    for (GridColumn &c : m_columns)
        c.width = width;
    syncHeader();
}

void DataGrid::setFooterVisible(bool visible)
{
    if (m_footerVisible == visible)
        return;
    m_footerVisible = visible;
    // The viewport's bottom margin and the footer's place depend on the flag, and updateGeometries
    // sets both.
    updateGeometries();
    recalcFooter();
}

int DataGrid::footerHeight() const
{
    return fontMetrics().height() + 8;
}

Money DataGrid::footerSum(int index) const
{
    // The sums are worked out when first read after a change, so this has to come before
    // m_resolved is looked at. An index out of range gives a zero amount.
    ensureFooterSums();
    return index >= 0 && index < m_resolved.size() ? m_resolved[index].sum : Money();
}

QString DataGrid::footerText(int index) const
{
    if (index < 0 || index >= m_columns.size())
        return QString();
    const GridColumn &c = m_columns[index];
    switch (c.footer) {
    case FooterKind::StaticText:
        return c.footerText;
    case FooterKind::Sum: {
        if (!isColumnInData(index))
            return QString();
        ensureFooterSums();
        const QString mask = columnMask(index);
        const Money sum = m_resolved[index].sum;
        return mask.trimmed().isEmpty() ? CellValues::plainNumber(sum) : sum.format(mask);
    }
    case FooterKind::None:
        break;
    }
    return QString();
}

// Marks the sums stale and asks for a repaint without adding anything up, so several changes in a
// row cost one calculation at the next read.
void DataGrid::recalcFooter()
{
    m_footerDirty = true;
    m_footer->update();
}

void DataGrid::ensureFooterSums() const
{
    if (!m_footerDirty)
        return;
    // Cleared before the work; the next call returns at once until recalcFooter sets it again.
    m_footerDirty = false;
    const bool open = m_source && m_source->columnCount() > 0;
    QList<int> missing;
    for (int i = 0; i < m_columns.size(); ++i) {
        const int mc = m_resolved[i].modelColumn;
        // Only model columns without a cached sum are collected, each once even if two grid
        // columns share it. Moving or hiding a column, or changing a mask, therefore needs no new
        // pass over the rows.
        if (open && m_columns[i].footer == FooterKind::Sum && mc >= 0 && !m_columnSums.contains(mc)
            && !missing.contains(mc))
            missing << mc;
    }
    if (!missing.isEmpty()) {
        // Every row, all columns at once.
        const QList<Money> sums = dataset() ? dataset()->columnSums(missing)
                                            : CellValues::sumColumns(m_source, missing);
        for (qsizetype k = 0; k < missing.size(); ++k)
            m_columnSums.insert(missing[k], sums[k]);
    }
    for (int i = 0; i < m_columns.size(); ++i) {
        const int mc = m_resolved[i].modelColumn;
        // Columns without a sum footer, or absent from the data, are set back to zero, so no
        // earlier sum stays behind.
        const bool sum = open && m_columns[i].footer == FooterKind::Sum && mc >= 0;
        m_resolved[i].sum = sum ? m_columnSums.value(mc) : Money();
    }
}

void DataGrid::titleClick(int index, Qt::KeyboardModifiers modifiers)
{
    if (!isColumnInData(index))
        return;
    emit titleClicked(index);
    GridColumn &col = m_columns[index];
    // The direction follows from the marker as it was before the click. A number column without a
    // marker sorts descending and gets Down; the next click sorts ascending and sets Up, and the
    // one after that sorts descending again with Down.
    const Qt::SortOrder order = col.marker == SortMarker::Down ? Qt::AscendingOrder : Qt::DescendingOrder;
    SortMarker next = SortMarker::Down;
    if (col.marker == SortMarker::None)
        next = m_resolved[index].kind == CellKind::Text ? SortMarker::Up : SortMarker::Down;
    else if (col.marker == SortMarker::Down)
        next = SortMarker::Up;
    // Without Ctrl the other columns lose their markers; with Ctrl they keep them. The rows are
    // sorted by the clicked column in both cases.
    if (!(modifiers & Qt::ControlModifier))
        for (GridColumn &other : m_columns)
            other.marker = SortMarker::None;
    col.marker = next;
    sortByField(col.field, order);
}

void DataGrid::sortByField(const QString &field, Qt::SortOrder order)
{
    const int i = indexOfField(field);
    if (!isColumnInData(i))
        return;
    // The rows not yet loaded have to be there first, or the order would cover just the batches
    // fetched so far.
    CellValues::fetchAll(m_source);
    // Field and direction are remembered because onModelReset needs them to sort the next data,
    // and sortText to report the order.
    m_sortField = m_columns[i].field;
    m_sortOrder = order;
    m_proxy->sort(m_resolved[i].modelColumn, order);
    horizontalHeader()->setSortIndicatorShown(true);
    horizontalHeader()->setSortIndicator(m_resolved[i].modelColumn, order);
    // The current record keeps its selection but may have moved far away in the new order, so it
    // is brought back into view.
    if (currentIndex().isValid())
        scrollTo(currentIndex());
}

void DataGrid::clearSort()
{
    m_sortField.clear();
    for (GridColumn &c : m_columns)
        c.marker = SortMarker::None;
    // Column -1 makes either layer return to the source model's own order.
    m_proxy->sort(-1);
    horizontalHeader()->setSortIndicatorShown(false);
}

QString DataGrid::sortText() const
{
    if (m_sortField.isEmpty())
        return QString();
    // Has the form of an SQL ORDER BY term: a descending sort on SpCode gives "SpCode DESC", an
    // ascending one "SpCode".
    return m_sortOrder == Qt::DescendingOrder ? m_sortField + QStringLiteral(" DESC") : m_sortField;
}

int DataGrid::sourceRowOf(int viewRow) const
{
    if (viewRow < 0 || viewRow >= m_proxy->rowCount())
        return -1;
    // Column 0 serves as a probe, as the mapping of a row does not depend on the column.
    return m_proxy->mapToSource(m_proxy->index(viewRow, 0)).row();
}

int DataGrid::viewRowOf(int sourceRow) const
{
    if (!m_source || sourceRow < 0 || sourceRow >= m_source->rowCount())
        return -1;
    // A source row that the layer does not show maps to an invalid index, whose row is -1, the
    // same answer as for a row out of range.
    return m_proxy->mapFromSource(m_source->index(sourceRow, 0)).row();
}

int DataGrid::currentRecord() const
{
    const QModelIndex idx = currentIndex();
    return idx.isValid() ? m_proxy->mapToSource(idx).row() : -1;
}

void DataGrid::setCurrentRecord(int sourceRow)
{
    const int row = viewRowOf(sourceRow);
    if (row < 0) {
        setCurrentIndex(QModelIndex());
        return;
    }
    int column = currentIndex().isValid() ? currentIndex().column() : -1;
    QHeaderView *h = horizontalHeader();
    // The current column is kept while it is visible. Otherwise the search goes by visual
    // position, so the leftmost visible column is taken even after columns have been dragged.
    if (column < 0 || h->isSectionHidden(column)) {
        column = 0;
        for (int v = 0; v < h->count(); ++v) {
            const int logical = h->logicalIndex(v);
            if (!h->isSectionHidden(logical)) {
                column = logical;
                break;
            }
        }
    }
    setCurrentIndex(m_proxy->index(row, column));
}

QVariant DataGrid::currentValue(const QString &field) const
{
    const int row = currentRecord();
    if (!m_source || row < 0)
        return QVariant();
    // The search runs over the source model's fields, not over m_columns, so a field without a
    // column in the grid can be read too.
    for (int mc = 0; mc < m_source->columnCount(); ++mc)
        if (fieldNameOfModelColumn(mc).compare(field, Qt::CaseInsensitive) == 0)
            return m_source->index(row, mc).data(Qt::EditRole);
    return QVariant();
}

bool DataGrid::isAtFirst() const
{
    // With no current row the index gives row -1, which counts as being at the first one.
    return m_proxy->rowCount() == 0 || currentIndex().row() <= 0;
}

bool DataGrid::isAtLast() const
{
    const int rows = m_proxy->rowCount();
    // The last loaded row is not the last record while the model can still fetch more.
    return rows == 0 || (currentIndex().row() >= rows - 1 && !(m_source && m_source->canFetchMore(QModelIndex())));
}

void DataGrid::first()
{
    if (m_proxy->rowCount() > 0)
        setCurrentRecord(sourceRowOf(0));
}

void DataGrid::prior()
{
    const int row = currentIndex().row();
    // Row 0 and the -1 of no current row both stay where they are.
    if (row > 0)
        setCurrentRecord(sourceRowOf(row - 1));
}

void DataGrid::next()
{
    const int row = currentIndex().row();
    // On the last loaded row another batch is fetched before the step. If none arrives, the test
    // below fails and the position stays; without a current row the step goes from -1 to row 0.
    if (row + 1 >= m_proxy->rowCount() && m_source && m_source->canFetchMore(QModelIndex()))
        m_source->fetchMore(QModelIndex());
    if (row + 1 < m_proxy->rowCount())
        setCurrentRecord(sourceRowOf(row + 1));
}

void DataGrid::last()
{
    // Without fetching the rest, the jump would end on the last row of the batches loaded so far.
    CellValues::fetchAll(m_source);
    const int rows = m_proxy->rowCount();
    if (rows > 0)
        setCurrentRecord(sourceRowOf(rows - 1));
}

void DataGrid::setFontSize(int points)
{
    if (points <= 0)
        return;
    QFont f = font();
    f.setPointSize(points);
    setFont(f);
    horizontalHeader()->setFont(f);
    m_footer->setFont(f);
    // Rows grow with the font but never fall below 20: a text height of 18 gives 24, one of 12
    // gives 20.
    verticalHeader()->setDefaultSectionSize(std::max(20, QFontMetrics(f).height() + 6));
    // The footer's height comes from the grid's font, so its margin and place are worked out
    // again.
    updateGeometries();
}

void DataGrid::setEmptyText(const QString &text)
{
    m_emptyText = text;
    viewport()->update();
}

void DataGrid::setRowTextColour(RowColourFn colour)
{
    m_rowTextColour = std::move(colour);
    viewport()->update();
}

void DataGrid::setOddRowColor(const QColor &color)
{
    QPalette p = palette();
    p.setColor(QPalette::AlternateBase, color);
    setPalette(p);
}

void DataGrid::onDatasetRowChanged(int row)
{
    if (m_movingRow)
        return;
    // setCurrentRecord leads to currentChanged, which sees the flag and does not write the row
    // back to the dataset that has just reported it.
    m_movingRow = true;
    setCurrentRecord(row);
    m_movingRow = false;
}

void DataGrid::currentChanged(const QModelIndex &current, const QModelIndex &previous)
{
    QTableView::currentChanged(current, previous);
    // A move between cells of one row is not a change of record; the dataset and the listeners
    // hear nothing of it.
    if (current.row() == previous.row() && current.isValid() == previous.isValid())
        return;
    const int sourceRow = current.isValid() ? m_proxy->mapToSource(current).row() : -1;
    if (!m_movingRow) {
        if (SharedDataset *ds = dataset()) {
            // The dataset answers setCurrentRow with its own signal; the flag makes
            // onDatasetRowChanged ignore it, which ends the round trip.
            m_movingRow = true;
            ds->setCurrentRow(sourceRow);
            m_movingRow = false;
        }
    }
    // Redraws the triangle, which RowIndicatorHeader paints according to the view's current row.
    verticalHeader()->viewport()->update();
    emit currentRecordChanged(sourceRow);
}

void DataGrid::scrollContentsBy(int dx, int dy)
{
    QTableView::scrollContentsBy(dx, dy);
    // The footer cells follow the columns sideways; a vertical scroll leaves them where they are.
    if (dx != 0)
        m_footer->update();
}

void DataGrid::updateGeometries()
{
    // The table lays out its headers and resets the viewport margins; the
    // footer then takes its row at the bottom.
    QTableView::updateGeometries();
    const int footer = m_footerVisible ? footerHeight() : 0;
    QMargins m = viewportMargins();
    if (m.bottom() != footer) {
        m.setBottom(footer);
        setViewportMargins(m);
    }
    // Comes last because the footer's rectangle is derived from the viewport, which the new margin
    // has just made shorter.
    placeFooter();
}

void DataGrid::placeFooter()
{
    if (!m_footerVisible) {
        m_footer->hide();
        return;
    }
    const QRect vg = viewport()->geometry();
    // The footer reaches under the row indicator as well. With the viewport from 18 to 217 and an
    // indicator 16 wide, it starts at 2 and is 216 wide; QRect::right() is the last pixel inside,
    // hence the + 1 below.
    const int left = verticalHeader()->isVisible() ? vg.left() - verticalHeader()->width() : vg.left();
    m_footer->setGeometry(left, vg.bottom() + 1, vg.right() - left + 1, footerHeight());
    m_footer->show();
    m_footer->raise();
    m_footer->update();
}

void DataGrid::paintEvent(QPaintEvent *event)
{
    QTableView::paintEvent(event);
    // The text also shows while no model is set, since the layer has no rows then.
    if (m_proxy->rowCount() > 0 || m_emptyText.isEmpty())
        return;
    QPainter p(viewport());
    p.setPen(palette().color(QPalette::Disabled, QPalette::Text));
    p.drawText(viewport()->rect(), Qt::AlignCenter, m_emptyText);
}
