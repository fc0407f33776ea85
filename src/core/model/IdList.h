#pragma once

#include <QList>
#include <QSet>
#include <QString>

namespace zarvic::core {

// Signed 32-bit ids in insertion order, without duplicates.
class IdList
{
public:
    void add(int id);
    void add(const QList<int>& ids);
    // Removes the id (not a position) if present.
    void remove(int id);
    int getItem(int index) const { return m_ids.at(index); }
    bool inList(int id) const { return m_set.contains(id); }
    int count() const { return int(m_ids.size()); }
    void clear();

    // "3,17,5"; an empty list reads "-2e9".
    QString asString() const;
    // Clears, then adds every ","-separated piece as an integer (non-numbers give 0), except
    // -2,000,000,000. Writing what was read restores the list.
    void setAsString(const QString& text);

    // Ids at positions sliceNo*sliceSize up to min(count, (sliceNo+1)*sliceSize) as ","-separated
    // text; "null" for an empty list; empty text for a slice past the end.
    QString getSlice(int sliceNo, int sliceSize) const;
    // count / sliceSize rounded up; sliceSize must be above 0.
    int getSliceCount(int sliceSize) const;
    // Random order; then keeps only the last maxSize when 0 < maxSize < count().
    void shuffle(int maxSize);
    // Appends, in its order, each id of `another` not present here.
    void merge(const IdList& another);

    const QList<int>& ids() const { return m_ids; }

private:
    QList<int> m_ids;
    QSet<int> m_set;
};

} // namespace zarvic::core
