#include "data/roworder.h"

#include <algorithm>
#include <numeric>

#include "data/shareddataset.h"

void RowOrder::reset(int rows)
{
    m_rows = std::max(rows, 0);
    m_toSource.clear();
    m_toShown.clear();
    m_sorted = RowStore::Order();
    m_sortedOf = nullptr;
    m_sortedColumn = -1;
}

void RowOrder::sort(const SharedDataset &data, int column, CellKind kind, Qt::SortOrder order)
{
    if (column < 0 || m_rows != data.rowCount()) {
        m_toSource.clear();
        m_toShown.clear();
        return;
    }
    if (m_sortedOf != &data || m_sortedGeneration != data.generation() || m_sortedColumn != column
        || m_sortedKind != kind) {
        m_sorted = data.sortOrder(column, int(kind));
        m_sortedOf = &data;
        m_sortedGeneration = data.generation();
        m_sortedColumn = column;
        m_sortedKind = kind;
    }
    const bool ascending = order == Qt::AscendingOrder;
    const std::vector<int> &ranks = m_sorted.ranks;
    std::vector<int> next(static_cast<size_t>(m_rows));
    if (ranks.empty()) {
        // Values the keys cannot order (dates among other text) are
        // compared pair by pair.
        if (m_toSource.empty())
            std::iota(next.begin(), next.end(), 0);
        else
            next = m_toSource;
        std::stable_sort(next.begin(), next.end(), [&](int a, int b) {
            return ascending ? data.compareRows(a, b, column, int(kind)) < 0
                             : data.compareRows(b, a, column, int(kind)) < 0;
        });
    } else if (m_toSource.empty()) {
        // Shown in the dataset's order: the sorted rows as they are, or
        // their groups of equal values from the last to the first.
        const std::vector<int> &rows = m_sorted.rows;
        if (ascending) {
            next = rows;
        } else {
            size_t to = 0;
            for (size_t end = rows.size(); end > 0;) {
                size_t begin = end - 1;
                while (begin > 0 && ranks[size_t(rows[begin - 1])] == ranks[size_t(rows[end - 1])])
                    --begin;
                std::copy(rows.begin() + qsizetype(begin), rows.begin() + qsizetype(end), next.begin() + qsizetype(to));
                to += end - begin;
                end = begin;
            }
        }
    } else {
        // Each row's place is where its group of equal values begins, so
        // the rows shown go straight to their groups, in the order shown.
        const auto key = [&](int row) {
            const int rank = ranks[size_t(row)];
            return size_t(ascending ? rank : m_rows - 1 - rank);
        };
        std::vector<int> start(size_t(m_rows) + 1, 0);
        for (const int row : m_toSource)
            ++start[key(row) + 1];
        std::partial_sum(start.begin(), start.end(), start.begin());
        for (const int row : m_toSource)
            next[size_t(start[key(row)]++)] = row;
    }
    m_toSource = std::move(next);
    m_toShown.assign(size_t(m_rows), 0);
    for (int i = 0; i < m_rows; ++i)
        m_toShown[size_t(m_toSource[size_t(i)])] = i;
}
