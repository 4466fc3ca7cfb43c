#pragma once

#include <vector>

#include <QtGlobal>

#include "common/cellvalues.h"
#include "data/rowstore.h"

class SharedDataset;

// The order in which a list shows the rows of a dataset, and the title-click
// sort of it. The dataset works out the order of a column once
// (SharedDataset::sortOrder); the rows shown are then put in that order in
// one pass, and a further click on the same column only turns it round.
// Rows of equal values keep the order in which they were shown, in both
// directions: after a click on another title they stay in that title's
// order. Blank values come first when ascending, last when descending.
class RowOrder
{
public:
    // The dataset's own order of 'rows' rows; forgets what was worked out.
    void reset(int rows);

    int rowCount() const { return m_rows; }
    bool isSorted() const { return !m_toSource.empty(); }
    // The dataset row shown at 'shown', and where a dataset row is shown.
    int sourceRow(int shown) const { return m_toSource.empty() ? shown : m_toSource[size_t(shown)]; }
    int shownRow(int source) const { return m_toShown.empty() ? source : m_toShown[size_t(source)]; }

    // Sorts the rows shown by 'column' of 'data' as CellValues::compare orders
    // values of 'kind'; a negative column brings back the dataset's order.
    void sort(const SharedDataset &data, int column, CellKind kind, Qt::SortOrder order);

private:
    int m_rows = 0;
    std::vector<int> m_toSource; // empty: the dataset's order
    std::vector<int> m_toShown;
    // The order of the last sorted column of this data.
    RowStore::Order m_sorted;
    const SharedDataset *m_sortedOf = nullptr;
    quint64 m_sortedGeneration = 0;
    int m_sortedColumn = -1;
    CellKind m_sortedKind = CellKind::Text;
};
