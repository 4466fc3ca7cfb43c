#include "data/roworder.h"

#include <algorithm>
#include <numeric>

#include "data/shareddataset.h"

void RowOrder::reset(int rows)
{
    m_rows = std::max(rows, 0);
    m_toSource.clear();
    m_toShown.clear();
    m_ranks.clear();
    m_ranksOf = nullptr;
    m_ranksColumn = -1;
}

void RowOrder::sort(const SharedDataset &data, int column, CellKind kind, Qt::SortOrder order)
{
    if (column < 0 || m_rows != data.rowCount()) {
        m_toSource.clear();
        m_toShown.clear();
        return;
    }
    if (m_ranksOf != &data || m_ranksGeneration != data.generation() || m_ranksColumn != column
        || m_ranksKind != kind) {
        m_ranks = data.sortRanks(column, int(kind));
        m_ranksOf = &data;
        m_ranksGeneration = data.generation();
        m_ranksColumn = column;
        m_ranksKind = kind;
    }
    std::vector<int> shown(static_cast<size_t>(m_rows));
    if (m_toSource.empty())
        std::iota(shown.begin(), shown.end(), 0);
    else
        shown = m_toSource;

    if (!m_ranks.empty()) {
        // Each row's place is where its group of equal values begins, so
        // the rows go straight to their groups, in the order shown.
        const bool ascending = order == Qt::AscendingOrder;
        const auto key = [&](int row) {
            const int rank = m_ranks[size_t(row)];
            return size_t(ascending ? rank : m_rows - 1 - rank);
        };
        std::vector<int> start(size_t(m_rows) + 1, 0);
        for (const int row : shown)
            ++start[key(row) + 1];
        std::partial_sum(start.begin(), start.end(), start.begin());
        m_toSource.assign(size_t(m_rows), 0);
        for (const int row : shown)
            m_toSource[size_t(start[key(row)]++)] = row;
    } else {
        // Values the keys cannot order (dates mixed with other text) are
        // compared pair by pair.
        const auto before = [&](int a, int b) {
            return order == Qt::AscendingOrder ? data.compareRows(a, b, column, int(kind)) < 0
                                               : data.compareRows(b, a, column, int(kind)) < 0;
        };
        std::stable_sort(shown.begin(), shown.end(), before);
        m_toSource = std::move(shown);
    }
    m_toShown.assign(size_t(m_rows), 0);
    for (int i = 0; i < m_rows; ++i)
        m_toShown[size_t(m_toSource[size_t(i)])] = i;
}
