#pragma once

#include <QList>
#include <QSet>
#include <QString>

// Signed 32-bit ids in insertion order, without duplicates.
class IdList
{
public:
    void Add(int id);
    void Add(const QList<int>& ids);
    // Both remove the id (not a position) if present.
    void Remove(int id);
    void Delete(int id) { Remove(id); }
    int GetItem(int index) const { return m_ids.at(index); }
    bool InList(int id) const { return m_set.contains(id); }
    int Count() const { return int(m_ids.size()); }
    void Clear();

    // "3,17,5"; an empty list reads "-2e9".
    QString AsString() const;
    // Clears, then adds every ","-separated piece as an integer (non-numbers give 0), except
    // -2,000,000,000. Writing what was read restores the list.
    void SetAsString(const QString& text);

    // Ids at positions sliceNo*sliceSize up to min(count, (sliceNo+1)*sliceSize) as ","-separated
    // text; "null" for an empty list; empty text for a slice past the end.
    QString GetSlice(int sliceNo, int sliceSize) const;
    // Count / sliceSize rounded up; sliceSize must be above 0.
    int GetSliceCount(int sliceSize) const;
    // Random order; then keeps only the last maxSize when 0 < maxSize < Count().
    void Shuffle(int maxSize);
    // Appends, in its order, each id of `another` not present here.
    void Merge(const IdList& another);

    const QList<int>& ids() const { return m_ids; }

private:
    QList<int> m_ids;
    QSet<int> m_set;
};
