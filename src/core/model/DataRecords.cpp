/*
 * Owns an ordered list of DataBinding records through unique_ptr. insert appends an empty record
 * and returns a pointer that stays owned by the list, and removeAt destroys the record it drops.
 * shuffle and the sorts reorder records by moving the owning pointers.
 */
#include "core/model/DataRecords.h"

#include "core/base/Random.h"

#include <algorithm>

namespace zarvic::core {

DataBinding* DataRecords::insert()
{
    m_items.push_back(std::make_unique<DataBinding>());
    return m_items.back().get();
}

void DataRecords::removeAt(int index)
{
    m_items.erase(m_items.begin() + index);
}

void DataRecords::shuffle(int maxSize)
{
    // A Fisher–Yates pass from the end swaps each position with one drawn by Random::below.
    for (size_t i = m_items.size(); i > 1; --i)
        std::swap(m_items[i - 1], m_items[Random::below(std::uint32_t(i))]);
    // Only the last maxSize records are kept; 10 records with maxSize 4 lose the first 6. A
    // maxSize of 0 or less, or one not below the size, keeps all records.
    if (maxSize > 0 && size_t(maxSize) < m_items.size())
        m_items.erase(m_items.begin(), m_items.end() - maxSize);
}

void DataRecords::sortByInt(const QString& field)
{
    // std::sort is not stable, so records with equal keys may end up in any order.
    std::sort(m_items.begin(), m_items.end(), [&](const auto& a, const auto& b) {
        return a->asInteger(field) < b->asInteger(field);
    });
}

void DataRecords::sortByStr(const QString& field)
{
    std::sort(m_items.begin(), m_items.end(), [&](const auto& a, const auto& b) {
        // Both values are lowercased before the locale-aware comparison, so letter case does not
        // affect the order.
        return QString::localeAwareCompare(a->asString(field).toLower(),
                                           b->asString(field).toLower()) < 0;
    });
}

} // namespace zarvic::core
