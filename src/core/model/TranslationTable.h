#pragma once

#include <QList>

// A map from integer codes to integer values, in insertion order.
class TranslationTable
{
public:
    void Clear();
    int Count() const { return int(Codes.size()); }
    // Position or -1.
    int IndexOfCode(int code) const;
    // 0 when the code is absent.
    int GetValue(int code) const;
    void SetValue(int code, int value);
    bool IsEmpty(int code) const { return IndexOfCode(code) < 0; }
    int CodeAt(int index) const { return Codes.at(index); }

private:
    QList<int> Codes;
    QList<int> Value;
};
