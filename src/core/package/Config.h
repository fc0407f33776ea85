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
    // everything after it. Other lines are skipped. Throws what decipherText throws.
    void setAsString(const QByteArray& data, const QByteArray& key);
    // The enciphered text of all settings ("name=value" lines joined with CR LF, trimmed).
    QByteArray getAsString(const QByteArray& key) const;
    void loadFromFile(const QString& fileName, const QByteArray& key);
    void saveToFile(const QString& fileName, const QByteArray& key) const;
    // The merge step of setAsString on already deciphered text.
    void mergeText(const QString& text);
};
