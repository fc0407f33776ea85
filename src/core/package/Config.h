#pragma once

#include "core/model/DataBinding.h"

#include <QByteArray>

// The content descriptor: name=value settings, enciphered in the index's LOCATION element.
// Every value it holds is a text.
class Config : public DataBinding
{
public:
    // Deciphers `data` with `key` (chaos length 10) and merges its "name=value" lines: the
    // name is the text before the first "=" (which must not be the first character), the value
    // everything after it. Other lines are skipped. Throws what DecipherText throws.
    void SetAsString(const QByteArray& data, const QByteArray& key);
    // The enciphered text of all settings ("name=value" lines joined with CR LF, trimmed).
    QByteArray GetAsString(const QByteArray& key) const;
    void LoadFromFile(const QString& fileName, const QByteArray& key);
    void SaveToFile(const QString& fileName, const QByteArray& key) const;
    // The merge step of SetAsString on already deciphered text.
    void MergeText(const QString& text);
};
