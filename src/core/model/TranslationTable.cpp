#include "core/model/TranslationTable.h"

void TranslationTable::clear()
{
    Codes.clear();
    Value.clear();
}

int TranslationTable::indexOfCode(int code) const
{
    return int(Codes.indexOf(code));
}

int TranslationTable::getValue(int code) const
{
    const int i = indexOfCode(code);
    return i >= 0 ? Value[i] : 0;
}

void TranslationTable::setValue(int code, int value)
{
    const int i = indexOfCode(code);
    if (i >= 0) {
        Value[i] = value;
    } else {
        Codes.append(code);
        Value.append(value);
    }
}
