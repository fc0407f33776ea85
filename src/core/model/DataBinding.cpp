/*
 * Keeps two parallel lists of the same length, in which m_names[i] names m_values[i]. Every lookup
 * is a linear scan through indexOfName. A missing name reads as an invalid variant, 0, 0.0 or
 * empty text, depending on the accessor.
 */
#include "core/model/DataBinding.h"

#include "core/base/Variants.h"
#include "core/text/TextUtils.h"

namespace zarvic::core {

void DataBinding::clear()
{
    m_names.clear();
    m_values.clear();
}

// Compares exactly and case-sensitively. The first match is the only one, because setValue never
// appends a name that is already present.
int DataBinding::indexOfName(const QString& name) const
{
    for (qsizetype i = 0; i < m_names.size(); ++i) {
        if (m_names[i] == name)
            return int(i);
    }
    return -1;
}

void DataBinding::reserve(int count)
{
    m_names.reserve(count);
    m_values.reserve(count);
}

// On a new name both lists grow together, which keeps them parallel.
void DataBinding::setValue(const QString& name, const QVariant& value)
{
    const int index = indexOfName(name);
    if (index >= 0) {
        m_values[index] = value;
    } else {
        m_names.append(name);
        m_values.append(value);
    }
}

QVariant DataBinding::getValue(const QString& name) const
{
    const int index = indexOfName(name);
    return index >= 0 ? m_values[index] : QVariant();
}

int DataBinding::asInteger(const QString& name) const
{
    const int index = indexOfName(name);
    return index >= 0 ? Variants::toInt(m_values[index]) : 0;
}

QString DataBinding::asString(const QString& name) const
{
    const int index = indexOfName(name);
    return index >= 0 ? Variants::toText(m_values[index]) : QString();
}

double DataBinding::asDouble(const QString& name) const
{
    const int index = indexOfName(name);
    return index >= 0 ? Variants::toDouble(m_values[index]) : 0.0;
}

bool DataBinding::isEmpty(const QString& name) const
{
    const int index = indexOfName(name);
    // A name counts as empty when absent, invalid, or null by Variants::isNull.
    return index < 0 || !m_values[index].isValid() || Variants::isNull(m_values[index]);
}

void DataBinding::assign(const DataBinding* another)
{
    if (!another || another == this)
        return;
    if (m_names.isEmpty()) {
        // Into an empty record the merge is a copy; the lists share their data until one side
        // changes.
        m_names = another->m_names;
        m_values = another->m_values;
        return;
    }
    // Into a non-empty record, names already present are overwritten in place, and new names are
    // appended in `another`'s order.
    for (qsizetype i = 0; i < another->m_names.size(); ++i)
        setValue(another->m_names[i], another->m_values[i]);
}

QStringList DataBinding::getAsStrings() const
{
    QStringList lines;
    for (qsizetype i = 0; i < m_names.size(); ++i) {
        // Entries whose value converts to empty text are left out.
        const QString value = Variants::toText(m_values[i]);
        if (!value.isEmpty())
            lines.append(m_names[i] + QLatin1Char('=') + value);
    }
    return lines;
}

QString DataBinding::getAsReadableString(const QString& delim) const
{
    QString text;
    for (qsizetype i = 0; i < m_names.size(); ++i) {
        if (i > 0)
            text += QLatin1String("\r\n");
        text += m_names[i] + QLatin1Char('=') + Variants::toText(m_values[i]);
    }
    // Trimming runs on the whole CR LF–joined text before the replacement, so only the ends are
    // trimmed. Entries a=1 and b=2 with delim "; " give "a=1; b=2".
    return trimControls(text).replace(QLatin1String("\r\n"), delim);
}

} // namespace zarvic::core
