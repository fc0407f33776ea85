#pragma once

#include <QList>

namespace zarvic::core {

// A map from integer codes to integer values, in insertion order.
class TranslationTable
{
public:
    void clear();
    int count() const { return int(m_codes.size()); }
    // position or -1.
    int indexOfCode(int code) const;
    // 0 when the code is absent.
    int getValue(int code) const;
    void setValue(int code, int value);
    bool isEmpty(int code) const { return indexOfCode(code) < 0; }

private:
    QList<int> m_codes;
    QList<int> m_value;
};

} // namespace zarvic::core
