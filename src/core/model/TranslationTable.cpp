#include "core/model/TranslationTable.h"

void TranslationTable::Clear()
{
    Codes.clear();
    Value.clear();
}

int TranslationTable::IndexOfCode(int code) const
{
    return int(Codes.indexOf(code));
}

int TranslationTable::GetValue(int code) const
{
    const int i = IndexOfCode(code);
    return i >= 0 ? Value[i] : 0;
}

void TranslationTable::SetValue(int code, int value)
{
    const int i = IndexOfCode(code);
    if (i >= 0) {
        Value[i] = value;
    } else {
        Codes.append(code);
        Value.append(value);
    }
}
