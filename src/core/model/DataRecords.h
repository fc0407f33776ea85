#pragma once

#include "core/model/DataBinding.h"

#include <memory>
#include <vector>

namespace zarvic::core {

// An owning list of records.
class DataRecords
{
public:
    int count() const { return int(m_items.size()); }
    // 0 <= index < count().
    DataBinding* items(int index) const { return m_items[size_t(index)].get(); }
    // Appends a new empty record and returns it (owned by the list).
    DataBinding* insert();
    void removeAt(int index);
    void clear() { m_items.clear(); }

    // Random order from the program's generator; then, when 0 < maxSize < count(), records are
    // deleted from the front until maxSize remain.
    void shuffle(int maxSize);
    // Ascending by asInteger(field) / by asString(field) ignoring letter case (user's locale).
    void sortByInt(const QString& field);
    void sortByStr(const QString& field);

private:
    std::vector<std::unique_ptr<DataBinding>> m_items;
};

} // namespace zarvic::core
