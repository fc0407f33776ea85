#pragma once

#include "core/model/DataBinding.h"

#include <memory>
#include <vector>

// An owning list of records.
class DataRecords
{
public:
    int Count() const { return int(m_items.size()); }
    // 0 <= index < Count().
    DataBinding* Items(int index) const { return m_items[size_t(index)].get(); }
    // Appends a new empty record and returns it (owned by the list).
    DataBinding* Insert();
    void Delete(int index);
    void Clear() { m_items.clear(); }

    // Random order from the program's generator; then, when 0 < maxSize < Count(), records are
    // deleted from the front until maxSize remain.
    void Shuffle(int maxSize);
    // Ascending by AsInteger(field) / by AsString(field) ignoring letter case (user's locale).
    void SortByInt(const QString& field);
    void SortByStr(const QString& field);

private:
    std::vector<std::unique_ptr<DataBinding>> m_items;
};
