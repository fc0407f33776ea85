/*
 * Keeps ids twice, in order in m_ids and as a set in m_set, and every mutator updates both so add
 * can reject duplicates. The text forms join ids with commas, getSlice pages through them, and
 * shuffle reorders only m_ids before trimming both containers.
 */
#include "core/model/IdList.h"

#include "core/base/Random.h"
#include "core/base/Variants.h"

namespace zarvic::core {

void IdList::add(int id)
{
    if (m_set.contains(id))
        return;
    m_set.insert(id);
    m_ids.append(id);
}

void IdList::add(const QList<int>& ids)
{
    for (int id : ids)
        add(id);
}

void IdList::remove(int id)
{
    // m_set.remove reports whether the id was present, so the list is scanned only for ids it
    // holds.
    if (m_set.remove(id))
        m_ids.removeOne(id);
}

void IdList::clear()
{
    m_ids.clear();
    m_set.clear();
}

QString IdList::asString() const
{
    if (m_ids.isEmpty())
        return QStringLiteral("-2e9");
    QStringList parts;
    parts.reserve(m_ids.size());
    for (int id : m_ids)
        parts.append(QString::number(id));
    return parts.join(QLatin1Char(','));
}

void IdList::setAsString(const QString& text)
{
    clear();
    const QStringList pieces = text.trimmed().split(QLatin1Char(','));
    for (const QString& piece : pieces) {
        const int id = Variants::toInt(piece);
        if (id != -2000000000)
            add(id);
    }
}

QString IdList::getSlice(int sliceNo, int sliceSize) const
{
    if (m_ids.isEmpty())
        return QStringLiteral("null");
    // Computed in 64 bits so the product cannot overflow int; e.g. 5 ids, sliceSize 2, sliceNo 2
    // gives from 4 and to min(5, 6) = 5, which is one id.
    const qint64 from = qint64(sliceNo) * sliceSize;
    const qint64 to = std::min<qint64>(m_ids.size(), (qint64(sliceNo) + 1) * sliceSize);
    QStringList parts;
    for (qint64 i = std::max<qint64>(0, from); i < to; ++i)
        parts.append(QString::number(m_ids[i]));
    return parts.join(QLatin1Char(','));
}

int IdList::getSliceCount(int sliceSize) const
{
    return int((m_ids.size() + sliceSize - 1) / sliceSize);
}

void IdList::shuffle(int maxSize)
{
    for (qsizetype i = m_ids.size(); i > 1; --i)
        m_ids.swapItemsAt(i - 1, Random::below(std::uint32_t(i)));
    if (maxSize > 0 && maxSize < m_ids.size()) {
        // Trimming drops ids from the front, so the last maxSize ids survive; the dropped ids
        // leave m_set first, while m_ids still holds them.
        const qsizetype drop = m_ids.size() - maxSize;
        for (qsizetype i = 0; i < drop; ++i)
            m_set.remove(m_ids[i]);
        m_ids.remove(0, drop);
    }
}

void IdList::merge(const IdList& another)
{
    for (int id : another.m_ids)
        add(id);
}

} // namespace zarvic::core
