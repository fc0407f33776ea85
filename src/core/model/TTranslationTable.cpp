/*
 * Keeps codes and values in two parallel lists at matching positions. Lookups scan linearly,
 * unknown codes read as 0, and setting an existing code overwrites its value.
 */
#include "core/model/TTranslationTable.h"

void TTranslationTable::Clear()
{
    Codes.clear();
    Value.clear();
}

int TTranslationTable::IndexOfCode(int code) const
{
    return int(Codes.indexOf(code));
}

int TTranslationTable::GetValue(int code) const
{
    const int i = IndexOfCode(code);
    return i >= 0 ? Value[i] : 0;
}

void TTranslationTable::SetValue(int code, int value)
{
    const int i = IndexOfCode(code);
    if (i >= 0) {
        Value[i] = value;
    } else {
        Codes.append(code);
        Value.append(value);
    }
}
