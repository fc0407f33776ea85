/*
 * Stores each code in m_codes at the same position as its value in m_value. Lookups scan linearly,
 * and setValue overwrites an existing code rather than adding a second entry.
 */
#include "core/model/TranslationTable.h"

namespace zarvic::core {

void TranslationTable::clear()
{
    m_codes.clear();
    m_value.clear();
}

int TranslationTable::indexOfCode(int code) const
{
    return int(m_codes.indexOf(code));
}

int TranslationTable::getValue(int code) const
{
    const int i = indexOfCode(code);
    return i >= 0 ? m_value[i] : 0;
}

void TranslationTable::setValue(int code, int value)
{
    const int i = indexOfCode(code);
    if (i >= 0) {
        m_value[i] = value;
    } else {
        m_codes.append(code);
        m_value.append(value);
    }
}

} // namespace zarvic::core
